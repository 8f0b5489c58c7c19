/*
 * Checks the detect command, which proposes journal types for folders that the known types do not
 * cover. The fixture makes five manuals and one issue of a known type, and Run passes the
 * arguments to RunCli and keeps the output of the latest call. The tests compare the proposed rows
 * and make sure that detecting writes neither settings nor folders.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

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

// The manuals differ from their proposed names by trailing digits: faq11 and faq12 share the stem
// "faq" and become one row with two issues, while devref12 loses both digits and gives "devref".
class DetectCliTest : public ::testing::Test {
 protected:
  void SetUp() override {
    registry_ = home_ / "registry.reg";
    ::setenv("PERISCANS_REGISTRY", registry_.c_str(), 1);
    for (const char* manual : {"aptitude1", "dcmd1", "devref12", "faq11", "faq12"}) {
      const std::string folder = manual;
      dir_.Write(folder + "/index.html", "<li><a href=\"ch01.html\">Введение</a></li>\n");
      dir_.Write(folder + "/ch01.html", "x");
    }
    dir_.Write("izone57/frame/left.htm", "<li><a href=\"../art/a1.htm\">A</a></li>\n");  // known
  }
  void TearDown() override { ::unsetenv("PERISCANS_REGISTRY"); }

  int Run(const std::vector<std::string>& args) {
    out_.str("");
    err_.str("");
    return RunCli(args, out_, err_);
  }

  TempDir dir_, home_;
  std::string registry_;
  std::ostringstream out_, err_;
};

TEST_F(DetectCliTest, PrintsTheProposedRowsAndChangesNothing) {
  ASSERT_EQ(Run({"detect", dir_.path() + "/"}), 0) << err_.str();
  // izone57 is missing from the rows because a known type already covers it. Rows are compared in
  // order, keys inside a row are not.
  const json expected = json::parse(R"({"rows": [
    {"folderName": "aptitude", "displayName": "aptitude", "contentsPath": ".\\index.html", "issues": 1},
    {"folderName": "dcmd", "displayName": "dcmd", "contentsPath": ".\\index.html", "issues": 1},
    {"folderName": "devref", "displayName": "devref", "contentsPath": ".\\index.html", "issues": 1},
    {"folderName": "faq", "displayName": "faq", "contentsPath": ".\\index.html", "issues": 2}]})");
  EXPECT_EQ(json::parse(out_.str()), expected);
  EXPECT_EQ(out_.str().back(), '\n');
  // Neither the settings file nor the folder changed.
  EXPECT_FALSE(std::filesystem::exists(registry_));
  // Five manuals and izone57 make six entries, so a file or folder left behind would raise the
  // count.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_.path()), {}), 6);
}

TEST_F(DetectCliTest, NothingToProposeAndFailures) {
  // izone57 itself holds just the frame folder, so there is nothing to propose; that is an empty
  // list with status 0, not an error.
  ASSERT_EQ(Run({"detect", dir_.path() + "/izone57"}), 0);
  EXPECT_EQ(json::parse(out_.str()), json::parse(R"({"rows": []})"));
  EXPECT_EQ(Run({"detect", dir_.path() + "/missing"}), 1);
  EXPECT_NE(err_.str().find("cannot list"), std::string::npos);
  // A missing argument puts the usage on standard error with status 2, while --help puts it on
  // standard output with status 0.
  EXPECT_EQ(Run({"detect"}), 2);
  EXPECT_NE(err_.str().find("detect DIR"), std::string::npos);
  EXPECT_EQ(Run({"--help"}), 0);
  EXPECT_NE(out_.str().find("periscans-cli detect DIR"), std::string::npos);
}

}  // namespace
}  // namespace periscans
