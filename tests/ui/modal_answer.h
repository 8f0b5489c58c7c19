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
    poll_.setInterval(5);
    QObject::connect(&poll_, &QTimer::timeout, [this] { Poll(); });
    poll_.start();
  }

  // Queues the answer to the next dialog.
  ModalAnswerer& Then(Answer answer) {
    answers_.push_back(std::move(answer));
    return *this;
  }

  int answered() const { return answered_; }
  int unexpected() const { return unexpected_; }
  bool allAnswered() const { return answers_.empty(); }

 private:
  void Poll() {
    auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    if (dialog == nullptr || !dialog->isVisible()) {
      return;
    }
    if (answers_.empty()) {
      ++unexpected_;
      dialog->reject();
      return;
    }
    Answer answer = std::move(answers_.front());
    answers_.pop_front();
    ++answered_;
    answer(*dialog);
    // An answer that leaves the dialog open would hang the test: close it. Closed, the same
    // dialog object is answered afresh when it is shown again.
    if (dialog->isVisible()) {
      dialog->reject();
    }
  }

  QTimer poll_;
  std::deque<Answer> answers_;
  int answered_ = 0;
  int unexpected_ = 0;
};

}  // namespace periscans
