/*
 * Checks what assistive tools get from the article view: names, roles, states, rectangles and
 * actions of its entries, and the events sent when these change. The tests change the fake host's
 * data or send the view input, then read the answer through the view's root interface and from the
 * recorded events. Changes made directly in the catalogue are announced at the next paint, while
 * those made by keys or presses are announced at once. The record is therefore cleared just before
 * the step under test, and whole vectors are compared where the order and number of events matter.
 */
#include "ui/foliant_view_accessible.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "activate.h"
#include "foliant_view_fixture.h"
#include "platform/codepage.h"
#include "ui/favorites_dialogs.h"
#include "ui/modal_answer.h"
#include "ui/pages/favorites_dialogs_page.h"

namespace periscans {
namespace {

// An event as the view sent it. The child is the entry's index, or -1 when the event concerns the
// view itself.
struct Heard {
  QAccessible::Event type;
  int child;
  bool operator==(const Heard&) const = default;
};

// Found by argument-dependent lookup, so it has to stay in the namespace of Heard; with it
// GoogleTest prints a failed comparison as numbers.
std::ostream& operator<<(std::ostream& out, const Heard& h) {
  return out << "{" << static_cast<int>(h.type) << ", " << h.child << "}";
}

// An issue with a heading, a found article with a summary, a plain article and a found article
// that is selected; what the view announces is recorded.
class AccessibleViewTest : public FoliantViewTest {
 protected:
  // The order counts: the press needs the rectangle that the first paint stores, and the watcher
  // comes last so that nothing from the preparation is recorded. A failed assertion here keeps the
  // test body from running.
  void SetUp() override {
    FoliantViewTest::SetUp();
    host.cat.issues[0].displayName = Utf8ToCp1251("Домашний ПК 5");
    SetArticle(0, 0, Utf8ToCp1251("     Новости"), "");
    SetArticle(0, 1, "     Found article\r\nits summary\r\nin two lines", "a1.htm", Found);
    SetArticle(0, 2, "     Plain article", "a2.htm");
    SetArticle(0, 3, "     Found and selected", "a3.htm", Found);
    host.current = 0;
    Paint();
    // Makes entry 3 both the selected one and the keyboard's current one; the tests below start
    // from that.
    Press(Inside(Entry(0, 3).rect));
    Paint();
    list = QAccessible::queryAccessibleInterface(&view);
    ASSERT_NE(list, nullptr);
    WatchAnnouncements([this](QAccessibleEvent& event) {
      // Tests that open dialogs may cause events from other widgets; only those of the view are
      // kept.
      if (event.object() == &view) {
        heard.push_back({event.type(), event.child()});
      }
    });
  }
  // The watcher captures the fixture. `heard` is destroyed before the view in the base class, so
  // an event sent while the view goes away would otherwise reach a dead vector.
  void TearDown() override { WatchAnnouncements(nullptr); }

  // The view must be in the active window to hold the focus. The assertion leaves only this
  // helper; the calling test runs on after a failure.
  void Focus() {
    ActivateAndWait(view);
    view.setFocus();
    QApplication::processEvents();
    ASSERT_TRUE(view.hasFocus());
  }
  QString Text(int k, QAccessible::Text t) { return list->child(k)->text(t); }

  // Belongs to Qt's accessibility cache and must not be deleted here. It stays the same when
  // another list is shown; only its children are replaced.
  QAccessibleInterface* list = nullptr;
  std::vector<Heard> heard;
};

TEST_F(AccessibleViewTest, TheIssueIsAListOfItsEntries) {
  EXPECT_EQ(list->role(), QAccessible::List);
  EXPECT_EQ(list->text(QAccessible::Name), QStringLiteral("Домашний ПК 5"));
  ASSERT_EQ(list->childCount(), 4);  // the end mark is no entry
  EXPECT_EQ(list->child(4), nullptr);

  struct Expected {
    QString name;
    QAccessible::Role role;
    QString description;
    bool selected;
  };
  // The found mark comes first in the description and the summary follows it. Entry 3 keeps the
  // mark although its state in the catalogue is now Selected, because the view remembers the state
  // that the selection replaced.
  const std::vector<Expected> expected = {
      {QStringLiteral("Новости"), QAccessible::Heading, QString(), false},
      {QStringLiteral("Found article"), QAccessible::ListItem,
       QStringLiteral("найдено. its summaryin two lines"), false},
      {QStringLiteral("Plain article"), QAccessible::ListItem, QString(), false},
      {QStringLiteral("Found and selected"), QAccessible::ListItem, QStringLiteral("найдено"), true},
  };
  for (int k = 0; k < 4; ++k) {
    QAccessibleInterface* entry = list->child(k);
    ASSERT_NE(entry, nullptr) << k;
    EXPECT_TRUE(entry->isValid()) << k;
    EXPECT_EQ(entry->text(QAccessible::Name), expected[k].name) << k;
    EXPECT_EQ(entry->role(), expected[k].role) << k;
    EXPECT_EQ(entry->text(QAccessible::Description), expected[k].description) << k;
    const QAccessible::State state = entry->state();
    EXPECT_EQ(static_cast<bool>(state.selected), expected[k].selected) << k;
    EXPECT_TRUE(state.selectable) << k;
    // Entry 3 is the keyboard's current entry, but no entry counts as focused while the view
    // itself lacks the focus.
    EXPECT_FALSE(state.focused) << k;
    EXPECT_FALSE(state.offscreen) << k;

    EXPECT_EQ(entry->parent(), list) << k;
    EXPECT_EQ(list->indexOfChild(entry), k) << k;
    EXPECT_EQ(list->child(k), entry) << k;  // the same interface every time
    // The title block on the screen, and the point in it finds the entry.
    const Rect r = Entry(0, k).rect;
    // The right and bottom of Rect lie just outside the block, so their differences are the size:
    // top 10 and bottom 30 give 20 rows, 10 to 29. Building the QRect from two corners would make
    // it a pixel too large each way.
    const QRect onScreen(view.mapToGlobal(QPoint(r.left, r.top)), QSize(r.right - r.left, r.bottom - r.top));
    EXPECT_EQ(entry->rect(), onScreen) << k;
    EXPECT_EQ(list->childAt(onScreen.center().x(), onScreen.center().y()), entry) << k;
  }
  // Between the found article's title and the next one lies its summary: no entry there.
  const QPoint summary = view.mapToGlobal(QPoint(20, Entry(0, 1).rect.bottom + 2));
  EXPECT_EQ(list->childAt(summary.x(), summary.y()), nullptr);
}

TEST_F(AccessibleViewTest, ExtentsAreClippedToTheView) {
  // Slots 0 to 3 come from SetUp, so the list now has 60 entries, far more than the view's 300
  // pixels hold.
  for (int i = 4; i < 60; ++i) {
    SetArticle(0, i, "     Article " + std::to_string(i), "a.htm");
  }
  Paint();
  // The offset is still 0 here, so the entry's top equals its distance from the start of the list.
  // With a top of 40 the view scrolls to 43, and the next paint puts the entry at -3, cut by the
  // upper edge.
  view.OnVScroll(ScrollCode::ThumbTrack, Entry(0, 1).rect.top + 3);
  Paint();
  // Scrolled above the view, partly above it, below it.
  EXPECT_TRUE(list->child(0)->rect().isEmpty());
  EXPECT_TRUE(list->child(0)->state().offscreen);
  const QRect partly = list->child(1)->rect();
  EXPECT_EQ(partly.top(), view.mapToGlobal(QPoint(0, 0)).y());
  // QRect::bottom() is the last row inside, while Rect's bottom is the first one outside, hence
  // the 1 taken off.
  EXPECT_EQ(partly.bottom(), view.mapToGlobal(QPoint(0, Entry(0, 1).rect.bottom - 1)).y());
  EXPECT_TRUE(list->child(59)->rect().isEmpty());
  EXPECT_TRUE(list->child(59)->state().offscreen);
}

TEST_F(AccessibleViewTest, TheKeyboardsEntryIsFocusedAndEveryChangeIsAnnounced) {
  Focus();
  // The press made the selected entry the current one.
  EXPECT_EQ(list->focusChild(), list->child(3));
  // Drops whatever taking the focus announced.
  heard.clear();
  QKeyEvent up(QEvent::KeyPress, Qt::Key_Up, Qt::ControlModifier);
  // Delivered synchronously and compared without a paint, so the three events must come from the
  // key handling itself. The old entry is deselected before the new one is selected, and the focus
  // follows last.
  QApplication::sendEvent(&view, &up);
  EXPECT_EQ(heard,
            (std::vector<Heard>{
                {QAccessible::SelectionRemove, 3}, {QAccessible::Selection, 2}, {QAccessible::Focus, 2}}));
  EXPECT_EQ(list->focusChild(), list->child(2));
  EXPECT_TRUE(list->child(2)->state().focused);
  EXPECT_TRUE(list->child(2)->state().selected);
  EXPECT_FALSE(list->child(3)->state().focused);
  EXPECT_FALSE(list->child(3)->state().selected);
  EXPECT_EQ(list->child(3)->text(QAccessible::Description), QStringLiteral("найдено"));

  heard.clear();
  Press(Inside(Entry(0, 0).rect));
  EXPECT_EQ(heard,
            (std::vector<Heard>{
                {QAccessible::SelectionRemove, 2}, {QAccessible::Selection, 0}, {QAccessible::Focus, 0}}));
  // Pressing the selected entry again changes nothing to tell.
  heard.clear();
  Press(Inside(Entry(0, 0).rect));
  EXPECT_TRUE(heard.empty());
  // Coming back to the view tells which entry is current, after the view's own focus.
  view.clearFocus();
  // Only the focus is gone: the current entry is kept, which the event for entry 0 shows when the
  // view gets the focus back.
  EXPECT_EQ(list->focusChild(), nullptr);
  EXPECT_FALSE(list->child(0)->state().focused);
  heard.clear();
  view.setFocus();
  QApplication::processEvents();
  EXPECT_EQ(heard, (std::vector<Heard>{{QAccessible::Focus, 0}}));

  // Another list: the children are made anew and the change is told.
  QAccessibleInterface* before = list->child(0);
  // Taken while the interface still lives. After the next paint `before` may only be compared,
  // never dereferenced; the lookup of its id then gives null, which shows that the old child was
  // dropped.
  const QAccessible::Id beforeId = QAccessible::uniqueId(before);
  SetArticle(1, 0, "     Other", "b.htm");
  host.cat.issues[1].displayName = "Other issue";
  heard.clear();
  host.current = 1;
  Paint();
  // Both events are about the view, hence -1. No focus event follows, because the new list has no
  // current entry yet.
  EXPECT_EQ(heard, (std::vector<Heard>{{QAccessible::ObjectReorder, -1}, {QAccessible::NameChanged, -1}}));
  EXPECT_EQ(list->text(QAccessible::Name), QStringLiteral("Other issue"));
  EXPECT_EQ(list->childCount(), 1);
  EXPECT_EQ(list->focusChild(), nullptr);
  EXPECT_NE(list->child(0), before);
  EXPECT_EQ(QAccessible::accessibleInterface(beforeId), nullptr);
  EXPECT_EQ(list->child(0)->text(QAccessible::Name), QStringLiteral("Other"));
}

TEST_F(AccessibleViewTest, ActionsOpenSelectAndStartTheGesture) {
  QAccessibleActionInterface* actions = list->child(1)->actionInterface();
  ASSERT_NE(actions, nullptr);
  // The default action comes first.
  EXPECT_EQ(actions->actionNames().value(0), QAccessibleActionInterface::pressAction());
  // Gives the opening to compare with. The press at (5, 5) hits no entry and deselects, so the
  // action has to select entry 1 by itself.
  DoubleClick(Inside(Entry(0, 1).rect));
  Press(QPoint(5, 5));
  actions->doAction(QAccessibleActionInterface::pressAction());
  ASSERT_EQ(host.opened.size(), 2u);
  EXPECT_EQ(host.opened[1], host.opened[0]);
  EXPECT_EQ(Entry(0, 1).state, Selected);

  // Moves the selection along with the keyboard's entry, and entry 1 gets back the Found it had
  // before it was selected.
  list->child(2)->actionInterface()->doAction(QAccessibleActionInterface::setFocusAction());
  EXPECT_EQ(Entry(0, 2).state, Selected);
  EXPECT_EQ(Entry(0, 1).state, Found);
  EXPECT_EQ(view.keyboardEntry(), 2);

  // Show-menu offers the entry to a section, as a right press on it does.
  ModalAnswerer answers;
  // Queued before the action, because the dialog runs inside doAction(), which returns only after
  // it has closed.
  answers.Then([](QDialog& d) {
    const FavSectionDlgPage sections(d);
    sections.sectionBox()->setEditText(QStringLiteral("S"));
    sections.PressOk();
  });
  list->child(2)->actionInterface()->doAction(QAccessibleActionInterface::showMenuAction());
  EXPECT_EQ(answers.answered(), 1);
  ASSERT_EQ(host.favs.sections.size(), 1u);
  ASSERT_EQ(host.favs.sections[0].items.size(), 1u);
  EXPECT_EQ(host.favs.sections[0].items[0].title, "     Plain article");
}

// The search marks entries from its worker and the favourites gesture selects the entry it
// added: both are told as soon as the list shows them.
TEST_F(AccessibleViewTest, SearchMarksAndAddedFavouritesAreAnnounced) {
  heard.clear();
  // Written straight into the catalogue, so the view learns of it only when it paints. The second
  // paint below finds nothing new and stays silent.
  host.cat.issues[0].articles.SetState(2, Found);  // as the search marks it, from its worker
  Paint();
  EXPECT_EQ(heard, (std::vector<Heard>{{QAccessible::DescriptionChanged, 2}}));
  EXPECT_EQ(Text(2, QAccessible::Description), QStringLiteral("найдено"));
  heard.clear();
  Paint();
  EXPECT_TRUE(heard.empty());
  // Entry 1 was found since SetUp and entry 2 since the mark above. Both lose the mark, and one
  // paint tells them in the order of the list.
  host.cat.issues[0].articles.SetState(1, Plain);
  host.cat.issues[0].articles.SetState(2, Plain);
  Paint();
  EXPECT_EQ(heard,
            (std::vector<Heard>{{QAccessible::DescriptionChanged, 1}, {QAccessible::DescriptionChanged, 2}}));

  heard.clear();
  ModalAnswerer answers;
  answers.Then([](QDialog& d) {
    const FavSectionDlgPage sections(d);
    sections.sectionBox()->setEditText(QStringLiteral("S"));
    sections.PressOk();
  });
  list->child(1)->actionInterface()->doAction(QAccessibleActionInterface::showMenuAction());
  ASSERT_EQ(answers.answered(), 1);
  EXPECT_EQ(Entry(0, 1).state, Selected);
  // Only this event is looked for; which others the gesture causes, and in what order, is left
  // open.
  EXPECT_NE(std::find(heard.begin(), heard.end(), Heard{QAccessible::Selection, 1}), heard.end());
  EXPECT_TRUE(list->child(1)->state().selected);
}

TEST_F(AccessibleViewTest, AFavouritesSectionOrNothing) {
  host.favs.sections.push_back(
      {Utf8ToCp1251("Избранное раздел"),
       {{"     One\r\nsummary", "/data/one.htm", Plain, {}}, {"Two", "", Plain, {}}}});
  // From here on host.current counts favourites sections instead of issues.
  page.ShowIssues(false);
  host.current = 0;
  Paint();
  EXPECT_EQ(list->text(QAccessible::Name), QStringLiteral("Избранное раздел"));
  ASSERT_EQ(list->childCount(), 2);
  EXPECT_EQ(list->child(0)->text(QAccessible::Description), QStringLiteral("summary"));
  // An item without a link is no heading.
  EXPECT_EQ(list->child(1)->role(), QAccessible::ListItem);
  EXPECT_EQ(list->child(1)->text(QAccessible::Name), QStringLiteral("Two"));

  // No paint follows: the name and the children are taken from the host's current list at the
  // moment of asking.
  host.current = -1;
  EXPECT_EQ(list->text(QAccessible::Name), QString::fromUtf8(kEmptyListName));
  EXPECT_EQ(list->childCount(), 0);
  EXPECT_EQ(list->child(0), nullptr);
}

TEST_F(AccessibleViewTest, AHugeTitleIsNamedByItsStart) {
  std::string huge = "     ";
  // Five characters at a time, the loop ends at exactly 10485760.
  while (huge.size() < 10u * 1024 * 1024) {
    huge += "word ";
  }
  SetTitle(0, 2, huge);
  const QString name = Text(2, QAccessible::Name);
  // The leading spaces are gone and the length is still the full limit, so the limit counts what
  // is spoken, not what is stored.
  EXPECT_EQ(name.size(), static_cast<qsizetype>(kMaxSpokenLength));
  EXPECT_TRUE(name.startsWith(QStringLiteral("word word")));
}

}  // namespace
}  // namespace periscans
