#pragma once
// Builds the Contents page's catalogue without holding up the window. The steps that involve the
// user stay on the GUI thread, in their order: the working directory from "Journals" or the folder
// prompt (and its registry write), the .chm hand-over through the clipboard, the prompt again when
// the directory holds no issue folder. Listing the working directory and reading every contents
// page run on a worker thread meanwhile; the messages about contents pages that could not be
// opened are shown afterwards, on the GUI thread, in issue order, before the catalogue is handed
// over. While it runs, the catalogue being built stays untouched: no issue in it (not built).
// GUI thread only.
#include <QObject>
#include <QString>
#include <QTimer>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/catalogue.h"
#include "core/scan.h"

namespace periscans {

class CatalogueLoader : public QObject {
  Q_OBJECT

 public:
  // `builder` does the user's steps (it keeps the prompt counter); `reporter` shows the messages;
  // `status` receives what the build is doing for the status bar (an empty text clears it) once it
  // has run for `statusDelayMs`. All outlive the loader.
  CatalogueLoader(CatalogueBuilder& builder, MessageReporter& reporter,
                  std::function<void(const QString&)> status, int statusDelayMs);
  // Abandons a build in progress.
  ~CatalogueLoader() override;
  CatalogueLoader(const CatalogueLoader&) = delete;
  CatalogueLoader& operator=(const CatalogueLoader&) = delete;

  // Starts building the catalogue `cat` (not built) from the working directory and `types`.
  // Before it returns, the working directory has been found (in `cat.pattern`; a prompt may have
  // been shown); the .chm files are unpacked later, on this thread, before any contents page is
  // read, when the worker's listing shows some. When the catalogue is built, `types` receives the
  // stems lower-cased as the scan compared them and `onBuilt` the new catalogue (pattern, issues,
  // folder and display names, issue count) to take over into `cat`. When the prompt limit is
  // reached, `onGiveUp` runs instead. `cat` and `types` must stay until then or until Cancel. A
  // build already running is abandoned first.
  void Start(Catalogue& cat, std::vector<JournalType>& types, std::function<void(Catalogue& built)> onBuilt,
             std::function<void()> onGiveUp);
  // Abandons a build in progress: it delivers nothing. Waits for its worker, which stops after
  // the contents page it is reading.
  void Cancel();
  // True from Start until the catalogue is delivered, the build given up or abandoned.
  bool running() const { return job_ != nullptr; }
  // True while a build of `cat` runs for the working directory `cat.pattern` names now and for
  // journal types equal to `types`, so that going on with it gives what a new build would.
  bool Builds(const Catalogue& cat, const std::vector<JournalType>& types) const;
  // What the build is doing, for the status bar; empty while none runs.
  QString StatusText() const;

  // Called on the worker thread before it lists the directory. Tests hold a build there.
  std::function<void()> workerStarts;

 private:
  struct Job;
  // The listing and reading on a new worker; the .chm step, when the listing shows .chm files,
  // on the GUI thread before a second scan (`chmStepDone`).
  void StartScan(bool chmStepDone = false);
  // On the GUI thread when the worker of `job` has ended.
  void ScanEnded(const std::shared_ptr<Job>& job);
  // The prompt limit was reached.
  void GiveUp();
  // Ends the build (delivered, given up or abandoned): nothing runs, the status bar is cleared.
  void Finish();

  CatalogueBuilder& builder_;
  MessageReporter& reporter_;
  std::function<void(const QString&)> status_;
  const int statusDelayMs_;
  QTimer statusTimer_;
  Catalogue* cat_ = nullptr;
  std::vector<JournalType>* types_ = nullptr;
  std::vector<JournalType> startTypes_;  // the table the build began with
  std::function<void(Catalogue& built)> onBuilt_;
  std::function<void()> onGiveUp_;
  std::shared_ptr<Job> job_;
};

}  // namespace periscans
