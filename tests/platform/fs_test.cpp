#include "platform/fs.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>

#include "temp_dir.h"

namespace periscans {
namespace {

using testing::Slurp;
using testing::TempDir;

std::vector<std::string> Names(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir)) {
    names.push_back(e.path().filename());
  }
  std::sort(names.begin(), names.end());
  return names;
}

TEST(ListDirectory, OrdersByLowerCasedNameThenOriginalAndFollowsLinks) {
  TempDir t;
  t.Write("b.txt", "bbb");
  t.Write("a.txt", "aa");
  t.Write("A.txt", "A");
  t.Write("_x", "");
  t.MakeDir("Z");
  t.Write("Z/inner", "12345678");
  const std::string target = t.Write("target/file", "12345");
  std::filesystem::create_symlink(target, t / "link");
  std::filesystem::create_directory_symlink(t / "Z", t / "dirlink");
  std::filesystem::create_symlink(t / "missing", t / "dangling");

  std::vector<DirEntry> entries;
  ASSERT_TRUE(ListDirectory(t.path(), &entries).ok());
  struct Expected {
    const char* name;
    uint64_t size;
    bool dir;
  } expected[] = {
      {"_x", 0, false},     {"A.txt", 1, false}, {"a.txt", 2, false}, {"b.txt", 3, false},
      {"dirlink", 0, true}, {"link", 5, false},  {"target", 0, true}, {"Z", 0, true},
  };
  ASSERT_EQ(entries.size(), std::size(expected));
  for (size_t i = 0; i < entries.size(); ++i) {
    EXPECT_EQ(entries[i].name, expected[i].name) << i;
    EXPECT_EQ(entries[i].size, expected[i].size) << expected[i].name;
    EXPECT_EQ(entries[i].isDirectory, expected[i].dir) << expected[i].name;
  }
}

TEST(ListDirectory, MissingDirectoryIsNotFound) {
  TempDir t;
  std::vector<DirEntry> entries{{"stale", 1, false}};
  EXPECT_TRUE(ListDirectory(t / "nope", &entries).IsNotFound());
  EXPECT_TRUE(entries.empty());
}

TEST(MapPath, ConvertsWindowsPathsOntoTheFileSystem) {
  TempDir t;
  t.Write("izone57/frame/left.htm", "x");
  t.Write("Mixed/Case/File.HTM", "x");
  t.MakeDir("dup/aBc");
  t.MakeDir("dup/ABC");
  t.MakeDir("dup/abC");
  const std::string& r = t.path();
  struct Case {
    std::string in, out;
  } cases[] = {
      {r + "\\izone57.\\frame\\left.htm", r + "/izone57/frame/left.htm"},  // trailing dot dropped
      {r + "/izone57../frame.../left.htm.", r + "/izone57/frame/left.htm"},
      {r + "/mixed/CASE/file.htm", r + "/Mixed/Case/File.HTM"},          // case-insensitive
      {r + "\\MIXED\\.\\case\\FILE.htm", r + "/Mixed/./Case/File.HTM"},  // "." stays
      {r + "/izone57/../mixed/case", r + "/izone57/../Mixed/Case"},      // ".." stays
      {r + "/dup/abc", r + "/dup/ABC"},                                  // first in byte order
      {r + "/dup/abC", r + "/dup/abC"},                                  // exact name first
      {r + "\\nothing\\x.htm", r + "/nothing/x.htm"},                    // no match
      {r + "/mixed/case/missing.htm", r + "/mixed/case/missing.htm"},
      {"", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(MapPath(c.in), c.out) << c.in;
  }
}

TEST(MapPath, ResolvesRelativePathsAgainstTheCurrentDirectory) {
  TempDir t;
  t.Write("Issue/Art/A1.HTM", "x");
  const auto saved = std::filesystem::current_path();
  std::filesystem::current_path(t.path());
  const std::string mapped = MapPath(".\\issue\\art\\a1.htm");
  const std::string plain = MapPath("issue.\\ART\\a1.htm");
  std::filesystem::current_path(saved);
  EXPECT_EQ(mapped, "./Issue/Art/A1.HTM");
  EXPECT_EQ(plain, "Issue/Art/A1.HTM");
}

TEST(ReadFile, ReadsExactBytesAndReportsMissingFiles) {
  TempDir t;
  const std::string bytes("a\0b\r\n\xFF", 6);
  const std::string path = t.Write("f.bin", bytes);
  std::string out;
  ASSERT_TRUE(ReadFile(path, &out).ok());
  EXPECT_EQ(out, bytes);
  EXPECT_TRUE(ReadFile(t / "missing", &out).IsNotFound());
  EXPECT_TRUE(ReadFile(t.path(), &out).IsIOError());
}

TEST(WriteFileAtomic, CreatesAndReplacesWithoutLeavingTemporaryFiles) {
  TempDir t;
  const std::string path = t / "SelFold.dat";
  ASSERT_TRUE(WriteFileAtomic(path, "first").ok());
  EXPECT_EQ(Slurp(path), "first");
  ASSERT_TRUE(WriteFileAtomic(path, std::string("\0second", 7)).ok());
  EXPECT_EQ(Slurp(path), std::string("\0second", 7));
  EXPECT_EQ(Names(t.path()), std::vector<std::string>{"SelFold.dat"});
}

TEST(WriteFileAtomic, FailedRenameLeavesTheOldContentsAndNoTemporaryFile) {
  TempDir t;
  // A non-empty directory cannot be replaced by a file.
  const std::string path = t.MakeDir("target");
  t.Write("target/keep", "old");
  EXPECT_FALSE(WriteFileAtomic(path, "new").ok());
  EXPECT_EQ(Slurp(t / "target/keep"), "old");
  EXPECT_EQ(Names(t.path()), std::vector<std::string>{"target"});
}

TEST(WriteFileAtomic, FullDiskLeavesTheOldFileWhole) {
  TempDir t;
  const std::string path = t.Write("SelFold.dat", "old contents");
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // The file-size limit makes writes fail part-way, as a full disk would.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit lim{16, 16};
    ::setrlimit(RLIMIT_FSIZE, &lim);
    const Status s = WriteFileAtomic(path, std::string(4096, 'n'));
    ::_exit(s.ok() ? 1 : 0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the write should have failed";
  EXPECT_EQ(Slurp(path), "old contents");
  EXPECT_EQ(Names(t.path()), std::vector<std::string>{"SelFold.dat"});
}

TEST(Directories, MakeCheckAndRemoveWithoutFollowingLinks) {
  TempDir t;
  const std::string outside = t.Write("outside/precious", "keep");
  const std::string dir = t / "issue";
  EXPECT_FALSE(PathExists(dir));
  ASSERT_TRUE(MakeDirectory(dir).ok());
  EXPECT_FALSE(MakeDirectory(dir).ok());
  EXPECT_TRUE(IsDirectory(dir));
  EXPECT_FALSE(IsDirectory(outside));
  EXPECT_TRUE(PathExists(outside));
  t.Write("issue/sub/a.htm", "a");
  std::filesystem::create_directory_symlink(t / "outside", t / "issue/sub/link");
  ASSERT_TRUE(RemoveTree(dir).ok());
  EXPECT_FALSE(PathExists(dir));
  EXPECT_EQ(Slurp(outside), "keep");
  EXPECT_TRUE(RemoveTree(dir).IsNotFound());
}

TEST(CurrentDirectory, MatchesTheProcessDirectory) {
  EXPECT_EQ(CurrentDirectory(), std::filesystem::current_path().string());
}

}  // namespace
}  // namespace periscans
