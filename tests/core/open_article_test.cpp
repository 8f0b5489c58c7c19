#include "core/open_article.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/fake/fakes.h"
#include "platform/temp_dir.h"

namespace periscans {
namespace {

using testing::TempDir;

Catalogue MakeCatalogue(const std::string& dir, std::vector<std::string> folders) {
  Catalogue cat;
  cat.pattern = dir + "/*";
  cat.issueCount = static_cast<int>(folders.size());
  cat.folderNames = std::move(folders);
  cat.issues.resize(cat.folderNames.size());
  cat.displayNames.resize(cat.folderNames.size());
  cat.currentIndex = 0;
  return cat;
}

struct TargetCase {
  std::string folder;  // the current issue's folder
  std::string link;
  std::string target;  // relative to the working directory unless it is a URL
  bool url = false;
};

TEST(ArticleTargetTest, LinkRules) {
  TempDir dir;
  // A working directory whose own path holds "mi" must not send links through "boss".
  const std::string work = dir.MakeDir("Admin/mi/Journals");
  const std::vector<TargetCase> cases = {
      {"izone57", "http://example.org/a.htm", "http://example.org/a.htm", true},
      {"izone57", "art/http_notes.htm", "/izone57/art/http_notes.htm"},  // only a scheme makes a URL
      {"izone57", "file:///tmp/x.htm", "file:///tmp/x.htm", true},
      {"izone57", "", "/izone57/index.htm"},
      {"izone57", "../art/a1.htm", "/izone57/art/a1.htm"},
      {"izone57", "../../x.htm", "/izone57//x.htm"},  // two separators in a row stay
      {"izone57", "main.htm", "/izone57/frame/main.htm"},
      {"izone57", "Main.htm", "/izone57/Main.htm"},
      {"mir3", "Main.htm", "/mir3/boss/Main.htm"},
      {"mir3", "main.htm", "/mir3/frame/main.htm"},
      {"mir3", "", "/mir3/index.htm"},
      {"mir3", "a/b.htm", "/mir3/boss/a/b.htm"},
      {"izone57", "a\\b.htm", "/izone57/a/b.htm"},
  };
  for (const TargetCase& c : cases) {
    Catalogue cat = MakeCatalogue(work, {c.folder});
    const auto target = ArticleTarget(cat, c.link, true);
    ASSERT_TRUE(target.has_value()) << c.link;
    EXPECT_EQ(*target, c.url ? c.target : work + c.target) << c.folder << " " << c.link;
  }
}

TEST(ArticleTargetTest, TargetsAreMappedOntoTheFileSystem) {
  TempDir dir;
  dir.Write("izone57/Art/A1.HTM", "x");
  dir.Write("izone57/Index.htm", "x");
  Catalogue cat = MakeCatalogue(dir.path(), {"izone57"});
  EXPECT_EQ(ArticleTarget(cat, "../art/a1.htm", true), dir.path() + "/izone57/Art/A1.HTM");
  EXPECT_EQ(ArticleTarget(cat, "", true), dir.path() + "/izone57/Index.htm");
}

TEST(ArticleTargetTest, NoIssueChosenOrCompleteLocation) {
  Catalogue cat = MakeCatalogue("/j", {"izone57"});
  cat.currentIndex = -1;
  EXPECT_EQ(ArticleTarget(cat, "a.htm", true), std::nullopt);
  EXPECT_EQ(ArticleTarget(cat, "/j/izone57/a.htm", false), std::nullopt);
  cat.currentIndex = 0;
  EXPECT_EQ(ArticleTarget(cat, "/j/izone57\\a.htm", false), "/j/izone57\\a.htm");  // unchanged
  cat.currentIndex = 5;
  EXPECT_EQ(ArticleTarget(cat, "a.htm", true), std::nullopt);
}

TEST(OpenArticleTest, HandsTheTargetToTheOpener) {
  RecordingOpener opener;
  opener.result = false;  // the result is not looked at
  Catalogue cat = MakeCatalogue("/j", {"izone57"});
  OpenArticle(cat, "http://x/y", true, opener);
  cat.currentIndex = -1;
  OpenArticle(cat, "http://x/z", true, opener);
  EXPECT_EQ(opener.opened(), std::vector<std::string>{"http://x/y"});
}

}  // namespace
}  // namespace periscans
