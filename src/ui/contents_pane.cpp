#include "ui/contents_pane.h"

#include <QFrame>
#include <QItemSelectionModel>
#include <QListWidget>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "core/open_article.h"
#include "core/settings.h"
#include "platform/codepage.h"
#include "ui/choice_list.h"

namespace periscans {

namespace {
// The list keeps this distance from every edge of the page.
constexpr int kListMargin = 10;
}  // namespace

CContentsPane::CContentsPane(ContentsPaneHost& host) : m_host(host) {
  // A missing file is created empty; a damaged one is copied aside (the user is told where) and
  // the store starts empty.
  (void)m_host.model().favorites().LoadReportingDamage(kFavoritesFileName, *m_host.services().reporter);
}

CContentsPane::~CContentsPane() {
  m_loader.reset();
  DestroyWindow();
  // Told already by SaveFavorites when the window was closed; a frame taken down without being
  // closed saves silently.
  (void)m_host.model().favorites().Save(kFavoritesFileName);
}

bool CContentsPane::SaveFavorites() {
  const Status saved = m_host.model().favorites().Save(kFavoritesFileName);
  if (!saved.ok()) {
    m_host.services().reporter->Report(FavoritesSaveFailedText(kFavoritesFileName, saved), kProgramTitle,
                                       ReportIcon::kError);
  }
  return saved.ok();
}

QWidget* CContentsPane::Create(QWidget* parent) {
  DestroyWindow();
  m_wnd = new QFrame(parent);
  m_wnd->setObjectName(QStringLiteral("contentsPage"));
  m_wnd->setFrameShape(QFrame::StyledPanel);
  m_wnd->setFrameShadow(QFrame::Sunken);
  m_wnd->setAutoFillBackground(true);
  auto* layout = new QVBoxLayout(m_wnd);
  layout->setContentsMargins(kListMargin, kListMargin, kListMargin, kListMargin);
  m_list = new CChoiceList(m_wnd);
  m_list->setObjectName(QStringLiteral("contentsList"));  // list 1001
  m_list->setAccessibleName(QStringLiteral("Оглавление"));
  m_list->setSelectionMode(QAbstractItemView::SingleSelection);
  m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  m_list->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  m_list->setUniformItemSizes(true);
  layout->addWidget(m_list);
  m_wnd->setFocusProxy(m_list);
  OnInitDialog();
  // A change of selection chooses the issue. The current row alone is not enough: the list moves
  // it to the first row, unselected, whenever it gains the focus with no row chosen.
  QObject::connect(m_list->selectionModel(), &QItemSelectionModel::selectionChanged, m_wnd,
                   [this](const QItemSelection& selected) {
                     if (!selected.isEmpty() && !selected.indexes().isEmpty()) {
                       // Walking the list with the keyboard keeps the place in the list.
                       OnSelChange(selected.indexes().first().row(), !m_list->keepsFocus());
                     }
                   });
  // A click on the row already chosen chooses it again (the issue itself becomes the Read target).
  QObject::connect(m_list, &QListWidget::clicked, m_wnd, [this](const QModelIndex& index) {
    if (index.row() == m_host.model().currentList()) {
      OnSelChange(index.row(), true);
    }
  });
  QObject::connect(m_list, &QListWidget::itemDoubleClicked, m_wnd, [this](QListWidgetItem*) { OnDblClk(); });
  // Return on the issue chosen hands the keyboard to its articles.
  m_list->setHandOver([this](int row) { OnSelChange(row, true); });
  m_wnd->show();
  return m_wnd;
}

void CContentsPane::DestroyWindow() {
  selectionMade = false;
  if (m_wnd) {
    QWidget* wnd = m_wnd;
    m_wnd = nullptr;
    m_list = nullptr;
    wnd->disconnect();
    delete wnd;
  }
}

void CContentsPane::OnInitDialog() {
  selectionMade = false;
  BuildCatalogue();
  FillList();
}

void CContentsPane::BuildCatalogue() {
  FrameModel& model = m_host.model();
  Catalogue& catalogue = model.catalogue();
  if (catalogue.built()) {
    return;
  }
  const FrameServices& services = m_host.services();
  if (!services.buildInBackground) {
    if (!m_host.builder().BuildCatalogue(catalogue, model.journalTypes())) {
      if (services.onGiveUp) {
        services.onGiveUp();
      }
    }
    model.notifyCatalogueChanged();
    return;
  }
  if (!m_loader) {
    m_loader = std::make_unique<CatalogueLoader>(
        m_host.builder(), *services.reporter, [this](const QString& text) { m_host.showBuildStatus(text); },
        services.buildStatusDelayMs);
    if (services.startScan) {
      m_loader->Offer(services.startScan());
    }
  }
  // The window made again (another tab was shown meanwhile) goes on with the build in progress,
  // unless the working directory or the journal types have changed since it began.
  if (m_loader->Builds(catalogue, model.journalTypes())) {
    return;
  }
  m_loader->Start(
      catalogue, model.journalTypes(), [this](Catalogue& built) { OnCatalogueBuilt(built); },
      [this] {
        if (m_host.services().onGiveUp) {
          m_host.services().onGiveUp();
        }
      });
}

void CContentsPane::OnCatalogueBuilt(Catalogue& built) {
  // The catalogue changes under whatever reads it: a search started meanwhile stops first. The
  // selection (an issue or a favourites section) is kept as it now is.
  m_host.stopTextSearch();
  Catalogue& catalogue = m_host.model().catalogue();
  catalogue.issues = std::move(built.issues);
  catalogue.folderNames = std::move(built.folderNames);
  catalogue.folderDiskNames = std::move(built.folderDiskNames);
  catalogue.displayNames = std::move(built.displayNames);
  catalogue.issueCount = built.issueCount;
  catalogue.pattern = std::move(built.pattern);
  m_host.model().notifyCatalogueChanged();
  if (m_list != nullptr) {
    FillList();
  }
  m_host.selectionChanged();
  m_host.catalogueListed();
}

void CContentsPane::FillList() {
  Catalogue& catalogue = m_host.model().catalogue();
  const int current = m_host.model().currentList();
  QStringList rows;
  rows.reserve(static_cast<int>(catalogue.issues.size()));
  std::string utf8;  // through the code page table: a large collection has many names
  for (const IssueRecord& issue : catalogue.issues) {
    utf8.clear();
    AppendCp1251AsUtf8(issue.displayName, &utf8);
    rows << QString::fromStdString(utf8);
  }
  // Marks of an earlier search go when the issue list is shown again.
  catalogue.ResetStates();
  {
    const QSignalBlocker block(m_list);
    m_list->clear();
    m_list->addItems(rows);
    if (current >= 0 && current < m_list->count()) {
      m_list->setCurrentRow(current);
    } else {
      m_list->setCurrentRow(-1);
    }
  }
  m_host.repaintArticleList();
}

void CContentsPane::ShowIssue(int row) {
  if (m_list == nullptr || row < 0 || row >= m_list->count()) {
    return;
  }
  // The selection's own signal (from the selection model) chooses it as well.
  m_list->ChooseRow(row);
  OnSelChange(row, false);
}

void CContentsPane::OnSelChange(int row, bool handOver) {
  if (row < 0) {
    return;
  }
  m_host.model().setCurrentList(row);
  m_host.repaintArticleList();
  if (handOver) {
    m_host.focusArticleList();
  }
  m_host.model().forgetArticle();
  selectionMade = true;
  m_host.selectionChanged();
}

void CContentsPane::OnDblClk() {
  OpenArticle(std::string(), true);
}

void CContentsPane::OpenArticle(const std::string& link, bool inCatalogue) {
  periscans::OpenArticle(m_host.model().catalogue(), m_host.model().currentList(), link, inCatalogue,
                         *m_host.services().opener, m_host.services().reporter);
}

}  // namespace periscans
