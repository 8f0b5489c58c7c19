#include "core/catalogue.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <random>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "core/contents.h"

namespace periscans {
namespace {

// What a slot holds, as a plain fixed array would keep it.
struct Model {
  std::string title, link;
  int32_t state = Plain;
};

// Slots written in any order and read back through every access path agree with a plain array of
// 100, and the issue's walk always lies inside the stored slots.
TEST(ArticleSlots, BehaveLikeAFixedArrayOfHundred) {
  std::mt19937 rng(5);
  for (int round = 0; round < 200; ++round) {
    IssueRecord issue;
    std::array<Model, kArticleSlots> model;
    const int writes = static_cast<int>(rng() % 12);
    for (int w = 0; w < writes; ++w) {
      // Mostly the next slots in order, sometimes anywhere (tests and odd callers do that).
      const size_t slot = rng() % 4 == 0 ? rng() % kArticleSlots : rng() % 6;
      const std::string text = std::to_string(rng() % 3 == 0 ? 0 : rng());
      switch (rng() % 3) {
        case 0:
          issue.articles.SetTitle(slot, text == "0" ? "" : "     " + text);
          model[slot].title = text == "0" ? "" : "     " + text;
          break;
        case 1:
          issue.articles.SetLink(slot, text);
          model[slot].link = text;
          break;
        default:
          issue.articles.SetState(slot, Found);
          model[slot].state = Found;
          break;
      }
    }
    int count = 0;
    while (count < kArticleSlots && !model[count].title.empty()) {
      ++count;
    }
    ASSERT_EQ(issue.ArticleCount(), count);
    ASSERT_EQ(issue.WalkCount(), count < kArticleSlots ? count + 1 : kArticleSlots);
    ASSERT_LE(static_cast<size_t>(issue.WalkCount()), issue.articles.stored());
    const IssueRecord& read = issue;
    for (size_t k = 0; k < read.articles.size(); ++k) {
      ASSERT_EQ(read.articles[k].title, model[k].title) << k;
      ASSERT_EQ(read.articles.Title(k), model[k].title) << k;
      ASSERT_EQ(read.articles.at(k).link, model[k].link) << k;
      ASSERT_EQ(read.articles.Link(k), model[k].link) << k;
      ASSERT_EQ(read.articles[k].state, model[k].state) << k;
      ASSERT_EQ(read.articles.State(k), model[k].state) << k;
    }
    // A copy reads the same and owns its own texts and marks.
    IssueRecord copy = issue;
    issue.articles.SetState(0, Selected);
    issue.articles.SetTitle(1, "     changed");
    for (size_t k = 0; k < copy.articles.size(); ++k) {
      ASSERT_EQ(copy.articles.Title(k), model[k].title) << k;
      ASSERT_EQ(copy.articles.Link(k), model[k].link) << k;
      ASSERT_EQ(copy.articles.State(k), model[k].state) << k;
    }
    EXPECT_THROW((void)read.articles.at(kArticleSlots), std::out_of_range);
  }
}

// Empty slots cost nothing: a fresh issue and a parsed one keep only the entries, the end mark and
// a spare slot, and reading, marking or resetting never stores more.
TEST(ArticleSlots, StoreOnlyTheSlotsInUse) {
  Catalogue cat;
  cat.issues.resize(3);
  cat.issueCount = 3;
  EXPECT_EQ(cat.issues[0].articles.stored(), 2U);
  const auto line = [](int k) {
    return "<li><a href=\"a" + std::to_string(k) + ".htm\">T" + std::to_string(k) + "</a></li>\n";
  };
  std::string three, hundred;
  for (int k = 0; k < 3; ++k) {
    three += line(k);
  }
  three += "<li><a href=\"stray.htm\"></a></li>\n";  // the end mark keeps this link
  for (int k = 0; k < 120; ++k) {
    hundred += line(k);
  }
  ParseContents(three, &cat.issues[1]);
  ParseContents(hundred, &cat.issues[2]);
  EXPECT_EQ(cat.issues[1].articles.stored(), 5U);
  EXPECT_EQ(cat.issues[1].articles[3].link, "stray.htm");
  EXPECT_EQ(cat.issues[2].articles.stored(), 100U);

  for (IssueRecord& issue : cat.issues) {
    const void* before = issue.articles.data();
    const size_t stored = issue.articles.stored();
    for (int j = 0; j < issue.WalkCount(); ++j) {
      issue.articles.SetState(j, Found);
      StateRef mark = issue.articles.Mark(j);
      mark = Selected;
      EXPECT_EQ(issue.articles.State(j), Selected);
    }
    const IssueRecord& read = issue;
    for (int j = 0; j < kArticleSlots; ++j) {
      (void)read.articles[j].title.size();
    }
    EXPECT_EQ(issue.articles.data(), before);  // nothing moved under a reader of the walk
    EXPECT_EQ(issue.articles.stored(), stored);
  }
  cat.ResetStates();
  for (const IssueRecord& issue : cat.issues) {
    EXPECT_EQ(issue.articles[0].state, Plain);
  }
  EXPECT_EQ(cat.issues[0].articles.stored(), 2U);
  EXPECT_EQ(cat.issues[1].articles.stored(), 5U);
}

// Texts laid out as the slots keep them (link, then title, slot after slot) come back slot by slot;
// the stored prefix is the entries, the end mark and a spare, or all 100.
TEST(ArticleSlots, AssignPackedKeepsEachSlotsTextsAndStoresTheUsedPrefix) {
  struct Case {
    std::string name;
    std::vector<std::pair<std::string, std::string>> slots;  // {title, link}
    size_t stored;
  };
  std::vector<std::pair<std::string, std::string>> full;
  for (int k = 0; k < kArticleSlots; ++k) {
    full.emplace_back("     T" + std::to_string(k), k % 7 == 0 ? "" : "a" + std::to_string(k) + ".htm");
  }
  std::vector<std::pair<std::string, std::string>> ninetyNine(full.begin(), full.end() - 1);
  ninetyNine.emplace_back("", "end.htm");
  const std::vector<Case> cases = {
      {"nothing at all", {}, 2},
      {"only an end mark", {{"", ""}}, 2},
      {"an end mark with a link", {{"", "stray.htm"}}, 2},
      {"one entry and its end mark", {{"     One", "1.htm"}, {"", ""}}, 3},
      {"entries without an end mark", {{"     One", "1.htm"}, {"     Two", ""}}, 4},
      {"a heading, a title with a summary", {{"     Head", ""}, {"     T\r\nsum", "t.htm"}, {"", "x"}}, 4},
      {"99 entries and the end mark", ninetyNine, 100},
      {"100 entries", full, 100},
      // Texts of up to 65,535 bytes are addressed with 16-bit ends, longer ones with 32-bit ends.
      {"texts of 65,535 bytes", {{"     " + std::string(65525, 'x'), "l.htm"}, {"", ""}}, 3},
      {"texts of 65,536 bytes", {{"     " + std::string(65526, 'x'), "l.htm"}, {"", ""}}, 3},
      {"entries after 64 KiB of texts",
       {{"     " + std::string(70000, 'y'), "a.htm"}, {"     Z", "z.htm"}, {"", "end.htm"}},
       4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string text;
    std::vector<uint32_t> ends;
    for (const auto& [title, link] : c.slots) {
      text += link;
      ends.push_back(static_cast<uint32_t>(text.size()));
      text += title;
      ends.push_back(static_cast<uint32_t>(text.size()));
    }
    text += "bytes past the last slot are not taken";
    IssueRecord issue;
    issue.articles.SetState(5, Found);  // replaced like everything else
    issue.articles.AssignPacked(ends.data(), c.slots.size(), text);
    EXPECT_EQ(issue.articles.stored(), c.stored);
    for (size_t k = 0; k < kArticleSlots; ++k) {
      const std::string title = k < c.slots.size() ? c.slots[k].first : "";
      const std::string link = k < c.slots.size() ? c.slots[k].second : "";
      ASSERT_EQ(issue.articles.Title(k), title) << k;
      ASSERT_EQ(issue.articles.Link(k), link) << k;
      ASSERT_EQ(issue.articles.State(k), Plain) << k;
    }
  }
}

// Writes that take the texts past 64 KiB, and back, keep every slot's texts and marks, in copies
// as well.
TEST(ArticleSlots, TextsGrowingPastSixteenBitEndsAndBack) {
  ArticleSlots slots;
  slots.Set(0, "     A", "a.htm", Found);
  const std::string big = "     " + std::string(80000, 'b');
  slots.Set(2, big, "b.htm", Selected);
  const ArticleSlots copy = slots;
  for (const ArticleSlots* s : {static_cast<const ArticleSlots*>(&slots), &copy}) {
    EXPECT_EQ(s->Title(0), "     A");
    EXPECT_EQ(s->State(0), Found);
    EXPECT_EQ(s->Title(1), "");
    EXPECT_EQ(s->Title(2), big);
    EXPECT_EQ(s->Link(2), "b.htm");
    EXPECT_EQ(s->State(2), Selected);
    EXPECT_EQ(s->Title(3), "");
  }
  slots.SetTitle(2, "     B");
  EXPECT_EQ(slots.Title(2), "     B");
  EXPECT_EQ(slots.Link(2), "b.htm");
  EXPECT_EQ(slots.State(2), Selected);
  EXPECT_EQ(slots.Link(0), "a.htm");
  EXPECT_EQ(slots.State(0), Found);
  EXPECT_EQ(copy.Title(2), big);
}

// A slot's texts may be written from texts of the same slots, which are stored anew meanwhile.
TEST(ArticleSlots, WritesTakeTheirTextsFromTheSlotsThemselves) {
  ArticleSlots slots;
  slots.Set(0, "     First", "first.htm", Found);
  slots.Set(1, slots.Title(0), slots.Link(0));
  slots.SetTitle(0, slots.Title(1).substr(5));
  slots.SetLink(1, slots.Link(1).substr(0, 5));
  EXPECT_EQ(slots.Title(0), "First");
  EXPECT_EQ(slots.Link(0), "first.htm");
  EXPECT_EQ(slots.State(0), Found);
  EXPECT_EQ(slots.Title(1), "     First");
  EXPECT_EQ(slots.Link(1), "first");
  EXPECT_EQ(slots.State(1), Plain);
  EXPECT_EQ(slots.stored(), 3U);
  EXPECT_THROW(slots.SetTitle(kArticleSlots, "x"), std::out_of_range);
  EXPECT_THROW(slots.SetState(kArticleSlots, Found), std::out_of_range);
}

// Marks by reference: assigning one reference to another copies the mark; a moved-from set of
// slots reads as empty.
TEST(ArticleSlots, MarksByReferenceAndMovedFromSlots) {
  ArticleSlots slots;
  slots.Set(0, "     A", "a.htm", Found);
  slots.Set(1, "     B", "b.htm", Plain);
  StateRef first = slots.Mark(0);
  StateRef second = slots.Mark(1);
  second = first;
  EXPECT_EQ(slots.State(1), Found);
  first = Selected;
  EXPECT_EQ(slots.State(0), Selected);
  EXPECT_EQ(slots.State(1), Found);  // still its own mark

  ArticleSlots moved = std::move(slots);
  EXPECT_EQ(moved.Title(1), "     B");
  EXPECT_EQ(slots.stored(), 0U);  // NOLINT(bugprone-use-after-move): the moved-from state is the point
  EXPECT_EQ(slots.Title(0), "");  // NOLINT(bugprone-use-after-move)
  slots.SetTitle(0, "     again");
  EXPECT_EQ(slots.Title(0), "     again");
  EXPECT_EQ(slots.stored(), 2U);
}

// Slots stored in an arena keep their texts after the arena and their neighbours are gone, are
// independent when written or copied, and a block too large for a piece still gets stored.
TEST(SlotArena, SlotsOutliveTheArenaAndStayIndependent) {
  std::vector<IssueRecord> issues(300);
  std::string huge = "<a href=\"big.htm\">" + std::string(size_t{1} << 20, 'x') + "</a>\n";
  {
    SlotArena arena;
    for (size_t i = 0; i < issues.size(); ++i) {
      std::string page;
      for (int k = 0; k < 60; ++k) {
        page += "<a href=\"a" + std::to_string(k) + ".htm\">Issue " + std::to_string(i) + " article " +
                std::to_string(k) + "</a>\n";
      }
      ParseContents(i == 7 ? huge : page, &issues[i], &arena);
    }
  }
  issues.erase(issues.begin(), issues.begin() + 100);  // some neighbours in the same pieces go
  EXPECT_EQ(issues[0].articles.Title(59), "     Issue 100 article 59");
  EXPECT_EQ(issues[199].articles.Link(3), "a3.htm");
  IssueRecord copy = issues[5];
  copy.articles.SetState(2, Found);
  issues[5].articles.SetTitle(2, "     changed");
  EXPECT_EQ(copy.articles.Title(2), "     Issue 105 article 2");
  EXPECT_EQ(copy.articles.State(2), Found);
  EXPECT_EQ(issues[5].articles.State(2), Plain);
  EXPECT_EQ(issues[6].articles.Title(2), "     Issue 106 article 2");

  IssueRecord big;
  SlotArena small;
  ParseContents(huge, &big, &small);
  EXPECT_EQ(big.articles.Title(0).size(), (size_t{1} << 20) + 5);
}

}  // namespace
}  // namespace periscans
