// periscans-cli on collections whose names are not the plain UTF-8 of the program's texts: files
// named in Windows-1251 bytes, as archives made on Windows leave them when unpacked here.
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
using testing::TempDir;
using testing::W;

class RawNamesCliTest : public ::testing::Test {
 protected:
  void SetUp() override { ::setenv("PERISCANS_REGISTRY", (home_ / "registry.reg").c_str(), 1); }
  void TearDown() override { ::unsetenv("PERISCANS_REGISTRY"); }

  int Run(const std::vector<std::string>& args) {
    out_.str("");
    err_.str("");
    return RunCli(args, out_, err_);
  }

  TempDir home_;
  std::ostringstream out_, err_;
};

TEST_F(RawNamesCliTest, FilesNamedInWindows1251BytesAreSearchedAndOpened) {
  const TempDir journals;
  // The contents page links in Windows-1251, in another case than the names on disk.
  journals.Write("izone57/frame/left.htm", "<li><a href=\"" + W("../Статьи/Первая.htm") + "\">A</a></li>\n" +
                                               "<li><a href=\"" + W("../статьи/вторая.htm") +
                                               "\">B</a></li>\n");
  const std::string first = "izone57/" + W("статьи") + "/" + W("первая.htm");
  const std::string second = "izone57/" + W("статьи") + "/" + W("Вторая.htm");
  journals.Write(first, W("<p>Клад.</p>"));
  journals.Write(second, W("<p>Ещё клад.</p>"));
  const std::string& dir = journals.path();

  ASSERT_EQ(Run({"search", "--text", dir, "клад"}), 0) << err_.str();
  EXPECT_EQ(json::parse(out_.str())["issues"],
            json::parse(R"([{"index": 0, "displayName": "InternetZone57", "found": [0, 1]}])"));
  ASSERT_EQ(Run({"open-target", dir, "0", "../Статьи/Первая.htm"}), 0) << err_.str();
  EXPECT_EQ(out_.str(), dir + "/" + first + "\n");
  ASSERT_EQ(Run({"open-target", dir, "0", "../статьи/вторая.htm"}), 0) << err_.str();
  EXPECT_EQ(out_.str(), dir + "/" + second + "\n");
}

TEST_F(RawNamesCliTest, ADirThatExistsAsGivenIsReadNotASiblingOfTheSameForm) {
  // Each pair is one Windows-1251 form ("coll?"); the DIR given is the second of its pair, which
  // that form alone would never reach.
  const struct {
    const char* what;
    std::string sibling, given;
  } cases[] = {
      {"bytes that are no UTF-8", "coll\xfe", "coll\xff"},
      {"characters Windows-1251 lacks", "coll\xF0\x9F\x98\x80", "coll\xF0\x9F\x98\x83"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const TempDir root;
    for (const std::string& name : {c.sibling, c.given}) {
      const std::string word = name == c.given ? "Given" : "Sibling";
      root.Write(name + "/izone57/frame/left.htm", "<li><a href=\"../art/a.htm\">" + word + "</a></li>\n");
      root.Write(name + "/izone57/art/a.htm", "<p>" + word + " text</p>");
    }
    const std::string dir = root / c.given;

    ASSERT_EQ(Run({"catalogue", dir}), 0) << err_.str();
    EXPECT_NE(out_.str().find("Given"), std::string::npos) << out_.str();
    EXPECT_EQ(out_.str().find("Sibling"), std::string::npos) << out_.str();
    ASSERT_EQ(Run({"search", "--text", dir, "text"}), 0) << err_.str();
    EXPECT_EQ(json::parse(out_.str())["issues"],
              json::parse(R"([{"index": 0, "displayName": "InternetZone57", "found": [0]}])"));
    ASSERT_EQ(Run({"search", "--text", dir, "sibling"}), 0) << err_.str();
    EXPECT_EQ(json::parse(out_.str())["issues"], json::array());
    ASSERT_EQ(Run({"open-target", dir, "0", "../art/a.htm"}), 0) << err_.str();
    EXPECT_EQ(out_.str(), dir + "/izone57/art/a.htm\n");
  }
}

}  // namespace
}  // namespace periscans
