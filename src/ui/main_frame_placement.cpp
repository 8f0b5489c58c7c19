// The main window's place on the screen and the split between its panes: the stored size and
// share, brought onto the screens as they are now, and what the user changes of them.
#include "ui/main_frame.h"

#include <QGuiApplication>
#include <QMoveEvent>
#include <QResizeEvent>
#include <QScreen>
#include <QSplitter>
#include <algorithm>

#include "core/frame_logic.h"
#include "core/settings.h"
#include "ui/foliant_view.h"
#include "ui/left_view.h"

namespace periscans {

namespace {

// A stored placement that shows less than this much of the window on a screen is brought onto the
// screen nearest to it.
constexpr int kMinVisible = 48;
constexpr int kMinClientWidth = 200;
constexpr int kMinClientHeight = 150;
// Neither pane starts narrower than this, whatever "LeftShare" says.
constexpr int kMinPaneWidth = 100;

// A stored window more than twice the size of the whole desktop comes from a damaged value: it
// would need gigabytes of pixels and show nothing usable.
bool IsOversized(const QSize& size) {
  const QScreen* screen = QGuiApplication::primaryScreen();
  if (!screen) {
    return false;
  }
  const QSize desktop = screen->availableVirtualGeometry().size();
  return size.width() > 2 * desktop.width() || size.height() > 2 * desktop.height();
}

// `rect` fitted into the available area of the screen it is on (or the nearest one), the window
// manager's `frame` kept inside too.
QRect FittedToScreens(const QRect& rect, const QMargins& frame) {
  std::vector<ScreenRect> screens;
  for (const QScreen* screen : QGuiApplication::screens()) {
    const QRect a = screen->availableGeometry();
    screens.push_back(ScreenRect{a.x(), a.y(), a.width(), a.height()});
  }
  const ScreenRect fitted =
      FitIntoScreens(ScreenRect{rect.x(), rect.y(), rect.width(), rect.height()}, screens,
                     FrameMargins{frame.left(), frame.top(), frame.right(), frame.bottom()}, kMinVisible);
  return QRect(fitted.left, fitted.top, fitted.width, fitted.height);
}

QMargins FrameMarginsOf(const QWidget& window) {
  const QRect outer = window.frameGeometry();
  const QRect inner = window.geometry();
  return QMargins(inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
                  outer.bottom() - inner.bottom());
}

}  // namespace

int CMainFrame::MenuHeight() const {
  const QWidget* menu = menuWidget();
  return menu ? menu->sizeHint().height() : 0;
}

QRect CMainFrame::ClientRectNow() const {
  const bool special =
      (windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen)) != 0;
  const QRect g = special ? normalGeometry() : geometry();
  const int menu = MenuHeight();
  return QRect(g.x(), g.y() + menu, g.width(), g.height() - menu);
}

void CMainFrame::PlaceFromSize() {
  const std::optional<ClientRect> size = ReadSize(*m_services.registry);
  const int menu = MenuHeight();
  if (size) {
    const QRect client(size->left, size->top, size->width, size->height);
    const QRect outer(client.x(), client.y() - menu, client.width(), client.height() + menu);
    // A placement from a minimised window would leave the user without a usable window. One
    // stored on a larger screen, or on a screen that is gone, is brought onto a screen as it is
    // now: no part of the window (menu bar, status bar) may lie beyond it.
    if (client.width() >= kMinClientWidth && client.height() >= kMinClientHeight &&
        !IsOversized(outer.size())) {
      const QRect fitted = FittedToScreens(outer, FrameMarginsOf(*this));
      setGeometry(fitted);
      m_rcClient = QRect(fitted.x(), fitted.y() + menu, fitted.width(), fitted.height() - menu);
      return;
    }
  }
  QSize wanted(900, 650);
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect avail = screen->availableGeometry();
    wanted = wanted.boundedTo(avail.size() * 9 / 10);
    move(avail.x() + (avail.width() - wanted.width()) / 2,
         avail.y() + (avail.height() - wanted.height()) / 2);
  }
  resize(wanted);
  m_rcClient = ClientRectNow();
}

void CMainFrame::CreateClient() {
  m_leftShare = ReadLeftShare(*m_services.registry);
  m_wndSplitter = new QSplitter(Qt::Horizontal, this);
  m_wndSplitter->setChildrenCollapsible(false);
  auto* left = new CLeftView(*this, m_wndSplitter);
  m_pLeftView = left;
  m_wndSplitter->addWidget(left);
  m_pRightView = new CFoliantView(*this, m_wndSplitter);
  m_pRightView->m_bIssueMode = m_model.issueMode();
  m_wndSplitter->addWidget(m_pRightView);
  // A change of the window's width alone goes to the article list. When the window narrows, the
  // article list gives way only down to its least width; from there on the left pane gives way too,
  // down to its own.
  m_wndSplitter->setStretchFactor(0, 0);
  m_wndSplitter->setStretchFactor(1, 1);
  left->setMinimumWidth(kMinPaneWidth);
  m_pRightView->setMinimumWidth(kMinPaneWidth);
  setCentralWidget(m_wndSplitter);
  m_nInitialLeftWidth = InitialLeftWidth(width(), m_leftShare, kMinPaneWidth);
  m_bKeepStoredShare = m_nInitialLeftWidth != InitialLeftWidth(width(), m_leftShare);
  m_wndSplitter->setSizes({m_nInitialLeftWidth, std::max(0, width() - m_nInitialLeftWidth)});
  connect(m_wndSplitter, &QSplitter::splitterMoved, this, [this] {
    if (m_bKeepStoredShare && m_pLeftView) {
      m_bKeepStoredShare = false;
      OnLeftViewSized(m_pLeftView->contentsRect().width());
    }
  });
}

void CMainFrame::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  if (m_nInitialLeftWidth < 0) {
    return;
  }
  // The splitter's exact width is known only now; the left pane gets the stored share of the
  // window's width.
  const int wanted = InitialLeftWidth(width(), m_leftShare);
  const int total = std::max(0, m_wndSplitter->width() - m_wndSplitter->handleWidth());
  // Both panes keep their least width whatever the share says.
  const int least = std::min(kMinPaneWidth, total / 2);
  const int left = std::clamp(wanted, least, total - least);
  m_bKeepStoredShare = left != std::min(wanted, total);
  m_wndSplitter->setSizes({left, total - left});
  m_nInitialLeftWidth = -1;
}

void CMainFrame::RecordClientRect() {
  const QRect rc = ClientRectNow();
  if (rc.width() > 0 && rc.height() > 0) {
    m_rcClient = rc;
  }
}

void CMainFrame::moveEvent(QMoveEvent* event) {
  QMainWindow::moveEvent(event);
  RecordClientRect();
}

void CMainFrame::resizeEvent(QResizeEvent* event) {
  QMainWindow::resizeEvent(event);
  RecordClientRect();
}

void CMainFrame::ResizeFrameBy(int dy) {
  if (dy == 0 || (windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen))) {
    return;
  }
  QRect g = geometry();
  g.setHeight(std::max(1, g.height() + dy));
  setGeometry(g);
}

void CMainFrame::KeepOnScreen() {
  if (windowState() != Qt::WindowNoState) {
    return;
  }
  // The window manager's title bar and borders are known only once the window is shown.
  const QRect fitted = FittedToScreens(geometry(), FrameMarginsOf(*this));
  if (fitted != geometry()) {
    setGeometry(fitted);
  }
}

void CMainFrame::OnLeftViewSized(int cx) {
  if (m_bDestroying || m_bKeepStoredShare) {
    return;
  }
  WriteLeftShare(*m_services.registry, width(), static_cast<unsigned>(std::max(0, cx)), *m_services.reporter);
}

}  // namespace periscans
