#pragma once
// Waiting in GUI tests for something the event loop brings about (a worker's report, a timer).
#include <QApplication>
#include <QElapsedTimer>
#include <QThread>
#include <functional>

namespace periscans::testing {

// Runs the event loop until `done` holds; false after `timeoutMs` (generous: the machine may be
// loaded).
inline bool WaitUntil(const std::function<bool()>& done, int timeoutMs = 60000) {
  QElapsedTimer clock;
  clock.start();
  while (!done()) {
    if (clock.elapsed() > timeoutMs) {
      return false;
    }
    QApplication::processEvents(QEventLoop::AllEvents, 5);
    QThread::msleep(1);
  }
  return true;
}

}  // namespace periscans::testing
