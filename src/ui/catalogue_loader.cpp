#include "ui/catalogue_loader.h"

#include <QMetaObject>
#include <optional>
#include <system_error>
#include <utility>

#include "core/contents.h"
#include "core/detect.h"
#include "core/settings.h"
#include "platform/fs.h"
#include "platform/memory.h"

namespace periscans {

namespace {

// Keeps the worker's messages for the GUI thread.
class KeptReports : public MessageReporter {
 public:
  explicit KeptReports(std::vector<CatalogueScan::Report>& reports) : reports_(reports) {}
  void Report(const std::string& text, const std::string& caption, ReportIcon icon) override {
    reports_.push_back({text, caption, icon});
  }

 private:
  std::vector<CatalogueScan::Report>& reports_;
};

}  // namespace

CatalogueScan::CatalogueScan(std::string scanPattern, std::vector<JournalType> journalTypes,
                             bool stopAtChmFiles, const std::function<void()>& workerStarts)
    : pattern(std::move(scanPattern)),
      startTypes(journalTypes),
      stopsAtChmFiles(stopAtChmFiles),
      types(std::move(journalTypes)) {
  control.stopAtChmFiles = stopAtChmFiles;
  try {
    worker_ = std::thread([this, workerStarts] { Run(workerStarts); });
  } catch (const std::system_error&) {
    Run(workerStarts);  // no thread to be had: the scan runs in place
  }
}

CatalogueScan::~CatalogueScan() {
  Cancel();
}

void CatalogueScan::Run(const std::function<void()>& workerStarts) {
  if (workerStarts) {
    workerStarts();
  }
  KeptReports kept(reports);
  status = ScanDirectory(pattern, types, kept, &built, nullptr, 0, &control);
  if (ReasonFor(status) == PromptReason::kNoIssue && !control.cancel.load(std::memory_order_relaxed)) {
    proposals = DetectJournalTypes(PatternDirectory(pattern), startTypes);
  }
  // The reading threads' buffers and the listing are gone; the window is about to fill its list,
  // so the memory they leave goes back now rather than adding to the program's peak.
  ReturnFreeMemory();
  std::function<void()> ended;
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    ended_ = true;
    ended = std::move(onEnded_);
  }
  if (ended) {
    ended();
  }
}

void CatalogueScan::WhenEnded(std::function<void()> ended) {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (!ended_) {
      onEnded_ = std::move(ended);
      return;
    }
  }
  ended();
}

void CatalogueScan::Cancel() {
  control.cancel.store(true, std::memory_order_relaxed);
  Join();
}

void CatalogueScan::Join() {
  if (worker_.joinable() && worker_.get_id() != std::this_thread::get_id()) {
    worker_.join();
  }
}

std::shared_ptr<CatalogueScan> StartStoredCatalogueScan(RegistryStore& registry, bool stopAtChmFiles) {
  std::optional<std::string> pattern = ReadJournals(registry);
  if (!pattern) {
    return nullptr;
  }
  return std::make_shared<CatalogueScan>(std::move(*pattern), LoadFrameSettings(registry, false).journalTypes,
                                         stopAtChmFiles);
}

CatalogueLoader::CatalogueLoader(CatalogueBuilder& builder, MessageReporter& reporter,
                                 std::function<void(const QString&)> status, int statusDelayMs)
    : builder_(builder), reporter_(reporter), status_(std::move(status)), statusDelayMs_(statusDelayMs) {
  connect(&statusTimer_, &QTimer::timeout, this, [this] {
    // The first time after the delay, then a few times a second.
    statusTimer_.setInterval(250);
    if (status_) {
      status_(StatusText());
    }
  });
}

CatalogueLoader::~CatalogueLoader() {
  Cancel();
  Offer(nullptr);
}

void CatalogueLoader::Start(Catalogue& cat, std::vector<JournalType>& types,
                            std::function<void(Catalogue& built)> onBuilt, std::function<void()> onGiveUp) {
  Cancel();
  cat_ = &cat;
  types_ = &types;
  startTypes_ = types;
  onBuilt_ = std::move(onBuilt);
  onGiveUp_ = std::move(onGiveUp);
  if (!builder_.BeginBuild(cat, &types)) {
    GiveUp();
    return;
  }
  StartScan();
}

void CatalogueLoader::StartScan(bool chmStepDone) {
  // The .chm step starts with a listing of the working directory. The worker's own listing
  // serves for it: only when that shows a .chm file does the step run here, before the
  // directory is scanned again, so that a collection without one is listed once, off this thread.
  const bool stopAtChmFiles = !chmStepDone && builder_.UnpacksChmFiles();
  std::shared_ptr<CatalogueScan> offered = std::move(offered_);
  std::shared_ptr<CatalogueScan> job;
  if (offered != nullptr && offered->pattern == cat_->pattern && offered->startTypes == *types_ &&
      offered->stopsAtChmFiles == stopAtChmFiles) {
    job = std::move(offered);  // already under way: what this scan would do, started earlier
  } else {
    if (offered != nullptr) {
      offered->Cancel();
    }
    job = std::make_shared<CatalogueScan>(cat_->pattern, *types_, stopAtChmFiles, workerStarts);
  }
  job_ = job;
  job->WhenEnded([this, job] {
    QMetaObject::invokeMethod(
        this, [this, job] { ScanEnded(job); }, Qt::QueuedConnection);
  });
  if (!statusTimer_.isActive()) {
    statusTimer_.setInterval(statusDelayMs_);
    statusTimer_.start();
  }
}

void CatalogueLoader::ScanEnded(const std::shared_ptr<CatalogueScan>& job) {
  job->Join();
  if (job != job_) {
    return;  // abandoned
  }
  if (job->control.chmFound) {
    job_.reset();
    builder_.UnpackChmFiles(cat_->pattern);
    StartScan(true);
    return;
  }
  // The stems were lower-cased in the table as they were compared, found or not.
  *types_ = job->types;
  startTypes_ = job->types;
  if (!job->status.ok()) {
    job_.reset();
    // A collection of a journal the table does not know yet: its rows are offered first.
    if (builder_.OfferJournalTypes(cat_->pattern, job->proposals, *types_)) {
      startTypes_ = *types_;
      StartScan();
      return;
    }
    if (!builder_.ChooseWorkingDirectory(cat_->pattern, false, ReasonFor(job->status), types_)) {
      GiveUp();
      return;
    }
    StartScan();
    return;
  }
  for (const CatalogueScan::Report& report : job->reports) {
    reporter_.Report(report.text, report.caption, report.icon);
  }
  const std::function<void(Catalogue&)> onBuilt = std::move(onBuilt_);
  Finish();
  if (onBuilt) {
    onBuilt(job->built);
  }
}

void CatalogueLoader::GiveUp() {
  const std::function<void()> onGiveUp = std::move(onGiveUp_);
  Finish();
  Offer(nullptr);  // the handler may end the process
  if (onGiveUp) {
    onGiveUp();
  }
}

void CatalogueLoader::Offer(std::shared_ptr<CatalogueScan> scan) {
  if (offered_ != nullptr) {
    offered_->Cancel();
  }
  offered_ = std::move(scan);
}

void CatalogueLoader::Cancel() {
  if (job_) {
    const std::shared_ptr<CatalogueScan> job = std::move(job_);
    job->Cancel();
  }
  Finish();
}

void CatalogueLoader::Finish() {
  job_.reset();
  cat_ = nullptr;
  types_ = nullptr;
  onBuilt_ = nullptr;
  onGiveUp_ = nullptr;
  if (statusTimer_.isActive()) {
    statusTimer_.stop();
    if (status_) {
      status_(QString());
    }
  }
}

bool CatalogueLoader::Builds(const Catalogue& cat, const std::vector<JournalType>& types) const {
  return job_ != nullptr && &cat == cat_ && cat.pattern == job_->pattern && types == startTypes_;
}

QString CatalogueLoader::StatusText() const {
  if (!job_) {
    return {};
  }
  const int issues = job_->control.issues.load(std::memory_order_relaxed);
  if (issues <= 0) {
    return QStringLiteral("Поиск номеров журналов...");
  }
  return QStringLiteral("Чтение оглавлений номеров: %1 из %2")
      .arg(job_->control.parsed.load(std::memory_order_relaxed))
      .arg(issues);
}

}  // namespace periscans
