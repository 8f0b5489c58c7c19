/*
 * Checks the favourites command, which reads a binary favourites file and prints it as JSON or,
 * with --html, as a bookmarks file. Most tests write kFile or a damaged variant of it to a
 * temporary directory, call Cli and compare status and output. They then read the file again,
 * because the command must leave it as it was, even when its content makes no sense. The last test
 * starts the built program and is compiled only when its path is defined.
 */
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "cli/cli.h"
#include "cli/commands.h"
#include "platform/temp_dir.h"

namespace periscans {
namespace {

using namespace std::string_literals;
using periscans::testing::Slurp;
using periscans::testing::TempDir;

// Two sections; the first name and the title are Windows-1251 ("Избранное", "Статья").
const std::string kFile =
    "\x02\0\0\0"s
    "\x01\0\0\0"s
    "\xC8\xE7\xE1\xF0\xE0\xED\xED\xEE\xE5\r\n"
    "\x02\0\0\0"s
    "Web\r\n"
    "\xD1\xF2\xE0\xF2\xFC\xFF\r\nSummary\r\n\0\r\n"s
    "/j/izone57/art/a1.htm\r\n"
    "A\r\n\0\r\n"s
    "http://example.org/a\r\n"
    "B\r\n\0\r\n"s
    "http://example.org/b\r\n";

struct CliResult {
  int status;
  std::string out, err;
};

// Uses fresh streams for each call, so results of several calls can be held side by side.
CliResult Cli(const std::vector<std::string>& args) {
  std::ostringstream out, err;
  const int status = RunCli(args, out, err);
  return {status, out.str(), err.str()};
}

// The sample starts with the number of sections, 2, then gives an item count and a name for each:
// 1 for "Избранное", 2 for "Web". The items follow after both headers, so the first goes to
// "Избранное" and the next two to "Web". A title runs up to the line holding a zero byte, which is
// how "Статья\r\nSummary" keeps its line break.
TEST(FavouritesCli, PrintsSectionsAsUtf8) {
  TempDir dir;
  const std::string path = dir.Write("fav.dat", kFile);
  const CliResult run = Cli({"favourites", path});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out,
            R"({"sections":[{"name":"Избранное","items":[{"title":"Статья\r\nSummary",)"
            R"("link":"/j/izone57/art/a1.htm"}]},{"name":"Web","items":[)"
            R"({"title":"A","link":"http://example.org/a"},{"title":"B","link":"http://example.org/b"}]}]})"
            "\n");
  EXPECT_EQ(Slurp(path), kFile);
}

// Runs in the temporary directory: the default file is "SelFold.dat" in the current one.
class FavouritesCliCwd : public ::testing::Test {
 protected:
  // The current directory is shared by the whole process, so the old one is kept and restored in
  // TearDown, which runs before the member dir is destroyed.
  void SetUp() override {
    old_ = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());
  }
  void TearDown() override { std::filesystem::current_path(old_); }

  TempDir dir;

 private:
  std::filesystem::path old_;
};

TEST_F(FavouritesCliCwd, DefaultFileInCurrentDirectory) {
  dir.Write("SelFold.dat", kFile);
  const CliResult run = Cli({"favourites"});
  EXPECT_EQ(run.status, 0);
  const auto json = nlohmann::json::parse(run.out);
  ASSERT_EQ(json["sections"].size(), 2u);
  EXPECT_EQ(json["sections"][1]["items"][1]["link"], "http://example.org/b");
}

TEST_F(FavouritesCliCwd, UnreadableFilesGiveNoSectionsAndStayAsTheyAre) {
  struct Case {
    const char* what;
    std::optional<std::string> bytes;  // nullopt: no file
  };
  const Case cases[] = {
      {"missing", std::nullopt},
      {"empty", ""},
      {"negative count", "\xFF\xFF\xFF\xFF"s + kFile.substr(4)},
      {"huge count", "\x00\x00\x00\x40"s + kFile.substr(4)},
      {"truncated", kFile.substr(0, kFile.size() - 5)},
      {"garbage", "\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0A\x0B"s},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Clears what the previous case wrote, so that "no file" really means none; removing a missing
    // file is not an error.
    std::filesystem::remove("SelFold.dat");
    if (c.bytes) {
      dir.Write("SelFold.dat", *c.bytes);
    }
    const CliResult run = Cli({"favourites"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "{\"sections\":[]}\n");
    // Also catches a command that creates the default file when there is none.
    EXPECT_EQ(std::filesystem::exists("SelFold.dat"), c.bytes.has_value());
    if (c.bytes) {
      EXPECT_EQ(Slurp("SelFold.dat"), *c.bytes);
    }
    // Damaged content must not be set aside under another name either.
    EXPECT_FALSE(std::filesystem::exists("SelFold.dat.bad"));
  }
}

TEST(FavouritesCli, HtmlPrintsABookmarksFileAndOnlyReads) {
  TempDir dir;
  const std::string path = dir.Write("fav.dat", kFile);
  const CliResult run = Cli({"favourites", "--html", path});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  // rfind with position 0 can match only at the start, so this tests how the output begins.
  EXPECT_EQ(run.out.rfind("<!DOCTYPE NETSCAPE-Bookmark-file-1>\n", 0), 0u);
  const std::string folders[] = {"<DT><H3>Избранное</H3>", "<DT><H3>Web</H3>"};
  const std::string marks[] = {
      R"(<DT><A HREF="file:///j/izone57/art/a1.htm">Статья</A>)",
      R"(<DT><A HREF="http://example.org/a">A</A>)",
      R"(<DT><A HREF="http://example.org/b">B</A>)",
  };
  // Each search starts where the previous match began, so the parts must appear in this order and
  // every bookmark after its own folder.
  size_t pos = 0;
  for (const std::string& part : {folders[0], marks[0], folders[1], marks[1], marks[2]}) {
    const size_t at = run.out.find(part, pos);
    ASSERT_NE(at, std::string::npos) << part;
    pos = at;
  }
  EXPECT_EQ(Slurp(path), kFile);

  // A file that cannot be read gives a bookmarks file without folders, and stays missing.
  const CliResult missing = Cli({"favourites", "--html", dir / "none.dat"});
  EXPECT_EQ(missing.status, 0);
  EXPECT_EQ(missing.out.find("<H3>"), std::string::npos);
  EXPECT_NE(missing.out.find("<DL><p>"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(dir / "none.dat"));
}

TEST(FavouritesCli, UsageErrors) {
  // Only the first list spells out its type; the loop takes the element type from it for the
  // others. The cases include an empty file name, --html given twice and --html after the file
  // name, where it is not accepted.
  for (const std::vector<std::string>& args : {std::vector<std::string>{"favourites", "a", "b"},
                                               {"favourites", "--help"},
                                               {"favourites", ""},
                                               {"favourites", "--html", "a", "b"},
                                               {"favourites", "--html", "--html"},
                                               {"favourites", "a", "--html"}}) {
    const CliResult run = Cli(args);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, kCliUsage);
  }
}

#ifdef PERISCANS_CLI_PATH
TEST(FavouritesCli, ProgramPrintsAndExitsZeroOnMalformedFile) {
  TempDir dir;
  // Announces seven sections but holds four more bytes, so reading has to stop early.
  const std::string path = dir.Write("bad.dat", "\x07\0\0\0junk"s);
  // popen hands the text to a shell; the quotes keep the path a single argument.
  const std::string command = std::string(PERISCANS_CLI_PATH) + " favourites '" + path + "'";
  FILE* pipe = ::popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string out;
  char buffer[256];
  // fread returns 0 at the end of the output, which ends the loop; reading to the end before
  // pclose keeps the program from blocking on a full pipe.
  while (size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) {
    out.append(buffer, n);
  }
  // pclose returns a wait status, not the bare exit code; 0 means a normal exit with code 0.
  const int status = ::pclose(pipe);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(out, "{\"sections\":[]}\n");
}
#endif

}  // namespace
}  // namespace periscans
