#include "ui/search_progress_dlg.h"

#include <QDialog>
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
  m_timer.setObjectName(QStringLiteral("timer%1").arg(kTimerId));
  QObject::connect(&m_timer, &QTimer::timeout, [this] { DestroyWindow(); });
}

CSearchProgressDlg::~CSearchProgressDlg() {
  DestroyWindow();
}

void CSearchProgressDlg::Create(QWidget* owner, int issueCount, std::function<void()> onCancel) {
  DestroyWindow();
  m_onCancel = std::move(onCancel);
  auto* wnd = new ProgressWindow(owner, [this] { OnCancel(); });
  m_wnd = wnd;
  wnd->setObjectName(QStringLiteral("dialog140"));
  wnd->setWindowTitle(QStringLiteral("Поиск слов в текстах статей"));
  wnd->setFont(DialogFont());
  wnd->setModal(false);
  const DialogUnits du(wnd->font());

  // The template's places; captions wider than their boxes in the font at hand make the dialog
  // wider (and move the journal field along) rather than being cut.
  QLabel* waitLabel =
      NewLabel(wnd, QStringLiteral("Поиск может занять некоторое время, подождите."), du.Rect(7, 7, 173, 10));
  QLabel* journalLabel = NewLabel(wnd, QStringLiteral("Поиск идет в журнале:"), du.Rect(7, 20, 76, 10));
  const int journalShift = std::max(0, du.X(7) + journalLabel->sizeHint().width() - du.X(82));
  const int extra = std::max({0, waitLabel->sizeHint().width() - du.X(173), journalShift});
  waitLabel->resize(du.X(173) + extra, waitLabel->height());
  journalLabel->resize(du.X(76) + journalShift, journalLabel->height());
  wnd->setFixedSize(du.X(187) + extra, du.Y(74));

  m_editJournal = new QLineEdit(wnd);
  m_editJournal->setObjectName(QStringLiteral("edit%1").arg(kJournalId));
  m_editJournal->setReadOnly(true);
  m_editJournal->setGeometry(du.X(82) + journalShift, du.Y(20), du.X(98) + extra - journalShift, du.Y(12));
  m_editJournal->setText(Shown(m_strJournal));
  m_editJournal->setCursorPosition(0);
  journalLabel->setBuddy(m_editJournal);

  m_progress = new QProgressBar(wnd);
  m_progress->setObjectName(QStringLiteral("progress%1").arg(kProgressId));
  m_progress->setGeometry(du.X(7), du.Y(35), du.X(173) + extra, du.Y(12));
  m_progress->setTextVisible(false);
  m_progress->setRange(1, issueCount + 1);
  m_progress->setValue(1);
  m_progress->setAccessibleName(wnd->windowTitle());

  m_btnCancel = new QPushButton(QStringLiteral("Прервать"), wnd);
  m_btnCancel->setObjectName(QStringLiteral("button2"));
  m_btnCancel->setGeometry(du.X(66) + extra / 2, du.Y(53), du.X(50), du.Y(14));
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
  if (!m_wnd) {
    return;
  }
  if (index < 0) {
    DestroyWindow();
    return;
  }
  m_progress->setValue(std::min(index + 2, m_progress->maximum()));
  m_strJournal = displayName;
  m_editJournal->setText(Shown(m_strJournal));
  m_editJournal->setCursorPosition(0);
}

void CSearchProgressDlg::OnCancel() {
  if (!m_wnd) {
    return;
  }
  if (m_onCancel) {
    m_onCancel();
  }
  if (!m_wnd) {
    return;
  }
  m_timer.start();
  static_cast<ProgressWindow*>(m_wnd.data())->HideAsRejected();
}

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
