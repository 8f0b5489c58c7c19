/*
 * Checks that removing a name from a directory takes away that single entry, a regular file or a
 * symbolic link itself, and refuses other kinds of entry and names that are not plain. One
 * directory holds the entries to try, and a second holds the link targets, whose contents
 * afterwards show whether a removal followed a link.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "platform/file_removal.h"
#include "temp_dir.h"

namespace periscans {
namespace {

using testing::Slurp;
using testing::TempDir;

TEST(RemoveFileInDirectory, RemovesOnlyTheNamedFileOrLinkItself) {
  TempDir outside;
  const std::string target = outside.Write("Periscans", "outside");
  const std::string linkedDir = outside.MakeDir("dir");
  outside.Write("dir/keep", "x");

  TempDir dir;
  dir.Write("file", "1");
  ASSERT_EQ(::symlink(target.c_str(), (dir / "link").c_str()), 0);
  ASSERT_EQ(::symlink(linkedDir.c_str(), (dir / "dirlink").c_str()), 0);
  ASSERT_EQ(::symlink("/nonexistent/target", (dir / "dangling").c_str()), 0);
  dir.MakeDir("subdir");
  dir.Write("subdir/inner", "2");
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);

  struct Case {
    const char* name;
    Status::Code code;
    // Says whether to check that the entry has disappeared; false for "missing" too, where nothing
    // was removed.
    bool gone;
  } cases[] = {
      {"file", Status::Code::kOk, true},
      {"link", Status::Code::kOk, true},     // the link, not its target
      {"dirlink", Status::Code::kOk, true},  // likewise for a link to a directory
      {"dangling", Status::Code::kOk, true},
      {"subdir", Status::Code::kInvalidArgument, false},
      {"fifo", Status::Code::kInvalidArgument, false},
      {"missing", Status::Code::kNotFound, false},
      {"", Status::Code::kInvalidArgument, false},
      {".", Status::Code::kInvalidArgument, false},
      {"..", Status::Code::kInvalidArgument, false},
      {"subdir/inner", Status::Code::kInvalidArgument, false},
      {"../Periscans", Status::Code::kInvalidArgument, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(RemoveFileInDirectory(dir.path(), c.name).code(), c.code);
    if (c.gone) {
      // symlink_status looks at the link itself; a check that followed links would call "dangling"
      // absent even before its removal.
      EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(dir / c.name)));
    }
  }
  EXPECT_EQ(Slurp(target), "outside");
  EXPECT_EQ(Slurp(outside / "dir/keep"), "x");
  EXPECT_EQ(Slurp(dir / "subdir/inner"), "2");
  EXPECT_TRUE(std::filesystem::exists(dir / "subdir"));
  EXPECT_TRUE(std::filesystem::exists(std::filesystem::symlink_status(dir / "fifo")));

  // A missing directory gives the same status as a missing file.
  EXPECT_TRUE(RemoveFileInDirectory(dir / "no-such-dir", "file").IsNotFound());
}

}  // namespace
}  // namespace periscans
