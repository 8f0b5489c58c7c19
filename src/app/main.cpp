#include <QApplication>
#include <QMainWindow>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QMainWindow window;
  window.setWindowTitle(QString::fromUtf8("Работа с оглавлением - Foliant"));
  window.resize(800, 600);
  window.show();
  return app.exec();
}
