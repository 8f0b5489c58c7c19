// What any Qt window costs before it can show a list: a bare main window holding one list of N
// rows, ended right after the list's first paint. scripts/bench_startup.sh times it against the
// catalogue build, so that the window's own ratio can be read against what Qt alone takes.
//
//   bare_window ROWS
#include <QApplication>
#include <QListWidget>
#include <QMainWindow>
#include <QStringList>
#include <QTimer>
#include <cstdlib>

namespace {

// Ends the process once a list's viewport has been painted.
class EndAfterListPainted : public QObject {
 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint && !ending_ &&
        qobject_cast<QListWidget*>(watched->parent()) != nullptr) {
      ending_ = true;
      QTimer::singleShot(0, qApp, [] { std::_Exit(0); });  // after this paint has been done
    }
    return false;
  }

 private:
  bool ending_ = false;
};

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  const int rows = argc > 1 ? std::atoi(argv[1]) : 1000;
  QMainWindow window;
  auto* list = new QListWidget(&window);
  QStringList names;
  names.reserve(rows);
  for (int i = 0; i < rows; ++i) {
    names << QStringLiteral("InternetZone%1").arg(i);
  }
  list->addItems(names);
  window.setCentralWidget(list);
  EndAfterListPainted ender;
  QApplication::instance()->installEventFilter(&ender);
  window.show();
  return QApplication::exec();
}
