/*
 * Runs the search command in-process through RunCli on a small collection written to a temporary
 * directory, and checks the printed JSON, the error text and the exit status. Successful searches
 * mostly go through the fixture's Search helper, which returns the parsed output; tests that need
 * the raw text, stderr or a failing status call RunCli themselves. The expected "index" and
 * "found" numbers are positions in what SetUp writes, so adding or reordering an issue or a
 * contents line there shifts them. The sample collection test works on the source tree's
 * examples/journals instead and sets up its own registry variable.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "cli/cli.h"
#include "platform/temp_dir.h"

namespace periscans {
namespace {

using nlohmann::json;
using testing::TempDir;
using namespace std::string_literals;

class SearchCliTest : public ::testing::Test {
 protected:
  // The pages are written in Windows-1251 bytes, while the tests pass their phrases in UTF-8, so a
  // match in Russian also shows that the two encodings meet.
  void SetUp() override {
    ::setenv("PERISCANS_REGISTRY", (home_ / "registry.reg").c_str(), 1);
    // Slot 0 "Новости" (a heading), 1 "Интернет в каждый дом", 2 "Модемы", 3 "Письма".
    dir_.Write("izone57/frame/left.htm",
               "<tr><td><b>\xCD\xEE\xE2\xEE\xF1\xF2\xE8</b></td></tr>\r\n"
               "<li><a href=\"../art/a1.htm\">\xC8\xED\xF2\xE5\xF0\xED\xE5\xF2 \xE2 \xEA\xE0\xE6\xE4\xFB\xE9 "
               "\xE4\xEE\xEC</a></li>\r\n"
               "<li><a href=\"../art/a2.htm\">\xCC\xEE\xE4\xE5\xEC\xFB</a></li>\r\n"
               "<li><a href=\"main.htm\">\xCF\xE8\xF1\xFC\xEC\xE0</a></li>\r\n");
    dir_.Write("izone57/art/a1.htm",
               "<p>\xCC\xEE\xE4\xE5\xEC <b>Speed</b>ster</p>\r\n");  // "Модем Speedster"
    // Holds near misses as well as matches: the plural "модемы" must not count as the whole word
    // "модем", "speed" before a comma must count as a whole word, and "modem.htm" stands only
    // inside the tag.
    dir_.Write("izone57/art/a2.htm",
               "<p>\xEC\xEE\xE4\xE5\xEC\xFB \xE8 speed, <a href=\"modem.htm\">x</a></p>\n");
    // The link "main.htm" has no "../", so it leads to a file beside left.htm in frame, not to one
    // in art.
    dir_.Write("izone57/frame/main.htm", "<p>SPEED</p>");
    // "Speed" is in this title but not in the article's text, and in izone57 it is the other way
    // round. A title search and a text search for it therefore give different issues.
    dir_.Write("izone9/frame/left.htm", "<li><a href=\"../art/m1.htm\">Speed test</a></li>\r\n");
    dir_.Write("izone9/art/m1.htm", "<p>nothing here</p>");
  }
  void TearDown() override { ::unsetenv("PERISCANS_REGISTRY"); }

  // Puts the options before DIR and the phrase. The status is checked with EXPECT because ASSERT
  // cannot be used in a function that returns a value; after a failure the code goes on to
  // json::parse, which throws if nothing was printed.
  json Search(const std::vector<std::string>& options, const std::string& phrase) {
    std::vector<std::string> args = {"search"};
    args.insert(args.end(), options.begin(), options.end());
    args.push_back(dir_.path());
    args.push_back(phrase);
    std::ostringstream out, err;
    EXPECT_EQ(RunCli(args, out, err), 0) << err.str();
    return json::parse(out.str());
  }

  TempDir dir_, home_;
};

// The scan lists izone57 before izone9.
TEST_F(SearchCliTest, TitleSearch) {
  EXPECT_EQ(Search({}, "\xD0\x98\xD0\x9D\xD0\xA2\xD0\x95\xD0\xA0\xD0\x9D\xD0\x95\xD0\xA2"),  // "ИНТЕРНЕТ"
            json::parse(R"({"phrase": "интернет",
                            "issues": [{"index": 0, "displayName": "InternetZone57", "found": [1]}]})"));
  // With --match-case the phrase is printed as given instead of lowered, and the title "Интернет в
  // каждый дом" no longer matches, since only its first letter is a capital.
  EXPECT_EQ(Search({"--match-case"}, "\xD0\x98\xD0\x9D\xD0\xA2\xD0\x95\xD0\xA0\xD0\x9D\xD0\x95\xD0\xA2"),
            json::parse(R"({"phrase": "ИНТЕРНЕТ", "issues": []})"));
  EXPECT_EQ(Search({"--whole-word"}, "\xD0\xBC\xD0\xBE\xD0\xB4\xD0\xB5\xD0\xBC"),  // "модем" vs "Модемы"
            json::parse(R"({"phrase": "модем", "issues": []})"));
  EXPECT_EQ(Search({}, "Speed"), json::parse(R"({"phrase": "speed",
                            "issues": [{"index": 1, "displayName": "InternetZone9", "found": [0]}]})"));
}

// The printed text itself, not only its parsed value: keys come in the documented order.
TEST_F(SearchCliTest, KeysInTheDocumentedOrder) {
  // Strings are compared here because nlohmann::json sorts the keys of an object, so comparing
  // parsed values would pass with the keys in any order.
  struct Case {
    std::vector<std::string> args;
    std::string expected;
  } cases[] = {
      {{"search", dir_.path(), "Speed"},
       R"({"phrase":"speed","issues":[{"index":1,"displayName":"InternetZone9","found":[0]}]})"},
      {{"search", "--text", dir_.path(), "nothing here"},
       R"({"phrase":"nothing here","issues":[{"index":1,"displayName":"InternetZone9","found":[0]}]})"},
  };
  for (const Case& c : cases) {
    std::ostringstream out, err;
    ASSERT_EQ(RunCli(c.args, out, err), 0) << err.str();
    EXPECT_EQ(out.str(), c.expected + "\n");
  }
}

TEST_F(SearchCliTest, TextSearch) {
  // Slot 0 is a heading without a link, so there is no article text for it; the other three slots
  // each contain the word in some case. The phrase is printed in lower case.
  EXPECT_EQ(Search({"--text"}, "Speed"),
            json::parse(R"({"phrase": "speed", "issues": [{"index": 0, "displayName": "InternetZone57",
                                                              "found": [1, 2, 3]}]})"));
  // "Speed" and "ster" are joined where the tag is cut out.
  EXPECT_EQ(Search({"--text", "--whole-word"}, "speed"),
            json::parse(R"({"phrase": "speed", "issues": [{"index": 0, "displayName": "InternetZone57",
                                                              "found": [2, 3]}]})"));
  EXPECT_EQ(Search({"--text", "--match-case"}, "SPEED"),
            json::parse(R"({"phrase": "SPEED", "issues": [{"index": 0, "displayName": "InternetZone57",
                                                              "found": [3]}]})"));
  // Only in an attribute.
  EXPECT_EQ(Search({"--text"}, "modem.htm"), json::parse(R"({"phrase": "modem.htm", "issues": []})"));
  // Slot 1 has "Модем" followed by a space. Slot 2 has only "модемы", where the next letter
  // continues the word, so it is left out.
  EXPECT_EQ(Search({"--text", "--whole-word"}, "\xD0\x9C\xD0\xBE\xD0\xB4\xD0\xB5\xD0\xBC"),  // "Модем"
            json::parse(R"({"phrase": "модем", "issues": [{"index": 0, "displayName": "InternetZone57",
                                                              "found": [1]}]})"));
}

// --context adds, per issue, the text around the places of each found article, in "found" order;
// the reader's view: tags cut out, the phrase as written in the file.
TEST_F(SearchCliTest, TextSearchWithContext) {
  // "phrase" is the lowered form, while "match" keeps the file's own letters, such as "SPEED" in
  // slot 3. In slot 2 the link's text "x" remains after the match although its tag is gone, and
  // the line end after the paragraph does not appear.
  EXPECT_EQ(Search({"--text", "--context"}, "Speed"), json::parse(R"({"phrase": "speed", "issues": [
      {"index": 0, "displayName": "InternetZone57", "found": [1, 2, 3], "hits": [
        {"slot": 1, "snippets": [{"before": "Модем ", "match": "Speed", "after": "ster"}]},
        {"slot": 2, "snippets": [{"before": "модемы и ", "match": "speed", "after": ", x"}]},
        {"slot": 3, "snippets": [{"before": "", "match": "SPEED", "after": ""}]}]}]})"));
  // Nothing found: the same output as without it.
  EXPECT_EQ(Search({"--text", "--context"}, "modem.htm"),
            json::parse(R"({"phrase": "modem.htm", "issues": []})"));
  // The keys' order, printed.
  std::ostringstream out, err;
  ASSERT_EQ(RunCli({"search", "--text", "--context", dir_.path(), "nothing here"}, out, err), 0);
  EXPECT_EQ(out.str(),
            R"({"phrase":"nothing here","issues":[{"index":1,"displayName":"InternetZone9","found":[0],)"
            R"("hits":[{"slot":0,"snippets":[{"before":"","match":"nothing here","after":""}]}]}]})"
            "\n");
}

TEST_F(SearchCliTest, EmptyPhraseSearchesNothing) {
  // An empty phrase is not an error: Search expects status 0. It gives no issues rather than
  // matching every article, in texts and in titles alike.
  EXPECT_EQ(Search({"--text"}, ""), json::parse(R"({"phrase": "", "issues": []})"));
  EXPECT_EQ(Search({}, ""), json::parse(R"({"phrase": "", "issues": []})"));
}

// Status 2 is for a command line that is wrong in itself: a missing phrase, an extra argument, an
// unknown option, or --context without --text. Status 1 is for a DIR that does not exist. After
// "--" the word "--text" is taken as the phrase, so that run succeeds.
TEST_F(SearchCliTest, ExitStatus) {
  struct Case {
    std::vector<std::string> args;
    int status;
  } cases[] = {
      {{"search", dir_.path()}, 2},
      {{"search", "--text", dir_.path(), "a", "b"}, 2},
      {{"search", "--regex", dir_.path(), "a"}, 2},
      {{"search", dir_ / "missing", "a"}, 1},
      {{"search", "--", dir_.path(), "--text"}, 0},
      {{"search", "--context", dir_.path(), "a"}, 2},  // titles have no text around them
  };
  for (const auto& c : cases) {
    std::ostringstream out, err;
    EXPECT_EQ(RunCli(c.args, out, err), c.status) << c.args.back();
    // A failing run must leave stdout empty and explain itself on stderr, so a script reading the
    // output never gets part of a document.
    if (c.status != 0) {
      EXPECT_TRUE(out.str().empty());
      EXPECT_FALSE(err.str().empty());
    }
  }
}

// A phrase with a character Windows-1251 lacks would be searched as "?": refused with exit 2.
TEST_F(SearchCliTest, PhraseOutsideWindows1251IsRefused) {
  // The second literal is split because a hex escape takes as many hex digits as follow: "\xADb"
  // would be read as one value too large for a char. The third phrase is refused for a byte that
  // is not UTF-8 at all.
  for (const std::string& phrase : {"\xF0\x9F\x98\x80"s,
                                    "a\xE4\xB8\xAD"
                                    "b"s,
                                    "x\xFFy"s}) {
    for (const bool text : {false, true}) {
      std::vector<std::string> args = {"search"};
      if (text) {
        args.emplace_back("--text");
      }
      args.push_back(dir_.path());
      args.push_back(phrase);
      std::ostringstream out, err;
      EXPECT_EQ(RunCli(args, out, err), 2) << phrase;
      EXPECT_TRUE(out.str().empty());
      const std::string message = err.str();
      // Exactly one line end, so the refusal is a single line.
      EXPECT_EQ(std::count(message.begin(), message.end(), '\n'), 1) << message;
      EXPECT_NE(message.find("Windows-1251"), std::string::npos) << message;
    }
  }
  // "€" is in Windows-1251 (0x88): searched.
  EXPECT_EQ(Search({}, "\xE2\x82\xAC"), json::parse(R"({"phrase": "\u20ac", "issues": []})"));
}

// Article files that the contents pages name and that cannot be read are counted on stderr.
TEST_F(SearchCliTest, UnreadableArticleFilesAreCounted) {
  // The first run shows that nothing is reported while all files are present, so the count of 2
  // below comes from the two removals alone.
  std::ostringstream out, err;
  ASSERT_EQ(RunCli({"search", "--text", dir_.path(), "speed"}, out, err), 0);
  EXPECT_TRUE(err.str().empty()) << err.str();
  std::filesystem::remove(dir_ / "izone57/art/a2.htm");
  std::filesystem::remove(dir_ / "izone9/art/m1.htm");
  std::ostringstream out2, err2;
  ASSERT_EQ(RunCli({"search", "--text", dir_.path(), "speed"}, out2, err2), 0);
  EXPECT_EQ(err2.str(), "periscans-cli: 2 article file(s) named in the contents pages could not be read\n");
  // izone57 is still listed after losing a2.htm, because slots 1 and 3 contain the word too. Files
  // that cannot be read do not change the exit status.
  EXPECT_EQ(json::parse(out2.str())["issues"].size(), 1U);
}

TEST(SearchCliSample, TheSampleCollection) {
  const TempDir home;
  ::setenv("PERISCANS_REGISTRY", (home / "registry.reg").c_str(), 1);
  const std::string dir = std::string(PERISCANS_SOURCE_DIR) + "/examples/journals";
  // Takes the arguments by value so that it can put the command's name in front of them; callers
  // give only the options, DIR and the phrase.
  auto search = [&](std::vector<std::string> args) {
    std::ostringstream out, err;
    args.insert(args.begin(), "search");
    EXPECT_EQ(RunCli(args, out, err), 0) << err.str();
    return json::parse(out.str());
  };
  // "Модем": in the title and the text of izone9's second article, in the text of izone57's first.
  const std::string modem = "\xD0\x9C\xD0\xBE\xD0\xB4\xD0\xB5\xD0\xBC";
  EXPECT_EQ(search({dir, modem}), json::parse(R"({"phrase": "модем", "issues": [
              {"index": 4, "displayName": "InternetZone9", "found": [2]}]})"));
  EXPECT_EQ(search({"--text", "--whole-word", dir, modem}), json::parse(R"({"phrase": "модем", "issues": [
              {"index": 3, "displayName": "InternetZone57", "found": [1]},
              {"index": 4, "displayName": "InternetZone9", "found": [2]}]})"));
  // "быстрее" stands between tags, with spaces around them.
  EXPECT_EQ(
      search({"--text", "--whole-word", dir, "\xD0\xB1\xD1\x8B\xD1\x81\xD1\x82\xD1\x80\xD0\xB5\xD0\xB5"}),
      json::parse(R"({"phrase": "быстрее", "issues": [
              {"index": 3, "displayName": "InternetZone57", "found": [2]}]})"));
  // Every found article of the sample collection has one to three places, each showing the phrase.
  for (const std::string& phrase : {modem, std::string("Linux"), std::string("sources.list")}) {
    const json found = search({"--text", "--context", dir, phrase});
    for (const json& issue : found["issues"]) {
      // "hits" runs parallel to "found", with one entry for each found article.
      ASSERT_EQ(issue["hits"].size(), issue["found"].size());
      for (const json& hit : issue["hits"]) {
        EXPECT_GE(hit["snippets"].size(), 1u) << hit;
        EXPECT_LE(hit["snippets"].size(), 3u) << hit;
      }
    }
  }
  ::unsetenv("PERISCANS_REGISTRY");
}

// Help that was asked for is ordinary output: it goes to stdout with status 0, unlike the refused
// command lines above.
TEST(CliHelp, PrintsTheUsage) {
  std::ostringstream out, err;
  EXPECT_EQ(RunCli({"--help"}, out, err), 0);
  EXPECT_NE(out.str().find("--context"), std::string::npos);
  EXPECT_TRUE(err.str().empty());
}

}  // namespace
}  // namespace periscans
