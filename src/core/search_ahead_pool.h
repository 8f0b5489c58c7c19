#pragma once
// The helper threads of the full-text search: they search issues ahead of the one the walk
// reports, so that reading and scanning the files of several issues overlap, while the walk still
// takes the outcomes one by one in catalogue order. Internal to core/full_text_search.cpp.
#include <array>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "core/catalogue.h"
#include "core/snippets.h"
#include "core/text_scanner.h"

namespace periscans {

// The outcome of one issue, computed ahead of its turn and written into the catalogue in order.
struct IssueOutcome {
  std::array<bool, kArticleSlots> found{};
  int visited = 0;
  bool any = false;
  int unreadable = 0;             // article files named by a link that could not be opened
  bool outOfDescriptors = false;  // the search of the issue stopped: no file descriptor to be had
  int notIndexed = 0;             // with a text index: files read that it held no record of
  int ruledOut = 0;               // with a text index: files it ruled out, not read
  // The found text of the found slots, in slot order, when the search takes it.
  std::vector<std::pair<int, std::vector<Snippet>>> foundText;
  // That found text in the caller's form, when the caller encodes it on the searching thread.
  std::string encodedText;
  std::exception_ptr error;
};

// Searches issue `issue` with the caller's scratch space; stops early (the outcome is then
// dropped) once `abandon` is true.
using SearchIssueFn =
    std::function<IssueOutcome(int issue, TextScanner::Scratch& scratch, const std::atomic<bool>& abandon)>;

// `threads` helper threads that search issues 0 .. count-1 in order, at most kAheadPerThread per
// thread ahead of the last issue taken: the outcomes held at once (found text included) are those
// of that many issues at most. `search` is called on the helper threads, several at once.
// Destroying the pool abandons the issues not taken and joins every helper.
class AheadPool {
 public:
  // Room enough that a helper held up (by the system, on a busy machine, or by a slow issue) does
  // not stop the others: with 4 per thread, taking the found text of nearly every article, the
  // helpers stood waiting for the window half of the time.
  static constexpr int kAheadPerThread = 16;

  AheadPool(SearchIssueFn search, int count, int threads);
  ~AheadPool();

  AheadPool(const AheadPool&) = delete;
  AheadPool& operator=(const AheadPool&) = delete;

  // Waits for issue i (which must be the next in order) and hands over its outcome; an exception
  // thrown while searching it is thrown again here.
  IssueOutcome Take(int i);

 private:
  void Work();

  const SearchIssueFn search_;
  const int count_;
  const int window_;
  std::mutex mu_;
  std::condition_variable cv_;
  std::vector<IssueOutcome> outcomes_;
  std::vector<char> ready_;
  int next_ = 0;   // next issue to claim
  int taken_ = 0;  // issues handed over
  bool stop_ = false;
  std::atomic<bool> abandon_{false};
  std::vector<std::jthread> workers_;
};

}  // namespace periscans
