// Contents pages, articles and favourites files that are not regular files: a FIFO nobody writes
// to and a link to /dev/zero. Each must count as a file that cannot be opened, at once.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <vector>

#include "core/favorites.h"
#include "core/scan.h"
#include "core/search.h"
#include "platform/fake/fakes.h"
#include "platform/temp_dir.h"

namespace periscans {
namespace {

using testing::TempDir;

// A FIFO (or, without `fifo`, a link to /dev/zero) at `dir`/`rel`.
void MakeUnusual(const TempDir& dir, const std::string& rel, bool fifo) {
  const std::string path = dir / rel;
  // Neither mkfifo nor create_symlink makes missing folders. Folders already there are accepted,
  // so two files may share one, as in izone3/art.
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  if (fifo) {
    // A failed ASSERT leaves only this helper, not the test that called it.
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
  } else {
    // Reads from /dev/zero never reach an end, so code that reads to the end of the file would
    // never return; opening the FIFO to read would by default wait for a writer.
    std::filesystem::create_symlink("/dev/zero", path);
  }
}

TEST(UnusualFiles, CatalogueAndFullTextSearchSkipThem) {
  TempDir dir;
  MakeUnusual(dir, "izone1/frame/left.htm", true);
  MakeUnusual(dir, "izone2/frame/left.htm", false);
  // This page is a regular file, so its three links become articles 0, 1 and 2 in this order, and
  // only the last leads to readable text.
  dir.Write("izone3/frame/left.htm",
            "<li><a href=\"art/fifo.htm\">Fifo</a></li>\n"
            "<li><a href=\"art/zero.htm\">Zero</a></li>\n"
            "<li><a href=\"art/real.htm\">Real</a></li>\n");
  MakeUnusual(dir, "izone3/art/fifo.htm", true);
  MakeUnusual(dir, "izone3/art/zero.htm", false);
  dir.Write("izone3/art/real.htm", "<p>needle</p>");

  std::vector<JournalType> types = {{"izone", ".\\frame\\left.htm", "IZ"}};
  RecordingReporter reporter;
  Catalogue cat;
  std::vector<std::string> unreadable;
  ASSERT_TRUE(ScanDirectory(dir.path() + "/*", types, reporter, &cat, &unreadable).ok());
  // An unreadable contents page is reported but its issue stays in the catalogue without articles,
  // which keeps izone3 at index 2.
  EXPECT_EQ(unreadable,
            (std::vector<std::string>{dir / "izone1/frame/left.htm", dir / "izone2/frame/left.htm"}));
  ASSERT_EQ(cat.issueCount, 3);
  EXPECT_EQ(cat.issues[0].ArticleCount(), 0);
  EXPECT_EQ(cat.issues[1].ArticleCount(), 0);
  ASSERT_EQ(cat.issues[2].ArticleCount(), 3);

  const std::atomic<bool> cancel{false};
  for (const int threads : {1, 2}) {
    const std::string phrase = BeginSearch(cat, "needle", false);
    // The result holds issue indexes, not article slots: 2 is izone3.
    EXPECT_EQ(FullTextSearch(cat, SearchQuery{phrase, false, false}, cancel, {}, threads),
              std::vector<int>{2});
    EXPECT_EQ(cat.issues[2].articles[0].state, Plain);
    EXPECT_EQ(cat.issues[2].articles[1].state, Plain);
    EXPECT_EQ(cat.issues[2].articles[2].state, Found);
  }
}

TEST(UnusualFiles, FavouritesFileIsUnreadableAndNeverReplaced) {
  for (const bool fifo : {true, false}) {
    SCOPED_TRACE(fifo ? "fifo" : "/dev/zero");
    TempDir dir;
    MakeUnusual(dir, "SelFold.dat", fifo);
    FavoritesStore store;
    EXPECT_TRUE(store.Load(dir / "SelFold.dat").IsIOError());
    EXPECT_TRUE(store.sections.empty());
    FavoritesItem item;
    item.title = "T";
    item.link = "L";
    // Gives Save something to write after the failed Load left the store empty.
    store.sections.push_back({"S", {item}});
    EXPECT_FALSE(store.Save(dir / "SelFold.dat").ok());
    // symlink_status looks at the entry itself without following the link, so a regular file put
    // in its place would show here.
    EXPECT_FALSE(std::filesystem::is_regular_file(std::filesystem::symlink_status(dir / "SelFold.dat")));
  }
}

}  // namespace
}  // namespace periscans
