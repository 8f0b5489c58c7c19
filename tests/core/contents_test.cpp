/*
 * Checks how contents pages become article entries, and how the page of an issue is found and
 * read. The parser tests feed small pages to Parse, which copies the filled record into comparable
 * entries. PlainParse works out the same entries step by step, and random pages must give equal
 * results from both. The later tests cover title cleaning, the choice of a path from the journal
 * table, and reading pages from a temporary folder. Those last ones fill a Catalogue by hand, so
 * its folder names, issue count and issue records must agree in number before ParseContentsFiles
 * runs.
 */
#include "core/contents.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <utility>
#include <vector>

#include "core/links.h"
#include "platform/fake/fakes.h"
#include "platform/temp_dir.h"

namespace periscans {
namespace {

using testing::TempDir;

struct Entry {
  std::string title;
  std::string link;
  bool operator==(const Entry&) const = default;
};

// GoogleTest finds this by argument-dependent lookup, so a failed comparison prints readable pairs
// instead of raw bytes. It has to stay in the namespace of Entry.
void PrintTo(const Entry& e, std::ostream* os) {
  *os << "{\"" << e.title << "\", \"" << e.link << "\"}";
}

// Starts from a fresh record on each call, so nothing carries over between pages. The entries own
// their strings because the record is gone when this returns.
std::vector<Entry> Parse(std::string_view bytes) {
  IssueRecord issue;
  ParseContents(bytes, &issue);
  std::vector<Entry> out;
  out.reserve(static_cast<size_t>(issue.ArticleCount()));
  for (int k = 0; k < issue.ArticleCount(); ++k) {
    out.push_back({std::string(issue.articles.Title(k)), std::string(issue.articles.Link(k))});
  }
  return out;
}

// Row order matters: both "release" rows fit the same folders, and the path tests expect row zero
// for one range of names and the later row for the rest.
std::vector<JournalType> DefaultTypes() {
  return {{"release", ".\\pages\\materials.htm", "InternetZone"},
          {"release", ".\\frame\\left.htm", "InternetZone"},
          {"gold", ".\\frame\\left.htm", "InternetZone"},
          {"izone", ".\\frame\\left.htm", "InternetZone"},
          {"zuvavuziz", ".\\mainbody\\menu.html", "ZuvavUziz"}};
}

// The name becomes the suffix of the test's name, so it must be unique and made of letters and
// digits.
struct ParseCase {
  const char* name;
  std::string file;
  std::vector<Entry> expected;
};

const std::string T = "     ";  // every title starts with five spaces

// Instantiated tests are registered under "Blocks/ParseContentsTest", so the plain TESTs below can
// use the same suite name without a clash of fixtures.
class ParseContentsTest : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseContentsTest, BlocksGiveEntries) {
  EXPECT_EQ(Parse(GetParam().file), GetParam().expected);
}

// Each case pins one rule. The unit is the block: lines from an opening tag through the first line
// with a closing tag, giving at most one entry. In ClosingLineNotReopened the second line closes
// the block, so "Lost" belongs to the block titled "Head" and makes no entry. In
// BlockOverSeveralLines the lines are joined with nothing between them, hence "MultiLine". Tag
// matching is case-sensitive, so "<LI>" and "<object>" open nothing while "<OBJECT" does.
INSTANTIATE_TEST_SUITE_P(
    Blocks, ParseContentsTest,
    ::testing::Values(
        ParseCase{"ListItemWithLink",
                  "<li><a href=\"art/a1.htm\"><b>First article</b></a></li>\n",
                  {{T + "First article", "art/a1.htm"}}},
        ParseCase{"TableRowHeading", "<tr><td><b>News</b></td></tr>\n", {{T + "News", ""}}},
        ParseCase{
            "BackIsNoEntry",
            "<li><a href=\"../index.htm\">\xCD\xE0\xE7\xE0\xE4</a></li>\n<li><a href=\"x.htm\">X</a></li>\n",
            {{T + "X", "x.htm"}}},
        ParseCase{"HttpTitleIsNoEntry", "<a href=\"a.htm\">see http://example.org</a>\n", {}},
        ParseCase{"NamedAnchorKeepsSlot",
                  "<a name=\"top\"></a>\n<li><a href=\"b.htm\">B</a></li>\n",
                  {{T + "B", "b.htm"}}},
        ParseCase{"CleanedTitle",
                  "<li><a href=\"c.htm\">  Hello   &quot;world&quot;  </a></li>\n",
                  {{T + "Hello world ", "c.htm"}}},
        ParseCase{"UpperCaseTagsOpenNoBlock",
                  "<LI><A HREF=\"u.htm\">Upper</A></LI>\n<TR><TD>Row</TD></TR>\n<object>obj</object>\n",
                  {}},
        ParseCase{"UpperCaseObjectOpensBlock",
                  "<OBJECT type=\"text/sitemap\"><param name=\"Name\" value=\"x\">Item</OBJECT>\n",
                  {{T + "Item", ""}}},
        ParseCase{"CopyrightFirstBlock",
                  "<tr><td>Copyright 2003</td></tr>\n<li><a href=\"a.htm\">A</a></li>\n",
                  {}},
        ParseCase{"CopyrightStopsLater",
                  "<li><a href=\"a.htm\">A</a></li>\n<tr><td>Copyright</td></tr>\n<li><a "
                  "href=\"b.htm\">B</a></li>\n",
                  {{T + "A", "a.htm"}}},
        ParseCase{"CopyrightOutsideBlockIgnored",
                  "<p>Copyright</p>\n<li><a href=\"a.htm\">A</a></li>\n",
                  {{T + "A", "a.htm"}}},
        ParseCase{"BlockOverSeveralLines",
                  "<li>\n<a href=\"m.htm\">\nMulti\nLine\n</a>\n</li>\n<li>Next</li>\n",
                  {{T + "MultiLine", "m.htm"}, {T + "Next", ""}}},
        ParseCase{"ClosingLineNotReopened",
                  "<li>\n<b>Head</b></li><li>Lost</li>\n<li>Kept</li>\n",
                  {{T + "Head", ""}, {T + "Kept", ""}}},
        ParseCase{"CrLfLineEnds", "<li>\r\n<a href=\"w.htm\">Win</a>\r\n</li>\r\n", {{T + "Win", "w.htm"}}},
        ParseCase{
            "LinesWithoutOpenerSkipped", "<p>Intro text</p>\nplain\n<li>Item</li>\n", {{T + "Item", ""}}},
        ParseCase{
            "AreaTagOpensBlock", "<area href=\"map.htm\" alt=\"m\"><b>Map</b>\n", {{T + "Map", "map.htm"}}},
        ParseCase{"FirstHrefOnly",
                  "<tr><td><a href=\"1.htm\">One</a> <a href=\"2.htm\">Two</a></td></tr>\n",
                  {{T + "One", "1.htm"}}},
        ParseCase{"EmptyGapsSkipped",
                  "<li><a href=\"g.htm\"><font><b>  </b>Gap</font></a></li>\n",
                  {{T + "Gap", "g.htm"}}},
        ParseCase{"TextAfterLastTagIsNoTitle", "<li>just text\n", {}},
        ParseCase{"GreaterThanAtEndIsNoTitle", "<a href=\"e.htm\">\n", {}},
        ParseCase{"TitleBeforeHrefNotSeen", "<tr><td>Before</td><td><a href=\"z.htm\"></a></td></tr>\n", {}},
        ParseCase{"SingleQuotedHref", "<a href='s q.htm'>Single</a>\n", {{T + "Single", "s q.htm"}}},
        ParseCase{"UnquotedHref", "<a href=plain.htm>Plain</a>\n", {{T + "Plain", "plain.htm"}}},
        ParseCase{"UnquotedHrefBeforeAttribute", "<a href=p.htm target=main>P</a>\n", {{T + "P", "p.htm"}}},
        ParseCase{"SpacesAfterHrefSkipped", "<a href=  \"sp.htm\">Sp</a>\n", {{T + "Sp", "sp.htm"}}},
        ParseCase{"UnclosedQuoteRunsToBlockEnd",
                  "<a href=\"open.htm>Text</a>\n",
                  {{T + "Text", "open.htm>Text</a>"}}},
        ParseCase{"UnfinishedBlockAtEnd", "<li><a href=\"last.htm\">Last", {}},
        ParseCase{
            "UnfinishedBlockWithTitleAtEnd", "<li>\n<a href=\"l.htm\">Late</b>\n", {{T + "Late", "l.htm"}}},
        ParseCase{"NoNewlineAtAll", "<li><a href=\"n.htm\">NoNewline</a></li>", {{T + "NoNewline", "n.htm"}}},
        ParseCase{"ReferenceOnlyCandidateSkipped",
                  "<li><a href=\"r.htm\">&nbsp;</a><i>Real</i></li>\n",
                  {{T + "Real", "r.htm"}}},
        ParseCase{"AmpersandWithoutSemicolonKept", "<li>Tom &amp Jerry</li>\n", {{T + "Tom &amp Jerry", ""}}},
        ParseCase{"Cp1251TitleKept",
                  "<li><a href=\"\xF1.htm\">\xD1\xF2\xE0\xF2\xFC\xFF</a></li>\n",
                  {{T + "\xD1\xF2\xE0\xF2\xFC\xFF", "\xF1.htm"}}},
        ParseCase{"EmptyFile", "", {}}),
    [](const ::testing::TestParamInfo<ParseCase>& param) { return std::string(param.param.name); });

// The link is stored before a title is known. Here the last '>' ends the block, so there is no
// title and the count stays 0, yet slot 0 already holds the link. The random test checks the same
// slot through endLink.
TEST(ParseContentsTest, SkippedBlockLeavesItsLinkInTheFreeSlot) {
  IssueRecord issue;
  ParseContents("<a href=\"skip.htm\"></a>\n", &issue);
  EXPECT_EQ(issue.ArticleCount(), 0);
  EXPECT_EQ(issue.articles[0].link, "skip.htm");
}

TEST(ParseContentsTest, StopsAtOneHundredEntries) {
  std::string file;
  for (int i = 0; i < 150; ++i) {
    file += "<li><a href=\"a" + std::to_string(i) + ".htm\">A" + std::to_string(i) + "</a></li>\n";
  }
  IssueRecord issue;
  ParseContents(file, &issue);
  EXPECT_EQ(issue.ArticleCount(), kArticleSlots);
  // Blocks are numbered from 0, so slot 99 holding a99.htm shows that the entries kept are the
  // first ones, in page order and without gaps.
  EXPECT_EQ(issue.articles[99].link, "a99.htm");
}

// Large and malformed inputs must end with a count inside the slot array. The fixed seed makes the
// random bytes the same on each run.
TEST(ParseContentsTest, HostileInputsStayWithinTheSlots) {
  std::mt19937 rng(7);
  std::string garbage(1 << 20, '\0');
  for (char& c : garbage) {
    c = static_cast<char>(rng());
  }
  // One line of 20000 pieces with openers but no closing tag, so the block runs to the end. The
  // quote opened by one href is ended by the quote of the next.
  std::string tags;
  for (int i = 0; i < 20000; ++i) {
    tags += (i % 3 == 0) ? "<li>" : (i % 3 == 1) ? "x>" : "<a href=\"";
  }
  // size_t{10} keeps the multiplication in size_t. The block has no closing tag, but the text
  // between "<li>" and "<b>" is still a title.
  const std::string longLine = "<li>" + std::string(size_t{10} * 1024 * 1024, 'x') + "<b>T</b>";
  // With no line feeds, these 2,000,000 bytes are one line and so one block, however many list
  // items it holds.
  const std::string longTitles = [] {
    std::string s;
    for (int i = 0; i < 200000; ++i) {
      s += "<li>e</li>";
    }
    return s;
  }();
  // No line closes the block, so 500000 lines are joined. Searching the joined text again after
  // each line would make the work grow with the square of the input.
  const std::string manyLinesOneBlock = [] {
    std::string s = "<li>";
    for (int i = 0; i < 500000; ++i) {
      s += ">&\n";
    }
    return s;
  }();
  // Pointers spare a copy of each of these inputs, some of which are several megabytes long.
  for (const std::string* input :
       std::vector<const std::string*>{&garbage, &tags, &longLine, &longTitles, &manyLinesOneBlock}) {
    IssueRecord issue;
    ParseContents(*input, &issue);
    EXPECT_LE(issue.ArticleCount(), kArticleSlots);
  }
  // The long line is one block whose title is the whole run of text.
  IssueRecord issue;
  ParseContents(longLine, &issue);
  ASSERT_EQ(issue.ArticleCount(), 1);
  // Five leading spaces plus 10485760 characters give 10485765. The "T" after "<b>" is not
  // reached, because the first non-empty text wins.
  EXPECT_EQ(issue.articles[0].title.size(), T.size() + size_t{10} * 1024 * 1024);
}

// The parser's rules in their plainest form: split into lines, join a block's lines, search each
// block with std::string_view::find. The parser takes shortcuts (one pass for several questions,
// cleaning skipped when there is nothing to clean); on any page it must give what this gives.
std::vector<Entry> PlainParse(std::string_view bytes, std::string* endLink) {
  std::vector<std::string> lines;
  // The loop stops once pos reaches the size, so a final line feed adds no empty line and an empty
  // page gives no lines.
  for (size_t pos = 0; pos < bytes.size();) {
    size_t lf = bytes.find('\n', pos);
    std::string line(bytes.substr(pos, lf == std::string_view::npos ? std::string_view::npos : lf - pos));
    // One '\r' is dropped, and only in front of a line feed: "a\r\nb\r" gives "a" and "b\r".
    if (lf != std::string_view::npos && !line.empty() && line.back() == '\r') {
      line.pop_back();
    }
    lines.push_back(line);
    pos = lf == std::string_view::npos ? bytes.size() : lf + 1;
  }
  const auto has = [](std::string_view s, std::string_view what) {
    return s.find(what) != std::string_view::npos;
  };
  // "<a" is matched as a plain prefix, so "<area" opens a block as well.
  const auto opens = [&](std::string_view l) {
    return has(l, "<tr>") || has(l, "<li>") || has(l, "<a") || has(l, "<OBJECT");
  };
  const auto closes = [&](std::string_view l) {
    return has(l, "</tr>") || has(l, "</li>") || has(l, "/a>") || has(l, "</OBJECT>");
  };
  std::vector<Entry> entries;
  std::string pending;  // the link of the last block that made no entry
  // The bound must be "<", not "!=": a block that runs to the end of the page leaves i at
  // lines.size(), and the loop's own step then takes it one past that.
  for (size_t i = 0; i < lines.size() && entries.size() < kArticleSlots; ++i) {
    if (!opens(lines[i])) {
      continue;
    }
    std::string block = lines[i];
    // Order within the line does not count. "</li><li>text" both opens and closes, so it is a
    // complete block by itself.
    if (!closes(lines[i])) {
      // Moves the outer index along, so the lines taken into this block, the closing one included,
      // are not looked at again as openers.
      while (++i < lines.size()) {
        block += lines[i];
        if (closes(lines[i])) {
          break;
        }
      }
    }
    // Tested on the joined block, so "Copy" at the end of one line and "right" at the start of the
    // next also match. It ends the whole page, and the entries made before it stay.
    if (has(block, "Copyright")) {
      break;
    }
    std::string link;
    size_t titleStart = 0;
    const size_t href = block.find("href=");
    if (href != std::string::npos) {
      // 5 is the length of "href=". Only spaces are skipped after it, not tabs.
      size_t p = href + 5;
      while (p < block.size() && block[p] == ' ') {
        ++p;
      }
      // The title search starts at the link's value, not after it, so text before the href is
      // ignored and a '>' inside the value counts. With <a href="open.htm>Text</a> the quote never
      // closes: the link is open.htm>Text</a> and the title is still "Text".
      titleStart = p;
      if (p < block.size() && (block[p] == '"' || block[p] == '\'')) {
        const size_t close = block.find(block[p], p + 1);
        // Only the same quote character closes the value. A quote that is the block's last
        // character gives an empty link, since substr may start at the size.
        link = block.substr(p + 1, (close == std::string::npos ? block.size() : close) - p - 1);
      } else if (p < block.size()) {
        const size_t end = block.find_first_of(" >", p);
        link = block.substr(p, (end == std::string::npos ? block.size() : end) - p);
      }
      // Uses the library's own decoding, so the comparison shows whether the parser agrees with
      // this function, not whether the function is right.
      link = DecodeLinkReferences(link);
    }
    std::string title;
    // Goes from one '>' to the next and tries the text up to the following '<'. With <font><b>
    // </b>Gap</font> the first '>' is followed directly by '<', the next candidate is two spaces
    // and cleans to nothing, and the third is "Gap". A '>' at the very end has no text after it,
    // so the search stops there.
    for (size_t gt = block.empty() ? std::string::npos : block.find('>', titleStart);
         gt != std::string::npos && gt + 1 < block.size();) {
      if (block[gt + 1] == '<') {
        gt = block.find('>', gt + 1);
        continue;
      }
      const size_t lt = block.find('<', gt + 1);
      // With no '<' left, no later '>' could have one either, so text after the last tag is not a
      // title.
      if (lt == std::string::npos) {
        break;
      }
      title = CleanTitle(block.substr(gt + 1, lt - gt - 1));
      if (!title.empty()) {
        break;
      }
      // Continues from the '<' that ended the candidate, which skips a '>' inside the rejected
      // text.
      gt = block.find('>', lt);
    }
    // These are substring tests on the cleaned title. "ht&amp;tp:" loses its reference, becomes
    // "http:" and is rejected too.
    if (title.empty() || has(title, "\xCD\xE0\xE7\xE0\xE4") || has(title, "http:")) {
      // Overwritten for each skipped block, even with an empty link, because the parser's free
      // slot holds the link of the latest one.
      pending = link;
      continue;
    }
    entries.push_back({T + title, link});
    // An entry uses up its slot and the next slot is still empty, so nothing is pending.
    pending.clear();
  }
  *endLink = pending;
  return entries;
}

TEST(ParseContentsTest, AgreesWithThePlainRulesOnRandomPages) {
  // Some pieces are halves or first bytes of the words searched for, such as "Copy" and "right" or
  // "ht" and "tp:". Matches can so form across pieces and joined lines, and false starts occur as
  // well.
  const std::vector<std::string> pieces = {"<li>",
                                           "</li>",
                                           "<tr>",
                                           "</tr>",
                                           "<a href=\"",
                                           "<a href='",
                                           "href= ",
                                           "\"",
                                           "'",
                                           ">",
                                           "<",
                                           "/",
                                           "/a>",
                                           "</a>",
                                           "<a",
                                           "<b>",
                                           "</b>",
                                           "<OBJECT",
                                           "</OBJECT>",
                                           "Copy",
                                           "right",
                                           "Copyright",
                                           "C",
                                           "\n",
                                           "\r\n",
                                           "\r",
                                           " ",
                                           "  ",
                                           "\t",
                                           "&",
                                           "&amp;",
                                           "&#64;",
                                           ";",
                                           "\xCD\xE0\xE7\xE0\xE4",
                                           "\xCD",
                                           "h",
                                           "http:",
                                           "ht",
                                           "tp:",
                                           "Title",
                                           "\xD1\xF2\xE0\xF2\xFC\xFF",
                                           "x.htm",
                                           "0123456789abcdef",
                                           "<br><small>"};
  // A fixed seed with the raw engine output, whose sequence the standard fixes, makes a failing
  // round repeat on any platform.
  std::mt19937 rng(11);
  for (int round = 0; round < 3000; ++round) {
    std::string page;
    // Gives 0 to 199 pieces, so empty pages are covered too.
    const int count = static_cast<int>(rng() % 200);
    for (int i = 0; i < count; ++i) {
      page += pieces[rng() % pieces.size()];
    }
    SCOPED_TRACE(page);
    std::string endLink;
    const std::vector<Entry> expected = PlainParse(page, &endLink);
    IssueRecord issue;
    ParseContents(page, &issue);
    ASSERT_EQ(Parse(page), expected);
    // When the slots are full there is no free slot after the last entry, and the index would lie
    // outside them.
    if (expected.size() < kArticleSlots) {
      ASSERT_EQ(issue.articles[expected.size()].link, endLink);
    }
  }
}

struct CleanCase {
  std::string in, out;
};

// References are removed, not decoded: "x&amp;y&#171;z" becomes "xyz". Anything from '&' to a ';'
// goes, as "R&D; ok" shows, while an '&' with no ';' after it stays. Leading spaces and tabs are
// dropped and runs of spaces shrink to one, so a trailing run leaves a single space.
TEST(CleanTitleTest, Table) {
  const std::vector<CleanCase> cases = {
      {"  Hello   &quot;world&quot;  ", "Hello world "},
      {"\t \tTabbed\tinside", "Tabbed\tinside"},
      {"a  b   c", "a b c"},
      {"&nbsp;", ""},
      {"   ", ""},
      {"x&amp;y&#171;z", "xyz"},
      {"no & semicolon", "no & semicolon"},
      {"&a;b & c", "b & c"},
      {"R&D; ok", "R ok"},
      {"", ""},
  };
  for (const CleanCase& c : cases) {
    EXPECT_EQ(CleanTitle(c.in), c.out) << "input: " << c.in;
  }
}

struct PathCase {
  std::string folder, expected;
};

// Names are compared as bytes, not as numbers. "release100" sorts before "release23" because '1'
// is less than '2', and '-' sorts before the digits, so these take the older path. "release3" and
// "release240" sort after "release23" and take the newer one. "release-gold2" also contains
// "gold", but the range decides first. A name fitting no row gives an empty path.
TEST(ContentsPathForTest, ByteOrderRangeTakesRowZero) {
  const auto types = DefaultTypes();
  const std::string older = ".\\pages\\materials.htm";
  const std::string newer = ".\\frame\\left.htm";
  const std::vector<PathCase> cases = {
      {"release1", older},
      {"release23", older},
      {"release100", older},
      {"release-gold2", older},
      {"release-gold", older},
      {"release3", newer},
      {"release9", newer},
      {"release24", newer},
      {"release240", newer},
      {"izone57", newer},
      {"gold5", newer},
      {"zuvavuziz3", ".\\mainbody\\menu.html"},
      {"mir3", ""},
  };
  for (const PathCase& c : cases) {
    EXPECT_EQ(ContentsPathFor(c.folder, types), c.expected) << c.folder;
  }
}

// "izone5" contains both "zone" and "izone", so the later row must win. "zone5" contains only
// "zone".
TEST(ContentsPathForTest, LastMatchingRowWins) {
  const std::vector<JournalType> types = {
      {"zone", "first", "Z"}, {"izone", "second", "I"}, {"other", "x", "O"}};
  EXPECT_EQ(ContentsPathFor("izone5", types), "second");
  EXPECT_EQ(ContentsPathFor("zone5", types), "first");
}

TEST(ParseContentsFilesTest, ReadsEachIssueAndReportsMissingFiles) {
  TempDir dir;
  dir.Write("izone57/frame/left.htm", "<li><a href=\"../art/a1.htm\">First</a></li>\n");
  dir.Write("release24/frame/left.htm", "<li><a href=\"b.htm\">Second</a></li>\n");
  // The folder exists but holds no page, so this issue must be reported and keep zero articles.
  dir.MakeDir("gold5");
  Catalogue cat;
  cat.pattern = dir.path() + "/*";
  cat.folderNames = {"gold5", "izone57", "release24"};
  cat.issueCount = 3;
  cat.issues.resize(3);
  RecordingReporter reporter;
  std::vector<std::string> unreadable;
  ParseContentsFiles(cat, DefaultTypes(), reporter, &unreadable);

  ASSERT_EQ(reporter.entries.size(), 1U);
  EXPECT_EQ(reporter.entries[0].text, dir.path() + "/gold5/frame/left.htm");
  EXPECT_EQ(reporter.entries[0].caption, "Ошибка открытия файла");
  EXPECT_EQ(reporter.entries[0].icon, ReportIcon::kError);
  EXPECT_EQ(unreadable, std::vector<std::string>{dir.path() + "/gold5/frame/left.htm"});
  EXPECT_EQ(cat.issues[0].ArticleCount(), 0);
  ASSERT_EQ(cat.issues[1].ArticleCount(), 1);
  // The link is stored as written on the page, with "../" unresolved.
  EXPECT_EQ(cat.issues[1].articles[0].link, "../art/a1.htm");
  EXPECT_EQ(cat.issues[2].articles[0].title, T + "Second");
}

// Ten unreadable pages are ten boxes; from eleven on, one box names the first ten and the count,
// while every path is still collected.
TEST(ParseContentsFilesTest, ManyMissingFilesMakeOneBox) {
  // 10 and 11 lie on either side of the limit, and 300 is far beyond it.
  for (const int missing : {10, 11, 300}) {
    SCOPED_TRACE(missing);
    TempDir dir;
    Catalogue cat;
    cat.pattern = dir.path() + "/*";
    for (int i = 0; i < missing; ++i) {
      // Starting at 1000 keeps the numbers equally long, so byte order and number order of the
      // folder names agree.
      cat.folderNames.push_back("izone" + std::to_string(1000 + i));
      dir.MakeDir(cat.folderNames.back());
    }
    cat.issueCount = missing;
    cat.issues.resize(static_cast<size_t>(missing));
    RecordingReporter reporter;
    std::vector<std::string> unreadable;
    ParseContentsFiles(cat, DefaultTypes(), reporter, &unreadable);
    EXPECT_EQ(unreadable.size(), static_cast<size_t>(missing));
    const auto page = [&dir](int i) {
      return dir.path() + "/izone" + std::to_string(1000 + i) + "/frame/left.htm";
    };
    if (missing <= 10) {
      ASSERT_EQ(reporter.entries.size(), static_cast<size_t>(missing));
      EXPECT_EQ(reporter.entries[9].text, page(9));
      continue;
    }
    ASSERT_EQ(reporter.entries.size(), 1U);
    // The box has a heading with the full count, ten paths on lines of their own, and a last line
    // of dots for the rest.
    std::string expected =
        "Не удалось открыть оглавления номеров: " + std::to_string(missing) + ". Первые 10:";
    for (int i = 0; i < 10; ++i) {
      expected += "\n" + page(i);
    }
    EXPECT_EQ(reporter.entries[0].text, expected + "\n...");
    EXPECT_EQ(reporter.entries[0].caption, "Ошибка открытия файла");
    EXPECT_EQ(reporter.entries[0].icon, ReportIcon::kError);
  }
}

TEST(ParseContentsFilesTest, MixedCaseFilesAreFound) {
  TempDir dir;
  // The names on disk differ in case from the path in the table, and the page must still be found.
  dir.Write("izone9/Frame/LEFT.HTM", "<li>Found</li>\n");
  dir.MakeDir("izone8/frame/left.htm");  // a folder where the page should be
  Catalogue cat;
  cat.pattern = dir.path() + "/*";
  cat.folderNames = {"izone8", "izone9"};
  cat.issueCount = 2;
  cat.issues.resize(2);
  RecordingReporter reporter;
  ParseContentsFiles(cat, DefaultTypes(), reporter);
  EXPECT_EQ(cat.issues[1].articles[0].title, T + "Found");
  // The one report is for izone8, where a folder stands in place of the page.
  EXPECT_EQ(reporter.entries.size(), 1U);
}

// Several threads read the pages; the records, the reports and the unreadable list must come out
// exactly as one thread makes them, the reports in issue order.
TEST(ParseContentsFilesTest, ThreadsGiveTheSameCatalogueAndReportOrder) {
  TempDir dir;
  constexpr int kIssues = 60;
  std::vector<std::string> names;
  for (int i = 0; i < kIssues; ++i) {
    names.push_back("izone" + std::to_string(100 + i));
    // True for 3, 10, 17 and so on up to 59: nine of the sixty issues, which is the count expected
    // below.
    if (i % 7 == 3) {
      dir.MakeDir(names.back());  // no contents page: reported
      continue;
    }
    std::string page;
    // Gives i % 5 + 2 articles, from two to six, so the issues differ in length and mixed-up
    // records would show.
    for (int k = 0; k <= i % 5 + 1; ++k) {
      page += "<li><a href=\"a" + std::to_string(k) + ".htm\">Issue " + std::to_string(i) + " article " +
              std::to_string(k) + "</a></li>\r\n";
    }
    dir.Write(names.back() + "/frame/left.htm", page);
  }
  struct Result {
    std::vector<std::vector<Entry>> issues;
    std::vector<std::string> reports;
    std::vector<std::string> unreadable;
  };
  // Each run has its own catalogue and reporter. The result holds copies, so it outlives them and
  // can be compared with later runs.
  auto run = [&](int threads) {
    Catalogue cat;
    cat.pattern = dir.path() + "/*";
    cat.folderNames = names;
    cat.issueCount = kIssues;
    cat.issues.resize(kIssues);
    RecordingReporter reporter;
    Result result;
    ParseContentsFiles(cat, DefaultTypes(), reporter, &result.unreadable, FolderSpellings(), threads);
    for (const IssueRecord& issue : cat.issues) {
      std::vector<Entry> entries;
      entries.reserve(static_cast<size_t>(issue.ArticleCount()));
      for (int k = 0; k < issue.ArticleCount(); ++k) {
        entries.push_back({std::string(issue.articles.Title(k)), std::string(issue.articles.Link(k))});
      }
      result.issues.push_back(std::move(entries));
    }
    for (const RecordingReporter::Entry& e : reporter.entries) {
      result.reports.push_back(e.text);
    }
    return result;
  };
  const Result one = run(1);
  ASSERT_EQ(one.reports.size(), 9U);
  EXPECT_EQ(one.reports.front(), dir.path() + "/izone103/frame/left.htm");
  // Holds because nine missing pages make one box each. With more than ten there would be a single
  // summary box, so keep the number of missing pages at ten or below.
  EXPECT_EQ(one.reports, one.unreadable);
  EXPECT_EQ(one.issues[1][1], (Entry{T + "Issue 1 article 1", "a1.htm"}));
  // The single-threaded run is the reference. A thread count of 0 is accepted as well and must
  // give the same result.
  for (const int threads : {2, 3, 0}) {
    const Result many = run(threads);
    EXPECT_EQ(many.issues, one.issues) << threads << " threads";
    EXPECT_EQ(many.reports, one.reports) << threads << " threads";
    EXPECT_EQ(many.unreadable, one.unreadable) << threads << " threads";
  }
}

}  // namespace
}  // namespace periscans
