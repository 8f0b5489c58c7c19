#include "core/favorites.h"

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/favorites_edit.h"
#include "platform/fake/fakes.h"
#include "platform/file_lock.h"
#include "platform/temp_dir.h"

namespace periscans {
namespace {

using namespace std::string_literals;
using periscans::testing::Slurp;
using periscans::testing::TempDir;

// A section as the tests write it: name and (title, link) pairs.
struct S {
  std::string name;
  std::vector<std::pair<std::string, std::string>> items;
};

std::vector<S> Flatten(const FavoritesStore& store) {
  std::vector<S> out;
  for (const auto& section : store.sections) {
    S s{section.name, {}};
    for (const auto& item : section.items) {
      EXPECT_EQ(item.state, Plain);
      s.items.emplace_back(item.title, item.link);
    }
    out.push_back(s);
  }
  return out;
}

bool operator==(const S& a, const S& b) {
  return a.name == b.name && a.items == b.items;
}

void PrintTo(const S& s, std::ostream* os) {
  *os << "{" << ::testing::PrintToString(s.name) << ": " << ::testing::PrintToString(s.items) << "}";
}

FavoritesStore Make(const std::vector<S>& sections) {
  FavoritesStore store;
  for (const auto& s : sections) {
    FavoritesSection section{s.name, {}};
    for (const auto& [title, link] : s.items) {
      section.items.push_back({title, link, Plain, {}});
    }
    store.sections.push_back(std::move(section));
  }
  return store;
}

const std::string kExample =
    "\x01\0\0\0"s
    "\x01\0\0\0"s
    "N\r\n"
    "T\r\n\0\r\n"s
    "L\r\n";

// A well-formed file of two sections, used where the content does not matter.
const std::vector<S> kTwoSections = {
    {"\xC8\xE7\xE1\xF0\xE0\xED\xED\xEE\xE5", {{"First\r\nsummary", "/j/izone57/art/a1.htm"}}},
    {"Web", {{"Page", "http://example.org/x"}, {"Other", "file:///tmp/y.htm"}}},
};

TEST(FavoritesFormat, ExampleBytes) {
  EXPECT_EQ(Make({{"N", {{"T", "L"}}}}).Serialize(), kExample);
  FavoritesStore store;
  ASSERT_TRUE(store.Parse(kExample).ok());
  EXPECT_THAT(Flatten(store), ::testing::ElementsAre(S{"N", {{"T", "L"}}}));
}

TEST(FavoritesFormat, ReadsWellFormedVariants) {
  struct Case {
    const char* what;
    std::string bytes;
    std::vector<S> expected;
  };
  const std::string longTitle(300, '\xE0');
  const Case cases[] = {
      {"summary", "\x01\0\0\0\x01\0\0\0N\r\nT\r\nSum\r\n\0\r\nL\r\n"s, {{"N", {{"T\r\nSum", "L"}}}}},
      {"three title lines",
       "\x01\0\0\0\x01\0\0\0N\r\nA\r\nB\r\nC\r\n\0\r\nL\r\n"s,
       {{"N", {{"A\r\nBC", "L"}}}}},
      {"title ended by a bare line end", "\x01\0\0\0\x01\0\0\0N\r\nT\r\n\r\nL\r\n"s, {{"N", {{"T", "L"}}}}},
      {"title over 128 bytes",
       "\x01\0\0\0\x01\0\0\0N\r\n"s + longTitle + "\r\n\0\r\nL\r\n"s,
       {{"N", {{longTitle, "L"}}}}},
      {"name with outer spaces",
       "\x01\0\0\0\x01\0\0\0  My  \r\nT\r\n\0\r\nL\r\n"s,
       {{"  My  ", {{"T", "L"}}}}},
      {"LF line ends", "\x01\0\0\0\x01\0\0\0N\nT\n\0\nL\n"s, {{"N", {{"T", "L"}}}}},
      {"CR takes the next byte", "\x01\0\0\0\x01\0\0\0N\rxT\ry\0\ryL\rz"s, {{"N", {{"T", "L"}}}}},
      {"NUL ends a text early",
       "\x01\0\0\0\x01\0\0\0Na\0me\r\nT\0t\r\n\0\r\nL\0l\r\n"s,
       {{"Na", {{"T", "L"}}}}},
      {"empty title", "\x01\0\0\0\x01\0\0\0N\r\n\r\nL\r\n"s, {{"N", {{"", "L"}}}}},
      {"trailing bytes ignored", kExample + "garbage", {{"N", {{"T", "L"}}}}},
      {"empty file", "", {}},
      {"shorter than a count", "\x01\0\0"s, {}},
      {"no sections", "\0\0\0\0"s, {}},
      {"no sections, then anything", "\0\0\0\0\xFF\xFF"s, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FavoritesStore store;
    ASSERT_TRUE(store.Parse(c.bytes).ok());
    EXPECT_EQ(Flatten(store), c.expected);
  }
}

TEST(FavoritesFormat, SeveralSectionsKeepTheirOrder) {
  const std::string bytes = Make(kTwoSections).Serialize();
  EXPECT_EQ(bytes.substr(0, 12), "\x02\0\0\0\x01\0\0\0\xC8\xE7\xE1\xF0"s);
  FavoritesStore store;
  ASSERT_TRUE(store.Parse(bytes).ok());
  EXPECT_EQ(Flatten(store), kTwoSections);
}

TEST(FavoritesFormat, RejectsImpossibleCounts) {
  struct Case {
    const char* what;
    std::string bytes;
  };
  const Case cases[] = {
      {"negative sections", "\xFF\xFF\xFF\xFF"s + kExample.substr(4)},
      {"huge sections", "\xFF\xFF\xFF\x7F"s + kExample.substr(4)},
      {"more sections than present", "\x02\0\0\0"s + kExample.substr(4)},
      {"negative items", "\x01\0\0\0\xFE\xFF\xFF\xFF"s + kExample.substr(8)},
      {"huge items", "\x01\0\0\0\xFF\xFF\xFF\x7F"s + kExample.substr(8)},
      {"more items than present", "\x01\0\0\0\x02\0\0\0"s + kExample.substr(8)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FavoritesStore store = Make(kTwoSections);
    EXPECT_TRUE(store.Parse(c.bytes).IsCorrupt());
    EXPECT_TRUE(store.sections.empty());
  }
}

TEST(FavoritesFormat, EveryTruncationIsRejected) {
  const std::string full = Make(kTwoSections).Serialize();
  for (size_t cut = 4; cut < full.size(); ++cut) {
    FavoritesStore store;
    EXPECT_TRUE(store.Parse(full.substr(0, cut)).IsCorrupt()) << "cut at " << cut;
    EXPECT_TRUE(store.sections.empty());
  }
}

TEST(FavoritesFormat, EmptyTitleReadsBackEmpty) {
  // A file may hold an item whose title is empty; writing it back must not shift the lines.
  const std::vector<S> odd = {{"N", {{"", "L1"}, {"T", "L2"}}}};
  const std::string bytes = Make(odd).Serialize();
  FavoritesStore store;
  ASSERT_TRUE(store.Parse(bytes).ok());
  EXPECT_EQ(Flatten(store), odd);
  EXPECT_EQ(store.Serialize(), bytes);
}

class FavoritesFileTest : public ::testing::Test {
 protected:
  TempDir dir;
  std::string path = dir / "SelFold.dat";
};

TEST_F(FavoritesFileTest, SaveThenLoad) {
  FavoritesStore store = Make(kTwoSections);
  ASSERT_TRUE(store.Save(path).ok());
  EXPECT_EQ(Slurp(path), store.Serialize());
  FavoritesStore loaded;
  ASSERT_TRUE(loaded.Load(path).ok());
  EXPECT_FALSE(loaded.loadFailed());
  EXPECT_EQ(Flatten(loaded), kTwoSections);
}

TEST_F(FavoritesFileTest, MissingFileIsCreatedOnlyWhenAsked) {
  FavoritesStore reader;
  ASSERT_TRUE(reader.Load(path, FavoritesStore::MissingFile::kLeave).ok());
  EXPECT_FALSE(std::filesystem::exists(path));

  FavoritesStore store;
  ASSERT_TRUE(store.Load(path).ok());
  EXPECT_TRUE(store.sections.empty());
  ASSERT_TRUE(std::filesystem::exists(path));
  EXPECT_EQ(std::filesystem::file_size(path), 0u);
}

TEST_F(FavoritesFileTest, LoadNeverTruncates) {
  dir.Write("SelFold.dat", kExample);
  FavoritesStore store;
  ASSERT_TRUE(store.Load(path).ok());
  EXPECT_EQ(Slurp(path), kExample);
}

TEST_F(FavoritesFileTest, UnreadableFileIsKeptAsItIs) {
  for (const std::string& bad :
       {"\xFF\xFF\xFF\xFF"s + kExample.substr(4), kExample.substr(0, kExample.size() - 2)}) {
    dir.Write("SelFold.dat", bad);
    FavoritesStore store;
    EXPECT_TRUE(store.Load(path).IsCorrupt());
    EXPECT_TRUE(store.loadFailed());
    EXPECT_TRUE(store.sections.empty());
    // Nothing added during the run: the file is left alone at exit.
    ASSERT_TRUE(store.Save(path).ok());
    EXPECT_EQ(Slurp(path), bad);
    EXPECT_FALSE(std::filesystem::exists(path + ".bad"));
  }
}

TEST_F(FavoritesFileTest, SaveAfterUnreadableLoadKeepsBadCopy) {
  const std::string bad = kExample.substr(0, kExample.size() - 1);
  dir.Write("SelFold.dat", bad);
  FavoritesStore store;
  ASSERT_TRUE(store.Load(path).IsCorrupt());
  store.sections = Make(kTwoSections).sections;
  ASSERT_TRUE(store.Save(path).ok());
  EXPECT_EQ(Slurp(path + ".bad"), bad);
  EXPECT_EQ(Slurp(path), Make(kTwoSections).Serialize());

  // The next save replaces only the good file.
  store.sections.pop_back();
  ASSERT_TRUE(store.Save(path).ok());
  EXPECT_EQ(Slurp(path + ".bad"), bad);
}

// At start a damaged file is copied aside at once, under a name no earlier copy has, and the
// user is told where; the file is then replaced at exit even when nothing was added, so that the
// same damage is not met at every start.
TEST_F(FavoritesFileTest, DamagedFileAtStartIsCopiedReportedAndReplaced) {
  const std::string damage[] = {kExample.substr(0, kExample.size() - 1),
                                "\xFF\xFF\xFF\xFF"s + kExample.substr(4)};
  for (size_t round = 0; round < std::size(damage); ++round) {
    dir.Write("SelFold.dat", damage[round]);
    RecordingReporter reporter;
    FavoritesStore store;
    EXPECT_TRUE(store.LoadReportingDamage(path, reporter).IsCorrupt());
    EXPECT_TRUE(store.sections.empty());
    const std::string copy = path + (round == 0 ? ".bad" : ".bad.1");
    EXPECT_EQ(Slurp(copy), damage[round]);
    ASSERT_EQ(reporter.entries.size(), 1u);
    EXPECT_EQ(reporter.entries[0].text, "Файл избранного " + path +
                                            " повреждён и не может быть прочитан: избранное начато заново. "
                                            "Копия повреждённого файла сохранена: " +
                                            copy);
    EXPECT_EQ(reporter.entries[0].icon, ReportIcon::kWarning);
    ASSERT_TRUE(store.Save(path).ok());
    EXPECT_EQ(Slurp(path), "\0\0\0\0"s);
    EXPECT_EQ(Slurp(path + ".bad"), damage[0]);  // never overwritten
  }
  // A good file: nothing to tell.
  RecordingReporter reporter;
  FavoritesStore store;
  ASSERT_TRUE(store.LoadReportingDamage(path, reporter).ok());
  EXPECT_TRUE(reporter.entries.empty());
  EXPECT_FALSE(std::filesystem::exists(path + ".bad.2"));
}

TEST_F(FavoritesFileTest, DeletingTheLastFavouriteSticks) {
  dir.Write("SelFold.dat", kExample);
  FavoritesStore store;
  ASSERT_TRUE(store.Load(path).ok());
  store.sections.clear();
  ASSERT_TRUE(store.Save(path).ok());
  EXPECT_EQ(Slurp(path), "\0\0\0\0"s);
}

TEST_F(FavoritesFileTest, EmptyStoreThatWasNeverLoadedWritesNothing) {
  FavoritesStore store;
  ASSERT_TRUE(store.Save(path).ok());
  EXPECT_FALSE(std::filesystem::exists(path));
}

TEST_F(FavoritesFileTest, SaveThatCannotWriteLeavesNothingBehind) {
  FavoritesStore store = Make(kTwoSections);
  EXPECT_FALSE(store.Save(dir / "missing-dir/SelFold.dat").ok());
  EXPECT_FALSE(std::filesystem::exists(dir / "missing-dir"));
}

// A save cut short by a full disk (the write fails) or by the process dying in the middle of
// writing: the file holds the old favourites, whole. Done in a child process limited to a file
// size smaller than the new contents.
TEST_F(FavoritesFileTest, SaveCutShortLeavesOldFileWhole) {
  struct Case {
    const char* what;
    bool dies;  // SIGXFSZ kills the process instead of failing the write
  };
  for (const Case c : {Case{"write fails", false}, Case{"process dies", true}}) {
    SCOPED_TRACE(c.what);
    const std::string old = Make(kTwoSections).Serialize();
    dir.Write("SelFold.dat", old);
    FavoritesStore big = Make({{"Big", {{std::string(200000, 'x'), "L"}}}});

    const pid_t child = fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
      signal(SIGXFSZ, c.dies ? SIG_DFL : SIG_IGN);
      const rlimit limit{100000, 100000};
      setrlimit(RLIMIT_FSIZE, &limit);
      _exit(big.Save(path).ok() ? 0 : 3);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    if (c.dies) {
      EXPECT_TRUE(WIFSIGNALED(status));
    } else {
      ASSERT_TRUE(WIFEXITED(status));
      EXPECT_EQ(WEXITSTATUS(status), 3);
    }
    EXPECT_EQ(Slurp(path), old);
    FavoritesStore reread;
    ASSERT_TRUE(reread.Load(path).ok());
    EXPECT_EQ(Flatten(reread), kTwoSections);
  }
}

// Two windows on one favourites file, each with its own store loaded at its start. Whatever the
// order of their exits, the changes of both are in the file; a window that changed nothing leaves
// the file as the other wrote it.
TEST_F(FavoritesFileTest, TwoWindowsBothKeepTheirChanges) {
  const std::vector<S> start = {{"N", {{"T", "L"}, {"U", "M"}}}, {"Old", {{"O", "P"}}}};
  dir.Write("SelFold.dat", Make(start).Serialize());
  FavoritesStore a;
  FavoritesStore b;
  FavoritesStore idle;
  ASSERT_TRUE(a.Load(path).ok());
  ASSERT_TRUE(b.Load(path).ok());
  ASSERT_TRUE(idle.Load(path).ok());

  // B adds to an existing section and makes a new one, deletes U and exits first.
  ASSERT_EQ(AddFavorite(b, "N", "B1", "/b1").outcome, AddFavoriteResult::kAdded);
  ASSERT_EQ(AddFavorite(b, "New", "B2", "/b2").outcome, AddFavoriteResult::kAdded);
  ASSERT_EQ(AddFavorite(b, "Both", "X", "/x").outcome, AddFavoriteResult::kAdded);
  ASSERT_TRUE(RemoveFavorite(b, 0, 1).removed);
  EXPECT_TRUE(b.modified());
  ASSERT_TRUE(b.Save(path).ok());
  EXPECT_FALSE(b.modified());

  // A window that changed nothing does not write.
  EXPECT_FALSE(idle.modified());
  ASSERT_TRUE(idle.Save(path).ok());
  const std::vector<S> afterB = {{"N", {{"T", "L"}, {"B1", "/b1"}}},
                                 {"Old", {{"O", "P"}}},
                                 {"New", {{"B2", "/b2"}}},
                                 {"Both", {{"X", "/x"}}}};
  FavoritesStore reread;
  ASSERT_TRUE(reread.Load(path).ok());
  EXPECT_EQ(Flatten(reread), afterB);

  // A deletes T and the whole "Old" section, adds the article B added too, and one of its own.
  ASSERT_TRUE(RemoveFavorite(a, 1, 0).sectionRemoved);
  ASSERT_TRUE(RemoveFavorite(a, 0, 0).removed);
  ASSERT_EQ(AddFavorite(a, "Both", "X", "/x").outcome, AddFavoriteResult::kAdded);
  ASSERT_EQ(AddFavorite(a, "N", "A1", "/a1").outcome, AddFavoriteResult::kAdded);
  ASSERT_TRUE(a.Save(path).ok());
  const std::vector<S> afterA = {{"N", {{"U", "M"}, {"A1", "/a1"}}}, {"Both", {{"X", "/x"}}}};
  // U was deleted by B, not by A: what A still holds is A's view; the file has both windows' work.
  ASSERT_TRUE(reread.Load(path).ok());
  EXPECT_EQ(Flatten(reread),
            (std::vector<S>{
                {"N", {{"B1", "/b1"}, {"A1", "/a1"}}}, {"New", {{"B2", "/b2"}}}, {"Both", {{"X", "/x"}}}}));
  EXPECT_EQ(Flatten(a), afterA);  // the window's own store is left as the user made it

  // A's later changes count from its save: deleting A1 takes only A1 away.
  ASSERT_TRUE(RemoveFavorite(a, 0, 1).removed);
  ASSERT_TRUE(a.Save(path).ok());
  ASSERT_TRUE(reread.Load(path).ok());
  EXPECT_EQ(Flatten(reread),
            (std::vector<S>{{"N", {{"B1", "/b1"}}}, {"New", {{"B2", "/b2"}}}, {"Both", {{"X", "/x"}}}}));
}

// The re-reading and replacing happen under the file's lock: a save waits while another holds it.
TEST_F(FavoritesFileTest, SaveWaitsForTheLock) {
  dir.Write("SelFold.dat", kExample);
  FavoritesStore store;
  ASSERT_TRUE(store.Load(path).ok());
  ASSERT_EQ(AddFavorite(store, "N", "Mine", "/m").outcome, AddFavoriteResult::kAdded);
  std::optional<FileLock> other(std::in_place, path);
  ASSERT_TRUE(other->held());
  std::thread saver([&] { EXPECT_TRUE(store.Save(path).ok()); });
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  // The other writer replaces the file meanwhile; the waiting save applies its change to that.
  dir.Write("SelFold.dat", Make({{"Other", {{"O", "P"}}}}).Serialize());
  other.reset();
  saver.join();
  FavoritesStore reread;
  ASSERT_TRUE(reread.Load(path).ok());
  EXPECT_EQ(Flatten(reread), (std::vector<S>{{"Other", {{"O", "P"}}}, {"N", {{"Mine", "/m"}}}}));
}

}  // namespace
}  // namespace periscans
