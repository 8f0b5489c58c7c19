#include "core/favorites_edit.h"

#include <new>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/favorites_flat.h"

// Allocation failures on demand: while `gFailCountdown` is positive, each allocating step of
// AddFavorite counts it down and the one that brings it to zero fails with std::bad_alloc.
namespace {
int gFailCountdown = 0;

void FailOnCountdown() {
  if (gFailCountdown > 0 && --gFailCountdown == 0) {
    throw std::bad_alloc();
  }
}
}  // namespace

namespace periscans {
namespace {

using namespace std::string_literals;

using Flat = FlatFavorites;

// Every item of a store is Plain.
bool AllPlain(const FavoritesStore& store) {
  for (const auto& section : store.sections) {
    for (const auto& item : section.items) {
      if (item.state != Plain) {
        return false;
      }
    }
  }
  return true;
}

TEST(FavoritesEdit, AddFindsOrAppendsTheSectionByItsExactName) {
  struct Step {
    std::string section, title, link;
    AddFavoriteResult::Outcome outcome;
    int index;
    bool newSection;
  };
  // Applied in order to one store that starts empty.
  const Step steps[] = {
      {"Linux", "     A", "/j/a.htm", AddFavoriteResult::kAdded, 0, true},       // empty store
      {"Linux", "     B", "/j/b.htm", AddFavoriteResult::kAdded, 0, false},      // existing section
      {"linux", "     A", "/j/a.htm", AddFavoriteResult::kAdded, 1, true},       // other case: other section
      {"Linux", "     A", "/j/x.htm", AddFavoriteResult::kDuplicate, 0, false},  // same title
      {"Linux", "     a", "/j/a.htm", AddFavoriteResult::kAdded, 0, false},      // title case counts
      {"", "     A", "/j/a.htm", AddFavoriteResult::kAdded, 2, true},            // an empty name is a name
      {" Linux ", "     A", "/j/a.htm", AddFavoriteResult::kAdded, 3, true},     // spaces are kept
      {"", "     C", "http://x/", AddFavoriteResult::kAdded, 2, false},
  };
  FavoritesStore store;
  for (const Step& step : steps) {
    SCOPED_TRACE(step.section + "/" + step.title);
    const AddFavoriteResult r = AddFavorite(store, step.section, step.title, step.link);
    EXPECT_EQ(r.outcome, step.outcome);
    EXPECT_EQ(r.section, step.index);
    EXPECT_EQ(r.newSection, step.newSection);
  }
  const Flat expected = {
      {"Linux", {{"     A", "/j/a.htm"}, {"     B", "/j/b.htm"}, {"     a", "/j/a.htm"}}},
      {"linux", {{"     A", "/j/a.htm"}}},
      {"", {{"     A", "/j/a.htm"}, {"     C", "http://x/"}}},
      {" Linux ", {{"     A", "/j/a.htm"}}},
  };
  EXPECT_EQ(Flatten(store), expected);
  EXPECT_TRUE(AllPlain(store));
  EXPECT_EQ(FindSection(store, "linux"), 1);
  EXPECT_EQ(FindSection(store, "LINUX"), -1);
}

// Whatever the texts hold, what is added reads back from the file exactly as it is held, and the
// items after it are not disturbed.
TEST(FavoritesEdit, AddedTextsSurviveTheFile) {
  struct Case {
    std::string name, title, link, storedName, storedTitle, storedLink;
  };
  const Case cases[] = {
      {"N", "     Title\r\nSummary", "/a", "N", "     Title\r\nSummary", "/a"},
      {"N", "T\r\nline two\r\nline three", "/a", "N", "T\r\nline twoline three", "/a"},
      {"N", "T\r\n", "/a", "N", "T", "/a"},                 // an empty summary is no summary
      {"N", "\r\nT\r\n\r\nS", "/a", "N", "T\r\nS", "/a"},   // empty lines would end the title
      {"N", "a\rb\nc\0d"s, "/a", "N", "a b c d", "/a"},     // lone line ends and NUL
      {"a\r\nb", "T", "/x\ry\r\n", "a  b", "T", "/x y  "},  // names and links stay one line
      {"\xC8\xE7\xE1\xF0", "\xD1\xF2\xE0\xF2\xFC\xFF", "/\xEF", "\xC8\xE7\xE1\xF0",
       "\xD1\xF2\xE0\xF2\xFC\xFF", "/\xEF"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.title));
    FavoritesStore store;
    ASSERT_EQ(AddFavorite(store, c.name, c.title, c.link).outcome, AddFavoriteResult::kAdded);
    ASSERT_EQ(AddFavorite(store, "After", "     Next", "/next").outcome, AddFavoriteResult::kAdded);
    const Flat expected = {{c.storedName, {{c.storedTitle, c.storedLink}}},
                           {"After", {{"     Next", "/next"}}}};
    EXPECT_EQ(Flatten(store), expected);
    FavoritesStore reread;
    ASSERT_TRUE(reread.Parse(store.Serialize()).ok());
    EXPECT_EQ(Flatten(reread), expected);
    // The same article again is found as a duplicate in its stored form.
    EXPECT_EQ(AddFavorite(store, c.name, c.title, "/other").outcome, AddFavoriteResult::kDuplicate);
  }
}

TEST(FavoritesEdit, TitleWithoutTextIsNotAdded) {
  for (const std::string& title : {""s, "\r\n"s, "\r\n\r\n"s}) {
    FavoritesStore store;
    EXPECT_EQ(AddFavorite(store, "N", title, "/a").outcome, AddFavoriteResult::kEmpty);
    EXPECT_TRUE(store.sections.empty());
  }
}

TEST(FavoritesEdit, RunningOutOfMemoryChangesNothing) {
  const Flat before = {{"Linux", {{"     A", "/a"}, {"     B", "/b"}}}};
  struct Case {
    std::string section;
    const char* message;
  };
  const Case cases[] = {
      {"Linux", "AddFolder/AddMem/TSelected   i = 2  old = 2"},
      {"Web", "AddFolder/AddMem/TSelectedFolder   i = 1  old = 1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.section);
    // Fails the first, second, ... allocation until the operation needs no more.
    for (int failAt = 1;; ++failAt) {
      FavoritesStore store = MakeFavorites(before);
      gFailCountdown = failAt;
      SetFavoritesAllocationProbe(&FailOnCountdown);
      const AddFavoriteResult r = AddFavorite(store, c.section, "     New", "/new");
      SetFavoritesAllocationProbe(nullptr);
      const bool failed = gFailCountdown == 0;
      gFailCountdown = 0;
      if (!failed) {
        EXPECT_EQ(r.outcome, AddFavoriteResult::kAdded);
        EXPECT_GT(failAt, 1);
        break;
      }
      SCOPED_TRACE(failAt);
      EXPECT_EQ(r.outcome, AddFavoriteResult::kNoMemory);
      EXPECT_EQ(Flatten(store), before);
      // Before the section is known the message names the routine of a new section.
      if (r.message != "AddFolder/AddMem/TSelectedFolder   i = 0  old = 0") {
        EXPECT_EQ(r.message, c.message);
      }
    }
  }
}

TEST(FavoritesEdit, RemoveKeepsOrderAndDropsEmptiedSections) {
  const Flat start = {
      {"One", {{"a", "1"}, {"b", "2"}, {"c", "3"}}},
      {"Two", {{"d", "4"}}},
      {"Three", {{"e", "5"}}},
  };
  struct Case {
    int section, item;
    RemoveFavoriteResult result;
    Flat after;
  };
  const Case cases[] = {
      {0,
       1,
       {true, false},
       {{"One", {{"a", "1"}, {"c", "3"}}}, {"Two", {{"d", "4"}}}, {"Three", {{"e", "5"}}}}},
      {1, 0, {true, true}, {{"One", {{"a", "1"}, {"b", "2"}, {"c", "3"}}}, {"Three", {{"e", "5"}}}}},
      {2, 0, {true, true}, {{"One", {{"a", "1"}, {"b", "2"}, {"c", "3"}}}, {"Two", {{"d", "4"}}}}},
      {0, 3, {false, false}, start},
      {3, 0, {false, false}, start},
      {-1, 0, {false, false}, start},
      {0, -1, {false, false}, start},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.section) + "/" + std::to_string(c.item));
    FavoritesStore store = MakeFavorites(start);
    const RemoveFavoriteResult r = RemoveFavorite(store, c.section, c.item);
    EXPECT_EQ(r.removed, c.result.removed);
    EXPECT_EQ(r.sectionRemoved, c.result.sectionRemoved);
    EXPECT_EQ(Flatten(store), c.after);
  }

  // The only item of the only section leaves an empty store, which is saved as such.
  FavoritesStore store = MakeFavorites({{"Only", {{"x", "y"}}}});
  EXPECT_TRUE(RemoveFavorite(store, 0, 0).sectionRemoved);
  EXPECT_EQ(store.sectionCount(), 0);
  EXPECT_EQ(store.Serialize(), "\0\0\0\0"s);
}

TEST(FavoritesEdit, ClickedItemFollowsARemoval) {
  struct Case {
    int removed, clicked;
    bool noneClicked;
    int clickedAfter;
    bool noneAfter;
  };
  const Case cases[] = {
      {0, 2, false, 1, false},  // an earlier item went: the clicked one moved up
      {2, 2, false, 2, true},   // the clicked item itself went
      {3, 2, false, 2, false},  // a later item went
      {0, 2, true, 2, true},    // nothing clicked stays so
  };
  for (const Case& c : cases) {
    int clicked = c.clicked;
    bool none = c.noneClicked;
    AdjustClickedAfterRemove(c.removed, clicked, none);
    EXPECT_EQ(clicked, c.clickedAfter) << c.removed;
    EXPECT_EQ(none, c.noneAfter) << c.removed;
  }
}

}  // namespace
}  // namespace periscans
