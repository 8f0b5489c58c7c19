#pragma once
// Work that may take as long as it needs (a background build of the text index) without being
// felt: the calling thread gets the processor only when nothing else wants it and waits behind
// every other reader of the disk.
//
// Threads: acts on the calling thread only; threads it starts afterwards inherit the priorities.

namespace periscans {

// Lowers the calling thread to the idle scheduling class (SCHED_IDLE) and to the lowest disk
// priority of the best-effort class (a thread in the idle disk class could wait forever behind a
// busy disk). Best effort: what the system refuses stays as it was. Never throws.
void LowerThisThreadPriority();

}  // namespace periscans
