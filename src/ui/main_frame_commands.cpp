// The main window's commands, its menu, toolbar and status bar, and the keys between its panes.
#include "ui/main_frame.h"

#include <QAction>
#include <QApplication>
#include <QIcon>
#include <QLabel>
#include <QMenuBar>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>

#include "core/frame_logic.h"
#include "core/settings.h"
#include "ui/contents_pane.h"
#include "ui/foliant_view.h"
#include "ui/font_choice_dlg.h"
#include "ui/font_chooser.h"
#include "ui/journal_types_dlg.h"
#include "ui/left_view.h"
#include "ui/program_readme.h"
#include "ui/search_pane.h"

namespace periscans {

namespace {

QIcon ThemeIcon(const char* name, QStyle::StandardPixmap fallback) {
  return QIcon::fromTheme(QString::fromLatin1(name), QApplication::style()->standardIcon(fallback));
}

}  // namespace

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
  m_wndToolBar->setObjectName(QStringLiteral("mainToolBar"));  // toolbar 128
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
  // The text index's build, beside what a search or a prompt shows; hidden while it has nothing to say.
  m_indexPane = new QLabel(m_wndStatusBar);
  m_indexPane->setObjectName(QStringLiteral("indexPane"));
  m_indexPane->hide();
  m_wndStatusBar->addPermanentWidget(m_indexPane);
  // A catalogue built in place, before the bar existed, has its index's build running already;
  // its reports come through the event loop, so none has come yet.
  if (textIndexRunning()) {
    ShowIndexStatus(TextIndexThread::ProgressText(0));
  }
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

void CMainFrame::OnRead() {
  if (!m_pLeftView) {
    return;
  }
  const std::optional<ReadTarget> target =
      ChooseReadTarget(m_model.catalogue(), m_model.favorites(), m_model.currentList(), IsIssueMode(),
                       m_model.noArticleSelected(), m_model.curArticle());
  if (target) {
    m_pLeftView->contentsPage().OpenArticle(target->link, target->inCatalogue);
  }
}

void CMainFrame::UpdateCommandUI() {
  bool selection = false;
  bool contentsCurrent = false;
  if (m_pLeftView) {
    selection = m_pLeftView->contentsPage().hasSelection() || m_pLeftView->searchPage().hasSelection() ||
                m_pLeftView->favoritesPage().hasSelection();
    contentsCurrent = m_pLeftView->contentsCurrent();
  }
  if (QAction* read = CommandAction(ID_READ)) {
    read->setEnabled(selection);
  }
  if (QAction* dir = CommandAction(ID_WORKING_DIRECTORY)) {
    dir->setEnabled(contentsCurrent);
  }
}

void CMainFrame::OnWorkingDirectory() {
  if (!m_pLeftView || !m_pLeftView->contentsCurrent()) {
    return;
  }
  // The prompt's answer is stored before the catalogue goes; no search may still be reading it.
  StopTextSearch();
  m_builder.ChangeWorkingDirectory(m_model.catalogue(), &m_model.journalTypes());
  RebuildCatalogue();
}

void CMainFrame::OnJournalTypes() {
  if (!m_dlgJournalTypes) {
    m_dlgJournalTypes = new CJournalTypesDlg(m_model.journalTypes(), *m_services.reporter, this);
  }
  const bool ok = m_dlgJournalTypes->DoModal() == QDialog::Accepted;
  if (!ok) {
    return;
  }
  // Only into an existing key: a key removed meanwhile (the uninstaller) stays removed.
  if (m_services.registry->OpenKey(kSettingsKey).ok()) {
    SaveJournalTypes(*m_services.registry, m_model.journalTypes());
  }
  RebuildCatalogue();
}

void CMainFrame::OnFind() {
  if (!m_pLeftView) {
    return;
  }
  if (m_pLeftView->currentTab() != kTabSearch) {
    m_pLeftView->setCurrentTab(kTabSearch);  // the page takes the keyboard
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
