/*
 * Drives the article view with keys, presses, the wheel, scroll commands and resizing, and checks
 * the current entry, the selection, the scroll offset, the focus frame and how much text is laid
 * out. Results are read from the view, from the catalogue through Entry(), and from what the fake
 * host recorded. Entry rectangles depend on the view's latest layout and offset, so tests paint or
 * process events before they rely on them. The count of laid-out blocks is cumulative, which is
 * why it is compared by its growth. The last test calls the text layout directly, without a view.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>
#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "activate.h"
#include "foliant_view_fixture.h"
#include "ui/favorites_dialogs.h"
#include "ui/foliant_view.h"
#include "ui/modal_answer.h"
#include "ui/pages/favorites_dialogs_page.h"

namespace periscans {
namespace {

using Opened = std::vector<std::pair<std::string, bool>>;

// A heading, a found article with a summary, a plain article.
class FoliantViewKeysTest : public FoliantViewTest {
 protected:
  // Leaves the view painted with nothing selected and no current entry, which is where the first
  // key of each test starts.
  void SetUp() override {
    FoliantViewTest::SetUp();
    SetArticle(0, 0, "     Section", "");
    SetArticle(0, 1, "     Found article\r\nits summary", "a1.htm", Found);
    SetArticle(0, 2, "     Plain article", "a2.htm");
    host.current = 0;
    Paint();
  }
  // Looks in issue 0 whichever list is on show and gives -1 when nothing is selected. A second
  // selected entry is reported as a failure and the scan goes on, so the last one is returned.
  int SelectedEntry() {
    int selected = -1;
    for (int k = 0; k < 3; ++k) {
      if (Entry(0, k).state == Selected) {
        EXPECT_EQ(selected, -1) << "two entries selected";
        selected = k;
      }
    }
    return selected;
  }
};

TEST_F(FoliantViewKeysTest, CursorKeysSelectAsAPressReturnOpensAsADoubleClick) {
  struct Step {
    int key;
    Qt::KeyboardModifiers modifiers;
    int cursor;     // the keyboard's current entry afterwards
    int selected;   // the one selected entry afterwards
    int32_t saved;  // the view's saved state afterwards
    Opened opened;  // everything opened so far
  };
  const Opened none;
  const Opened once{{"a1.htm", true}};
  const Opened twice{{"a1.htm", true}, {"a1.htm", true}};
  // The rows act on the same view in turn, each starting where the one before ended. On the way
  // down, entry 1 turns from Found to Selected and Found is saved; the next Down writes Found back
  // and saves the Plain of entry 2.
  const std::vector<Step> steps = {
      {Qt::Key_Return, Qt::NoModifier, -1, -1, Plain, none},  // no current entry: nothing to open
      {Qt::Key_Up, Qt::ControlModifier, 0, 0, Plain, none},   // from none, the first entry
      {Qt::Key_Down, Qt::ControlModifier, 1, 1, Found, none},
      {Qt::Key_Down, Qt::ControlModifier, 2, 2, Plain, none},  // the found one shows as found again
      {Qt::Key_Down, Qt::ControlModifier, 2, 2, Plain, none},  // the end mark is no entry
      {Qt::Key_Up, Qt::ControlModifier, 1, 1, Found, none},
      {Qt::Key_Return, Qt::NoModifier, 1, 1, Found, once},
      {Qt::Key_Enter, Qt::KeypadModifier, 1, 1, Found, twice},
      {Qt::Key_Up, Qt::ControlModifier, 0, 0, Plain, twice},
      {Qt::Key_Up, Qt::ControlModifier, 0, 0, Plain, twice},
  };
  for (size_t i = 0; i < steps.size(); ++i) {
    const Step& step = steps[i];
    Key(step.key, step.modifiers);
    EXPECT_EQ(view.keyboardEntry(), step.cursor) << "step " << i;
    EXPECT_EQ(SelectedEntry(), step.selected) << "step " << i;
    EXPECT_EQ(view.savedState(), step.saved) << "step " << i;
    EXPECT_EQ(host.opened, step.opened) << "step " << i;
  }
  EXPECT_EQ(Entry(0, 1).state, Found);
  // Each move and each opening told the frame which article was pressed.
  EXPECT_EQ(host.pressed, (std::vector<int>{0, 1, 2, 2, 1, 1, 1, 0, 0}));
  // Cursor keys do not scroll a list that fits.
  EXPECT_EQ(view.scrollPos(), 0);
}

// Without Ctrl the arrow keys move the offset by one text line. The current entry stays at 0, and
// the host hears only of the Ctrl+Down that chose it.
TEST_F(FoliantViewKeysTest, PlainScrollKeysStillScrollAndLeaveTheCursor) {
  Key(Qt::Key_Down, Qt::ControlModifier);
  const int step = view.textMetrics().tmHeight;
  Key(Qt::Key_Down);
  EXPECT_EQ(view.scrollPos(), step);
  Key(Qt::Key_Up);
  EXPECT_EQ(view.scrollPos(), 0);
  EXPECT_EQ(view.keyboardEntry(), 0);
  EXPECT_EQ(host.pressed, std::vector<int>{0});
}

// Answers the section dialog with `name`.
void ChooseSection(QDialog& dialog, const QString& name) {
  const FavSectionDlgPage sections(dialog);
  // A name that no section has yet creates one; the same name given again adds to that section.
  sections.sectionBox()->setEditText(name);
  sections.PressOk();
}

TEST_F(FoliantViewKeysTest, MenuKeysRunTheRightPressGestureOnTheCurrentEntry) {
  ModalAnswerer answers;
  const std::vector<std::pair<int, Qt::KeyboardModifiers>> keys = {{Qt::Key_F10, Qt::ShiftModifier},
                                                                   {Qt::Key_Menu, Qt::NoModifier}};
  // No current entry: no gesture.
  for (const auto& [key, modifiers] : keys) {
    Key(key, modifiers);
  }
  // A dialog would be counted in one of the two numbers, so a sum of 0 means that none was opened.
  EXPECT_EQ(answers.answered() + answers.unexpected(), 0);

  // Each key offers the current entry to a section.
  Key(Qt::Key_Down, Qt::ControlModifier);
  Key(Qt::Key_Down, Qt::ControlModifier);
  Key(Qt::Key_Down, Qt::ControlModifier);
  // Has to be queued before the key, since the key press returns only after the modal dialog has
  // closed.
  answers.Then([](QDialog& d) { ChooseSection(d, QStringLiteral("S")); });
  Key(Qt::Key_F10, Qt::ShiftModifier);
  EXPECT_TRUE(view.tickTimer().isActive());
  // Moves from entry 2 to entry 1, so the two keys add different articles, in the order checked
  // below.
  Key(Qt::Key_Up, Qt::ControlModifier);
  answers.Then([](QDialog& d) { ChooseSection(d, QStringLiteral("S")); });
  Key(Qt::Key_Menu);
  // F10 alone is not the gesture.
  Key(Qt::Key_F10);
  EXPECT_EQ(answers.answered(), 2);
  EXPECT_EQ(answers.unexpected(), 0);
  ASSERT_EQ(host.favs.sections.size(), 1u);
  ASSERT_EQ(host.favs.sections[0].items.size(), 2u);
  EXPECT_EQ(host.favs.sections[0].items[0].title, "     Plain article");
  EXPECT_EQ(host.favs.sections[0].items[1].title, "     Found article\r\nits summary");

  // In a favourites section the gesture offers to delete the current item.
  page.ShowIssues(false);
  // Now an index into the favourites sections: this is section S with the two items just added.
  host.current = 0;
  Paint();
  Key(Qt::Key_Down, Qt::ControlModifier);
  Key(Qt::Key_Down, Qt::ControlModifier);
  answers.Then([](QDialog& d) { d.accept(); });
  Key(Qt::Key_Menu);
  EXPECT_EQ(answers.answered(), 3);
  // The second Down reached item 1. The section still holds item 0, so it is not reported as
  // removed.
  EXPECT_EQ(host.removed, (std::vector<std::pair<int, bool>>{{1, false}}));
  ASSERT_EQ(host.favs.sections[0].items.size(), 1u);
  EXPECT_EQ(host.favs.sections[0].items[0].title, "     Plain article");
}

TEST_F(FoliantViewKeysTest, PressMovesTheCursorAndAnotherListDropsIt) {
  // The press sets the current entry too, so the Up that follows goes from 2 to 1.
  Press(Inside(Entry(0, 2).rect));
  EXPECT_EQ(view.keyboardEntry(), 2);
  Key(Qt::Key_Up, Qt::ControlModifier);
  EXPECT_EQ(SelectedEntry(), 1);
  // A press on no entry deselects and leaves the cursor where it was.
  Press(QPoint(5, 5));
  EXPECT_EQ(SelectedEntry(), -1);
  EXPECT_EQ(view.keyboardEntry(), 1);

  SetArticle(1, 0, "     Other issue", "b.htm");
  host.current = 1;
  EXPECT_EQ(view.keyboardEntry(), -1);  // before any paint
  // Starts at the first entry of the new list, not next to entry 1 of the old one.
  Key(Qt::Key_Down, Qt::ControlModifier);
  EXPECT_EQ(Entry(1, 0).state, Selected);
  EXPECT_EQ(view.keyboardEntry(), 0);
}

TEST_F(FoliantViewKeysTest, TabLeavesTheView) {
  QWidget box;
  // Qt's tab order follows the order in which the children are created, so the view must be made
  // between the two line edits. The box owns all of them.
  auto* layout = new QVBoxLayout(&box);
  auto* before = new QLineEdit(&box);
  auto* inBox = new CFoliantView(host, &box);
  auto* after = new QLineEdit(&box);
  layout->addWidget(before);
  layout->addWidget(inBox);
  layout->addWidget(after);
  box.show();
  inBox->setFocus();
  // focusWidget() tells which child has the focus within the box, so the box need not be the
  // active window.
  ASSERT_EQ(box.focusWidget(), inBox);
  QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
  QApplication::sendEvent(inBox, &tab);
  EXPECT_EQ(box.focusWidget(), after);
  inBox->setFocus();
  QKeyEvent backtab(QEvent::KeyPress, Qt::Key_Backtab, Qt::ShiftModifier);
  QApplication::sendEvent(inBox, &backtab);
  EXPECT_EQ(box.focusWidget(), before);
}

TEST_F(FoliantViewKeysTest, FocusedViewFramesTheCurrentEntryWithADottedRectangle) {
  ActivateAndWait(view);
  view.setFocus();
  ASSERT_TRUE(view.hasFocus());
  const QRgb cue = view.palette().color(QPalette::Text).rgb();
  // Counts the pixels of row y that have the cue colour, from `from` up to but not including `to`.
  // The mask leaves alpha out of the comparison.
  auto edgeDots = [&](const QImage& image, int y, int from, int to) {
    int dots = 0;
    for (int x = from; x < to; ++x) {
      dots += (image.pixel(x, y) & 0xFFFFFF) == (cue & 0xFFFFFF) ? 1 : 0;
    }
    return dots;
  };
  // No current entry: the text area is framed.
  QImage image = Paint();
  // Row 2 carries the upper edge of the frame around the text area. Dots on every other pixel of
  // these 378 would make about 189, so 50 leaves ample room.
  EXPECT_GT(edgeDots(image, 2, 2, 380), 50);

  Key(Qt::Key_Down, Qt::ControlModifier);
  Key(Qt::Key_Down, Qt::ControlModifier);
  image = Paint();
  const Rect r = Entry(0, 1).rect;
  // Dotted: about every other pixel of the top edge.
  const int dots = edgeDots(image, r.top, r.left, r.right);
  // For an entry 360 pixels wide about 180 dots are expected and the bounds are 90 and 270; a
  // solid line with 360 fails, and so does a bare edge with 0.
  EXPECT_GT(dots, (r.right - r.left) / 4);
  EXPECT_LT(dots, (r.right - r.left) * 3 / 4);
  // The frame around the text area gives way to the one around the current entry.
  EXPECT_EQ(edgeDots(image, 2, 2, 380), 0);

  view.clearFocus();
  image = Paint();
  EXPECT_EQ(edgeDots(image, r.top, r.left, r.right), 0);
}

// Sixty one-line titles, several times the height of the view, so there is always something to
// scroll.
class FoliantViewLongListTest : public FoliantViewTest {
 protected:
  void SetUp() override {
    FoliantViewTest::SetUp();
    for (int i = 0; i < 60; ++i) {
      SetArticle(0, i, "     Article " + std::to_string(i), "a.htm");
    }
    host.current = 0;
    Paint();
    step = view.textMetrics().tmHeight;
    // With a step of 0 the offsets expected below would hold even if nothing scrolled.
    ASSERT_GT(step, 0);
  }
  int step = 0;
};

TEST_F(FoliantViewLongListTest, TheCurrentEntryIsScrolledIntoView) {
  // The first Down goes from no entry to entry 0, so 40 of them end at 39, and 39 Ups lead back to
  // 0.
  for (int k = 0; k < 40; ++k) {
    Key(Qt::Key_Down, Qt::ControlModifier);
    Paint();
    const Rect r = Entry(0, view.keyboardEntry()).rect;
    EXPECT_GE(r.top, 0) << k;
    // 300 is the height the fixture gives the view.
    EXPECT_LE(r.bottom, 300) << k;
    EXPECT_EQ(view.scrollBar().value(), view.scrollPos()) << k;
  }
  EXPECT_EQ(view.keyboardEntry(), 39);
  EXPECT_GT(view.scrollPos(), 0);
  for (int k = 0; k < 39; ++k) {
    Key(Qt::Key_Up, Qt::ControlModifier);
    Paint();
    EXPECT_GE(Entry(0, view.keyboardEntry()).rect.top, 0) << k;
  }
  // Back at the first entry, with the margin above it.
  EXPECT_EQ(view.scrollPos(), 0);
}

TEST_F(FoliantViewLongListTest, WheelScrollsThreeLinesANotch) {
  // Taken from the application's setting, so the test holds where it is not three.
  const int lines = QApplication::wheelScrollLines();
  // Qt counts 120 units to a notch, and a negative delta scrolls down.
  Wheel(-120);
  EXPECT_EQ(view.scrollPos(), lines * step);
  EXPECT_EQ(view.scrollBar().value(), lines * step);
  // A fine wheel adds up to notches.
  Wheel(40);
  // 40 and 40 make 80, less than a notch, so the offset stays; the third 40 completes 120 and
  // scrolls back up.
  Wheel(40);
  EXPECT_EQ(view.scrollPos(), lines * step);
  Wheel(40);
  EXPECT_EQ(view.scrollPos(), 0);
  Wheel(120);
  EXPECT_EQ(view.scrollPos(), 0);
  const int limit = view.scrollLimit();
  // Far more notches than the list needs; the offset has to stop exactly at the limit.
  for (int i = 0; i < 200; ++i) {
    Wheel(-120);
  }
  EXPECT_EQ(view.scrollPos(), limit);
}

TEST_F(FoliantViewLongListTest, ResizingClampsTheOffsetToTheLimit) {
  const int limit = view.scrollLimit();
  // Tracking the thumb may go past the limit, which gives the resize an offset to correct. The
  // taller view also lowers the limit itself.
  view.OnVScroll(ScrollCode::ThumbTrack, limit + 200);
  ASSERT_EQ(view.scrollPos(), limit + 200);
  view.resize(400, 500);
  QApplication::processEvents();
  EXPECT_LE(view.scrollPos(), view.scrollLimit());
  EXPECT_EQ(view.scrollBar().value(), view.scrollPos());
}

TEST_F(FoliantViewTest, WiderViewRewrapsAndClampsTheOffset) {
  const std::string words(" word word word word word word word word word word word word", 61);
  for (int i = 0; i < 30; ++i) {
    SetArticle(0, i, "     " + std::to_string(i) + words + words, "a.htm");
  }
  host.current = 0;
  Paint();
  // Goes to the end of the list, where a shorter layout would leave the offset beyond its limit.
  for (int i = 0; i < 100; ++i) {
    view.OnVScroll(ScrollCode::PageDown, 0);
    Paint();
  }
  const int narrowHeight = Entry(0, 0).rect.bottom - Entry(0, 0).rect.top;
  view.resize(1600, 300);
  QApplication::processEvents();
  // Read before any paint: the resize alone has to wrap the titles again into fewer lines and pull
  // the offset back.
  EXPECT_LT(Entry(0, 0).rect.bottom - Entry(0, 0).rect.top, narrowHeight);
  EXPECT_LE(view.scrollPos(), view.scrollLimit());
  Paint();
  EXPECT_LE(view.scrollPos(), view.scrollLimit());
}

TEST_F(FoliantViewTest, LayoutIsKeptUntilTextWidthFontOrElementChanges) {
  SetArticle(0, 0, "     First\r\nsummary", "a1.htm");
  SetArticle(0, 1, "     Second", "a2.htm");
  host.current = 0;
  Paint();
  const auto built = [&] { return view.layout().blocksLaidOut(); };
  int count = built();
  EXPECT_EQ(count, 4);  // two titles and a summary; the end mark's empty text too is a block
  struct Change {
    const char* what;
    std::function<void()> apply;
    int blocks;  // laid out again by the next paint
  };
  // The order matters, as each change stays in force for the next ones. A selection draws one
  // title in another font, so one block is redone; a changed text costs its title and summary;
  // another width or any font redoes all four, while a lower view keeps the width and costs
  // nothing.
  const std::vector<Change> changes = {
      {"nothing", [] {}, 0},
      {"a scroll", [&] { view.OnVScroll(ScrollCode::LineDown, 0); }, 0},
      {"a lower view", [&] { view.resize(400, 200); }, 0},
      {"a selection", [&] { Press(Inside(Entry(0, 1).rect)); }, 1},
      {"a text", [&] { SetTitle(0, 0, "     Changed\r\nsummary"); }, 2},
      {"a wider view", [&] { view.resize(500, 200); }, 4},
      {"a font", [&] { host.fonts.elements[FontSet::kSummary].font.height = -20; }, 4},
  };
  for (const Change& change : changes) {
    change.apply();
    // Delivers a pending resize first, so that its cost falls to this change and not the next.
    QApplication::processEvents();
    Paint();
    EXPECT_EQ(built() - count, change.blocks) << change.what;
    count = built();
  }
}

TEST_F(FoliantViewTest, TenMegabyteTitleIsLaidOutOnceAndOnlyAsFarAsAScreenShows) {
  std::string huge = "     ";
  while (huge.size() < 10u * 1024 * 1024) {
    huge += "word ";
  }
  SetArticle(0, 0, huge, "big.htm");
  SetArticle(0, 1, "     After", "after.htm");
  host.current = 0;
  Paint();
  const int built = view.layout().blocksLaidOut();
  int tallest = 0;
  for (const QScreen* screen : QGuiApplication::screens()) {
    tallest = std::max(tallest, screen->geometry().height());
  }
  // The title is cut at the height of the tallest screen, or at the view's 300 pixels if that is
  // more, with up to two lines over. However tall the window gets on that screen, the text still
  // fills it.
  const Rect big = Entry(0, 0).rect;
  EXPECT_GE(big.bottom - big.top, std::max(tallest, 300));
  EXPECT_LE(big.bottom - big.top, std::max(tallest, 300) + 2 * view.textMetrics().tmHeight);
  EXPECT_EQ(Entry(0, 1).rect.top, big.bottom);

  // Neither painting nor scrolling may lay the big title out again; the count at the end would
  // show it.
  for (int i = 0; i < 3; ++i) {
    Paint();
    view.OnVScroll(ScrollCode::LineDown, 0);
  }
  // No paint may come between the two gestures: it would lay out the big title in the font of the
  // selected element and raise the count.
  DoubleClick(Inside(Entry(0, 0).rect));
  Press(Inside(Entry(0, 1).rect));
  Paint();
  EXPECT_EQ(host.opened, (Opened{{"big.htm", true}}));
  EXPECT_EQ(Entry(0, 1).state, Selected);
  // The first entry went back to its element before the paint; only the second one's title was
  // laid out again.
  EXPECT_EQ(view.layout().blocksLaidOut(), built + 1);
}

TEST(TextBlock, LaysOutOnlyWhatFitsTheHeightAndBreaksLongWords) {
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setPixelSize(14);
  const int line = QFontMetrics(font).height();
  std::string huge;
  while (huge.size() < 10u * 1024 * 1024) {
    huge += "word ";
  }
  // The last two arguments are the line width and the height at which the layout may stop, both in
  // pixels.
  const TextBlock big = TextBlock::LayOut(huge, font, 370, 600);
  EXPECT_GE(big.height(), 600);
  EXPECT_LE(big.height(), 600 + 2 * line);
  EXPECT_GT(big.laidOutLength(), 1000);
  // Of more than ten million characters only those that fill 600 pixels are worked through, so the
  // cost depends on the height and not on the text.
  EXPECT_LT(big.laidOutLength(), 100000);

  // A word longer than the line goes on in the next lines.
  const TextBlock word = TextBlock::LayOut(std::string(2000, 'x') + " end", font, 100, 100000);
  // Ten lines would need 200 letters in each 100 pixels, so more than ten prove that the word was
  // broken.
  EXPECT_GT(word.height(), 10 * line);
  // 2000 letters and the four characters of " end": the height limit is never reached, so the
  // whole text is laid out.
  EXPECT_EQ(word.laidOutLength(), 2004);

  const TextBlock one = TextBlock::LayOut("Short title", font, 370, 600);
  EXPECT_GE(one.height(), line);
  EXPECT_LT(one.height(), 2 * line);
  EXPECT_EQ(one.laidOutLength(), 11);
  EXPECT_EQ(TextBlock::LayOut("", font, 370, 600).height(), 0);
  // No room at all: still one character a line, and the height limit holds.
  const TextBlock narrow = TextBlock::LayOut(std::string(500, 'y'), font, 0, 200);
  // One character a line would make 500 lines; the layout ends soon after 200 pixels instead.
  EXPECT_GE(narrow.height(), 200);
  EXPECT_LE(narrow.height(), 200 + 2 * line);
}

}  // namespace
}  // namespace periscans
