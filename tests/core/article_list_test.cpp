/*
 * Checks how a list of articles or favourites is laid out, pressed, named and scrolled. An issue
 * is walked through a ShownIssue, layout stores a rectangle in each entry of that walk, and a
 * press looks its point up in such rectangles; favourites go the same way as a plain span of
 * items. A recorder or a callback with fixed heights stands in for drawing, so positions can be
 * worked out by hand. The layout tests share one ShownIssue and walk the same issue again to read
 * the rectangles back.
 */
#include "core/article_list.h"

#include <gtest/gtest.h>

#include <functional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace periscans {
namespace {

// The first CR LF pair ends the title, and later CR and LF bytes are dropped without a space, so
// "one" and "two" become "onetwo". A pair at the very start gives no summary, while "T" with
// nothing after its pair has an empty one.
TEST(SplitTitle, SplitsAtTheFirstPairAndJoinsTheSummaryLines) {
  struct Case {
    std::string text, title;
    bool hasSummary;
    std::string summary;
  };
  const std::vector<Case> cases = {
      {"     Title", "     Title", false, ""},
      {"", "", false, ""},
      {"\r\nnot a summary", "", false, ""},
      {"T\r\none\r\ntwo\r\n", "T", true, "onetwo"},
      {"T\r\n", "T", true, ""},
      {"T\rx\ny", "T\rx\ny", false, ""},
      {"T\r\na\rb\nc", "T", true, "abc"},
  };
  for (const Case& c : cases) {
    const TitleParts parts = SplitTitle(c.text);
    EXPECT_EQ(parts.title, c.title) << c.text;
    EXPECT_EQ(parts.hasSummary, c.hasSummary) << c.text;
    EXPECT_EQ(parts.summary, c.summary) << c.text;
  }
}

// In issue mode an empty link decides alone. Otherwise the state does, and 7 is shown like
// Selected, so an unexpected value still gets an element.
TEST(TitleElement, HeadingsOfAnIssueAreSectionTitlesWhateverTheirState) {
  struct Case {
    int32_t state;
    bool issueMode;
    std::string link;
    FontSet::Element element;
  };
  const std::vector<Case> cases = {
      {Plain, true, "a.htm", FontSet::kArticleTitle},     {Found, true, "a.htm", FontSet::kFoundTitle},
      {Selected, true, "a.htm", FontSet::kSelectedTitle}, {7, true, "a.htm", FontSet::kSelectedTitle},
      {Plain, true, "", FontSet::kSectionTitle},          {Found, true, "", FontSet::kSectionTitle},
      {Selected, true, "", FontSet::kSectionTitle},       {Found, false, "", FontSet::kFoundTitle},
      {Plain, false, "", FontSet::kArticleTitle},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TitleElement(c.state, c.issueMode, c.link), c.element)
        << c.state << " " << c.issueMode << " '" << c.link << "'";
  }
}

struct DrawCall {
  FontSet::Element element;
  std::string text;
  Rect box;
};

// Every non-empty text is one 15-pixel line; an empty one draws nothing.
struct RecordingDraw {
  std::vector<DrawCall> calls;
  // The callback holds a pointer to this recorder, so the recorder has to outlive it. Calls add up
  // when several layouts use the same one.
  DrawBlockFn fn() {
    return [this](FontSet::Element e, const std::string& text, const Rect& box) {
      calls.push_back({e, text, box});
      return text.empty() ? 0 : 15;
    };
  }
};

const Rect kClient{0, 0, 300, 200};

// Slot 0 has no link and is a heading, marked Found to show that headings ignore the mark. Slot 3
// stays empty and ends the walk, which makes 4 entries.
IssueRecord SampleIssue() {
  IssueRecord issue;
  issue.articles.Set(0, "     Section", "", Found);
  issue.articles.Set(1, "     First\r\nits summary", "a1.htm", Plain);
  issue.articles.Set(2, "     Second", "a2.htm", Found);
  return issue;
}

// The issue's walk as a list on show keeps it, rectangles included.
ShownIssue shown;
// Calling this again on an unchanged issue gives the same entries with the rectangles the layout
// stored, which is how the tests read results.
std::span<ShownArticle> Walk(IssueRecord& issue) {
  return shown.Refresh(issue);
}

TEST(LayOutList, StacksTitlesAndSummariesAndKeepsOnlyTitleRectangles) {
  IssueRecord issue = SampleIssue();
  RecordingDraw draw;
  const int32_t limit = LayOutList(Walk(issue), true, kClient, 0, draw.fn());

  ASSERT_EQ(draw.calls.size(), 5u);  // three titles, one summary, the end mark
  EXPECT_EQ(draw.calls[0].element, FontSet::kSectionTitle);
  EXPECT_EQ(draw.calls[1].element, FontSet::kArticleTitle);
  EXPECT_EQ(draw.calls[2].element, FontSet::kSummary);
  EXPECT_EQ(draw.calls[2].text, "its summary");
  EXPECT_EQ(draw.calls[3].element, FontSet::kFoundTitle);
  EXPECT_EQ(draw.calls[4].element, FontSet::kSectionTitle);  // the end mark
  EXPECT_EQ(draw.calls[4].text, "");

  // The box offered and the rectangle kept differ in the bottom edge: 200 is the client's, 25 is
  // the top 10 plus the 15-pixel line. The sides are 10 and 300 - 20 = 280.
  EXPECT_EQ(draw.calls[0].box, (Rect{10, 10, 280, 200}));
  EXPECT_EQ(Walk(issue)[0].rect, (Rect{10, 10, 280, 25}));
  EXPECT_EQ(Walk(issue)[1].rect, (Rect{10, 25, 280, 40}));
  EXPECT_EQ(draw.calls[2].box, (Rect{10, 40, 280, 200}));   // the summary follows its title
  EXPECT_EQ(Walk(issue)[2].rect, (Rect{10, 75, 280, 90}));  // after a 20-pixel gap
  EXPECT_EQ(Walk(issue)[3].rect, (Rect{10, 90, 280, 90}));  // the end mark holds no point
  // The last block starts at 90 and the content is 90 high.
  EXPECT_EQ(limit, 180);
}

TEST(PlaceList, GivesEachEntryItsIndexAndTitleElementAndKeepsTheLayoutRules) {
  IssueRecord issue = SampleIssue();
  std::vector<std::pair<size_t, FontSet::Element>> calls;
  // The callback returns the title's height, whether there is a summary, and the summary's height.
  // Entry 3 is the end mark and takes no room.
  const int32_t limit =
      PlaceList(Walk(issue), true, kClient, 5, [&](size_t k, FontSet::Element e, const Rect&) {
        calls.emplace_back(k, e);
        // Twenty-pixel titles; the first entry has a 7-pixel summary.
        return EntryHeights{k == 3 ? 0 : 20, k == 0, k == 0 ? 7 : 0};
      });
  EXPECT_EQ(calls, (std::vector<std::pair<size_t, FontSet::Element>>{{0, FontSet::kSectionTitle},
                                                                     {1, FontSet::kArticleTitle},
                                                                     {2, FontSet::kFoundTitle},
                                                                     {3, FontSet::kSectionTitle}}));
  // The offset 5 moves the start from 10 to 5. The first title ends at 25, its summary at 32, and
  // the gap of 20 puts the next title at 52.
  EXPECT_EQ(Walk(issue)[0].rect, (Rect{10, 5, 280, 25}));
  EXPECT_EQ(Walk(issue)[1].rect, (Rect{10, 52, 280, 72}));  // after the summary and its gap
  EXPECT_EQ(Walk(issue)[3].rect, (Rect{10, 92, 280, 92}));
  // The limit is the top of the last block as scrolled, 92, plus the height of the content
  // unscrolled, 92 + 5 = 97.
  EXPECT_EQ(limit, 92 + 97);
}

TEST(LayOutList, LimitFallsByTheOffsetWhenScrolledDown) {
  IssueRecord issue = SampleIssue();
  RecordingDraw draw;
  const int32_t atTop = LayOutList(Walk(issue), true, kClient, 0, draw.fn());
  const int32_t scrolled = LayOutList(Walk(issue), true, kClient, 37, draw.fn());
  // Scrolling moves the last block's top from 90 to 53 and leaves the content height at 90, so the
  // limit goes from 180 to 143.
  EXPECT_EQ(atTop - scrolled, 37);
  EXPECT_EQ(Walk(issue)[0].rect, (Rect{10, -27, 280, -12}));
}

// With all 100 slots used there is no empty one to serve as the end mark, so the last article is
// the last block: it runs from 1495 to 1510 and the limit is 3005.
TEST(LayOutList, FullIssueIsDrawnToTheLastSlotWithoutAnEndMark) {
  IssueRecord issue;
  for (int i = 0; i < kArticleSlots; ++i) {
    issue.articles.Set(static_cast<size_t>(i), "     A" + std::to_string(i), "a.htm", Plain);
  }
  RecordingDraw draw;
  const int32_t limit = LayOutList(Walk(issue), true, kClient, 0, draw.fn());
  ASSERT_EQ(draw.calls.size(), 100u);
  for (const DrawCall& call : draw.calls) {
    EXPECT_EQ(call.element, FontSet::kArticleTitle);
  }
  EXPECT_EQ(Walk(issue)[99].rect, (Rect{10, 10 + 99 * 15, 280, 10 + 100 * 15}));
  EXPECT_EQ(limit, (10 + 99 * 15) + (10 + 100 * 15));
}

TEST(LayOutList, EmptyIssueProcessesOnlyItsEndMarkAndEmptySectionNothing) {
  IssueRecord issue;
  RecordingDraw draw;
  // The end mark stands at 10 with no height, so the limit is 10 + 10 = 20. The favourites section
  // below has no entry at all and gives 0.
  EXPECT_EQ(LayOutList(Walk(issue), true, kClient, 0, draw.fn()), 20);
  ASSERT_EQ(draw.calls.size(), 1u);
  EXPECT_EQ(draw.calls[0].element, FontSet::kSectionTitle);

  std::vector<FavoritesItem> none;
  RecordingDraw drawNone;
  EXPECT_EQ(LayOutList(std::span<FavoritesItem>(none), false, kClient, 0, drawNone.fn()), 0);
  EXPECT_TRUE(drawNone.calls.empty());
}

TEST(LayOutList, FavouritesWithoutLinksAreNotHeadings) {
  std::vector<FavoritesItem> items = {{"     Item", "", Found, {}}};
  RecordingDraw draw;
  LayOutList(std::span<FavoritesItem>(items), false, kClient, 0, draw.fn());
  ASSERT_EQ(draw.calls.size(), 1u);
  EXPECT_EQ(draw.calls[0].element, FontSet::kFoundTitle);
}

// Three entries stacked 20 pixels apart with a summary-sized hole after the first.
std::vector<FavoritesItem> PressItems() {
  // A rectangle holds its top and left edges but not its bottom and right ones, so b and c can
  // meet at 80 without sharing a point.
  return {{"a", "x", Found, {10, 10, 280, 30}},
          {"b", "y", Plain, {10, 60, 280, 80}},
          {"c", "z", Plain, {10, 80, 280, 100}}};
}

TEST(PressList, SelectsTheHitEntryAndGivesThePreviousOneItsSavedState) {
  auto items = PressItems();
  std::span<FavoritesItem> list(items);
  std::vector<int> pressed;

  // The returned value is the state the entry had before it was selected. The caller passes it to
  // the next press, which gives it back to the entry left behind; otherwise a found title would
  // lose its mark.
  int32_t saved = PressList(list, 20, 15, Plain, &pressed);
  EXPECT_EQ(saved, Found);
  EXPECT_EQ(items[0].state, Selected);
  EXPECT_EQ(pressed, std::vector<int>{0});

  // The selected entry again: still selected, still remembered as found.
  saved = PressList(list, 20, 29, saved, &pressed);
  // The entry is already Selected, so the value passed in comes back instead of its state;
  // returning Selected would lose Found for good.
  EXPECT_EQ(saved, Found);
  EXPECT_EQ(items[0].state, Selected);

  // Another one: the first shows as found again.
  saved = PressList(list, 10, 60, saved, &pressed);
  EXPECT_EQ(saved, Plain);
  EXPECT_EQ(items[0].state, Found);
  EXPECT_EQ(items[1].state, Selected);
  EXPECT_EQ(pressed, (std::vector<int>{0, 0, 1}));
}

TEST(PressList, PressOutsideEveryTitleDeselects) {
  struct Case {
    int32_t x, y;
  };
  // In the hole below the first title, on a bottom edge, on a right edge, left of the column.
  for (const Case& c : std::vector<Case>{{20, 45}, {20, 100}, {280, 70}, {9, 70}}) {
    auto items = PressItems();
    items[1].state = Selected;
    std::vector<int> pressed;
    // The miss gives b the passed Found and returns Plain, as no entry is left whose state needs
    // remembering.
    EXPECT_EQ(PressList(std::span<FavoritesItem>(items), c.x, c.y, Found, &pressed), Plain);
    EXPECT_EQ(items[1].state, Found) << c.x << "," << c.y;
    EXPECT_TRUE(pressed.empty());
  }
}

TEST(PressList, EveryOtherSelectedEntryGetsTheSavedState) {
  auto items = PressItems();
  items[0].state = Selected;
  items[2].state = Selected;
  EXPECT_EQ(PressList(std::span<FavoritesItem>(items), 20, 70, Found, nullptr), Plain);
  EXPECT_EQ(items[0].state, Found);
  EXPECT_EQ(items[1].state, Selected);
  EXPECT_EQ(items[2].state, Found);
}

TEST(PressEntry, SelectsByIndexWithTheRulesOfAPress) {
  auto items = PressItems();  // a Found, b Plain, c Plain
  std::span<FavoritesItem> list(items);
  int32_t saved = PressEntry(list, 0, Plain);
  EXPECT_EQ(saved, Found);
  EXPECT_EQ(items[0].state, Selected);
  saved = PressEntry(list, 0, saved);  // again: still remembered as found
  EXPECT_EQ(saved, Found);
  saved = PressEntry(list, 2, saved);
  EXPECT_EQ(saved, Plain);
  EXPECT_EQ(items[0].state, Found);
  EXPECT_EQ(items[2].state, Selected);
  // An entry that takes no room is reached all the same; an index outside the list deselects.
  items[1].rect = Rect{};
  // Here c gets back Plain, the value returned when it was selected. Index 7 below lies past the
  // three items and acts like a press on empty space.
  saved = PressEntry(list, 1, saved);
  EXPECT_EQ(items[1].state, Selected);
  EXPECT_EQ(items[2].state, Plain);
  EXPECT_EQ(PressEntry(list, 7, saved), Plain);
  EXPECT_EQ(items[1].state, Plain);
}

TEST(ReachableCount, EntriesBeforeTheEndMarkOrEveryItem) {
  IssueRecord issue = SampleIssue();
  EXPECT_EQ(ReachableCount(Walk(issue), true), 3);
  IssueRecord empty;
  EXPECT_EQ(ReachableCount(Walk(empty), true), 0);
  IssueRecord full;
  for (size_t k = 0; k < kArticleSlots; ++k) {
    full.articles.SetTitle(k, "     A");
  }
  EXPECT_EQ(ReachableCount(Walk(full), true), kArticleSlots);
  std::vector<FavoritesItem> items = {{"a", "x", Plain, {}}, {"", "y", Plain, {}}};
  // An empty title ends an issue's walk but not a favourites section, so both items count.
  EXPECT_EQ(ReachableCount(std::span<FavoritesItem>(items), false), 2);
}

TEST(EntryName, TitleLineWithoutLeadingSpacesAndTheSummaryCut) {
  struct Case {
    std::string text, name, summary;
  };
  // The limit of 10 is counted after the leading spaces are dropped; trailing spaces stay. A title
  // line of spaces alone still lets the summary through, unlike an empty one.
  const std::vector<Case> cases = {
      {"     Title", "Title", ""},
      {"     Title  \r\nsum\r\nmary", "Title  ", "summary"},
      {"\r\nnot a summary", "", ""},
      {"   \r\nx", "", "x"},
      {"", "", ""},
      {"     0123456789ABCDEF\r\n0123456789ABCDEF", "0123456789", "0123456789"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(EntryName(c.text, 10), c.name) << c.text;
    EXPECT_EQ(EntrySummary(c.text, 10), c.summary) << c.text;
  }
}

TEST(ScrollToShow, MovesAsLittleAsShowsTheBlock) {
  struct Case {
    int32_t pos, top, bottom, expected;
  };
  // A view 100 high.
  const std::vector<Case> cases = {
      {50, 10, 30, 50},   // in view
      {50, 80, 100, 50},  // touching the bottom edge
      {50, 90, 110, 60},  // below: to the bottom edge
      {50, -15, 5, 35},   // above: to the top edge
      {50, 40, 200, 90},  // taller than the view: to the top edge
      {5, -20, 0, 0},     // never below 0
  };
  for (const Case& c : cases) {
    // Top and bottom are measured from the view's current top edge, so the shift is added to the
    // position: 50 + (110 - 100) = 60 for a block below, 50 - 15 = 35 for one above, and 5 - 20 is
    // held at 0.
    EXPECT_EQ(ScrollToShow(c.pos, c.top, c.bottom, 100), c.expected)
        << c.pos << " " << c.top << " " << c.bottom;
  }
}

TEST(HitEntries, FindsEveryEntryHoldingThePoint) {
  auto items = PressItems();
  items[2].rect = items[1].rect;
  EXPECT_EQ(HitEntries(std::span<FavoritesItem>(items), 11, 61), (std::vector<int>{1, 2}));
  EXPECT_TRUE(HitEntries(std::span<FavoritesItem>(items), 11, 40).empty());
}

// The list keeps the rectangles of the issue it shows while that issue's slots stay the ones
// shown; the texts and marks are always the catalogue's own.
TEST(ShownIssue, KeepsRectanglesOfTheSameSlotsAndReadsTextsAndMarksThrough) {
  Catalogue catalogue;
  catalogue.issues.push_back(SampleIssue());
  catalogue.issues.push_back(SampleIssue());
  ShownIssue list;
  std::span<ShownArticle> walk = list.Refresh(catalogue.issues[0]);
  ASSERT_EQ(walk.size(), 4u);
  EXPECT_EQ(walk[1].title, "     First\r\nits summary");
  EXPECT_EQ(walk[1].link, "a1.htm");
  EXPECT_EQ(walk[3].title, "");
  walk[1].rect = Rect{1, 2, 3, 4};
  walk[1].state = Selected;  // written through to the catalogue
  EXPECT_EQ(catalogue.issues[0].articles.State(1), Selected);
  catalogue.issues[0].articles.SetState(2, Plain);  // read through from it
  walk = list.Refresh(catalogue.issues[0]);
  EXPECT_EQ(walk[2].state, Plain);
  EXPECT_EQ(walk[1].rect, (Rect{1, 2, 3, 4}));

  struct Case {
    std::string name;
    std::function<void()> change;
    size_t issue;
  };
  const std::vector<Case> cases = {
      {"another issue", [] {}, 1},
      {"slots stored anew", [&] { catalogue.issues[0].articles.SetTitle(2, "     Changed"); }, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The rectangle is set before the change so that the next Refresh has something to drop. In
    // the second case this call also turns the list back from issue 1 to issue 0.
    list.Refresh(catalogue.issues[0])[1].rect = Rect{1, 2, 3, 4};
    c.change();
    walk = list.Refresh(catalogue.issues[c.issue]);
    for (const ShownArticle& entry : walk) {
      EXPECT_EQ(entry.rect, Rect{});
    }
    EXPECT_EQ(walk[2].title, c.issue == 0 ? "     Changed" : "     Second");
  }
}

TEST(VisitCurrentList, IssueWalkOrFavouritesSectionOrNothing) {
  Catalogue catalogue;
  catalogue.issues.resize(2);
  catalogue.issues[1].articles.SetTitle(0, "     A");
  FavoritesStore favorites;
  favorites.sections.push_back({"S", {{"t", "l", Plain, {}}, {"u", "m", Plain, {}}}});

  // No list here has 99 entries, so finding that value again shows that the callback was not run.
  size_t seen = 99;
  auto count = [&](auto entries) { seen = entries.size(); };
  EXPECT_FALSE(VisitCurrentList(catalogue, favorites, -1, true, shown, count));
  EXPECT_TRUE(VisitCurrentList(catalogue, favorites, 1, true, shown, count));
  EXPECT_EQ(seen, 2u);  // the article and the end mark
  EXPECT_FALSE(VisitCurrentList(catalogue, favorites, 1, false, shown, count));  // no section 1
  EXPECT_TRUE(VisitCurrentList(catalogue, favorites, 0, false, shown, count));
  EXPECT_EQ(seen, 2u);
  seen = 99;
  EXPECT_FALSE(VisitCurrentList(catalogue, favorites, 2, true, shown, count));
  EXPECT_EQ(seen, 99u);
}

TEST(ScrollTarget, StepsStopAtZeroAndTheLimitThumbIsTakenAsItIs) {
  struct Case {
    ScrollCode code;
    int32_t pos, thumb, expected;
  };
  // limit 100, step 16, page 84
  const std::vector<Case> cases = {
      {ScrollCode::LineUp, 0, 0, 0},         {ScrollCode::LineUp, 10, 0, 0},
      {ScrollCode::LineUp, 40, 0, 24},       {ScrollCode::LineDown, 40, 0, 56},
      {ScrollCode::LineDown, 90, 0, 100},    {ScrollCode::PageUp, 50, 0, 0},
      {ScrollCode::PageUp, 90, 0, 6},        {ScrollCode::PageDown, 10, 0, 94},
      {ScrollCode::PageDown, 20, 0, 100},    {ScrollCode::ThumbTrack, 20, 250, 250},
      {ScrollCode::ThumbPosition, 20, 7, 7}, {ScrollCode::Other, 33, 0, 33},
  };
  // Steps are held between 0 and the limit: LineDown from 90 gives 106, cut to 100, and PageUp
  // from 90 gives 90 - 84 = 6. A thumb position is returned unchanged, even 250, and Other leaves
  // the position as it is.
  for (const Case& c : cases) {
    EXPECT_EQ(ScrollTarget(c.code, c.pos, 100, 16, 84, c.thumb), c.expected)
        << static_cast<int>(c.code) << " from " << c.pos;
  }
}

}  // namespace
}  // namespace periscans
