#include "ui/text_index_thread.h"

#include <algorithm>
#include <utility>

#include "platform/cache_folder.h"
#include "platform/fs.h"
#include "platform/thread_priority.h"

namespace periscans {

TextIndexPlace TextIndexPlaceOf(const CacheFolder& cache, const Catalogue& cat) {
  TextIndexFile file = TextIndexFileOf(cache, PatternDirectory(cat.pattern));
  return TextIndexPlace{std::move(file.path), std::move(file.realDir)};
}

TextIndexThread::TextIndexThread(const Catalogue& cat, TextIndexPlace place, int threads, QObject* parent,
                                 ProgressObserver observer)
    : QObject(parent),
      m_cat(cat),
      m_place(std::move(place)),
      m_nThreads(threads),
      m_observer(std::move(observer)) {
  m_worker = std::thread([this] { Run(); });
}

TextIndexThread::~TextIndexThread() {
  Stop();
}

void TextIndexThread::Stop() {
  m_cancel.store(true);
  if (m_worker.joinable()) {
    m_worker.join();
  }
  if (!m_bEnded) {
    m_bStopped = true;
  }
}

QString TextIndexThread::ProgressText(int percent) {
  return QStringLiteral("Индексирование текстов статей: %1%").arg(percent);
}

void TextIndexThread::Run() {
  // The reader's own work, a search above all, comes first.
  LowerThisThreadPriority();
  auto progress = [this](const TextIndexProgress& p) {
    const uint64_t total = std::max<uint64_t>(p.bytesTotal, 1);
    const int percent = static_cast<int>(std::min<uint64_t>(100, p.bytesDone * 100 / total));
    if (percent != m_nPercentPosted) {
      m_nPercentPosted = percent;
      m_percent.store(percent);
      // The object outlives the worker (Stop joins it); a call still queued when the object goes
      // is dropped with it.
      QMetaObject::invokeMethod(this, &TextIndexThread::ReportProgress, Qt::QueuedConnection);
    }
    if (m_observer) {
      m_observer(p, m_cancel);
    }
  };
  TextIndexResult result;
  try {
    result = BuildTextIndex(m_cat, m_place.path, m_place.realDir, m_cancel, progress, m_nThreads);
  } catch (...) {
    // No memory for a file's signature: the build ends as a failed one, the old index stays.
    result.code = TextIndexResult::Code::kIOError;
    result.message = "the text index could not be built";
  }
  m_workerResult = std::move(result);
  QMetaObject::invokeMethod(this, &TextIndexThread::ReportEnd, Qt::QueuedConnection);
}

void TextIndexThread::ReportProgress() {
  if (!running()) {
    return;
  }
  const int percent = m_percent.load();
  if (percent == m_nPercentReported) {
    return;
  }
  m_nPercentReported = percent;
  emit progressed(percent);
}

void TextIndexThread::ReportEnd() {
  if (!running()) {
    return;
  }
  // The worker has nothing left to do but return.
  m_worker.join();
  m_result = m_workerResult;
  m_bEnded = true;
  emit finished();
}

}  // namespace periscans
