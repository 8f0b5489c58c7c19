/*
 * Checks, mostly on real files in temporary directories, where the cache folder is placed and how
 * it is made, how a folder's various names resolve to one path, and how locks, file stamps and
 * offset reads behave. The tests share no files. The environment is the one process-wide state
 * changed here, and scope objects put its old values back. Steps within a test can depend on
 * earlier ones: the stamp test, for example, compares later stamps with the first one it took.
 */
#include "platform/cache_folder.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "platform/file_lock.h"
#include "platform/fs.h"
#include "platform/temp_dir.h"

namespace periscans {
namespace {

using testing::TempDir;

// Sets or unsets an environment variable for the scope, then restores it.
class EnvScope {
 public:
  EnvScope(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) {  // NOLINT(concurrency-mt-unsafe)
      // Copied before the change below, because setenv and unsetenv may invalidate the pointer
      // that getenv returned.
      old_ = old;
    }
    if (value != nullptr) {
      ::setenv(name, value, 1);
    } else {
      ::unsetenv(name);
    }
  }
  ~EnvScope() {
    if (old_) {
      ::setenv(name_, old_->c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }
  // A copy would restore the variable a second time, perhaps over a value set since.
  EnvScope(const EnvScope&) = delete;
  EnvScope& operator=(const EnvScope&) = delete;

 private:
  // Held as a bare pointer, so the name must outlive the scope; the tests pass string literals.
  const char* name_;
  // Empty if the variable was unset, so that the destructor unsets it again; a variable set to ""
  // is held as an empty string and comes back as one.
  std::optional<std::string> old_;
};

TEST(UserCacheFolderTest, XdgCacheHomeElseDotCache) {
  const EnvScope home("HOME", "/home/reader");
  struct Case {
    const char* xdg;
    const char* expected;
  } cases[] = {
      {"/var/cache/me", "/var/cache/me/Periscans"},
      {nullptr, "/home/reader/.cache/Periscans"},
      {"", "/home/reader/.cache/Periscans"},
      {"relative/cache", "/home/reader/.cache/Periscans"},  // relative values are ignored
  };
  for (const Case& c : cases) {
    const EnvScope xdg("XDG_CACHE_HOME", c.xdg);
    EXPECT_EQ(UserCacheFolder()->NativePath(), c.expected) << (c.xdg != nullptr ? c.xdg : "(unset)");
  }
}

TEST(MakeCacheFolderTest, MakesMissingParentsPrivately) {
  const TempDir dir;
  const std::string deep = dir / "a/b/Periscans";
  ASSERT_TRUE(MakeCacheFolder(deep));
  struct stat st {};
  ASSERT_EQ(::stat(deep.c_str(), &st), 0);
  // The mask strips the file-type bits that stat reports along with the permissions.
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_TRUE(MakeCacheFolder(deep));  // already there
  // A regular file stands where the parent folder would be, so nothing can be made below it.
  EXPECT_FALSE(MakeCacheFolder(dir.Write("file", "x") + "/Periscans"));
}

TEST(RealFolderPathTest, OneFolderOnePathWhateverItIsCalledBy) {
  const TempDir dir;
  const std::string real = dir.MakeDir("Journals");
  std::filesystem::create_directory_symlink(real, dir / "link");
  // The temporary directory may itself lie behind a link, so the expected path is made canonical
  // too.
  const std::string expected = std::filesystem::canonical(real).string();
  EXPECT_EQ(RealFolderPath(real), expected);
  EXPECT_EQ(RealFolderPath(dir / "link"), expected);
  EXPECT_EQ(RealFolderPath(dir / "journals"), expected);  // resolved as the file-system layer does
  EXPECT_EQ(RealFolderPath(real + "/"), expected);
  // An empty result means there is no such folder, whether the name is missing or belongs to a
  // regular file.
  EXPECT_EQ(RealFolderPath(dir / "missing"), "");
  EXPECT_EQ(RealFolderPath(dir.Write("file", "x")), "");
}

TEST(FileLockNoWaitTest, TheSecondHolderIsTurnedAwayAtOnce) {
  const TempDir dir;
  const std::string path = dir / "index.bin";
  {
    const FileLock first(path, FileLock::NoWait{});
    ASSERT_TRUE(first.held()) << first.status().ToString();
    // Both locks belong to this one process, so the lock has to exclude a second holder here and
    // not just other processes.
    const FileLock second(path, FileLock::NoWait{});
    EXPECT_FALSE(second.held());
    EXPECT_TRUE(second.busy());
  }
  // The block's end destroyed both earlier locks, so the path is free again.
  const FileLock again(path, FileLock::NoWait{});
  EXPECT_TRUE(again.held());
  // With no parent folder the lock fails for a reason other than a holder, and busy() must tell
  // the two apart.
  const FileLock nowhere(dir / "missing/index.bin", FileLock::NoWait{});
  EXPECT_FALSE(nowhere.held());
  EXPECT_FALSE(nowhere.busy());
}

// A look at a file and a read of it give the same stamp; a file rewritten or replaced gets
// another.
TEST(FileStampTest, StatAndReadAgreeAndChangesShow) {
  const TempDir dir;
  dir.Write("art/a1.htm", "one");
  const DirectoryHandle handle(dir.path());
  FileStamp looked;
  ASSERT_TRUE(handle.Stat("art/a1.htm", &looked).ok());
  std::vector<char> buffer;
  size_t size = 0;
  FileStamp read;
  ASSERT_TRUE(handle.ReadFileInto("art/a1.htm", &buffer, &size, &read).ok());
  EXPECT_EQ(looked, read);
  EXPECT_EQ(looked.size, 3u);
  FileStamp plain;
  ASSERT_TRUE(ReadFileInto(dir / "art/a1.htm", &buffer, &size, &plain).ok());
  EXPECT_EQ(plain, looked);

  // Four bytes replace three, so the sizes differ even if both writes fall within one clock tick.
  dir.Write("art/a1.htm", "four");  // rewritten in place
  FileStamp rewritten;
  ASSERT_TRUE(handle.Stat("art/a1.htm", &rewritten).ok());
  EXPECT_EQ(rewritten.inode, looked.inode);
  EXPECT_NE(rewritten, looked);

  dir.Write("art/a2.htm", "three");
  // Both files exist when the rename happens, so their inode numbers must differ; deleting and
  // recreating a1.htm might have reused the old number.
  std::filesystem::rename(dir / "art/a2.htm", dir / "art/a1.htm");
  FileStamp replaced;
  ASSERT_TRUE(handle.Stat("art/a1.htm", &replaced).ok());
  EXPECT_NE(replaced.inode, looked.inode);

  FileStamp none;
  EXPECT_TRUE(handle.Stat("art/missing.htm", &none).IsNotFound());
  EXPECT_TRUE(handle.Stat("art", &none).IsIOError());  // no regular file
}

TEST(RandomAccessFileTest, ReadsAtOffsetsAndRefusesPastTheEnd) {
  const TempDir dir;
  Status status;
  EXPECT_EQ(RandomAccessFile::Open(dir / "missing", &status), nullptr);
  EXPECT_TRUE(status.IsNotFound());
  EXPECT_EQ(RandomAccessFile::Open(dir.path(), &status), nullptr);
  EXPECT_TRUE(status.IsIOError());
  const auto file = RandomAccessFile::Open(dir.Write("f", "0123456789"), &status);
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(file->size(), 10u);
  char got[4] = {};
  // The last read that fits: 6 + 4 is exactly the size, 10.
  ASSERT_TRUE(file->ReadAt(6, got, 4));
  EXPECT_EQ(std::string(got, 4), "6789");
  // 8 + 4 = 12 passes the end, so the read is refused, though two bytes remain.
  EXPECT_FALSE(file->ReadAt(8, got, 4));
  EXPECT_FALSE(file->ReadAt(100, got, 1));
}

}  // namespace
}  // namespace periscans
