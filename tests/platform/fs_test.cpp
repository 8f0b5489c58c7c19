#include "platform/fs.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/codepage.h"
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
      {r + "/mixed/case/missing.htm", r + "/Mixed/Case/missing.htm"},    // the found part kept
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

// Whatever is not a regular file is refused at once: a FIFO without a writer would block the open
// or the read for good, /dev/zero never ends, and a huge file would exhaust memory.
TEST(ReadFile, RefusesEverythingButRegularFilesWithoutWaiting) {
  TempDir t;
  const std::string fifo = t / "fifo.htm";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::filesystem::create_symlink("/dev/zero", t / "zero.htm");
  std::filesystem::create_symlink(fifo, t / "to-fifo.htm");
  const std::string huge = t / "huge.htm";
  { std::ofstream(huge, std::ios::binary) << "x"; }
  std::filesystem::resize_file(huge, kMaxReadFileSize + 1);  // sparse: costs no disk
  const std::string limit = t / "limit.htm";
  { std::ofstream(limit, std::ios::binary) << "y"; }
  std::filesystem::resize_file(limit, 1 << 20);
  const DirectoryHandle dir(t.path());
  for (const std::string& path : {fifo, t / "zero.htm", t / "to-fifo.htm", huge, t.path()}) {
    SCOPED_TRACE(path);
    std::string out = "stale";
    EXPECT_TRUE(ReadFile(path, &out).IsIOError());
    EXPECT_TRUE(out.empty());
    EXPECT_EQ(OpenFileForReading(path), nullptr);
    // The same rules for a read below an open directory.
    const std::string relative = path == t.path() ? "." : path.substr(t.path().size() + 1);
    out = "stale";
    EXPECT_TRUE(dir.ReadFile(relative, &out).IsIOError());
    EXPECT_TRUE(out.empty());
  }
  std::string out;
  ASSERT_TRUE(ReadFile(limit, &out).ok());
  EXPECT_EQ(out.size(), size_t{1} << 20);
  std::FILE* file = OpenFileForReading(limit);
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(std::fgetc(file), 'y');
  std::fclose(file);
  EXPECT_EQ(OpenFileForReading(t / "missing"), nullptr);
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

// Runs `write` in a child process whose files cannot grow past 16 bytes, so that its writes fail
// part-way, as on a full disk; true when it reported the failure.
template <typename Write>
bool FailsOnAFullDisk(Write write) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit lim{16, 16};
    ::setrlimit(RLIMIT_FSIZE, &lim);
    const Status s = write();
    ::_exit(s.ok() ? 1 : 0);
  }
  int status = 0;
  return pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST(WriteFileAtomic, FullDiskLeavesTheOldFileWhole) {
  TempDir t;
  const std::string path = t.Write("SelFold.dat", "old contents");
  EXPECT_TRUE(FailsOnAFullDisk([&] { return WriteFileAtomic(path, std::string(4096, 'n')); }));
  EXPECT_EQ(Slurp(path), "old contents");
  EXPECT_EQ(Names(t.path()), std::vector<std::string>{"SelFold.dat"});
}

// A cache file is written from its pieces in order, whatever their number and sizes: more than
// one system call takes, empty ones among them, one larger than the others together.
TEST(WriteNativeCacheFileAtomic, WritesThePiecesInOrder) {
  struct Case {
    const char* name;
    std::vector<size_t> sizes;
  };
  std::vector<size_t> many(3000);
  for (size_t k = 0; k < many.size(); ++k) {
    many[k] = k % 7 == 0 ? 0 : 1 + k % 300;
  }
  const Case cases[] = {
      {"none", {}},
      {"one", {5}},
      {"empty ones between", {0, 3, 0, 0, 4, 0}},
      {"more than a batch", many},
      {"a large one", {10, size_t{3} << 20, 7}},
  };
  TempDir t;
  const std::string path = t / "text-index.bin";
  ASSERT_TRUE(WriteNativeFileAtomic(path, "old").ok());
  for (const Case& c : cases) {
    std::vector<std::string> texts;
    std::string expected;
    for (size_t k = 0; k < c.sizes.size(); ++k) {
      texts.emplace_back(c.sizes[k], static_cast<char>('a' + k % 26));
      expected += texts.back();
    }
    const std::vector<std::string_view> pieces(texts.begin(), texts.end());
    ASSERT_TRUE(WriteNativeCacheFileAtomic(path, pieces).ok()) << c.name;
    EXPECT_TRUE(Slurp(path) == expected) << c.name;
    EXPECT_EQ(Names(t.path()), std::vector<std::string>{"text-index.bin"}) << c.name;
  }
}

TEST(WriteNativeCacheFileAtomic, FullDiskLeavesTheOldFileWhole) {
  TempDir t;
  const std::string path = t.Write("text-index.bin", "old contents");
  const std::string first(10, 'n');
  const std::string second(4096, 'm');
  const std::string_view pieces[] = {first, second};
  EXPECT_TRUE(FailsOnAFullDisk([&] { return WriteNativeCacheFileAtomic(path, pieces); }));
  EXPECT_EQ(Slurp(path), "old contents");
  EXPECT_EQ(Names(t.path()), std::vector<std::string>{"text-index.bin"});
}

TEST(WriteFileAtomic, WritesThroughLinksAndKeepsThePermissions) {
  TempDir t;
  const std::string target = t.Write("dotfiles/registry.reg", "old");
  ASSERT_EQ(::chmod(target.c_str(), 0600), 0);
  t.MakeDir("config");
  std::filesystem::create_symlink("../dotfiles/registry.reg", t / "config/registry.reg");
  std::filesystem::create_symlink(t / "config/registry.reg", t / "chained.reg");
  ASSERT_TRUE(WriteFileAtomic(t / "chained.reg", "new").ok());
  EXPECT_TRUE(std::filesystem::is_symlink(t / "chained.reg"));
  EXPECT_TRUE(std::filesystem::is_symlink(t / "config/registry.reg"));
  EXPECT_EQ(Slurp(target), "new");
  struct stat st {};
  ASSERT_EQ(::stat(target.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  EXPECT_EQ(Names(t / "dotfiles"), std::vector<std::string>{"registry.reg"});

  // Only regular files are replaced, wherever a link leads.
  const std::string fifo = t / "fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::filesystem::create_symlink(fifo, t / "to-fifo");
  EXPECT_TRUE(WriteFileAtomic(t / "to-fifo", "x").IsIOError());
  std::string copy;
  EXPECT_TRUE(KeepNumberedCopy(t / "to-fifo", &copy).IsIOError());
  EXPECT_TRUE(std::filesystem::is_fifo(fifo));

  // A dangling link creates its target.
  std::filesystem::create_symlink("fresh.dat", t / "dangling.dat");
  ASSERT_TRUE(WriteFileAtomic(t / "dangling.dat", "x").ok());
  EXPECT_TRUE(std::filesystem::is_symlink(t / "dangling.dat"));
  EXPECT_EQ(Slurp(t / "fresh.dat"), "x");
}

TEST(WriteFileAtomic, RemovesTemporaryFilesOfWritersThatDied) {
  TempDir t;
  // A child that has exited: its pid names no process any more.
  const pid_t dead = ::fork();
  ASSERT_GE(dead, 0);
  if (dead == 0) {
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(dead, &status, 0), dead);
  const std::string mine = std::to_string(::getpid());
  const std::string gone = std::to_string(dead);
  t.Write("registry.reg.tmp-" + gone + "-0", "half");
  t.Write("registry.reg.tmp-" + gone + "-17", "half");
  t.Write("registry.reg.tmp-1-3", "init never dies");
  t.Write("registry.reg.tmp-" + mine + "-99", "our own");
  t.Write("registry.reg.tmp-x-1", "not ours");
  t.Write("other.reg.tmp-" + gone + "-0", "another file's");
  ASSERT_TRUE(WriteFileAtomic(t / "registry.reg", "data").ok());
  std::vector<std::string> kept = {"other.reg.tmp-" + gone + "-0", "registry.reg",
                                   "registry.reg.tmp-" + mine + "-99", "registry.reg.tmp-1-3",
                                   "registry.reg.tmp-x-1"};
  std::sort(kept.begin(), kept.end());
  EXPECT_EQ(Names(t.path()), kept);
}

TEST(KeepNumberedCopy, NeverReplacesAnEarlierCopy) {
  TempDir t;
  const std::string path = t.Write("SelFold.dat", "first damage");
  ASSERT_EQ(::chmod(path.c_str(), 0600), 0);
  std::string copy;
  ASSERT_TRUE(KeepNumberedCopy(path, &copy).ok());
  EXPECT_EQ(copy, path + ".bad");
  t.Write("SelFold.dat", "second damage");
  ASSERT_TRUE(KeepNumberedCopy(path, &copy).ok());
  EXPECT_EQ(copy, path + ".bad.1");
  t.Write("SelFold.dat", "third damage");
  ASSERT_TRUE(KeepNumberedCopy(path, &copy).ok());
  EXPECT_EQ(copy, path + ".bad.2");
  EXPECT_EQ(Slurp(path + ".bad"), "first damage");
  EXPECT_EQ(Slurp(path + ".bad.1"), "second damage");
  EXPECT_EQ(Slurp(path + ".bad.2"), "third damage");
  EXPECT_EQ(Slurp(path), "third damage");
  struct stat st {};
  ASSERT_EQ(::stat(copy.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_TRUE(KeepNumberedCopy(t / "missing", &copy).IsNotFound());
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

// Names on disk are UTF-8 (or whatever bytes someone gave them); inside the program they are
// Windows-1251. W() spells a UTF-8 literal of this file the way the program holds it.
std::string W(const std::string& utf8) {
  return Utf8ToCp1251(utf8);
}

// A directory held open reads the files below it by their Windows-1251 names, and keeps
// reading the directory it opened when that is renamed.
TEST(DirectoryHandle, ReadsFilesBelowTheDirectoryItOpened) {
  TempDir t;
  t.Write("журналы/izone57/frame/left.htm", "izone");
  t.Write("журналы/выпуск 3/оглавление.htm", "выпуск");
  t.Write("elsewhere.htm", "outside");
  const DirectoryHandle dir(W(t / "журналы"));
  ASSERT_TRUE(dir.valid());
  std::string out;
  ASSERT_TRUE(dir.ReadFile("izone57/frame/left.htm", &out).ok());
  EXPECT_EQ(out, "izone");
  ASSERT_TRUE(dir.ReadFile(W("выпуск 3/оглавление.htm"), &out).ok());
  EXPECT_EQ(out, "выпуск");
  ASSERT_TRUE(dir.ReadFile("../elsewhere.htm", &out).ok());
  EXPECT_EQ(out, "outside");
  EXPECT_TRUE(dir.ReadFile("izone57/frame/missing.htm", &out).IsNotFound());
  EXPECT_TRUE(out.empty());

  std::filesystem::rename(t / "журналы", t / "renamed");
  ASSERT_TRUE(dir.ReadFile("izone57/frame/left.htm", &out).ok());
  EXPECT_EQ(out, "izone");

  const DirectoryHandle missing(W(t / "журналы"));
  EXPECT_FALSE(missing.valid());
  out = "stale";
  EXPECT_TRUE(missing.ReadFile("izone57/frame/left.htm", &out).IsNotFound());
  EXPECT_TRUE(out.empty());
}

// Many files read in turn through one buffer: it grows for a larger file, is never shrunk, and
// only the file's own bytes count. The refusals are those of ReadFile, also below an open
// directory and for a name in another case.
TEST(ReadFileInto, ReadsWholeFilesIntoAReusedBufferUnderReadFilesRules) {
  TempDir t;
  const std::string big(100'000, 'b');
  t.Write("Статьи/Big.htm", big);
  t.Write("Статьи/small.htm", std::string("s\0\r\n", 4));
  t.Write("Статьи/empty.htm", "");
  const std::string fifo = t / "Статьи/fifo.htm";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::filesystem::create_symlink("/dev/zero", t / "Статьи/zero.htm");
  const std::string huge = t / "Статьи/huge.htm";
  { std::ofstream(huge, std::ios::binary) << "x"; }
  std::filesystem::resize_file(huge, kMaxReadFileSize + 1);
  const DirectoryHandle dir(W(t / "Статьи"));
  ASSERT_TRUE(dir.valid());

  std::vector<char> buffer;
  size_t size = 7;
  ASSERT_TRUE(ReadFileInto(W(t / "статьи/BIG.htm"), &buffer, &size).ok());  // resolved as ReadFile does
  ASSERT_EQ(size, big.size());
  EXPECT_EQ(std::string(buffer.data(), size), big);
  const size_t grown = buffer.size();
  ASSERT_TRUE(dir.ReadFileInto("small.htm", &buffer, &size).ok());
  EXPECT_EQ(std::string(buffer.data(), size), std::string("s\0\r\n", 4));
  EXPECT_EQ(buffer.size(), grown);
  ASSERT_TRUE(ReadFileInto(W(t / "Статьи/empty.htm"), &buffer, &size).ok());
  EXPECT_EQ(size, 0U);

  for (const char* name : {"fifo.htm", "zero.htm", "huge.htm", "missing.htm", "."}) {
    SCOPED_TRACE(name);
    size = 7;
    const Status direct = ReadFileInto(W(t / "Статьи/") + name, &buffer, &size);
    EXPECT_FALSE(direct.ok());
    EXPECT_EQ(direct.IsNotFound(), std::string(name) == "missing.htm");
    EXPECT_EQ(size, 0U);
    size = 7;
    const Status below = dir.ReadFileInto(name, &buffer, &size);
    EXPECT_EQ(below.IsNotFound(), direct.IsNotFound());
    EXPECT_EQ(below.IsIOError(), direct.IsIOError());
    EXPECT_EQ(size, 0U);
  }
}

// Files that report no size (those of /proc) are read to their end all the same, and a file
// read in one go needs no second read to see its end.
TEST(ReadFile, ReadsFilesThatReportNoSizeToTheirEnd) {
  std::string status;
  ASSERT_TRUE(ReadNativeFile("/proc/self/status", &status).ok());
  EXPECT_NE(status.find("Name:"), std::string::npos);
  EXPECT_NE(status.find("\nVmPeak:"), std::string::npos);  // well past the first lines
  EXPECT_EQ(status.back(), '\n');
  std::vector<char> buffer;
  size_t size = 0;
  ASSERT_TRUE(ReadFileInto("/proc/self/smaps", &buffer, &size).ok());
  ASSERT_GT(size, 4096U);  // more than the one page a read of it gives
  const std::string smaps(buffer.data(), size);
  EXPECT_NE(smaps.find("[stack]"), std::string::npos);  // near its end
  EXPECT_EQ(smaps.back(), '\n');
}

// Restores the process's current directory when it goes out of scope.
class CurrentDirectoryGuard {
 public:
  explicit CurrentDirectoryGuard(const std::string& dir) : saved_(std::filesystem::current_path()) {
    std::filesystem::current_path(dir);
  }
  ~CurrentDirectoryGuard() { std::filesystem::current_path(saved_); }
  CurrentDirectoryGuard(const CurrentDirectoryGuard&) = delete;
  CurrentDirectoryGuard& operator=(const CurrentDirectoryGuard&) = delete;

 private:
  std::filesystem::path saved_;
};

TEST(ListDirectory, GivesWindows1251NamesInTheirLowerCasedOrder) {
  TempDir t;
  for (const char* name : {"Яблоко.htm", "ёлка", "Ёж", "абв", "Б", "b.txt", "bad\xFF", "star★"}) {
    t.Write(name, "x");
  }
  std::vector<DirEntry> entries;
  ASSERT_TRUE(ListDirectory(t.path(), &entries).ok());
  std::vector<std::string> names;
  names.reserve(entries.size());
  for (const DirEntry& e : entries) {
    names.push_back(e.name);
  }
  // "?" for a byte that is not UTF-8 and for a character with no Windows-1251 byte; Ё sorts before
  // А in Windows-1251, and capitals sort with their lower-case letters.
  EXPECT_EQ(names, (std::vector<std::string>{"b.txt", "bad?", "star?", W("Ёж"), W("ёлка"), W("абв"), W("Б"),
                                             W("Яблоко.htm")}));
}

TEST(ResolvePath, FindsEntriesByTheirWindows1251Forms) {
  TempDir t;
  const std::string& r = t.path();
  t.Write("Журналы 2004/izone57 спецвыпуск/статьи/первая.htm", "1");
  t.Write("Журналы 2004/izone57 спецвыпуск/статьи/вторая.htm", "2");
  t.Write("bad\xFF/a.htm", "3");
  t.Write("star★/a.htm", "4");
  t.MakeDir("dup/Ёж");
  t.MakeDir("dup/ёж");
  t.MakeDir("dup/ЁЖ");
  const std::string issue = "/Журналы 2004/izone57 спецвыпуск";
  struct Case {
    std::string in, native, program;
  } cases[] = {
      {W(r + issue + "/статьи/первая.htm"), r + issue + "/статьи/первая.htm",
       W(r + issue + "/статьи/первая.htm")},
      // Another case in Cyrillic and Latin letters alike.
      {W(r + "/ЖУРНАЛЫ 2004/IZONE57 СПЕЦВЫПУСК/Статьи/ВТОРАЯ.htm"), r + issue + "/статьи/вторая.htm",
       W(r + issue + "/статьи/вторая.htm")},
      // Names listed with "?" are reached through that form, in any case.
      {r + "/bad?/a.htm", r + "/bad\xFF/a.htm", r + "/bad?/a.htm"},
      {r + "/STAR?/A.HTM", r + "/star★/a.htm", r + "/star?/a.htm"},
      // The exact form first, else the first of the case-insensitive matches in listing order.
      {W(r + "/dup/ёж"), r + "/dup/ёж", W(r + "/dup/ёж")},
      {W(r + "/dup/ёЖ"), r + "/dup/ЁЖ", W(r + "/dup/ЁЖ")},
      // "." and ".." stay; a part that matches nothing is converted as it stands, with all after it.
      {W(r + issue + "/./статьи/../СТАТЬИ/Первая.htm"), r + issue + "/./статьи/../статьи/первая.htm",
       W(r + issue + "/./статьи/../статьи/первая.htm")},
      {W(r + "/журналы 2004/Нет/Статьи"), r + "/Журналы 2004/Нет/Статьи", W(r + "/Журналы 2004/Нет/Статьи")},
      {"", "", ""},
  };
  for (const auto& c : cases) {
    const ResolvedPath resolved = ResolvePath(c.in);
    EXPECT_EQ(resolved.native, c.native) << c.native;
    EXPECT_EQ(resolved.program, c.program) << c.native;
  }
  EXPECT_EQ(MapPath(W(r + "\\журналы 2004.\\IZONE57 СПЕЦВЫПУСК\\Статьи\\ВТОРАЯ.htm.")),
            W(r + issue + "/статьи/вторая.htm"));

  const CurrentDirectoryGuard cwd(r);
  EXPECT_EQ(ResolvePath(W("журналы 2004/IZONE57 спецвыпуск")).native, "Журналы 2004/izone57 спецвыпуск");
  EXPECT_EQ(CurrentDirectory(), r);
}

TEST(FileSystem, ProgramPathsReachTheEntriesTheyResolveTo) {
  TempDir t;
  const std::string dir = t.MakeDir("Журналы 2004");
  const std::string file = t.Write("Журналы 2004/статьи/первая.htm", "первая");
  const std::string upper = W(dir + "/СТАТЬИ/ПЕРВАЯ.htm");

  std::string bytes;
  ASSERT_TRUE(ReadFile(upper, &bytes).ok());
  EXPECT_EQ(bytes, "первая");
  std::FILE* f = OpenFileForReading(upper);
  ASSERT_NE(f, nullptr);
  std::fclose(f);
  EXPECT_TRUE(PathExists(upper));
  EXPECT_TRUE(IsDirectory(W(dir + "/Статьи")));
  EXPECT_FALSE(IsDirectory(upper));
  EXPECT_TRUE(ReadFile(W(dir + "/статьи/третья.htm"), &bytes).IsNotFound());

  // New names are written in UTF-8, below the folders their parents resolve to.
  ASSERT_TRUE(WriteFileAtomic(W(dir + "/Статьи/новая.htm"), "new").ok());
  EXPECT_EQ(Slurp(dir + "/статьи/новая.htm"), "new");
  ASSERT_TRUE(WriteFileAtomic(W(dir + "/статьи/НОВАЯ.htm"), "again").ok());  // the same file
  EXPECT_EQ(Slurp(dir + "/статьи/новая.htm"), "again");
  ASSERT_TRUE(MakeDirectory(W(dir + "/СТАТЬИ/архив")).ok());
  EXPECT_TRUE(std::filesystem::is_directory(dir + "/статьи/архив"));
  EXPECT_FALSE(MakeDirectory(W(dir + "/статьи/АРХИВ")).ok());  // exists, in another case
  ASSERT_TRUE(RemoveTree(W(dir + "/статьи/Архив")).ok());
  EXPECT_FALSE(std::filesystem::exists(dir + "/статьи/архив"));

  std::vector<DirEntry> entries;
  ASSERT_TRUE(ListDirectory(W(t / "журналы 2004/СТАТЬИ"), &entries).ok());
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].name, W("новая.htm"));
  EXPECT_EQ(entries[1].name, W("первая.htm"));
  EXPECT_EQ(entries[1].size, std::string("первая").size());

  const CurrentDirectoryGuard cwd(dir);
  EXPECT_EQ(CurrentDirectory(), W(dir));
  EXPECT_EQ(Slurp(file), "первая");
}

TEST(ListingCacheScope, KeepsListingsUntilTheLastScopeEndsOrTheLayerChangesSomething) {
  TempDir t;
  t.Write("Статьи/первая.htm", "1");
  const std::string dir = W(t / "статьи");
  {
    const ListingCacheScope scope;
    ASSERT_TRUE(PathExists(dir + W("/ПЕРВАЯ.htm")));  // lists the folder
    t.Write("Статьи/вторая.htm", "2");                // behind the layer's back
    EXPECT_FALSE(PathExists(dir + W("/ВТОРАЯ.htm")));
    {
      const ListingCacheScope inner;  // scopes nest
    }
    EXPECT_FALSE(PathExists(dir + W("/ВТОРАЯ.htm")));
    ASSERT_TRUE(WriteFileAtomic(dir + W("/третья.htm"), "3").ok());  // through the layer
    EXPECT_TRUE(PathExists(dir + W("/ВТОРАЯ.htm")));
    t.Write("Статьи/четвёртая.htm", "4");
    EXPECT_FALSE(PathExists(dir + W("/ЧЕТВЁРТАЯ.htm")));
  }
  EXPECT_TRUE(PathExists(dir + W("/ЧЕТВЁРТАЯ.htm")));
}

}  // namespace
}  // namespace periscans
