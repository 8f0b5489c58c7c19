#include "ui/full_text_search_thread.h"

#include <QPointer>
#include <filesystem>
#include <system_error>
#include <utility>

#include "core/full_text_search.h"

namespace periscans {

FullTextSearchThread::FullTextSearchThread(Catalogue& cat, SearchQuery query, int threads, QObject* parent,
                                           IssueObserver observer, TextIndexPlace index,
                                           FoundTextSink foundText)
    : QObject(parent),
      m_cat(cat),
      m_query(std::move(query)),
      m_nThreads(threads),
      m_observer(std::move(observer)),
      m_index(std::move(index)),
      m_foundTextSink(std::move(foundText)) {
  m_interval.setSingleShot(true);
  m_interval.setInterval(kReportIntervalMs);
  connect(&m_interval, &QTimer::timeout, this, &FullTextSearchThread::OnIntervalEnd);
  m_worker = std::thread([this] { Run(); });
}

FullTextSearchThread::~FullTextSearchThread() {
  Stop();
}

void FullTextSearchThread::Cancel() {
  m_cancel->store(true);
}

void FullTextSearchThread::Stop() {
  m_cancel->store(true);
  if (m_worker.joinable()) {
    m_worker.join();
  }
  m_interval.stop();
  if (!m_bEnded) {
    m_bStopped = true;
  }
}

template <typename Change>
void FullTextSearchThread::Publish(Change change, bool now) {
  bool post = false;
  {
    const std::lock_guard<std::mutex> lock(m_mutex);
    change();
    post = !m_bReportDue || now;
    m_bReportDue = true;
  }
  // The object outlives the worker (Stop joins it), so the call cannot reach a destroyed object;
  // a call still queued when the object goes is dropped with it.
  if (post) {
    QMetaObject::invokeMethod(this, &FullTextSearchThread::Report, Qt::QueuedConnection);
  }
}

void FullTextSearchThread::Run() {
  FullTextCallbacks callbacks;
  callbacks.issueBegins = [this](int issue) {
    Publish([&] { m_nBegun = issue; });
    if (m_observer) {
      m_observer(issue);
    }
  };
  // The found text is packed by the thread that searched the issue (the snippets' memory stays
  // with that thread) and published with the issue in its turn.
  std::string issueText;
  if (m_foundTextSink) {
    callbacks.encodeFoundText = [](int, const IssueFoundText& text) { return PackFoundText(text); };
    callbacks.encodedFoundText = [&issueText](int, std::string&& packed) { issueText = std::move(packed); };
  }
  callbacks.issueDone = [this, &issueText](int issue, bool hasHits) {
    if (hasHits) {
      Publish([&] {
        m_found.push_back(issue);
        if (m_foundTextSink) {
          m_foundText.emplace_back(issue, std::move(issueText));
        }
      });
    }
    issueText.clear();
  };
  FullTextProblems problems;
  IndexUse indexUse = IndexUse::kNotAsked;
  try {
    // Loaded here, not on the GUI thread: its record table is read whole. An index that cannot be
    // used is left aside; the search reads every file then.
    std::shared_ptr<const TextIndex> index;
    if (!m_index.empty()) {
      std::string reason;
      index = LoadTextIndex(m_index.path, m_index.realDir, &reason);
      std::error_code error;
      indexUse = index                                          ? IndexUse::kUsed
                 : std::filesystem::exists(m_index.path, error) ? IndexUse::kUnusable
                                                                : IndexUse::kMissing;
    }
    (void)FullTextSearch(m_cat, m_query, *m_cancel, callbacks, m_nThreads, &problems, index.get());
  } catch (...) {
    // A search that fails (no memory for a file) ends as a cancelled one: what it reported stays.
  }
  // The end is reported at once, not at the end of the interval.
  Publish(
      [&] {
        m_problems = problems;
        m_indexUse = indexUse;
        m_bDone = true;
      },
      true);
}

void FullTextSearchThread::Report() {
  if (m_bStopped || m_bEnded) {
    return;
  }
  int begun = -1;
  std::vector<int> found;
  std::vector<std::pair<int, std::string>> foundText;
  bool done = false;
  {
    const std::lock_guard<std::mutex> lock(m_mutex);
    begun = m_nBegun;
    found.swap(m_found);
    foundText.swap(m_foundText);
    done = m_bDone;
    if (done) {
      m_problemsReported = m_problems;
      m_indexUseReported = m_indexUse;
    }
    // Until the interval ends, the worker's changes wait for it instead of queuing a call each.
    m_bReportDue = !done;
  }
  ++m_nReports;
  if (done) {
    // The worker has nothing left to do but return.
    m_worker.join();
    m_bEnded = true;
    m_interval.stop();
  } else {
    m_interval.start();
  }
  // A slot may stop or even delete this object.
  const QPointer<FullTextSearchThread> self(this);
  if (begun != m_nBegunReported) {
    m_nBegunReported = begun;
    emit issueBegun(begun);
    if (!self || m_bStopped) {
      return;
    }
  }
  // Before the issues are listed, so that an issue shown as soon as it is listed has its text.
  for (auto& [issue, text] : foundText) {
    m_foundTextSink(issue, std::move(text));
  }
  if (!found.empty()) {
    emit issuesFound(QList<int>(found.begin(), found.end()));
    if (!self || m_bStopped) {
      return;
    }
  }
  if (done) {
    emit finished();
  }
}

void FullTextSearchThread::OnIntervalEnd() {
  bool changed = false;
  {
    const std::lock_guard<std::mutex> lock(m_mutex);
    changed = m_bDone || !m_found.empty() || m_nBegun != m_nBegunReported;
    if (!changed) {
      m_bReportDue = false;
    }
  }
  if (changed) {
    Report();
  }
}

}  // namespace periscans
