#pragma once
// Where this user's caches live: files the program can always make again from the collection
// (the text index of each working directory, core/text_index.h), so that deleting them loses
// nothing but time.
//
// Threads: any thread; the objects hold no state that changes.
#include <memory>
#include <string>
#include <utility>

namespace periscans {

class CacheFolder {
 public:
  virtual ~CacheFolder() = default;
  // The folder of this program's caches, in the file system's own bytes. It may not exist yet:
  // writers create it (MakeCacheFolder); readers treat a missing one as empty.
  virtual std::string NativePath() const = 0;
};

// The user's cache folder: "$XDG_CACHE_HOME/Periscans" when XDG_CACHE_HOME is an absolute path,
// else "$HOME/.cache/Periscans" (the password database's home when HOME is unset). The
// environment is read once, when the object is made.
std::unique_ptr<CacheFolder> UserCacheFolder();

// A cache folder at a fixed place (tests, tools): `native_path` as it stands.
class FixedCacheFolder : public CacheFolder {
 public:
  explicit FixedCacheFolder(std::string native_path) : path_(std::move(native_path)) {}
  std::string NativePath() const override { return path_; }

 private:
  std::string path_;
};

// Creates `native_path` and its missing parents (mode 0700 for the ones made, as caches hold
// what the user reads). True when it is a directory afterwards.
bool MakeCacheFolder(const std::string& native_path);

// The real path of the folder `dir` (Windows-1251, resolved like every path handed to the
// file-system layer): absolute, symbolic links resolved, in the file system's own bytes. Empty
// when it does not exist or is no directory. Two spellings of one folder give one real path.
std::string RealFolderPath(const std::string& dir);

}  // namespace periscans
