#pragma once
// Whether the process has run out of file descriptors. A file that fails to open then says
// nothing about the file itself: callers treat it as an error of the whole operation rather
// than as one unreadable file. Any thread.
namespace periscans {

// True when one more descriptor cannot be had right now (EMFILE: the process's limit, `ulimit -n`;
// ENFILE: the system's).
bool OutOfFileDescriptors();

}  // namespace periscans
