// The habits of a desktop reader: browsing the lists with the keyboard, assistive actions on the
// Search page, a dark desktop palette, small screens and large fonts, and a restart that brings the
// reader back where they were.
#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPalette>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSplitter>
#include <QStatusBar>
#include <QTabBar>
#include <QThread>
#include <functional>
#include <string>

#include "activate.h"
#include "core/frame_logic.h"
#include "core/session.h"
#include "platform/qt/dialog_units.h"
#include "ui/article_list_colours.h"
#include "ui/contents_pane.h"
#include "ui/foliant_view.h"
#include "ui/fonts.h"
#include "ui/frame_fixture.h"
#include "ui/left_view.h"
#include "ui/pages/search_pane_page.h"
#include "ui/search_pane.h"
#include "ui/wait_until.h"

namespace periscans::testing {
namespace {

// A key typed where the keyboard focus is.
void Type(int key, const QString& text = QString(), Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  QWidget* target = QApplication::focusWidget();
  ASSERT_NE(target, nullptr);
  QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
  QApplication::sendEvent(target, &press);
  QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
  QApplication::sendEvent(target, &release);
  QApplication::processEvents();
}

void DoAction(QWidget* widget, const QString& action) {
  QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(widget);
  ASSERT_NE(iface, nullptr);
  ASSERT_NE(iface->actionInterface(), nullptr);
  ASSERT_TRUE(iface->actionInterface()->actionNames().contains(action))
      << iface->actionInterface()->actionNames().join(QStringLiteral(",")).toStdString();
  iface->actionInterface()->doAction(action);
}

bool InWordBox(const SearchPanePage& page) {
  QWidget* focus = QApplication::focusWidget();
  return focus != nullptr && (focus == page.wordsBox() || focus == page.wordsField());
}

class ReaderHabits : public FrameTest {
 protected:
  CMainFrame& StartActive() {
    UseJournals(journals_);
    CMainFrame& f = Start();
    EXPECT_TRUE(ActivateAndWait(f));
    return f;
  }
  SearchPanePage SearchPage() { return SearchPanePage(On(*frame_).searchPage()); }
  CChoiceList* IssueList() { return On(*frame_).issueList(); }
};

TEST_F(ReaderHabits, KeysWalkTheIssueListWhileItsArticlesShowAndReturnHandsOver) {
  CMainFrame& f = StartActive();
  CChoiceList* list = IssueList();
  ASSERT_EQ(QApplication::focusWidget(), list);
  const struct Step {
    int key;
    const char* text;
    int row;
  } steps[] = {
      {Qt::Key_Down, "", 0}, {Qt::Key_Down, "", 1}, {Qt::Key_End, "", 6},      {Qt::Key_Up, "", 5},
      {Qt::Key_Home, "", 0}, {Qt::Key_I, "i", 1},   {Qt::Key_PageDown, "", 6}, {Qt::Key_PageUp, "", 0},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.key);
    Type(s.key, QString::fromLatin1(s.text));
    EXPECT_EQ(QApplication::focusWidget(), list);
    EXPECT_EQ(list->currentRow(), s.row);
    EXPECT_EQ(On(f).currentList(), s.row);  // the article list shows that issue
    EXPECT_TRUE(On(f).noArticleSelected());
    EXPECT_TRUE(f.CommandAction(ID_READ)->isEnabled());
  }
  Type(Qt::Key_Down);
  Type(Qt::Key_Return);
  EXPECT_EQ(QApplication::focusWidget(), On(f).articleList());
  EXPECT_EQ(On(f).currentList(), 1);
  // The page's own Return (the Read target stays the issue) opens nothing.
  EXPECT_TRUE(opener_.opened().empty());
}

TEST_F(ReaderHabits, KeysWalkTheSearchResultsAndReturnHandsOverNotToTheSearchButton) {
  CMainFrame& f = StartActive();
  On(f).chooseTab(kTabSearch);
  QApplication::processEvents();
  const SearchPanePage page = SearchPage();
  page.TypeWords(QStringLiteral("article"));
  page.PressSearch();
  ASSERT_EQ(page.resultList()->count(), 7);
  page.resultList()->setFocus();
  ASSERT_EQ(QApplication::focusWidget(), page.resultList());
  Type(Qt::Key_Down);
  Type(Qt::Key_Down);
  Type(Qt::Key_End);
  EXPECT_EQ(QApplication::focusWidget(), page.resultList());
  EXPECT_EQ(On(f).currentList(), 6);
  EXPECT_TRUE(page.resultSelected());
  const int searchesBefore = page.resultList()->count();
  Type(Qt::Key_Return);
  EXPECT_EQ(QApplication::focusWidget(), On(f).articleList());
  EXPECT_EQ(On(f).currentList(), 6);
  EXPECT_EQ(page.resultList()->count(), searchesBefore);
  EXPECT_EQ(page.resultList()->currentRow(), 6);  // no new search emptied the list
}

TEST_F(ReaderHabits, TheSearchTabCtrlFAndCtrlQ) {
  CMainFrame& f = StartActive();
  // However the tab is chosen, the word box takes the keyboard.
  On(f).tabBar()->setFocus();
  On(f).chooseTab(kTabSearch);
  QApplication::processEvents();
  EXPECT_TRUE(InWordBox(SearchPage()));
  Type(Qt::Key_W, QStringLiteral("w"));
  EXPECT_EQ(SearchPage().wordsBox()->currentText(), QStringLiteral("w"));

  // Ctrl+F from anywhere: the Search tab, the keyboard in its word box.
  QAction* find = f.CommandAction(ID_EDIT_FIND);
  ASSERT_NE(find, nullptr);
  EXPECT_EQ(find->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_F));
  for (int tab : {kTabContents, kTabFavorites, kTabSearch}) {
    On(f).chooseTab(tab);
    QApplication::processEvents();
    f.FocusRightView();
    find->trigger();
    QApplication::processEvents();
    EXPECT_EQ(On(f).currentTab(), kTabSearch) << tab;
    EXPECT_TRUE(InWordBox(SearchPage())) << tab;
  }

  // Ctrl+Q closes the window as its close box does.
  QAction* quit = f.CommandAction(ID_APP_EXIT);
  ASSERT_NE(quit, nullptr);
  EXPECT_EQ(quit->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Q));
  quit->trigger();
  QApplication::processEvents();
  EXPECT_FALSE(f.isVisible());
}

TEST_F(ReaderHabits, AssistiveActionsOnTheSearchPageDecideTheNextSearch) {
  CMainFrame& f = StartActive();
  On(f).chooseTab(kTabSearch);
  QApplication::processEvents();
  const SearchPanePage page = SearchPage();
  page.TypeWords(QStringLiteral("two"));  // only in the texts of a2.htm

  // "В тексте" toggled through the accessibility interface: a text search.
  DoAction(page.inTextRadio(), QAccessibleActionInterface::toggleAction());
  EXPECT_TRUE(page.inTextRadio()->isChecked());
  EXPECT_FALSE(page.inTitles());
  page.PressSearch();
  EXPECT_NE(page.textSearch(), nullptr);
  ASSERT_TRUE(WaitUntil([&] { return !page.searchRunning(); }));
  EXPECT_EQ(page.resultList()->count(), 7);

  // Back to the titles by the same way: no title holds "two".
  DoAction(page.inTitlesRadio(), QAccessibleActionInterface::toggleAction());
  EXPECT_TRUE(page.inTitles());
  page.PressSearch();
  EXPECT_EQ(page.textSearch(), nullptr);
  EXPECT_EQ(page.resultList()->count(), 0);

  // The options toggled the same way count in the next search.
  page.TypeWords(QStringLiteral("ARTICLE"));
  DoAction(page.matchCaseCheck(), QAccessibleActionInterface::toggleAction());
  EXPECT_TRUE(page.matchCaseCheck()->isChecked());
  page.PressSearch();
  EXPECT_TRUE(page.matchCase());
  EXPECT_EQ(page.resultList()->count(), 0);
  DoAction(page.matchCaseCheck(), QAccessibleActionInterface::toggleAction());
  DoAction(page.wholeWordCheck(), QAccessibleActionInterface::toggleAction());
  page.TypeWords(QStringLiteral("artic"));
  page.PressSearch();
  EXPECT_TRUE(page.wholeWord());
  EXPECT_EQ(page.resultList()->count(), 0);

  // "Press" on "Искать" searches as a click does.
  DoAction(page.wholeWordCheck(), QAccessibleActionInterface::toggleAction());
  DoAction(page.searchButton(), QAccessibleActionInterface::pressAction());
  ASSERT_TRUE(WaitUntil([&] { return page.resultList()->count() == 7; }));
  (void)f;
}

// The article list under a dark desktop palette: the stored colours keep their light list, and the
// selected and found entries carry marks that are not colour.
TEST_F(ReaderHabits, ArticleListReadsOnADarkPaletteAndMarksStatesByShape) {
  CMainFrame& f = StartActive();
  CFoliantView& view = *On(f).articleList();
  QPalette dark = view.palette();
  dark.setColor(QPalette::Base, QColor(0x2d, 0x2d, 0x2d));
  dark.setColor(QPalette::Window, QColor(0x24, 0x24, 0x24));
  dark.setColor(QPalette::Text, QColor(0xee, 0xee, 0xee));
  dark.setColor(QPalette::WindowText, QColor(0xee, 0xee, 0xee));
  view.setPalette(dark);

  const QColor background = view.ListBackground();
  EXPECT_EQ(background, QColor(Qt::white));
  for (const FontSet::Element e :
       {FontSet::kArticleTitle, FontSet::kSummary, FontSet::kSectionTitle, FontSet::kFoundTitle}) {
    EXPECT_GE(ContrastRatio(ColorFromColorRef(On(f).fonts().elements[e].colour), background),
              kReadableContrast)
        << e;
  }

  IssueList()->setCurrentRow(0);
  view.grab();
  const Rect heading = view.StoredRect(0);
  const Rect first = view.StoredRect(1);
  const Rect second = view.StoredRect(2);
  view.OnLButtonDown(CFoliantView::kLeftButtonFlag, QPoint(first.left + 2, first.top + 2));
  f.catalogue().issues[0].articles.SetState(2, Found);
  const QImage image = view.grab().toImage();
  // The list is painted on the background, not on the dark palette.
  EXPECT_EQ(image.pixelColor(view.width() / 2, view.height() - 5), background);
  const QColor ink = ArticleListInk(background);
  EXPECT_EQ(ink, QColor(Qt::black));
  const int inside = CFoliantView::kMarkLeft + CFoliantView::kMarkWidth / 2;
  // Selected: a solid bar; found: a hollow one; plain: none.
  EXPECT_EQ(image.pixelColor(inside, (first.top + first.bottom) / 2), ink);
  EXPECT_EQ(image.pixelColor(CFoliantView::kMarkLeft, (second.top + second.bottom) / 2), ink);
  EXPECT_EQ(image.pixelColor(inside, (second.top + second.bottom) / 2), background);
  EXPECT_EQ(image.pixelColor(inside, (heading.top + heading.bottom) / 2), background);

  // Colours the user made light for a dark desktop keep their contrast on a dark list.
  for (FontElement& element : On(f).fonts().elements) {
    element.colour = 0xE0E0E0;
  }
  const QColor own = view.ListBackground();
  EXPECT_GE(ContrastRatio(QColor(0xE0, 0xE0, 0xE0), own), kReadableContrast);
  EXPECT_EQ(ArticleListInk(own), QColor(Qt::white));
}

TEST(ArticleListColours, BackgroundForEachPaletteAndColourSet) {
  FontSet defaults;
  const uint32_t stored[5] = {0xC40000, 0x000000, 0x00C400, 0xC40000, 0x0000C4};
  for (size_t i = 0; i < 5; ++i) {
    defaults.elements[i].colour = stored[i];
  }
  FontSet light = defaults;
  for (FontElement& e : light.elements) {
    e.colour = 0xF0F0F0;
  }
  FontSet mixed = defaults;
  // A grey summary reads on neither white (3.9:1) nor the dark list the titles would not read on:
  // white leaves the least readable element the most contrast.
  mixed.elements[FontSet::kSummary].colour = 0x808080;
  const struct Case {
    const char* what;
    const FontSet& fonts;
    QColor base;
    QColor expected;
  } cases[] = {
      {"default colours, light desktop", defaults, QColor(Qt::white), QColor(Qt::white)},
      {"default colours, dark desktop", defaults, QColor(0x2d, 0x2d, 0x2d), QColor(Qt::white)},
      {"light colours, dark desktop", light, QColor(0x2d, 0x2d, 0x2d), QColor(0x2d, 0x2d, 0x2d)},
      {"light colours, light desktop", light, QColor(0xf5, 0xf5, 0xf5), QColor(Qt::black)},
      {"grey summary", mixed, QColor(0x2d, 0x2d, 0x2d), QColor(Qt::white)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ArticleListBackground(c.fonts, c.base), c.expected) << c.what;
  }
  // The selected title is not held to it: the default green is pale on white.
  EXPECT_LT(ContrastRatio(ColorFromColorRef(0x00C400), QColor(Qt::white)), kReadableContrast);
  EXPECT_NEAR(ContrastRatio(QColor(Qt::black), QColor(Qt::white)), 21.0, 1e-9);
}

TEST_F(ReaderHabits, AWindowStoredForALargerScreenOpensInsideThisOne) {
  UseJournals(journals_);
  const QRect avail = QGuiApplication::primaryScreen()->availableGeometry();
  for (const char* size : {"0 0 1920 1080", "200 100 1200 760", "-100 -50 900 700"}) {
    SCOPED_TRACE(size);
    registry_.SetValue(kSettingsKey, "Size", RegValue::Sz(size));
    CMainFrame& f = Start();
    EXPECT_TRUE(avail.contains(f.frameGeometry())) << avail.width() << "x" << avail.height();
    EXPECT_TRUE(avail.contains(f.menuWidget()->mapToGlobal(QPoint(0, 0))));
    const QRect status(On(f).statusBar()->mapToGlobal(QPoint(0, 0)), On(f).statusBar()->size());
    EXPECT_TRUE(avail.contains(status));
    Stop();
  }
}

TEST_F(ReaderHabits, TheLeftPaneShrinksWithTheWindow) {
  UseJournals(journals_);
  registry_.SetValue(kSettingsKey, "Size", RegValue::Sz("0 40 750 500"));
  registry_.SetValue(kSettingsKey, "LeftShare", RegValue::Sz("1.600000"));
  CMainFrame& f = Start();
  const int before = On(f).leftView().width();
  EXPECT_GT(before, 400);
  f.resize(300, f.height());
  QApplication::processEvents();
  // The article list keeps its least width, and the left pane takes the rest.
  EXPECT_LT(On(f).leftView().width(), before - 150);
  EXPECT_GE(On(f).articleList()->width(), 100);
  EXPECT_LE(On(f).articleList()->width(), On(f).splitter()->width() - On(f).leftView().width());
  EXPECT_GE(On(f).leftView().width(), 100);
}

// The "Где искать" box frames its radio buttons whole, its caption above them, at any font size:
// a font twice as large stands for a screen of twice the resolution.
TEST_F(ReaderHabits, WhereToSearchBoxHoldsItsRadioButtonsAtScaleOneAndTwo) {
  UseJournals(journals_);
  CMainFrame& f = Start();
  f.resize(f.width(), 590);
  for (const int scale : {1, 2}) {
    SCOPED_TRACE(scale);
    QFont font = DialogFont();
    font.setPointSizeF(font.pointSizeF() * scale);
    SearchPage().pane().setPageFont(font);
    On(f).chooseTab(kTabContents);
    On(f).chooseTab(kTabSearch);
    QApplication::processEvents();
    const SearchPanePage page = SearchPage();
    ASSERT_EQ(page.window()->font().pointSizeF(), font.pointSizeF());
    const QRect group = page.whereGroup()->geometry();
    const int caption = page.whereGroup()->fontMetrics().height();
    for (QRadioButton* radio : {page.inTitlesRadio(), page.inTextRadio()}) {
      const QRect r = radio->geometry();
      EXPECT_GE(r.top(), group.top() + caption) << radio->text().toStdString();
      EXPECT_LT(r.bottom(), group.bottom()) << radio->text().toStdString();
      EXPECT_GE(r.height(), radio->sizeHint().height()) << radio->text().toStdString();
    }
    EXPECT_GT(group.top(), page.matchCaseCheck()->geometry().bottom());
    EXPECT_GT(page.resultsLabel()->geometry().top(), group.bottom());
  }
}

TEST_F(ReaderHabits, ARestartBringsTheReaderBack) {
  {
    CMainFrame& f = StartActive();
    On(f).chooseTab(kTabSearch);
    QApplication::processEvents();
    const SearchPanePage page = SearchPage();
    for (const char* words : {"First", "Second"}) {
      page.TypeWords(QString::fromLatin1(words));
      page.PressSearch();
    }
    page.wholeWordCheck()->setChecked(true);  // set, not yet searched with
    page.inTextRadio()->setChecked(true);
    Stop();
  }
  {
    CMainFrame& f = StartActive();
    EXPECT_EQ(On(f).currentTab(), kTabSearch);
    const SearchPanePage page = SearchPage();
    EXPECT_TRUE(page.wholeWordCheck()->isChecked());
    EXPECT_FALSE(page.matchCaseCheck()->isChecked());
    EXPECT_TRUE(page.inTextRadio()->isChecked());
    EXPECT_FALSE(page.inTitles());
    EXPECT_EQ(page.HistoryRows(), (QStringList{"First", "Second"}));
    EXPECT_TRUE(InWordBox(page));
    // The next showing of the page starts in title mode, as always.
    On(f).chooseTab(kTabContents);
    QApplication::processEvents();
    IssueList()->setCurrentRow(3);
    On(f).articleList()->ScrollTo(25);
    ASSERT_EQ(On(f).articleList()->scrollPos(), 25);
    Stop();
  }
  {
    CMainFrame& f = StartActive();
    EXPECT_EQ(On(f).currentTab(), kTabContents);
    EXPECT_EQ(On(f).currentList(), 3);
    EXPECT_EQ(IssueList()->currentRow(), 3);
    EXPECT_TRUE(IssueList()->currentItem()->isSelected());
    EXPECT_EQ(On(f).articleList()->scrollPos(), std::min(25, On(f).articleList()->scrollLimit()));
    EXPECT_GT(On(f).articleList()->scrollPos(), 0);
    EXPECT_EQ(QApplication::focusWidget(), IssueList())
        << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "none");
    EXPECT_TRUE(f.CommandAction(ID_READ)->isEnabled());
    EXPECT_FALSE(SearchPage().startsInText());
  }
}

TEST_F(ReaderHabits, AnIssueThatIsGoneOrADamagedValueGivesTodaysStart) {
  for (const char* last : {"I 40 izone99", "I x izone52", "F 0 nosuchsection"}) {
    SCOPED_TRACE(last);
    registry_.SetValue(kSettingsKey, "LastList", RegValue::Sz(last));
    registry_.SetValue(kSettingsKey, "LeftTab", RegValue::Sz("7"));
    CMainFrame& f = StartActive();
    EXPECT_EQ(On(f).currentTab(), kTabContents);
    EXPECT_EQ(On(f).currentList(), -1);
    EXPECT_EQ(IssueList()->currentRow(), -1);
    EXPECT_EQ(On(f).articleList()->scrollPos(), 0);
    Stop();
  }
}

}  // namespace
}  // namespace periscans::testing
