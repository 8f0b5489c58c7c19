// Entries whose names share one Windows-1251 form ("izone3\xff" and "izone3\xfe" are both
// "izone3?", so are two emoji names; "Izone5" and "izone5" fold together): each is reached
// through its own name on disk, never through the shared form.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/fs.h"
#include "temp_dir.h"

namespace periscans {
namespace {

using testing::TempDir;

struct SharedForm {
  const char* what;
  std::string first, second;  // on disk, in listing order
};

const SharedForm kSharedForms[] = {
    {"bytes that are no UTF-8", "izone3\xfe", "izone3\xff"},
    {"characters Windows-1251 lacks", "izone3\xF0\x9F\x98\x80", "izone3\xF0\x9F\x98\x83"},
    {"letter case", "Izone5", "izone5"},
};

TEST(SharedForms, EachListedEntryIsReachedThroughItsOwnName) {
  for (const SharedForm& form : kSharedForms) {
    SCOPED_TRACE(form.what);
    TempDir t;
    t.Write(form.first + "/frame/left.htm", "first");
    t.Write(form.second + "/frame/left.htm", "second");
    std::vector<DirEntry> listed;
    ASSERT_TRUE(ListDirectory(t.path(), &listed).ok());
    ASSERT_EQ(listed.size(), 2U);
    EXPECT_EQ(listed[0].native, form.first);
    EXPECT_EQ(listed[1].native, form.second);
    const ResolvedPath dir = ResolvePath(t.path());
    for (size_t k = 0; k < listed.size(); ++k) {
      const ResolvedPath folder = EntryPath(dir, listed[k]);
      EXPECT_EQ(folder.program, t.path() + "/" + listed[k].name);
      // As written, in another case, and in the Windows form with its dots and backslashes.
      for (const ResolvedPath& page :
           {ResolvePathBelow(folder, "frame/left.htm"), ResolvePathBelow(folder, "FRAME/Left.htm"),
            MapPathBelow(folder, "frame.\\left.htm")}) {
        std::string bytes;
        ASSERT_TRUE(ReadNativeFile(page.native, &bytes).ok()) << page.native;
        EXPECT_EQ(bytes, k == 0 ? "first" : "second");
        EXPECT_TRUE(page.program.starts_with(folder.program + "/")) << page.program;
      }
    }
  }
}

TEST(SharedForms, APinnedFolderIsTheOneItsFormNamesEverywhere) {
  for (const SharedForm& form : kSharedForms) {
    SCOPED_TRACE(form.what);
    TempDir t;
    // The second in listing order: its shared form alone would reach the first.
    t.Write(form.first + "/izone57/a.htm", "sibling");
    t.Write(form.second + "/izone57/a.htm", "pinned");
    const std::string program = PinDirectory(t.path() + "/" + form.second + "/");
    ASSERT_FALSE(program.ends_with("/"));
    std::string bytes;
    ASSERT_TRUE(ReadFile(program + "/izone57/a.htm", &bytes).ok());
    EXPECT_EQ(bytes, "pinned");
    ASSERT_TRUE(ReadFile(program + "/IZONE57/a.htm", &bytes).ok());
    EXPECT_EQ(bytes, "pinned");
    EXPECT_EQ(ResolvePath(program + "/izone57/b.htm").native,
              t.path() + "/" + form.second + "/izone57/b.htm");
    const DirectoryHandle handle(program);
    ASSERT_TRUE(handle.ReadFile("izone57/a.htm", &bytes).ok());
    EXPECT_EQ(bytes, "pinned");
    std::vector<DirEntry> listed;
    ASSERT_TRUE(ListDirectory(program + "/izone57", &listed).ok());
    ASSERT_EQ(listed.size(), 1U);
    EXPECT_TRUE(IsDirectory(program));
  }
}

}  // namespace
}  // namespace periscans
