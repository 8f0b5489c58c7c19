#include "platform/thread_priority.h"

#include <pthread.h>
#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace periscans {

namespace {
// From the kernel's ioprio.h, which the C library does not wrap.
constexpr int kIoprioWhoProcess = 1;  // a thread id is a "process" here
constexpr int kIoprioClassShift = 13;
constexpr int kIoprioClassBestEffort = 2;
constexpr int kIoprioLowestLevel = 7;
}  // namespace

void LowerThisThreadPriority() {
  sched_param param{};
  param.sched_priority = 0;
  (void)::pthread_setschedparam(::pthread_self(), SCHED_IDLE, &param);
  // A thread id names this thread alone; 0 would name it too, but only by the kernel's reading.
  const long tid = ::syscall(SYS_gettid);
  (void)::syscall(SYS_ioprio_set, kIoprioWhoProcess, tid,
                  (kIoprioClassBestEffort << kIoprioClassShift) | kIoprioLowestLevel);
}

}  // namespace periscans
