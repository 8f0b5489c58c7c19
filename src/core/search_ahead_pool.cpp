/*
 * Helpers claim issue numbers in ascending order under mu_, search them unlocked and park each
 * outcome beside its ready_ flag. Take waits for that flag, then moves the window on. Both sides
 * wait on one condition variable, hence notify_all.
 */
#include "core/search_ahead_pool.h"

#include <utility>

namespace periscans {

AheadPool::AheadPool(SearchIssueFn search, int count, int threads)
    : search_(std::move(search)),
      count_(count),
      window_(threads * kAheadPerThread),
      outcomes_(count),
      ready_(count, 0) {
  workers_.reserve(threads);
  for (int t = 0; t < threads; ++t) {
    workers_.emplace_back([this] { Work(); });
  }
}

AheadPool::~AheadPool() {
  {
    // Without the lock, a helper between its test and its wait could miss the wake-up, and the
    // join would hang.
    const std::lock_guard<std::mutex> lock(mu_);
    stop_ = true;
  }
  abandon_.store(true);
  cv_.notify_all();
  workers_.clear();  // joins
}

IssueOutcome AheadPool::Take(int i) {
  std::unique_lock<std::mutex> lock(mu_);
  cv_.wait(lock, [&] { return ready_[i] != 0; });
  IssueOutcome outcome = std::move(outcomes_[i]);
  taken_ = i + 1;
  lock.unlock();
  cv_.notify_all();
  if (outcome.error) {
    std::rethrow_exception(outcome.error);
  }
  return outcome;
}

void AheadPool::Work() {
  TextScanner::Scratch scratch;
  for (;;) {
    int i = 0;
    {
      std::unique_lock<std::mutex> lock(mu_);
      // With 2 threads window_ is 32: issue 32 can be claimed only after Take(0).
      cv_.wait(lock, [&] { return stop_ || next_ >= count_ || next_ < taken_ + window_; });
      if (stop_ || next_ >= count_) {
        return;
      }
      i = next_++;
    }
    IssueOutcome outcome;
    try {
      outcome = search_(i, scratch, abandon_);
    } catch (...) {
      // An exception leaving a thread function would end the program.
      outcome.error = std::current_exception();
    }
    {
      const std::lock_guard<std::mutex> lock(mu_);
      outcomes_[i] = std::move(outcome);
      ready_[i] = 1;
    }
    cv_.notify_all();
  }
}

}  // namespace periscans
