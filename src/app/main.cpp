// Periscans: builds the real services and runs the application.
#include <QApplication>
#include <QEvent>
#include <QIcon>
#include <QListWidget>
#include <QTimer>
#include <QTranslator>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <utility>

#include "core/settings.h"
#include "platform/cache_folder.h"
#include "platform/chm.h"
#include "platform/qt/qt_services.h"
#include "platform/registry.h"
#include "ui/app.h"
#include "ui/catalogue_loader.h"
#include "ui/journal_proposal_dlg.h"
#include "ui/qt_translations.h"
#include "ui/termination_signals.h"

namespace {

// Watches the paint events of every widget and quits the application once the issue list's
// viewport has been painted while the list holds issues. With `atOnce` (start-up measurements)
// the process ends there instead: closing the window, saving the settings and freeing the
// catalogue are not part of the start-up being measured.
class QuitAfterIssueListPainted : public QObject {
 public:
  explicit QuitAfterIssueListPainted(bool atOnce) : atOnce_(atOnce) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint && !quitting_) {
      const auto* list = qobject_cast<const QListWidget*>(watched->parent());
      if (list != nullptr && list->objectName() == QLatin1String("contentsList") && list->count() > 0) {
        quitting_ = true;
        // After this paint has been done.
        if (atOnce_) {
          QTimer::singleShot(0, qApp, [] { std::_Exit(0); });
        } else {
          QTimer::singleShot(0, qApp, &QApplication::quit);
        }
      }
    }
    return false;
  }

 private:
  const bool atOnce_;
  bool quitting_ = false;
};

}  // namespace

int main(int argc, char** argv) {
  // Started again by itself to unpack a .chm file out of harm's way: no window, no Qt.
  if (const auto code = periscans::RunChmChildIfAsked(argc, argv)) {
    return *code;
  }
  // Under a file size limit (`ulimit -f`) a write past it fails with EFBIG instead of the signal
  // ending the program halfway through its saves: each save is then told, the old file kept.
  std::signal(SIGXFSZ, SIG_IGN);
  // The settings come first, so that the catalogue of the stored working directory can be read
  // while Qt starts and the window is made; the Contents page goes on with that scan when it is
  // the one it would start. A damaged settings file is replaced only with a copy kept, and the
  // user is told where (by the reporter, which exists by the time anything is written).
  periscans::QtMessageReporter* damageReporter = nullptr;
  std::unique_ptr<periscans::RegistryStore> registry = periscans::OpenFileRegistry(
      periscans::DefaultRegistryPath(), [&damageReporter](const std::string& file, const std::string& copy) {
        if (damageReporter != nullptr) {
          periscans::ReportDamagedSettings(*damageReporter, file, copy);
        }
      });
  // The program unpacks .chm files: the scan stops at a listing that shows one.
  std::shared_ptr<periscans::CatalogueScan> startScan = periscans::StartStoredCatalogueScan(*registry, true);
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Periscans"));
  QApplication::setApplicationVersion(QStringLiteral("3.1.1"));
  // Lets the desktop match the windows with the installed menu entry and icon.
  QApplication::setDesktopFileName(QStringLiteral(PERISCANS_APP_ID));
  const QIcon icon = QIcon::fromTheme(QStringLiteral(PERISCANS_APP_ID));
  if (!icon.isNull()) {
    QApplication::setWindowIcon(icon);
  }
  QTranslator qtTexts;
  periscans::InstallRussianQtTranslations(qtTexts);
  periscans::FileTypeNamesRu fileTypes;
  QApplication::installTranslator(&fileTypes);
  // A desktop's own file and colour choosers (GTK's under GNOME) speak the user's language, not
  // the program's: Qt's dialogs, translated above, keep every dialog in Russian.
  QApplication::setAttribute(Qt::AA_DontUseNativeDialogs);

  periscans::QtMessageReporter reporter;
  damageReporter = &reporter;
  std::unique_ptr<periscans::ChmUnpacker> chm = periscans::NewIsolatedChmUnpacker();
  periscans::QtDesktopOpener opener;
  periscans::QtFolderPrompt prompt;
  periscans::QtClipboard clipboard;
  periscans::QtDocumentFilePrompt files;
  periscans::JournalProposalPrompt proposer(reporter);

  periscans::FrameServices services;
  services.registry = registry.get();
  services.opener = &opener;
  services.prompt = &prompt;
  services.clipboard = &clipboard;
  services.chm = chm.get();
  services.reporter = &reporter;
  services.proposer = &proposer;
  services.buildInBackground = true;
  const std::unique_ptr<periscans::CacheFolder> cacheFolder = periscans::UserCacheFolder();
  services.cacheFolder = cacheFolder.get();
  services.startScan = [&startScan] { return std::exchange(startScan, nullptr); };
  services.onGiveUp = [] {
    if (periscans::ProgramEnding()) {
      return;  // the prompt was closed by a termination signal: the program ends through its close path
    }
    std::fputs("Periscans: no folder with journal issues was chosen\n", stderr);
    std::exit(1);
  };

  periscans::CFoliantApp application(services, files);
  // SIGTERM, SIGHUP and SIGINT close the window as its close box does, so that nothing is lost.
  const periscans::TerminationSignals termination([&application](int signal) {
    periscans::CloseProgramOnSignal(signal, application.mainFrame() != nullptr);
    // Once control is back in the main loop (a modal box the signal came in has closed by then).
    QTimer::singleShot(0, qApp, &QCoreApplication::quit);
  });
  QStringList arguments = QApplication::arguments();
  arguments.removeFirst();
  if (!application.InitInstance(arguments)) {
    return 1;
  }
  if (termination.received()) {
    return 0;  // asked to end before the window was shown: the application saves as it goes
  }
  periscans::CMainFrame* frame = application.mainFrame();
  reporter.setParent(frame);
  // For start-up checks: end as soon as the issue list has been painted with its issues; with the
  // value "measure", without closing anything.
  QuitAfterIssueListPainted quitter(qEnvironmentVariable("PERISCANS_EXIT_AFTER_SHOWN") ==
                                    QLatin1String("measure"));
  if (qEnvironmentVariableIsSet("PERISCANS_EXIT_AFTER_SHOWN")) {
    app.installEventFilter(&quitter);
  }
  frame->show();
  const int code = QApplication::exec();
  reporter.setParent(nullptr);
  return code;
}
