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
    const auto target = ArticleTarget(cat, 0, c.link, true);
    ASSERT_TRUE(target.has_value()) << c.link;
    EXPECT_EQ(*target, c.url ? c.target : work + c.target) << c.folder << " " << c.link;
  }
}

TEST(ArticleTargetTest, TargetsAreMappedOntoTheFileSystem) {
  TempDir dir;
  dir.Write("izone57/Art/A1.HTM", "x");
  dir.Write("izone57/Index.htm", "x");
  Catalogue cat = MakeCatalogue(dir.path(), {"izone57"});
  EXPECT_EQ(ArticleTarget(cat, 0, "../art/a1.htm", true), dir.path() + "/izone57/Art/A1.HTM");
  EXPECT_EQ(ArticleTarget(cat, 0, "", true), dir.path() + "/izone57/Index.htm");
}

TEST(ArticleTargetTest, NoIssueChosenOrCompleteLocation) {
  Catalogue cat = MakeCatalogue("/j", {"izone57"});
  EXPECT_EQ(ArticleTarget(cat, -1, "a.htm", true), std::nullopt);
  EXPECT_EQ(ArticleTarget(cat, -1, "/j/izone57/a.htm", false), std::nullopt);
  EXPECT_EQ(ArticleTarget(cat, 0, "/j/izone57\\a.htm", false), "/j/izone57\\a.htm");  // unchanged
  EXPECT_EQ(ArticleTarget(cat, 5, "a.htm", true), std::nullopt);
}

TEST(OpenArticleTest, HandsTheTargetToTheOpener) {
  RecordingOpener opener;
  opener.result = false;  // the result is not looked at
  Catalogue cat = MakeCatalogue("/j", {"izone57"});
  OpenArticle(cat, 0, "http://x/y", true, opener);
  OpenArticle(cat, -1, "http://x/z", true, opener);
  EXPECT_EQ(opener.opened(), std::vector<std::string>{"http://x/y"});
}

// Links that a browser would run as a script, from a contents page or a favourite, are refused
// with a message and never reach the desktop; other schemes and files go on.
TEST(OpenArticleTest, ScriptLinksAreRefused) {
  TempDir dir;
  Catalogue cat = MakeCatalogue(dir.path(), {"izone57"});
  struct Case {
    std::string link;
    bool refused;
  };
  const Case cases[] = {
      {"javascript:alert(1)", true},
      {"JavaScript:alert(1)", true},
      {"  \x01javascript:x", true},
      {"java\tscr\nipt:x", true},
      {"vbscript:msgbox(1)", true},
      {"data:text/html,<script>alert(1)</script>", true},
      {"Data:,x", true},
      {"http://example.org/javascript:x", false},
      {"mailto:a@b", false},
      {"/j/data:x.htm", false},
      {"art/javascript.htm", false},
  };
  for (const bool inCatalogue : {true, false}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.link + (inCatalogue ? " in an issue" : " as a favourite"));
      EXPECT_EQ(IsScriptLocation(c.link), c.refused);
      // In an issue, only a link that is a URL as written stays one; the others name files.
      const bool refused = c.refused && (!inCatalogue || IsUrlLocation(c.link));
      RecordingOpener opener;
      RecordingReporter reporter;
      OpenArticle(cat, 0, c.link, inCatalogue, opener, &reporter);
      EXPECT_EQ(opener.opened().empty(), refused);
      ASSERT_EQ(reporter.entries.size(), refused ? 1U : 0U);
      if (refused) {
        EXPECT_EQ(reporter.entries[0].icon, ReportIcon::kWarning);
        EXPECT_NE(reporter.entries[0].text.find("не открыта"), std::string::npos);
      }
    }
  }
}

}  // namespace
}  // namespace periscans
