#include <QAccessible>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QHelpEvent>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QThread>
#include <QToolTip>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "core/frame_logic.h"
#include "core/full_text_search.h"
#include "core/text.h"
#include "platform/codepage.h"
#include "platform/qt/dialog_units.h"
#include "ui/contents_pane.h"
#include "ui/foliant_view.h"
#include "ui/frame_fixture.h"
#include "ui/full_text_search_thread.h"
#include "ui/journal_types_dlg.h"
#include "ui/left_view.h"
#include "ui/modal.h"
#include "ui/pages/journal_types_dlg_page.h"
#include "ui/pages/search_pane_page.h"
#include "ui/search_pane.h"
#include "ui/wait_until.h"

// Readable failure messages.
inline void PrintTo(const QString& text, std::ostream* os) {
  *os << '"' << text.toStdString() << '"';
}

namespace periscans::testing {
namespace {

void PressKey(QWidget* widget, Qt::Key key) {
  QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
  QApplication::sendEvent(widget, &press);
  QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
  QApplication::sendEvent(widget, &release);
}

void ClickRow(QListWidget* list, int row, bool twice = false) {
  const QPoint p = list->visualItemRect(list->item(row)).center();
  QWidget* port = list->viewport();
  auto send = [&](QEvent::Type type, Qt::MouseButtons buttons) {
    QMouseEvent event(type, QPointF(p), QPointF(p), QPointF(port->mapToGlobal(p)), Qt::LeftButton, buttons,
                      Qt::NoModifier);
    QApplication::sendEvent(port, &event);
  };
  send(QEvent::MouseButtonPress, Qt::LeftButton);
  send(QEvent::MouseButtonRelease, Qt::NoButton);
  if (twice) {
    send(QEvent::MouseButtonDblClick, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, Qt::NoButton);
  }
}

QString AccessibleName(QObject* object) {
  QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(object);
  return iface ? iface->text(QAccessible::Name) : QStringLiteral("<none>");
}

// Holds a text search's worker when the turn of one issue comes, until released: the search then
// stands in the middle of that issue for as long as a test needs.
class IssueGate {
 public:
  explicit IssueGate(int issue) : issue_(issue) {}

  // The worker's observer: waits at the gate's issue while the gate is shut.
  void Arrive(int issue) {
    if (issue != issue_) {
      return;
    }
    std::unique_lock<std::mutex> lock(mu_);
    while (!open_ && !(watch_ && watch_->load())) {
      cv_.wait_for(lock, std::chrono::milliseconds(2));
    }
    watch_.reset();
  }
  // Lets every worker through from now on.
  void Open() {
    const std::lock_guard<std::mutex> lock(mu_);
    open_ = true;
    cv_.notify_all();
  }
  // Workers wait again.
  void Shut() {
    const std::lock_guard<std::mutex> lock(mu_);
    open_ = false;
    watch_.reset();
  }
  // Lets the worker through once `flag` becomes true.
  void OpenWhen(std::shared_ptr<const std::atomic<bool>> flag) {
    const std::lock_guard<std::mutex> lock(mu_);
    watch_ = std::move(flag);
  }

 private:
  const int issue_;
  std::mutex mu_;
  std::condition_variable cv_;
  bool open_ = true;
  std::shared_ptr<const std::atomic<bool>> watch_;
};

struct Article {
  const char* title;  // UTF-8
  const char* text;   // UTF-8; written as Windows-1251
};

class SearchPageTest : public FrameTest {
 protected:
  void TearDown() override {
    // A search held at the gate must be able to end while the frame goes.
    gate_.Open();
    FrameTest::TearDown();
  }

  // Issue izone<number> of collection `name` with the articles given (links ../art/a<k>.htm).
  void WriteIssue(const std::string& name, int number, const std::vector<Article>& articles) {
    const std::string issue = name + "/izone" + std::to_string(number);
    std::string contents = "<html><body>\n";
    for (size_t k = 0; k < articles.size(); ++k) {
      const std::string link = "../art/a" + std::to_string(k + 1) + ".htm";
      contents += "<li><a href=\"" + link + "\">" + Utf8ToCp1251(articles[k].title) + "</a></li>\n";
      if (articles[k].text != nullptr) {
        dir_.Write(issue + "/art/a" + std::to_string(k + 1) + ".htm", Utf8ToCp1251(articles[k].text));
      }
    }
    dir_.Write(issue + "/frame/left.htm", contents + "</body></html>\n");
    dir_.Write(issue + "/index.htm", "<html></html>");
  }

  // Six issues whose titles show the rules of the matcher.
  std::string MakeTitles() {
    WriteIssue("titles", 1, {{"Обзор Windows, часть 1", ""}, {"Про Linux", ""}});
    WriteIssue("titles", 2, {{"Вирусы (windows) и другие", ""}, {"Windows2000 изнутри", ""}});
    WriteIssue("titles", 3, {{"Windowsовый мир и Windows", ""}});
    WriteIssue("titles", 4, {{"windows: итоги", ""}, {"windows_api", ""}});
    WriteIssue("titles", 5, {{"Журнал ПРОГРАММИСТ", ""}, {"Программист и компьютер", ""}});
    WriteIssue("titles", 6, {{"Pentium новый", ""}, {"Новый Pentium 4", ""}});
    return dir_ / "titles";
  }

  // Eight issues whose article texts hold "pentium" in issues 1, 3, 4, 5 and 7 (indexes 0, 2, 3,
  // 4, 6).
  std::string MakeTexts() {
    WriteIssue("texts", 1, {{"Обзор", "<p>A new Pentium 4 review</p>"}, {"Другое", "nothing here"}});
    WriteIssue("texts", 2, {{"Ссылки", "<a href=\"pentium.htm\">a link</a>"}});
    WriteIssue("texts", 3, {{"Первая", "plain"}, {"Вторая", "<b>PENTIUM</b> inside"}});
    WriteIssue("texts", 4, {{"Держит", "<p>pentium</p>"}});
    WriteIssue("texts", 5, {{"Снова", "pentium again"}});
    WriteIssue("texts", 6, {{"Пусто", "empty"}});
    WriteIssue("texts", 7, {{"Ещё", "Pentium"}});
    WriteIssue("texts", 8, {{"Последняя", "the end"}});
    return dir_ / "texts";
  }

  // Starts the frame on `journals` with the Search tab chosen.
  SearchPanePage OpenSearch(const std::string& journals) {
    UseJournals(journals);
    CMainFrame& f = Start();
    On(f).chooseTab(kTabSearch);
    QApplication::processEvents();
    SearchPanePage page = Page();
    EXPECT_NE(page.window(), nullptr);
    page.pane().setWorkerObserver([this](int issue) { gate_.Arrive(issue); });
    return page;
  }

  SearchPanePage Page() { return SearchPanePage(On(*frame_).searchPage()); }

  static void Search(const SearchPanePage& page, const QString& words, bool inText = false,
                     bool wholeWord = false, bool matchCase = false) {
    page.Search(words, inText, wholeWord, matchCase);
  }

  // A text search for "pentium" held at issue izone4 (index 3), whose turn has begun: the bar
  // stands at its step.
  void SearchUntilHeld(const SearchPanePage& page) {
    gate_.Shut();
    Search(page, QStringLiteral("pentium"), true);
    ASSERT_TRUE(page.searchRunning());
    ASSERT_TRUE(WaitUntil([&] { return page.progressBar() && page.progressBar()->value() == 5; }));
    EXPECT_EQ(page.journalField()->text(), QStringLiteral("InternetZone4"));
    ASSERT_TRUE(page.searchRunning());
  }

  // Held searches stop at issue izone4 (index 3); the gate is open unless a test shuts it.
  IssueGate gate_{3};
};

using SearchPageLayout = SearchPageTest;
using TitleSearch = SearchPageTest;
using SearchHistoryRows = SearchPageTest;
using TextSearch = SearchPageTest;

TEST_F(SearchPageLayout, ControlsCaptionsAndAccessibleNames) {
  SearchPanePage page = OpenSearch(MakeTitles());
  struct Control {
    QWidget* widget;
    const char* caption;
  };
  const Control controls[] = {
      {page.wordsBox(), "Слово(а) для поиска:"},
      {page.wholeWordCheck(), "Cлово целиком"},
      {page.matchCaseCheck(), "С учетом регистра"},
      {page.searchButton(), "Искать"},
      {page.whereGroup(), "Где искать"},
      {page.inTitlesRadio(), "В названиях"},
      {page.inTextRadio(), "В тексте"},
      {page.resultList(), "Номера журналов с этим словом:"},
  };
  for (const Control& c : controls) {
    EXPECT_EQ(AccessibleName(c.widget), QString::fromUtf8(c.caption)) << c.caption;
  }
  // "Cлово целиком" begins with a Latin C.
  EXPECT_EQ(page.wholeWordCheck()->text().at(0), QChar('C'));
  EXPECT_EQ(page.wordsLabel()->text(), QStringLiteral("Слово(а) для поиска:"));
  EXPECT_EQ(page.resultsLabel()->text(), QStringLiteral("Номера журналов с этим словом:"));
  EXPECT_TRUE(page.searchButton()->isDefault());
  EXPECT_TRUE(page.inTitlesRadio()->isChecked());
  EXPECT_TRUE(page.wordsBox()->isEditable());
  EXPECT_EQ(QAccessible::queryAccessibleInterface(page.resultList())->role(), QAccessible::List);

  // A screen reader reads the rows.
  Search(page, QStringLiteral("windows"));
  QAccessibleInterface* list = QAccessible::queryAccessibleInterface(page.resultList());
  ASSERT_EQ(list->childCount(), page.resultList()->count());
  ASSERT_GT(list->childCount(), 0);
  EXPECT_EQ(list->child(0)->text(QAccessible::Name), QStringLiteral("InternetZone1"));
}

TEST_F(SearchPageLayout, ControlsFollowThePageSize) {
  SearchPanePage page = OpenSearch(MakeTitles());
  const DialogUnits du = CSearchPane::TemplateUnits(page.window()->font());
  // Template heights and widths of the controls that keep their size.
  const int h1009 = du.Y(10), w1009 = du.X(69), h1005 = du.Y(10), w1005 = du.X(66), h1006 = du.Y(10),
            w1006 = du.X(74), w1003 = du.X(37), h1003 = du.Y(12), w1013 = du.X(54), h1013 = du.Y(9),
            w1014 = du.X(42), h1014 = du.Y(9), w1010 = du.X(138), h1010 = du.Y(10);
  // Captions are not cut.
  EXPECT_GE(w1009, page.wordsLabel()->sizeHint().width());
  EXPECT_GE(w1010, page.resultsLabel()->sizeHint().width());
  for (const QSize size : {QSize(300, 420), QSize(220, 260), page.window()->size()}) {
    page.window()->resize(size);
    const QRect c = page.window()->contentsRect();
    const int W = c.width(), H = c.height();
    const int yA = h1009 + 5 + h1005 + 5;
    const int yB = yA + h1006;
    // The radio buttons are as tall as their style draws them at least, and the group box frames
    // them with its caption above: where the template's proportions are not enough for that, the
    // radio buttons and the group box move down or grow, and what follows moves with them.
    const int r1013 = std::max(h1013, page.inTitlesRadio()->sizeHint().height());
    const int yC = page.inTitlesRadio()->y() - c.y();
    EXPECT_GE(yC, yB + h1006 + 15);
    const int g = static_cast<int>(h1014 * 2.1);
    const int b = yC + r1013 + std::max(h1014, page.inTextRadio()->sizeHint().height()) / 5;
    const QRect group = page.whereGroup()->geometry().translated(-c.topLeft());
    EXPECT_LE(group.top(), b - g);
    EXPECT_GE(group.bottom() + 1, b);
    EXPECT_GE(yC, group.top() + page.whereGroup()->fontMetrics().height());
    EXPECT_LT(yC + r1013, group.bottom());
    const int below = group.bottom() + 1;
    const int yL = below + 5 + h1010 + 5;
    struct Expected {
      QWidget* widget;
      QRect rect;
    };
    const Expected expected[] = {
        {page.wordsLabel(), {20, 5, w1009, h1009}},
        {page.wordsBox(), {7, h1009 + 5, W - 14, 20}},
        {page.wholeWordCheck(), {10, yA, w1005, h1005}},
        {page.searchButton(), {W - 7 - w1003, yA, w1003, h1003}},
        {page.matchCaseCheck(), {10, yB, w1006, h1006}},
        {page.inTitlesRadio(), {20, yC, w1013, r1013}},
        {page.inTextRadio(), {W - 10 - w1014, yC, w1014, r1013}},
        {page.whereGroup(), {7, group.top(), W - 14, group.height()}},
        {page.resultsLabel(), {7, below + 5, w1010, h1010}},
        {page.resultList(), {7, yL, W - 14, H - 5 - yL}},
    };
    for (const Expected& e : expected) {
      EXPECT_EQ(e.widget->geometry(), e.rect.translated(c.topLeft()))
          << e.widget->objectName().toStdString() << " at " << W << "x" << H;
    }
  }
}

TEST_F(TitleSearch, MarksAndRowsFollowTheMatcher) {
  SearchPanePage page = OpenSearch(MakeTitles());
  Catalogue& cat = frame_->catalogue();
  struct Case {
    const char* words;
    bool wholeWord;
    bool matchCase;
    std::vector<std::vector<int>> found;  // per issue, the Found slots
  };
  const Case cases[] = {
      {"WINDOWS", false, false, {{0}, {0, 1}, {0}, {0, 1}, {}, {}}},
      // A comma or parentheses end a word; a digit, a colon or an underscore do not; only the
      // first occurrence of a title counts.
      {"windows", true, false, {{0}, {0}, {}, {}, {}, {}}},
      {"Windows", false, true, {{0}, {1}, {0}, {}, {}, {}}},
      {"WINDOWS", false, true, {{}, {}, {}, {}, {}, {}}},
      {"программист", false, false, {{}, {}, {}, {}, {0, 1}, {}}},
      {"ПРОГРАММИСТ", false, true, {{}, {}, {}, {}, {0}, {}}},
      // Two words with exactly one space between them.
      {"новый pentium", false, false, {{}, {}, {}, {}, {}, {1}}},
  };
  for (const Case& c : cases) {
    Search(page, QString::fromUtf8(c.words), false, c.wholeWord, c.matchCase);
    QStringList expectedRows;
    std::vector<int> expectedIssues;
    for (int i = 0; i < 6; ++i) {
      std::vector<int> found;
      for (int j = 0; j < kArticleSlots; ++j) {
        if (cat.issues[i].articles[j].state == Found) {
          found.push_back(j);
        }
      }
      EXPECT_EQ(found, c.found[i]) << c.words << " issue " << i;
      EXPECT_EQ(static_cast<bool>(cat.issues[i].hasHits), !c.found[i].empty()) << c.words << " issue " << i;
      if (!c.found[i].empty()) {
        expectedRows << QStringLiteral("InternetZone%1").arg(i + 1);
        expectedIssues.push_back(i);
      }
    }
    EXPECT_EQ(page.ResultRows(), expectedRows) << c.words;
    EXPECT_EQ(page.foundIssues(), expectedIssues) << c.words;
    EXPECT_EQ(page.phrase(), c.matchCase ? Utf8ToCp1251(c.words) : LowerCp1251Copy(Utf8ToCp1251(c.words)));
  }

  // An empty word box empties the list and searches nothing.
  Search(page, QString());
  EXPECT_EQ(page.resultList()->count(), 0);
  for (const IssueRecord& issue : cat.issues) {
    EXPECT_FALSE(issue.hasHits);
  }
}

// Words with a character Windows-1251 lacks would be searched with "?" in its place: they are
// refused with a box that names the character, and nothing is searched or remembered.
TEST_F(TitleSearch, WordsWithACharacterOutsideWindows1251AreRefused) {
  WriteIssue("titles", 1, {{"Что? Где? Когда?", ""}});
  SearchPanePage page = OpenSearch(dir_ / "titles");
  Search(page, QStringLiteral("Где"));
  ASSERT_EQ(page.resultList()->count(), 1);
  Search(page, QString::fromUtf8("Где\xF0\x9F\x98\x80"));
  ASSERT_EQ(reporter_.entries.size(), 1U);
  EXPECT_NE(reporter_.entries[0].text.find("«\xF0\x9F\x98\x80»"), std::string::npos)
      << reporter_.entries[0].text;
  EXPECT_EQ(reporter_.entries[0].caption, "Ошибка");
  EXPECT_EQ(reporter_.entries[0].icon, ReportIcon::kWarning);
  EXPECT_EQ(page.resultList()->count(), 1);  // the last search's results stay
  EXPECT_EQ(page.wordsBox()->count(), 1);    // not added to the history
}

TEST_F(TitleSearch, PickingARowShowsTheIssueAndADoubleClickOpensIt) {
  SearchPanePage page = OpenSearch(MakeTitles());
  CMainFrame& f = *frame_;
  f.activateWindow();
  // Enter in the word box searches.
  page.TypeWords(QStringLiteral("windows"));
  page.wordsField()->setFocus();
  PressKey(page.wordsField(), Qt::Key_Return);
  ASSERT_EQ(page.ResultRows(),
            (QStringList{"InternetZone1", "InternetZone2", "InternetZone3", "InternetZone4"}));
  EXPECT_EQ(On(f).currentList(), -1);
  EXPECT_FALSE(f.CommandAction(ID_READ)->isEnabled());

  On(f).markArticleClicked();  // the page leaves it alone
  ClickRow(page.resultList(), 1);
  EXPECT_EQ(On(f).currentList(), 1);
  EXPECT_TRUE(page.resultSelected());
  EXPECT_TRUE(f.CommandAction(ID_READ)->isEnabled());
  EXPECT_FALSE(On(f).noArticleSelected());
  EXPECT_EQ(QApplication::focusWidget(), On(f).articleList());
  // The article list shows the issue with its matching articles found.
  EXPECT_EQ(f.catalogue().issues[1].articles[0].state, Found);
  EXPECT_EQ(f.catalogue().issues[1].articles[1].state, Found);

  ClickRow(page.resultList(), 3, true);
  EXPECT_EQ(On(f).currentList(), 3);
  ASSERT_EQ(opener_.opened().size(), 1u);
  EXPECT_EQ(opener_.opened()[0], dir_ / "titles/izone4/index.htm");

  // A new search forgets the issue shown.
  Search(page, QStringLiteral("linux"));
  EXPECT_EQ(On(f).currentList(), -1);
  EXPECT_EQ(page.ResultRows(), QStringList{"InternetZone1"});
}

TEST_F(SearchHistoryRows, NewestOnTopThenAlphabeticalOnTheNextShowing) {
  SearchPanePage page = OpenSearch(MakeTitles());
  const QStringList words = {"Яблоко", "арбуз", "Banana", "ёлка", "apple"};
  for (const QString& w : words) {
    Search(page, w);
  }
  EXPECT_EQ(page.HistoryRows(), (QStringList{"apple", "ёлка", "Banana", "арбуз", "Яблоко"}));
  // The same words again (typed exactly so) change nothing.
  Search(page, QStringLiteral("арбуз"));
  EXPECT_EQ(page.HistoryRows(), (QStringList{"apple", "ёлка", "Banana", "арбуз", "Яблоко"}));
  EXPECT_EQ(page.wordsBox()->currentText(), QStringLiteral("арбуз"));
  // A sixth drops the fifth row; rows differ by case.
  Search(page, QStringLiteral("Елена"));
  const QStringList newestFirst = {"Елена", "apple", "ёлка", "Banana", "арбуз"};
  EXPECT_EQ(page.HistoryRows(), newestFirst);
  Search(page, QStringLiteral("APPLE"));
  EXPECT_EQ(page.HistoryRows(), (QStringList{"APPLE", "Елена", "apple", "ёлка", "Banana"}));
  std::array<std::string, SearchHistory::kSize> entries;
  const QStringList kept = {"APPLE", "Елена", "apple", "ёлка", "Banana"};
  for (int k = 0; k < SearchHistory::kSize; ++k) {
    entries[k] = Utf8ToCp1251(kept[k].toStdString());
  }
  EXPECT_EQ(page.history().entries(), entries);

  // Contents and back: the history in alphabetical order (case aside, Ё after Е).
  On(*frame_).chooseTab(kTabContents);
  On(*frame_).chooseTab(kTabSearch);
  const QStringList rows = Page().HistoryRows();
  EXPECT_EQ(rows, (QStringList{"APPLE", "apple", "Banana", "Елена", "ёлка"}));
}

TEST_F(SearchHistoryRows, LongWordsAreComparedWhole) {
  SearchPanePage page = OpenSearch(MakeTitles());
  const QString stem(120, QChar(u'ж'));
  Search(page, stem + QStringLiteral("а"));
  Search(page, stem + QStringLiteral("б"));
  Search(page, stem + QStringLiteral("а"));
  EXPECT_EQ(page.HistoryRows(), (QStringList{stem + "б", stem + "а"}));
}

TEST_F(SearchHistoryRows, EachShowingStartsInTitleModeWithWordsAndOptionsKept) {
  SearchPanePage page = OpenSearch(MakeTitles());
  Search(page, QStringLiteral("Windows"), true, true, true);
  ASSERT_TRUE(WaitUntil([&] { return !page.searchRunning(); }));
  page.TypeWords(QStringLiteral("typed, not searched"));
  for (int tab : {kTabContents, kTabFavorites}) {
    On(*frame_).chooseTab(tab);
    On(*frame_).chooseTab(kTabSearch);
    SearchPanePage again = Page();
    EXPECT_TRUE(again.inTitlesRadio()->isChecked()) << tab;
    EXPECT_FALSE(again.inTextRadio()->isChecked()) << tab;
    EXPECT_TRUE(again.inTitles()) << tab;
    // The words of the last search, as the data exchange took them.
    EXPECT_EQ(again.wordsBox()->currentText(), QStringLiteral("Windows")) << tab;
    EXPECT_TRUE(again.wholeWordCheck()->isChecked()) << tab;
    EXPECT_TRUE(again.matchCaseCheck()->isChecked()) << tab;
    EXPECT_EQ(again.resultList()->count(), 0) << tab;
    EXPECT_FALSE(again.resultSelected()) << tab;
  }
}

TEST_F(TextSearch, RunsToTheEndWithProgressAndRowsOfTheEngine) {
  SearchPanePage page = OpenSearch(MakeTexts());
  CMainFrame& f = *frame_;
  EXPECT_EQ(page.lastJournal(), "Dudi");
  Search(page, QStringLiteral("pentium"), true);

  // The dialog is up before the first report, with the name of the issue searched last.
  QDialog* dlg = page.progressWindow();
  ASSERT_NE(dlg, nullptr);
  EXPECT_TRUE(dlg->isVisible());
  EXPECT_FALSE(dlg->isModal());
  EXPECT_EQ(dlg->parentWidget(), &f);
  EXPECT_EQ(dlg->windowTitle(), QStringLiteral("Поиск слов в текстах статей"));
  EXPECT_NE(dlg->findChild<QLabel*>(), nullptr);
  QStringList labels;
  for (const QLabel* l : dlg->findChildren<QLabel*>()) {
    labels << l->text();
  }
  EXPECT_TRUE(labels.contains(QStringLiteral("Поиск может занять некоторое время, подождите.")));
  EXPECT_TRUE(labels.contains(QStringLiteral("Поиск идет в журнале:")));
  for (const QLabel* l : dlg->findChildren<QLabel*>()) {
    EXPECT_GE(l->width(), l->sizeHint().width()) << l->text().toStdString();  // not cut
  }
  EXPECT_EQ(page.cancelButton()->text(), QStringLiteral("Прервать"));
  EXPECT_EQ(AccessibleName(page.journalField()), QStringLiteral("Поиск идет в журнале:"));
  EXPECT_EQ(page.journalField()->text(), QStringLiteral("Dudi"));
  EXPECT_EQ(page.progressBar()->minimum(), 1);
  EXPECT_EQ(page.progressBar()->maximum(), 9);
  EXPECT_EQ(page.progressBar()->value(), 1);
  // One search at a time: "Искать" and Enter do nothing meanwhile.
  EXPECT_FALSE(page.searchButton()->isEnabled());
  const FullTextSearchThread* running = page.textSearch();
  PressKey(page.wordsField(), Qt::Key_Return);
  EXPECT_EQ(page.textSearch(), running);

  ASSERT_TRUE(WaitUntil([&] { return !page.searchRunning(); }));
  EXPECT_EQ(page.progressWindow(), nullptr);
  EXPECT_TRUE(page.searchButton()->isEnabled());
  EXPECT_EQ(page.lastJournal(), "InternetZone8");
  const QStringList rows = {"InternetZone1", "InternetZone3", "InternetZone4", "InternetZone5",
                            "InternetZone7"};
  EXPECT_EQ(page.ResultRows(), rows);
  EXPECT_EQ(page.foundIssues(), (std::vector<int>{0, 2, 3, 4, 6}));
  EXPECT_EQ(f.catalogue().issues[2].articles[0].state, Plain);
  EXPECT_EQ(f.catalogue().issues[2].articles[1].state, Found);
  EXPECT_EQ(page.HistoryRows(), QStringList{"pentium"});

  // The engine on its own finds the same issues.
  const std::atomic<bool> never{false};
  Catalogue copy = f.catalogue();
  EXPECT_EQ(FullTextSearch(copy, SearchQuery{"pentium", false, false}, never), page.foundIssues());

  // The next search starts with the name shown last.
  Search(page, QStringLiteral("review"), true, true);
  ASSERT_NE(page.journalField(), nullptr);
  EXPECT_EQ(page.journalField()->text(), QStringLiteral("InternetZone8"));
  ASSERT_TRUE(WaitUntil([&] { return !page.searchRunning(); }));
  EXPECT_EQ(page.ResultRows(), QStringList{"InternetZone1"});
}

TEST_F(TextSearch, CancelHidesTheDialogAndEndsAtTheIssueBoundary) {
  SearchPanePage page = OpenSearch(MakeTexts());
  const std::vector<std::pair<const char*, std::function<void(QDialog*)>>> ways = {
      {"button", [&](QDialog*) { page.cancelButton()->click(); }},
      {"Escape", [&](QDialog* dlg) { PressKey(dlg, Qt::Key_Escape); }},
      {"close box", [&](QDialog* dlg) { dlg->close(); }},
  };
  bool first = true;
  for (const auto& [way, cancel] : ways) {
    SearchUntilHeld(page);
    // Rows appear as each issue finishes.
    EXPECT_EQ(page.ResultRows(), (QStringList{"InternetZone1", "InternetZone3"})) << way;

    QDialog* dlg = page.progressWindow();
    cancel(dlg);
    EXPECT_FALSE(dlg->isVisible()) << way;
    ASSERT_TRUE(page.textSearch()->cancelRequested()) << way;
    EXPECT_TRUE(page.searchRunning()) << way;
    EXPECT_FALSE(page.searchButton()->isEnabled()) << way;
    if (first) {
      // Hidden, the window goes after a second even while the issue is still being searched.
      ASSERT_TRUE(WaitUntil([&] { return page.progressWindow() == nullptr; })) << way;
      EXPECT_TRUE(page.searchRunning()) << way;
      first = false;
    }

    gate_.Open();
    ASSERT_TRUE(WaitUntil([&] { return !page.searchRunning(); })) << way;
    // The issue in progress is finished and listed; no further issue is searched.
    EXPECT_EQ(page.ResultRows(), (QStringList{"InternetZone1", "InternetZone3", "InternetZone4"})) << way;
    EXPECT_EQ(page.progressWindow(), nullptr) << way;
    EXPECT_TRUE(page.searchButton()->isEnabled()) << way;
    const Catalogue& cat = frame_->catalogue();
    EXPECT_TRUE(cat.issues[3].hasHits) << way;
    EXPECT_FALSE(cat.issues[4].hasHits) << way;
    EXPECT_FALSE(cat.issues[6].hasHits) << way;
  }
}

TEST_F(TextSearch, TabSwitchOrWindowCloseStopsARunningSearch) {
  const std::string texts = MakeTexts();
  enum Way { kContentsTab, kFavouritesTab, kCloseBox, kDestroyed };
  for (const Way way : {kContentsTab, kFavouritesTab, kCloseBox, kDestroyed}) {
    SearchPanePage page = OpenSearch(texts);
    SearchUntilHeld(page);
    // The search can end only once asked to stop, so it is stopped while it runs.
    gate_.OpenWhen(page.textSearch()->cancelRequestedFlag());
    switch (way) {
      case kContentsTab:
      case kFavouritesTab: {
        const FramePage frame = On(*frame_);
        frame.chooseTab(way == kContentsTab ? kTabContents : kTabFavorites);
        EXPECT_EQ(page.window(), nullptr) << way;
        EXPECT_TRUE(page.textSearch() == nullptr) << way;
        EXPECT_EQ(page.progressWindow(), nullptr) << way;
        EXPECT_FALSE(frame_->catalogue().issues[4].hasHits) << way;
        QApplication::processEvents();  // a report still queued goes nowhere
        frame.chooseTab(kTabSearch);
        EXPECT_EQ(page.resultList()->count(), 0) << way;
        EXPECT_TRUE(page.searchButton()->isEnabled()) << way;
        break;
      }
      case kCloseBox:
        frame_->close();
        EXPECT_TRUE(page.textSearch() == nullptr) << way;
        EXPECT_EQ(page.progressWindow(), nullptr) << way;
        QApplication::processEvents();
        break;
      case kDestroyed:
        break;
    }
    Stop();
    QApplication::processEvents();
  }
}

TEST_F(TextSearch, RebuildStopsTheSearchAndForgetsItsRows) {
  SearchPanePage page = OpenSearch(MakeTexts());
  CMainFrame& f = *frame_;
  SearchUntilHeld(page);
  ClickRow(page.resultList(), 0);
  ASSERT_TRUE(page.resultSelected());
  gate_.OpenWhen(page.textSearch()->cancelRequestedFlag());

  f.StopTextSearch();
  EXPECT_TRUE(page.textSearch() == nullptr);
  EXPECT_EQ(page.progressWindow(), nullptr);
  EXPECT_EQ(page.resultList()->count(), 0);
  EXPECT_TRUE(page.foundIssues().empty());
  EXPECT_FALSE(page.resultSelected());
  EXPECT_TRUE(page.searchButton()->isEnabled());
  // The worker has ended: the catalogue may be rebuilt.
  f.catalogue().Free();
  ASSERT_TRUE(f.builder().BuildCatalogue(f.catalogue(), On(f).journalTypes()));
  QApplication::processEvents();
  EXPECT_EQ(page.resultList()->count(), 0);

  gate_.Open();
  Search(page, QStringLiteral("again"), true);
  ASSERT_TRUE(WaitUntil([&] { return !page.searchRunning(); }));
  EXPECT_EQ(page.ResultRows(), QStringList{"InternetZone5"});
}

TEST_F(TextSearch, JournalTypesOkDuringASearchStopsItBeforeTheCatalogueIsRebuilt) {
  SearchPanePage page = OpenSearch(MakeTexts());
  CMainFrame& f = *frame_;
  SearchUntilHeld(page);
  gate_.OpenWhen(page.textSearch()->cancelRequestedFlag());
  const int issues = f.catalogue().issueCount;

  testing::AnswerModal<CJournalTypesDlg>([](CJournalTypesDlg& dlg) { JournalTypesDlgPage(dlg).PressOk(); });
  f.CommandAction(ID_JOURNAL_TYPES)->trigger();
  EXPECT_TRUE(page.textSearch() == nullptr);
  EXPECT_EQ(page.progressWindow(), nullptr);
  EXPECT_EQ(f.catalogue().issueCount, issues);
  EXPECT_EQ(On(f).currentList(), -1);
  ASSERT_NE(page.window(), nullptr);
  EXPECT_EQ(page.resultList()->count(), 0);
  EXPECT_TRUE(page.searchButton()->isEnabled());

  // The new catalogue is searched as usual.
  gate_.Open();
  Search(page, QStringLiteral("again"), true);
  ASSERT_TRUE(WaitUntil([&] { return !page.searchRunning(); }));
  EXPECT_EQ(page.ResultRows(), QStringList{"InternetZone5"});
}

TEST_F(TextSearch, TheWorkerNeverWaitsForTheWindowAndReportsAreCoalesced) {
  UseJournals(MakeTexts());
  CMainFrame& f = Start();
  Catalogue& cat = f.catalogue();
  (void)BeginSearch(cat, "pentium", false);
  {
    FullTextSearchThread search(cat, SearchQuery{"pentium", false, false});
    // No event is processed: the worker gets through every issue on its own.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!cat.issues[6].hasHits && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_TRUE(cat.issues[6].hasHits);
    QList<int> found;
    QObject::connect(&search, &FullTextSearchThread::issuesFound,
                     [&](const QList<int>& issues) { found << issues; });
    ASSERT_TRUE(WaitUntil([&] { return !search.running(); }));
    EXPECT_EQ(found, (QList<int>{0, 2, 3, 4, 6}));
  }

  // Ten thousand issues without articles: a handful of reports, not one per issue.
  Catalogue many;
  many.issues.resize(10000);
  many.issueCount = 10000;
  many.folderNames.assign(10000, "izone");
  many.displayNames.assign(10000, "X");
  many.pattern = dir_ / "nothing/*";
  FullTextSearchThread search(many, SearchQuery{"pentium", false, false});
  int begun = 0;
  int last = -1;
  bool finished = false;
  QObject::connect(&search, &FullTextSearchThread::issueBegun, [&](int issue) {
    ++begun;
    last = issue;
  });
  QObject::connect(&search, &FullTextSearchThread::finished, [&] { finished = true; });
  ASSERT_TRUE(WaitUntil([&] { return finished; }));
  EXPECT_EQ(last, 9999);
  EXPECT_LT(search.reportCount(), 1000);
  EXPECT_LE(begun, search.reportCount());
}

QString StatusText(CMainFrame& f) {
  const auto* pane = On(f).statusBar()->findChild<QLabel*>(QStringLiteral("messagePane"));
  return pane ? pane->text() : QStringLiteral("<none>");
}

using SearchOutcome = SearchPageTest;

// After every search the status bar gives the counts; a search that finds nothing says so there
// and in the result list's name, and the list stays empty; a running text search says so too.
TEST_F(SearchOutcome, CountsAndNothingFound) {
  SearchPanePage page = OpenSearch(MakeTexts());
  CMainFrame& f = *frame_;
  EXPECT_EQ(StatusText(f), QStringLiteral("Готово"));
  Search(page, QStringLiteral("pentium"));  // no title holds it
  EXPECT_EQ(StatusText(f), QStringLiteral("Ничего не найдено"));
  EXPECT_EQ(page.resultList()->count(), 0);
  EXPECT_EQ(AccessibleName(page.resultList()),
            QStringLiteral("Номера журналов с этим словом: ничего не найдено"));

  Search(page, QStringLiteral("обзор"));
  EXPECT_EQ(StatusText(f), QStringLiteral("Найдено статей: 1, номеров: 1"));
  EXPECT_EQ(AccessibleName(page.resultList()), QStringLiteral("Номера журналов с этим словом:"));

  SearchUntilHeld(page);
  EXPECT_EQ(StatusText(f), QStringLiteral("Идет поиск слов в текстах статей..."));
  gate_.Open();
  ASSERT_TRUE(WaitUntil([&] { return !page.searchRunning(); }));
  EXPECT_EQ(StatusText(f), QStringLiteral("Найдено статей: 5, номеров: 5"));

  Search(page, QStringLiteral("nowhere at all"), true);
  ASSERT_TRUE(WaitUntil([&] { return !page.searchRunning(); }));
  EXPECT_EQ(StatusText(f), QStringLiteral("Ничего не найдено"));
  EXPECT_EQ(page.resultList()->count(), 0);

  // An empty word box searches nothing: the idle text comes back.
  Search(page, QString());
  EXPECT_EQ(StatusText(f), QStringLiteral("Готово"));
}

// A search that finds nothing, title search or text search, shows "Ничего не найдено" in the
// result list's first row: an inert row (no item of the list, clicks go to the list) that is a
// notification to assistive technology, which a screen reader speaks as it appears. The next
// search hides it.
TEST_F(SearchOutcome, NothingFoundIsShownInTheListAndAnnounced) {
  SearchPanePage page = OpenSearch(MakeTexts());
  QLabel* note = page.nothingFoundNote();
  ASSERT_NE(note, nullptr);
  EXPECT_FALSE(note->isVisible());
  for (const bool inText : {false, true}) {
    Search(page, QStringLiteral("nowhere at all"), inText);
    ASSERT_TRUE(WaitUntil([&] { return !page.searchRunning(); }));
    EXPECT_TRUE(note->isVisible()) << inText;
    EXPECT_EQ(note->text(), QStringLiteral("Ничего не найдено"));
    EXPECT_EQ(page.resultList()->count(), 0);
    const QRect inList(page.resultList()->mapTo(page.window(), QPoint(0, 0)), page.resultList()->size());
    EXPECT_TRUE(inList.contains(note->geometry())) << inText;
    EXPECT_GE(note->height(), note->fontMetrics().height());
    QAccessibleInterface* heard = QAccessible::queryAccessibleInterface(note);
    ASSERT_NE(heard, nullptr);
    EXPECT_EQ(heard->role(), QAccessible::Notification);
    EXPECT_EQ(heard->text(QAccessible::Name), QStringLiteral("Ничего не найдено"));
    EXPECT_FALSE(heard->state().invisible);

    Search(page, QStringLiteral("pentium"), true);
    ASSERT_TRUE(WaitUntil([&] { return !page.searchRunning(); }));
    EXPECT_FALSE(note->isVisible()) << inText;
    EXPECT_GT(page.resultList()->count(), 0);
  }
  // An empty word box searches nothing and finds nothing to say.
  Search(page, QStringLiteral("nowhere at all"));
  Search(page, QString());
  EXPECT_FALSE(note->isVisible());
}

// A text search that could not read article files the catalogue lists says how many in the status
// bar, after the counts or after "Ничего не найдено"; one that read them all and a title search say
// nothing of it.
TEST_F(SearchOutcome, ArticleFilesThatCouldNotBeReadAreCounted) {
  WriteIssue("gaps", 1, {{"Обзор", "pentium"}, {"Пропала", nullptr}, {"Тоже", nullptr}});
  WriteIssue("gaps", 2, {{"Есть", "plain"}});
  SearchPanePage page = OpenSearch(dir_ / "gaps");
  CMainFrame& f = *frame_;
  Search(page, QStringLiteral("pentium"), true);
  ASSERT_TRUE(WaitUntil([&] { return !page.searchRunning(); }));
  EXPECT_EQ(StatusText(f),
            QStringLiteral("Найдено статей: 1, номеров: 1; не удалось прочитать файлов статей: 2"));

  dir_.Write("gaps/izone1/art/a2.htm", "here");
  Search(page, QStringLiteral("nowhere at all"), true);
  ASSERT_TRUE(WaitUntil([&] { return !page.searchRunning(); }));
  EXPECT_EQ(StatusText(f), QStringLiteral("Ничего не найдено; не удалось прочитать файлов статей: 1"));
  EXPECT_EQ(AccessibleName(page.resultList()),
            QStringLiteral("Номера журналов с этим словом: ничего не найдено"));

  Search(page, QStringLiteral("обзор"));  // titles: no file is read
  EXPECT_EQ(StatusText(f), QStringLiteral("Найдено статей: 1, номеров: 1"));

  dir_.Write("gaps/izone1/art/a3.htm", "here too");
  Search(page, QStringLiteral("pentium"), true);
  ASSERT_TRUE(WaitUntil([&] { return !page.searchRunning(); }));
  EXPECT_EQ(StatusText(f), QStringLiteral("Найдено статей: 1, номеров: 1"));

  EXPECT_EQ(CSearchPane::ProblemsText(FullTextProblems{0, true}),
            QStringLiteral("; поиск прерван: не хватает дескрипторов файлов"));
}

using FoundText = SearchPageTest;

// After a text search each found article shows its found text below its title, in its
// accessible description and, all of it, in its tooltip; "Показывать найденный текст" turns it off
// and is stored. A title search shows none.
TEST_F(FoundText, LineTooltipDescriptionAndMenuSwitch) {
  WriteIssue("found", 1,
             {{"Обзор", "<p>A new <b>Pentium</b> 4 review &amp; more</p>\n<p>second pentium</p>"},
              {"Другое", "nothing here"},
              {"Третья", "pentium"}});
  SearchPanePage page = OpenSearch(dir_ / "found");
  CMainFrame& f = *frame_;
  CFoliantView& view = *On(f).articleList();
  QAction* menuItem = f.CommandAction(ID_VIEW_FOUND_TEXT);
  ASSERT_NE(menuItem, nullptr);
  EXPECT_EQ(menuItem->text(), QStringLiteral("Показывать &найденный текст"));
  EXPECT_TRUE(menuItem->isCheckable());
  EXPECT_TRUE(menuItem->isChecked());
  QMenu* viewMenu = f.menuBar()->actions().first()->menu();
  ASSERT_NE(viewMenu, nullptr);
  EXPECT_EQ(viewMenu->actions().last(), menuItem);

  // Colours apart from the others and readable on the list's background.
  On(f).fonts().elements[FontSet::kFoundTitle].colour = 0x000000B0;  // dark red
  On(f).fonts().elements[FontSet::kSummary].colour = 0x00B00000;     // dark blue
  Search(page, QStringLiteral("pentium"), true);
  ASSERT_TRUE(WaitUntil([&] { return !page.searchRunning(); }));
  ClickRow(page.resultList(), 0);
  const QImage image = view.grab().toImage();
  const std::vector<Snippet>* text = view.EntryFoundText(0);
  ASSERT_NE(text, nullptr);
  ASSERT_EQ(text->size(), 2u);
  EXPECT_EQ((*text)[0].Before(), "A new ");
  EXPECT_EQ((*text)[0].Match(), "Pentium");
  EXPECT_EQ((*text)[0].After(), " 4 review & more second pentium");
  EXPECT_EQ(view.EntryFoundText(1), nullptr);  // not found
  ASSERT_NE(view.EntryFoundText(2), nullptr);

  // The line goes between the title and the next entry.
  const int withLine = view.StoredRect(1).top;
  const int titleBottom = view.StoredRect(0).bottom;
  EXPECT_GT(withLine, titleBottom);
  // On it the phrase in the found articles' colour, the text around it in the summaries' colour.
  int red = 0;
  int blue = 0;
  for (int y = titleBottom; y < withLine; ++y) {
    for (int x = 0; x < image.width(); ++x) {
      const QColor c = image.pixelColor(x, y);
      red += c.red() - std::max(c.green(), c.blue()) > 80 ? 1 : 0;
      blue += c.blue() - std::max(c.red(), c.green()) > 80 ? 1 : 0;
    }
  }
  EXPECT_GT(red, 0);
  EXPECT_GT(blue, red);  // "A new ", " 4 review & more second pentium" around "Pentium"

  QAccessibleInterface* list = QAccessible::queryAccessibleInterface(&view);
  ASSERT_NE(list, nullptr);
  ASSERT_NE(list->child(0), nullptr);
  EXPECT_EQ(list->child(0)->text(QAccessible::Description),
            QStringLiteral("найдено. найденный текст: A new Pentium 4 review & more second pentium"));

  const QPoint onTitle = view.EntryRect(0).center();
  QHelpEvent help(QEvent::ToolTip, onTitle, view.mapToGlobal(onTitle));
  QApplication::sendEvent(&view, &help);
  EXPECT_TRUE(QToolTip::text().contains(QStringLiteral("<b>Pentium</b>"))) << QToolTip::text().toStdString();
  EXPECT_TRUE(QToolTip::text().contains(QStringLiteral("<b>pentium</b>"))) << QToolTip::text().toStdString();
  QToolTip::hideText();

  // Off: the list is drawn as without it, and the choice is stored.
  menuItem->trigger();
  EXPECT_FALSE(menuItem->isChecked());
  EXPECT_EQ(Value("ShowFoundText"), std::string(4, '\0'));
  view.grab();
  EXPECT_EQ(view.EntryFoundText(0), nullptr);
  EXPECT_EQ(view.StoredRect(1).top, titleBottom);
  EXPECT_EQ(list->child(0)->text(QAccessible::Description), QStringLiteral("найдено"));
  menuItem->trigger();
  EXPECT_EQ(Value("ShowFoundText"), std::string("\x01\0\0\0", 4));
  view.grab();
  EXPECT_EQ(view.StoredRect(1).top, withLine);

  // A title search has no found text.
  Search(page, QStringLiteral("обзор"));
  ClickRow(page.resultList(), 0);
  view.grab();
  EXPECT_EQ(view.EntryFoundText(0), nullptr);
}

// The list shows the text the search found, taken as it searched (the files are not read again);
// with the lines turned off during the search and on afterwards, it is read from the files.
TEST_F(FoundText, TheSearchHandsItsOwnTextOver) {
  WriteIssue("taken", 1, {{"Первая", "<p>old pentium line</p>"}, {"Вторая", "pentium again"}});
  SearchPanePage page = OpenSearch(dir_ / "taken");
  CMainFrame& f = *frame_;
  CFoliantView& view = *On(f).articleList();
  QAction* menuItem = f.CommandAction(ID_VIEW_FOUND_TEXT);
  ASSERT_NE(menuItem, nullptr);

  Search(page, QStringLiteral("pentium"), true);
  ASSERT_TRUE(WaitUntil([&] { return !page.searchRunning(); }));
  dir_.Write("taken/izone1/art/a1.htm", "<p>new pentium text</p>");
  ClickRow(page.resultList(), 0);
  view.grab();
  const std::vector<Snippet>* text = view.EntryFoundText(0);
  ASSERT_NE(text, nullptr);
  ASSERT_EQ(text->size(), 1u);
  EXPECT_EQ((*text)[0].text, "old pentium line");
  ASSERT_NE(view.EntryFoundText(1), nullptr);
  EXPECT_EQ((*view.EntryFoundText(1))[0].text, "pentium again");

  menuItem->trigger();  // off
  Search(page, QStringLiteral("pentium"), true);
  ASSERT_TRUE(WaitUntil([&] { return !page.searchRunning(); }));
  dir_.Write("taken/izone1/art/a1.htm", "<p>newest pentium words</p>");
  menuItem->trigger();  // on again
  ClickRow(page.resultList(), 0);
  view.grab();
  text = view.EntryFoundText(0);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ((*text)[0].text, "newest pentium words");
}

TEST_F(FoundText, TheSwitchIsReadAtStart) {
  registry_.SetValue(kSettingsKey, "ShowFoundText", RegValue::Dword(0));
  OpenSearch(MakeTexts());
  EXPECT_FALSE(frame_->CommandAction(ID_VIEW_FOUND_TEXT)->isChecked());
}

}  // namespace
}  // namespace periscans::testing
