#pragma once
// File-system access with the Windows conventions the collections were made with: ordered
// directory listings and a mapping of Windows-style paths ("..\art\A1.HTM", "izone57.\frame\x")
// onto the real, case-sensitive file system. All paths are file-system bytes (UTF-8 here).
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "platform/status.h"

namespace periscans {

struct DirEntry {
  std::string name;
  uint64_t size = 0;  // 0 for a directory; a regular file's size otherwise
  bool isDirectory = false;
};

// Lists `dir` ("." and ".." left out) in ascending byte order of the ASCII-lower-cased names, ties
// by the original name. Symbolic links are followed. NotFound / IOError when it cannot be listed.
Status ListDirectory(const std::string& dir, std::vector<DirEntry>* out);

// The directory a pattern such as "/home/u/Journals/*" lists: the text before its last "/"
// ("/" itself for "/*"); the pattern unchanged when it has no "/".
std::string PatternDirectory(std::string_view pattern);

// Replaces the "*" of a pattern by `name` (the first "*" after the last "/").
std::string PatternWith(std::string_view pattern, std::string_view name);

// Maps a path kept in Windows form onto the file system: every "\" becomes "/"; trailing dots
// are dropped from each component ("." and ".." stay); when the result does not exist as written,
// each component is matched case-insensitively against its parent's entries (exact name first,
// else the first match in byte order); with no match the converted path is returned.
std::string MapPath(std::string_view windows_path);

// The largest file ReadFile and OpenFileForReading accept: far above any contents page, article,
// favourites or settings file, far below what would strain memory.
inline constexpr uint64_t kMaxReadFileSize = uint64_t{64} << 20;

// Reads a whole file. Only a regular file (symbolic links followed) of at most kMaxReadFileSize
// bytes is read: NotFound when missing; IOError for a directory, FIFO, device or socket, a larger
// file, or a read error. Never waits: a FIFO or device is refused before it is opened.
Status ReadFile(const std::string& path, std::string* bytes);

// Opens a file for reading under the rules of ReadFile (regular files up to kMaxReadFileSize,
// never waiting); null when it cannot be read. The caller closes it with fclose.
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

// The path a chain of symbolic links ends at (the path itself when it is no link; a dangling
// link gives the missing target). Relative link targets are taken from the link's folder.
std::string ResolveSymlinks(const std::string& path);

// Makes a new, empty folder beside `path` for work that is renamed into place when complete:
// "<path>.periscans-partial-<pid>-<n>" (the dot keeps it from ever being taken for an issue).
Status MakeWorkDirectory(const std::string& path, std::string* made);
// Removes, with everything in them, the work folders in `dir` whose process no longer runs.
void RemoveStaleWorkDirectories(const std::string& dir);
// Renames `from` to `to` unless something is there already (then IOError and nothing changed).
Status RenameNoReplace(const std::string& from, const std::string& to);

bool PathExists(const std::string& path);
bool IsDirectory(const std::string& path);
Status MakeDirectory(const std::string& path);
// Removes a directory with everything below it (symbolic links are removed, not followed).
Status RemoveTree(const std::string& path);
// The process's current directory; empty when it cannot be obtained.
std::string CurrentDirectory();

}  // namespace periscans
