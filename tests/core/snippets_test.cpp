/*
 * Checks the snippets shown for a search hit: the phrase as written, with a stretch of readable
 * text on either side. Most tests build HTML in memory, run FindSnippets on its Windows-1251 bytes
 * and compare the three parts of each snippet, either with a table of expected parts or with a
 * second way of getting the answer. Those second ways are a plain line-by-line search for which
 * lines count and ReaderText for how the surroundings read. The last tests cover input that yields
 * no snippets and the packing of snippets by slot.
 */
#include "core/snippets.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "core/line_treatment.h"
#include "core/text.h"
#include "platform/codepage.h"

namespace periscans {
namespace {

// Literals here are UTF-8 while the search works on Windows-1251, where a Cyrillic letter is one
// byte. Text that skips this conversion would neither match nor have the expected length.
std::string W(std::string_view utf8) {
  return Utf8ToCp1251(utf8);
}

// One snippet turned back into UTF-8, so that expectations can be written as plain literals. The
// defaulted comparison is what lets EXPECT_EQ compare whole vectors of parts.
struct Part {
  std::string before, match, after;  // UTF-8
  bool operator==(const Part&) const = default;
};

// GoogleTest picks this up to print a mismatch. The bars and brackets make empty parts and spaces
// at the edges visible, as in "[a |foo|]".
std::ostream& operator<<(std::ostream& os, const Part& p) {
  return os << "[" << p.before << "|" << p.match << "|" << p.after << "]";
}

// Runs the search on UTF-8 input and hands back the snippets in the order found.
std::vector<Part> Parts(const std::string& html, std::string_view words, bool matchCase = false,
                        bool wholeWord = false) {
  // Without case matching the phrase has to be folded beforehand, because the search folds only
  // the text: "B" would never be found in "ABC", as FilesThatCannotBeRead checks.
  const SearchQuery q{matchCase ? W(words) : LowerCp1251Copy(W(words)), matchCase, wholeWord};
  std::vector<Part> parts;
  for (const Snippet& s : FindSnippets(W(html), q)) {
    parts.push_back({Cp1251ToUtf8(s.Before()), Cp1251ToUtf8(s.Match()), Cp1251ToUtf8(s.After())});
  }
  return parts;
}

// Counts letters, not bytes: 150 times "ж" is 300 bytes here but 150 once converted, of which the
// table expects 60 to be shown beside the hit.
std::string Repeat(std::string_view utf8, int times) {
  std::string out;
  for (int k = 0; k < times; ++k) {
    out += utf8;
  }
  return out;
}

struct Case {
  const char* name;
  std::string html;
  const char* words;
  bool matchCase;
  bool wholeWord;
  // In the order of the hits in the file. An empty list means that nothing may be shown.
  std::vector<Part> expected;
};

TEST(Snippets, TableOfCases) {
  // A line gives at most one snippet, but its neighbours still appear as context. In "1 foo" to "5
  // foo" only the first three lines give snippets, yet the third one's text runs on through "4 foo
  // 5 foo". Line breaks, blocks and runs of white space come out as one space in the expected
  // parts.
  const std::vector<Case> cases = {
      {"at the start of the file",
       "sources.list is the file\n",
       "sources.list",
       false,
       false,
       {{"", "sources.list", " is the file"}}},
      {"at the end of the file, no line break",
       "edit the sources.list",
       "sources.list",
       false,
       false,
       {{"edit the ", "sources.list", ""}}},
      {"case folded, shown as written",
       "Edit SOURCES.LIST now",
       "sources.list",
       false,
       false,
       {{"Edit ", "SOURCES.LIST", " now"}}},
      {"case matched", "Edit SOURCES.LIST now", "sources.list", true, false, {}},
      {"inside a long word, whole word off",
       "the word superstition here",
       "stit",
       false,
       false,
       {{"the word super", "stit", "ion here"}}},
      {"inside a long word, whole word on", "the word superstition here", "stit", false, true, {}},
      {"whole word: only a line's first occurrence counts",
       "xfoo foo\nfoo, bar",
       "foo",
       false,
       true,
       {{"xfoo foo ", "foo", ", bar"}}},
      {"a tag cut out of the phrase joins it",
       "see <a href=x>sour<b>ces</b>.list</a> here",
       "sources.list",
       false,
       false,
       {{"see ", "sources.list", " here"}}},
      {"inside a word longer than the context, whole word off: cut inside it",
       Repeat("ж", 150) + "needle" + Repeat("Ё", 150),
       "needle",
       false,
       false,
       {{Repeat("ж", 60), "needle", Repeat("Ё", 60)}}},
      {"inside a word longer than the context, whole word on",
       Repeat("ж", 150) + "needle" + Repeat("Ё", 150),
       "needle",
       false,
       true,
       {}},
      {"a line end is never joined", "see sources\n.list now", "sources .list", false, false, {}},
      {"a tag across a line end: what follows its \">\" is the line",
       "see <b\nclass=x>sources.list now",
       "sources.list",
       false,
       false,
       {{"see ", "sources.list", " now"}}},
      {"a line end reads as a space around the hit",
       "see\nsources\r\n.list now",
       "sources",
       false,
       false,
       {{"see ", "sources", " .list now"}}},
      {"references decoded around the hit",
       "Tom &amp; Jerry &#1078;&#x443;&#1082; &laquo;x&raquo;",
       "jerry",
       false,
       false,
       {{"Tom & ", "Jerry", " жук «x»"}}},
      {"right after &amp;", "salt&amp;pepper", "pepper", false, false, {{"salt&", "pepper", ""}}},
      {"right after &amp;, whole word: the search reads the \";\" before the line's first one",
       "salt &amp;pepper and pepper",
       "pepper",
       false,
       true,
       {}},
      {"right after &#1078;: the text as read, the place where the bytes match",
       "x &#1078;&#1091;&#1082;: жук",
       "жук",
       false,
       false,
       {{"x жук: ", "жук", ""}}},
      {"a hit inside a reference stays as written",
       "Tom &amp; Jerry",
       "amp",
       false,
       false,
       {{"Tom &", "amp", "; Jerry"}}},
      {"a hit inside a tag is never shown", "<a title=\"secret\">open</a>", "secret", false, false, {}},
      {"a hit inside a tag over several lines",
       "<a\ntitle=\"secret\"\n>open</a>",
       "secret",
       false,
       false,
       {}},
      {"text before an open tag on the line", "secret <a\nhref=x>open</a>", "secret", false, false, {}},
      {"blocks and white space read as one space",
       "<p>one</p><p>two\t \r\n  three foo</p>",
       "foo",
       false,
       false,
       {{"one two three ", "foo", ""}}},
      {"non-breaking spaces and soft hyphens",
       "a&nbsp;&nbsp;b fo&shy;o foo",
       "foo",
       false,
       false,
       {{"a b foo ", "foo", ""}}},
      {"three hits close together",
       "a foo\nb foo\nc foo\n",
       "foo",
       false,
       false,
       {{"a ", "foo", " b foo c foo"}, {"a foo b ", "foo", " c foo"}, {"a foo b foo c ", "foo", ""}}},
      {"more than three hits: the first three",
       "1 foo\n2 foo\n3 foo\n4 foo\n5 foo",
       "foo",
       false,
       false,
       {{"1 ", "foo", " 2 foo 3 foo 4 foo 5 foo"},
        {"1 foo 2 ", "foo", " 3 foo 4 foo 5 foo"},
        {"1 foo 2 foo 3 ", "foo", " 4 foo 5 foo"}}},
      {"Cyrillic, case folded",
       "Настройка ЯДРА системы",
       "ядра",
       false,
       true,
       {{"Настройка ", "ЯДРА", " системы"}}},
  };
  for (const Case& c : cases) {
    // EXPECT rather than ASSERT, so one failing row does not hide the rows after it.
    EXPECT_EQ(Parts(c.html, c.words, c.matchCase, c.wholeWord), c.expected) << c.name;
  }
}

// Words of Windows-1251 letters, several bytes each; the cut must fall between words.
TEST(Snippets, LongTextIsCutAtWordBoundaries) {
  std::string text;
  std::vector<std::string> words;
  const char* stems[] = {"ядро", "система", "пакет", "Ёлка", "щёлк", "объём", "ЭЮЯ"};
  // The running number makes each word unique. Words and separators average about 11 bytes, so
  // word 60000 comes at roughly 665,000 bytes, well before the 1 MiB limit ends the loop, and the
  // phrase has plenty of text on both sides.
  for (int k = 0; text.size() < (size_t{1} << 20); ++k) {
    std::string w = W(stems[k % 7]) + std::to_string(k);
    words.push_back(w);
    text += w;
    // Every tenth gap is a space inside a tag pair. It must read as a plain space, or the split
    // into words below would meet pieces of tags.
    text += (k % 10 == 9) ? "<b> </b>" : " ";
    if (k == 60000) {
      text += "sources.list ";
    }
  }
  const SearchQuery q{"sources.list", false, false};
  const std::vector<Snippet> s = FindSnippets(text, q);
  ASSERT_EQ(s.size(), 1u);
  const std::string before(s[0].Before());
  const std::string after(s[0].After());
  EXPECT_EQ(s[0].Match(), "sources.list");
  EXPECT_LE(before.size(), kSnippetContext + 1);
  // Backing off to a word boundary costs at most about one word. The longest here is "система"
  // with five digits, 12 bytes plus its space, so 20 is a loose allowance.
  EXPECT_GE(before.size(), kSnippetContext - 20);
  EXPECT_LE(after.size(), kSnippetContext);
  EXPECT_GE(after.size(), kSnippetContext - 20);
  // Every word shown is a whole word of the text.
  auto whole = [&](const std::string& part) {
    // Splits at spaces and looks each piece up in the list. Empty pieces come from a space at
    // either edge and are skipped. A word that lost its beginning, such as "истема60005", is not
    // in the list and fails the check.
    size_t from = 0;
    while (from < part.size()) {
      size_t to = part.find(' ', from);
      to = to == std::string::npos ? part.size() : to;
      const std::string w = part.substr(from, to - from);
      if (!w.empty() && std::find(words.begin(), words.end(), w) == words.end()) {
        return false;
      }
      from = to + 1;
    }
    return true;
  };
  EXPECT_TRUE(whole(before)) << Cp1251ToUtf8(before);
  EXPECT_TRUE(whole(after)) << Cp1251ToUtf8(after);
  // The phrase stands between two spaces in the text, and those spaces belong to the surroundings,
  // not to the match.
  EXPECT_EQ(before.back(), ' ');
  EXPECT_EQ(after.front(), ' ');
}

// The lines of a file, as the search splits them.
std::vector<std::string> Lines(const std::string& bytes) {
  // Starts with one line, so an empty file still has one empty line, and a break at the very end
  // leaves an empty last line.
  std::vector<std::string> lines(1);
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (IsLineBreak(bytes[i])) {
      // "\r\n" is a single break: "a\r\nb" gives "a" and "b", with no empty line between them.
      if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') {
        ++i;
      }
      lines.emplace_back();
    } else {
      lines.back() += bytes[i];
    }
  }
  return lines;
}

// Random HTML-like files: the snippets are exactly the lines the plain line-by-line search counts
// (at most three), and each shows the phrase.
TEST(Snippets, SameLinesAsTheSearch) {
  // The seed is fixed and the generator's sequence is laid down by the C++ standard, so a failing
  // round comes back on the next run. Taking remainders directly avoids the library distributions,
  // whose results may differ between implementations.
  std::mt19937 rng(2024);
  // Few characters, many of them brackets and line breaks, so that short files often hold open
  // tags, tags across lines and phrases split by a tag. "Ж" and "B" are there for case folding.
  const std::string alphabet = W("ab <>\r\n&;ЖжB");
  for (int round = 0; round < 3000; ++round) {
    std::string file;
    const int len = static_cast<int>(rng() % 60);
    for (int k = 0; k < len; ++k) {
      file += alphabet[rng() % alphabet.size()];
    }
    const bool matchCase = rng() % 2 == 0;
    const bool wholeWord = rng() % 2 == 0;
    // All in lower case already, as a search without case matching requires.
    const std::string phrases[] = {"ab", "b", W("жb"), "a b", "a;"};
    const std::string& phrase = phrases[rng() % 5];
    const SearchQuery q{phrase, matchCase, wholeWord};
    int counted = 0;
    // Lives outside the loop because a tag opened on one line can run on into the next. The lines
    // must therefore be treated in file order.
    bool inTag = false;
    for (std::string& line : Lines(file)) {
      if (TreatLine(line, inTag, [&](std::string& text) {
            return MatchPosition(text, phrase, matchCase, wholeWord) != std::string::npos;
          })) {
        ++counted;
      }
    }
    const std::vector<Snippet> s = FindSnippets(file, q);
    // Rounds in which no line counts matter too: there the search must return nothing.
    ASSERT_EQ(static_cast<int>(s.size()), std::min(counted, kMaxSnippets)) << file;
    for (const Snippet& one : s) {
      std::string shown(one.Match());
      // The match keeps the case it has in the file, so a "B" found for "b" has to be folded
      // before the comparison.
      if (!matchCase) {
        LowerCp1251InPlace(shown);
      }
      EXPECT_NE(shown.find(phrase), std::string::npos) << file << " / " << phrase;
    }
  }
}

// The text around a place is rendered a part at a time and 16 bytes at a time: a reference, a tag
// or a run of white space reads the same wherever it falls. Before() is the end of the reader's
// view of what comes before the place and After() the beginning of the view of what follows.
TEST(Snippets, ReferencesAndTagsReadTheSameAtEveryOffset) {
  // Long tags and words too: the view before a place is rendered from a narrower window first,
  // and the text they leave decides whether that window serves.
  const std::string marks[] = {"&amp;",
                               W("&#1078;"),
                               "<b>x</b>",
                               "<p class=\"text\">",
                               "  \t ",
                               "&nbsp;&shy;",
                               "</p>\r\n<p><a href=\"../art/a14.htm\" class=\"art\">x</a><br>",
                               W("длинноесловобезпробеловвнём") + "<b>y</b>"};
  for (const std::string& mark : marks) {
    // 150 successive distances move the mark through every position within a 16-byte step several
    // times over.
    for (size_t shift = 0; shift < 150; ++shift) {
      std::string filler;
      for (size_t k = 0; filler.size() < shift; ++k) {
        filler += W(k % 2 == 0 ? "ab" : "Жук ");
      }
      // The pieces add 2 and 4 bytes in turn and may overshoot, so the filler is trimmed to the
      // exact distance: for a shift of 5, "abЖук " loses its last space.
      filler.resize(shift);
      std::string tail = " ";
      tail.append(filler).append(mark).append(W(" слово ")).append(200, 'z');
      // Mirrors the tail, so the mark lies equally far from the phrase on both sides, the filler
      // plus one space away.
      std::string head(200, 'y');
      head.append(W(" слово ")).append(mark).append(filler).append(" ");
      std::string html = head;
      html.append("sources.list").append(tail);
      const std::vector<Snippet> s = FindSnippets(html, SearchQuery{"sources.list", false, false});
      ASSERT_EQ(s.size(), 1u) << shift;
      EXPECT_EQ(s[0].Match(), "sources.list");
      std::string after(s[0].After());
      ASSERT_FALSE(after.empty());
      EXPECT_EQ(after.front(), ' ');
      // ReaderText renders the whole side in one go and serves as the reference. The snippet is
      // cut short, so it need only be a beginning of that text, and the space next to the phrase
      // is left out of the comparison.
      EXPECT_TRUE(ReaderText(tail).starts_with(after.substr(1))) << shift << " " << mark;
      const std::string before(s[0].Before());
      ASSERT_FALSE(before.empty());
      EXPECT_EQ(before.back(), ' ');
      // The same from the other side: without its last space, the text before the phrase must be
      // an ending of the rendered head. The check for emptiness above keeps the size from wrapping
      // below zero.
      EXPECT_TRUE(ReaderText(head).ends_with(before.substr(0, before.size() - 1))) << shift << " " << mark;
    }
  }
}

// A missing file and an empty phrase both give an empty list rather than an error.
TEST(Snippets, FilesThatCannotBeRead) {
  EXPECT_TRUE(FileSnippets("/nonexistent/file.htm", SearchQuery{"a", false, false}).empty());
  EXPECT_TRUE(FindSnippets("abc", SearchQuery{"", false, false}).empty());
  EXPECT_TRUE(
      FindSnippets("ABC", SearchQuery{"B", false, false}).empty());  // a capital never matches folded text
}

// The packed found text an issue is handed over in gives back each slot's snippets as they were,
// Windows-1251 bytes and NULs included, and nothing for a slot it does not hold.
TEST(Snippets, PackedFoundTextGivesBackEverySlot) {
  // The string with a NUL is given its length of 4, since a bare literal would end at the NUL.
  // Slot 7 is held with no snippets and must come back as an empty list, which is not the same as
  // a slot that is not held.
  const std::vector<std::pair<int, std::vector<Snippet>>> text = {
      {0, {Snippet{"a pentium b", 2, 7}}},
      {3, {Snippet{"x", 0, 1}, Snippet{std::string("\xef\xf0\0o", 4), 1, 2}, Snippet{"", 0, 0}}},
      {7, {}},
  };
  const std::string packed = PackFoundText(text);
  for (const auto& [slot, snippets] : text) {
    SCOPED_TRACE(slot);
    const std::optional<std::vector<Snippet>> back = UnpackFoundText(packed, slot);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(*back, snippets);
  }
  // Slot 1 falls in a gap between held slots and slot 8 lies past the last one.
  EXPECT_FALSE(UnpackFoundText(packed, 1).has_value());
  EXPECT_FALSE(UnpackFoundText(packed, 8).has_value());
  EXPECT_FALSE(UnpackFoundText("", 0).has_value());
  EXPECT_FALSE(UnpackFoundText(std::string_view(packed).substr(0, 6), 3).has_value());  // cut short
}

}  // namespace
}  // namespace periscans
