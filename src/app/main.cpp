// Periscans: builds the real services and runs the application.
#include <QApplication>
#include <QEvent>
#include <QListWidget>
#include <QTimer>
#include <cstdio>
#include <cstdlib>

#include "platform/chm.h"
#include "platform/qt/qt_services.h"
#include "platform/registry.h"
#include "ui/app.h"

namespace {

// Watches the paint events of every widget and quits the application once the issue list's
// viewport has been painted while the list holds issues.
class QuitAfterIssueListPainted : public QObject {
 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint && !quitting_) {
      const auto* list = qobject_cast<const QListWidget*>(watched->parent());
      if (list != nullptr && list->objectName() == QLatin1String("list1001") && list->count() > 0) {
        quitting_ = true;
        QTimer::singleShot(0, qApp, &QApplication::quit);  // after this paint has been done
      }
    }
    return false;
  }

 private:
  bool quitting_ = false;
};

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Periscans"));
  QApplication::setApplicationVersion(QStringLiteral("3.1.1"));

  std::unique_ptr<periscans::RegistryStore> registry =
      periscans::OpenFileRegistry(periscans::DefaultRegistryPath());
  std::unique_ptr<periscans::ChmUnpacker> chm = periscans::NewChmLibUnpacker();
  periscans::QtDesktopOpener opener;
  periscans::QtFolderPrompt prompt;
  periscans::QtClipboard clipboard;
  periscans::QtMessageReporter reporter;
  periscans::QtDocumentFilePrompt files;

  periscans::FrameServices services;
  services.registry = registry.get();
  services.opener = &opener;
  services.prompt = &prompt;
  services.clipboard = &clipboard;
  services.chm = chm.get();
  services.reporter = &reporter;
  services.buildInBackground = true;
  services.onGiveUp = [] {
    std::fputs("Periscans: no folder with journal issues was chosen\n", stderr);
    std::exit(1);
  };

  periscans::CFoliantApp application(services, files);
  QStringList arguments = QApplication::arguments();
  arguments.removeFirst();
  if (!application.InitInstance(arguments)) {
    return 1;
  }
  periscans::CMainFrame* frame = application.mainFrame();
  reporter.setParent(frame);
  // For start-up measurements: end as soon as the issue list has been painted with its issues.
  QuitAfterIssueListPainted quitter;
  if (qEnvironmentVariableIsSet("PERISCANS_EXIT_AFTER_SHOWN")) {
    app.installEventFilter(&quitter);
  }
  frame->show();
  const int code = QApplication::exec();
  reporter.setParent(nullptr);
  return code;
}
