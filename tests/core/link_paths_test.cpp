// Where the link rules put a link's file: always inside its issue folder, whatever spelling of
// ".." the link uses, with "a/../b" naming "b" beside it, and never for a link that holds a NUL.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/contents.h"
#include "core/links.h"
#include "core/open_article.h"
#include "core/search.h"
#include "platform/fake/fakes.h"
#include "platform/fs.h"
#include "platform/temp_dir.h"

namespace periscans {
namespace {

using testing::TempDir;

TEST(KeepInsideFolder, DotDotNeverClimbsAboveTheTail) {
  const struct {
    std::string tail;
    std::string kept;
  } cases[] = {
      {"", ""},
      {"/art/a1.htm", "/art/a1.htm"},
      {"\\art\\a1.htm", "/art/a1.htm"},
      {"/art/../x.htm", "/x.htm"},
      {"/a/b/../../c.htm", "/c.htm"},
      {"/a//./../c.htm", "/c.htm"},  // the empty and "." components go with the name
      {"/../x.htm", "//x.htm"},
      {"/../../../etc/passwd", "////etc/passwd"},
      {"\\..\\..\\etc\\passwd", "///etc/passwd"},
      {"/a/../../x", "//x"},
      {"/a/..", ""},
      {"/..", "/"},
      {"..", ""},
      {"/.../x.htm", "/.../x.htm"},  // a name of dots
      {"/..a/b../x.htm", "/..a/b../x.htm"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(KeepInsideFolder(c.tail), c.kept) << c.tail;
  }
}

TEST(LinkPathTail, LinkRules) {
  const struct {
    std::string folder;
    std::string link;
    std::string tail;
  } cases[] = {
      {"izone57", "../art/a1.htm", "/art/a1.htm"},
      {"izone57", "../../x.htm", "//x.htm"},  // two separators in a row stay
      {"izone57", "art/../x.htm", "/x.htm"},  // "a/../b" is "b" beside "a"
      {"izone8", "art/../x", "/x"},
      {"izone57", "a/b/../c.htm", "/a/c.htm"},
      {"izone57", "a/../../x.htm", "/x.htm"},
      {"mir3", "art/../x.htm", "/x.htm"},  // a link holding "../" never goes through "boss"
      {"izone57", "main.htm", "/frame/main.htm"},
      {"mir3", "main.htm", "/frame/main.htm"},
      {"mir3", "a/b.htm", "/boss/a/b.htm"},
      {"mir3", "..\\x.htm", "/x.htm"},  // out of "boss", not out of the issue
      {"izone57", "a\\b.htm", "/a/b.htm"},
      {"izone57", "..\\..\\secret.htm", "///secret.htm"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(LinkPathTail(c.folder, c.link), c.tail) << c.folder << " " << c.link;
  }
}

constexpr char kPhrase[] = "needle";

// A working directory "journals" with one issue, "izone57", beside files that hold the phrase
// outside it: in the folder above, in the working directory itself and in another folder that a
// symbolic link inside the issue leads to.
class HostileLinks : public ::testing::Test {
 protected:
  HostileLinks() {
    const std::string page = std::string("<p>") + kPhrase + "</p>\n";
    dir_.Write("secret.htm", page);
    dir_.Write("journals/secret.htm", page);
    dir_.Write("outside/linked.htm", page);
    dir_.Write("journals/izone57/art/a1.htm", page);
    dir_.Write("journals/izone57/x.htm", page);
    dir_.Write("journals/izone57/art/httpd.htm", page);
    dir_.Write("journals/izone57/art/a", page);  // what a link cut at a NUL would read
    std::filesystem::create_symlink(dir_.path() + "/outside", dir_.path() + "/journals/izone57/shared");
    work_ = dir_.path() + "/journals";
    folder_ = work_ + "/izone57";
    cat_.pattern = work_ + "/*";
    cat_.folderNames = {"izone57"};
    cat_.issueCount = 1;
    cat_.issues.resize(1);
    cat_.displayNames.resize(1);
  }

  // Parses `contents` as the issue's contents page and runs the full-text search for the phrase:
  // the links of the articles found.
  std::vector<std::string> SearchContents(const std::string& contents) {
    cat_.issues[0] = IssueRecord();
    ParseContents(contents, &cat_.issues[0]);
    BeginSearch(cat_, kPhrase, false);
    const std::atomic<bool> cancel{false};
    FullTextSearch(cat_, SearchQuery{kPhrase, false, false}, cancel, {}, 1);
    std::vector<std::string> found;
    for (int j = 0; j < cat_.issues[0].WalkCount(); ++j) {
      if (cat_.issues[0].articles[static_cast<size_t>(j)].state == Found) {
        found.emplace_back(cat_.issues[0].articles[static_cast<size_t>(j)].link);
      }
    }
    return found;
  }

  TempDir dir_;
  std::string work_;
  std::string folder_;
  Catalogue cat_;
};

TEST_F(HostileLinks, NoSpellingOfDotDotLeavesTheIssueFolder) {
  // As a contents page writes them: references are decoded by the parser, escapes and "\" by the
  // link rules.
  const std::vector<std::string> written = {
      "../../../secret.htm",
      "..\\..\\secret.htm",
      "..\\secret.htm",
      "..%2f..%2fsecret.htm",
      "..%2F..%2Fsecret.htm",
      "%2e%2e/%2e%2e/secret.htm",
      "%2E%2E%5C%2E%2E%5Csecret.htm",
      "..%5c..%5csecret.htm",
      "&#46;&#46;\\&#46;&#46;\\secret.htm",
      "&#x2e;&#x2e;/&#x2e;&#x2e;/secret.htm",
      "..\\..\\secret.htm#top",
      "%2e%2e/%2e%2e/secret.htm#top",
      "..%2f..%2fsecret.htm%23x#top",
      "art/..\\..\\..\\secret.htm",
      "art/%2e%2e/%2e%2e/%2e%2e/secret.htm",
  };
  std::string contents;
  for (const std::string& link : written) {
    contents += "<li><a href=\"" + link + "\">" + "Article</a></li>\n";
  }
  EXPECT_EQ(SearchContents(contents), std::vector<std::string>{});

  for (int j = 0; j < cat_.issues[0].WalkCount() - 1; ++j) {
    const std::string link(cat_.issues[0].articles[static_cast<size_t>(j)].link);
    SCOPED_TRACE(link);
    const std::optional<std::string> target = ArticleTarget(cat_, 0, link, true);
    ASSERT_TRUE(target.has_value());
    EXPECT_TRUE(target->starts_with(folder_ + "/")) << *target;
    const FileLocation file = SplitFileLocation(*target);
    EXPECT_FALSE(PathExists(file.path)) << file.path;
    const std::optional<std::string> searched = ArticleFilePath(cat_, 0, link);
    ASSERT_TRUE(searched.has_value());
    EXPECT_TRUE(searched->starts_with(folder_ + "/")) << *searched;
    EXPECT_FALSE(PathExists(*searched)) << *searched;
  }
}

TEST_F(HostileLinks, LinksInsideTheIssueAndSymbolicLinksStayFollowed) {
  EXPECT_EQ(SearchContents("<li><a href=\"../art/a1.htm\">A</a></li>\n"
                           "<li><a href=\"art/../x.htm\">B</a></li>\n"
                           "<li><a href=\"art/%2e%2e/x.htm#top\">C</a></li>\n"
                           "<li><a href=\"../shared/linked.htm\">D</a></li>\n"
                           "<li><a href=\"shared\\..\\x.htm\">E</a></li>\n"),
            (std::vector<std::string>{"../art/a1.htm", "art/../x.htm", "art/%2e%2e/x.htm#top",
                                      "../shared/linked.htm", "shared\\..\\x.htm"}));
  EXPECT_EQ(ArticleTarget(cat_, 0, "art/../x.htm", true), folder_ + "/x.htm");
  EXPECT_EQ(ArticleTarget(cat_, 0, "art/%2e%2e/x.htm#top", true), folder_ + "/x.htm#top");
  EXPECT_EQ(ArticleTarget(cat_, 0, "../shared/linked.htm", true), folder_ + "/shared/linked.htm");
  // ".." after a symbolic link is read in the link's folder, as Windows reads it.
  EXPECT_EQ(ArticleTarget(cat_, 0, "shared\\..\\x.htm", true), folder_ + "/x.htm");
}

TEST_F(HostileLinks, ANameHoldingHttpIsAFileAndOnlyASchemeMakesAUrl) {
  const struct {
    std::string link;
    std::string target;  // below the issue folder unless it starts with a scheme
  } cases[] = {
      {"art/httpd.htm", "/art/httpd.htm"},
      {"../art/httpd.htm", "/art/httpd.htm"},
      {"art/http-notes.htm#x", "/art/http-notes.htm#x"},
      {"art/file:x.htm", "/art/file:x.htm"},
      {"http://example.org/a.htm", "http://example.org/a.htm"},
      {"HTTPS://example.org/a.htm", "HTTPS://example.org/a.htm"},
      {"file:///tmp/x.htm", "file:///tmp/x.htm"},
  };
  for (const auto& c : cases) {
    const bool url = c.target.front() != '/';
    EXPECT_EQ(ArticleTarget(cat_, 0, c.link, true), url ? c.target : folder_ + c.target) << c.link;
  }
  // The file the opener names is the one the search reads.
  EXPECT_EQ(ArticleFilePath(cat_, 0, "art/httpd.htm"), folder_ + "/art/httpd.htm");
  EXPECT_EQ(SearchContents("<li><a href=\"art/httpd.htm\">A</a></li>\n"),
            std::vector<std::string>{"art/httpd.htm"});
}

TEST_F(HostileLinks, ALinkHoldingANulNamesNoFile) {
  const std::string link("../art/a\0b.htm", 14);
  EXPECT_EQ(ArticleTarget(cat_, 0, link, true), std::nullopt);
  EXPECT_EQ(ArticleTarget(cat_, 0, folder_ + std::string("/art/a\0b.htm", 11), false), std::nullopt);
  RecordingOpener opener;
  OpenArticle(cat_, 0, link, true, opener);
  EXPECT_TRUE(opener.opened().empty());
  EXPECT_EQ(ArticleFilePath(cat_, 0, link), std::nullopt);

  // As a contents page holds it: the article is listed, and never read.
  const std::string contents =
      "<li><a href=\"" + link + "\">A</a></li>\n<li><a href=\"../art/a\">B</a></li>\n";
  EXPECT_EQ(SearchContents(contents), std::vector<std::string>{"../art/a"});
  EXPECT_EQ(cat_.issues[0].articles[0].link, link);
}

}  // namespace
}  // namespace periscans
