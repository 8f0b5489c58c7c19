/*
 * Checks how the list view paints, takes presses and scrolls, and how log fonts and colour values
 * become Qt ones. A view test fills article slots or favourite sections, sets host.current and
 * calls Paint(), which lays out the entries and records their title rectangles. Presses are aimed
 * at those rectangles and the scroll limit follows from the layout, so both need a paint first.
 * The entries hold their own states, while the view keeps the state that the selected entry had
 * before. The pixel numbers assume a view 400 wide and 300 high.
 */
#include "ui/foliant_view.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QImage>
#include <string>
#include <utility>
#include <vector>

#include "foliant_view_fixture.h"
#include "ui/fonts.h"
#include "ui/modal_answer.h"

namespace periscans {
namespace {

TEST_F(FoliantViewTest, PaintsTitleBlocksInTheTextColumnAndRecordsTheirRectangles) {
  // The text up to the first line break is the title and the rest is the summary. Only the title's
  // rectangle is recorded in the entry.
  SetArticle(0, 0, "     First article\r\nA summary\r\nin two lines", "a1.htm");
  SetArticle(0, 1, "     Second article", "a2.htm");
  host.current = 0;
  const QImage image = Paint();

  const Rect first = Entry(0, 0).rect;
  const Rect second = Entry(0, 1).rect;
  EXPECT_EQ(first.left, 10);
  EXPECT_EQ(first.top, 10);
  // The column ends at 380, which leaves 7 pixels before the scroll bar at 400 - 13 = 387.
  EXPECT_EQ(first.right, 400 - 20);
  const int line = QFontMetrics(FontFromLogFont(host.fonts.elements[0].font)).height();
  EXPECT_GE(first.bottom - first.top, line);
  // The summary block and the 20-pixel gap lie between the two titles.
  EXPECT_GE(second.top - first.bottom, 20 + line);
  EXPECT_EQ(Entry(0, 2).rect.top, Entry(0, 2).rect.bottom);  // end mark: nothing to hit
  EXPECT_EQ(view.textMetrics().tmHeight, line);

  EXPECT_TRUE(HasColour(image, ToQRect(first), kTitleColour));
  // The summary has no rectangle of its own, so the search covers the full column, 10 to 380,
  // between the two titles.
  EXPECT_TRUE(HasColour(image, QRect(10, first.bottom, 370, second.top - first.bottom), kSummaryColour));
  EXPECT_TRUE(HasColour(image, ToQRect(second), kTitleColour));
  // Nothing is drawn into the scroll bar's strip.
  EXPECT_FALSE(HasColour(image, QRect(381, 0, 19, 300), kTitleColour));
  EXPECT_EQ(view.scrollBar().geometry(), QRect(400 - 13, 0, 13, 300));
}

TEST_F(FoliantViewTest, OnlyTitleBlocksAreHit) {
  SetArticle(0, 0, "     First\r\nits summary", "a1.htm");
  SetArticle(0, 1, "     Second", "a2.htm");
  host.current = 0;
  Paint();
  const Rect first = Entry(0, 0).rect;
  const Rect second = Entry(0, 1).rect;

  // The selection shows in the entry's state, and the host is told the index of the title that was
  // hit.
  Press(Inside(first));
  EXPECT_EQ(Entry(0, 0).state, Selected);
  EXPECT_EQ(host.pressed, std::vector<int>{0});

  // On the summary: nothing is selected and the selection goes.
  Press(QPoint(20, first.bottom + 2));
  EXPECT_EQ(Entry(0, 0).state, Plain);
  // In the gap before the next title, right of the text column, below the list.
  for (QPoint p :
       {QPoint(20, second.top - 1), QPoint(second.right, second.top + 1), QPoint(20, second.bottom + 5)}) {
    // The title is selected anew in each round, so that every miss has a selection to clear. The
    // second point lies at x = second.right, which shows that the right edge is outside the
    // rectangle.
    Press(Inside(second));
    Press(p);
    EXPECT_EQ(Entry(0, 1).state, Plain) << p.x() << "," << p.y();
  }
  // Misses add nothing to this list: the 0 is the first press, and the loop gave one 1 in each of
  // its three rounds.
  EXPECT_EQ(host.pressed, (std::vector<int>{0, 1, 1, 1}));

  DoubleClick(QPoint(20, first.bottom + 2));
  EXPECT_TRUE(host.opened.empty());
  DoubleClick(Inside(second));
  EXPECT_EQ(host.opened, (std::vector<std::pair<std::string, bool>>{{"a2.htm", true}}));
}

TEST_F(FoliantViewTest, FoundArticleShowsAsFoundAgainAfterAnotherIsSelected) {
  SetArticle(0, 0, "     Found article", "a1.htm", Found);
  SetArticle(0, 1, "     Other article", "a2.htm");
  host.current = 0;
  Paint();

  Press(Inside(Entry(0, 0).rect));
  // The first press saves Found and writes Selected over it. The second must not save that
  // Selected, or the Found colour could not come back later.
  Press(Inside(Entry(0, 0).rect));  // twice: the saved state survives
  EXPECT_EQ(Entry(0, 0).state, Selected);
  EXPECT_EQ(view.savedState(), Found);
  QImage image = Paint();
  EXPECT_TRUE(HasColour(image, ToQRect(Entry(0, 0).rect), kSelectedColour));

  Press(Inside(Entry(0, 1).rect));
  EXPECT_EQ(Entry(0, 0).state, Found);
  EXPECT_EQ(Entry(0, 1).state, Selected);
  // The newly selected article was Plain, and that replaces the saved Found once Found has been
  // written back to the first entry.
  EXPECT_EQ(view.savedState(), Plain);
  image = Paint();
  EXPECT_TRUE(HasColour(image, ToQRect(Entry(0, 0).rect), kFoundColour));
  EXPECT_FALSE(HasColour(image, ToQRect(Entry(0, 0).rect), kSelectedColour));
  EXPECT_TRUE(HasColour(image, ToQRect(Entry(0, 1).rect), kSelectedColour));
}

TEST_F(FoliantViewTest, HeadingIsDrawnAsASectionTitleWhateverItsState) {
  for (int32_t state : {Plain, Found, Selected}) {
    SetArticle(0, 0, "     Heading", "", state);
    SetArticle(0, 1, "     Article", "a.htm", state);
    host.current = 0;
    const QImage image = Paint();
    const QRect heading = ToQRect(Entry(0, 0).rect);
    EXPECT_TRUE(HasColour(image, heading, kSectionColour)) << state;
    // A heading ignores its state when painted, so none of the three article colours may show in
    // its rectangle, not even for Selected.
    for (uint32_t other : {kTitleColour, kFoundColour, kSelectedColour}) {
      EXPECT_FALSE(HasColour(image, heading, other)) << state;
    }
  }
}

// With all slots filled there is no end mark to stop at, so painting has to stop at the slot count
// itself.
TEST_F(FoliantViewTest, HundredFullSlotsAreAllDrawnWithoutAnEndMark) {
  for (int i = 0; i < kArticleSlots; ++i) {
    SetArticle(1, i, "     Article " + std::to_string(i), "a.htm");
  }
  host.current = 1;
  Paint();
  for (int i = 0; i < kArticleSlots; ++i) {
    const Rect r = Entry(1, i).rect;
    EXPECT_GT(r.bottom, r.top) << i;
    if (i > 0) {
      // Titles without a summary have no gap between them, so each one starts exactly where the
      // one before it ends.
      EXPECT_EQ(r.top, Entry(1, i - 1).rect.bottom) << i;
    }
  }
  // With nothing scrolled, the limit is the last title's top plus its bottom, not the height of
  // the list: a last title from 1990 to 2010 gives 4000.
  EXPECT_EQ(view.scrollLimit(), Entry(1, 99).rect.top + Entry(1, 99).rect.bottom);
  EXPECT_EQ(view.scrollBar().maximum(), view.scrollLimit());
}

class FoliantViewScrollTest : public FoliantViewTest {
 protected:
  // The paint has to come before the two values are read, as it sets the text metrics and the
  // limit. The limit is taken at offset zero and must exceed the 300-pixel view, or the tests
  // would have no room to scroll. A failed assertion here keeps the test body from running.
  void SetUp() override {
    FoliantViewTest::SetUp();
    for (int i = 0; i < 60; ++i) {
      SetArticle(0, i, "     Article " + std::to_string(i), "a.htm");
    }
    SetArticle(1, 0, "     Other issue", "b.htm");
    host.current = 0;
    Paint();
    step = view.textMetrics().tmHeight;
    ASSERT_GT(step, 0);
    limit = view.scrollLimit();
    ASSERT_GT(limit, 300);
  }
  int step = 0;
  int limit = 0;
};

TEST_F(FoliantViewScrollTest, LimitFallsByExactlyTheOffset) {
  view.OnVScroll(ScrollCode::PageDown, 0);
  const int offset = view.scrollPos();
  // A page is the view height less one line, so one line stays in sight: a step of 20 gives 280.
  EXPECT_EQ(offset, 300 - step);
  Paint();
  // The painted rectangles move up by the offset, so a plain top plus bottom of the last one would
  // fall by twice the offset. The limit must fall by it once: 2000 at an offset of 280 becomes
  // 1720.
  EXPECT_EQ(view.scrollLimit(), limit - offset);
  EXPECT_EQ(view.scrollBar().maximum(), limit - offset);
  EXPECT_EQ(Entry(0, 0).rect.top, 10 - offset);
}

TEST_F(FoliantViewScrollTest, StepsStopAtZeroAndAtTheLimit) {
  view.OnVScroll(ScrollCode::LineUp, 0);
  EXPECT_EQ(view.scrollPos(), 0);
  view.OnVScroll(ScrollCode::LineDown, 0);
  EXPECT_EQ(view.scrollPos(), step);
  EXPECT_EQ(view.scrollBar().value(), step);
  // One page back from one line down would give step - (300 - step), which is below zero, so the
  // offset stops at 0.
  view.OnVScroll(ScrollCode::PageUp, 0);
  EXPECT_EQ(view.scrollPos(), 0);
  // There is no paint between these calls, so the limit stays at its first value while the offset
  // runs up against it.
  for (int i = 0; i < 100; ++i) {
    view.OnVScroll(ScrollCode::PageDown, 0);
  }
  EXPECT_EQ(view.scrollPos(), limit);
  view.OnVScroll(ScrollCode::LineDown, 0);
  EXPECT_EQ(view.scrollPos(), limit);
  // The thumb is taken as it is, beyond the limit too.
  view.OnVScroll(ScrollCode::ThumbTrack, limit + 50);
  EXPECT_EQ(view.scrollPos(), limit + 50);
  // An unknown code leaves the offset alone and does not even pull it back within the limit.
  view.OnVScroll(ScrollCode::Other, 0);
  EXPECT_EQ(view.scrollPos(), limit + 50);
}

TEST_F(FoliantViewScrollTest, ScrollBarActionsMoveTheContentAndTheThumb) {
  view.scrollBar().triggerAction(QAbstractSlider::SliderSingleStepAdd);
  EXPECT_EQ(view.scrollPos(), step);
  EXPECT_EQ(view.scrollBar().value(), step);
  view.scrollBar().triggerAction(QAbstractSlider::SliderPageStepAdd);
  // One line and then one page come to step + (300 - step) = 300, whatever the font's height.
  EXPECT_EQ(view.scrollPos(), step + 300 - step);
  EXPECT_EQ(view.scrollBar().value(), 300);
  // Jumping to the minimum is not a supported action: the content stays and the thumb is put back
  // to 300.
  view.scrollBar().triggerAction(QAbstractSlider::SliderToMinimum);
  EXPECT_EQ(view.scrollPos(), 300);
  EXPECT_EQ(view.scrollBar().value(), 300);
  view.scrollBar().triggerAction(QAbstractSlider::SliderPageStepSub);
  view.scrollBar().triggerAction(QAbstractSlider::SliderPageStepSub);
  EXPECT_EQ(view.scrollPos(), 0);
}

TEST_F(FoliantViewScrollTest, KeysScrollWithoutMovingTheThumb) {
  Key(Qt::Key_Up);
  EXPECT_EQ(view.scrollPos(), 0);
  Key(Qt::Key_Down);
  EXPECT_EQ(view.scrollPos(), step);
  Key(Qt::Key_PageDown);
  EXPECT_EQ(view.scrollPos(), 300);
  Key(Qt::Key_Home);
  // Home, End and letter keys leave the offset at 300. Page Up then takes off 300 - step, which
  // leaves one step.
  Key(Qt::Key_End);
  Key(Qt::Key_A);
  EXPECT_EQ(view.scrollPos(), 300);
  Key(Qt::Key_PageUp);
  EXPECT_EQ(view.scrollPos(), step);
  EXPECT_EQ(view.scrollBar().value(), 0);
}

TEST_F(FoliantViewScrollTest, AnotherIndexResetsTheOffsetTheSameIndexKeepsIt) {
  view.OnVScroll(ScrollCode::PageDown, 0);
  const int offset = view.scrollPos();
  Paint();
  EXPECT_EQ(view.scrollPos(), offset);
  // The same index in the other mode keeps the offset too.
  host.favs.sections.push_back({"S", {{"     Item", "/tmp/i.htm", Plain, {}}}});
  // The switch to favourites keeps index 0. The reset compares indexes only, so a different list
  // under the same index does not trigger it.
  page.ShowIssues(false);
  host.current = 0;
  Paint();
  EXPECT_EQ(view.scrollPos(), offset);
  page.ShowIssues(true);

  // The reset happens in the paint that finds a new index. The last painted index is a static
  // member, so it is shared by all views.
  host.current = 1;
  Paint();
  EXPECT_EQ(view.scrollPos(), 0);
  EXPECT_EQ(view.scrollBar().value(), 0);
  EXPECT_EQ(Entry(1, 0).rect.top, 10);
  EXPECT_EQ(CFoliantView::lastPaintedIndex, 1);
}

TEST_F(FoliantViewScrollTest, NoCurrentListDrawsNothingAndKeepsTheRange) {
  // With index -1 a paint leaves the scroll range as it was, and presses of either button do
  // nothing, so the right one starts no timer.
  host.current = -1;
  const QImage image = Paint();
  EXPECT_EQ(view.scrollBar().maximum(), limit);
  EXPECT_FALSE(HasColour(image, QRect(0, 0, 400, 300), kTitleColour));
  Press(QPoint(20, 15));
  view.OnRButtonDown(QPoint(20, 15));
  EXPECT_TRUE(host.pressed.empty());
  EXPECT_FALSE(view.tickTimer().isActive());
}

TEST_F(FoliantViewTest, FavouritesOpenWithCompleteLinksAndSelectLikeIssues) {
  host.favs.sections.push_back(
      {"S", {{"     One\r\nsummary", "/data/one.htm", Found, {}}, {"     Two", "http://x/", Plain, {}}}});
  page.ShowIssues(false);
  host.current = 0;
  Paint();
  auto& items = host.favs.sections[0].items;
  DoubleClick(Inside(items[1].rect));
  // The flag is false for a favourite, whose link is complete, and true for an issue's article.
  EXPECT_EQ(host.opened, (std::vector<std::pair<std::string, bool>>{{"http://x/", false}}));
  EXPECT_EQ(items[1].state, Selected);
  Press(Inside(items[0].rect));
  EXPECT_EQ(items[0].state, Selected);
  EXPECT_EQ(items[1].state, Plain);
  EXPECT_EQ(view.savedState(), Found);
}

TEST_F(FoliantViewTest, RightPressesRestartOneSingleShotTimerWhoseTickSelectsNothing) {
  SetArticle(0, 0, "     Article", "a.htm");
  host.current = 0;
  Paint();
  Press(Inside(Entry(0, 0).rect));
  int ticks = 0;
  QObject::connect(&view.tickTimer(), &QTimer::timeout, [&] { ++ticks; });

  // Each press offers the article to a section; both offers are cancelled.
  ModalAnswerer answers;
  // The answers must be queued before the presses, because a right press opens a modal dialog that
  // waits for one.
  answers.Then([](QDialog& d) { d.reject(); }).Then([](QDialog& d) { d.reject(); });
  Press(Inside(Entry(0, 0).rect), Qt::RightButton);
  Press(Inside(Entry(0, 0).rect), Qt::RightButton);
  EXPECT_TRUE(view.tickTimer().isActive());
  EXPECT_TRUE(view.tickTimer().isSingleShot());
  EXPECT_EQ(view.tickTimer().interval(), CFoliantView::kTimerDelayMs);

  const QDeadlineTimer deadline(10000);
  while (view.tickTimer().isActive() && !deadline.hasExpired()) {
    QApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  // One more round of events would let a second tick show itself. The second press restarted the
  // timer, so only one tick may come.
  QApplication::processEvents();
  EXPECT_EQ(ticks, 1);
  EXPECT_FALSE(view.tickTimer().isActive());
  // The tick's own press carries no buttons: the selection stays.
  EXPECT_EQ(Entry(0, 0).state, Selected);
  EXPECT_EQ(host.pressed, std::vector<int>{0});
}

TEST_F(FoliantViewTest, PressWithoutButtonFlagsSelectsNothing) {
  SetArticle(0, 0, "     Article", "a.htm");
  host.current = 0;
  Paint();
  // The flags decide, not the call: the same point selects the article only when the left button's
  // flag is set.
  view.OnLButtonDown(0, Inside(Entry(0, 0).rect));
  EXPECT_EQ(Entry(0, 0).state, Plain);
  view.OnLButtonDown(CFoliantView::kLeftButtonFlag, Inside(Entry(0, 0).rect));
  EXPECT_EQ(Entry(0, 0).state, Selected);
}

TEST(Fonts, LogFontBecomesAPaintingFont) {
  LogFont lf;
  // A negative height is the size of the letters in pixels, so -15 becomes a pixel size of 15.
  lf.height = -15;
  lf.weight = 700;
  lf.italic = 1;
  lf.underline = 1;
  lf.strikeOut = 1;
  lf.pitchAndFamily = 0x22;
  lf.faceName = "DejaVu Serif";
  QFont font = FontFromLogFont(lf);
  EXPECT_EQ(font.pixelSize(), 15);
  EXPECT_EQ(font.weight(), QFont::Bold);
  EXPECT_TRUE(font.italic());
  EXPECT_TRUE(font.underline());
  EXPECT_TRUE(font.strikeOut());
  EXPECT_EQ(font.family(), QString("DejaVu Serif"));
  // The hint comes from the family bits of pitchAndFamily and not from the face name, which is a
  // serif one here.
  EXPECT_EQ(font.styleHint(), QFont::SansSerif);

  // A positive height is the cell height.
  lf.height = 20;
  lf.weight = 0;
  font = FontFromLogFont(lf);
  // The font size is fitted to a cell height, so a difference of one pixel is allowed for
  // rounding.
  EXPECT_NEAR(QFontMetrics(font).height(), 20, 1);
  EXPECT_EQ(font.weight(), QFont::Normal);

  const QString desktop = QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
  // These names stand for the desktop's general font, in either spelling.
  for (const char* face : {"MS Sans Serif", "Ms Sans Serif", ""}) {
    lf.faceName = face;
    EXPECT_EQ(FontFromLogFont(lf).family(), desktop) << face;
  }
}

TEST(Fonts, ColorRefIsBlueGreenRed) {
  EXPECT_EQ(ColorFromColorRef(0xC40000), QColor(0, 0, 0xC4));
  EXPECT_EQ(ColorFromColorRef(0x00C400), QColor(0, 0xC4, 0));
  EXPECT_EQ(ColorFromColorRef(0x0000C4), QColor(0xC4, 0, 0));
  // The lowest byte is red and the highest is ignored: 0xFF123456 gives red 0x56, green 0x34 and
  // blue 0x12.
  EXPECT_EQ(ColorFromColorRef(0xFF123456), QColor(0x56, 0x34, 0x12));
}

}  // namespace
}  // namespace periscans
