/*
 * Checks the bookmarks page that FavoritesBookmarksHtml builds from a store, and the URLs that
 * FavoriteLinkUrl makes of stored links. Page tests do not compare raw HTML as a whole: Import
 * parses it back into folders, passing names, texts and addresses through Unescape, and the result
 * is compared with plain lists. Both helpers carry expectations of their own, so a malformed page
 * can fail a test even when the lists match. Stored text is Windows-1251, expected text UTF-8.
 */
#include "core/favorites_bookmarks.h"

#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "platform/temp_dir.h"

namespace periscans {
namespace {

// What a browser's import makes of a bookmarks file: folders (name, [(text, url)]) in order.
using Folders = std::vector<std::pair<std::string, std::vector<std::pair<std::string, std::string>>>>;

// Decodes in one pass from left to right, so the output of a replacement is not decoded again:
// "&amp;lt;" gives "&lt;", not "<".
std::string Unescape(const std::string& text) {
  static const std::pair<const char*, const char*> kEntities[] = {
      {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&#39;", "'"}, {"&amp;", "&"}};
  std::string out;
  for (size_t i = 0; i < text.size();) {
    bool replaced = false;
    for (const auto& [entity, ch] : kEntities) {
      // compare stops at the end of the text, so an entity cut off there does not match and is
      // copied as it stands.
      if (text.compare(i, std::char_traits<char>::length(entity), entity) == 0) {
        out += ch;
        i += std::char_traits<char>::length(entity);
        replaced = true;
        break;
      }
    }
    if (!replaced) {
      EXPECT_NE(text[i], '<') << "unescaped < in " << text;
      out += text[i++];
    }
  }
  return out;
}

// Reads the file the way importers do: <H3> opens a folder, <A HREF="..."> is a bookmark of the
// folder opened last; the element's text ends at the next "<".
Folders Import(const std::string& html) {
  Folders folders;
  EXPECT_EQ(html.rfind("<!DOCTYPE NETSCAPE-Bookmark-file-1>", 0), 0u);
  EXPECT_NE(html.find("charset=UTF-8"), std::string::npos);
  size_t pos = 0;
  while (true) {
    const size_t h3 = html.find("<H3>", pos);
    const size_t a = html.find("<A HREF=\"", pos);
    if (h3 == std::string::npos && a == std::string::npos) {
      break;
    }
    // npos is the largest size_t, so when only one of the two tags is left, this comparison still
    // picks it.
    if (h3 < a) {
      const size_t start = h3 + 4;
      const size_t end = html.find("</H3>", start);
      folders.emplace_back(Unescape(html.substr(start, end - start)),
                           std::vector<std::pair<std::string, std::string>>{});
      // Without a closing tag end is npos: the name takes the rest of the page, and the next
      // searches find nothing and end the loop.
      pos = end;
    } else {
      const size_t urlStart = a + 9;
      // The address ends at the first raw quote, so a quote inside a link has to arrive as an
      // entity.
      const size_t urlEnd = html.find('"', urlStart);
      const size_t textStart = html.find('>', urlEnd) + 1;
      const size_t textEnd = html.find("</A>", textStart);
      EXPECT_FALSE(folders.empty());
      // EXPECT_FALSE does not leave the function, and back() on an empty vector is undefined.
      if (!folders.empty()) {
        folders.back().second.emplace_back(Unescape(html.substr(textStart, textEnd - textStart)),
                                           Unescape(html.substr(urlStart, urlEnd - urlStart)));
      }
      pos = textEnd;
    }
  }
  return folders;
}

TEST(FavoritesBookmarks, ImportsBackAsFoldersOfBookmarks) {
  FavoritesStore store;
  // "Избранное" and "Статья" in Windows-1251.
  store.sections.push_back({"\xC8\xE7\xE1\xF0\xE0\xED\xED\xEE\xE5",
                            {{"     \xD1\xF2\xE0\xF2\xFC\xFF\r\nSummary", "/j/izone57/art/a1.htm", Plain, {}},
                             {"     Tom & Jerry <3 \"quoted\"", "http://example.org/?a=1&b=2", Plain, {}}}});
  // A title of spaces only gives way to the link as stored; only the address has its space
  // escaped.
  store.sections.push_back({"R&D <lab>", {{"   ", "/j/empty title.htm", Plain, {}}}});
  const Folders expected = {
      {"Избранное",
       {{"Статья", "file:///j/izone57/art/a1.htm"},
        {"Tom & Jerry <3 \"quoted\"", "http://example.org/?a=1&b=2"}}},
      {"R&D <lab>", {{"/j/empty title.htm", "file:///j/empty%20title.htm"}}},
  };
  EXPECT_EQ(Import(FavoritesBookmarksHtml(store, "/home/u")), expected);
}

// A bookmark a click runs as a script is not exported; the section keeps its other bookmarks.
TEST(FavoritesBookmarks, ScriptLinksAreLeftOut) {
  FavoritesStore store;
  store.sections.push_back({"S",
                            {{"Run", "javascript:alert(document.cookie)", Plain, {}},
                             {"Kept", "/j/a.htm", Plain, {}},
                             {"Data", " DATA:text/html,<script>x()</script>", Plain, {}},
                             {"VB", "vbscript:msgbox", Plain, {}},
                             {"Split", "java\tscript:x", Plain, {}}}});
  const std::string html = FavoritesBookmarksHtml(store, "/home/u");
  EXPECT_EQ(Import(html), (Folders{{"S", {{"Kept", "file:///j/a.htm"}}}}));
  // Searching the raw page also catches a link written somewhere Import does not look.
  EXPECT_EQ(html.find("script:"), std::string::npos);
  EXPECT_EQ(html.find("DATA:"), std::string::npos);
}

TEST(FavoritesBookmarks, EmptyStoreGivesAFileWithoutFolders) {
  const std::string html = FavoritesBookmarksHtml(FavoritesStore{}, "/home/u");
  EXPECT_TRUE(Import(html).empty());
  EXPECT_NE(html.find("<DL><p>"), std::string::npos);
  EXPECT_NE(html.find("</DL><p>"), std::string::npos);
}

TEST(FavoritesBookmarks, LinksBecomeUrls) {
  // URLs change only their encoding, while file paths are also percent-encoded: byte C6 becomes
  // %D0%96, and "#", "?" and "%" are escaped so that they stay part of the name.
  const std::pair<std::string, std::string> cases[] = {
      {"http://example.org/a b", "http://example.org/a b"},  // a URL is kept as it is
      {"https://x/\xF1", "https://x/с"},
      {"file:///tmp/x.htm", "file:///tmp/x.htm"},
      {"mailto:a@b", "mailto:a@b"},
      {"/j/izone57/art/a1.htm", "file:///j/izone57/art/a1.htm"},
      {"/j/\xC6\xF3\xF0\xED\xE0\xEB/a#1?.htm", "file:///j/%D0%96%D1%83%D1%80%D0%BD%D0%B0%D0%BB/a%231%3F.htm"},
      {"/j/100%.htm", "file:///j/100%25.htm"},
      {"D:\\Journals\\izone57\\art\\a1.htm", "file:///D:/Journals/izone57/art/a1.htm"},
      {"\\\\server\\share\\a.htm", "file://server/share/a.htm"},
      {"izone57\\art\\a1.htm", "file:///home/u/izone57/art/a1.htm"},  // from the current directory
  };
  for (const auto& [link, url] : cases) {
    EXPECT_EQ(FavoriteLinkUrl(link, "/home/u"), url) << link;
  }
  // A base that already ends in a slash must not give a doubled one.
  EXPECT_EQ(FavoriteLinkUrl("a.htm", "/"), "file:///a.htm");
}

TEST(FavoritesBookmarks, AFileAtAnAnchorKeepsItsFragment) {
  // The files must exist, because the disk decides whether a "#" belongs to the name or starts a
  // fragment.
  const testing::TempDir dir;
  dir.Write("page.html", "x");
  dir.Write("odd#name.htm", "x");
  const std::string url = "file://" + dir.path();
  EXPECT_EQ(FavoriteLinkUrl(dir.path() + "/page.html#top%20two", "/"), url + "/page.html#top%20two");
  EXPECT_EQ(FavoriteLinkUrl(dir.path() + "/page.html#\xE3\xEB\xE0\xE2\xE0 1", "/"),
            url + "/page.html#%D0%B3%D0%BB%D0%B0%D0%B2%D0%B0%201");
  EXPECT_EQ(FavoriteLinkUrl(dir.path() + "/odd#name.htm", "/"), url + "/odd%23name.htm");
  // The existing file's name reaches past the first "#", so the second starts the fragment and the
  // third is escaped.
  EXPECT_EQ(FavoriteLinkUrl(dir.path() + "/odd#name.htm#a#b", "/"), url + "/odd%23name.htm#a%23b");
  // No such file exists, so the whole link is taken as a name.
  EXPECT_EQ(FavoriteLinkUrl(dir.path() + "/gone.htm#top", "/"), url + "/gone.htm%23top");
}

}  // namespace
}  // namespace periscans
