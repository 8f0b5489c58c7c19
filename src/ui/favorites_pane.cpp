#include "ui/favorites_pane.h"

#include <QFrame>
#include <QItemSelectionModel>
#include <QListWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "platform/codepage.h"
#include "ui/choice_list.h"

namespace periscans {

namespace {
// The list keeps this distance from every edge of the page.
constexpr int kListMargin = 10;
}  // namespace

CFavoritesPane::CFavoritesPane(FavoritesPaneHost& host) : m_host(host) {}

CFavoritesPane::~CFavoritesPane() {
  DestroyWindow();
}

QWidget* CFavoritesPane::Create(QWidget* parent) {
  DestroyWindow();
  m_wnd = new QFrame(parent);
  m_wnd->setObjectName(QStringLiteral("favoritesPage"));  // dialog 132
  m_wnd->setAccessibleName(QStringLiteral("Избранное"));
  m_wnd->setFrameShape(QFrame::StyledPanel);
  m_wnd->setFrameShadow(QFrame::Sunken);
  m_wnd->setAutoFillBackground(true);
  auto* layout = new QVBoxLayout(m_wnd);
  layout->setContentsMargins(kListMargin, kListMargin, kListMargin, kListMargin);
  m_lbSections = new CChoiceList(m_wnd);
  m_lbSections->setObjectName(QStringLiteral("sectionList"));  // 1012
  m_lbSections->setAccessibleName(QStringLiteral("Разделы избранного"));
  m_lbSections->setSelectionMode(QAbstractItemView::SingleSelection);
  m_lbSections->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  m_lbSections->setSortingEnabled(false);
  layout->addWidget(m_lbSections);
  m_wnd->setFocusProxy(m_lbSections);

  // A change of selection picks the section; so does a click on the section already picked. The
  // current row alone is not enough: the list moves it to the first row, unselected, whenever
  // it gains the focus with nothing chosen.
  QObject::connect(m_lbSections->selectionModel(), &QItemSelectionModel::selectionChanged, m_wnd,
                   [this](const QItemSelection& selected) {
                     if (!selected.indexes().isEmpty()) {
                       // Walking the list with the keyboard keeps the place in the list.
                       OnSelChange(selected.indexes().first().row(), !m_lbSections->keepsFocus());
                     }
                   });
  QObject::connect(m_lbSections, &QListWidget::clicked, m_wnd, [this](const QModelIndex& index) {
    if (m_bSectionSelected && index.row() == m_host.model().currentList()) {
      OnSelChange(index.row(), true);
    }
  });

  // Return on the section chosen hands the keyboard to its items.
  m_lbSections->setHandOver([this](int row) { OnSelChange(row, true); });

  // The list is filled once the left view has taken the current list over from the previous tab.
  auto* timer = new QTimer(m_wnd);
  timer->setObjectName(QStringLiteral("fillTimer"));  // timer kFillTimerId
  timer->setSingleShot(true);
  QObject::connect(timer, &QTimer::timeout, m_wnd, [this] { OnTimer(); });
  timer->start(kFillDelayMs);

  m_wnd->show();
  return m_wnd;
}

void CFavoritesPane::DestroyWindow() {
  if (!m_wnd) {
    return;
  }
  m_host.setArticleListMode(true);
  m_bSectionSelected = false;
  QWidget* wnd = m_wnd;
  m_wnd = nullptr;
  m_lbSections = nullptr;
  wnd->disconnect();
  delete wnd;
}

void CFavoritesPane::OnTimer() {
  // Marks of a search or an earlier selection mean nothing to the favourites.
  m_host.catalogue().ResetStates();
  FillSectionList();
}

void CFavoritesPane::Reload() {
  if (!m_wnd) {
    return;
  }
  m_lbSections->clear();
  FillSectionList();
}

void CFavoritesPane::FillSectionList() {
  if (m_lbSections) {
    QStringList names;
    for (const FavoritesSection& section : m_host.favorites().sections) {
      names << QString::fromStdString(Cp1251ToUtf8(section.name));
    }
    m_lbSections->addItems(names);
  }
  m_host.setArticleListMode(false);
  m_bSectionSelected = false;
  // No section is shown until one is picked.
  m_host.model().setCurrentList(-1);
  m_host.repaintArticleList();
  m_host.selectionChanged();
  m_host.sectionsListed();
}

void CFavoritesPane::ShowSection(int row) {
  if (m_lbSections == nullptr || row < 0 || row >= m_lbSections->count()) {
    return;
  }
  // The selection's own signal (from the selection model) chooses it as well.
  m_lbSections->ChooseRow(row);
  OnSelChange(row, false);
}

void CFavoritesPane::OnSelChange(int row, bool handOver) {
  if (row < 0 || row >= m_host.favorites().sectionCount()) {
    return;
  }
  m_host.model().setCurrentList(row);
  m_bSectionSelected = true;
  m_host.repaintArticleList();
  m_host.sectionChosen(handOver);
  m_host.selectionChanged();
}

}  // namespace periscans
