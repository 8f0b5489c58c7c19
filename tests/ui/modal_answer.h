#pragma once
// Answers the modal dialogs a test makes the program open: while a ModalAnswerer lives, every
// modal dialog that appears is handed, once, to the next answer in line (which closes it); a
// dialog that appears when no answer is left is rejected and counted as unexpected. Polls from a
// timer, so it works inside the dialog's own event loop; no timing assumptions beyond that.
#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <deque>
#include <functional>
#include <utility>

namespace periscans {

class ModalAnswerer {
 public:
  using Answer = std::function<void(QDialog&)>;

  ModalAnswerer() {
    m_poll.setInterval(5);
    QObject::connect(&m_poll, &QTimer::timeout, [this] { Poll(); });
    m_poll.start();
  }

  // Queues the answer to the next dialog.
  ModalAnswerer& Then(Answer answer) {
    m_answers.push_back(std::move(answer));
    return *this;
  }

  int answered() const { return m_answered; }
  int unexpected() const { return m_unexpected; }
  bool allAnswered() const { return m_answers.empty(); }

 private:
  void Poll() {
    auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    if (dialog == nullptr || !dialog->isVisible()) {
      return;
    }
    if (m_answers.empty()) {
      ++m_unexpected;
      dialog->reject();
      return;
    }
    Answer answer = std::move(m_answers.front());
    m_answers.pop_front();
    ++m_answered;
    answer(*dialog);
    // An answer that leaves the dialog open would hang the test: close it. Closed, the same
    // dialog object is answered afresh when it is shown again.
    if (dialog->isVisible()) {
      dialog->reject();
    }
  }

  QTimer m_poll;
  std::deque<Answer> m_answers;
  int m_answered = 0;
  int m_unexpected = 0;
};

}  // namespace periscans
