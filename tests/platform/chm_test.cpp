#include "platform/chm.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/codepage.h"
#include "platform/temp_dir.h"

namespace periscans {
namespace {

namespace fs = std::filesystem;
using testing::Slurp;
using testing::TempDir;

// "Привет" in Windows-1251.
const std::string kCp1251Page = "<html><body>\xCF\xF0\xE8\xE2\xE5\xF2</body></html>";

// Compiles a small help project with chmcmd (fp-utils) into `dir`/issue.chm. The entry names
// "/sub/abcdef/x.htm" and "/sub/page.htm" are later rewritten in place into names that climb out.
std::string BuildChm(const TempDir& dir) {
  dir.Write("src/index.htm", kCp1251Page);
  dir.Write("src/sub/page.htm", "<html>sub</html>");
  dir.Write("src/sub/abcdef/x.htm", "<html>deep</html>");
  dir.Write("src/project.hhp",
            "[OPTIONS]\nCompiled file=issue.chm\nDefault topic=index.htm\nTitle=Issue\n\n"
            "[FILES]\nindex.htm\nsub/page.htm\nsub/abcdef/x.htm\n");
  const std::string cmd = "cd '" + dir.path() + "/src' && chmcmd --no-html-scan project.hhp >/dev/null 2>&1";
  if (std::system(cmd.c_str()) != 0) {
    return {};
  }
  const std::string chm = dir.path() + "/src/issue.chm";
  return fs::exists(chm) ? chm : std::string();
}

bool HaveChmcmd() {
  return std::system("command -v chmcmd >/dev/null 2>&1") == 0;
}

// Rewrites every occurrence of `from` by `to` (same length) in the file's bytes.
void PatchName(const std::string& path, const std::string& from, const std::string& to) {
  ASSERT_EQ(from.size(), to.size());
  std::string bytes = Slurp(path);
  size_t pos = bytes.find(from);
  ASSERT_NE(pos, std::string::npos) << from;
  for (; pos != std::string::npos; pos = bytes.find(from, pos + to.size())) {
    bytes.replace(pos, from.size(), to);
  }
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// The pages below `root`, leaving out the read-me file that chmcmd adds to every archive.
std::vector<std::string> FilesBelow(const std::string& root) {
  std::vector<std::string> files;
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    if (!e.is_regular_file() || e.path().filename() == "_#_README_#_") {
      continue;
    }
    files.push_back(fs::relative(e.path(), root).string());
  }
  std::sort(files.begin(), files.end());
  return files;
}

TEST(ChmLibUnpackerTest, RoundTripKeepsPageBytes) {
  if (!HaveChmcmd()) {
    GTEST_SKIP() << "chmcmd (fp-utils) is not installed";
  }
  TempDir dir;
  const std::string chm = BuildChm(dir);
  ASSERT_FALSE(chm.empty());
  const std::string dest = dir.MakeDir("issue");
  ASSERT_TRUE(NewChmLibUnpacker()->Unpack(chm, dest).ok());
  // Pages only: the archive's "#...", "$..." and "::..." entries are not written.
  EXPECT_EQ(FilesBelow(dest), (std::vector<std::string>{"index.htm", "sub/abcdef/x.htm", "sub/page.htm"}));
  EXPECT_EQ(Slurp(dest + "/index.htm"), kCp1251Page);
  EXPECT_EQ(Slurp(dest + "/sub/abcdef/x.htm"), "<html>deep</html>");
}

TEST(ChmLibUnpackerTest, EntriesThatClimbOutAreSkipped) {
  if (!HaveChmcmd()) {
    GTEST_SKIP() << "chmcmd (fp-utils) is not installed";
  }
  TempDir dir;
  const std::string chm = BuildChm(dir);
  ASSERT_FALSE(chm.empty());
  PatchName(chm, "/sub/page.htm", "/../evil.html");
  PatchName(chm, "/sub/abcdef/x.htm", "/sub/../../xy.htm");
  const std::string dest = dir.MakeDir("box/issue");
  ASSERT_TRUE(NewChmLibUnpacker()->Unpack(chm, dest).ok());
  EXPECT_EQ(FilesBelow(dest), std::vector<std::string>{"index.htm"});
  EXPECT_EQ(FilesBelow(dir / "box"), std::vector<std::string>{"issue/index.htm"});
  EXPECT_FALSE(fs::exists(dir / "box/evil.html"));
  EXPECT_FALSE(fs::exists(dir / "evil.html"));
  EXPECT_FALSE(fs::exists(dir / "box/xy.htm"));
}

TEST(ChmLibUnpackerTest, CyrillicNamesOnBothSides) {
  if (!HaveChmcmd()) {
    GTEST_SKIP() << "chmcmd (fp-utils) is not installed";
  }
  // The paths handed in are Windows-1251, as inside the program; the entry names a .chm holds are
  // UTF-8 and become the files' names as they are.
  TempDir dir;
  dir.Write("src/статьи/первая.htm", kCp1251Page);
  dir.Write("src/p.hhp", "[OPTIONS]\nCompiled file=выпуск.chm\n\n[FILES]\nстатьи/первая.htm\n");
  ASSERT_EQ(
      std::system(("cd '" + dir.path() + "/src' && chmcmd --no-html-scan p.hhp >/dev/null 2>&1").c_str()), 0);
  fs::create_directories(dir / "Журналы 2004");
  fs::rename(dir / "src/выпуск.chm", dir / "Журналы 2004/izone58 спецвыпуск.chm");
  const std::string dest = dir.MakeDir("Журналы 2004/izone58 спецвыпуск");
  const std::string journals = Utf8ToCp1251(dir / "Журналы 2004");
  ASSERT_TRUE(NewChmLibUnpacker()
                  ->Unpack(journals + Utf8ToCp1251("/IZONE58 СПЕЦВЫПУСК.chm"),
                           journals + Utf8ToCp1251("/izone58 спецвыпуск"))
                  .ok());
  EXPECT_EQ(FilesBelow(dest), std::vector<std::string>{"статьи/первая.htm"});
  EXPECT_EQ(Slurp(dest + "/статьи/первая.htm"), kCp1251Page);
}

TEST(ChmLibUnpackerTest, DamagedFilesAreCorrupt) {
  TempDir dir;
  const std::string dest = dir.MakeDir("issue");
  std::string garbage(4096, '\x5a');
  const std::vector<std::string> files = {dir.Write("empty.chm", ""), dir.Write("garbage.chm", garbage),
                                          dir.Write("header-only.chm", "ITSF\x03\x00\x00\x00")};
  for (const std::string& f : files) {
    EXPECT_TRUE(NewChmLibUnpacker()->Unpack(f, dest).IsCorrupt()) << f;
  }
  EXPECT_TRUE(NewChmLibUnpacker()->Unpack(dir / "missing.chm", dest).IsCorrupt());
  if (HaveChmcmd()) {
    const std::string chm = BuildChm(dir);
    ASSERT_FALSE(chm.empty());
    const std::string bytes = Slurp(chm);
    const std::string cut = dir.Write("cut.chm", bytes.substr(0, 200));
    EXPECT_FALSE(NewChmLibUnpacker()->Unpack(cut, dir.MakeDir("cut")).ok());
  }
}

}  // namespace
}  // namespace periscans

namespace periscans {
namespace {

// A good archive with one damage of the kind that crashes or hangs chmlib when it opens or walks
// the file. Each is found through the archive's own structures, so the test does not depend on
// where chmcmd put them.
struct Damage {
  const char* name;
  std::string (*apply)(std::string bytes);
};

void PutLe32At(std::string& bytes, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) {
    bytes[at + static_cast<size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xFF);
  }
}

// The compression control data: its "LZXC" signature, then version, reset interval, window size
// and windows per reset.
size_t ControlData(const std::string& bytes) {
  const size_t at = bytes.find("LZXC");
  EXPECT_NE(at, std::string::npos);
  return at;
}

// The reset table: version 2, block count, entry size 8, table offset 0x28, ..., block length.
size_t ResetTable(const std::string& bytes) {
  const size_t at = bytes.find(std::string("\x08\0\0\0\x28\0\0\0", 8));
  EXPECT_NE(at, std::string::npos);
  return at - 8;
}

const Damage kDamages[] = {
    {"compression version 0 (chmlib: null decoder)",
     [](std::string b) {
       PutLe32At(b, ControlData(b) + 4, 0);
       return b;
     }},
    {"window size 0 (chmlib: division by zero)",
     [](std::string b) {
       PutLe32At(b, ControlData(b) + 12, 0);
       return b;
     }},
    {"no windows per reset (chmlib: division by zero)",
     [](std::string b) {
       PutLe32At(b, ControlData(b) + 16, 0);
       return b;
     }},
    {"reset block length 0 (chmlib: division by zero)",
     [](std::string b) {
       PutLe32At(b, ResetTable(b) + 0x20, 0);
       return b;
     }},
    {"listing chunk followed by itself (chmlib: endless walk)",
     [](std::string b) {
       PutLe32At(b, b.find("PMGL") + 0x10, 0);
       return b;
     }},
    {"directory chunk size 0",
     [](std::string b) {
       PutLe32At(b, b.find("ITSP") + 0x10, 0);
       return b;
     }},
    {"more directory chunks than the directory holds",
     [](std::string b) {
       PutLe32At(b, b.find("ITSP") + 0x2C, 0x7FFFFFFF);
       return b;
     }},
    {"directory beyond the end of the file",
     [](std::string b) {
       PutLe32At(b, 0x48, 0x7FFFFFF0);
       return b;
     }},
    {"cut after the directory",
     [](std::string b) {
       b.resize(b.find("LZXC") - 8);
       return b;
     }},
};

// Sets an environment variable for the life of the object (the unpacking child inherits it).
class ScopedChildMode {
 public:
  explicit ScopedChildMode(const char* mode) { ::setenv("PERISCANS_TEST_CHM_CHILD", mode, 1); }
  ~ScopedChildMode() { ::unsetenv("PERISCANS_TEST_CHM_CHILD"); }
  ScopedChildMode(const ScopedChildMode&) = delete;
  ScopedChildMode& operator=(const ScopedChildMode&) = delete;
};

TEST(ChmValidation, GoodArchivePassesEachDamageIsCaught) {
  if (!HaveChmcmd()) {
    GTEST_SKIP() << "chmcmd (fp-utils) is not installed";
  }
  TempDir dir;
  const std::string chm = BuildChm(dir);
  ASSERT_FALSE(chm.empty());
  const std::string good = Slurp(chm);
  EXPECT_TRUE(ValidateChmImage(good).ok());
  EXPECT_TRUE(ValidateChmFile(chm).ok());
  for (const Damage& d : kDamages) {
    SCOPED_TRACE(d.name);
    const std::string bad = d.apply(good);
    EXPECT_TRUE(ValidateChmImage(bad).IsCorrupt());
    EXPECT_TRUE(ValidateChmFile(dir.Write("bad.chm", bad)).IsCorrupt());
  }
  for (const std::string& bytes : {std::string(), std::string("ITSF\x03\0\0\0", 8), std::string(4096, 'Z')}) {
    EXPECT_TRUE(ValidateChmImage(bytes).IsCorrupt());
  }
  const std::string fifo = dir / "fifo.chm";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_TRUE(ValidateChmFile(fifo).IsCorrupt());  // at once, without waiting for a writer
  EXPECT_TRUE(ValidateChmFile(dir / "missing.chm").IsNotFound());
}

// Without the checks, chmlib in this process still stops at a directory that runs in a circle.
TEST(ChmLibUnpackerTest, DirectoryLoopEndsAsCorrupt) {
  if (!HaveChmcmd()) {
    GTEST_SKIP() << "chmcmd (fp-utils) is not installed";
  }
  TempDir dir;
  const std::string chm = BuildChm(dir);
  ASSERT_FALSE(chm.empty());
  std::string bytes = Slurp(chm);
  PutLe32At(bytes, bytes.find("PMGL") + 0x10, 0);
  const std::string loop = dir.Write("loop.chm", bytes);
  EXPECT_TRUE(NewChmLibUnpacker()->Unpack(loop, dir.MakeDir("loop")).IsCorrupt());
}

TEST(IsolatedChmUnpacker, UnpacksInAChildAndSurvivesWhatWouldKillTheProgram) {
  if (!HaveChmcmd()) {
    GTEST_SKIP() << "chmcmd (fp-utils) is not installed";
  }
  TempDir dir;
  const std::string chm = BuildChm(dir);
  ASSERT_FALSE(chm.empty());
  auto unpacker = NewIsolatedChmUnpacker();
  const std::string dest = dir.MakeDir("issue");
  ASSERT_TRUE(unpacker->Unpack(chm, dest).ok());
  EXPECT_EQ(FilesBelow(dest), (std::vector<std::string>{"index.htm", "sub/abcdef/x.htm", "sub/page.htm"}));
  EXPECT_EQ(Slurp(dest + "/index.htm"), kCp1251Page);

  const std::string good = Slurp(chm);
  for (const Damage& d : kDamages) {
    SCOPED_TRACE(d.name);
    const std::string bad = dir.Write("bad.chm", d.apply(good));
    EXPECT_TRUE(unpacker->Unpack(bad, dir.MakeDir("bad")).IsCorrupt());
  }

  // Whatever the checks let through: a child that crashes, and one that hangs, end as Corrupt.
  {
    ScopedChildMode crash("crash");
    const Status s = unpacker->Unpack(chm, dir.MakeDir("crashed"));
    EXPECT_TRUE(s.IsCorrupt()) << s.ToString();
    EXPECT_NE(s.message().find("crashed"), std::string::npos) << s.ToString();
  }
  {
    ScopedChildMode hang("hang");
    ChmChildLimits limits;
    limits.idle = std::chrono::milliseconds(300);
    const Status s = NewIsolatedChmUnpacker(limits)->Unpack(chm, dir.MakeDir("hung"));
    EXPECT_TRUE(s.IsCorrupt()) << s.ToString();
    EXPECT_NE(s.message().find("no progress"), std::string::npos) << s.ToString();
  }
  ChmChildLimits missing;
  missing.program = dir / "no-such-program";
  EXPECT_TRUE(NewIsolatedChmUnpacker(missing)->Unpack(chm, dir.MakeDir("none")).IsIOError());
}

}  // namespace
}  // namespace periscans
