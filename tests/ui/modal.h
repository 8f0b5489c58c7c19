#pragma once
// Answering modal dialogs in GUI tests: the answer runs inside the dialog's own event loop.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <memory>

namespace periscans::testing {

// Runs `answer` on the next modal dialog of type T as soon as it is the active modal widget
// (polled from the event loop, so it works for dialogs opened later by the code under test).
// Gives up after about a minute, reporting a failure and closing whatever modal dialog is open,
// so that a test never hangs.
template <typename T, typename F>
void AnswerModal(F answer) {
  auto* timer = new QTimer(qApp);
  auto tries = std::make_shared<int>(0);
  timer->setInterval(10);
  QObject::connect(timer, &QTimer::timeout, [timer, tries, answer] {
    QWidget* modal = QApplication::activeModalWidget();
    if (auto* dialog = dynamic_cast<T*>(modal)) {
      timer->stop();
      timer->deleteLater();
      answer(*dialog);
      return;
    }
    if (++*tries > 6000) {
      timer->stop();
      timer->deleteLater();
      ADD_FAILURE() << "the expected dialog never opened";
      if (modal) {
        modal->close();
      }
    }
  });
  timer->start();
}

}  // namespace periscans::testing
