#pragma once
// Context help of a dialog: F1 on the focused control, and a click on a control in What's This
// mode (the "?" button of the caption), show that control's text in a popup of dark blue bold
// text on pale yellow whose top-left corner is 100 pixels left of the pointer. A control added
// with an empty text (a label) shows nothing. Each text also becomes the control's What's This
// text and its accessible description, so that assistive technology reads it with the control.
// GUI thread only.
#include <QHash>
#include <QLabel>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QString>

class QWidget;

namespace periscans {

// The popup: plain text, closed by the next click or key. Deletes itself when closed.
class HelpPopup : public QLabel {
 public:
  HelpPopup(const QString& text, QWidget* parent);

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
};

class ContextHelp : public QObject {
 public:
  // `dialog` (the parent) owns this object; F1 anywhere in it asks for help.
  explicit ContextHelp(QWidget* dialog);

  // `control`, and every widget inside it (a list's viewport), gets `text`.
  void Add(QWidget* control, const QString& text);
  // Shows the text of `widget`'s control (the nearest added one among it and its parents) for the
  // pointer at `pointer` (screen coordinates), replacing a popup still open. False, and nothing
  // shown, for a widget without a text.
  bool ShowHelp(QWidget* widget, const QPoint& pointer);
  // The popup shown last, while it is open.
  HelpPopup* popup() const { return m_popup; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget* m_dialog;
  QHash<const QObject*, QString> m_texts;
  QPointer<HelpPopup> m_popup;
};

}  // namespace periscans
