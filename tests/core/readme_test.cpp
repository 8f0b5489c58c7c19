/*
 * Tests the search for Readme.htm: the current directory first, then share/periscans beside the
 * program's folder, then a given checkout path, with nothing returned when no candidate is a file.
 * The message for a failed search has to name both the file and the folder.
 */
#include "core/readme.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/temp_dir.h"

namespace periscans {
namespace {

using testing::TempDir;

// The layout of an installation (prefix/bin, prefix/share/periscans) and of a checkout.
TEST(FindReadmeTest, CurrentDirectoryThenInstalledCopyThenCheckout) {
  TempDir dir;
  dir.MakeDir("home");
  dir.MakeDir("prefix/bin");
  dir.MakeDir("bare/bin");
  const std::string installed = dir.Write("prefix/share/periscans/Readme.htm", "installed");
  const std::string checkout = dir.Write("checkout/examples/Readme.htm", "checkout");
  const std::string own = dir.Write("own/Readme.htm", "own");
  dir.MakeDir("folder/Readme.htm");  // a folder of that name is no Readme

  // In the first row all three places hold a copy, so only the order of the search picks "own".
  // The third row ends the program's folder with a slash, which must still lead to prefix/share.
  const struct {
    std::string currentDir, programDir, checkoutCopy;
    std::optional<std::string> found;
  } cases[] = {
      {dir / "own", dir / "prefix/bin", checkout, own},
      {dir / "home", dir / "prefix/bin", checkout, installed},
      {dir / "home", dir / "prefix/bin/", "", installed},
      {dir / "folder", dir / "bare/bin", checkout, checkout},
      {dir / "home", dir / "bare/bin", "", std::nullopt},
      {dir / "home", dir / "bare/bin", dir / "checkout/missing.htm", std::nullopt},
      {"", "", "", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FindReadme(c.currentDir, c.programDir, c.checkoutCopy), c.found)
        << c.currentDir << " " << c.programDir;
  }
}

TEST(FindReadmeTest, MissingMessageNamesTheFolder) {
  const std::string text = ReadmeMissingMessage("/home/u");
  EXPECT_NE(text.find("Readme.htm"), std::string::npos);
  EXPECT_NE(text.find("/home/u"), std::string::npos);
}

}  // namespace
}  // namespace periscans
