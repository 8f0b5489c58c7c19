/*
 * Runs the command line in this process through RunCli against a generated article collection and
 * checks that text searches print the same with and without the index. The fixture points the
 * registry and the cache at temporary folders, so each test starts without an index. Tests that
 * need one build it first, then change an article, the index file or its lock, and compare a plain
 * search with a --no-index one. Where PERISCANS_CLI_PATH is defined, one more test starts the
 * program in four processes.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "cli/cli.h"
#include "core/article_collection.h"
#include "platform/file_lock.h"
#include "platform/temp_dir.h"

namespace periscans {
namespace {

using nlohmann::json;
using testing::TempDir;

struct CliRun {
  int status = 0;
  std::string out;
  std::string err;
};

class TextIndexCliTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("PERISCANS_REGISTRY", (home_ / "registry.reg").c_str(), 1);
    ::setenv("XDG_CACHE_HOME", cache_.path().c_str(), 1);
    testing::WriteArticleCollection(dir_);
  }
  // The variables belong to the whole process and would otherwise carry over into the next test.
  void TearDown() override {
    ::unsetenv("PERISCANS_REGISTRY");
    ::unsetenv("XDG_CACHE_HOME");
  }

  static CliRun Cli(const std::vector<std::string>& args) {
    std::ostringstream out, err;
    CliRun run;
    run.status = RunCli(args, out, err);
    run.out = out.str();
    run.err = err.str();
    return run;
  }

  // Options go between "--text" and the folder, and the phrase comes last: Search({"--no-index"},
  // "plugh") runs search --text --no-index, the folder, then plugh.
  CliRun Search(std::vector<std::string> options, const std::string& phrase) {
    std::vector<std::string> args = {"search", "--text"};
    args.insert(args.end(), options.begin(), options.end());
    args.push_back(dir_.path());
    args.push_back(phrase);
    return Cli(args);
  }

  // The one index file in the cache folder.
  std::string IndexFile() const {
    // The iterator throws when the folder does not exist, so an index must have been built before
    // this is called.
    for (const auto& e : std::filesystem::directory_iterator(cache_ / "Periscans")) {
      if (e.path().extension() == ".bin") {
        return e.path().string();
      }
    }
    return {};
  }

  TempDir dir_, home_, cache_;
};

// Phrases (UTF-8, as typed) for each way a line is treated, with each option.
const char* const kPhrases[] = {
    "zyxel omni",   "ZyXEL Omni", "speedster",      "Пентиум 4",      "ПЕНТИУМ 4",
    "в теге",       "pentium 4",  "прыжок",         "ёлка",           "Ёж",
    "ab",           "a > b",      "wordy",          "QuuxFrobnicate", "the last line holds",
    "конец строки", "windows",    "nowhere at all",
};
// Each of the 18 phrases runs with each of these 5 sets, once indexed and once scanned: 180
// searches.
const std::vector<std::vector<std::string>> kOptions = {
    {}, {"--whole-word"}, {"--match-case"}, {"--whole-word", "--match-case"}, {"--context"}};

TEST_F(TextIndexCliTest, IndexedAndScannedSearchesPrintTheSame) {
  const CliRun built = Cli({"index", dir_.path()});
  ASSERT_EQ(built.status, 0) << built.err;
  const json summary = json::parse(built.out);
  // Twelve articles in each of six issues make 72; the six frame/left.htm contents pages are not
  // counted, or the sum would be 78.
  EXPECT_EQ(summary["files"], 6 * 12);
  EXPECT_EQ(summary["read"], 6 * 12);
  EXPECT_EQ(summary["unchanged"], 0);
  EXPECT_EQ(summary["index"], IndexFile());
  EXPECT_NE(built.err.find("indexing: 100%"), std::string::npos) << built.err;
  for (const char* phrase : kPhrases) {
    for (const auto& options : kOptions) {
      const CliRun indexed = Search(options, phrase);
      std::vector<std::string> scanOptions = options;
      scanOptions.emplace_back("--no-index");
      const CliRun scanned = Search(scanOptions, phrase);
      ASSERT_EQ(indexed.status, 0) << indexed.err;
      EXPECT_EQ(indexed.out, scanned.out) << phrase << " " << (options.empty() ? "" : options[0]);
      EXPECT_EQ(indexed.err, scanned.err) << phrase;
    }
  }
}

TEST_F(TextIndexCliTest, ASecondIndexRunKeepsWhatDidNotChange) {
  ASSERT_EQ(Cli({"index", dir_.path()}).status, 0);
  // The new text is 14 bytes, shorter than any generated article, so the file differs in size even
  // if the time set back equals the earlier one.
  testing::SetTimesBack(dir_.Write("izone2/art/a1.htm", "<p>plugh</p>\r\n"));
  const CliRun again = Cli({"index", dir_.path()});
  ASSERT_EQ(again.status, 0) << again.err;
  const json summary = json::parse(again.out);
  EXPECT_EQ(summary["read"], 1);
  EXPECT_EQ(summary["unchanged"], 6 * 12 - 1);
}

// A changed file not yet indexed again is read, and the line says so.
TEST_F(TextIndexCliTest, FilesChangedSinceIndexingAreReadAndCounted) {
  ASSERT_EQ(Cli({"index", dir_.path()}).status, 0);
  testing::SetTimesBack(dir_.Write("izone2/art/a1.htm", "<p>plugh</p>\r\n"));
  const CliRun indexed = Search({}, "plugh");
  const CliRun scanned = Search({"--no-index"}, "plugh");
  EXPECT_EQ(indexed.out, scanned.out);
  // The word plugh is in none of the generated lines, so only izone2 can match.
  EXPECT_EQ(json::parse(indexed.out)["issues"].size(), 1u);
  EXPECT_NE(indexed.err.find("1 article file(s) not in the text index as they are now were read directly"),
            std::string::npos)
      << indexed.err;
  EXPECT_TRUE(scanned.err.empty()) << scanned.err;
}

TEST_F(TextIndexCliTest, ADamagedIndexIsToldAndIgnored) {
  ASSERT_EQ(Cli({"index", dir_.path()}).status, 0);
  const std::string file = IndexFile();
  const std::string good = testing::Slurp(file);
  // One copy is cut to half; the other keeps the full length but holds only zero bytes, so looking
  // at the size alone would miss it.
  for (const std::string& bad : {good.substr(0, good.size() / 2), std::string(good.size(), '\0')}) {
    // The unnamed stream is closed at the end of this statement, so the bytes are in the file
    // before the search opens it.
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bad;
    const CliRun indexed = Search({}, "zyxel omni");
    const CliRun scanned = Search({"--no-index"}, "zyxel omni");
    EXPECT_EQ(indexed.status, 0);
    EXPECT_EQ(indexed.out, scanned.out);
    EXPECT_EQ(indexed.err.rfind("periscans-cli: text index not used: the text index is damaged (", 0), 0u)
        << indexed.err;
  }
  // Built again over the damaged one.
  ASSERT_EQ(Cli({"index", dir_.path()}).status, 0);
  EXPECT_TRUE(Search({}, "zyxel omni").err.empty());
}

// No index yet: nothing to tell.
TEST_F(TextIndexCliTest, NoIndexYetIsNotTold) {
  const CliRun run = Search({}, "zyxel omni");
  EXPECT_EQ(run.status, 0);
  EXPECT_TRUE(run.err.empty()) << run.err;
}

TEST_F(TextIndexCliTest, AnIndexBeingBuiltElsewhereIsTold) {
  ASSERT_EQ(Cli({"index", dir_.path()}).status, 0);
  // The build above gives a path to lock and an index for the later search. The lock stays held to
  // the end of the test and, as RunCli works in this same process, has to conflict with a second
  // one taken here.
  const FileLock held(IndexFile(), FileLock::NoWait{});
  ASSERT_TRUE(held.held());
  const CliRun run = Cli({"index", dir_.path()});
  EXPECT_EQ(run.status, 1);
  EXPECT_TRUE(run.out.empty());
  EXPECT_NE(run.err.find("periscans-cli: the text index is being built by another process"),
            std::string::npos)
      << run.err;
  // The search goes on with the index there is.
  const CliRun search = Search({}, "zyxel omni");
  EXPECT_EQ(search.out, Search({"--no-index"}, "zyxel omni").out);
  EXPECT_TRUE(search.err.empty()) << search.err;
}

// Status 2 stands for arguments the command does not accept, 1 for a well-formed command that
// failed, here on a missing folder.
TEST_F(TextIndexCliTest, ExitStatus) {
  struct Case {
    std::vector<std::string> args;
    int status;
  } cases[] = {
      {{"index"}, 2},
      {{"index", dir_.path(), "more"}, 2},
      {{"index", "--fast", dir_.path()}, 2},
      {{"index", dir_ / "missing"}, 1},
      {{"search", "--no-index", dir_.path(), "a"}, 2},  // titles are never indexed
  };
  for (const Case& c : cases) {
    const CliRun run = Cli(c.args);
    EXPECT_EQ(run.status, c.status) << c.args.back();
    EXPECT_TRUE(run.out.empty()) << c.args.back();
    EXPECT_FALSE(run.err.empty()) << c.args.back();
  }
}

TEST_F(TextIndexCliTest, AnUnwritableCacheFolderFailsTheBuildOnly) {
  ::setenv("XDG_CACHE_HOME", cache_.Write("plain-file", "x").c_str(), 1);
  // The cache variable now names a plain file, so no folder can be created below it, whatever
  // rights the user has.
  const CliRun run = Cli({"index", dir_.path()});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("cannot create the cache folder"), std::string::npos) << run.err;
  const CliRun search = Search({}, "zyxel omni");
  EXPECT_EQ(search.status, 0);
  EXPECT_EQ(search.out, Search({"--no-index"}, "zyxel omni").out);
}

#ifdef PERISCANS_CLI_PATH
// Builders in several processes at once: each either builds or is told that another is
// building; none waits, and the index left is whole.
TEST_F(TextIndexCliTest, BuildersInSeveralProcessesAtOnce) {
  std::vector<pid_t> children;
  for (int k = 0; k < 4; ++k) {
    const std::string err = cache_ / ("err" + std::to_string(k));
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    // The child only redirects its streams and starts the program. If execl fails, _exit ends it
    // without running the parent's exit handlers or flushing copied buffers, and 127 then fails
    // the check for 1 below.
    if (pid == 0) {
      const int fd = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      ::dup2(fd, 2);
      const int null = ::open("/dev/null", O_WRONLY);
      ::dup2(null, 1);
      ::execl(PERISCANS_CLI_PATH, PERISCANS_CLI_PATH, "index", dir_.path().c_str(),
              static_cast<char*>(nullptr));
      ::_exit(127);
    }
    children.push_back(pid);
  }
  int built = 0;
  for (size_t k = 0; k < children.size(); ++k) {
    int status = 0;
    ASSERT_EQ(::waitpid(children[k], &status, 0), children[k]);
    ASSERT_TRUE(WIFEXITED(status));
    const std::string err = testing::Slurp(cache_ / ("err" + std::to_string(k)));
    if (WEXITSTATUS(status) == 0) {
      ++built;
    } else {
      EXPECT_EQ(WEXITSTATUS(status), 1);
      EXPECT_NE(err.find("the text index is being built by another process"), std::string::npos) << err;
    }
  }
  // The number is not fixed: one builder may finish before another starts, and then both succeed.
  EXPECT_GE(built, 1);
  const CliRun search = Search({}, "zyxel omni");
  EXPECT_TRUE(search.err.empty()) << search.err;
  EXPECT_EQ(search.out, Search({"--no-index"}, "zyxel omni").out);
}
#endif

}  // namespace
}  // namespace periscans
