#pragma once
// Drives the main window as a user and a reader of its screen would: choose a tab, choose an
// issue in the Contents list, invoke a command, read the bars and the article list; and reads the
// model the window shows (catalogue, favourites, journal types, current list). Tests reach the
// frame through it, not through the frame's members. Cheap to make: it holds only the frame.
#include <QAction>
#include <QLabel>
#include <QSplitter>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QToolBar>
#include <vector>

#include "ui/choice_list.h"
#include "ui/contents_pane.h"
#include "ui/favorites_pane.h"
#include "ui/foliant_view.h"
#include "ui/frame_model.h"
#include "ui/left_view.h"
#include "ui/main_frame.h"
#include "ui/search_pane.h"

namespace periscans::testing {

class FramePage {
 public:
  explicit FramePage(CMainFrame& frame) : frame_(frame) {}

  CMainFrame& frame() const { return frame_; }

  // --- The model the window shows.
  FrameModel& model() const { return frame_.model(); }
  Catalogue& catalogue() const { return model().catalogue(); }
  FavoritesStore& favorites() const { return model().favorites(); }
  std::vector<JournalType>& journalTypes() const { return model().journalTypes(); }
  int journalTypeCount() const { return static_cast<int>(journalTypes().size()); }
  // The issue or favourites section the article list shows (-1: none).
  int currentList() const { return model().currentList(); }
  // Makes the article list show list `index` of the current mode, as a page would.
  void showList(int index) const { model().setCurrentList(index); }
  bool issueMode() const { return model().issueMode(); }
  void setIssueMode(bool issueMode) const { model().setIssueMode(issueMode); }
  // The issue the Contents tab gets back when it becomes current again.
  int savedIssue() const { return model().savedIssue(); }
  // What the Read command opens: nothing clicked yet, or the entry clicked last.
  bool noArticleSelected() const { return model().noArticleSelected(); }
  int clickedArticle() const { return model().curArticle(); }
  void forgetClickedArticle() const { model().forgetArticle(); }
  // Counts the entry clicked last as clicked again.
  void markArticleClicked() const { model().articlePressed(model().curArticle()); }
  FontSet& fonts() const { return frame_.fonts(); }

  // --- The left pane and its tabs.
  CLeftView& leftView() const { return *frame_.leftView(); }
  QTabWidget* tabs() const { return frame_.findChild<QTabWidget*>(QStringLiteral("leftTabs")); }
  QTabBar* tabBar() const { return tabs()->tabBar(); }
  int currentTab() const { return leftView().currentTab(); }
  // Makes tab `tab` (kTabContents, kTabSearch, kTabFavorites) current as a click on it would.
  void chooseTab(int tab) const { tabs()->setCurrentIndex(tab); }
  CContentsPane& contentsPage() const { return leftView().contentsPage(); }
  CSearchPane& searchPage() const { return leftView().searchPage(); }
  CFavoritesPane& favoritesPage() const { return static_cast<CFavoritesPane&>(leftView().favoritesPage()); }
  CPagePane* currentPage() const { return leftView().currentPage(); }
  // The area of the left pane a page window covers, in the pane's coordinates.
  QRect pageArea() const { return leftView().DisplayRect(); }
  // The Contents page's list of issues; null while another tab is current.
  CChoiceList* issueList() const { return contentsPage().list(); }
  // Chooses issue `row` in the Contents list as a click on it would.
  void chooseIssue(int row) const { issueList()->setCurrentRow(row); }

  // --- The article list.
  CFoliantView* articleList() const { return frame_.rightView(); }

  // --- The bars, the splitter and the commands.
  QToolBar* toolBar() const { return frame_.toolBar(); }
  QStatusBar* statusBar() const { return frame_.statusBar(); }
  // The status bar's own text ("Готово" when idle); a temporary message covers it.
  QString statusText() const {
    const auto* pane = statusBar()->findChild<QLabel*>(QStringLiteral("messagePane"));
    return pane ? pane->text() : QString();
  }
  // The status bar's index pane: the text index's build ("Индексирование текстов статей: N%") or
  // why it could not be written; empty while it is hidden.
  QString indexStatusText() const {
    const auto* pane = statusBar()->findChild<QLabel*>(QStringLiteral("indexPane"));
    return pane && !pane->isHidden() ? pane->text() : QString();
  }
  // True while the text index is being built in the background.
  bool indexing() const { return frame_.textIndexRunning(); }
  QSplitter* splitter() const { return frame_.splitter(); }
  // Invokes command `id` (CommandId) as its menu item, button or key would.
  void invoke(int id) const { frame_.CommandAction(id)->trigger(); }

 private:
  CMainFrame& frame_;
};

inline FramePage On(CMainFrame& frame) {
  return FramePage(frame);
}

}  // namespace periscans::testing
