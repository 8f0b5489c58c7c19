// Reading the locations handed to the desktop: URLs by their scheme, file locations by what exists.
#include "platform/desktop.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/temp_dir.h"

namespace periscans {
namespace {

using testing::TempDir;

TEST(IsUrlLocation, ASchemeOfTwoOrMoreCharacters) {
  // A scheme starts with a letter and may contain "+", "-" and ".", but not "_". A single letter
  // before the colon is taken for a drive, so "c:/a.htm" is no URL.
  const struct {
    const char* location;
    bool url;
  } cases[] = {
      {"http://example.org/", true},
      {"HTTPS://example.org/", true},
      {"file:///tmp/a.htm", true},
      {"mailto:ed@example.org", true},
      {"ftp://ftp.example.org/", true},
      {"news:comp.os.linux", true},
      {"svn+ssh://host/x", true},
      {"x-my.app:item", true},
      {"C:\\Journals\\a.htm", false},  // a drive
      {"c:/a.htm", false},
      {"/home/u/a.htm", false},
      {"art/a1.htm", false},
      {"../mailto:x", false},
      {"1ab:x", false},
      {"ab_c:x", false},
      {"mailto", false},
      {":x", false},
      {"", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IsUrlLocation(c.location), c.url) << c.location;
  }
}

TEST(SplitFileLocation, TheFileThatExistsDecidesWhereTheFragmentBegins) {
  const TempDir dir;
  dir.Write("page.html", "x");
  dir.Write("odd#name.htm", "x");
  dir.Write("Big.htm", "x");
  dir.MakeDir("folder");
  const std::string& d = dir.path();
  // A location that names an existing file as a whole is not split, even if it holds a "#".
  // Otherwise the part before a "#" has to be an existing file: "odd#name.htm#top" splits at the
  // second "#", "page.html#a#b" at the first. Folders do not count, and a location with no
  // matching file stays whole.
  const struct {
    std::string location;
    std::string path;
    // No value means there was no fragment, while an empty string means the location ended in a
    // bare "#".
    std::optional<std::string> fragment;
  } cases[] = {
      {d + "/page.html", d + "/page.html", std::nullopt},
      {d + "/page.html#part", d + "/page.html", "part"},
      {d + "/page.html#a#b", d + "/page.html", "a#b"},
      {d + "/page.html#", d + "/page.html", ""},
      {d + "/odd#name.htm", d + "/odd#name.htm", std::nullopt},  // the name holds the "#"
      {d + "/odd#name.htm#top", d + "/odd#name.htm", "top"},
      {d + "/big.htm#x", d + "/big.htm", "x"},  // found in another case, kept as written
      {d + "/folder#x", d + "/folder#x", std::nullopt},
      {d + "/missing.htm#x", d + "/missing.htm#x", std::nullopt},
      {d + "/#", d + "/#", std::nullopt},
      {"", "", std::nullopt},
  };
  for (const auto& c : cases) {
    const FileLocation read = SplitFileLocation(c.location);
    EXPECT_EQ(read.path, c.path) << c.location;
    EXPECT_EQ(read.fragment, c.fragment) << c.location;
    // Path and fragment must join to the exact input, which is why "page.html#" and "page.html"
    // have to read differently.
    EXPECT_EQ(read.Text(), c.location);
  }
}

}  // namespace
}  // namespace periscans
