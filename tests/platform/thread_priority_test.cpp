#include "platform/thread_priority.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <thread>

namespace periscans {
namespace {

struct Priorities {
  int policy = -1;
  long ioprio = -1;
};

// The calling thread's scheduling policy and disk priority.
Priorities Current() {
  Priorities p;
  sched_param param{};
  (void)::pthread_getschedparam(::pthread_self(), &p.policy, &param);
  constexpr int kIoprioWhoProcess = 1;
  p.ioprio = ::syscall(SYS_ioprio_get, kIoprioWhoProcess, ::syscall(SYS_gettid));
  return p;
}

// The background build lowers its own thread and relies on the threads it starts inheriting the
// priorities; the rest of the process keeps its own.
TEST(ThreadPriority, LowersTheCallingThreadAndWhatItStartsOnly) {
  const Priorities before = Current();
  Priorities lowered;
  Priorities child;
  std::thread worker([&] {
    LowerThisThreadPriority();
    lowered = Current();
    std::thread helper([&] { child = Current(); });
    helper.join();
  });
  worker.join();
  constexpr long kBestEffortLowest = (2L << 13) | 7;
  EXPECT_EQ(lowered.policy, SCHED_IDLE);
  EXPECT_EQ(lowered.ioprio, kBestEffortLowest);
  EXPECT_EQ(child.policy, SCHED_IDLE);
  EXPECT_EQ(child.ioprio, kBestEffortLowest);
  const Priorities after = Current();
  EXPECT_EQ(after.policy, before.policy);
  EXPECT_EQ(after.ioprio, before.ioprio);
}

}  // namespace
}  // namespace periscans
