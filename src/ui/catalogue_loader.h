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
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/catalogue.h"
#include "core/scan.h"

namespace periscans {

// One scan of one working directory (ScanDirectory: the listing, then every contents page) on a
// thread of its own, started at once. The program starts one for the stored working directory
// before its window exists; the Contents page's loader takes it over when it would start the very
// same scan (CatalogueLoader::Offer), and starts its own otherwise. The results may be touched
// only after the scan has ended (see WhenEnded); `control` is shared all along.
class CatalogueScan {
 public:
  // A message of the scan, kept for the GUI thread.
  struct Report {
    std::string text, caption;
    ReportIcon icon;
  };

  // Starts scanning the directory of `pattern` with `types`; with `stopAtChmFiles`, a listing that
  // shows a .chm file ends the scan there (BuildControl). `workerStarts` (optional) runs first on
  // the scanning thread. Without a thread to be had, the scan runs before the constructor returns.
  CatalogueScan(std::string pattern, std::vector<JournalType> types, bool stopAtChmFiles,
                const std::function<void()>& workerStarts = {});
  // Abandons the scan (Cancel).
  ~CatalogueScan();
  CatalogueScan(const CatalogueScan&) = delete;
  CatalogueScan& operator=(const CatalogueScan&) = delete;

  // Stops the scan after the contents page being read and waits for its thread.
  void Cancel();
  // `ended` runs once, when the scan has ended: on the scanning thread, or at once on the calling
  // thread when it has ended already. Call it at most once.
  void WhenEnded(std::function<void()> ended);
  // Waits for the scanning thread (after `ended` has been called, the wait is short).
  void Join();

  const std::string pattern;
  const std::vector<JournalType> startTypes;  // the journal types the scan began with
  const bool stopsAtChmFiles;
  // Results, once the scan has ended.
  std::vector<JournalType> types;  // lower-cased as the scan compared the stems
  Catalogue built;
  Status status;
  std::vector<Report> reports;
  // When the directory holds no issue folder: rows for the folders no journal type recognises.
  std::vector<ProposedJournalType> proposals;
  BuildControl control;

 private:
  void Run(const std::function<void()>& workerStarts);

  std::mutex mutex_;
  bool ended_ = false;
  std::function<void()> onEnded_;
  std::thread worker_;
};

// Starts a scan of the working directory stored in `registry` ("Journals") with the journal
// types stored there, as the Contents page's first build would start it when nothing has to be
// asked (`stopAtChmFiles` as for a builder that unpacks .chm files); null when no directory is
// stored. Only reads the registry.
std::shared_ptr<CatalogueScan> StartStoredCatalogueScan(RegistryStore& registry, bool stopAtChmFiles);

class CatalogueLoader : public QObject {
  Q_OBJECT

 public:
  // `builder` does the user's steps (it keeps the prompt counter); `reporter` shows the messages;
  // `status` receives what the build is doing for the status bar (an empty text clears it) once it
  // has run for `statusDelayMs`. All outlive the loader.
  CatalogueLoader(CatalogueBuilder& builder, MessageReporter& reporter,
                  std::function<void(const QString&)> status, int statusDelayMs);
  // Abandons a build in progress, and a scan offered and not taken.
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
  // Offers a scan already running, for the next Start to go on with when it would start the very
  // same scan (same working directory, journal types and .chm check); it is abandoned otherwise.
  void Offer(std::shared_ptr<CatalogueScan> scan);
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
  // The listing and reading on a new worker (or the offered scan, when it is the same); the .chm
  // step, when the listing shows .chm files, on the GUI thread before a second scan
  // (`chmStepDone`).
  void StartScan(bool chmStepDone = false);
  // On the GUI thread when `job` has ended.
  void ScanEnded(const std::shared_ptr<CatalogueScan>& job);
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
  std::shared_ptr<CatalogueScan> job_;
  std::shared_ptr<CatalogueScan> offered_;
};

}  // namespace periscans
