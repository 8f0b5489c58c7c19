// periscans-cli on a collection named in Russian: arguments arrive in UTF-8, and everything
// printed, paths included, names the files in UTF-8 again.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "cli/cli.h"
#include "platform/russian_collection.h"

namespace periscans {
namespace {

using nlohmann::json;
using testing::RussianCollection;
using testing::TempDir;

// Each test gets its own collection and home directory, while the two streams are shared by the
// commands of one test. After a Run they hold that command's text alone, so check them before the
// next Run.
class RussianNamesCliTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string registry = home_ / "registry.reg";
    ::setenv("PERISCANS_REGISTRY", registry.c_str(), 1);
  }
  // The environment belongs to the whole process, so a value left behind would be seen by tests
  // that run later.
  void TearDown() override { ::unsetenv("PERISCANS_REGISTRY"); }

  // Returns the exit status unchecked, so that the caller's ASSERT can stop the test and show
  // err_. Without emptying out_ first, a second run would append its document to the first and
  // json::parse would reject the pair.
  int Run(const std::vector<std::string>& args) {
    out_.str("");
    err_.str("");
    return RunCli(args, out_, err_);
  }

  RussianCollection journals_;
  TempDir home_;
  std::ostringstream out_, err_;
};

TEST_F(RussianNamesCliTest, CatalogueNamesFoldersAndPathsInUtf8) {
  // DIR may be given in another case, like every path the program looks up.
  for (const std::string& dir : {journals_.Dir(), journals_.Tmp() / "ЖУРНАЛЫ 2004"}) {
    ASSERT_EQ(Run({"catalogue", dir}), 0) << err_.str();
    const json doc = json::parse(out_.str());
    EXPECT_EQ(doc["pattern"], dir + "/*");
    // One expectation serves both spellings of DIR. Folder names come out in lower case ("gold5
    // ЁЖ" on disk gives "gold5 ёж"), and a character that Windows-1251 lacks becomes "?", like the
    // star of "izone61 ★".
    const json expected = json::parse(R"([
      {"folder": "gold5 ёж", "displayName": "InternetZone5 ёж", "articles": [
        {"title": "     Раздел", "link": ""},
        {"title": "     Ёж в тумане", "link": "../статьи/ёж.htm"}]},
      {"folder": "izone57 спецвыпуск", "displayName": "InternetZone57 спецвыпуск", "articles": [
        {"title": "     Раздел", "link": ""},
        {"title": "     Первая статья", "link": "../статьи/первая.htm"},
        {"title": "     Вторая статья", "link": "../Статьи/ВТОРАЯ.htm"},
        {"title": "     English one", "link": "../art/a1.htm"}]},
      {"folder": "izone60?", "displayName": "InternetZone60?", "articles": [
        {"title": "     Раздел", "link": ""}, {"title": "     Статья", "link": "../art/a1.htm"}]},
      {"folder": "izone61 ?", "displayName": "InternetZone61 ?", "articles": [
        {"title": "     Раздел", "link": ""}, {"title": "     Статья", "link": "../art/a1.htm"}]}
    ])");
    EXPECT_EQ(doc["issues"], expected);
    EXPECT_EQ(doc["unreadable"], json::array());
  }
}

TEST_F(RussianNamesCliTest, SearchesTakeTheirPhraseInUtf8) {
  ASSERT_EQ(Run({"search", "--text", journals_.Dir(), "КЛАД"}), 0) << err_.str();
  // The numbers in "found" are positions in the catalogue's article list, headings included: "Ёж в
  // тумане" is 1 because "Раздел" takes 0.
  EXPECT_EQ(json::parse(out_.str()), json::parse(R"({"phrase": "клад", "issues": [
    {"index": 0, "displayName": "InternetZone5 ёж", "found": [1]},
    {"index": 1, "displayName": "InternetZone57 спецвыпуск", "found": [1, 2]},
    {"index": 2, "displayName": "InternetZone60?", "found": [1]},
    {"index": 3, "displayName": "InternetZone61 ?", "found": [1]}]})"));

  ASSERT_EQ(Run({"search", journals_.Dir(), "ВТОРАЯ"}), 0) << err_.str();
  EXPECT_EQ(json::parse(out_.str()), json::parse(R"({"phrase": "вторая", "issues": [
    {"index": 1, "displayName": "InternetZone57 спецвыпуск", "found": [2]}]})"));
}

TEST_F(RussianNamesCliTest, OpenTargetPrintsTheFilesNameOnDisk) {
  struct Case {
    std::string issue, link, expected;
  };
  // Issue numbers follow the catalogue's order, so "0" is gold5 and "3" is izone61. An empty link
  // leads to the issue's index.htm. For "../СТАТЬИ/Ёж.htm" both the directory and the file are
  // found in spite of their case, and printed as they are on disk.
  const std::vector<Case> cases = {
      {"1", "", journals_.OnDisk("izone57 спецвыпуск/index.htm")},
      {"1", "../Статьи/ВТОРАЯ.htm", journals_.OnDisk("izone57 спецвыпуск/статьи/вторая.htm")},
      {"0", "../СТАТЬИ/Ёж.htm", journals_.OnDisk("gold5 ЁЖ/статьи/ёж.htm")},
      // Byte for byte, also where the name is not UTF-8 or has no Windows-1251 form.
      {"2", "../art/a1.htm", journals_.OnDisk("izone60\xFF/art/a1.htm")},
      {"3", "../art/a1.htm", journals_.OnDisk("izone61 ★/art/a1.htm")},
      // Nothing there: the path as written, in UTF-8.
      {"0", "", journals_.OnDisk("gold5 ЁЖ/index.htm")},
      {"1", "../статьи/третья.htm", journals_.OnDisk("izone57 спецвыпуск/статьи/третья.htm")},
      {"1", "http://example.org/статья", "http://example.org/статья"},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(Run({"open-target", journals_.Dir(), c.issue, c.link}), 0) << err_.str();
    EXPECT_EQ(out_.str(), c.expected + "\n");
  }
}

}  // namespace
}  // namespace periscans
