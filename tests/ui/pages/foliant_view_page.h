#pragma once
// Drives the article list (CFoliantView) as a user would: presses and double clicks at a point,
// keys, the mouse wheel, and the mode the Favourites page puts it in; reads what it paints.
#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPixmap>
#include <QWheelEvent>

#include "ui/foliant_view.h"

namespace periscans {

class FoliantViewPage {
 public:
  explicit FoliantViewPage(CFoliantView& view) : view_(&view) {}

  CFoliantView& view() const { return *view_; }

  // A press and release of `button` at `p` (view coordinates); `buttons` are the buttons down
  // during the press (`button` alone when none are given).
  void Press(QPoint p, Qt::MouseButton button = Qt::LeftButton, Qt::MouseButtons buttons = {}) const {
    if (buttons == Qt::MouseButtons{}) {
      buttons = button;
    }
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(p), QPointF(p), QPointF(p), button, buttons,
                      Qt::NoModifier);
    QApplication::sendEvent(view_, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(p), QPointF(p), QPointF(p), button, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(view_, &release);
  }
  // A left press, then the double click, at `p`.
  void DoubleClick(QPoint p) const {
    Press(p);
    QMouseEvent dbl(QEvent::MouseButtonDblClick, QPointF(p), QPointF(p), QPointF(p), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view_, &dbl);
  }
  void Key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) const {
    QKeyEvent event(QEvent::KeyPress, key, modifiers);
    QApplication::sendEvent(view_, &event);
  }
  // The wheel turned by `delta` eighths of a degree over the list.
  void Wheel(int delta) const {
    const QPointF p(50, 50);
    QWheelEvent event(p, view_->mapToGlobal(p), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(view_, &event);
  }
  // The list shows the current issue (true) or the current favourites section (false).
  void ShowIssues(bool issueMode) const { view_->setIssueMode(issueMode); }
  bool showsIssues() const { return view_->issueMode(); }
  // Paints the view as it is now and returns the picture.
  QImage Paint() const { return view_->grab().toImage(); }

 private:
  CFoliantView* view_;
};

}  // namespace periscans
