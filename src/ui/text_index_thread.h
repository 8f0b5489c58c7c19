#pragma once
// The build or update of a working directory's text index (core/text_index.h) on a worker thread
// at the lowest priority (platform/thread_priority.h), reported to the GUI thread.
//
// The worker indexes a copy of the catalogue it was given, so the window may rebuild or free its
// own catalogue meanwhile; it never waits for the GUI: its progress goes to the GUI thread as a
// queued call whenever the percentage done changes, its end as one more.
//
// Ownership and threads: created, used and destroyed on the GUI thread. Stop() and the destructor
// cancel the build and wait for the worker, which stops after the file it is reading; a cancelled
// build writes nothing and leaves the old index as it was.
#include <QObject>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "core/catalogue.h"
#include "core/text_index.h"

namespace periscans {

// Where the text index of a catalogue's working directory lives: the index file and the real
// path of the directory it is made for (TextIndexPath, RealFolderPath). Empty when there is none
// to be had (no cache folder, a working directory that does not exist).
struct TextIndexPlace {
  std::string path;
  std::string realDir;
  bool empty() const { return path.empty(); }
};
TextIndexPlace TextIndexPlaceOf(const CacheFolder& cache, const Catalogue& cat);

class TextIndexThread : public QObject {
  Q_OBJECT

 public:
  // Called on the worker thread at each progress report of the build, once the report is on its
  // way to the GUI thread; it holds the build up for as long as it runs (tests stop a build at a known
  // point with it). It must never wait for the GUI thread and must return soon once `cancel` is
  // set.
  using ProgressObserver =
      std::function<void(const TextIndexProgress& progress, const std::atomic<bool>& cancel)>;

  // Starts building the index at `place` of a copy of `cat` at once (`threads` as
  // TextIndexBuilder::Add takes them: 0, one per processor). The first report comes through the
  // event loop.
  TextIndexThread(const Catalogue& cat, TextIndexPlace place, int threads = 0, QObject* parent = nullptr,
                  ProgressObserver observer = {});
  // Stop().
  ~TextIndexThread() override;
  TextIndexThread(const TextIndexThread&) = delete;
  TextIndexThread& operator=(const TextIndexThread&) = delete;

  // Cancels the build and waits until the worker has ended. Nothing is reported afterwards.
  void Stop();
  // True until finished() has been emitted or Stop() was called.
  bool running() const { return !m_bEnded && !m_bStopped; }
  // The outcome; complete once finished() has been emitted.
  const TextIndexResult& result() const { return m_result; }
  const TextIndexPlace& place() const { return m_place; }

  // "Индексирование текстов статей: N%".
  static QString ProgressText(int percent);

 signals:
  // The build has done `percent` (0..100) of the article text it knows of.
  void progressed(int percent);
  // The build has ended (result() tells how); the worker has been joined.
  void finished();

 private:
  void Run();
  // GUI side.
  void ReportProgress();
  void ReportEnd();

  const Catalogue m_cat;
  const TextIndexPlace m_place;
  const int m_nThreads;
  const ProgressObserver m_observer;
  std::atomic<bool> m_cancel{false};
  std::atomic<int> m_percent{-1};  // the latest percentage, written by the worker
  int m_nPercentPosted = -1;       // worker side: the latest one sent
  int m_nPercentReported = -1;     // GUI side
  TextIndexResult m_workerResult;  // written by the worker before it posts its end
  TextIndexResult m_result;
  bool m_bEnded = false;
  bool m_bStopped = false;
  std::thread m_worker;
};

}  // namespace periscans
