#pragma once
// The full-text search of the Search page on a worker thread, reported to the GUI thread.
//
// The worker runs FullTextSearch (core/full_text_search.h, which may start helper threads of its
// own) and never waits for the GUI: what it has to report is kept under a short lock, and one
// queued call at a time brings it to the GUI thread, at most every kReportIntervalMs after the
// previous report, so that thousands of small issues never flood the event loop; the end of the
// search is reported at once. The reports arrive as signals on the GUI thread: several issues
// that began between two reports give one issueBegun for the latest of them; the issues finished
// with hits come in catalogue order.
//
// Ownership and threads: created, used and destroyed on the GUI thread. The catalogue must stay
// alive and unchanged (but for the search marks the worker writes) until the worker has ended:
// Stop() and the destructor wait for it.
#include <QList>
#include <QObject>
#include <QTimer>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "core/catalogue.h"
#include "core/full_text_search.h"
#include "core/match_text.h"
#include "ui/text_index_thread.h"

namespace periscans {

class FullTextSearchThread : public QObject {
  Q_OBJECT

 public:
  static constexpr int kReportIntervalMs = 100;

  // Called on the worker thread when an issue's turn comes, after its report was asked for. It
  // holds the search up for as long as it runs (tests stop a search at a known issue with it); it
  // must never wait for the GUI thread.
  using IssueObserver = std::function<void(int issue)>;

  // What became of the text index a search was given.
  enum class IndexUse {
    kNotAsked,  // none was given: every file read
    kUsed,      // loaded and used
    kMissing,   // no index file: every file read
    kUnusable,  // an index file that could not be used (damaged, of another version, made for
                // another folder): every file read
  };

  // Called on the GUI thread with the found text of an issue found, packed (PackFoundText of
  // the slot and snippets of each article found, in slot order), just before the issuesFound
  // that lists the issue. Unset, the search takes no found text.
  using FoundTextSink = std::function<void(int issue, std::string&& packed)>;

  // Starts searching `cat` for `query` at once; the first report comes through the event loop.
  // `threads` as FullTextSearch takes it (0: one per processor). With `index`, the worker first
  // loads the text index there (LoadTextIndex, which never waits) and searches with it when it is
  // usable; the results are those of the search without it either way. With `foundText`, the
  // search also takes the found text of every article it finds, on its own threads, and hands it
  // over as the issues are reported.
  FullTextSearchThread(Catalogue& cat, SearchQuery query, int threads = 0, QObject* parent = nullptr,
                       IssueObserver observer = {}, TextIndexPlace index = {}, FoundTextSink foundText = {});
  // Stop().
  ~FullTextSearchThread() override;

  FullTextSearchThread(const FullTextSearchThread&) = delete;
  FullTextSearchThread& operator=(const FullTextSearchThread&) = delete;

  // Asks the search to end at the next issue boundary; the issue in progress is finished and
  // reported, then finished() follows. Returns at once.
  void Cancel();
  bool cancelRequested() const { return m_cancel->load(); }
  // The cancel flag itself, for another thread to watch, even beyond the object's life.
  std::shared_ptr<const std::atomic<bool>> cancelRequestedFlag() const { return m_cancel; }
  // Cancels and waits until the worker has ended. Nothing is reported afterwards.
  void Stop();
  // True until finished() has been emitted or Stop() was called.
  bool running() const { return !m_bEnded && !m_bStopped; }
  // The number of reports brought to the GUI thread so far.
  int reportCount() const { return m_nReports; }
  // What the search could not read (FullTextProblems); complete once finished() has been emitted,
  // empty before.
  const FullTextProblems& problems() const { return m_problemsReported; }
  // What became of the text index; complete once finished() has been emitted.
  IndexUse indexUse() const { return m_indexUseReported; }

 signals:
  // Issue `issue` is the latest whose search has begun.
  void issueBegun(int issue);
  // The issues finished with hits since the last report, in catalogue order.
  void issuesFound(const QList<int>& issues);
  // The search has ended (after its last report); the worker has been joined.
  void finished();

 private:
  // Worker side: records a change and asks for a report unless one is already on its way or
  // due at the end of the interval (`now`: asks in any case).
  template <typename Change>
  void Publish(Change change, bool now = false);
  void Run();
  // GUI side.
  void Report();
  void OnIntervalEnd();

  Catalogue& m_cat;
  const SearchQuery m_query;
  const int m_nThreads;
  const IssueObserver m_observer;
  const TextIndexPlace m_index;
  const FoundTextSink m_foundTextSink;
  const std::shared_ptr<std::atomic<bool>> m_cancel = std::make_shared<std::atomic<bool>>(false);

  // Shared with the worker, under m_mutex.
  std::mutex m_mutex;
  int m_nBegun = -1;                                     // the latest issue begun, -1 before the first
  std::vector<int> m_found;                              // issues with hits not reported yet
  std::vector<std::pair<int, std::string>> m_foundText;  // their found text, packed, when taken
  bool m_bDone = false;                                  // the worker has nothing more to say
  FullTextProblems m_problems;                           // set with m_bDone
  IndexUse m_indexUse = IndexUse::kNotAsked;             // set with m_bDone
  bool m_bReportDue = false;  // a report is queued, or an interval since the last one runs

  // GUI side.
  int m_nBegunReported = -1;
  bool m_bEnded = false;
  bool m_bStopped = false;
  int m_nReports = 0;
  FullTextProblems m_problemsReported;
  IndexUse m_indexUseReported = IndexUse::kNotAsked;
  QTimer m_interval;
  std::thread m_worker;
};

}  // namespace periscans
