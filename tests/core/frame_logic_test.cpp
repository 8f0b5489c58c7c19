/*
 * Pins down the frame's decisions as plain function calls, with no window needed: what to open for
 * a selection, how a tab change moves the indices, how wide the left pane starts, how the recent
 * list is kept and where a stored window lands. Larger sets of inputs are tables whose rows name
 * themselves on failure. Tab switching changes two integers by reference around a callback, so
 * those tests read the integers inside the callback to check the order of steps.
 */
#include "core/frame_logic.h"

#include <gtest/gtest.h>

#include <limits>

namespace periscans {
namespace {

// Two issues: issue 0 with two articles, issue 1 with none; one favourites section with one item.
struct ReadFixture {
  Catalogue cat;
  FavoritesStore favorites;
  ReadFixture() {
    cat.issues.resize(2);
    // The count is stored apart from the vector, so it has to change together with the resize
    // above.
    cat.issueCount = 2;
    cat.issues[0].articles.SetTitle(0, "     a");
    cat.issues[0].articles.SetLink(0, "art/a1.htm");
    cat.issues[0].articles.SetTitle(1, "     b");
    cat.issues[0].articles.SetLink(1, "art/b1.htm");
    favorites.sections.push_back({"s", {FavoritesItem{"t", "/x/fav.htm", Plain, {}}}});
  }
};

TEST(ChooseReadTarget, Cases) {
  struct Case {
    const char* name;
    // An issue index when issueMode is true, a favourites section index otherwise; the same 0
    // therefore gives different targets in different rows.
    int currentIndex;
    bool issueMode;
    bool noArticleSelected;
    int curArticle;
    // An empty link with true means the start page, while nullopt means there is nothing to open,
    // so the two must stay distinct. The flag is true for issue targets and false for favourites.
    std::optional<ReadTarget> want;
  };
  const Case cases[] = {
      {"issue chosen, nothing clicked: start page", 0, true, true, 0, ReadTarget{"", true}},
      {"no issue, nothing clicked: start page of none", -1, true, true, 7, ReadTarget{"", true}},
      {"article clicked", 0, true, false, 1, ReadTarget{"art/b1.htm", true}},
      {"clicked index beyond the end mark", 0, true, false, 2, std::nullopt},
      {"negative clicked index", 0, true, false, -1, std::nullopt},
      {"issue without articles", 1, true, false, 0, std::nullopt},
      {"no issue after the Search tab", -1, true, false, 0, std::nullopt},
      {"favourite clicked", 0, false, false, 0, ReadTarget{"/x/fav.htm", false}},
      {"section chosen, nothing clicked: nothing", 0, false, true, 0, std::nullopt},
      {"section index out of range", 1, false, false, 0, std::nullopt},
      {"item index out of range", 0, false, false, 1, std::nullopt},
  };
  for (const Case& c : cases) {
    // A fresh fixture for each row keeps one case from affecting the next.
    ReadFixture f;
    EXPECT_EQ(
        ChooseReadTarget(f.cat, f.favorites, c.currentIndex, c.issueMode, c.noArticleSelected, c.curArticle),
        c.want)
        << c.name;
  }
}

TEST(SwitchTab, ContentsFavoritesContentsRestoresTheIssue) {
  int current = 5, saved = -1;
  SwitchTab(kTabFavorites, current, saved, [] {});
  EXPECT_EQ(saved, 5);
  current = 2;  // the Favourites page chose section 2
  SwitchTab(kTabContents, current, saved, [] {});
  EXPECT_EQ(current, 5);
}

TEST(SwitchTab, SearchClearsAndKeepsTheSavedIndex) {
  int current = 5, saved = -1;
  SwitchTab(kTabSearch, current, saved, [] {});
  EXPECT_EQ(current, -1);
  EXPECT_EQ(saved, -1);
  // Search did not save the 5, so returning to Contents restores the -1 that was still saved.
  SwitchTab(kTabContents, current, saved, [] {});
  EXPECT_EQ(current, -1);
}

TEST(SwitchTab, PagesSeeTheIndexAtTheirCreation) {
  int current = 4, saved = 1;
  // -2 equals no index used here, so the first check fails if the callback never runs.
  int seen = -2;
  SwitchTab(kTabContents, current, saved, [&] { seen = current; });
  EXPECT_EQ(seen, 1);  // restored before the Contents page initialises
  current = 3;
  SwitchTab(kTabSearch, current, saved, [&] { seen = current; });
  EXPECT_EQ(seen, 3);  // cleared only after the Search page exists
  current = 6;
  SwitchTab(kTabFavorites, current, saved, [&] { seen = saved; });
  EXPECT_EQ(seen, 1);  // saved only after the Favourites page exists
  EXPECT_EQ(saved, 6);
}

TEST(InitialLeftWidth, Cases) {
  EXPECT_EQ(InitialLeftWidth(900, 3.0), 300);
  // 901 / 2.0 is 450.5; the fraction is dropped.
  EXPECT_EQ(InitialLeftWidth(901, 2.0), 450);
  EXPECT_EQ(InitialLeftWidth(900, 1.0), 450);  // not above 1: 2.0
  EXPECT_EQ(InitialLeftWidth(900, -4.0), 450);
  // NaN compares false with everything, so it ends up with the 2.0 fallback like the ratios that
  // are not above 1.
  EXPECT_EQ(InitialLeftWidth(900, std::numeric_limits<double>::quiet_NaN()), 450);
  EXPECT_EQ(InitialLeftWidth(900, 1e9), 0);
  EXPECT_EQ(InitialLeftWidth(0, 2.0), 0);
  // Both panes keep their least width.
  EXPECT_EQ(InitialLeftWidth(900, 1e308, 100), 100);
  // The quotient is just under 900, which would leave the right pane nothing; it is capped at 900
  // - 100 = 800.
  EXPECT_EQ(InitialLeftWidth(900, 1.0000001, 100), 800);
  EXPECT_EQ(InitialLeftWidth(900, 3.0, 100), 300);
  EXPECT_EQ(InitialLeftWidth(150, 1e308, 100), 75);  // too narrow for two: half each
}

TEST(AddRecentFile, NewestFirstFourAtMostNoDuplicates) {
  std::vector<std::string> files;
  for (const char* f : {"/a", "/b", "/c", "/d", "/e"}) {
    AddRecentFile(files, f);
  }
  // The fifth file pushes out "/a", the oldest.
  EXPECT_EQ(files, (std::vector<std::string>{"/e", "/d", "/c", "/b"}));
  // Adding a listed file moves it to the front, so the list stays at four and "/b" is not lost.
  AddRecentFile(files, "/c");
  EXPECT_EQ(files, (std::vector<std::string>{"/c", "/e", "/d", "/b"}));
}

}  // namespace
}  // namespace periscans

namespace periscans {
namespace {

TEST(FitIntoScreens, StoredPlacementsComeOntoAScreenAsItIsNow) {
  const ScreenRect laptop{0, 0, 1280, 800};
  // Starts at x 1280, exactly where the first screen ends, so a window can lie across both.
  const ScreenRect right{1280, 0, 1920, 1080};
  const FrameMargins none;
  // Left, top, right and bottom: on the 1280x800 screen they leave 1280 - 4 - 4 = 1272 by 800 - 30
  // - 4 = 766, starting at (4, 30).
  const FrameMargins title{4, 30, 4, 4};
  const struct Case {
    const char* what;
    ScreenRect window;
    std::vector<ScreenRect> screens;
    FrameMargins frame;
    // Size is kept where it fits and only the position moves: the far-off window gets x = 1280 +
    // 1920 - 640 = 2560 and y = 1080 - 480 = 600. The one across both screens covers 280 columns
    // of the first and 720 of the second, so it goes to x 1280.
    ScreenRect expected;
  } cases[] = {
      {"fits: stays exactly", {100, 50, 640, 480}, {laptop}, none, {100, 50, 640, 480}},
      {"stored on 1920x1080, shown on 1280x800", {0, 0, 1920, 1080}, {laptop}, none, {0, 0, 1280, 800}},
      {"larger and shifted", {300, 200, 1900, 1000}, {laptop}, none, {0, 0, 1280, 800}},
      {"frame kept inside too", {0, 0, 1920, 1080}, {laptop}, title, {4, 30, 1272, 766}},
      {"below the screen: moved up", {100, 700, 640, 480}, {laptop}, none, {100, 320, 640, 480}},
      {"far off: onto the nearest screen",
       {5000, 4000, 640, 480},
       {laptop, right},
       none,
       {2560, 600, 640, 480}},
      {"negative, off every screen", {-32000, -32000, 640, 480}, {laptop, right}, none, {0, 0, 640, 480}},
      {"on the second screen: stays", {1400, 100, 800, 600}, {laptop, right}, none, {1400, 100, 800, 600}},
      {"across both: onto the one it covers most",
       {1000, 100, 1000, 600},
       {laptop, right},
       none,
       {1280, 100, 1000, 600}},
      {"too tall for the second screen", {1400, 0, 800, 2000}, {laptop, right}, none, {1400, 0, 800, 1080}},
      {"a sliver on a screen counts as off it", {1270, 100, 640, 480}, {laptop}, none, {640, 100, 640, 480}},
      {"no screens: unchanged", {5000, 4000, 640, 480}, {}, none, {5000, 4000, 640, 480}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FitIntoScreens(c.window, c.screens, c.frame), c.expected) << c.what;
  }
}

}  // namespace
}  // namespace periscans
