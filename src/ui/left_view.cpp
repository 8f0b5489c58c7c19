#include "ui/left_view.h"

#include <QResizeEvent>
#include <QStyle>
#include <QStyleOptionTabWidgetFrame>

#include "core/frame_logic.h"
#include "ui/contents_pane.h"
#include "ui/favorites_pane.h"
#include "ui/search_pane.h"

namespace periscans {

QRect CTabCtrl::DisplayRect() const {
  QStyleOptionTabWidgetFrame option;
  initStyleOption(&option);
  return style()->subElementRect(QStyle::SE_TabWidgetTabContents, &option, this);
}

CLeftView::CLeftView(LeftViewHost& host, QWidget* parent)
    : QFrame(parent),
      m_host(host),
      m_paneContents(std::make_unique<CContentsPane>(host.contentsHost())),
      m_paneSearch(std::make_unique<CSearchPane>(host.searchHost())),
      m_paneFavorites(std::make_unique<CFavoritesPane>(host.favoritesHost())) {
  // The view's own border: its client area, which it reports to the frame, is 2 pixels narrower
  // than the pane.
  setFrameShape(QFrame::Panel);
  setFrameShadow(QFrame::Sunken);
  setLineWidth(1);

  m_wndTab = new CTabCtrl(this);
  m_wndTab->setObjectName(QStringLiteral("leftTabs"));  // control 400
  // The tabs only host: their own pages stay empty and the page window is laid over them.
  for (const QString& caption :
       {QStringLiteral("Оглавление"), QStringLiteral("Поиск"), QStringLiteral("Избранное")}) {
    m_wndTab->addTab(new QWidget(m_wndTab), caption);
  }
  m_wndTab->setCurrentIndex(kTabContents);
  m_wndTab->setGeometry(contentsRect());

  m_pCurrentPage = m_paneContents.get();
  m_paneContents->Create(this);
  LayoutPage();
  connect(m_wndTab, &QTabWidget::currentChanged, this, &CLeftView::OnSelchangeTab);
}

CLeftView::~CLeftView() {
  disconnect(m_wndTab, nullptr, this, nullptr);
  // Pages go in reverse order; the Contents page writes the favourites file.
  m_paneFavorites.reset();
  m_paneSearch.reset();
  m_paneContents.reset();
}

bool CLeftView::contentsCurrent() const {
  return m_pCurrentPage == m_paneContents.get();
}

QRect CLeftView::DisplayRect() const {
  return m_wndTab->DisplayRect().translated(m_wndTab->pos());
}

void CLeftView::LayoutPage() {
  m_wndTab->setGeometry(contentsRect());
  if (!m_pCurrentPage) {
    return;
  }
  if (QWidget* page = m_pCurrentPage->window()) {
    page->setGeometry(DisplayRect());
    page->raise();
    // A page window is made after the other panes: without this, Tab would reach it last. The
    // order is between the widgets that take the focus: the tabs and the page's focus proxy.
    QWidget* target = page;
    while (target->focusProxy() != nullptr) {
      target = target->focusProxy();
    }
    QWidget::setTabOrder(m_wndTab->tabBar(), target);
  }
}

void CLeftView::FocusCurrentPage() {
  if (!m_pCurrentPage) {
    return;
  }
  if (QWidget* page = m_pCurrentPage->window()) {
    page->setFocus(Qt::OtherFocusReason);
    if (QWidget* child = page->focusWidget()) {
      child->setFocus(Qt::OtherFocusReason);
    }
  }
}

void CLeftView::resizeEvent(QResizeEvent* event) {
  QFrame::resizeEvent(event);
  m_host.leftViewSized(contentsRect().width());
  LayoutPage();
}

void CLeftView::OnSelchangeTab(int tab) {
  if (m_pCurrentPage) {
    m_pCurrentPage->DestroyWindow();
  }
  m_host.model().SwitchTo(tab, [&] {
    switch (tab) {
      case kTabContents:
        m_pCurrentPage = m_paneContents.get();
        break;
      case kTabSearch:
        m_pCurrentPage = m_paneSearch.get();
        break;
      default:
        m_pCurrentPage = m_paneFavorites.get();
        break;
    }
    m_pCurrentPage->Create(this);
  });
  // Search starts with no list shown.
  if (tab == kTabSearch) {
    m_host.repaintArticleList();
  }
  LayoutPage();
  // Whoever chose the Search tab means to type: its word box takes the keyboard.
  if (tab == kTabSearch) {
    FocusCurrentPage();
  }
  m_host.selectionChanged();
}

}  // namespace periscans
