/*
 * Checks title matching over Windows-1251 bytes, the search across a catalogue and the history of
 * searched phrases. A search takes two steps: BeginSearch clears old hits and returns the phrase
 * ready for comparison, then SearchTitles or MatchText compares it and leaves the outcome in
 * hasHits and the article states. The tests therefore read results from the catalogue as well as
 * from return values. The history tests follow two lists that can drift apart: entries, kept
 * newest first, and rows, which can be sorted.
 */
#include "core/search.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "core/text.h"

namespace periscans {
namespace {

// Fills consecutive slots from 0, so the first untouched slot after them holds an empty title and
// works as the end mark.
void SetTitles(IssueRecord& issue, const std::vector<std::string>& titles) {
  for (size_t j = 0; j < titles.size(); ++j) {
    issue.articles.SetTitle(j, titles[j]);
  }
}

// Whole-word matching depends on the bytes on both sides of the first occurrence. In these cases
// bytes from 0x30 up belong to the word (digits, ":", "@", "_", Cyrillic letters), while a space,
// brackets, a comma, "!", "/" and "-" end it.
TEST(MatchText, Table) {
  struct Case {
    const char* text;
    const char* words;  // as typed; lower-cased like a search does unless case matters
    bool matchCase;
    bool wholeWord;
    bool match;
  } cases[] = {
      {"     Word, and more", "word", false, true, true},
      {"     (word)", "word", false, true, true},
      {"word", "word", false, true, true},
      {"a/word-b", "word", false, true, true},  // "/" and "-" are below 0x30
      {"     word1", "word", false, true, false},
      {"     word:", "word", false, true, false},
      {"     word_", "word", false, true, false},
      {"     word@", "word", false, true, false},
      {"     1word", "word", false, true, false},
      {"word\xE0", "word", false, true, false},               // a Cyrillic letter is part of the word
      {"     wordy, then word", "word", false, true, false},  // only the first occurrence counts
      {"     wordy, then word", "word", false, false, true},
      {"     WORD Mixed", "Word", false, false, true},
      {"     WORD Mixed", "Word", true, false, false},
      {"     Word Mixed", "Word", true, true, true},
      {"     \xCF\xD0\xC8\xC2\xC5\xD2 \xEC\xE8\xF0", "\xEF\xF0\xE8\xE2\xE5\xF2", false, true,
       true},  // ПРИВЕТ / привет
      {"     \xCF\xD0\xC8\xC2\xC5\xD2", "\xEF\xF0\xE8\xE2\xE5\xF2", true, false, false},
      {"     \xEF\xF0\xE8\xE2\xE5\xF2", "\xCF\xD0\xC8\xC2\xC5\xD2", false, false, true},  // typed in capitals
      {"     \xA8\xEB\xEA\xE0", "\xB8\xEB\xEA\xE0", false, true, true},  // Ёлка / ёлка
      {"     \xA8\xEB\xEA\xE0", "\xB8\xEB\xEA\xE0", true, false, false},
      {"     hello world", "hello world", false, true, true},
      {"     hello  world", "hello world", false, false, false},
      {"     hello\tworld", "hello world", false, false, false},
      {"     say hello world!", "Hello World", false, true, true},
  };
  for (const auto& c : cases) {
    Catalogue cat;
    // BeginSearch turns "Word" into "word" when case is ignored, which is the form that can match
    // a lower-cased text.
    const std::string phrase = BeginSearch(cat, c.words, c.matchCase);
    IssueRecord issue;
    // Starting from Selected rather than Plain shows that a miss leaves the state alone instead of
    // resetting it.
    issue.articles.SetState(3, Selected);
    std::string text = c.text;
    EXPECT_EQ(MatchText(text, phrase, issue, c.matchCase, c.wholeWord, 3), c.match)
        << c.text << " / " << c.words;
    EXPECT_EQ(static_cast<bool>(issue.hasHits), c.match) << c.text;
    EXPECT_EQ(issue.articles[3].state, c.match ? Found : Selected) << c.text;
    // The working copy is lower-cased in place when case does not matter.
    EXPECT_EQ(text, c.matchCase ? std::string(c.text) : LowerCp1251Copy(c.text)) << c.text;
  }
}

TEST(CharacterOutsideCp1251, NamesTheFirstCharacterWithoutAByte) {
  // Pairs of UTF-8 input and expected answer, which is empty when the whole phrase converts. For
  // malformed input the answer is one byte: \xF0\x9F\x98 gives just \xF0. Split literals keep a
  // following "a" or "b" from being read as part of the hex escape.
  const std::pair<std::string, std::string> cases[] = {
      {"", ""},
      {"plain words", ""},
      {"\xD0\x9C\xD0\xBE\xD0\xB4\xD0\xB5\xD0\xBC \xE2\x82\xAC \xE2\x84\x96", ""},  // "Модем € №"
      {"a\xF0\x9F\x98\x80"
       "b\xE4\xB8\xAD",
       "\xF0\x9F\x98\x80"},  // emoji first
      {"\xE4\xB8\xAD"
       "a",
       "\xE4\xB8\xAD"},      // CJK
      {"ok\xFFok", "\xFF"},  // not UTF-8
      {"ok\xD0", "\xD0"},    // cut short
      {"\xF0\x9F\x98", "\xF0"},
  };
  for (const auto& [words, character] : cases) {
    EXPECT_EQ(CharacterOutsideCp1251(words), character) << ::testing::PrintToString(words);
  }
  EXPECT_NE(PhraseRefusedText("\xF0\x9F\x98\x80").find("«\xF0\x9F\x98\x80»"), std::string::npos);
}

TEST(BeginSearch, ClearsHitsAndLowersThePhrase) {
  Catalogue cat;
  cat.issues.resize(2);
  cat.issueCount = 2;
  cat.issues[1].hasHits = true;
  EXPECT_EQ(BeginSearch(cat, " Ab \xC0", false), " ab \xE0");
  EXPECT_FALSE(cat.issues[1].hasHits);
  EXPECT_EQ(BeginSearch(cat, " Ab ", true), " Ab ");
}

class TitleSearchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    cat.issues.resize(4);
    cat.issueCount = 4;
    // Issue 0 has an empty first slot: its list is empty.
    cat.issues[0].articles.SetTitle(1, "     alpha in a slot after the end mark");
    SetTitles(cat.issues[1], {"     Alpha one", "     beta", "     gamma ALPHA"});
    SetTitles(cat.issues[2], {"     nothing here"});
    // Issue 3 gets no empty slot, so the scan has to stop at the array bound. Slot 99 is then
    // overwritten with its one title containing "alpha".
    for (int j = 0; j < kArticleSlots; ++j) {
      cat.issues[3].articles.SetTitle(j, "     x" + std::to_string(j));
    }
    cat.issues[3].articles.SetTitle(99, "     alpha at the last slot");
    // Selected serves as a sentinel: a visited slot becomes Plain or Found, so a slot still
    // Selected afterwards was skipped.
    for (auto& issue : cat.issues) {
      for (size_t k = 0; k < kArticleSlots; ++k) {
        issue.articles.SetState(k, Selected);
      }
    }
  }

  // Keeps the required order: BeginSearch runs while the query is being built, so old hits are
  // gone and the phrase is lowered before SearchTitles starts.
  std::vector<int> Search(const char* words, bool matchCase = false, bool wholeWord = false) {
    SearchQuery q{BeginSearch(cat, words, matchCase), matchCase, wholeWord};
    return SearchTitles(cat, q);
  }

  Catalogue cat;
};

TEST_F(TitleSearchTest, VisitsUpToAndIncludingTheEndMark) {
  EXPECT_EQ(Search("ALPHA"), (std::vector<int>{1, 3}));
  // Issue 0: only slot 0 is visited.
  EXPECT_EQ(cat.issues[0].articles[0].state, Plain);
  EXPECT_EQ(cat.issues[0].articles[1].state, Selected);
  EXPECT_FALSE(cat.issues[0].hasHits);
  // Issue 1: three titles and the end mark.
  EXPECT_EQ(cat.issues[1].articles[0].state, Found);
  EXPECT_EQ(cat.issues[1].articles[1].state, Plain);
  EXPECT_EQ(cat.issues[1].articles[2].state, Found);
  EXPECT_EQ(cat.issues[1].articles[3].state, Plain);
  EXPECT_EQ(cat.issues[1].articles[4].state, Selected);
  EXPECT_TRUE(cat.issues[1].hasHits);
  EXPECT_FALSE(cat.issues[2].hasHits);
  // Issue 3: all 100 slots, none past them.
  EXPECT_EQ(cat.issues[3].articles[98].state, Plain);
  EXPECT_EQ(cat.issues[3].articles[99].state, Found);
}

TEST_F(TitleSearchTest, ClearsTheMarksOfAnEarlierSearch) {
  EXPECT_EQ(Search("alpha"), (std::vector<int>{1, 3}));
  EXPECT_EQ(Search("beta"), (std::vector<int>{1}));
  EXPECT_EQ(cat.issues[1].articles[0].state, Plain);
  EXPECT_EQ(cat.issues[1].articles[1].state, Found);
  EXPECT_EQ(cat.issues[1].articles[2].state, Plain);
  EXPECT_FALSE(cat.issues[3].hasHits);
  EXPECT_EQ(cat.issues[3].articles[99].state, Plain);
}

TEST_F(TitleSearchTest, MatchCaseAndWholeWord) {
  // "Alpha one" now fails on case, so issue 1 stays in the result through slot 2 alone. Issue 3
  // has just the lower-case form and drops out.
  EXPECT_EQ(Search("ALPHA", true), (std::vector<int>{1}));
  EXPECT_EQ(cat.issues[1].articles[0].state, Plain);
  EXPECT_EQ(cat.issues[1].articles[2].state, Found);
  EXPECT_EQ(Search("x1", false, true), (std::vector<int>{3}));
  EXPECT_EQ(cat.issues[3].articles[1].state, Found);
  EXPECT_EQ(cat.issues[3].articles[10].state, Plain);  // "x10": not a whole word
}

TEST(SearchHistory, SameWordsTwiceChangeNothing) {
  SearchHistory h;
  EXPECT_TRUE(h.Record("one"));
  const auto entries = h.entries();
  const auto rows = h.rows();
  EXPECT_FALSE(h.Record("one"));
  EXPECT_EQ(h.entries(), entries);
  EXPECT_EQ(h.rows(), rows);
  EXPECT_TRUE(h.Record("One"));  // case matters
  EXPECT_FALSE(h.Record(""));
  EXPECT_EQ(h.rows(), (std::vector<std::string>{"One", "one"}));
}

TEST(SearchHistory, FiveNewestFirstThenTheFifthRowGoes) {
  SearchHistory h;
  for (const char* w : {"a1", "a2", "a3", "a4", "a5"}) {
    EXPECT_TRUE(h.Record(w));
  }
  EXPECT_EQ(h.rows(), (std::vector<std::string>{"a5", "a4", "a3", "a2", "a1"}));
  // The sixth phrase pushes out a1. While rows and entries share the newest-first order, both lose
  // the same phrase.
  EXPECT_TRUE(h.Record("a6"));
  EXPECT_EQ(h.rows(), (std::vector<std::string>{"a6", "a5", "a4", "a3", "a2"}));
  EXPECT_EQ(h.entries(), (std::array<std::string, 5>{"a6", "a5", "a4", "a3", "a2"}));
}

TEST(SearchHistory, NewWindowSortsTheRowsAndTheFifthRowIsDeletedFromThatOrder) {
  SearchHistory h;
  // Cyrillic: в, Ё, а, Б (typed), plus a Latin word.
  for (const char* w : {"\xE2", "\xA8", "\xE0", "\xC1", "Zeta"}) {
    h.Record(w);
  }
  // FillRows reorders the rows alone; the entries stay newest first as Zeta, Б, а, Ё, в. Letter
  // case does not decide the row order, and Ё lands after в.
  h.FillRows();
  EXPECT_EQ(h.rows(), (std::vector<std::string>{"Zeta", "\xE0", "\xC1", "\xE2", "\xA8"}));
  // The rows are not in history order now: the sixth search deletes row 4 (Ё, the second newest).
  EXPECT_TRUE(h.Record("new"));
  EXPECT_EQ(h.rows(), (std::vector<std::string>{"new", "Zeta", "\xE0", "\xC1", "\xE2"}));
  // The entries drop their oldest phrase, в, while the rows have dropped Ё, so each list now holds
  // a phrase the other has lost.
  EXPECT_EQ(h.entries(), (std::array<std::string, 5>{"new", "Zeta", "\xC1", "\xE0", "\xA8"}));
}

TEST(SearchHistory, ComparesPhrasesOfAnyLength) {
  SearchHistory h;
  const std::string longA(200, 'a');
  std::string longB = longA;
  longB[150] = 'b';  // differs far beyond 80 bytes
  EXPECT_TRUE(h.Record(longA));
  EXPECT_TRUE(h.Record(longB));
  // A repeat is refused even when it is not the newest phrase, and it does not move to the front:
  // longB stays first.
  EXPECT_FALSE(h.Record(longA));
  EXPECT_EQ(h.rows(), (std::vector<std::string>{longB, longA}));
}

}  // namespace
}  // namespace periscans
