// periscans-cli on links as real collections write them: the catalogue holds them decoded,
// open-target prints the file and its anchor, and the text search reads the file.
#include <gtest/gtest.h>
#include <stdlib.h>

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

class LinksCliTest : public ::testing::Test {
 protected:
  void SetUp() override { ::setenv("PERISCANS_REGISTRY", (home_ / "registry.reg").c_str(), 1); }
  void TearDown() override { ::unsetenv("PERISCANS_REGISTRY"); }

  std::string Run(const std::vector<std::string>& args) {
    std::ostringstream out, err;
    EXPECT_EQ(RunCli(args, out, err), 0) << err.str();
    return out.str();
  }

  TempDir home_;
};

TEST_F(LinksCliTest, TheSampleCollectionsArticleAtAnAnchor) {
  const std::string dir = std::string(PERISCANS_SOURCE_DIR) + "/examples/journals";
  const json issue = json::parse(Run({"catalogue", dir}))["issues"][5];
  ASSERT_EQ(issue["folder"], "zuvavuziz3");
  EXPECT_EQ(issue["articles"][3],
            json::parse(R"({"title": "     Гимнастика для глаз", "link": "page2.html#glaza"})"));

  EXPECT_EQ(Run({"open-target", dir, "5", "page2.html#glaza"}), dir + "/ZuvavUziz3/page2.html#glaza\n");
  EXPECT_EQ(Run({"open-target", dir, "5", "page2.html"}), dir + "/ZuvavUziz3/page2.html\n");
  EXPECT_EQ(Run({"open-target", dir, "3", "../art/a1.htm"}), dir + "/izone57/art/a1.htm\n");
  // The section is read as part of its page, for both articles of that page.
  EXPECT_EQ(json::parse(Run({"search", "--text", dir, "моргайте"})), json::parse(R"({"phrase": "моргайте",
            "issues": [{"index": 5, "displayName": "ZuvavUziz3", "found": [2, 3]}]})"));
}

TEST_F(LinksCliTest, ReferencesAnchorsAndEscapesOnNamesThatAreNotUtf8) {
  const TempDir journals;
  const std::string folder = "izone60\xFF";  // not UTF-8 on disk
  journals.Write(folder + "/frame/left.htm",
                 "<li><a href=\"../art/a1.htm#&#1075;&#1083;&#1072;&#1074;&#1072;\">A</a></li>\n"
                 "<li><a href=\"mailto:ed&#64;example.org?subject=a&amp;b\">B</a></li>\n"
                 "<li><a href=\"../art/my%20page.htm#top\">C</a></li>\n");
  journals.Write(folder + "/art/a1.htm", "<p>needle</p>");
  journals.Write(folder + "/art/my page.htm", "<p>needle</p>");
  const std::string& dir = journals.path();

  const json links = json::parse(Run({"catalogue", dir}))["issues"][0]["articles"];
  ASSERT_EQ(links.size(), 3u);
  EXPECT_EQ(links[0]["link"], "../art/a1.htm#глава");
  EXPECT_EQ(links[1]["link"], "mailto:ed@example.org?subject=a&b");
  EXPECT_EQ(links[2]["link"], "../art/my%20page.htm#top");

  // The file's name byte for byte, then the anchor in UTF-8.
  EXPECT_EQ(Run({"open-target", dir, "0", "../art/a1.htm#глава"}),
            dir + "/" + folder + "/art/a1.htm#глава\n");
  EXPECT_EQ(Run({"open-target", dir, "0", "../art/my%20page.htm#top"}),
            dir + "/" + folder + "/art/my page.htm#top\n");
  EXPECT_EQ(Run({"open-target", dir, "0", "mailto:ed@example.org"}), "mailto:ed@example.org\n");
  EXPECT_EQ(json::parse(Run({"search", "--text", dir, "needle"}))["issues"][0]["found"],
            json::parse("[0, 2]"));
}

}  // namespace
}  // namespace periscans
