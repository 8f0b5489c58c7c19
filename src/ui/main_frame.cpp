#include "ui/main_frame.h"

#include <QCloseEvent>
#include <QLabel>
#include <QListWidget>
#include <QSplitter>
#include <QStatusBar>
#include <QToolBar>

#include "core/settings.h"
#include "ui/contents_pane.h"
#include "ui/favorites_pane.h"
#include "ui/foliant_view.h"
#include "ui/left_view.h"
#include "ui/search_pane.h"

namespace periscans {

CMainFrame::CMainFrame(const FrameServices& services, QWidget* parent)
    : QMainWindow(parent),
      m_services(services),
      m_builder(ScanEnvironment{services.registry, services.prompt, services.clipboard, services.chm,
                                services.reporter, services.proposer}) {
  // A catalogue built gets its text index brought up to date; one freed stops the build.
  connect(&m_model, &FrameModel::catalogueChanged, this, [this] {
    if (m_model.catalogue().built()) {
      StartTextIndex();
    } else {
      StopTextIndex();
    }
  });
  // The article list follows the model's mode.
  connect(&m_model, &FrameModel::issueModeChanged, this, [this](bool issueMode) {
    if (m_pRightView) {
      m_pRightView->m_bIssueMode = issueMode;
    }
  });
  FrameSettings settings = LoadFrameSettings(*m_services.registry);
  m_model.journalTypes() = std::move(settings.journalTypes);
  m_fontSet = settings.fontSet;
  m_bToolBarVisible = settings.toolBarVisible;
  m_bStatusBarVisible = settings.statusBarVisible;
  m_bShowFoundText = ReadShowFoundText(*m_services.registry);

  CreateCommands();
  CreateMenu();
  PlaceFromSize();
  CreateClient();
  CreateToolBar();
  CreateStatusBar();
  m_model.forgetArticle();
  // The window opens with the keyboard on the current page's list.
  m_pLeftView->FocusCurrentPage();
  ApplySession();

  // The bars' stored visibility is applied once the window is on the screen and laid out.
  m_startupTimer.setSingleShot(true);
  m_startupTimer.setInterval(50);
  connect(&m_startupTimer, &QTimer::timeout, this, &CMainFrame::OnStartupPass);
  m_startupTimer.start();
  UpdateCommandUI();
}

CMainFrame::~CMainFrame() {
  m_startupTimer.stop();
  // Its worker reads a copy of the catalogue; it stops after the file it reads.
  StopTextIndex();
  WriteSession(*m_services.registry, CurrentSession());
  // With the toolbar hidden the stored height includes it, so the start-up pass, which shrinks
  // the window by the toolbar's height, gives the user's window back.
  const int height = m_rcClient.height() + (m_bToolBarVisible ? 0 : m_rcToolBar.height());
  WriteSize(*m_services.registry, ClientRect{m_rcClient.left(), m_rcClient.top(), m_rcClient.width(), height},
            *m_services.reporter);
  // The views go first, while everything they may reach through the frame still exists; the
  // left view's destruction writes the favourites file. Taking the panes apart resizes the left
  // view, which must not be stored as the user's split.
  m_bDestroying = true;
  delete m_pRightView;
  m_pRightView = nullptr;
  m_pLeftView = nullptr;
  delete m_wndSplitter;
  m_wndSplitter = nullptr;
}

void CMainFrame::OnStartupPass() {
  m_startupTimer.stop();
  if (m_bStartupPassDone) {
    return;
  }
  m_bStartupPassDone = true;
  m_rcToolBar = QRect(m_wndToolBar->mapToGlobal(QPoint(0, 0)), m_wndToolBar->size());
  int dy = 0;
  if (!m_bToolBarVisible) {
    m_wndToolBar->hide();
    // A toolbar docked on a side takes width, not height.
    if (m_wndToolBar->orientation() == Qt::Horizontal) {
      dy = -m_rcToolBar.height();
    }
  }
  if (!m_bStatusBarVisible) {
    m_wndStatusBar->hide();
  }
  CommandAction(ID_VIEW_TOOLBAR)->setChecked(m_bToolBarVisible);
  CommandAction(ID_VIEW_STATUS_BAR)->setChecked(m_bStatusBarVisible);
  ResizeFrameBy(dy);
  KeepOnScreen();
  RestoreLastList();
}

void CMainFrame::ApplySession() {
  m_session = ReadSession(*m_services.registry);
  CSearchPane& search = m_pLeftView->searchPage();
  search.m_strHistory.Restore(m_session.searchHistory);
  search.m_bWholeWord = m_session.wholeWord ? 1 : 0;
  search.m_bMatchCase = m_session.matchCase ? 1 : 0;
  search.m_bStartInText = m_session.inText;
  if (m_session.tab != kTabContents) {
    m_pLeftView->setCurrentTab(m_session.tab);
    m_pLeftView->FocusCurrentPage();
  }
  m_bSessionListPending = m_session.list != ReaderSession::List::kNone;
}

void CMainFrame::RestoreLastList() {
  if (!m_bSessionListPending || !m_bStartupPassDone || !m_pLeftView || !m_pRightView) {
    return;
  }
  CLeftView& left = *m_pLeftView;
  const int tab = left.currentTab();
  int row = -1;
  if (m_session.list == ReaderSession::List::kIssue && tab == kTabContents) {
    const Catalogue& cat = m_model.catalogue();
    if (!cat.built() || left.contentsPage().list() == nullptr) {
      return;  // the build goes on: its end comes here again
    }
    for (size_t i = 0; i < cat.folderNames.size(); ++i) {
      if (cat.folderNames[i] == m_session.listName) {
        row = static_cast<int>(i);
        break;
      }
    }
    if (row >= 0) {
      left.contentsPage().ShowIssue(row);
    }
  } else if (m_session.list == ReaderSession::List::kSection && tab == kTabFavorites) {
    auto& page = static_cast<CFavoritesPane&>(left.favoritesPage());
    const std::vector<FavoritesSection>& sections = favorites().sections;
    if (page.m_lbSections == nullptr || page.m_lbSections->count() < static_cast<int>(sections.size())) {
      return;  // the sections are listed a moment after the page is made: that comes here again
    }
    for (size_t i = 0; i < sections.size(); ++i) {
      if (sections[i].name == m_session.listName) {
        row = static_cast<int>(i);
        break;
      }
    }
    if (row >= 0) {
      page.ShowSection(row);
    }
  }
  m_bSessionListPending = false;
  if (row >= 0) {
    m_pRightView->ScrollTo(m_session.scrollPos);
  }
}

ReaderSession CMainFrame::CurrentSession() const {
  ReaderSession session;
  if (!m_pLeftView) {
    return m_session;
  }
  CSearchPane& search = m_pLeftView->searchPage();
  search.KeepControls();
  for (const std::string& entry : search.m_strHistory.entries()) {
    if (!entry.empty()) {
      session.searchHistory.push_back(entry);
    }
  }
  session.wholeWord = search.m_bWholeWord != 0;
  session.matchCase = search.m_bMatchCase != 0;
  // The mode of the page on show; else the one its next window would start in.
  session.inText = search.window() ? !search.m_bInTitles : search.m_bStartInText;
  session.tab = m_pLeftView->currentTab();
  const Catalogue& cat = m_model.catalogue();
  const int index = m_model.currentList();
  const bool issueMode = IsIssueMode();
  if (issueMode && index >= 0 && index < static_cast<int>(cat.folderNames.size())) {
    session.list = ReaderSession::List::kIssue;
    session.listName = cat.folderNames[static_cast<size_t>(index)];
  } else if (!issueMode && index >= 0 && index < m_model.favorites().sectionCount()) {
    session.list = ReaderSession::List::kSection;
    session.listName = m_model.favorites().sections[static_cast<size_t>(index)].name;
  }
  if (session.list != ReaderSession::List::kNone && m_pRightView) {
    session.scrollPos = m_pRightView->scrollPos();
  }
  return session;
}

void CMainFrame::RebuildCatalogue() {
  if (!m_pLeftView) {
    return;
  }
  StopTextSearch();
  CLeftView& left = *m_pLeftView;
  CContentsPane& contents = left.contentsPage();
  contents.DestroyWindow();
  Catalogue& cat = m_model.catalogue();
  // On the Favourites tab the index names a favourites section, which the new catalogue leaves
  // alone; an issue index saved for the way back would name another issue now.
  const int favouritesSection = m_model.currentList();
  cat.Free();
  cat.issueCount = 0;
  m_model.setCurrentList(-1);
  m_model.setSavedIssue(-1);
  m_model.notifyCatalogueChanged();
  if (left.contentsCurrent()) {
    // The page's initialisation builds the catalogue.
    contents.Create(&left);
  } else {
    contents.BuildCatalogue();
    if (left.currentTab() == kTabFavorites && !IsIssueMode()) {
      m_model.setCurrentList(favouritesSection);
    } else {
      // The Search page's results name issues of the old catalogue: its window is made anew,
      // with an empty result list.
      left.currentPage()->DestroyWindow();
      left.currentPage()->Create(&left);
    }
    InvalidateRightView();
  }
  left.LayoutPage();
  // A page window that had the keyboard is gone; its new window takes it.
  if (focusWidget() == nullptr) {
    left.FocusCurrentPage();
  }
  UpdateCommandUI();
}

void CMainFrame::StopTextSearch() {
  if (m_pLeftView) {
    m_pLeftView->searchPage().StopSearch();
    m_pLeftView->searchPage().ForgetResults();
  }
  // The found text names articles of the catalogue about to change.
  m_foundText.Reset(std::nullopt);
}

void CMainFrame::StartTextIndex() {
  StopTextIndex();
  const Catalogue& cat = m_model.catalogue();
  if (m_services.cacheFolder == nullptr || !cat.built()) {
    return;
  }
  TextIndexPlace place = TextIndexPlaceOf(*m_services.cacheFolder, cat);
  if (place.empty()) {
    return;
  }
  m_indexer = std::make_unique<TextIndexThread>(cat, std::move(place), 0, nullptr, m_services.indexObserver);
  connect(m_indexer.get(), &TextIndexThread::progressed, this,
          [this](int percent) { ShowIndexStatus(TextIndexThread::ProgressText(percent)); });
  connect(m_indexer.get(), &TextIndexThread::finished, this, &CMainFrame::OnTextIndexEnded);
  ShowIndexStatus(TextIndexThread::ProgressText(0));
}

void CMainFrame::StopTextIndex() {
  if (m_indexer) {
    m_indexer->Stop();
    m_indexer.reset();
  }
  ShowIndexStatus(QString());
}

void CMainFrame::OnTextIndexEnded() {
  if (!m_indexer) {
    return;
  }
  const TextIndexResult& result = m_indexer->result();
  switch (result.code) {
    case TextIndexResult::Code::kOk:
      m_nIndexUnrecorded = result.filesUnrecorded;
      ShowIndexStatus(QString());
      break;
    case TextIndexResult::Code::kCancelled:
      ShowIndexStatus(QString());
      break;
    case TextIndexResult::Code::kLocked:
      ShowIndexStatus(QStringLiteral("Указатель текстов статей обновляет другая копия программы"));
      break;
    case TextIndexResult::Code::kIOError:
      ShowIndexStatus(QStringLiteral("Не удалось записать указатель текстов статей"));
      break;
  }
}

void CMainFrame::ShowIndexStatus(const QString& text) {
  if (m_indexPane) {
    m_indexPane->setText(text);
    m_indexPane->setVisible(!text.isEmpty());
  }
}

TextIndexPlace CMainFrame::textIndexPlace() {
  const Catalogue& cat = m_model.catalogue();
  if (m_services.cacheFolder == nullptr || !cat.built()) {
    return {};
  }
  return TextIndexPlaceOf(*m_services.cacheFolder, cat);
}

void CMainFrame::textSearchIndexed(FullTextSearchThread::IndexUse use, int notIndexed) {
  using Use = FullTextSearchThread::IndexUse;
  if (textIndexRunning() || m_bDestroying) {
    return;  // the build running brings it up to date
  }
  const bool behind = use == Use::kUsed && static_cast<uint64_t>(notIndexed) > m_nIndexUnrecorded;
  if (use == Use::kMissing || use == Use::kUnusable || behind) {
    StartTextIndex();
  }
}

void CMainFrame::closeEvent(QCloseEvent* event) {
  // The search's progress dialog goes with the search, so no window of the program stays open.
  StopTextSearch();
  StopTextIndex();
  // While the window is still there to own the message, should the favourites fail to save.
  if (m_pLeftView) {
    m_pLeftView->contentsPage().SaveFavorites();
  }
  QMainWindow::closeEvent(event);
}

}  // namespace periscans
