#pragma once
// Makes a shown top-level window the active one (where the keyboard goes) and waits for it.
#include <QApplication>
#include <QDeadlineTimer>
#include <QWidget>

namespace periscans {

inline bool ActivateAndWait(QWidget& window) {
  window.activateWindow();
  const QDeadlineTimer deadline(10000);
  while (!window.isActiveWindow() && !deadline.hasExpired()) {
    QApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  return window.isActiveWindow();
}

}  // namespace periscans
