// Links as real collections write them: character references in the contents page, anchors,
// "%XX" escapes and URL schemes, followed through opening, the full-text search and favourites.
#include "core/links.h"

#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <string>
#include <vector>

#include "core/contents.h"
#include "core/favorites.h"
#include "core/favorites_edit.h"
#include "core/open_article.h"
#include "core/search.h"
#include "platform/fake/fakes.h"
#include "platform/fs.h"
#include "platform/russian_collection.h"
#include "platform/temp_dir.h"

namespace periscans {
namespace {

using testing::TempDir;
using testing::W;

TEST(DecodeLinkReferences, DecodesReferencesToWindows1251Bytes) {
  const struct {
    std::string written;
    std::string decoded;
  } cases[] = {
      {"", ""},
      {"art/a1.htm", "art/a1.htm"},
      {"http://example.org/q?a=1&amp;b=2", "http://example.org/q?a=1&b=2"},
      {"&lt;&gt;&quot;&apos;&amp;", "<>\"'&"},
      {"mailto:developers-reference&#37;&#52;&#48;packages&#46;debian&#46;org",
       "mailto:developers-reference%40packages.debian.org"},
      {"&#x25;&#X41;&#x6a;&#0065;", "%AjA"},
      {"&#1040;&#x451;&#8470;&#160;", "\xC0\xB8\xB9\xA0"},  // А ё № and a no-break space
      {"&#38;amp;", "&amp;"},                               // decoded once, not twice
      {"&&amp;&", "&&&"},
      // Stay as written: no Windows-1251 byte, control characters, unknown or unfinished ones.
      {"a&#192;b", "a&#192;b"},  // À
      {"&#152;&#xFFFD;&#55296;", "&#152;&#xFFFD;&#55296;"},
      {"a&#0;b&#10;c&#x0D;&#9;&#127;", "a&#0;b&#10;c&#x0D;&#9;&#127;"},
      {"a&nbsp;b&AMP;c&copy;", "a&nbsp;b&AMP;c&copy;"},
      {"q?a=1&b=2", "q?a=1&b=2"},
      {"&amp &#37 &#;&#x;&#x25", "&amp &#37 &#;&#x;&#x25"},
      {"&#1114112;&#99999999999999999999;&#x110000;", "&#1114112;&#99999999999999999999;&#x110000;"},
      {"&#1114111;", "&#1114111;"},  // a character, but not one Windows-1251 has
      {"end&", "end&"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DecodeLinkReferences(c.written), c.decoded) << c.written;
  }
}

TEST(DecodeLinkReferences, ContentsPageDecodesLinksOnly) {
  IssueRecord issue;
  ParseContents(
      "<li><a href=\"q.htm?a=1&amp;b=2\">Tom &amp; Jerry</a></li>\n"
      "<li><a href=\"mailto:ed&#64;example.org\">Write &#64; us</a></li>\n"
      "<li><a href=\"a&nbsp;b.htm\">Kept</a></li>\n",
      &issue);
  EXPECT_EQ(issue.articles[0].link, "q.htm?a=1&b=2");
  EXPECT_EQ(issue.articles[0].title, "     Tom  Jerry");  // references in titles are dropped
  EXPECT_EQ(issue.articles[1].link, "mailto:ed@example.org");
  EXPECT_EQ(issue.articles[1].title, "     Write  us");
  EXPECT_EQ(issue.articles[2].link, "a&nbsp;b.htm");
  EXPECT_TRUE(issue.articles[3].title.empty());
}

constexpr char kPhrase[] = "needle";

// An issue folder "izone57" with files named as real collections name them, each holding the
// phrase the full-text search looks for.
class LinkedFiles : public ::testing::Test {
 protected:
  LinkedFiles() {
    for (const char* name : {"izone57/page.html", "izone57/odd#name.htm", "izone57/my page.htm",
                             "izone57/a%20b.htm", "izone57/news:today.htm", "izone57/art/a1.htm",
                             "izone57/x.htm#part", "izone57/статья 1.htm", "mir3/boss/page.html"}) {
      dir_.Write(name, std::string("<p>") + kPhrase + "</p>\n");
    }
    dir_.MakeDir("izone57/sub");
    cat_.pattern = dir_.path() + "/*";
    cat_.folderNames = {"izone57", "mir3"};
    cat_.issueCount = 2;
    cat_.issues.resize(2);
    cat_.displayNames.resize(2);
  }

  TempDir dir_;
  Catalogue cat_;
};

struct LinkCase {
  std::string link;                     // as the catalogue holds it (Windows-1251)
  std::string target;                   // relative to the working directory unless a URL
  std::optional<std::string> fragment;  // of the file location
  std::optional<std::string> read;      // the file the full-text search reads
  int issue = 0;
};

TEST_F(LinkedFiles, EachLinkOpensItsFileAtItsAnchorAndIsSearchedThere) {
  const std::string rusFile = "/izone57/" + W("статья 1.htm");
  const std::vector<LinkCase> cases = {
      // Links that name their file as written keep it, whatever they hold.
      {"../art/a1.htm", "/izone57/art/a1.htm", std::nullopt, "/izone57/art/a1.htm"},
      {"page.html", "/izone57/page.html", std::nullopt, "/izone57/page.html"},
      {"odd#name.htm", "/izone57/odd#name.htm", std::nullopt, "/izone57/odd#name.htm"},
      {"a%20b.htm", "/izone57/a%20b.htm", std::nullopt, "/izone57/a%20b.htm"},
      {"x.htm#part", "/izone57/x.htm#part", std::nullopt, "/izone57/x.htm#part"},
      {"news:today.htm", "/izone57/news:today.htm", std::nullopt, "/izone57/news:today.htm"},
      // Anchors.
      {"page.html#section", "/izone57/page.html#section", "section", "/izone57/page.html"},
      {"page.html#a#b", "/izone57/page.html#a#b", "a#b", "/izone57/page.html"},
      {"PAGE.HTML#Top", "/izone57/page.html#Top", "Top", "/izone57/page.html"},
      {"../art/a1.htm#sec/2", "/izone57/art/a1.htm#sec/2", "sec/2", "/izone57/art/a1.htm"},
      {"page.html#", "/izone57/page.html#", "", "/izone57/page.html"},
      // Escapes, alone and with an anchor; an escaped "#" belongs to the name.
      {"my%20page.htm", "/izone57/my page.htm", std::nullopt, "/izone57/my page.htm"},
      {"my%20page.htm#top%20two", "/izone57/my page.htm#top%20two", "top%20two", "/izone57/my page.htm"},
      {"odd%23name.htm#top", "/izone57/odd#name.htm#top", "top", "/izone57/odd#name.htm"},
      {W("Статья%201.htm#x"), rusFile + "#x", "x", rusFile},
      // URLs: opened as written, never read.
      {"mailto:developers-reference%40packages.debian.org",
       "mailto:developers-reference%40packages.debian.org",
       {},
       {}},
      {"ftp://ftp.example.org/pub/page.html#x", "ftp://ftp.example.org/pub/page.html#x", {}, {}},
      {"news:page.html", "news:page.html", {}, {}},
      {"http://example.org/q?a=1&b=2", "http://example.org/q?a=1&b=2", {}, {}},
      // Paths that name nothing in any form stay as built.
      {"C:\\x.htm", "/izone57/C:/x.htm", {}, {}},  // a drive, not a scheme
      {"#", "/izone57/#", {}, {}},
      {"sub#x", "/izone57/sub#x", {}, {}},  // a folder is no file to open at an anchor
      {"a&nbsp;b.htm", "/izone57/a&nbsp;b.htm", {}, {}},
      {"missing%20file.htm#x", "/izone57/missing%20file.htm#x", {}, {}},
      {"page.html%00.jpg", "/izone57/page.html%00.jpg", {}, {}},
      // The journal whose articles lie in "boss".
      {"page.html#s", "/mir3/boss/page.html#s", "s", "/mir3/boss/page.html", 1},
  };
  const std::string base = dir_.path();
  auto inBase = [&](const std::string& target) { return IsUrlLocation(target) ? target : base + target; };
  for (const LinkCase& c : cases) {
    SCOPED_TRACE(c.link);
    const std::optional<std::string> target = ArticleTarget(cat_, c.issue, c.link, true);
    ASSERT_TRUE(target.has_value());
    EXPECT_EQ(*target, inBase(c.target));

    RecordingOpener opener;
    OpenArticle(cat_, c.issue, c.link, true, opener);
    EXPECT_EQ(opener.opened(), std::vector<std::string>{*target});

    if (!IsUrlLocation(*target)) {
      // The location reads back as the file and the anchor it was built from.
      const FileLocation read = SplitFileLocation(*target);
      EXPECT_EQ(read.fragment, c.fragment);
      EXPECT_EQ(read.Text(), *target);
      if (c.read) {
        EXPECT_EQ(read.path, base + *c.read);
      }
    }

    const std::optional<std::string> searched = ArticleFilePath(cat_, c.issue, c.link);
    EXPECT_EQ(searched.has_value() && PathExists(*searched), c.read.has_value());
    if (c.read) {
      EXPECT_EQ(*searched, base + *c.read);
    }
  }

  // The full-text search itself reads exactly the files found above, and nothing for the rest.
  for (const int threads : {1, 2}) {
    SCOPED_TRACE(threads);
    std::vector<std::vector<bool>> expected(2);
    for (IssueRecord& issue : cat_.issues) {
      issue = IssueRecord();
    }
    std::vector<int> slots(2, 0);
    for (const LinkCase& c : cases) {
      cat_.issues[c.issue].articles.Set(static_cast<size_t>(slots[c.issue]++), "     " + c.link, c.link);
      expected[c.issue].push_back(c.read.has_value());
    }
    BeginSearch(cat_, kPhrase, false);
    const std::atomic<bool> cancel{false};
    FullTextSearch(cat_, SearchQuery{kPhrase, false, false}, cancel, {}, threads);
    for (int i = 0; i < 2; ++i) {
      for (size_t j = 0; j < expected[i].size(); ++j) {
        EXPECT_EQ(cat_.issues[i].articles[j].state == Found, expected[i][j])
            << cat_.issues[i].articles[j].link;
      }
    }
  }
}

TEST_F(LinkedFiles, WhatExistsAsBuiltAndTheFolderItselfAreKept) {
  // "page.html#x" exists as a folder: the path as built names it, so the anchor is not split off.
  dir_.MakeDir("izone57/page.html#x");
  EXPECT_EQ(ArticleTarget(cat_, 0, "page.html#x", true), dir_.path() + "/izone57/page.html#x");
  EXPECT_EQ(FindLinkedFileElsewhere("page.html#x", dir_.path() + "/izone57", "\\page.html#x"), std::nullopt);
  EXPECT_EQ(FindLinkedFileElsewhere("page.html#y", dir_.path() + "/izone57", "\\page.html#y").value().Text(),
            dir_.path() + "/izone57/page.html#y");
  // The folder's own "#" and "%" are part of its name, never an anchor or an escape.
  const std::string odd = dir_.MakeDir("C#%20books");
  dir_.Write("C#%20books/izone57/page.html", "x");
  EXPECT_EQ(FindLinkedFile("page.html#s", odd + "/izone57", "\\page.html#s").value().Text(),
            odd + "/izone57/page.html#s");
  EXPECT_EQ(FindLinkedFile("gone.htm", odd + "/izone57", "\\gone.htm").value().Text(),
            odd + "/izone57/gone.htm");
}

TEST_F(LinkedFiles, AFavouriteKeepsTheFileAndTheAnchor) {
  const std::string location = *ArticleTarget(cat_, 0, "my%20page.htm#top", true);
  FavoritesStore store;
  ASSERT_EQ(AddFavorite(store, "Linux", "     Page", location).outcome, AddFavoriteResult::kAdded);
  FavoritesStore reloaded;
  ASSERT_TRUE(reloaded.Parse(store.Serialize()).ok());
  const std::string& link = reloaded.sections.at(0).items.at(0).link;
  EXPECT_EQ(link, dir_.path() + "/izone57/my page.htm#top");

  RecordingOpener opener;
  OpenArticle(cat_, 0, link, false, opener);
  ASSERT_EQ(opener.opened(), std::vector<std::string>{link});
  const FileLocation opened = SplitFileLocation(opener.opened()[0]);
  EXPECT_EQ(opened.path, dir_.path() + "/izone57/my page.htm");
  EXPECT_EQ(opened.fragment, "top");
}

}  // namespace
}  // namespace periscans
