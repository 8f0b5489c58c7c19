#include "ui/main_frame.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QIcon>
#include <QLabel>
#include <QListWidget>
#include <QMenuBar>
#include <QMoveEvent>
#include <QResizeEvent>
#include <QScreen>
#include <QShortcut>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>
#include <algorithm>

#include "core/favorites_edit.h"
#include "core/frame_logic.h"
#include "core/settings.h"
#include "platform/desktop.h"
#include "platform/fs.h"
#include "ui/contents_pane.h"
#include "ui/favorites_pane.h"
#include "ui/foliant_view.h"
#include "ui/font_choice_dlg.h"
#include "ui/font_chooser.h"
#include "ui/journal_types_dlg.h"
#include "ui/left_view.h"
#include "ui/program_readme.h"
#include "ui/search_pane.h"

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

QIcon ThemeIcon(const char* name, QStyle::StandardPixmap fallback) {
  return QIcon::fromTheme(QString::fromLatin1(name), QApplication::style()->standardIcon(fallback));
}

}  // namespace

CMainFrame::CMainFrame(const FrameServices& services, QWidget* parent)
    : QMainWindow(parent),
      m_services(services),
      m_builder(ScanEnvironment{services.registry, services.prompt, services.clipboard, services.chm,
                                services.reporter, services.proposer}) {
  FrameSettings settings = LoadFrameSettings(*m_services.registry);
  m_fontSet = settings.fontSet;
  m_bToolBarVisible = settings.toolBarVisible;
  m_bStatusBarVisible = settings.statusBarVisible;
  m_bShowFoundText = ReadShowFoundText(*m_services.registry);
  m_pJournalTypes = std::move(settings.journalTypes);
  m_nJournalTypes = static_cast<int>(m_pJournalTypes.size());

  CreateCommands();
  CreateMenu();
  PlaceFromSize();
  CreateClient();
  CreateToolBar();
  CreateStatusBar();
  m_bNoArticleSelected = true;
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
  delete m_wndSplitter;
  m_wndSplitter = nullptr;
  m_pLeftView = nullptr;
}

Catalogue& CMainFrame::catalogue() {
  return m_pLeftView->m_paneContents->catalogue;
}

FavoritesStore& CMainFrame::favorites() {
  return m_pLeftView->m_paneContents->favorites;
}

void CMainFrame::articlePressed(int index) {
  m_nCurArticle = index;
  m_bNoArticleSelected = false;
}

void CMainFrame::openArticle(const std::string& link, bool inCatalogue) {
  if (m_pLeftView) {
    m_pLeftView->m_paneContents->OpenArticle(link, inCatalogue);
  }
}

void CMainFrame::favoriteRemoved(int item, bool sectionRemoved) {
  // The Read command must not open another item than the one clicked, nor one that is gone.
  AdjustClickedAfterRemove(item, m_nCurArticle, m_bNoArticleSelected);
  if (sectionRemoved) {
    m_bNoArticleSelected = true;
    OnFavoritesReload();
  }
  UpdateCommandUI();
}

void CMainFrame::setArticleListMode(bool issueMode) {
  if (m_pRightView) {
    m_pRightView->m_bIssueMode = issueMode;
  }
}

void CMainFrame::sectionChosen(bool handOver) {
  if (handOver) {
    FocusRightView();
  }
  m_bNoArticleSelected = true;
}

QAction* CMainFrame::CommandAction(int id) const {
  const auto it = m_commands.find(id);
  return it == m_commands.end() ? nullptr : it->second;
}

QAction* CMainFrame::AddCommand(int id, const QString& text, const QString& prompt, const QString& tip) {
  auto* action = new QAction(text, this);
  action->setData(id);
  if (!prompt.isEmpty()) {
    action->setStatusTip(prompt);
  }
  if (!tip.isEmpty()) {
    action->setToolTip(tip);
  }
  m_commands[id] = action;
  // Added to the window itself so that its shortcut works wherever the focus is.
  addAction(action);
  return action;
}

void CMainFrame::CreateCommands() {
  QAction* read = AddCommand(ID_READ, QStringLiteral("Прочитать"),
                             QStringLiteral("Читать выбранный номер журнала"), QStringLiteral("Прочитать"));
  read->setIcon(ThemeIcon("document-open", QStyle::SP_DialogOpenButton));
  connect(read, &QAction::triggered, this, &CMainFrame::OnRead);

  QAction* fonts =
      AddCommand(ID_FONTS, QStringLiteral("Шрифты"), QStringLiteral("Можете изменить шрифты окон"), {});
  connect(fonts, &QAction::triggered, this, &CMainFrame::OnFonts);

  QAction* dir =
      AddCommand(ID_WORKING_DIRECTORY, QStringLiteral("Рабочий каталог"),
                 QStringLiteral("Сменить рабочий каталог"), QStringLiteral("Сменить рабочий каталог"));
  dir->setIcon(ThemeIcon("folder-open", QStyle::SP_DirOpenIcon));
  connect(dir, &QAction::triggered, this, &CMainFrame::OnWorkingDirectory);

  QAction* types =
      AddCommand(ID_JOURNAL_TYPES, QStringLiteral("Настройка"),
                 QStringLiteral("Добавление новых видов журналов"), QStringLiteral("Новые журналы"));
  types->setIcon(ThemeIcon("preferences-system", QStyle::SP_FileDialogDetailedView));
  connect(types, &QAction::triggered, this, &CMainFrame::OnJournalTypes);

  QAction* about = AddCommand(ID_APP_ABOUT, QStringLiteral("&О программе..."),
                              QStringLiteral("Информация о программе, номер версии, автор"),
                              QStringLiteral("Информация о программе"));
  about->setIcon(ThemeIcon("help-about", QStyle::SP_MessageBoxInformation));
  connect(about, &QAction::triggered, this, &CMainFrame::aboutRequested);

  QAction* readme = AddCommand(ID_HELP_README, QStringLiteral("Читать Readme"), {}, {});
  connect(readme, &QAction::triggered, this, &CMainFrame::OnReadme);

  QAction* toolbar = AddCommand(ID_VIEW_TOOLBAR, QStringLiteral("&Панель инструментов"),
                                QStringLiteral("Показать или скрыть инструментальную панель"),
                                QStringLiteral("Переключатель инструментальной панели "));
  toolbar->setCheckable(true);
  connect(toolbar, &QAction::triggered, this, &CMainFrame::OnViewToolbar);

  QAction* status = AddCommand(ID_VIEW_STATUS_BAR, QStringLiteral("&Строка состояния"),
                               QStringLiteral("Показать или скрыть строку состояния"),
                               QStringLiteral("Переключатель строки состояния"));
  status->setCheckable(true);
  connect(status, &QAction::triggered, this, &CMainFrame::OnViewStatusBar);

  QAction* foundText = AddCommand(ID_VIEW_FOUND_TEXT, QStringLiteral("Показывать &найденный текст"),
                                  QStringLiteral("Показать или скрыть найденный текст под названиями статей"),
                                  QStringLiteral("Найденный текст"));
  foundText->setCheckable(true);
  foundText->setChecked(m_bShowFoundText);
  connect(foundText, &QAction::triggered, this, &CMainFrame::OnViewFoundText);

  // Accelerator table: documents, F1, and F6 / Shift+F6 between the two panes.
  QAction* fileNew = AddCommand(ID_FILE_NEW, QStringLiteral("New"), {}, {});
  fileNew->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_N));
  connect(fileNew, &QAction::triggered, this, &CMainFrame::newDocumentRequested);
  QAction* fileOpen = AddCommand(ID_FILE_OPEN, QStringLiteral("Open"), {}, {});
  fileOpen->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
  connect(fileOpen, &QAction::triggered, this, &CMainFrame::openDocumentRequested);
  QAction* fileSave = AddCommand(ID_FILE_SAVE, QStringLiteral("Save"), {}, {});
  fileSave->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
  connect(fileSave, &QAction::triggered, this, &CMainFrame::saveDocumentRequested);
  QAction* help = AddCommand(ID_HELP, QStringLiteral("Help"), {}, {});
  help->setShortcut(QKeySequence(Qt::Key_F1));
  connect(help, &QAction::triggered, this, &CMainFrame::OnHelp);
  // Ctrl+F opens the Search tab from anywhere; Ctrl+Q closes the window as its close box does.
  QAction* find = AddCommand(ID_EDIT_FIND, QStringLiteral("Найти"), {}, {});
  find->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
  connect(find, &QAction::triggered, this, &CMainFrame::OnFind);
  QAction* quit = AddCommand(ID_APP_EXIT, QStringLiteral("Выход"), {}, {});
  quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
  connect(quit, &QAction::triggered, this, &QWidget::close);
  QAction* next = AddCommand(ID_NEXT_PANE, QStringLiteral("Next pane"), {}, {});
  next->setShortcut(QKeySequence(Qt::Key_F6));
  connect(next, &QAction::triggered, this, [this] { FocusPane(1); });
  QAction* prev = AddCommand(ID_PREV_PANE, QStringLiteral("Previous pane"), {}, {});
  prev->setShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F6));
  connect(prev, &QAction::triggered, this, [this] { FocusPane(-1); });
}

void CMainFrame::CreateMenu() {
  QMenuBar* bar = menuBar();
  QMenu* view = bar->addMenu(QStringLiteral("&Вид"));
  view->addAction(CommandAction(ID_VIEW_TOOLBAR));
  view->addAction(CommandAction(ID_VIEW_STATUS_BAR));
  view->addSeparator();
  view->addAction(CommandAction(ID_FONTS));
  view->addAction(CommandAction(ID_VIEW_FOUND_TEXT));
  // Commands on the menu bar itself: a menu bar shows an action's icon in place of its text, so
  // the bar gets text-only twins that follow the command's state.
  for (int id : {ID_WORKING_DIRECTORY, ID_JOURNAL_TYPES}) {
    QAction* command = CommandAction(id);
    QAction* twin = bar->addAction(command->text());
    twin->setStatusTip(command->statusTip());
    twin->setEnabled(command->isEnabled());
    connect(twin, &QAction::triggered, command, &QAction::trigger);
    connect(command, &QAction::enabledChanged, twin, &QAction::setEnabled);
  }
  QMenu* help = bar->addMenu(QStringLiteral("&Справка"));
  help->addAction(CommandAction(ID_HELP_README));
  help->addAction(CommandAction(ID_APP_ABOUT));
}

void CMainFrame::CreateToolBar() {
  m_wndToolBar = new QToolBar(this);
  m_wndToolBar->setObjectName(QStringLiteral("toolbar128"));
  m_wndToolBar->setIconSize(QSize(16, 16));
  m_wndToolBar->setMovable(true);
  m_wndToolBar->setFloatable(false);
  m_wndToolBar->setAllowedAreas(Qt::AllToolBarAreas);
  m_wndToolBar->addAction(CommandAction(ID_READ));
  m_wndToolBar->addSeparator();
  m_wndToolBar->addAction(CommandAction(ID_WORKING_DIRECTORY));
  m_wndToolBar->addSeparator();
  m_wndToolBar->addAction(CommandAction(ID_JOURNAL_TYPES));
  m_wndToolBar->addSeparator();
  m_wndToolBar->addAction(CommandAction(ID_APP_ABOUT));
  addToolBar(Qt::TopToolBarArea, m_wndToolBar);
  CommandAction(ID_VIEW_TOOLBAR)->setChecked(true);
  // Names for screen readers: the bar by its menu command, and the button that shows what a
  // narrow window leaves out.
  m_wndToolBar->setAccessibleName(QStringLiteral("Панель инструментов"));
  if (auto* more = m_wndToolBar->findChild<QWidget*>(QStringLiteral("qt_toolbar_ext_button"))) {
    more->setAccessibleName(QStringLiteral("Остальные кнопки"));
  }
}

void CMainFrame::CreateStatusBar() {
  m_wndStatusBar = new QStatusBar(this);
  m_wndStatusBar->setAccessibleName(QStringLiteral("Строка состояния"));
  // A normal widget: temporary prompts cover it and it shows again when they end.
  auto* ready = new QLabel(QStringLiteral("Готово"), m_wndStatusBar);
  ready->setObjectName(QStringLiteral("messagePane"));
  m_wndStatusBar->addWidget(ready, 1);
  for (const char* name : {"CAP", "NUM", "SCRL"}) {
    auto* pane = new QLabel(QString::fromLatin1(name), m_wndStatusBar);
    pane->setObjectName(QString::fromLatin1(name));
    pane->setFrameShape(QFrame::Panel);
    pane->setFrameShadow(QFrame::Sunken);
    pane->setAlignment(Qt::AlignCenter);
    // The lock states cannot be read portably; the indicators stay greyed.
    pane->setEnabled(false);
    m_wndStatusBar->addPermanentWidget(pane);
  }
  setStatusBar(m_wndStatusBar);
  CommandAction(ID_VIEW_STATUS_BAR)->setChecked(true);
}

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
  auto* left = new CLeftView(*this, m_wndSplitter);  // stores itself in m_pLeftView
  m_wndSplitter->addWidget(left);
  m_pRightView = new CFoliantView(*this, m_wndSplitter);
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
  CSearchPane& search = *m_pLeftView->m_paneSearch;
  search.m_strHistory.Restore(m_session.searchHistory);
  search.m_bWholeWord = m_session.wholeWord ? 1 : 0;
  search.m_bMatchCase = m_session.matchCase ? 1 : 0;
  search.m_bStartInText = m_session.inText;
  if (m_session.tab != kTabContents) {
    m_pLeftView->m_wndTab->setCurrentIndex(m_session.tab);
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
    const Catalogue& cat = left.m_paneContents->catalogue;
    if (!cat.built() || left.m_paneContents->m_list == nullptr) {
      return;  // the build goes on: its end comes here again
    }
    for (size_t i = 0; i < cat.folderNames.size(); ++i) {
      if (cat.folderNames[i] == m_session.listName) {
        row = static_cast<int>(i);
        break;
      }
    }
    if (row >= 0) {
      left.m_paneContents->ShowIssue(row);
    }
  } else if (m_session.list == ReaderSession::List::kSection && tab == kTabFavorites) {
    auto& page = static_cast<CFavoritesPane&>(*left.m_paneFavorites);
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
  CSearchPane& search = *m_pLeftView->m_paneSearch;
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
  const Catalogue& cat = m_pLeftView->m_paneContents->catalogue;
  const int index = cat.currentIndex;
  const bool issueMode = m_pRightView ? m_pRightView->m_bIssueMode : true;
  if (issueMode && index >= 0 && index < static_cast<int>(cat.folderNames.size())) {
    session.list = ReaderSession::List::kIssue;
    session.listName = cat.folderNames[static_cast<size_t>(index)];
  } else if (!issueMode && index >= 0 && index < m_pLeftView->m_paneContents->favorites.sectionCount()) {
    session.list = ReaderSession::List::kSection;
    session.listName = m_pLeftView->m_paneContents->favorites.sections[static_cast<size_t>(index)].name;
  }
  if (session.list != ReaderSession::List::kNone && m_pRightView) {
    session.scrollPos = m_pRightView->scrollPos();
  }
  return session;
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

void CMainFrame::OnViewToolbar() {
  if (m_rcToolBar.isEmpty()) {
    m_rcToolBar = QRect(m_wndToolBar->mapToGlobal(QPoint(0, 0)), m_wndToolBar->size());
  }
  m_bToolBarVisible = !m_bToolBarVisible;
  WriteToolbar(*m_services.registry, m_bToolBarVisible, m_bStatusBarVisible);
  CommandAction(ID_VIEW_TOOLBAR)->setChecked(m_bToolBarVisible);
  m_wndToolBar->setVisible(m_bToolBarVisible);
  // The window grows or shrinks by the bar so that the panes keep their height.
  if (m_wndToolBar->orientation() == Qt::Horizontal) {
    ResizeFrameBy(m_bToolBarVisible ? m_rcToolBar.height() : -m_rcToolBar.height());
  }
}

void CMainFrame::OnViewStatusBar() {
  m_bStatusBarVisible = !m_bStatusBarVisible;
  WriteToolbar(*m_services.registry, m_bToolBarVisible, m_bStatusBarVisible);
  CommandAction(ID_VIEW_STATUS_BAR)->setChecked(m_bStatusBarVisible);
  int height = m_wndStatusBar->geometry().height();
  if (height <= 0) {
    height = m_wndStatusBar->sizeHint().height();
  }
  m_wndStatusBar->setVisible(m_bStatusBarVisible);
  ResizeFrameBy(m_bStatusBarVisible ? height : -height);
}

void CMainFrame::OnViewFoundText() {
  m_bShowFoundText = !m_bShowFoundText;
  WriteShowFoundText(*m_services.registry, m_bShowFoundText);
  CommandAction(ID_VIEW_FOUND_TEXT)->setChecked(m_bShowFoundText);
  InvalidateRightView();
}

void CMainFrame::showSearchStatus(const QString& text) {
  if (!m_wndStatusBar) {
    return;
  }
  // The message pane keeps it (a temporary message would go with the next menu prompt).
  if (auto* pane = m_wndStatusBar->findChild<QLabel*>(QStringLiteral("messagePane"))) {
    pane->setText(text.isEmpty() ? QStringLiteral("Готово") : text);
  }
}

void CMainFrame::searchBegins(const std::optional<SearchQuery>& textQuery) {
  m_foundText.Reset(textQuery);
}

const std::vector<Snippet>* CMainFrame::foundText(int issue, int slot) {
  if (!m_bShowFoundText || !m_foundText.active()) {
    return nullptr;
  }
  return &m_foundText.Get(catalogue(), issue, slot);
}

bool CMainFrame::IsIssueMode() const {
  return m_pRightView ? m_pRightView->m_bIssueMode : true;
}

void CMainFrame::OnRead() {
  if (!m_pLeftView) {
    return;
  }
  CContentsPane& contents = *m_pLeftView->m_paneContents;
  const std::optional<ReadTarget> target = ChooseReadTarget(
      contents.catalogue, contents.favorites, IsIssueMode(), m_bNoArticleSelected, m_nCurArticle);
  if (target) {
    contents.OpenArticle(target->link, target->inCatalogue);
  }
}

void CMainFrame::UpdateCommandUI() {
  bool selection = false;
  bool contentsCurrent = false;
  if (m_pLeftView) {
    selection = m_pLeftView->m_paneContents->hasSelection() || m_pLeftView->m_paneSearch->hasSelection() ||
                m_pLeftView->m_paneFavorites->hasSelection();
    contentsCurrent = m_pLeftView->m_pCurrentPage == m_pLeftView->m_paneContents.get();
  }
  if (QAction* read = CommandAction(ID_READ)) {
    read->setEnabled(selection);
  }
  if (QAction* dir = CommandAction(ID_WORKING_DIRECTORY)) {
    dir->setEnabled(contentsCurrent);
  }
}

void CMainFrame::OnWorkingDirectory() {
  if (!m_pLeftView || m_pLeftView->m_pCurrentPage != m_pLeftView->m_paneContents.get()) {
    return;
  }
  // The prompt's answer is stored before the catalogue goes; no search may still be reading it.
  StopTextSearch();
  m_builder.ChangeWorkingDirectory(m_pLeftView->m_paneContents->catalogue, &m_pJournalTypes);
  RebuildCatalogue();
}

void CMainFrame::OnJournalTypes() {
  if (!m_dlgJournalTypes) {
    m_dlgJournalTypes = new CJournalTypesDlg(m_pJournalTypes, *m_services.reporter, this);
  }
  const bool ok = m_dlgJournalTypes->DoModal() == QDialog::Accepted;
  m_nJournalTypes = static_cast<int>(m_pJournalTypes.size());
  if (!ok) {
    return;
  }
  // Only into an existing key: a key removed meanwhile (the uninstaller) stays removed.
  if (m_services.registry->OpenKey(kSettingsKey).ok()) {
    SaveJournalTypes(*m_services.registry, m_pJournalTypes);
  }
  RebuildCatalogue();
}

void CMainFrame::RebuildCatalogue() {
  if (!m_pLeftView) {
    return;
  }
  StopTextSearch();
  CLeftView& left = *m_pLeftView;
  CContentsPane& contents = *left.m_paneContents;
  contents.DestroyWindow();
  Catalogue& cat = contents.catalogue;
  // On the Favourites tab the index names a favourites section, which the new catalogue leaves
  // alone; an issue index saved for the way back would name another issue now.
  const int favouritesSection = cat.currentIndex;
  cat.Free();
  cat.issueCount = 0;
  cat.currentIndex = -1;
  left.m_nSavedIndex = -1;
  if (left.m_pCurrentPage == &contents) {
    // The page's initialisation builds the catalogue.
    contents.Create(&left);
  } else {
    contents.BuildCatalogue();
    if (left.currentTab() == kTabFavorites && !IsIssueMode()) {
      cat.currentIndex = favouritesSection;
    } else {
      // The Search page's results name issues of the old catalogue: its window is made anew,
      // with an empty result list.
      left.m_pCurrentPage->DestroyWindow();
      left.m_pCurrentPage->Create(&left);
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

void CMainFrame::OnFind() {
  if (!m_pLeftView) {
    return;
  }
  if (m_pLeftView->currentTab() != kTabSearch) {
    m_pLeftView->m_wndTab->setCurrentIndex(kTabSearch);  // the page takes the keyboard
  } else {
    m_pLeftView->FocusCurrentPage();
  }
}

void CMainFrame::OnReadme() {
  // "Readme.htm" of the current directory, not necessarily the program's folder; else the copy
  // that came with the program.
  OpenProgramReadme(*m_services.opener, *m_services.reporter);
}

void CMainFrame::OnHelp() {
  // The program's help is its Readme.
  OnReadme();
}

void CMainFrame::OnLeftViewSized(int cx) {
  if (m_bDestroying || m_bKeepStoredShare) {
    return;
  }
  WriteLeftShare(*m_services.registry, width(), static_cast<unsigned>(std::max(0, cx)), *m_services.reporter);
}

void CMainFrame::OnFavoritesReload() {
  if (m_pLeftView) {
    m_pLeftView->m_paneFavorites->Reload();
  }
}

void CMainFrame::StopTextSearch() {
  if (m_pLeftView) {
    m_pLeftView->m_paneSearch->StopSearch();
    m_pLeftView->m_paneSearch->ForgetResults();
  }
  // The found text names articles of the catalogue about to change.
  m_foundText.Reset(std::nullopt);
}

void CMainFrame::closeEvent(QCloseEvent* event) {
  // The search's progress dialog goes with the search, so no window of the program stays open.
  StopTextSearch();
  // While the window is still there to own the message, should the favourites fail to save.
  if (m_pLeftView) {
    m_pLeftView->m_paneContents->SaveFavorites();
  }
  QMainWindow::closeEvent(event);
}

void CMainFrame::OnFonts() {
  QtFontChooser desktopChooser;
  FontChooser& chooser = m_services.fontChooser ? *m_services.fontChooser : desktopChooser;
  // Each element changed in the dialog shows at once; the dialog stays open for more.
  const auto repaint = [this] { InvalidateRightView(); };
  CFontChoiceDlg dialog(m_fontSet, chooser, repaint, this);
  if (dialog.exec() == QDialog::Accepted) {
    InvalidateRightView();
    if (m_pLeftView) {
      m_pLeftView->update();
    }
  }
  // Saved however the dialog was closed: changes made in it are already in effect.
  SaveFontSet(*m_services.registry, m_fontSet, *m_services.reporter);
}

void CMainFrame::InvalidateRightView() {
  if (m_pRightView) {
    m_pRightView->update();
  }
}

void CMainFrame::FocusRightView() {
  if (m_pRightView) {
    m_pRightView->setFocus(Qt::OtherFocusReason);
  }
}

void CMainFrame::FocusPane(int step) {
  if (!m_pLeftView || !m_pRightView) {
    return;
  }
  (void)step;  // with two panes, next and previous are the same pane
  if (m_pRightView->hasFocus() || m_pRightView->isAncestorOf(QApplication::focusWidget())) {
    m_pLeftView->FocusCurrentPage();
  } else {
    FocusRightView();
  }
}

}  // namespace periscans
