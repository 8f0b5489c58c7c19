/*
 * Shows the progress of a search in a modeless window that Create builds afresh and DestroyWindow
 * deletes. Progress reports move the bar and rename the journal field until a negative index ends
 * the window. Cancelling passes through reject() to OnCancel, which tells the caller and hides the
 * window, leaving its deletion to the timer or the end report. The journal name outlives the
 * window, so the next one opens with it.
 */
#include "ui/search_progress_dlg.h"

#include <QDialog>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <algorithm>
#include <utility>

#include "platform/codepage.h"
#include "platform/qt/dialog_units.h"

namespace periscans {

namespace {

// The window: every way of cancelling (the button, Escape, the close box) ends in reject().
class ProgressWindow : public QDialog {
 public:
  ProgressWindow(QWidget* owner, std::function<void()> onReject)
      : QDialog(owner,
                Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
        m_onReject(std::move(onReject)) {}

  void reject() override {
    // Reported first: the handler hides the window (QDialog::reject) and may destroy it later.
    m_onReject();
  }

  // Calls the base version on purpose: the override would lead back to OnCancel, which calls this,
  // without end.
  void HideAsRejected() { QDialog::reject(); }

 private:
  std::function<void()> m_onReject;
};

QLabel* NewLabel(QWidget* parent, const QString& text, const QRect& rect) {
  auto* label = new QLabel(text, parent);
  label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  label->setGeometry(rect);
  return label;
}

QString Shown(const std::string& cp1251) {
  return QString::fromStdString(Cp1251ToUtf8(cp1251));
}

}  // namespace

CSearchProgressDlg::CSearchProgressDlg() {
  m_timer.setSingleShot(true);
  m_timer.setInterval(kTimerDelayMs);
  m_timer.setObjectName(QStringLiteral("cancelTimer"));  // timer kTimerId
  QObject::connect(&m_timer, &QTimer::timeout, [this] { DestroyWindow(); });
}

CSearchProgressDlg::~CSearchProgressDlg() {
  DestroyWindow();
}

void CSearchProgressDlg::Create(QWidget* owner, int issueCount, std::function<void()> onCancel) {
  // Also stops the timer of an earlier cancel, which would otherwise destroy the new window.
  DestroyWindow();
  m_onCancel = std::move(onCancel);
  auto* wnd = new ProgressWindow(owner, [this] { OnCancel(); });
  m_wnd = wnd;
  wnd->setObjectName(QStringLiteral("searchProgressDialog"));  // dialog 140
  wnd->setWindowTitle(QStringLiteral("Поиск слов в текстах статей"));
  wnd->setFont(DialogFont());
  wnd->setModal(false);
  const QString waitCaption = QStringLiteral("Поиск может занять некоторое время, подождите.");
  const QString journalCaption = QStringLiteral("Поиск идет в журнале:");
  // Captions wider than the template's boxes in the font at hand widen the units: the dialog
  // keeps its proportions and every caption stays whole (the journal's up to its field at 82).
  DialogUnits du(wnd->font());
  const QFontMetrics fm(wnd->font());
  du.FitWidth(fm.horizontalAdvance(waitCaption) + 2, 173);
  du.FitWidth(fm.horizontalAdvance(journalCaption) + 2, 75);
  wnd->setFixedSize(du.X(187), du.Y(74));

  NewLabel(wnd, waitCaption, du.Rect(7, 7, 173, 10));
  QLabel* journalLabel = NewLabel(wnd, journalCaption, du.Rect(7, 20, 76, 10));
  m_editJournal = new QLineEdit(wnd);
  m_editJournal->setObjectName(QStringLiteral("journalField"));  // kJournalId
  m_editJournal->setReadOnly(true);
  m_editJournal->setGeometry(du.Rect(82, 20, 98, 12));
  m_editJournal->setText(Shown(m_strJournal));
  // setText leaves the cursor at the end; moving it back shows the start of a name too long for
  // the field.
  m_editJournal->setCursorPosition(0);
  journalLabel->setBuddy(m_editJournal);

  m_progress = new QProgressBar(wnd);
  m_progress->setObjectName(QStringLiteral("progressBar"));  // kProgressId
  m_progress->setGeometry(du.Rect(7, 35, 173, 12));
  m_progress->setTextVisible(false);
  m_progress->setRange(1, issueCount + 1);
  m_progress->setValue(1);
  m_progress->setAccessibleName(wnd->windowTitle());

  m_btnCancel = new QPushButton(QStringLiteral("Прервать"), wnd);
  m_btnCancel->setObjectName(QStringLiteral("cancelButton"));  // IDCANCEL, 2
  m_btnCancel->setGeometry(du.Rect(66, 53, 50, 14));
  // Otherwise Enter anywhere in the dialog would press the button and cancel the search.
  m_btnCancel->setAutoDefault(false);
  QObject::connect(m_btnCancel, &QPushButton::clicked, wnd, &QDialog::reject);

  if (const QScreen* screen = owner ? owner->screen() : QGuiApplication::primaryScreen()) {
    const QRect area = screen->availableGeometry();
    wnd->move(area.center() - QPoint(wnd->width() / 2, wnd->height() / 2));
  }
  wnd->show();
  wnd->activateWindow();
  wnd->setFocus(Qt::OtherFocusReason);
}

void CSearchProgressDlg::OnSearchProgress(int index, const std::string& displayName) {
  // The owner may delete its child window, which clears m_wnd but not the control pointers, so
  // this test must precede their use.
  if (!m_wnd) {
    return;
  }
  if (index < 0) {
    DestroyWindow();
    return;
  }
  // With 5 issues the range is 1 to 6: index 0 gives 2, index 4 gives 6. The cap matters because
  // QProgressBar ignores a value above its maximum.
  m_progress->setValue(std::min(index + 2, m_progress->maximum()));
  m_strJournal = displayName;
  m_editJournal->setText(Shown(m_strJournal));
  m_editJournal->setCursorPosition(0);
}

void CSearchProgressDlg::OnSearchEnding(const std::string& displayName) {
  if (m_wnd) {
    m_strJournal = displayName;
  }
}

void CSearchProgressDlg::OnCancel() {
  if (!m_wnd) {
    return;
  }
  if (m_onCancel) {
    m_onCancel();
  }
  // The callback may have ended the search and destroyed the window.
  if (!m_wnd) {
    return;
  }
  // This runs inside the window's own reject(), so the window is only hidden here and deleted
  // later from the event loop. Until then m_wnd stays set and progress reports still update the
  // hidden controls.
  m_timer.start();
  static_cast<ProgressWindow*>(m_wnd.data())->HideAsRejected();
}

// Harmless to repeat. The members are cleared before the delete, so a call arriving during
// destruction finds no window.
void CSearchProgressDlg::DestroyWindow() {
  m_timer.stop();
  if (m_wnd) {
    QDialog* wnd = m_wnd;
    m_wnd = nullptr;
    m_progress = nullptr;
    m_editJournal = nullptr;
    m_btnCancel = nullptr;
    delete wnd;
  }
}

}  // namespace periscans
