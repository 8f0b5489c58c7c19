/*
 * Runs the main window against a registry, folder prompt and article opener supplied by the
 * fixture, and checks that stored settings, panes, tabs and commands agree. A typical test puts
 * its values in the registry and its answers in the prompt, calls Start(), acts on the window,
 * calls Stop() and reads the registry back with Value(). The order matters: the window takes its
 * settings when it starts, and its place is read back after it stops. After a change of layout the
 * tests run processEvents() first, so that pending resizes have reached the panes and the
 * registry. The suite names are aliases of one fixture and differ only in how results are grouped.
 */
#include <QAction>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenuBar>
#include <QScreen>
#include <QSplitter>
#include <QStatusBar>
#include <QToolBar>

#include "core/frame_logic.h"
#include "ui/contents_pane.h"
#include "ui/foliant_view.h"
#include "ui/frame_fixture.h"
#include "ui/left_view.h"
#include "ui/search_pane.h"

namespace periscans::testing {
namespace {

using FrameStartup = FrameTest;
using FrameSettingsRoundTrip = FrameTest;
using FrameTabs = FrameTest;
using FrameRead = FrameTest;

// Asks the window again on each call instead of keeping the pointer, because a new working
// directory can replace the list under a running test.
QListWidget* List(CMainFrame& f) {
  return On(f).issueList();
}

// The answer is queued before Start(), since the prompt appears during the startup pass that
// Start() runs. One answer gives exactly one prompt, which shows that the folder was accepted the
// first time.
TEST_F(FrameStartup, EmptyRegistryPromptsThenShowsTheContentsTab) {
  prompt_.answers.push_back(journals_);
  CMainFrame& f = Start();

  ASSERT_EQ(prompt_.titles.size(), 1u);
  EXPECT_EQ(prompt_.titles[0], kChooseFolderTitle);
  EXPECT_EQ(Value("Journals"), journals_ + "/*");
  EXPECT_FALSE(gaveUp_);
  // Nothing is stored for the fonts either, so the defaults must be in use.
  EXPECT_EQ(On(f).fonts(), DefaultFontSet());
  EXPECT_EQ(On(f).journalTypeCount(), 5);
  EXPECT_EQ(On(f).journalTypes().size(), 5u);
  EXPECT_TRUE(On(f).frame().toolBarWanted());
  EXPECT_TRUE(On(f).frame().statusBarWanted());
  EXPECT_TRUE(On(f).toolBar()->isVisible());
  EXPECT_TRUE(On(f).statusBar()->isVisible());
  EXPECT_TRUE(On(f).noArticleSelected());

  FramePage page = On(f);
  EXPECT_EQ(page.currentTab(), 0);
  EXPECT_EQ(page.currentPage(), &page.contentsPage());
  ASSERT_NE(page.contentsPage().window(), nullptr);
  EXPECT_EQ(page.contentsPage().window()->geometry(), page.pageArea());
  EXPECT_TRUE(page.contentsPage().window()->isVisible());
  // A page that is not on show has no window at all, so a null pointer is the expected state of
  // the other two pages and not a failure.
  EXPECT_EQ(page.searchPage().window(), nullptr);
  EXPECT_EQ(page.favoritesPage().window(), nullptr);
  // The list keeps 10 pixels from every edge of the page.
  const QRect pageRect = page.contentsPage().window()->contentsRect();
  EXPECT_EQ(List(f)->geometry(), pageRect.adjusted(10, 10, -10, -10));

  // The collection holds seven issues numbered from 50, so row n is InternetZone(50 + n). Later
  // tests rely on this: row 5 is izone55.
  ASSERT_EQ(List(f)->count(), 7);
  EXPECT_EQ(List(f)->item(0)->text(), QStringLiteral("InternetZone50"));
  // The list has the keyboard, which marks a row as current but chooses none.
  EXPECT_EQ(f.focusWidget(), List(f));
  EXPECT_TRUE(List(f)->selectionModel()->selectedIndexes().isEmpty());
  // -1 stands for no issue chosen. It is checked apart from the list's own selection because the
  // two are kept separately.
  EXPECT_EQ(page.currentList(), -1);

  // Reading needs a chosen issue, while changing the folder needs only the Contents tab, so at
  // this point one command is off and the other on.
  EXPECT_FALSE(f.CommandAction(ID_READ)->isEnabled());
  EXPECT_TRUE(f.CommandAction(ID_WORKING_DIRECTORY)->isEnabled());
  EXPECT_TRUE(f.CommandAction(ID_VIEW_TOOLBAR)->isChecked());
  EXPECT_TRUE(f.CommandAction(ID_VIEW_STATUS_BAR)->isChecked());
  // Half of the client width goes to the left pane.
  EXPECT_EQ(page.leftView().width(), InitialLeftWidth(f.width(), 2.0));
}

TEST_F(FrameStartup, BarsCommandsAndTexts) {
  UseJournals(journals_);
  CMainFrame& f = Start();
  const QList<QAction*> buttons = On(f).toolBar()->actions();
  // Four commands with a separator between neighbours make seven entries, so commands sit at the
  // even indexes and separators at the odd ones.
  ASSERT_EQ(buttons.size(), 7);
  EXPECT_EQ(buttons[0], f.CommandAction(ID_READ));
  EXPECT_TRUE(buttons[1]->isSeparator());
  EXPECT_EQ(buttons[2], f.CommandAction(ID_WORKING_DIRECTORY));
  EXPECT_TRUE(buttons[3]->isSeparator());
  EXPECT_EQ(buttons[4], f.CommandAction(ID_JOURNAL_TYPES));
  EXPECT_TRUE(buttons[5]->isSeparator());
  EXPECT_EQ(buttons[6], f.CommandAction(ID_APP_ABOUT));

  struct Texts {
    int id;
    const char* prompt;
    const char* tip;
  };
  const Texts texts[] = {
      {ID_READ, "Читать выбранный номер журнала", "Прочитать"},
      {ID_FONTS, "Можете изменить шрифты окон", nullptr},
      {ID_WORKING_DIRECTORY, "Сменить рабочий каталог", "Сменить рабочий каталог"},
      {ID_JOURNAL_TYPES, "Добавление новых видов журналов", "Новые журналы"},
      {ID_APP_ABOUT, "Информация о программе, номер версии, автор", "Информация о программе"},
      {ID_VIEW_TOOLBAR, "Показать или скрыть инструментальную панель",
       "Переключатель инструментальной панели "},
      {ID_VIEW_STATUS_BAR, "Показать или скрыть строку состояния", "Переключатель строки состояния"},
  };
  for (const Texts& t : texts) {
    QAction* a = f.CommandAction(t.id);
    ASSERT_NE(a, nullptr) << t.id;
    EXPECT_EQ(a->statusTip(), QString::fromUtf8(t.prompt)) << t.id;
    // A null tip leaves the tooltip unchecked for that command. Only the fonts row uses it; its
    // status text is still compared.
    if (t.tip) {
      EXPECT_EQ(a->toolTip(), QString::fromUtf8(t.tip)) << t.id;
    }
  }

  const QList<QAction*> menu = f.menuBar()->actions();
  ASSERT_EQ(menu.size(), 4);
  EXPECT_EQ(menu[0]->text(), QStringLiteral("&Вид"));
  EXPECT_EQ(menu[1]->text(), QStringLiteral("Рабочий каталог"));
  EXPECT_EQ(menu[2]->text(), QStringLiteral("Настройка"));
  EXPECT_EQ(menu[3]->text(), QStringLiteral("&Справка"));
  const QList<QAction*> view = menu[0]->menu()->actions();
  ASSERT_EQ(view.size(), 5);
  EXPECT_EQ(view[0]->text(), QStringLiteral("&Панель инструментов"));
  EXPECT_EQ(view[1]->text(), QStringLiteral("&Строка состояния"));
  EXPECT_TRUE(view[2]->isSeparator());
  EXPECT_EQ(view[3]->text(), QStringLiteral("Шрифты"));
  EXPECT_EQ(view[4]->text(), QStringLiteral("Показывать &найденный текст"));
  EXPECT_TRUE(view[4]->isCheckable());
  const QList<QAction*> help = menu[3]->menu()->actions();
  ASSERT_EQ(help.size(), 2);
  EXPECT_EQ(help[0]->text(), QStringLiteral("Читать Readme"));
  EXPECT_EQ(help[1]->text(), QStringLiteral("&О программе..."));

  // The panes are looked up by object name, so renaming one in the window breaks this lookup even
  // if the text shown stays the same.
  auto* ready = On(f).statusBar()->findChild<QLabel*>(QStringLiteral("messagePane"));
  ASSERT_NE(ready, nullptr);
  EXPECT_EQ(ready->text(), QStringLiteral("Готово"));
  for (const char* pane : {"CAP", "NUM", "SCRL"}) {
    EXPECT_NE(On(f).statusBar()->findChild<QLabel*>(QString::fromLatin1(pane)), nullptr) << pane;
  }
  // These shortcuts are checked on the actions themselves, as CommandAction() returns them,
  // without any menu entry being involved.
  EXPECT_EQ(f.CommandAction(ID_FILE_NEW)->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_N));
  EXPECT_EQ(f.CommandAction(ID_FILE_OPEN)->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_O));
  EXPECT_EQ(f.CommandAction(ID_FILE_SAVE)->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_S));
  EXPECT_EQ(f.CommandAction(ID_HELP)->shortcut(), QKeySequence(Qt::Key_F1));
}

TEST_F(FrameStartup, PromptLimitGivesUpAfterFivePrompts) {
  // Nothing stored and every prompt cancelled: the current directory holds no issue.
  CMainFrame& f = Start();
  // Startup has to end by itself here: with no answer queued, a loop without a limit would ask
  // forever. The window still exists afterwards, with an empty list.
  EXPECT_TRUE(gaveUp_);
  EXPECT_EQ(prompt_.titles.size(), 5u);
  EXPECT_EQ(List(f)->count(), 0);
}

// The file is written into the test's current directory before the commands run. Both commands
// must choose it, hence the same path twice.
TEST_F(FrameStartup, ReadmeAndHelpOpenTheCurrentDirectorysReadme) {
  UseJournals(journals_);
  dir_.Write("cwd/Readme.htm", "<html>own</html>");
  CMainFrame& f = Start();
  f.CommandAction(ID_HELP_README)->trigger();
  f.CommandAction(ID_HELP)->trigger();
  EXPECT_EQ(opener_.opened(), (std::vector<std::string>{cwd_ + "/Readme.htm", cwd_ + "/Readme.htm"}));
}

// Started from anywhere else, the program's own copy opens: run from a build, the checkout's.
TEST_F(FrameStartup, ReadmeFallsBackToTheProgramsCopy) {
  UseJournals(journals_);
  CMainFrame& f = Start();
  f.CommandAction(ID_HELP_README)->trigger();
  f.CommandAction(ID_HELP)->trigger();
  // The folder in front of "/examples" depends on where the test was built, so only the end of the
  // path is compared, together with the file's existence. The second command must give the very
  // same path.
  ASSERT_EQ(opener_.opened().size(), 2u);
  const std::string opened = opener_.opened()[0];
  EXPECT_TRUE(opened.ends_with("/examples/Readme.htm")) << opened;
  EXPECT_TRUE(PathExists(opened));
  EXPECT_EQ(opener_.opened()[1], opened);
  EXPECT_TRUE(reporter_.entries.empty());
}

// The four numbers are x, y, width and height of the client area, without the window's border and
// title. "100 50 640 480" therefore has to come back as QRect(100, 50, 640, 480) and be stored
// unchanged.
TEST_F(FrameSettingsRoundTrip, SizeIsTheClientRectangle) {
  UseJournals(journals_);
  registry_.SetValue(kSettingsKey, "Size", RegValue::Sz("100 50 640 480"));
  CMainFrame& f = Start();
  EXPECT_EQ(f.ClientRectNow(), QRect(100, 50, 640, 480));
  EXPECT_EQ(On(f).frame().recordedClientRect(), QRect(100, 50, 640, 480));
  Stop();
  EXPECT_EQ(Value("Size"), "100 50 640 480");
}

TEST_F(FrameSettingsRoundTrip, MaximisedOrMinimisedWindowStoresItsNormalPlace) {
  UseJournals(journals_);
  registry_.SetValue(kSettingsKey, "Size", RegValue::Sz("100 50 640 480"));
  // The second round starts from the value the first one stored, so a maximised size written by
  // mistake would also spoil the minimised round.
  for (bool maximise : {true, false}) {
    CMainFrame& f = Start();
    if (maximise) {
      f.showMaximized();
    } else {
      f.showMinimized();
    }
    // The change of state must be handled before Stop(), or the window might be closed while it
    // still has its normal geometry and the test would prove nothing.
    QApplication::processEvents();
    if (maximise) {
      EXPECT_NE(f.geometry().width(), 640);  // the window really changed its place
    }
    Stop();
    EXPECT_EQ(Value("Size"), "100 50 640 480") << maximise;
  }
}

TEST_F(FrameSettingsRoundTrip, NoSizeGivesADefaultThatComesBack) {
  UseJournals(journals_);
  QRect first;
  {
    CMainFrame& f = Start();
    // The rectangle is copied out because the window does not outlive Stop(), and the value is
    // needed for both comparisons below.
    first = f.ClientRectNow();
    EXPECT_GT(first.width(), 0);
  }
  Stop();
  const std::string stored = Value("Size");
  EXPECT_EQ(stored, std::to_string(first.x()) + " " + std::to_string(first.y()) + " " +
                        std::to_string(first.width()) + " " + std::to_string(first.height()));
  // The second start reads the size the first run stored, so the default is now an ordinary stored
  // value and must give the same rectangle.
  CMainFrame& again = Start();
  EXPECT_EQ(again.ClientRectNow(), first);
}

TEST_F(FrameSettingsRoundTrip, UnusableSizeGivesAVisibleNormalWindow) {
  UseJournals(journals_);
  // Each size is unusable in its own way: far off the screen to the upper left, far off to the
  // lower right, and with no area at all. All must end as a normal window of at least 200 by 150
  // that touches the screen.
  for (const char* size : {"-32000 -32000 160 28", "5000 4000 640 480", "100 50 0 0"}) {
    registry_.SetValue(kSettingsKey, "Size", RegValue::Sz(size));
    CMainFrame& f = Start();
    const QRect client = f.ClientRectNow();
    EXPECT_TRUE(client.intersects(f.screen()->availableGeometry())) << size;
    EXPECT_GE(client.width(), 200) << size;
    EXPECT_GE(client.height(), 150) << size;
    EXPECT_EQ(f.windowState(), Qt::WindowNoState) << size;
    Stop();
  }
}

TEST_F(FrameSettingsRoundTrip, DamagedHugeSizeGivesAWindowTheScreenCanHold) {
  UseJournals(journals_);
  // A window this large would need gigabytes of pixels and show nothing usable. The frame is
  // checked before it is shown, so it never draws at that size.
  for (const char* size : {"0 30 99999 99999", "10 10 640 60000", "10 10 60000 480"}) {
    registry_.SetValue(kSettingsKey, "Size", RegValue::Sz(size));
    // The frame is built directly and not through Start(), which keeps it hidden. The size limits
    // must therefore already hold when the constructor returns.
    frame_ = std::make_unique<CMainFrame>(Services());
    const QRect desktop = QGuiApplication::primaryScreen()->availableVirtualGeometry();
    EXPECT_LE(frame_->width(), desktop.width()) << size;
    EXPECT_LE(frame_->height(), desktop.height()) << size;
    EXPECT_TRUE(frame_->geometry().intersects(desktop)) << size;
    // The frame is destroyed before the next size is written, so each value is met by a window
    // built from scratch.
    frame_.reset();
  }
}

// The share is the window's width divided by the left pane's width, so a larger share means a
// narrower pane: 750 / 3 gives 250. When it is stored, the view's inner width plus 2 is the
// divisor.
TEST_F(FrameSettingsRoundTrip, LeftShareGivesTheLeftPaneAndComesBack) {
  UseJournals(journals_);
  registry_.SetValue(kSettingsKey, "Size", RegValue::Sz("0 40 750 500"));
  registry_.SetValue(kSettingsKey, "LeftShare", RegValue::Sz("3.000000"));
  CMainFrame& f = Start();
  EXPECT_EQ(f.width(), 750);
  EXPECT_EQ(On(f).leftView().width(), 250);
  EXPECT_EQ(Value("LeftShare"), "3.000000");
  // Growing the window's width alone leaves the left pane alone.
  const int writes = registry_.writeCount;
  f.resize(1000, f.height());
  QApplication::processEvents();
  EXPECT_EQ(On(f).leftView().width(), 250);
  // The write counter catches even a write of an unchanged value, which comparing the text would
  // miss.
  EXPECT_EQ(registry_.writeCount, writes);
  // A change of height resizes the left view, which stores the share again.
  f.resize(1000, f.height() + 40);
  QApplication::processEvents();
  // The window became wider in the step before while the pane stayed at 250, so the share stored
  // now is 4 and no longer 3.
  EXPECT_GT(registry_.writeCount, writes);
  EXPECT_EQ(Value("LeftShare"), "4.000000");  // 1000 / (248 + 2)
  // Moving the splitter bar stores the new share at once.
  On(f).splitter()->setSizes({400, On(f).splitter()->width() - 400 - On(f).splitter()->handleWidth()});
  QApplication::processEvents();
  EXPECT_EQ(Value("LeftShare"), "2.500000");  // 1000 / (398 + 2)
  // Closing the window does not count as a change of the split.
  Stop();
  EXPECT_EQ(Value("LeftShare"), "2.500000");
}

TEST_F(FrameSettingsRoundTrip, LeftPaneKeepsItsWidthFromRunToRun) {
  UseJournals(journals_);
  registry_.SetValue(kSettingsKey, "Size", RegValue::Sz("0 40 750 500"));
  registry_.SetValue(kSettingsKey, "LeftShare", RegValue::Sz("2.700000"));
  const int width = On(Start()).leftView().width();
  // 750 / 2.7 is 277.78, and the fraction is dropped.
  EXPECT_EQ(width, 277);
  // The stored share is rounded to six decimals: the width comes back to within one pixel.
  for (int run = 0; run < 3; ++run) {
    // Each round stops the previous window first, so the share passes through the registry three
    // times and a drift that added up from run to run would leave the one-pixel tolerance.
    Stop();
    EXPECT_NEAR(On(Start()).leftView().width(), width, 1) << run;
  }
}

// The values cover text that is no number, a share below one and a share of exactly one, which
// would give the left pane the whole width. With two in their place, 780 / 2 gives 390.
TEST_F(FrameSettingsRoundTrip, UnusableLeftShareActsAsTwo) {
  UseJournals(journals_);
  registry_.SetValue(kSettingsKey, "Size", RegValue::Sz("10 40 780 500"));
  for (const char* share : {"abc", "0.500000", "1.000000"}) {
    registry_.SetValue(kSettingsKey, "LeftShare", RegValue::Sz(share));
    CMainFrame& f = Start();
    EXPECT_EQ(On(f).leftView().width(), 390) << share;
    Stop();
  }
}

TEST_F(FrameSettingsRoundTrip, HiddenToolbarShrinksTheWindowAndSizeComesBack) {
  UseJournals(journals_);
  registry_.SetValue(kSettingsKey, "Size", RegValue::Sz("100 50 640 480"));
  // The first digit is the toolbar and the second the status bar, 1 for shown. "01" hides the
  // toolbar alone.
  registry_.SetValue(kSettingsKey, "Toolbar", RegValue::Sz("01"));
  // Passing false leaves the startup pass to the test, so the splitter's height can be taken while
  // the toolbar still has its space. OnStartupPass() then hides the bar.
  CMainFrame& f = Start(false);
  const int splitterHeight = On(f).splitter()->height();
  f.OnStartupPass();
  QApplication::processEvents();
  EXPECT_FALSE(On(f).frame().toolBarWanted());
  EXPECT_FALSE(On(f).toolBar()->isVisible());
  EXPECT_TRUE(On(f).statusBar()->isVisible());
  EXPECT_FALSE(f.CommandAction(ID_VIEW_TOOLBAR)->isChecked());
  // With a measured height of zero the next comparison would hold even if the window had not
  // shrunk, so the test stops here in that case.
  ASSERT_GT(On(f).frame().measuredToolBar().height(), 0);
  EXPECT_EQ(f.ClientRectNow().height(), 480 - On(f).frame().measuredToolBar().height());
  EXPECT_EQ(On(f).splitter()->height(), splitterHeight);

  f.CommandAction(ID_VIEW_STATUS_BAR)->trigger();
  EXPECT_EQ(Value("Toolbar"), "00");
  EXPECT_FALSE(On(f).statusBar()->isVisible());
  f.CommandAction(ID_VIEW_STATUS_BAR)->trigger();
  EXPECT_EQ(Value("Toolbar"), "01");
  // The window is shorter than 480 at this point. The stored size must count the hidden toolbar's
  // height again, or the window would shrink a little more with each run.
  Stop();
  EXPECT_EQ(Value("Size"), "100 50 640 480");
}

TEST_F(FrameSettingsRoundTrip, TogglingABarTwiceChangesNothing) {
  UseJournals(journals_);
  registry_.SetValue(kSettingsKey, "Size", RegValue::Sz("100 50 640 480"));
  CMainFrame& f = Start();
  const QRect before = f.geometry();
  const int splitterHeight = On(f).splitter()->height();
  for (int id : {ID_VIEW_TOOLBAR, ID_VIEW_STATUS_BAR}) {
    f.CommandAction(id)->trigger();
    QApplication::processEvents();
    // Each bar is hidden while the other is shown: "01" without the toolbar, "10" without the
    // status bar.
    EXPECT_EQ(Value("Toolbar"), id == ID_VIEW_TOOLBAR ? "01" : "10");
    EXPECT_FALSE(f.CommandAction(id)->isChecked());
    // The panes keep their height: the window shrank by the bar.
    EXPECT_EQ(On(f).splitter()->height(), splitterHeight) << id;
    EXPECT_LT(f.geometry().height(), before.height()) << id;
    f.CommandAction(id)->trigger();
    QApplication::processEvents();
    EXPECT_EQ(Value("Toolbar"), "11");
    EXPECT_TRUE(f.CommandAction(id)->isChecked());
    // The whole rectangle is compared, so showing the bar again must restore the position as well
    // as the height.
    EXPECT_EQ(f.geometry(), before) << id;
    EXPECT_EQ(On(f).splitter()->height(), splitterHeight) << id;
  }
  Stop();
  EXPECT_EQ(Value("Size"), "100 50 640 480");
}

TEST_F(FrameTabs, OnePageWindowAtATimeOverTheDisplayArea) {
  UseJournals(journals_);
  CMainFrame& f = Start();
  FramePage page = On(f);
  // The pages are listed in tab order, so the index in this array is also the tab number: 0
  // Contents, 1 Search, 2 Favourites.
  const CPagePane* pages[] = {&page.contentsPage(), &page.searchPage(), &page.favoritesPage()};
  // Starting from tab 0, this sequence makes each of the six possible moves from one tab to
  // another exactly once.
  for (int tab : {1, 2, 0, 2, 1, 0}) {
    page.chooseTab(tab);
    QApplication::processEvents();
    for (int i = 0; i < 3; ++i) {
      if (i == tab) {
        ASSERT_NE(pages[i]->window(), nullptr) << tab;
        EXPECT_EQ(pages[i]->window()->geometry(), page.pageArea()) << tab;
        EXPECT_EQ(page.currentPage(), pages[i]);
      } else {
        EXPECT_EQ(pages[i]->window(), nullptr) << tab << " " << i;
      }
    }
    // A new folder rebuilds the issue list, and the command is offered only while the page with
    // that list is on show.
    EXPECT_EQ(f.CommandAction(ID_WORKING_DIRECTORY)->isEnabled(), tab == 0) << tab;
    EXPECT_EQ(f.menuBar()->actions()[1]->isEnabled(), tab == 0) << tab;  // its menu-bar item
  }
  // The page follows the view when the splitter bar moves.
  On(f).splitter()->setSizes({250, 400});
  QApplication::processEvents();
  EXPECT_EQ(page.contentsPage().window()->geometry(), page.pageArea());
}

// Going to Favourites saves the chosen issue, and Contents restores it from there. The later visit
// to Search empties the current choice, yet row 5 comes back because the earlier save is still in
// place.
TEST_F(FrameTabs, FavouritesKeepTheIssueSearchDoesNot) {
  UseJournals(journals_);
  CMainFrame& f = Start();
  FramePage page = On(f);
  List(f)->setCurrentRow(5);
  EXPECT_EQ(page.currentList(), 5);

  page.chooseTab(2);
  EXPECT_EQ(page.savedIssue(), 5);
  page.chooseTab(0);
  EXPECT_EQ(page.currentList(), 5);
  EXPECT_EQ(List(f)->currentRow(), 5);

  // Search clears the list shown and leaves the saved index alone.
  page.chooseTab(1);
  EXPECT_EQ(page.currentList(), -1);
  page.chooseTab(0);
  EXPECT_EQ(List(f)->currentRow(), 5);
}

// The counterpart of the test above: Favourites was never visited, so no issue was saved and the
// return to Contents finds nothing to restore.
TEST_F(FrameTabs, SearchRightAfterStartForgetsTheIssue) {
  UseJournals(journals_);
  CMainFrame& f = Start();
  FramePage page = On(f);
  List(f)->setCurrentRow(5);
  page.chooseTab(1);
  page.chooseTab(0);
  EXPECT_EQ(page.currentList(), -1);
  EXPECT_EQ(List(f)->currentRow(), -1);
}

TEST_F(FrameTabs, ContentsPageClearsSearchMarks) {
  UseJournals(journals_);
  CMainFrame& f = Start();
  FramePage page = On(f);
  page.chooseTab(1);
  // The mark is set by hand in place of a real search, and only after the move to Search, because
  // it is the return to Contents that must turn it back to Plain.
  page.catalogue().issues[3].articles.SetState(1, Found);
  page.chooseTab(0);
  EXPECT_EQ(page.catalogue().issues[3].articles[1].state, Plain);
}

TEST_F(FrameTabs, FocusOnTheListChoosesNoIssue) {
  UseJournals(journals_);
  CMainFrame& f = Start();
  // Tabbing into the list, or the window becoming active, only moves the focus.
  for (Qt::FocusReason reason : {Qt::TabFocusReason, Qt::ActiveWindowFocusReason, Qt::OtherFocusReason}) {
    QFocusEvent in(QEvent::FocusIn, reason);
    // The event is sent straight to the list, so the result does not depend on which window the
    // platform treats as active.
    QApplication::sendEvent(List(f), &in);
    EXPECT_EQ(On(f).currentList(), -1) << reason;
    EXPECT_FALSE(On(f).contentsPage().hasSelection()) << reason;
    EXPECT_FALSE(f.CommandAction(ID_READ)->isEnabled()) << reason;
  }
  // A row chosen by the keyboard is chosen as by the mouse; the first Down chooses the first issue.
  QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
  QApplication::sendEvent(List(f), &down);
  // The list already had a current row without a choice, so the first Down has to choose row 0 and
  // not step past it to row 1.
  EXPECT_EQ(On(f).currentList(), 0);
  EXPECT_EQ(On(f).currentList(), List(f)->currentRow());
  EXPECT_TRUE(f.CommandAction(ID_READ)->isEnabled());
}

// The target of the command follows the last choice: an issue alone opens its index.htm, a pressed
// article opens that article, and choosing an issue again drops the article.
TEST_F(FrameRead, EnablingAndTargets) {
  UseJournals(journals_);
  CMainFrame& f = Start();
  QAction* read = f.CommandAction(ID_READ);
  EXPECT_FALSE(read->isEnabled());

  List(f)->setCurrentRow(5);
  EXPECT_TRUE(read->isEnabled());
  EXPECT_TRUE(On(f).noArticleSelected());
  read->trigger();
  const std::string issue = journals_ + "/izone55";
  ASSERT_EQ(opener_.opened().size(), 1u);
  EXPECT_EQ(opener_.opened()[0], issue + "/index.htm");

  f.articlePressed(2);  // "Second article" (slot 0 is the heading)
  read->trigger();
  ASSERT_EQ(opener_.opened().size(), 2u);
  EXPECT_EQ(opener_.opened()[1], issue + "/art/a2.htm");

  // Choosing the issue again makes the issue the target again.
  List(f)->setCurrentRow(4);
  read->trigger();
  EXPECT_EQ(opener_.opened().back(), journals_ + "/izone54/index.htm");

  // A clicked index that names no entry of the list opens nothing.
  f.articlePressed(40);
  read->trigger();
  // Three files were opened before the bad index: izone55's start page, its second article and
  // izone54's start page. The count must stay there, with no fallback to the issue's start page.
  EXPECT_EQ(opener_.opened().size(), 3u);

  // Leaving the Contents tab takes its selection away.
  On(f).chooseTab(1);
  EXPECT_FALSE(read->isEnabled());
}

TEST_F(FrameRead, DoubleClickOpensTheStartPage) {
  UseJournals(journals_);
  CMainFrame& f = Start();
  List(f)->setCurrentRow(2);
  // The signal is emitted directly, without mouse events, so the row is made current first, as the
  // first click of a real double click would do.
  emit List(f)->itemDoubleClicked(List(f)->item(2));
  ASSERT_EQ(opener_.opened().size(), 1u);
  EXPECT_EQ(opener_.opened()[0], journals_ + "/izone52/index.htm");
}

TEST_F(FrameRead, WorkingDirectoryCommandRebuildsTheList) {
  UseJournals(journals_);
  // Three issues numbered from 10. Both the count and the first name differ from the starting
  // collection, so a list that was not rebuilt cannot pass.
  const std::string other = MakeCollection("other", 10, 3);
  CMainFrame& f = Start();
  List(f)->setCurrentRow(5);
  prompt_.answers.push_back(other);
  f.CommandAction(ID_WORKING_DIRECTORY)->trigger();
  // The folder was already stored when the window started, so the only prompt is the one the
  // command itself shows.
  EXPECT_EQ(prompt_.titles.size(), 1u);
  EXPECT_EQ(Value("Journals"), other + "/*");
  ASSERT_EQ(List(f)->count(), 3);
  EXPECT_EQ(List(f)->item(0)->text(), QStringLiteral("InternetZone10"));
  // The old choice, row 5, does not exist among three issues. It must be dropped, and the read
  // command switched off with it.
  EXPECT_EQ(On(f).currentList(), -1);
  EXPECT_FALSE(f.CommandAction(ID_READ)->isEnabled());
  EXPECT_EQ(On(f).contentsPage().window()->geometry(), On(f).pageArea());
}

}  // namespace
}  // namespace periscans::testing

namespace periscans::testing {
namespace {

// The section is added after Start() and shown by hand: issue mode is turned off, section 0 is
// chosen and any clicked article is forgotten. That leaves a section open with no target in it.
TEST_F(FrameTest, ReadInAFavouritesSection) {
  UseJournals(journals_);
  CMainFrame& f = Start();
  f.favorites().sections.push_back({"s", {FavoritesItem{"     t", "/x/fav.htm", Plain, {}}}});
  On(f).chooseTab(2);
  On(f).setIssueMode(false);
  On(f).showList(0);
  On(f).forgetClickedArticle();
  // A section chosen and none of its items clicked: nothing to open (not an issue's start page).
  f.OnRead();
  EXPECT_TRUE(opener_.opened().empty());
  // A section has no heading in slot 0, unlike an issue's list, so index 0 is already its first
  // item.
  f.articlePressed(0);
  f.OnRead();
  EXPECT_EQ(opener_.opened(), (std::vector<std::string>{"/x/fav.htm"}));
  f.favorites().sections.clear();  // keep the test's favourites file empty
}

// A damaged "LeftShare" cannot squeeze either pane to nothing, and is left as it is until the
// user moves the splitter.
TEST_F(FrameSettingsRoundTrip, DamagedLeftShareLeavesBothPanesUsable) {
  UseJournals(journals_);
  // The first value would leave the left pane no width at all; the second would give it nearly all
  // of the 750 pixels and squeeze the articles out.
  for (const char* share : {"1e308", "1.0000001"}) {
    SCOPED_TRACE(share);
    // The size is written again for each share, because the previous round left the window 40
    // pixels taller and stored that on closing.
    registry_.SetValue(kSettingsKey, "Size", RegValue::Sz("0 40 750 500"));
    registry_.SetValue(kSettingsKey, "LeftShare", RegValue::Sz(share));
    CMainFrame& f = Start();
    EXPECT_GE(On(f).leftView().width(), 100);
    EXPECT_GE(On(f).articleList()->width(), 100);
    EXPECT_TRUE(On(f).contentsPage().window()->isVisible());
    f.resize(f.width(), f.height() + 40);  // a change of height alone stores nothing yet
    QApplication::processEvents();
    // The text is compared exactly as it was stored, so even a rewrite of the same number in
    // another format would fail here.
    EXPECT_EQ(Value("LeftShare"), share);
    // The user moves the splitter: from now on the share is the user's again.
    On(f).splitter()->setSizes({400, On(f).splitter()->width() - 400 - On(f).splitter()->handleWidth()});
    // setSizes() does not send this signal, which Qt emits when the handle is moved. The test
    // sends it to stand for the user's drag, the event that allows the share to be stored again.
    emit On(f).splitter()->splitterMoved(400, 1);
    QApplication::processEvents();
    EXPECT_EQ(Value("LeftShare"), "1.875000");  // 750 / (398 + 2)
    Stop();
  }
}

}  // namespace
}  // namespace periscans::testing
