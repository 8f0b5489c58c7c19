// The Favourites tab and the favourites gestures of the article list, on a real main frame.
#include <QAccessible>
#include <QAction>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSplitter>
#include <csignal>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <sys/resource.h>

#include "activate.h"
#include "core/favorites.h"
#include "core/favorites_edit.h"
#include "core/favorites_flat.h"
#include "core/frame_logic.h"
#include "frame_fixture.h"
#include "modal_answer.h"
#include "pages/favorites_dialogs_page.h"
#include "pages/favorites_pane_page.h"
#include "pages/foliant_view_page.h"
#include "ui/contents_pane.h"
#include "ui/favorites_dialogs.h"
#include "ui/favorites_pane.h"
#include "ui/foliant_view.h"
#include "ui/left_view.h"

namespace periscans::testing {
namespace {

using Flat = FlatFavorites;

std::string Serialized(const Flat& flat) {
  return MakeFavorites(flat).Serialize();
}

bool WaitFor(const std::function<bool()>& done) {
  const QDeadlineTimer deadline(20000);
  while (!done() && !deadline.hasExpired()) {
    QApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  return done();
}

void SendKey(QWidget* widget, int key, const QString& text = {}) {
  QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
  QApplication::sendEvent(widget, &press);
  QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
  QApplication::sendEvent(widget, &release);
}

// Types `text` into the focused field of a dialog and confirms with Enter, as a keyboard user does.
void TypeAndEnter(QDialog& dialog, const QString& text) {
  QWidget* field = dialog.focusWidget();
  ASSERT_NE(field, nullptr);
  for (const QChar c : text) {
    SendKey(field, 0, QString(c));
  }
  SendKey(field, Qt::Key_Return);
}

QString AccessibleName(QWidget* widget) {
  QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(widget);
  return iface ? iface->text(QAccessible::Name) : QString();
}

// The issues' "News" heading, then "First article" and "Second article" (slots 0, 1, 2).
constexpr int kHeading = 0;
constexpr int kFirst = 1;
constexpr int kSecond = 2;

class FavoritesTest : public FrameTest {
 protected:
  void StartWith(const Flat& favourites) {
    dir_.Write("cwd/SelFold.dat", Serialized(favourites));
    UseJournals(journals_);
    Start();
  }
  CMainFrame& F() { return *frame_; }
  CLeftView& Left() { return On(*frame_).leftView(); }
  CFoliantView& View() { return *On(*frame_).articleList(); }
  CFavoritesPane& Pane() { return On(*frame_).favoritesPage(); }
  FavoritesPanePage Page() { return FavoritesPanePage(Pane()); }
  FavoritesStore& Store() { return frame_->favorites(); }

  void ShowIssue(int row) {
    On(*frame_).chooseIssue(row);
    View().grab();  // a paint records where the entries are
  }
  // Chooses the Favourites tab and waits for its list to be filled.
  void OpenFavouritesTab() {
    On(*frame_).chooseTab(kTabFavorites);
    ASSERT_TRUE(WaitFor([&] { return !On(*frame_).issueMode(); }));
  }
  void ChooseSection(int row) {
    Page().ChooseSection(row);
    View().grab();
  }
  QPoint EntryPoint(int issue, int slot) {
    // Where the article view drew it: the issue is the one on show.
    EXPECT_EQ(On(F()).currentList(), issue);
    const Rect r = View().StoredRect(slot);
    return {r.left + 2, r.top + 2};
  }
  QPoint ItemPoint(int section, int item) {
    const Rect& r = Store().sections[static_cast<size_t>(section)].items[static_cast<size_t>(item)].rect;
    return {r.left + 2, r.top + 2};
  }
  void RightPress(QPoint p) {
    FoliantViewPage(View()).Press(p, Qt::RightButton);
    View().grab();
  }
  std::string Article(int issue, const char* file) {
    return journals_ + "/izone" + std::to_string(50 + issue) + "/art/" + file;
  }

  ModalAnswerer answers;
};

// "Избранное" and "Почитать" in Windows-1251.
const std::string kCyrillic1 = "\xC8\xE7\xE1\xF0\xE0\xED\xED\xEE\xE5";
const std::string kCyrillic2 = "\xCF\xEE\xF7\xE8\xF2\xE0\xF2\xFC";

TEST_F(FavoritesTest, TabListsTheSectionsClearsMarksAndShowsTheSectionPicked) {
  StartWith({{kCyrillic1, {{"     A\r\nsummary", "/x/a.htm"}}},
             {kCyrillic2, {{"     B", "/x/b.htm"}, {"     C", "http://c/"}}}});
  ShowIssue(5);
  Catalogue& cat = F().catalogue();
  cat.issues[3].articles.SetState(kFirst, Found);
  cat.issues[3].hasHits = true;
  cat.issues[5].articles.SetState(kSecond, Selected);

  On(*frame_).chooseTab(kTabFavorites);
  // Nothing changes before the fill timer: the left view has just saved the issue shown.
  EXPECT_EQ(On(*frame_).savedIssue(), 5);
  EXPECT_EQ(On(*frame_).currentList(), 5);
  EXPECT_EQ(Page().sectionList()->count(), 0);
  ASSERT_TRUE(WaitFor([&] { return !On(*frame_).issueMode(); }));

  QListWidget* list = Page().sectionList();
  ASSERT_EQ(list->count(), 2);
  EXPECT_EQ(list->item(0)->text(), QStringLiteral("Избранное"));
  EXPECT_EQ(list->item(1)->text(), QStringLiteral("Почитать"));
  EXPECT_EQ(AccessibleName(list), QStringLiteral("Разделы избранного"));
  EXPECT_EQ(On(*frame_).currentList(), -1);
  EXPECT_EQ(cat.issues[3].articles[kFirst].state, Plain);
  EXPECT_EQ(cat.issues[5].articles[kSecond].state, Plain);
  EXPECT_TRUE(cat.issues[3].hasHits);
  EXPECT_FALSE(F().CommandAction(ID_READ)->isEnabled());

  // The list keeps 10 pixels from every edge of the page, also when the pane narrows.
  QWidget* page = Pane().window();
  EXPECT_EQ(list->geometry(), page->contentsRect().adjusted(10, 10, -10, -10));
  On(F()).splitter()->setSizes({180, 500});
  QApplication::processEvents();
  EXPECT_EQ(list->geometry(), page->contentsRect().adjusted(10, 10, -10, -10));

  F().articlePressed(0);
  ChooseSection(1);
  EXPECT_EQ(On(*frame_).currentList(), 1);
  EXPECT_TRUE(Page().sectionSelected());
  EXPECT_TRUE(On(F()).noArticleSelected());
  EXPECT_TRUE(F().CommandAction(ID_READ)->isEnabled());
  EXPECT_EQ(F().focusWidget(), &View());
  const auto& items = Store().sections[1].items;
  EXPECT_FALSE(items[0].rect.left == 0 && items[0].rect.bottom == 0);  // drawn
  EXPECT_LT(items[0].rect.bottom, items[1].rect.bottom);

  // Leaving the tab gives the article list back its issue.
  On(*frame_).chooseTab(kTabContents);
  EXPECT_TRUE(On(*frame_).issueMode());
  EXPECT_EQ(On(*frame_).currentList(), 5);
  EXPECT_FALSE(Page().sectionSelected());
}

TEST_F(FavoritesTest, EmptyStoreListsNothingAndARightPressDoesNothing) {
  StartWith({});
  OpenFavouritesTab();
  EXPECT_EQ(Page().sectionList()->count(), 0);
  EXPECT_EQ(On(F()).currentList(), -1);
  RightPress(QPoint(30, 15));
  EXPECT_EQ(answers.unexpected(), 0);
  EXPECT_TRUE(Store().sections.empty());
}

TEST_F(FavoritesTest, AddingChoosesOrCreatesASectionAndWarnsOfADuplicate) {
  StartWith({{"Web", {{"     W", "http://w/"}}}, {"Linux", {{"     L", "/x/l.htm"}}}});
  ShowIssue(5);
  const std::string name = "\xCD\xEE\xE2\xFB\xE9";  // "Новый"
  Flat expected = Flatten(Store());
  expected.push_back({name, {{"     First article", Article(5, "a1.htm")}}});

  // The first time the field is empty and the list holds the sections in store order.
  answers.Then([&](QDialog& d) {
    auto* combo = FavSectionDlgPage(d).sectionBox();
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(combo->currentText(), QString());
    ASSERT_EQ(combo->count(), 2);
    EXPECT_EQ(combo->itemText(0), QStringLiteral("Web"));
    EXPECT_EQ(combo->itemText(1), QStringLiteral("Linux"));
    EXPECT_EQ(d.focusWidget(), combo);
    EXPECT_EQ(AccessibleName(combo), QStringLiteral("Выберите или создайте раздел в \"Избранном\":"));
    EXPECT_NE(d.findChild<QLabel*>()->text().indexOf(QStringLiteral("Избранном")), -1);
    EXPECT_EQ(d.windowFlags() & Qt::WindowTitleHint, Qt::WindowFlags());
    TypeAndEnter(d, QStringLiteral("Новый"));
  });
  RightPress(EntryPoint(5, kFirst));
  ASSERT_TRUE(answers.allAnswered());
  EXPECT_EQ(Flatten(Store()), expected);
  EXPECT_EQ(F().catalogue().issues[5].articles[kFirst].state, Selected);

  // The name confirmed last comes back; the heading stores the issue's start page.
  answers.Then([&](QDialog& d) {
    EXPECT_EQ(d.findChild<QComboBox*>()->currentText(), QStringLiteral("Новый"));
    EXPECT_EQ(d.findChild<QComboBox*>()->count(), 3);
    SendKey(d.focusWidget(), Qt::Key_Return);
  });
  RightPress(EntryPoint(5, kHeading));
  expected.back().second.push_back({"     News", journals_ + "/izone55/index.htm"});
  EXPECT_EQ(Flatten(Store()), expected);

  // The same article again in that section: a warning, and nothing changes.
  answers.Then([&](QDialog& d) { SendKey(d.focusWidget(), Qt::Key_Return); });
  RightPress(EntryPoint(5, kFirst));
  ASSERT_EQ(reporter_.entries.size(), 1u);
  EXPECT_EQ(reporter_.entries[0].text, "Выбранная статья уже имеется в этой папке!");
  EXPECT_EQ(reporter_.entries[0].caption, "Предупреждение");
  EXPECT_EQ(reporter_.entries[0].icon, ReportIcon::kWarning);
  EXPECT_EQ(Flatten(Store()), expected);

  // A name that differs in letter case is another section; so is an existing one picked from the list.
  answers.Then([&](QDialog& d) { TypeAndEnter(d, QStringLiteral("новый")); });
  RightPress(EntryPoint(5, kFirst));
  expected.push_back({"\xED\xEE\xE2\xFB\xE9", {{"     First article", Article(5, "a1.htm")}}});
  answers.Then([&](QDialog& d) {
    auto* combo = d.findChild<QComboBox*>();
    combo->setCurrentIndex(0);
    FavSectionDlgPage(d).PressOk();
  });
  RightPress(EntryPoint(5, kSecond));
  expected[0].second.push_back({"     Second article", Article(5, "a2.htm")});
  EXPECT_EQ(Flatten(Store()), expected);

  // Cancel changes nothing, not even the entry's mark.
  ShowIssue(4);
  answers.Then([&](QDialog& d) { FavSectionDlgPage(d).PressCancel(); });
  RightPress(EntryPoint(4, kFirst));
  EXPECT_EQ(Flatten(Store()), expected);
  EXPECT_EQ(F().catalogue().issues[4].articles[kFirst].state, Plain);

  // Below the last article (on the end mark) and beside the list no dialog opens.
  const Rect last = View().StoredRect(kSecond);
  RightPress(QPoint(last.left + 2, last.bottom + 5));
  RightPress(QPoint(3, 3));
  EXPECT_EQ(answers.answered(), 6);
  EXPECT_EQ(answers.unexpected(), 0);
  EXPECT_EQ(Flatten(Store()), expected);
}

TEST_F(FavoritesTest, DeletingAsksRemovesAndDropsAnEmptiedSection) {
  StartWith({{"A", {{"     x", "/x/x.htm"}, {"     y\r\nsummary", "/x/y.htm"}, {"     z", "/x/z.htm"}}},
             {"B", {{"     w", "/x/w.htm"}}}});
  OpenFavouritesTab();
  ChooseSection(0);
  FoliantViewPage(View()).Press(ItemPoint(0, 2));  // "z" is the clicked item
  View().grab();

  // Dialog 141 shows the title; OK removes the item and the rest move up.
  answers.Then([&](QDialog& d) {
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Подтвердите удаление"));
    auto* title = ConfirmDeleteDlgPage(d).titleField();
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->text(), QStringLiteral("     x"));
    EXPECT_TRUE(title->isReadOnly());
    EXPECT_FALSE(AccessibleName(title).isEmpty());
    EXPECT_EQ(d.findChild<QLabel*>()->text(),
              QStringLiteral("       Вы действительно хотите удалить эту статью из \"Избранного\" ?"));
    EXPECT_EQ(ConfirmDeleteDlgPage(d).cancelButton()->text(), QStringLiteral("Отменить"));
    SendKey(d.focusWidget(), Qt::Key_Return);
  });
  RightPress(ItemPoint(0, 0));
  EXPECT_EQ(Flatten(Store()), (Flat{{"A", {{"     y\r\nsummary", "/x/y.htm"}, {"     z", "/x/z.htm"}}},
                                    {"B", {{"     w", "/x/w.htm"}}}}));
  EXPECT_EQ(On(F()).currentList(), 0);
  // Read still opens the item clicked, now one place up.
  F().OnRead();
  EXPECT_EQ(opener_.opened(), std::vector<std::string>{"/x/z.htm"});

  // "Отменить" changes nothing.
  answers.Then([&](QDialog& d) {
    EXPECT_EQ(ConfirmDeleteDlgPage(d).title(), QStringLiteral("     y summary"));
    ConfirmDeleteDlgPage(d).PressCancel();
  });
  RightPress(ItemPoint(0, 0));
  EXPECT_EQ(Store().sections[0].items.size(), 2u);

  // Removing the clicked item leaves Read nothing to open.
  answers.Then([&](QDialog& d) { d.accept(); });
  RightPress(ItemPoint(0, 1));
  F().OnRead();
  EXPECT_EQ(opener_.opened().size(), 1u);

  // The last item of a section takes the section along: the list is filled again, no section shown.
  ChooseSection(1);
  answers.Then([&](QDialog& d) { d.accept(); });
  RightPress(ItemPoint(1, 0));
  EXPECT_EQ(Flatten(Store()), (Flat{{"A", {{"     y\r\nsummary", "/x/y.htm"}}}}));
  ASSERT_EQ(Page().sectionList()->count(), 1);
  EXPECT_EQ(Page().sectionList()->item(0)->text(), QStringLiteral("A"));
  EXPECT_EQ(On(F()).currentList(), -1);
  EXPECT_FALSE(On(*frame_).issueMode());
  EXPECT_FALSE(F().CommandAction(ID_READ)->isEnabled());

  // The only item of the only section: an empty store, list and view.
  ChooseSection(0);
  answers.Then([&](QDialog& d) { d.accept(); });
  RightPress(ItemPoint(0, 0));
  EXPECT_TRUE(Store().sections.empty());
  EXPECT_EQ(Page().sectionList()->count(), 0);
  EXPECT_EQ(On(F()).currentList(), -1);
  EXPECT_EQ(answers.unexpected(), 0);
  Stop();
  EXPECT_EQ(Slurp(cwd_ + "/SelFold.dat"), Serialized({}));
}

TEST_F(FavoritesTest, FavouritesSurviveARestartByteForByte) {
  const Flat start = {{kCyrillic1, {{"     A\r\nsummary", "/x/a.htm"}}},
                      {"Web", {{"     B", "http://b/?q=1&r=2"}}}};
  StartWith(start);
  ShowIssue(2);
  answers.Then([&](QDialog& d) { TypeAndEnter(d, QStringLiteral("Избранное")); });
  RightPress(EntryPoint(2, kSecond));
  Flat expected = start;
  expected[0].second.push_back({"     Second article", Article(2, "a2.htm")});
  EXPECT_EQ(Flatten(Store()), expected);
  Stop();
  const std::string saved = Slurp(cwd_ + "/SelFold.dat");
  EXPECT_EQ(saved, Serialized(expected));

  Start();
  EXPECT_EQ(Flatten(Store()), expected);
  Stop();
  EXPECT_EQ(Slurp(cwd_ + "/SelFold.dat"), saved);
}

// A full disk at exit (here: a file size limit below the new file's size): the window says which
// file could not be written and why before it goes, and the old file stays whole.
TEST_F(FavoritesTest, ASaveThatFailsIsReportedAndTheOldFileKept) {
  const Flat start = {{"Web", {{"     B", "http://b/"}}}};
  StartWith(start);
  const std::string before = Slurp(cwd_ + "/SelFold.dat");
  ASSERT_EQ(AddFavorite(Store(), "Web", std::string(4096, 'x'), "/x.htm").outcome, AddFavoriteResult::kAdded);
  struct sigaction ignore = {};
  ignore.sa_handler = SIG_IGN;
  struct sigaction previous = {};
  ASSERT_EQ(::sigaction(SIGXFSZ, &ignore, &previous), 0);
  rlimit old{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
  const rlimit small{1024, old.rlim_max};
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  F().close();
  ::setrlimit(RLIMIT_FSIZE, &old);
  ::sigaction(SIGXFSZ, &previous, nullptr);

  ASSERT_EQ(reporter_.entries.size(), 1U);
  EXPECT_TRUE(reporter_.entries[0].text.starts_with("Избранное не удалось сохранить в файл " + cwd_ +
                                                    "/SelFold.dat: "))
      << reporter_.entries[0].text;
  EXPECT_NE(reporter_.entries[0].text.find(std::strerror(EFBIG)), std::string::npos)
      << reporter_.entries[0].text;
  EXPECT_EQ(reporter_.entries[0].caption, "Periscans");
  EXPECT_EQ(reporter_.entries[0].icon, ReportIcon::kError);
  EXPECT_EQ(Slurp(cwd_ + "/SelFold.dat"), before);
}

// The keyboard walks the sections while their items show, and Return hands it to the items; the
// section last shown comes back, scrolled as it was, after a restart on this tab.
TEST_F(FavoritesTest, KeysWalkTheSectionsAndARestartShowsTheLastOneAgain) {
  StartWith({{kCyrillic1, {{"     A\r\nsummary", "/x/a.htm"}}},
             {kCyrillic2, {{"     B", "/x/b.htm"}, {"     C", "http://c/"}}},
             {"Web", {{"     D", "http://d/"}}}});
  ASSERT_TRUE(ActivateAndWait(F()));
  OpenFavouritesTab();
  CChoiceList* list = Page().sectionList();
  list->setFocus();
  const struct Step {
    int key;
    int row;
  } steps[] = {{Qt::Key_Down, 0}, {Qt::Key_Down, 1}, {Qt::Key_End, 2}, {Qt::Key_Home, 0}, {Qt::Key_Down, 1}};
  for (const Step& s : steps) {
    QKeyEvent press(QEvent::KeyPress, s.key, Qt::NoModifier);
    QApplication::sendEvent(list, &press);
    QApplication::processEvents();
    EXPECT_EQ(QApplication::focusWidget(), list) << s.key;
    EXPECT_EQ(On(F()).currentList(), s.row) << s.key;
    EXPECT_TRUE(Page().sectionSelected());
  }
  QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
  QApplication::sendEvent(list, &enter);
  QApplication::processEvents();
  EXPECT_EQ(QApplication::focusWidget(), &View());
  View().ScrollTo(7);
  ASSERT_EQ(View().scrollPos(), 7);
  Stop();

  Start();
  ASSERT_TRUE(WaitFor([&] { return On(F()).currentList() == 1; }));
  EXPECT_EQ(On(*frame_).currentTab(), kTabFavorites);
  EXPECT_FALSE(On(*frame_).issueMode());
  EXPECT_EQ(Page().sectionList()->currentRow(), 1);
  EXPECT_TRUE(Page().sectionSelected());
  EXPECT_EQ(View().scrollPos(), 7);
}

// Three windows started in one folder, each with the favourites as they were at its start. The
// one that adds through the article list leaves first; the one that changed nothing leaves next
// and writes nothing; the last adds its own to what the file holds by then.
TEST_F(FavoritesTest, WindowsInOneFolderKeepEachOthersFavourites) {
  const Flat start = {{"Web", {{"     B", "http://b/"}}}};
  StartWith(start);
  std::unique_ptr<CMainFrame> idle = std::move(frame_);
  Start();
  std::unique_ptr<CMainFrame> later = std::move(frame_);
  ASSERT_EQ(AddFavorite(later->favorites(), "Web", "     Later", "/later.htm").outcome,
            AddFavoriteResult::kAdded);

  Start();
  ShowIssue(2);
  answers.Then([&](QDialog& d) { TypeAndEnter(d, QStringLiteral("Избранное")); });
  RightPress(EntryPoint(2, kSecond));
  const Flat added = {{"Web", {{"     B", "http://b/"}}},
                      {kCyrillic1, {{"     Second article", Article(2, "a2.htm")}}}};
  ASSERT_EQ(Flatten(Store()), added);
  F().close();
  Stop();
  EXPECT_EQ(Slurp(cwd_ + "/SelFold.dat"), Serialized(added));

  idle->close();
  idle.reset();
  EXPECT_EQ(Slurp(cwd_ + "/SelFold.dat"), Serialized(added));

  later->close();
  later.reset();
  EXPECT_EQ(Slurp(cwd_ + "/SelFold.dat"),
            Serialized({{"Web", {{"     B", "http://b/"}, {"     Later", "/later.htm"}}},
                        {kCyrillic1, {{"     Second article", Article(2, "a2.htm")}}}}));
  EXPECT_EQ(answers.unexpected(), 0);
  EXPECT_TRUE(reporter_.entries.empty());
}

}  // namespace
}  // namespace periscans::testing
