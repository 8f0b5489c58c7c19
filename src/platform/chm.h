#pragma once
// Unpacks compiled HTML Help files (.chm).
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/status.h"

namespace periscans {

class ChmUnpacker {
 public:
  virtual ~ChmUnpacker() = default;
  // Writes every file entry of `chm_path` below the existing folder `dest_dir` (both paths in
  // Windows-1251, resolved as platform/fs.h does); the entries' names are taken as the file
  // system's own names (a .chm keeps them in UTF-8) and written as they are. Entries whose path
  // would leave `dest_dir` ("/../x", "/a/../../x", absolute tricks) are skipped, as are the
  // archive's internal entries ("#...", "$...", names holding "::"). Corrupt when the file cannot
  // be opened as a .chm or its directory is damaged (an entry listed twice: a loop), IOError when
  // writing fails. Does not remove `dest_dir` on failure.
  virtual Status Unpack(const std::string& chm_path, const std::string& dest_dir) = 0;
  // Unpack for paths in the file system's own bytes, taken as they are (no conversion, no
  // resolution): a file whose Windows-1251 name another file shares is reached only so. The
  // default converts both paths to Windows-1251 and calls Unpack.
  virtual Status UnpackNative(const std::string& native_chm, const std::string& native_dest);
};

// The chmlib-based implementation, in this process. `progress` (optional) is called after each
// piece written; the child process of NewIsolatedChmUnpacker reports through it.
std::unique_ptr<ChmUnpacker> NewChmLibUnpacker(std::function<void()> progress = {});

// How long an unpacking child may take.
struct ChmChildLimits {
  // The program started as the child; empty: this program itself, which must then call
  // RunChmChildIfAsked first thing in main().
  std::string program;
  // Longest time without progress (a piece written), and in all.
  std::chrono::milliseconds idle = std::chrono::seconds(30);
  std::chrono::milliseconds total = std::chrono::minutes(10);
};

// Unpacks where chmlib cannot take the program down: the file is checked first
// (ValidateChmFile), then unpacked by a child process (the program started with a hidden
// argument) that is killed when it makes no progress within `limits.idle` or runs longer than
// `limits.total`. A child that crashes or is killed gives Corrupt. Without a program to start (no
// `limits.program`, and this program never called RunChmChildIfAsked) the unpacking runs in this
// process, after the same checks. Blocks the calling thread until the child has ended.
std::unique_ptr<ChmUnpacker> NewIsolatedChmUnpacker(ChmChildLimits limits = {});

// The hidden first argument that starts a program as an unpacking child.
inline constexpr char kChmChildArgument[] = "--periscans-unpack-chm-child";

// To be called first in main() by every program that unpacks .chm files. When the program was
// started as an unpacking child (argv: program, kChmChildArgument, file, folder; both paths on disk, as
// UnpackNative takes them), unpacks in this process and returns the exit status to end with; otherwise notes
// that this program can serve as its own child and returns nullopt.
std::optional<int> RunChmChildIfAsked(int argc, char** argv);

// Cheap structural checks of a .chm before chmlib opens it: the headers, every directory chunk,
// the listing's chain and the index tree (no loops), and the compression parameters that chmlib
// divides by or sets its decoder up from. Reads only headers and the directory. Corrupt when any
// of them is damaged (or the path is no regular file), NotFound when missing, IOError otherwise.
// `path` is in Windows-1251, resolved as platform/fs.h does.
Status ValidateChmFile(const std::string& path);
// ValidateChmFile for a path in the file system's own bytes, taken as it is.
Status ValidateNativeChmFile(const std::string& native_path);
// The same checks on a whole file in memory.
Status ValidateChmImage(std::string_view bytes);

}  // namespace periscans
