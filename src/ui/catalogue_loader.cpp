#include "ui/catalogue_loader.h"

#include <QMetaObject>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

#include "core/contents.h"
#include "platform/memory.h"

namespace periscans {

namespace {

// Keeps the worker's messages for the GUI thread.
struct KeptReport {
  std::string text, caption;
  ReportIcon icon;
};

class KeptReports : public MessageReporter {
 public:
  void Report(const std::string& text, const std::string& caption, ReportIcon icon) override {
    reports.push_back({text, caption, icon});
  }
  std::vector<KeptReport> reports;
};

}  // namespace

// One scan of one working directory: what the worker reads and writes. The GUI thread touches the
// results only after the worker has ended; `control` is shared all along.
struct CatalogueLoader::Job {
  std::string pattern;
  std::vector<JournalType> types;  // the worker's copy, lower-cased as it compares the stems
  Catalogue built;
  Status status;
  KeptReports reports;
  BuildControl control;
  std::thread worker;
};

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
}

void CatalogueLoader::Start(Catalogue& cat, std::vector<JournalType>& types,
                            std::function<void(Catalogue& built)> onBuilt, std::function<void()> onGiveUp) {
  Cancel();
  cat_ = &cat;
  types_ = &types;
  startTypes_ = types;
  onBuilt_ = std::move(onBuilt);
  onGiveUp_ = std::move(onGiveUp);
  if (!builder_.BeginBuild(cat)) {
    GiveUp();
    return;
  }
  StartScan();
}

void CatalogueLoader::StartScan(bool chmStepDone) {
  auto job = std::make_shared<Job>();
  job->pattern = cat_->pattern;
  job->types = *types_;
  // The .chm step starts with a listing of the working directory. The worker's own listing
  // serves for it: only when that shows a .chm file does the step run here, before the
  // directory is scanned again, so that a collection without one is listed once, off this thread.
  job->control.stopAtChmFiles = !chmStepDone && builder_.UnpacksChmFiles();
  job_ = job;
  const auto work = [this, job] {
    if (workerStarts) {
      workerStarts();
    }
    job->status =
        ScanDirectory(job->pattern, job->types, job->reports, &job->built, nullptr, 0, &job->control);
    // The reading threads' buffers and the listing are gone; the window is about to fill its
    // list, so the memory they leave goes back now rather than adding to the program's peak.
    ReturnFreeMemory();
    QMetaObject::invokeMethod(
        this, [this, job] { ScanEnded(job); }, Qt::QueuedConnection);
  };
  try {
    job->worker = std::thread(work);
  } catch (const std::system_error&) {
    work();  // no thread to be had: the build runs in place
  }
  if (!statusTimer_.isActive()) {
    statusTimer_.setInterval(statusDelayMs_);
    statusTimer_.start();
  }
}

void CatalogueLoader::ScanEnded(const std::shared_ptr<Job>& job) {
  if (job->worker.joinable()) {
    job->worker.join();
  }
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
    if (!builder_.ChooseWorkingDirectory(cat_->pattern, false, ReasonFor(job->status))) {
      GiveUp();
      return;
    }
    StartScan();
    return;
  }
  for (const KeptReport& report : job->reports.reports) {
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
  if (onGiveUp) {
    onGiveUp();
  }
}

void CatalogueLoader::Cancel() {
  if (job_) {
    const std::shared_ptr<Job> job = std::move(job_);
    job->control.cancel.store(true, std::memory_order_relaxed);
    if (job->worker.joinable()) {
      job->worker.join();
    }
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
