/*
 * Runs the catalogue, search and open-target commands through RunCli and checks exit status,
 * standard output and standard error. The fixture builds a small collection in one temporary
 * directory and points PERISCANS_REGISTRY at a file in a second one, so settings written by a
 * command stay apart from the folders being listed. Run keeps the output of the latest command,
 * which the tests parse as JSON or count by lines. Two tests fork, because a file size limit and
 * redirected standard streams affect a whole process. The out-of-memory test shares a global
 * counter with a probe in the JSON writer.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <iostream>
#include <new>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "cli/cli.h"
#include "cli/json_stream.h"
#include "platform/temp_dir.h"

namespace periscans {
namespace {

using nlohmann::json;
using testing::Slurp;
using testing::TempDir;

// Counts line ends, not lines: text after the last '\n' adds nothing, so a result of 1 also shows
// that the message was terminated.
long Lines(const std::string& text) {
  return std::count(text.begin(), text.end(), '\n');
}

// The three folders are listed as gold5, release3, izone57, so open-target knows them as issues 0,
// 1 and 2. Adding a folder here can shift those numbers and the expected sizes in several tests.
class CatalogueCliTest : public ::testing::Test {
 protected:
  void SetUp() override {
    registry_ = home_ / "registry.reg";
    ::setenv("PERISCANS_REGISTRY", registry_.c_str(), 1);
    // "Статья" and "Новости" in Windows-1251.
    dir_.Write("izone57/frame/left.htm",
               "<tr><td><b>\xCD\xEE\xE2\xEE\xF1\xF2\xE8</b></td></tr>\r\n"
               "<li><a href=\"../art/a1.htm\">\xD1\xF2\xE0\xF2\xFC\xFF</a></li>\r\n");
    dir_.Write("izone57/art/a1.htm", "x");
    dir_.Write("izone57/index.htm", "x");
    dir_.Write("release3/frame/left.htm", "<li><a href=\"http://example.org/\">Site</a></li>\n");
    dir_.MakeDir("gold5");  // no contents page
  }
  // The variable belongs to the process, so it would otherwise still name this test's registry
  // file when the next test starts.
  void TearDown() override { ::unsetenv("PERISCANS_REGISTRY"); }

  // Empties both streams first, so assertions see the latest command alone; read out_ and err_
  // before calling it again.
  int Run(const std::vector<std::string>& args) {
    out_.str("");
    err_.str("");
    return RunCli(args, out_, err_);
  }

  TempDir dir_, home_;
  std::string registry_;
  std::ostringstream out_, err_;
};

TEST_F(CatalogueCliTest, ListsTheCatalogueAsJson) {
  // The trailing slash is deliberate: the pattern expected below has a single slash before the
  // asterisk.
  ASSERT_EQ(Run({"catalogue", dir_.path() + "/"}), 0) << err_.str();
  const json doc = json::parse(out_.str());
  EXPECT_EQ(doc["pattern"], dir_.path() + "/*");
  // Titles carry five leading spaces, and the heading "Новости", which has no anchor in the page,
  // gets an empty link. The comparison covers array order, so it also fixes the order of issues
  // and articles.
  const json expectedIssues = json::parse(R"([
    {"folder": "gold5", "displayName": "InternetZone5", "articles": []},
    {"folder": "release3", "displayName": "InternetZone3", "articles": [
      {"title": "     Site", "link": "http://example.org/"}]},
    {"folder": "izone57", "displayName": "InternetZone57", "articles": [
      {"title": "     Новости", "link": ""},
      {"title": "     Статья", "link": "../art/a1.htm"}]}
  ])");
  EXPECT_EQ(doc["issues"], expectedIssues);
  // gold5 has no contents page: it is still listed, with no articles, and the path that was tried
  // is reported here while the exit status stays 0.
  EXPECT_EQ(doc["unreadable"], json::array({dir_.path() + "/gold5/frame/left.htm"}));
  EXPECT_EQ(Lines(out_.str()), 1);
  // The first use installed the default journal types in the registry file.
  EXPECT_NE(Slurp(registry_).find("NumNameJournals"), std::string::npos);
}

TEST_F(CatalogueCliTest, ExitStatusAndOneLineOnErrors) {
  // Holds one folder whose name is not taken for an issue, so the directory can be read but yields
  // nothing to list.
  const TempDir empty;
  empty.MakeDir("notes");
  struct Case {
    std::vector<std::string> args;
    int status;
  };
  // Status 1 is for a directory that gives no catalogue, status 2 for arguments that are wrong in
  // themselves. Issue "3" belongs to the second group: with three issues the valid numbers are 0
  // to 2. The call with just "0" fails because the link argument is required, even when it is
  // empty.
  const std::vector<Case> cases = {
      {{"catalogue", dir_ / "missing"}, 1},
      {{"catalogue", empty.path()}, 1},
      {{"catalogue"}, 2},
      {{"catalogue", dir_.path(), dir_.path()}, 2},
      {{"catalogue", "--bogus", dir_.path()}, 2},
      {{"open-target", dir_.path(), "0"}, 2},
      {{"open-target", dir_.path(), "x", ""}, 2},
      {{"open-target", dir_.path(), "-1", ""}, 2},
      {{"open-target", dir_.path(), "3", ""}, 2},
      {{"open-target", dir_ / "missing", "0", ""}, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Run(c.args), c.status) << c.args.back();
    EXPECT_TRUE(out_.str().empty());
    // The one-line rule is checked for status 1 alone; the length of the message for status 2 is
    // left open.
    if (c.status == 1) {
      EXPECT_EQ(Lines(err_.str()), 1) << err_.str();
    }
  }
}

// An empty DIR (an unset variable in a script) names no directory; it must not become "/".
TEST_F(CatalogueCliTest, EmptyDirCannotBeListed) {
  // Covers the three commands that take a directory, with and without an option before it, since
  // the empty argument must be rejected wherever it stands.
  const std::vector<std::vector<std::string>> cases = {{"catalogue", ""},
                                                       {"catalogue", "--unpack-chm", ""},
                                                       {"search", "", "a"},
                                                       {"open-target", "", "0", ""}};
  for (const auto& args : cases) {
    EXPECT_EQ(Run(args), 1) << args[0];
    EXPECT_TRUE(out_.str().empty());
    EXPECT_EQ(Lines(err_.str()), 1) << err_.str();
    EXPECT_NE(err_.str().find("cannot list"), std::string::npos) << err_.str();
  }
}

TEST_F(CatalogueCliTest, OpenTargetPrintsTheLocation) {
  struct Case {
    std::string issue, link, expected;
  };
  // Issue 2 is izone57. An empty link gives the issue's index.htm; "../ART/A1.HTM" finds
  // art/a1.htm despite the different case; "main.htm" is not on disk and is still resolved against
  // the frame folder, where the contents page lies. A web address is printed unchanged.
  const std::vector<Case> cases = {
      {"2", "", dir_.path() + "/izone57/index.htm"},
      {"2", "../ART/A1.HTM", dir_.path() + "/izone57/art/a1.htm"},
      {"2", "main.htm", dir_.path() + "/izone57/frame/main.htm"},
      {"1", "http://example.org/", "http://example.org/"},
      {"2", "Статья.htm", dir_.path() + "/izone57/Статья.htm"},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(Run({"open-target", dir_.path(), c.issue, c.link}), 0) << err_.str();
    EXPECT_EQ(out_.str(), c.expected + "\n");
  }
}

// Each .chm file that cannot be unpacked is one line on stderr; the catalogue is printed all the
// same.
TEST_F(CatalogueCliTest, AChmFileThatCannotBeUnpackedIsReported) {
  dir_.Write("izone61.chm", "damaged");
  // Starts with the four-byte signature of CHM files, so looking at the signature alone would not
  // reject it; the other file lacks even that.
  dir_.Write("izone62.chm", "ITSF but not really");
  ASSERT_EQ(Run({"catalogue", "--unpack-chm", dir_.path()}), 0) << err_.str();
  EXPECT_EQ(json::parse(out_.str())["issues"].size(), 3U);
  EXPECT_EQ(Lines(err_.str()), 2) << err_.str();
  // The line end is part of the search text, so the path has to close its line.
  EXPECT_NE(err_.str().find(dir_.path() + "/izone61.chm\n"), std::string::npos) << err_.str();
  EXPECT_NE(err_.str().find(dir_.path() + "/izone62.chm\n"), std::string::npos) << err_.str();
  EXPECT_FALSE(std::filesystem::exists(dir_ / "izone61"));
  // Without --unpack-chm nothing is tried and nothing is said.
  ASSERT_EQ(Run({"catalogue", dir_.path()}), 0);
  EXPECT_TRUE(err_.str().empty()) << err_.str();
}

// With no room for any file (`ulimit -f 0`), the first use's write of the settings fails: the
// command goes on and leaves no temporary file behind.
TEST_F(CatalogueCliTest, AFileSizeLimitLeavesNoTemporaryFile) {
  // The limit and the signal setting are changed in a child, because a hard limit lowered to 0
  // could not be raised again by an unprivileged test process. The child leaves through _exit, so
  // neither GoogleTest nor the destructors of the copied fixture run a second time.
  const pid_t child = ::fork();
  ASSERT_NE(child, -1);
  if (child == 0) {
    ::signal(SIGXFSZ, SIG_DFL);
    // With a limit of 0, writing to a regular file raises SIGXFSZ, whose default action ends the
    // process; where the signal is ignored, the write fails with EFBIG instead.
    const rlimit none{0, 0};
    ::setrlimit(RLIMIT_FSIZE, &none);
    std::string program = "periscans-cli", command = "catalogue", dir = dir_.path();
    char* argv[] = {program.data(), command.data(), dir.data(), nullptr};
    // A device is not subject to the file size limit, so the command can still print.
    const int fd = ::open("/dev/null", O_WRONLY);
    ::dup2(fd, 1);
    ::dup2(fd, 2);
    ::_exit(RunCli(3, argv));
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  // Asks only that no signal ended the child; its exit status is not compared.
  EXPECT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
  for (const auto& entry : std::filesystem::directory_iterator(home_.path())) {
    EXPECT_EQ(entry.path().filename().string().find(".tmp-"), std::string::npos) << entry.path();
  }
}

// Memory that runs out while a command prints ends it with status 1 and one line on stderr; what
// was printed ends with a line end and is no whole document. The failure is injected at value
// `g_valuesLeft` (the JSON writer allocates as it goes).
int g_valuesLeft = 0;
// Throws once, on the call that brings the counter to 0: with 1 that is the first value, with 5
// the fifth. Later calls go below 0 and pass, until the counter is set again.
void FailAtValue() {
  if (--g_valuesLeft == 0) {
    throw std::bad_alloc();
  }
}

TEST_F(CatalogueCliTest, OutOfMemoryEndsWithStatusOneAndAMessage) {
  const std::vector<std::vector<std::string>> commands = {
      {"catalogue", dir_.path()}, {"search", dir_.path(), "i"}, {"search", "--text", dir_.path(), "x"}};
  for (const auto& args : commands) {
    for (const int at : {1, 2, 5}) {
      g_valuesLeft = at;
      SetJsonAllocationProbe(&FailAtValue);
      const int status = Run(args);
      // Removed before anything is asserted: the probe is global, and a failing ASSERT would leave
      // the test with it still installed.
      SetJsonAllocationProbe(nullptr);
      const std::string what = args[0] + " " + args[1] + " at value " + std::to_string(at);
      EXPECT_EQ(status, 1) << what;
      EXPECT_EQ(err_.str(), "periscans-cli: out of memory\n") << what;
      // The broken document is still closed with a line end, so the next output in a terminal or
      // log starts on its own line.
      EXPECT_EQ(Lines(out_.str()), 1) << what;
      EXPECT_FALSE(json::accept(out_.str())) << what << ": " << out_.str();
    }
    // The same command then succeeds in the same process, which shows that the failure left no
    // lasting state behind.
    ASSERT_EQ(Run(args), 0) << err_.str();
    EXPECT_TRUE(json::accept(out_.str()));
  }

  // The program itself: the same status and line, through its standard streams.
  const std::string output = home_ / "out.txt";
  const pid_t child = ::fork();
  ASSERT_NE(child, -1);
  if (child == 0) {
    g_valuesLeft = 3;
    SetJsonAllocationProbe(&FailAtValue);
    std::string program = "periscans-cli", command = "catalogue", dir = dir_.path();
    char* argv[] = {program.data(), command.data(), dir.data(), nullptr};
    // Both streams are duplicates of one descriptor and share its file offset, so the message
    // lands after the partial document instead of overwriting it.
    const int fd = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(fd, 1);
    ::dup2(fd, 2);
    const int code = RunCli(3, argv);
    // _exit does not flush stream buffers; without this, output still held by std::cout would be
    // lost.
    std::cout.flush();
    ::_exit(code);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
  EXPECT_EQ(WEXITSTATUS(status), 1);
  // Searches instead of comparing the whole file, because the partial JSON is in it too.
  EXPECT_NE(Slurp(output).find("periscans-cli: out of memory\n"), std::string::npos) << Slurp(output);
}

TEST_F(CatalogueCliTest, UnpacksChmFilesFirst) {
  // The test needs a real archive, and chmcmd is the tool that builds it, so without the tool the
  // test is skipped.
  if (std::system("command -v chmcmd >/dev/null 2>&1") != 0) {
    GTEST_SKIP() << "chmcmd is not installed";
  }
  const TempDir src;
  src.Write("frame/left.htm", "<li><a href=\"../a.htm\">From help</a></li>\n");
  src.Write("a.htm", "x");
  // The project names its output without a directory, which is why the command below changes to
  // src first.
  src.Write("p.hhp", "[OPTIONS]\nCompiled file=izone60.chm\n\n[FILES]\nframe/left.htm\na.htm\n");
  ASSERT_EQ(std::system(("cd '" + src.path() + "' && chmcmd --no-html-scan p.hhp >/dev/null 2>&1").c_str()),
            0);
  std::filesystem::copy_file(src / "izone60.chm", dir_ / "izone60.chm");
  dir_.Write("izone61.chm", "damaged");

  // Without the option the archive is left alone, so its article must not show up.
  ASSERT_EQ(Run({"catalogue", dir_.path()}), 0);
  EXPECT_FALSE(json::parse(out_.str())["issues"].dump().find("From help") != std::string::npos);
  ASSERT_EQ(Run({"catalogue", "--unpack-chm", dir_.path()}), 0);
  const json issues = json::parse(out_.str())["issues"];
  // The three fixture folders plus izone60; the damaged izone61.chm adds no issue and leaves no
  // folder.
  ASSERT_EQ(issues.size(), 4U);
  EXPECT_EQ(issues[3]["folder"], "izone60");
  EXPECT_EQ(issues[3]["articles"][0]["title"], "     From help");
  EXPECT_FALSE(std::filesystem::exists(dir_ / "izone61"));
}

}  // namespace
}  // namespace periscans
