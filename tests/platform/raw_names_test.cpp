// Names on disk that are not what the plain conversion gives: Windows-1251 bytes, as archives
// made on Windows leave them when unpacked here.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/fs.h"
#include "russian_collection.h"
#include "temp_dir.h"

namespace periscans {
namespace {

using testing::TempDir;
using testing::W;

TEST(RawWindows1251Names, AreFoundByTheirBytesInAnyCase) {
  TempDir t;
  // "Архив/Статья 1.htm" and "СТАТЬИ/Вторая.htm", each name in Windows-1251 bytes.
  const std::string first = W("Архив") + "/" + W("Статья 1.htm");
  const std::string second = W("СТАТЬИ") + "/" + W("Вторая.htm");
  t.Write(first, "one");
  t.Write(second, "two");
  const struct {
    std::string path;  // as the program holds it, below the folder
    std::string onDisk;
  } cases[] = {
      {W("Архив/Статья 1.htm"), first},
      {W("архив/статья 1.htm"), first},
      {W("статьи/ВТОРАЯ.htm"), second},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    const std::string path = t.path() + "/" + c.path;
    EXPECT_EQ(ResolvePath(path).native, t.path() + "/" + c.onDisk);
    EXPECT_TRUE(PathExists(path));
    std::string bytes;
    EXPECT_TRUE(ReadFile(path, &bytes).ok());
    EXPECT_EQ(bytes, c.onDisk == first ? "one" : "two");
  }
  std::vector<DirEntry> listed;
  ASSERT_TRUE(ListDirectory(t.path() + "/" + W("архив"), &listed).ok());
  ASSERT_EQ(listed.size(), 1u);
  // A missing name still names nothing.
  EXPECT_FALSE(PathExists(t.path() + "/" + W("Архив/Статья 2.htm")));
}

TEST(RawWindows1251Names, AUtf8NameWinsOverTheSameNameInAnotherCase) {
  TempDir t;
  t.Write("Статья.htm", "utf-8");   // the plain conversion of the program's text
  t.Write(W("статья.htm"), "raw");  // the program's bytes in another case
  t.Write(W("Заметка.htm"), "raw exact");
  t.Write("заметка.htm", "utf-8 other case");
  std::string bytes;
  ASSERT_TRUE(ReadFile(t.path() + "/" + W("Статья.htm"), &bytes).ok());
  EXPECT_EQ(bytes, "utf-8");
  // An exact name on disk comes before a name in another case.
  ASSERT_TRUE(ReadFile(t.path() + "/" + W("Заметка.htm"), &bytes).ok());
  EXPECT_EQ(bytes, "raw exact");
}

}  // namespace
}  // namespace periscans
