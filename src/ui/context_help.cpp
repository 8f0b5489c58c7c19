#include "ui/context_help.h"

#include <QCursor>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QPalette>
#include <QScreen>
#include <QWhatsThis>
#include <QWidget>
#include <algorithm>

#include "platform/qt/dialog_units.h"

namespace periscans {

namespace {

constexpr int kPointerOffset = 100;  // the popup starts this far left of the pointer
constexpr int kMargin = 10;
// A text without line breaks of its own is wrapped at about this many characters.
constexpr int kWrapCharacters = 50;

}  // namespace

HelpPopup::HelpPopup(const QString& text, QWidget* parent) : QLabel(parent, Qt::Popup) {
  setObjectName(QStringLiteral("helpPopup"));
  setAttribute(Qt::WA_DeleteOnClose);
  // "<Добавить>" in a text is not markup.
  setTextFormat(Qt::PlainText);
  setText(text);
  setWordWrap(true);
  QFont font = DialogFont();
  font.setBold(true);
  setFont(font);
  QPalette colours = palette();
  colours.setColor(QPalette::WindowText, QColor(0, 0, 192));
  colours.setColor(QPalette::Window, QColor(255, 255, 192));
  setPalette(colours);
  setAutoFillBackground(true);
  setFrameShape(QFrame::Box);
  setLineWidth(1);
  setMargin(kMargin);

  // The lines the text sets itself stay whole; one long line is wrapped to a readable width.
  const QFontMetrics fm(font);
  int natural = 0;
  const QStringList lines = text.split(QLatin1Char('\n'));
  for (const QString& line : lines) {
    natural = std::max(natural, fm.horizontalAdvance(line));
  }
  int width = lines.size() > 1 ? natural : std::min(natural, fm.averageCharWidth() * kWrapCharacters);
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    width = std::min(width, screen->availableGeometry().width() * 9 / 10);
  }
  const int frame = 2 * (kMargin + frameWidth());
  setFixedWidth(width + frame + 1);
  setFixedHeight(heightForWidth(width + frame + 1));
}

void HelpPopup::mousePressEvent(QMouseEvent* /*event*/) {
  close();
}

void HelpPopup::keyPressEvent(QKeyEvent* /*event*/) {
  close();
}

ContextHelp::ContextHelp(QWidget* dialog) : QObject(dialog), m_dialog(dialog) {
  m_dialog->installEventFilter(this);
}

void ContextHelp::Add(QWidget* control, const QString& text) {
  QList<QWidget*> widgets = control->findChildren<QWidget*>();
  widgets.prepend(control);
  for (QWidget* widget : widgets) {
    m_texts.insert(widget, text);
    widget->installEventFilter(this);
  }
  control->setWhatsThis(text);
  // Screen readers read the description with the control; not every control offers its What's
  // This text to them.
  control->setAccessibleDescription(text);
}

bool ContextHelp::ShowHelp(QWidget* widget, const QPoint& pointer) {
  for (QWidget* w = widget; w && w != m_dialog; w = w->parentWidget()) {
    const auto it = m_texts.constFind(w);
    if (it == m_texts.constEnd()) {
      continue;
    }
    if (it->isEmpty()) {
      return false;
    }
    if (m_popup) {
      m_popup->close();
    }
    m_popup = new HelpPopup(*it, m_dialog);
    QRect place(pointer - QPoint(kPointerOffset, 0), m_popup->size());
    // Kept on the screen the pointer is on.
    if (const QScreen* screen = QGuiApplication::screenAt(pointer)) {
      const QRect avail = screen->availableGeometry();
      place.moveRight(std::min(place.right(), avail.right()));
      place.moveBottom(std::min(place.bottom(), avail.bottom()));
      place.moveLeft(std::max(place.left(), avail.left()));
      place.moveTop(std::max(place.top(), avail.top()));
    }
    m_popup->move(place.topLeft());
    m_popup->show();
    return true;
  }
  return false;
}

bool ContextHelp::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::KeyPress:
      if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_F1 &&
          static_cast<QKeyEvent*>(event)->modifiers() == Qt::NoModifier) {
        QWidget* focus = QApplication::focusWidget();
        ShowHelp(focus && m_dialog->isAncestorOf(focus) ? focus : nullptr, QCursor::pos());
        return true;
      }
      break;
    case QEvent::QueryWhatsThis:
      // Every control of the dialog answers, a label with nothing.
      if (m_texts.contains(watched)) {
        event->setAccepted(!m_texts.value(watched).isEmpty());
        return true;
      }
      break;
    case QEvent::WhatsThis:
      if (m_texts.contains(watched)) {
        const auto* help = static_cast<QHelpEvent*>(event);
        QWhatsThis::leaveWhatsThisMode();
        ShowHelp(static_cast<QWidget*>(watched), help->globalPos());
        event->accept();
        return true;
      }
      break;
    default:
      break;
  }
  return QObject::eventFilter(watched, event);
}

}  // namespace periscans
