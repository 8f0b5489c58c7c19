#pragma once
// The program's main window: splitter with the left pane (CLeftView) and the article list
// (CFoliantView), toolbar, status bar, menu and the commands that are not a page's own. The hub
// through which the pages and the article list meet. GUI thread only.
#include <QMainWindow>
#include <QRect>
#include <QTimer>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/scan.h"
#include "core/session.h"
#include "core/snippets.h"
#include "core/types.h"
#include "ui/article_view_host.h"
#include "ui/contents_pane_host.h"
#include "ui/favorites_pane.h"
#include "ui/frame_model.h"
#include "ui/frame_services.h"
#include "ui/left_view_host.h"
#include "ui/search_pane_host.h"
#include "ui/text_index_thread.h"

class QAction;
class QLabel;
class QSplitter;
class QToolBar;
class QStatusBar;

namespace periscans {

class CLeftView;
class CFoliantView;
class CJournalTypesDlg;

// Command ids of the menu, toolbar and accelerators.
enum CommandId : int {
  ID_READ = 32771,
  ID_FONTS = 32773,
  ID_WORKING_DIRECTORY = 32776,
  ID_JOURNAL_TYPES = 32778,
  ID_VIEW_FOUND_TEXT = 32790,
  ID_FILE_NEW = 57600,
  ID_FILE_OPEN = 57601,
  ID_FILE_SAVE = 57603,
  ID_EDIT_FIND = 57636,
  ID_APP_ABOUT = 57664,
  ID_APP_EXIT = 57665,
  ID_HELP_README = 57666,
  ID_HELP = 57670,
  ID_NEXT_PANE = 57680,
  ID_PREV_PANE = 57681,
  ID_VIEW_TOOLBAR = 59392,
  ID_VIEW_STATUS_BAR = 59393,
};

class CMainFrame : public QMainWindow,
                   public ArticleViewHost,
                   public FavoritesPaneHost,
                   public SearchPaneHost,
                   public ContentsPaneHost,
                   public LeftViewHost {
  Q_OBJECT

 public:
  // Reads the settings, places the window from "Size", creates the splitter (from "LeftShare")
  // with both views, which builds the catalogue, then the bars; starts the 50 ms start-up pass.
  explicit CMainFrame(const FrameServices& services, QWidget* parent = nullptr);
  // Writes "Size".
  ~CMainFrame() override;

  // ArticleViewHost
  const FontSet& fontSet() const override { return m_fontSet; }
  Catalogue& catalogue() override;
  int currentList() const override { return m_model.currentList(); }
  FavoritesStore& favorites() override;
  void articlePressed(int index) override;
  void openArticle(const std::string& link, bool inCatalogue) override;
  MessageReporter& reporter() override { return *m_services.reporter; }
  void favoriteRemoved(int item, bool sectionRemoved) override;
  // FavoritesPaneHost and SearchPaneHost
  void setArticleListMode(bool issueMode) override;
  void repaintArticleList() override { InvalidateRightView(); }
  void sectionChosen(bool handOver) override;
  void sectionsListed() override { RestoreLastList(); }
  void selectionChanged() override { UpdateCommandUI(); }
  // SearchPaneHost
  void focusArticleList() override { FocusRightView(); }
  QWidget* dialogOwner() override { return this; }
  void showSearchStatus(const QString& text) override;
  void searchBegins(const std::optional<SearchQuery>& textQuery) override;
  // The text index of the catalogue's working directory in FrameServices::cacheFolder; empty
  // without a cache folder or a built catalogue.
  TextIndexPlace textIndexPlace() override;
  // Starts an update of the text index when none runs and the search found the index missing or
  // unreadable, or read more files outside it than the last build could not record.
  void textSearchIndexed(FullTextSearchThread::IndexUse use, int notIndexed) override;
  // ArticleViewHost: the found text of the latest text search, while it is shown.
  const std::vector<Snippet>* foundText(int issue, int slot) override;
  // SearchPaneHost: while the lines are shown, a text search's found text is kept as it comes.
  FullTextSearchThread::FoundTextSink foundTextSink() override;
  // ContentsPaneHost and LeftViewHost
  FrameModel& model() override { return m_model; }
  const FrameServices& services() const override { return m_services; }
  CatalogueBuilder& builder() override { return m_builder; }
  void showBuildStatus(const QString& text) override;
  void stopTextSearch() override { StopTextSearch(); }
  void catalogueListed() override { RestoreLastList(); }
  ContentsPaneHost& contentsHost() override { return *this; }
  SearchPaneHost& searchHost() override { return *this; }
  FavoritesPaneHost& favoritesHost() override { return *this; }
  void leftViewSized(int cx) override { OnLeftViewSized(cx); }

  // The action of a command id, or null.
  QAction* CommandAction(int id) const;

  // Commands.
  void OnRead();
  void OnViewToolbar();
  void OnViewStatusBar();
  // "Показывать найденный текст": the article list shows the found text of a text search's
  // articles, or not; stored as "ShowFoundText".
  void OnViewFoundText();
  // Runs dialog 139; on OK repaints both views; in every case saves the fonts.
  void OnFonts();
  void OnWorkingDirectory();
  // "Настройка": the journal types dialog; when it ends with OK, the table is saved and the
  // catalogue rebuilt. The table keeps what the dialog changed however it ended.
  void OnJournalTypes();
  // Frees the catalogue and builds it again from the working directory and the journal types,
  // after stopping a running text search. With the Contents tab current its page window is made
  // anew; otherwise the catalogue is built at once and the window waits for the Contents tab.
  void RebuildCatalogue();
  // Ctrl+F: the Search tab, with the keyboard in its word box.
  void OnFind();
  void OnReadme();
  void OnHelp();
  // Re-evaluates which commands are enabled (Read, Working directory).
  void UpdateCommandUI();
  // The start-up pass: applies the stored visibility of the bars. Runs once.
  void OnStartupPass();
  // The left view reports its new client width: stores "LeftShare".
  void OnLeftViewSized(int cx);
  // The article list removed a favourites section: the Favourites page rebuilds its list.
  void OnFavoritesReload();
  // Stops a running full-text search and waits until its worker has ended, and empties the
  // Search page's result list, whose rows name issues of the catalogue about to change. Every
  // path that frees or rebuilds the catalogue calls it first; closing the window too.
  void StopTextSearch();
  // Shows the list (issue or favourites section) and scroll offset of the previous run once its
  // page is ready: after the start-up pass, with the catalogue built or the sections listed. Runs
  // its course once; nothing when the tab of that list is not the current one or the list is gone.
  void RestoreLastList();
  // Builds or updates the text index of the catalogue in the background (TextIndexThread), after
  // cancelling one that runs; its progress, and a build that could not write the index, show in
  // the status bar's index pane ("indexPane"). Nothing without FrameServices::cacheFolder or a built
  // catalogue. The frame starts it whenever the catalogue has been built.
  void StartTextIndex();
  // Cancels a build of the text index and waits until its worker has ended (it stops after the
  // file it reads; nothing is written). Freeing or rebuilding the catalogue and closing the window
  // call it.
  void StopTextIndex();
  // True while a build of the text index runs.
  bool textIndexRunning() const { return m_indexer != nullptr && m_indexer->running(); }
  // Where the reader is now, as the next run restores it (history, options, tab, list, offset).
  ReaderSession CurrentSession() const;
  // Repaints the article list (erasing it).
  void InvalidateRightView();
  void FocusRightView();
  // True while the article list shows an issue (false: a favourites section).
  bool IsIssueMode() const;

  // The frame's client area (below the menu bar) in screen pixels, from the current geometry.
  QRect ClientRectNow() const;
  // The last normal client rectangle reported by move and size events (stored as "Size").
  QRect recordedClientRect() const { return m_rcClient; }
  // The toolbar's rectangle as the start-up pass (or the first toggle) measured it.
  QRect measuredToolBar() const { return m_rcToolBar; }

  // The window's parts; the views are null once the frame is being taken down.
  CLeftView* leftView() const { return m_pLeftView; }
  CFoliantView* rightView() const { return m_pRightView; }
  QSplitter* splitter() const { return m_wndSplitter; }
  QToolBar* toolBar() const { return m_wndToolBar; }
  // The fonts of the article list, which the fonts dialog changes in place.
  FontSet& fonts() { return m_fontSet; }
  // The bars as the user last chose them ("Toolbar"), applied by the start-up pass.
  bool toolBarWanted() const { return m_bToolBarVisible; }
  bool statusBarWanted() const { return m_bStatusBarVisible; }

 signals:
  void newDocumentRequested();
  void openDocumentRequested();
  void saveDocumentRequested();
  void aboutRequested();

 protected:
  void moveEvent(QMoveEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  QMenu* createPopupMenu() override { return nullptr; }

 private:
  void CreateCommands();
  void CreateMenu();
  void CreateToolBar();
  void CreateStatusBar();
  // The status bar's index pane shows `text`; hidden while it is empty.
  void ShowIndexStatus(const QString& text);
  void OnTextIndexEnded();
  void CreateClient();
  void PlaceFromSize();
  // Reads the previous run's place: the Search page's history and options, the tab; the list
  // waits for RestoreLastList.
  void ApplySession();
  // Moves and, where needed, shrinks the normal window so that it lies, frame included, inside the
  // available area of its screen.
  void KeepOnScreen();
  void RecordClientRect();
  int MenuHeight() const;
  void ResizeFrameBy(int dy);
  void FocusPane(int step);
  QAction* AddCommand(int id, const QString& text, const QString& prompt, const QString& tip);

  FrameServices m_services;
  CatalogueBuilder m_builder;
  FrameModel m_model;
  CLeftView* m_pLeftView = nullptr;
  CFoliantView* m_pRightView = nullptr;
  QSplitter* m_wndSplitter = nullptr;
  QToolBar* m_wndToolBar = nullptr;
  QStatusBar* m_wndStatusBar = nullptr;
  QLabel* m_indexPane = nullptr;  // "indexPane" of the status bar
  FontSet m_fontSet;
  CJournalTypesDlg* m_dlgJournalTypes = nullptr;  // made on first use, a child of the frame
  bool m_bToolBarVisible = true;
  bool m_bStatusBarVisible = true;
  QRect m_rcClient;   // last normal client rectangle reported by move and size events
  QRect m_rcToolBar;  // the toolbar's rectangle, measured by the start-up pass
  bool m_bStartupPassDone = false;
  bool m_bShowFoundText = true;
  FoundTextCache m_foundText;
  std::map<int, QAction*> m_commands;
  QTimer m_startupTimer;
  int m_nInitialLeftWidth = -1;  // applied to the splitter when the window is first shown
  double m_leftShare = 2.0;
  // The stored "LeftShare" would leave a pane narrower than its least width: the panes keep that
  // width, and the stored value stays as it is until the user moves the splitter.
  bool m_bKeepStoredShare = false;
  bool m_bDestroying = false;
  // The previous run's place, read at construction; its list waits until its page is ready.
  ReaderSession m_session;
  bool m_bSessionListPending = false;
  // The build of the text index in the background, running or ended; null when none was started
  // since the catalogue last changed.
  std::unique_ptr<TextIndexThread> m_indexer;
  // Article files the last build could not record (unreadable, just modified): searches read them
  // outside the index, which another build would not change.
  uint64_t m_nIndexUnrecorded = 0;
};

}  // namespace periscans
