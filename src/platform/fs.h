#pragma once
// File-system access in the program's terms. Names and paths on this side are Windows-1251 text,
// like every other text of the program; the file system's own names (UTF-8 here) are met only
// inside this layer, which converts at its boundary:
//  - a listing gives each name in Windows-1251 (decoded from UTF-8, then encoded; every byte that
//    is not valid UTF-8 and every character with no Windows-1251 byte becomes "?");
//  - every path handed in is resolved onto the entry it names (ResolvePath), so that a name taken
//    from a listing, or written in another case, reaches the real entry;
//  - several entries may share one Windows-1251 form ("izone3\xff" and "izone3\xfe" are both
//    "izone3?"; "Izone5" and "izone5" fold together): a listing therefore gives each entry's name
//    on disk too, and the *Native and *Below functions reach an entry through it, never through
//    its shared form.
// The Windows conventions the collections were made with are kept too: ordered listings and a
// mapping of Windows-style paths ("..\art\A1.HTM", "izone57.\frame\x") onto the file system.
//
// Threads: every function may be called from any thread.
#include <cstdint>
#include <cstdio>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/status.h"

namespace periscans {

struct DirEntry {
  std::string name;   // Windows-1251
  uint64_t size = 0;  // 0 for a directory; a regular file's size otherwise
  bool isDirectory = false;
  std::string native = {};  // the name on disk, byte for byte: reaches it when `name` is shared
};

// A path resolved onto the file system.
struct ResolvedPath {
  std::string native;   // in the file system's own bytes, for the system calls
  std::string program;  // in Windows-1251: each resolved component spelled as its listing gives it
                        // (one found by its Windows-1251 bytes on disk: in those bytes)
};

// Finds the entry `path` (Windows-1251, "/"-separated; relative to the current directory unless it
// starts with "/") names. When the path converted to UTF-8 exists, that is the answer and nothing
// is listed. Otherwise each component is resolved against its parent's listing: one whose
// conversion exists is taken as it stands; else one whose own Windows-1251 bytes (when they are no
// UTF-8) exist on disk, as archives unpacked from Windows name their files; else the listing's
// Windows-1251 forms are compared with it, the exact form first, else case-insensitively with the
// program's lower-casing (Latin and Cyrillic, LowerCp1251Byte), else the names on disk that are
// no UTF-8, read as Windows-1251 bytes, case-insensitively; the first match in listing order
// winning; the matching entry's real name is used. Empty components, "." and ".." are kept as
// they are. A component with no match, or whose parent cannot be listed, is converted to UTF-8 as
// it stands, and so is everything after it. A path that starts with a pinned folder
// (PinDirectory) is resolved below that folder. Never fails; the result may name nothing.
// Listings may come from a ListingCacheScope's cache.
ResolvedPath ResolvePath(std::string_view path);

// Maps a path kept in Windows form onto the file system: every "\" becomes "/"; trailing dots are
// dropped from each component ("." and ".." stay; a name of dots only is left alone); the result
// is resolved (ResolvePath). Returns the resolved path in the program's terms (`program`).
std::string MapPath(std::string_view windows_path);

// ResolvePath and MapPath for `relative` below the folder `dir`, which is taken as it is (its
// `native` is not looked at again): for a folder known by its name on disk, such as a listed
// entry (EntryPath), whose Windows-1251 form may name a sibling as well. The result is
// dir.native / dir.program, "/", then `relative` resolved component by component as ResolvePath
// does ("" gives `dir` with a "/" after it).
ResolvedPath ResolvePathBelow(const ResolvedPath& dir, std::string_view relative);
ResolvedPath MapPathBelow(const ResolvedPath& dir, std::string_view windows_relative);

// The entry `entry` of the listing of `dir`, reached through its name on disk.
inline ResolvedPath EntryPath(const ResolvedPath& dir, const DirEntry& entry) {
  return {dir.native + "/" + entry.native, dir.program + "/" + entry.name};
}

// Makes the Windows-1251 form of `native_dir` (returned; trailing "/" dropped) name exactly the
// folder `native_dir` from now on, in every function of this layer and on every thread, with
// paths below it resolved below it: for a folder given by its real name (a command-line argument)
// whose form another folder shares. A later call for the same form replaces the earlier one;
// nothing undoes it. Meant for a process's start, before other threads resolve paths.
std::string PinDirectory(const std::string& native_dir);

// Lists `dir` ("." and ".." left out) in ascending byte order of the lower-cased (LowerCp1251Byte)
// Windows-1251 names, ties by that name, then by the name on disk. Symbolic links are followed;
// dangling ones are left out. NotFound / IOError when it cannot be listed. Never served from the
// listing cache.
Status ListDirectory(const std::string& dir, std::vector<DirEntry>* out);

// The directory a pattern such as "/home/u/Journals/*" lists: the text before its last "/"
// ("/" itself for "/*"); the pattern unchanged when it has no "/".
std::string PatternDirectory(std::string_view pattern);

// Replaces the "*" of a pattern by `name` (the first "*" after the last "/").
std::string PatternWith(std::string_view pattern, std::string_view name);

// The largest file ReadFile and OpenFileForReading accept: far above any contents page, article,
// favourites or settings file, far below what would strain memory.
inline constexpr uint64_t kMaxReadFileSize = uint64_t{64} << 20;

// Reads a whole file. Only a regular file (symbolic links followed) of at most kMaxReadFileSize
// bytes is read: NotFound when missing; IOError for a directory, FIFO, device or socket, a larger
// file, or a read error. Never waits: the file is opened non-blocking and checked on its
// descriptor before anything is read, so a FIFO or device is refused at once and never read.
// `bytes` is empty on failure.
Status ReadFile(const std::string& path, std::string* bytes);

// What tells one state of a file from another without reading it: the file's identity (device
// and inode), size, modification and change times (nanoseconds since the epoch). A file whose
// stamp is unchanged holds what it held; one rewritten in place, replaced, renamed, or whose
// permissions changed gets another stamp (the change time moves with every such change and
// cannot be set back).
struct FileStamp {
  uint64_t device = 0;
  uint64_t inode = 0;
  uint64_t size = 0;
  int64_t mtimeNs = 0;
  int64_t ctimeNs = 0;
  bool operator==(const FileStamp&) const = default;
};

// ReadFile into a buffer that the caller reuses from file to file, for reading many files in
// turn: `buffer` grows when a file does not fit and is never shrunk or cleared, `*size` receives
// the file's length (0 on failure) and the bytes after it are left as they are. A file that does
// not change while it is read costs one open, one fstat, one read and one close.
// `stamp` (optional) receives the stamp of the file read, taken from its descriptor before the
// read.
Status ReadFileInto(const std::string& path, std::vector<char>* buffer, size_t* size,
                    FileStamp* stamp = nullptr);

// A directory held open, so that many files below it can be read without the system walking
// the path to it for each one. Reading through it sees the directory it opened, even if that is
// renamed meanwhile. Any thread may read through one handle at the same time.
class DirectoryHandle {
 public:
  // Opens `dir` (Windows-1251, converted to UTF-8 as it stands; a folder pinned at its start, see
  // PinDirectory, taken as pinned); a handle that failed to open
  // reads nothing (NotFound).
  explicit DirectoryHandle(const std::string& dir);
  // Opens the folder `relative` (Windows-1251, "/"-separated, converted to UTF-8 as it stands,
  // links followed) below `parent`: what `parent` reads as "<relative>/<name>" this one reads as
  // "<name>", with one component less for the system to walk each time.
  DirectoryHandle(const DirectoryHandle& parent, const std::string& relative);
  ~DirectoryHandle();
  DirectoryHandle(const DirectoryHandle&) = delete;
  DirectoryHandle& operator=(const DirectoryHandle&) = delete;

  bool valid() const { return fd_ >= 0; }
  // ReadFile for `relative` (Windows-1251, "/"-separated, converted to UTF-8 as it stands, with no
  // further resolution) below the directory, under ReadFile's rules.
  Status ReadFile(const std::string& relative, std::string* bytes) const;
  // ReadFile for `native_relative`, in the file system's own bytes (no conversion, no resolution).
  Status ReadNativeFile(const std::string& native_relative, std::string* bytes) const;
  // ReadFileInto for `relative`, as ReadFile above finds it.
  Status ReadFileInto(const std::string& relative, std::vector<char>* buffer, size_t* size,
                      FileStamp* stamp = nullptr) const;
  // The stamp of the regular file `relative` names, as ReadFile above finds it (links followed),
  // without opening it: NotFound when missing, IOError when it is no regular file or is larger
  // than kMaxReadFileSize (ReadFile would refuse it). One fstatat.
  Status Stat(const std::string& relative, FileStamp* stamp) const;

 private:
  int fd_;
};

// A regular file held open for reads at any offset (a cache file read piece by piece), in the
// file system's own bytes. Any thread may read through one object at the same time.
class RandomAccessFile {
 public:
  // Opens `native_path` (no conversion, no resolution; links followed) when it is a regular
  // file, non-blocking: NotFound when missing, IOError otherwise. `size()` is its length then.
  static std::unique_ptr<RandomAccessFile> Open(const std::string& native_path, Status* status);
  ~RandomAccessFile();
  RandomAccessFile(const RandomAccessFile&) = delete;
  RandomAccessFile& operator=(const RandomAccessFile&) = delete;

  uint64_t size() const { return size_; }
  // Reads exactly `n` bytes at `offset` into `out`; false when they cannot all be read (past the
  // end, an I/O error).
  bool ReadAt(uint64_t offset, void* out, size_t n) const;

 private:
  RandomAccessFile(int fd, uint64_t size) : fd_(fd), size_(size) {}
  int fd_;
  uint64_t size_;
};

// Opens a file for reading ("rb"), found as ReadFile finds it and under its rules (regular files
// up to kMaxReadFileSize, never waiting). Null when it cannot be read; the caller closes it.
std::FILE* OpenFileForReading(const std::string& path);

// Writes a file atomically: temporary file beside it, fsync, rename over the old one. On failure
// the old file is untouched and the temporary file removed. A symbolic link is written through
// (its target is replaced, the link kept); a file that exists keeps its permission bits. Anything
// but a regular file (a directory, device, FIFO) is never replaced: IOError.
// Temporary files of this name left behind by writer processes that no longer run are removed.
Status WriteFileAtomic(const std::string& path, std::string_view bytes);

// How many numbered copies KeepNumberedCopy makes of one file before it gives up.
inline constexpr int kMaxNumberedCopies = 1000;

// Keeps the current contents of `path` (links followed) under the first free name of
// "<path>.bad", "<path>.bad.1", "<path>.bad.2", ...: an earlier copy is never replaced. `copy`
// receives the name used. The file itself is left as it is. NotFound when it is missing, IOError
// when it is no regular file.
Status KeepNumberedCopy(const std::string& path, std::string* copy);

// Makes a new, empty folder beside `path` for work that is renamed into place when complete:
// "<path>.periscans-partial-<pid>-<n>" (the dot keeps it from ever being taken for an issue).
Status MakeWorkDirectory(const std::string& path, std::string* made);
// Removes, with everything in them, the work folders in `dir` whose process no longer runs.
void RemoveStaleWorkDirectories(const std::string& dir);
// Renames `from` to `to` unless something is there already (then IOError and nothing changed).
Status RenameNoReplace(const std::string& from, const std::string& to);
// MakeWorkDirectory, RenameNoReplace, RemoveTree and PathExists for paths in the file system's
// own bytes (no conversion, no resolution); `native_made` is in those bytes too.
Status MakeNativeWorkDirectory(const std::string& native_path, std::string* native_made);
Status RenameNativeNoReplace(const std::string& native_from, const std::string& native_to);
Status RemoveNativeTree(const std::string& native_path);
bool NativePathExists(const std::string& native_path);

bool PathExists(const std::string& path);
bool IsDirectory(const std::string& path);
Status MakeDirectory(const std::string& path);
// Removes a directory with everything below it (symbolic links are removed, not followed).
Status RemoveTree(const std::string& path);
// The process's current directory in Windows-1251; empty when it cannot be obtained.
std::string CurrentDirectory();

// While at least one scope is alive (on any thread), the listings that path resolution takes are
// kept and reused, one per directory, so that a catalogue build or a full-text search lists each
// directory at most once however many of its names need a look-up. Changes made through this
// layer (WriteFileAtomic, MakeDirectory, RemoveTree) drop what is kept; changes made by others
// while a scope lives may go unseen until the last scope ends, which drops everything.
class ListingCacheScope {
 public:
  ListingCacheScope();
  ~ListingCacheScope();
  ListingCacheScope(const ListingCacheScope&) = delete;
  ListingCacheScope& operator=(const ListingCacheScope&) = delete;
};

// Files named in the file system's own bytes, which never pass through the program's texts (the
// settings file, documents chosen in Qt's file dialogs): no conversion, no resolution. Otherwise
// as the functions above.
Status ReadNativeFile(const std::string& native_path, std::string* bytes);
Status WriteNativeFileAtomic(const std::string& native_path, std::string_view bytes);
// WriteNativeFileAtomic for a cache file whose every part is checked when it is read (a damaged
// one ignored and made again), written from `pieces` in their order: without waiting for the disk
// (no fsync), so that a crash soon after may leave the file lost or damaged, never a file that
// other readers see half written.
Status WriteNativeCacheFileAtomic(const std::string& native_path, std::span<const std::string_view> pieces);
Status KeepNumberedNativeCopy(const std::string& native_path, std::string* native_copy);
bool IsNativeDirectory(const std::string& native_path);
// The path a chain of symbolic links ends at (the path itself when it is no link; a dangling
// link gives the missing target). Relative link targets are taken from the link's folder.
std::string ResolveSymlinks(const std::string& native_path);

}  // namespace periscans
