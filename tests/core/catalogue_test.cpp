#include "core/catalogue.h"

#include <gtest/gtest.h>

#include <array>
#include <random>
#include <string>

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
          issue.articles[slot].title = text == "0" ? "" : "     " + text;
          model[slot].title = text == "0" ? "" : "     " + text;
          break;
        case 1:
          issue.articles.at(slot).link = text;
          model[slot].link = text;
          break;
        default:
          issue.articles[slot].state = Found;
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
    size_t k = 0;
    for (const ArticleEntry& entry : read.articles) {
      ASSERT_EQ(entry.title, model[k].title) << k;
      ASSERT_EQ(read.articles[k].link, model[k].link) << k;
      ASSERT_EQ(read.articles.at(k).state, model[k].state) << k;
      ++k;
    }
    ASSERT_EQ(k, size_t{kArticleSlots});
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
    const ArticleEntry* before = issue.articles.data();
    const size_t stored = issue.articles.stored();
    for (int j = 0; j < issue.WalkCount(); ++j) {
      issue.articles[j].state = Found;
      issue.articles[j].rect = Rect{0, j, 10, j + 1};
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

}  // namespace
}  // namespace periscans
