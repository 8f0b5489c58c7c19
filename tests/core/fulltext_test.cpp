#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <mutex>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/search.h"
#include "core/text.h"
#include "core/text_scanner.h"
#include "platform/temp_dir.h"

namespace periscans {
namespace {

using testing::TempDir;

// The lines of a file: they end at CR LF, LF or CR.
std::vector<std::string> SplitLines(const std::string& bytes) {
  std::vector<std::string> lines;
  std::string line;
  for (size_t i = 0; i < bytes.size(); ++i) {
    const char c = bytes[i];
    if (c == '\r' || c == '\n') {
      lines.push_back(line);
      line.clear();
      if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') {
        ++i;
      }
    } else {
      line += c;
    }
  }
  if (!line.empty()) {
    lines.push_back(line);
  }
  return lines;
}

// One file the plain way: line after line through TreatLine and MatchText.
bool LineByLine(const std::string& bytes, const SearchQuery& q, IssueRecord& issue, int slot) {
  bool inTag = false;
  bool any = false;
  for (std::string& line : SplitLines(bytes)) {
    any = TreatLine(line, inTag,
                    [&](std::string& text) {
                      return MatchText(text, q.phrase, issue, q.matchCase, q.wholeWord, slot);
                    }) ||
          any;
  }
  return any;
}

bool LineByLine(const std::string& bytes, const SearchQuery& q) {
  IssueRecord scratch;
  return LineByLine(bytes, q, scratch, 0);
}

// Files that fit in one piece are searched by their likely places, longer ones piece by piece;
// `piece` chooses.
bool Scanned(const std::string& bytes, const SearchQuery& q, size_t piece = TextScanner::kDefaultPiece) {
  TextScanner::Scratch scratch;
  return TextScanner(q, piece).BytesMatch(bytes, scratch);
}

SearchQuery Query(const char* words, bool matchCase = false, bool wholeWord = false) {
  return SearchQuery{matchCase ? std::string(words) : LowerCp1251Copy(words), matchCase, wholeWord};
}

TEST(LineTreatment, Table) {
  struct Case {
    const char* file;
    const char* words;
    bool wholeWord;
    bool match;
  } cases[] = {
      // Tags are cut out without a gap: the words either side are joined.
      {"<p>foo<b>bar</b> baz</p>", "foo", true, false},
      {"<p>foo<b>bar</b> baz</p>", "foo", false, true},
      {"<p>foo<b>bar</b> baz</p>", "foobar baz", true, true},
      // A tag spanning lines: the lines inside are not searched, the text after its ">" is.
      {"<a href=\"x\"\nword inside\nrest\">after", "word", false, false},
      {"<a href=\"x\"\nword inside\nrest\">after", "after", true, true},
      {"<a href=\"x\"\nword inside\nrest\">after <b>x</b>", "after", false, false},
      {"<a\r\nword\r\n>", "word", false, false},
      {"<a\rword\r>then", "then", false, true},
      // Text before a tag that continues on the next line is not searched.
      {"word <a\nhref=x>", "word", false, false},
      {"word <a\nhref=x>\nword", "word", false, true},
      // Only in attributes.
      {"<img alt=\"secret\" src=\"secret.png\">\n<p>public</p>", "secret", false, false},
      {"<img alt=\"secret\" src=\"secret.png\">\n<p>public</p>", "public", false, true},
      // A ">" left over outside the tags spoils the line; without any "<" the text after the first ">"
      // counts.
      {"a>b<i>c</i>", "b", false, false},
      {"x>y>z", "y>z", false, true},
      {"x>y>z", "x", false, false},
      // Plain lines, case folding, and the first occurrence per line.
      {"Plain \xCF\xD0\xC8\xC2\xC5\xD2 line", "\xEF\xF0\xE8\xE2\xE5\xF2", true, true},
      {"wordy word", "word", true, false},
      {"wordy\nword", "word", true, true},
      {"wordy<br>\n<p>word</p>", "word", true, true},
      {"", "word", false, false},
      {"word", "word", true, true},
      {"two  words\ntwo words", "two words", false, true},
      // Line breaks: LF CR is two breaks, so the empty line between does not join anything.
      {"ab\n\rcd", "abcd", false, false},
      {"ab\r\ncd", "b\r\nc", false, false},
  };
  for (const auto& c : cases) {
    const SearchQuery q = Query(c.words, false, c.wholeWord);
    EXPECT_EQ(LineByLine(c.file, q), c.match) << c.file << " / " << c.words;
    EXPECT_EQ(Scanned(c.file, q), c.match) << c.file << " / " << c.words;
    EXPECT_EQ(Scanned(c.file, q, 5), c.match) << c.file << " / " << c.words;
  }
}

TEST(LineTreatment, InTagFlagCarriesFromLineToLine) {
  bool inTag = false;
  std::vector<std::string> matched;
  auto match = [&](std::string& text) {
    matched.push_back(text);
    return false;
  };
  for (const char* text : {"one <a", "two", "three>four", "five", "six<b>seven", "<i"}) {
    std::string line = text;
    TreatLine(line, inTag, match);
  }
  EXPECT_EQ(matched, (std::vector<std::string>{"four", "five", "sixseven"}));
  EXPECT_TRUE(inTag);
}

// Random files over a small alphabet rich in tag and line-break bytes: the scanner must agree with
// the line-by-line treatment on every one.
TEST(TextScanner, AgreesWithTheLineByLineTreatment) {
  std::mt19937 rng(12345);
  const std::string alphabet = "ab aAB<>\r\n,_1\xC0\xE0";
  const char* phrases[] = {"a", "ab", "b a", "aa", "A", "a,", "a<b", "\xE0", "ab ab", ""};
  int matches = 0;
  for (int round = 0; round < 4000; ++round) {
    std::string file;
    const int len = static_cast<int>(rng() % 120);
    for (int k = 0; k < len; ++k) {
      file += alphabet[rng() % alphabet.size()];
    }
    for (const char* p : phrases) {
      for (int opts = 0; opts < 4; ++opts) {
        const SearchQuery q = Query(p, opts & 1, opts & 2);
        const bool expected = LineByLine(file, q);
        matches += expected;
        for (size_t piece : {size_t{1}, size_t{7}, TextScanner::kDefaultPiece}) {
          ASSERT_EQ(Scanned(file, q, piece), expected)
              << "file [" << file << "] phrase [" << p << "] case " << (opts & 1) << " word " << (opts & 2)
              << " piece " << piece;
        }
      }
    }
  }
  EXPECT_GT(matches, 1000);  // the sample is not degenerate
}

TEST(TextScanner, LinesAcrossTheReadPieces) {
  // Larger than one piece: lines and a CR LF straddle the piece boundaries.
  std::string file;
  while (file.size() < 40'000) {
    file += "<p>filler text <b>here</b> and there</p>\r\n";
  }
  const size_t piece = 4096;
  file.insert(piece - 3, "\r\n<i>needle</i>joined\r");
  file.insert(2 * piece - 1, "\r\n<i>word</i>sharp\n");
  for (const char* p : {"needlejoined", "wordsharp", "there", "absent"}) {
    for (bool ww : {false, true}) {
      const SearchQuery q = Query(p, false, ww);
      EXPECT_EQ(Scanned(file, q, piece), LineByLine(file, q)) << p;
      EXPECT_EQ(Scanned(file, q), LineByLine(file, q)) << p;
    }
  }
  EXPECT_TRUE(Scanned(file, Query("wordsharp", false, true), piece));
  // The same through a file.
  TempDir dir;
  TextScanner::Scratch scratch;
  const std::string path = dir.Write("big.htm", file);
  EXPECT_TRUE(TextScanner(Query("needlejoined"), piece).FileMatches(path, scratch));
  EXPECT_FALSE(TextScanner(Query("needle joined"), piece).FileMatches(path, scratch));
  EXPECT_TRUE(TextScanner(Query("wordsharp")).FileMatches(path, scratch));
  EXPECT_FALSE(TextScanner(Query("wordsharp")).FileMatches(dir / "missing.htm", scratch));
}

// Phrases that begin with a byte rare in article pages are looked for by that byte alone, until a
// file shows it to be frequent there (long files over these small alphabets do, halfway): every
// way must agree with the line-by-line treatment.
TEST(TextScanner, RareFirstBytesAgreeWithTheLineByLineTreatment) {
  std::mt19937 rng(4242);
  const std::string alphabets[] = {"zZy <>\r\nab", "zy<a>\n", "q \xDF\xFF<>\r\n,1"};
  const char* phrases[] = {"z", "zy", "zy z", "Zy", "z<y", "zyz", "z>", "q", "q,1", "\xFF", "\xFF q", "1<"};
  int matches = 0;
  for (int round = 0; round < 1500; ++round) {
    const std::string& alphabet = alphabets[round % 3];
    std::string file;
    const int len = static_cast<int>(round % 5 == 0 ? 1000 + rng() % 3000 : rng() % 150);
    for (int k = 0; k < len; ++k) {
      file += alphabet[rng() % alphabet.size()];
    }
    for (const char* p : phrases) {
      for (int opts = 0; opts < 4; ++opts) {
        const SearchQuery q = Query(p, opts & 1, opts & 2);
        const bool expected = LineByLine(file, q);
        matches += expected;
        for (size_t piece : {size_t{7}, TextScanner::kDefaultPiece}) {
          ASSERT_EQ(Scanned(file, q, piece), expected)
              << "file [" << file << "] phrase [" << p << "] case " << (opts & 1) << " word " << (opts & 2)
              << " piece " << piece;
        }
      }
    }
  }
  EXPECT_GT(matches, 5000);  // the sample is not degenerate
  // The only place, far behind many lines that hold the first byte and a tag that joins it.
  std::string file;
  while (file.size() < 20'000) {
    file += "<p>zz z<b>y</b> zzz</p>\r\n";
  }
  for (const char* tail : {"zyx<i>el</i> omni\r\n", "<p>zyxel omni</p>", "zyxel <b\r\n>omni"}) {
    for (bool ww : {false, true}) {
      const SearchQuery q = Query("zyxel omni", false, ww);
      EXPECT_EQ(Scanned(file + tail, q), LineByLine(file + tail, q)) << tail;
    }
  }
  EXPECT_TRUE(Scanned(file + "<p>ZyXEL omni</p>", Query("zyxel omni")));
  EXPECT_FALSE(Scanned(file + "<p>zyxel\r\nomni</p>", Query("zyxel omni")));
}

// A collection on disk, with the catalogue made by hand (the scan is tested elsewhere). Folders
// are named on disk as given; the catalogue holds their names lower-cased.
class Collection {
 public:
  explicit Collection(const std::vector<std::string>& folders) : diskNames(folders) {
    cat.pattern = dir.path() + "/*";
    for (const auto& f : folders) {
      cat.folderNames.push_back(LowerAsciiCopy(f));
    }
    cat.displayNames = folders;
    cat.issueCount = static_cast<int>(folders.size());
    cat.issues.resize(folders.size());
    for (size_t i = 0; i < folders.size(); ++i) {
      cat.issues[i].displayName = folders[i];
    }
  }
  void Article(int issue, int slot, const std::string& link) {
    cat.issues[issue].articles.SetTitle(slot, "     article " + std::to_string(slot));
    cat.issues[issue].articles.SetLink(slot, link);
  }
  void File(int issue, const std::string& rel, const std::string& bytes) {
    dir.Write(diskNames[issue] + "/" + rel, bytes);
  }
  void Mark(ArticleState s) {
    for (auto& issue : cat.issues) {
      for (size_t k = 0; k < kArticleSlots; ++k) {
        issue.articles.SetState(k, s);
      }
    }
  }

  std::vector<std::string> diskNames;
  TempDir dir;
  Catalogue cat;
};

TEST(ArticleFilePath, MirrorsOpeningAnArticle) {
  Collection c({"izone57", "mirror3"});
  const std::string base = c.dir.path();
  EXPECT_EQ(ArticleFilePath(c.cat, 0, ""), std::nullopt);
  EXPECT_EQ(ArticleFilePath(c.cat, 0, "http://x/a.htm"), std::nullopt);
  EXPECT_EQ(ArticleFilePath(c.cat, 0, "art/http:a.htm"), std::nullopt);
  EXPECT_EQ(ArticleFilePath(c.cat, 0, "file:///tmp/a.htm"), std::nullopt);
  EXPECT_EQ(ArticleFilePath(c.cat, 0, "../art/a1.htm"), base + "/izone57/art/a1.htm");
  EXPECT_EQ(ArticleFilePath(c.cat, 0, "../../x.htm"), base + "/izone57//x.htm");
  EXPECT_EQ(ArticleFilePath(c.cat, 0, "main.htm"), base + "/izone57/frame/main.htm");
  EXPECT_EQ(ArticleFilePath(c.cat, 0, "Main.htm"), base + "/izone57/Main.htm");
  EXPECT_EQ(ArticleFilePath(c.cat, 0, "art/a.htm"), base + "/izone57/art/a.htm");
  EXPECT_EQ(ArticleFilePath(c.cat, 1, "art/a.htm"), base + "/mirror3/boss/art/a.htm");
  EXPECT_EQ(ArticleFilePath(c.cat, 1, "main.htm"), base + "/mirror3/frame/main.htm");
  // Names on disk in another case are found.
  c.dir.Write("izone57/Art/A2.HTM", "x");
  EXPECT_EQ(ArticleFilePath(c.cat, 0, "art/a2.htm"), base + "/izone57/Art/A2.HTM");
}

TEST(ArticleFilePath, MiInTheWorkingDirectoryDoesNotCount) {
  TempDir dir;
  Catalogue cat;
  cat.pattern = dir.MakeDir("admin") + "/*";
  cat.folderNames = {"izone57"};
  EXPECT_EQ(ArticleFilePath(cat, 0, "art/a.htm"), dir.path() + "/admin/izone57/art/a.htm");
}

TEST(FullTextSearch, SkipsWebFileEmptyAndMissingLinks) {
  Collection c({"izone57"});
  c.Article(0, 0, "");
  c.Article(0, 1, "http:x.htm");
  c.Article(0, 2, "file:y.htm");
  c.Article(0, 3, "missing.htm");
  c.Article(0, 4, "art/real.htm");
  // Files that the skipped links would name if they were taken as paths.
  c.File(0, "http:x.htm", "needle");
  c.File(0, "file:y.htm", "needle");
  c.File(0, "art/real.htm", "<p>needle</p>");
  c.Mark(Selected);
  std::atomic<bool> cancel{false};
  for (int threads : {1, 2}) {
    BeginSearch(c.cat, "needle", false);
    EXPECT_EQ(FullTextSearch(c.cat, Query("needle"), cancel, {}, threads), (std::vector<int>{0}));
    for (int j = 0; j < 4; ++j) {
      EXPECT_EQ(c.cat.issues[0].articles[j].state, Plain) << j;
    }
    EXPECT_EQ(c.cat.issues[0].articles[4].state, Found);
    EXPECT_EQ(c.cat.issues[0].articles[5].state, Plain);  // the end mark is visited
    EXPECT_EQ(c.cat.issues[0].articles[6].state, Selected);
    EXPECT_TRUE(c.cat.issues[0].hasHits);
  }
}

// Article files the contents pages name but that cannot be opened are counted for the caller to
// tell; running out of file descriptors is the search's failure instead: it ends there and no
// readable file is counted as unreadable.
TEST(FullTextSearch, CountsUnreadableFilesAndStopsWithoutDescriptors) {
  Collection c({"izone1", "izone2", "izone3"});
  for (int i = 0; i < 3; ++i) {
    c.Article(i, 0, "art/a.htm");
    c.Article(i, 1, "art/gone.htm");
    c.File(i, "art/a.htm", "<p>needle</p>");
  }
  c.File(1, "art/gone.htm/x", "a folder where the file should be");
  std::atomic<bool> cancel{false};
  for (const int threads : {1, 2}) {
    FullTextProblems problems;
    EXPECT_EQ(FullTextSearch(c.cat, Query("needle"), cancel, {}, threads, &problems),
              (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(problems.unreadable, 3);
    EXPECT_FALSE(problems.outOfDescriptors);
  }

  // In a child process whose descriptor limit leaves none free.
  const pid_t child = ::fork();
  ASSERT_NE(child, -1);
  if (child == 0) {
    const int lowestFree = ::open("/", O_RDONLY | O_CLOEXEC);
    ::close(lowestFree);
    const rlimit none{static_cast<rlim_t>(lowestFree), static_cast<rlim_t>(lowestFree)};
    ::setrlimit(RLIMIT_NOFILE, &none);
    FullTextProblems problems;
    std::vector<int> issuesBegun;
    FullTextCallbacks callbacks;
    callbacks.issueBegins = [&issuesBegun](int i) { issuesBegun.push_back(i); };
    const std::vector<int> hits = FullTextSearch(c.cat, Query("needle"), cancel, callbacks, 1, &problems);
    ::_exit(problems.outOfDescriptors && problems.unreadable == 0 && hits.empty() &&
                    issuesBegun == std::vector<int>{0}
                ? 0
                : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(FullTextSearch, ReportsInOrderAndCancelsAtTheNextIssueBoundary) {
  Collection c({"a1", "a2", "a3", "a4", "a5", "a6"});
  for (int i = 0; i < 6; ++i) {
    for (int j = 0; j < 20; ++j) {
      c.Article(i, j, "p" + std::to_string(j) + ".htm");
      c.File(i, "p" + std::to_string(j) + ".htm", j % 7 == 3 ? "<b>hit</b>\n" : "miss\n");
    }
  }
  for (int threads : {1, 2, 4}) {
    c.Mark(Selected);
    BeginSearch(c.cat, "hit", false);
    std::atomic<bool> cancel{false};
    std::vector<std::string> events;
    FullTextCallbacks cb;
    cb.issueBegins = [&](int i) {
      events.push_back("begin " + std::to_string(i));
      if (i == 2) {
        cancel = true;  // the user cancels while issue 2 is searched
      }
    };
    cb.issueDone = [&](int i, bool hits) {
      events.push_back("done " + std::to_string(i) + (hits ? "+" : "-"));
    };
    EXPECT_EQ(FullTextSearch(c.cat, Query("hit"), cancel, cb, threads), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(events,
              (std::vector<std::string>{"begin 0", "done 0+", "begin 1", "done 1+", "begin 2", "done 2+"}))
        << threads;
    // Issue 2 was finished; nothing after it was touched.
    EXPECT_EQ(c.cat.issues[2].articles[3].state, Found);
    EXPECT_EQ(c.cat.issues[2].articles[4].state, Plain);
    for (int i = 3; i < 6; ++i) {
      EXPECT_FALSE(c.cat.issues[i].hasHits) << i;
      EXPECT_EQ(c.cat.issues[i].articles[0].state, Selected) << i;
      EXPECT_EQ(c.cat.issues[i].articles[3].state, Selected) << i;
    }
  }
}

TEST(FullTextSearch, FoundTextIsTakenFromTheMatchedBytes) {
  Collection c({"b1", "b2", "b3", "b4"});
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 12; ++j) {
      c.Article(i, j, "p" + std::to_string(j) + ".htm");
      std::string page = "<html><body>\r\n";
      for (int k = 0; k <= j % 5; ++k) {
        page += "<p>line " + std::to_string(k) + (j % 3 == 1 ? " with a <b>Hit</b> in it" : " without") +
                "</p>\r\n";
      }
      c.File(i, "p" + std::to_string(j) + ".htm", page + "</body></html>\r\n");
    }
  }
  c.Article(2, 12, "missing.htm");
  const SearchQuery q = Query("hit");
  for (const int threads : {1, 2, 4}) {
    BeginSearch(c.cat, q.phrase, false);
    std::atomic<bool> cancel{false};
    std::vector<std::string> events;
    std::vector<std::vector<Snippet>> text;
    FullTextCallbacks cb;
    cb.foundText = [&](int i, int slot, std::vector<Snippet>&& snippets) {
      // The marks of the issue are written by then.
      EXPECT_EQ(c.cat.issues[i].articles[slot].state, Found);
      events.push_back("text " + std::to_string(i) + ":" + std::to_string(slot));
      text.push_back(std::move(snippets));
    };
    cb.issueDone = [&](int i, bool) { events.push_back("done " + std::to_string(i)); };
    EXPECT_EQ(FullTextSearch(c.cat, q, cancel, cb, threads), (std::vector<int>{0, 1, 2, 3}));
    std::vector<std::string> expected;
    size_t next = 0;
    for (int i = 0; i < 4; ++i) {
      for (int j = 0; j < 12; ++j) {
        EXPECT_EQ(c.cat.issues[i].articles[j].state, j % 3 == 1 ? Found : Plain) << i << ":" << j;
        if (j % 3 == 1) {
          expected.push_back("text " + std::to_string(i) + ":" + std::to_string(j));
          // What reading the article again gives: from one to three places, in file order.
          ASSERT_LT(next, text.size());
          EXPECT_EQ(text[next], ArticleSnippets(c.cat, i, j, q)) << i << ":" << j;
          EXPECT_EQ(text[next].size(), static_cast<size_t>(std::min(3, j % 5 + 1))) << i << ":" << j;
          ++next;
        }
      }
      expected.push_back("done " + std::to_string(i));
    }
    EXPECT_EQ(events, expected) << threads;
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text[0][0].Match(), "Hit");
    EXPECT_EQ(text[0][0].Before(), "line 0 with a ");
  }
}

// Files longer than the scanner holds whole (TextScanner::kDefaultPiece) are matched a piece at a
// time; their found text is taken the same as that of any other file: a 1 MB line with the phrase
// across the end of the first piece, one with a tag cut out of the phrase near its end, and one
// whose only occurrence stands in a tag.
TEST(FullTextSearch, FoundTextOfLinesLongerThanAPiece) {
  constexpr size_t kPiece = TextScanner::kDefaultPiece;
  std::string words;
  for (int k = 0; words.size() < kPiece + 4096; ++k) {
    words += (k % 3 == 0 ? "\xFF\xE4\xF0\xEE " : "word ");  // "ядро"
  }
  std::string across = words.substr(0, kPiece - 5);
  across += "sources.list" + words.substr(0, 2000);
  const std::string nearEnd = words + "<p>edit sour<b>ces</b>.list</p> done";
  const std::string inTag = words + "<a title=\"sources.list\">x</a>";
  Collection c({"big1"});
  c.Article(0, 0, "across.htm");
  c.Article(0, 1, "end.htm");
  c.Article(0, 2, "tag.htm");
  c.File(0, "across.htm", across);
  c.File(0, "end.htm", nearEnd);
  c.File(0, "tag.htm", inTag);
  const SearchQuery q = Query("sources.list");
  BeginSearch(c.cat, q.phrase, false);
  std::vector<std::pair<int, std::vector<Snippet>>> text;
  FullTextCallbacks cb;
  cb.foundText = [&](int, int slot, std::vector<Snippet>&& snippets) {
    text.emplace_back(slot, std::move(snippets));
  };
  const std::atomic<bool> cancel{false};
  EXPECT_EQ(FullTextSearch(c.cat, q, cancel, cb, 1), std::vector<int>{0});
  ASSERT_EQ(text.size(), 2u);
  for (const auto& [slot, snippets] : text) {
    ASSERT_EQ(snippets.size(), 1u) << slot;
    EXPECT_EQ(snippets, ArticleSnippets(c.cat, 0, slot, q)) << slot;
    EXPECT_EQ(snippets[0].Match(), "sources.list") << slot;
    EXPECT_GE(snippets[0].Before().size(), kSnippetContext - 10) << slot;
    EXPECT_LE(snippets[0].Before().size(), kSnippetContext + 1) << slot;
  }
  EXPECT_EQ(text[0].first, 0);
  EXPECT_EQ(text[1].first, 1);
  EXPECT_EQ(text[1].second[0].After(), " done");
  EXPECT_EQ(c.cat.issues[0].articles[2].state, Plain);
}

// The found text encoded where it was taken: encodeFoundText sees each issue with found articles
// (every found slot, in slot order, with the snippets foundText would be given), and what it
// returns reaches encodedFoundText in catalogue order, before the issue's issueDone.
TEST(FullTextSearch, FoundTextEncodedByTheSearchingThreadIsReportedInOrder) {
  Collection c({"e1", "e2", "e3", "e4", "e5"});
  for (int i = 0; i < 5; ++i) {
    for (int j = 0; j < 6; ++j) {
      c.Article(i, j, "p" + std::to_string(j) + ".htm");
      const bool hit = i != 2 && (i + j) % 2 == 0;
      std::string page = "<html><body>\r\n";
      for (int k = 0; k <= j % 4; ++k) {
        page += "<p>line " + std::to_string(k) + (hit ? " holds a <b>Hit</b>" : " holds none") + "</p>\r\n";
      }
      c.File(i, "p" + std::to_string(j) + ".htm", page + "</body></html>\r\n");
    }
  }
  const SearchQuery q = Query("hit");
  // What the encoder makes of an issue's found text: its slots and their snippets.
  const auto describe = [](int i, const IssueFoundText& text) {
    std::string out = std::to_string(i);
    for (const auto& [slot, snippets] : text) {
      out += " " + std::to_string(slot) + ":";
      for (const Snippet& s : snippets) {
        out += "[" + s.text + "@" + std::to_string(s.matchStart) + "]";
      }
    }
    return out;
  };
  for (const int threads : {1, 3}) {
    BeginSearch(c.cat, q.phrase, false);
    std::mutex mu;
    std::set<int> encoded;
    std::vector<std::string> events;
    FullTextCallbacks cb;
    cb.encodeFoundText = [&](int i, const IssueFoundText& text) {
      const std::lock_guard<std::mutex> lock(mu);
      EXPECT_TRUE(encoded.insert(i).second) << i;
      return describe(i, text);
    };
    cb.encodedFoundText = [&](int, std::string&& printed) { events.push_back(std::move(printed)); };
    cb.issueDone = [&](int i, bool hasHits) {
      events.push_back("done " + std::to_string(i) + (hasHits ? "+" : ""));
    };
    const std::atomic<bool> cancel{false};
    EXPECT_EQ(FullTextSearch(c.cat, q, cancel, cb, threads), (std::vector<int>{0, 1, 3, 4}));
    std::vector<std::string> expected;
    for (int i = 0; i < 5; ++i) {
      if (i != 2) {
        IssueFoundText text;
        for (int j = (i % 2 == 0 ? 0 : 1); j < 6; j += 2) {
          text.emplace_back(j, ArticleSnippets(c.cat, i, j, q));
          EXPECT_FALSE(text.back().second.empty()) << i << ":" << j;
        }
        expected.push_back(describe(i, text));
      }
      expected.push_back("done " + std::to_string(i) + (i != 2 ? "+" : ""));
    }
    EXPECT_EQ(events, expected) << threads;
    EXPECT_EQ(encoded, (std::set<int>{0, 1, 3, 4})) << threads;
  }
}

// The walk done the plain way: one issue after the other, one line after the other.
std::vector<int> ReferenceWalk(Catalogue& cat, const SearchQuery& q) {
  std::vector<int> found;
  found.reserve(cat.issueCount);
  for (int i = 0; i < cat.issueCount; ++i) {
    IssueRecord& issue = cat.issues[i];
    bool any = false;
    for (int j = 0; j < issue.WalkCount(); ++j) {
      issue.articles.SetState(j, Plain);
      const auto path = ArticleFilePath(cat, i, issue.articles[j].link);
      if (!path) {
        continue;
      }
      std::ifstream in(*path, std::ios::binary);
      if (!in) {
        continue;
      }
      const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      any = LineByLine(bytes, q, issue, j) || any;
    }
    if (any) {
      found.push_back(i);
    }
  }
  return found;
}

TEST(FullTextSearch, HelperThreadsGiveTheResultsOfTheOneByOneWalk) {
  std::mt19937 rng(777);
  std::vector<std::string> folders;
  for (int i = 0; i < 40; ++i) {
    // Some folders in mixed case on disk, some with "mi" in the name.
    const char* stems[] = {"mix", "IZone", "izone", "Mix", "izone"};
    folders.push_back(stems[i % 5] + std::to_string(i));
  }
  Collection c(folders);
  const char* words[] = {"alpha", "Beta", "gamma", "\xE4\xE5\xEB\xFC\xF2\xE0", "alphabet", "x"};
  auto text = [&] {
    std::string t;
    const int lines = static_cast<int>(rng() % 30);
    for (int k = 0; k < lines; ++k) {
      const int kind = static_cast<int>(rng() % 6);
      const char* w = words[rng() % 6];
      if (kind == 0) {
        t += std::string("<p>") + w + "</p>";
      }
      if (kind == 1) {
        t += std::string("<a href=\"") + w + "\">link</a>";
      }
      if (kind == 2) {
        t += std::string(w) + "<b>" + words[rng() % 6] + "</b>";
      }
      if (kind == 3) {
        t += std::string("<div\n") + w + "\n>";
      }
      if (kind == 4) {
        t += std::string("text ") + w + ", more";
      }
      if (kind == 5) {
        t += std::string(w) + " <span";
      }
      t += (rng() % 3 == 0) ? "\r\n" : (rng() % 2 ? "\n" : "\r");
    }
    return t;
  };
  for (int i = 0; i < 40; ++i) {
    const int n = i % 10 == 0 ? 0 : (i % 10 == 1 ? 100 : static_cast<int>(rng() % 30));
    for (int j = 0; j < n; ++j) {
      const int kind = static_cast<int>(rng() % 8);
      const std::string name = "a" + std::to_string(j) + ".htm";
      if (kind == 0) {
        c.Article(i, j, "");
      }
      if (kind == 1) {
        c.Article(i, j, "http://host/" + name);
      }
      if (kind == 2) {
        c.Article(i, j, "missing" + name);
      }
      if (kind == 3) {
        c.Article(i, j, "main.htm");
        c.File(i, "frame/main.htm", text());
      }
      if (kind == 4) {
        c.Article(i, j, "../art/" + name);
        c.File(i, "art/" + name, text());
      }
      if (kind >= 5) {
        c.Article(i, j, "pages/" + name);
        c.File(i, (i % 5 == 0 || i % 5 == 3 ? "boss/pages/" : "pages/") + name, text());
      }
    }
    if (n < kArticleSlots) {
      c.cat.issues[i].articles.SetLink(n, "stray.htm");  // the end mark has a link
    }
    c.File(i, "stray.htm", "alpha beta gamma");
  }
  for (const auto& q :
       {Query("alpha"), Query("Beta", true), Query("alpha", false, true), Query("gamma", false, true),
        Query("\xC4\xE5\xEB\xFC\xF2\xE0"), Query("alphabeta"), Query("absent")}) {
    // Earlier marks of every kind, the same in both catalogues.
    for (int i = 0; i < 40; ++i) {
      for (int j = 0; j < kArticleSlots; ++j) {
        const auto s = static_cast<ArticleState>((i + j) % 3);
        c.cat.issues[i].articles.SetState(j, s);
      }
    }
    Catalogue expected = c.cat;
    const std::vector<int> expectedHits = ReferenceWalk(expected, q);
    EXPECT_FALSE(expectedHits.empty() && q.phrase != "absent") << q.phrase;
    for (int threads : {1, 2, 3, 8}) {
      Catalogue actual = c.cat;
      std::atomic<bool> cancel{false};
      EXPECT_EQ(FullTextSearch(actual, q, cancel, {}, threads), expectedHits) << q.phrase << " " << threads;
      for (int i = 0; i < 40; ++i) {
        ASSERT_EQ(actual.issues[i].hasHits, expected.issues[i].hasHits) << q.phrase << " issue " << i;
        for (int j = 0; j < kArticleSlots; ++j) {
          ASSERT_EQ(actual.issues[i].articles[j].state, expected.issues[i].articles[j].state)
              << q.phrase << " threads " << threads << " issue " << i << " slot " << j;
        }
      }
    }
  }
}

}  // namespace
}  // namespace periscans
