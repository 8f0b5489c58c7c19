#pragma once
// What the pieces of the POSIX file-system layer share (internal to src/platform/linux): the
// conversion at the boundary between the program's Windows-1251 names and the file system's own
// bytes, errno reporting, descriptors that close themselves, and the hooks by which writers drop
// the listings path resolution keeps. Every function may be called from any thread.
#include <unistd.h>

#include <optional>
#include <string>
#include <string_view>

#include "platform/status.h"

namespace periscans::fs_internal {

// NotFound for ENOENT and ENOTDIR, IOError otherwise; the message is `what` and the error's text.
Status ErrnoStatus(int err, const std::string& what);

// Closes a descriptor on every exit path.
class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() { Reset(); }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  // Gives up ownership without closing.
  int Release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }
  // Closes now and reports whether close succeeded (a late write error shows up here).
  bool Close() {
    const int fd = fd_;
    fd_ = -1;
    return fd < 0 || ::close(fd) == 0;
  }

 private:
  void Reset() {
    if (fd_ >= 0) {
      ::close(fd_);
    }
    fd_ = -1;
  }
  int fd_;
};

// Writes all of `bytes` (EINTR retried); false on any error, with errno set.
bool WriteAll(int fd, std::string_view bytes);

// The folder part of a native path: "." for a bare name, "/" for a name at the root.
std::string DirectoryOf(const std::string& path);

// Whether `path` names anything (links followed).
bool Exists(const char* path);
bool Exists(const std::string& path);

bool IsAscii(std::string_view text);

// The two sides of the boundary. ASCII is the same in both, and most names are ASCII: they are
// copied without a converter.
std::string NativeText(std::string_view program);
std::string ProgramText(std::string_view native);

// `path`'s plain conversion: each component converted as it stands, a folder pinned at its start
// (PinDirectory) replaced by the folder on disk. No listing is taken.
std::string PlainNative(std::string_view path);

// When `path` names nothing as `tried` (its plain conversion), the resolved path to try instead;
// nullopt when the resolution ends at the same place.
std::optional<std::string> OtherNativePath(std::string_view path, const std::string& tried);

// Drops every listing path resolution keeps: called after a change made through this layer.
void DropListings();

// Removes the temporary files "<name>.tmp-<pid>-<n>" beside `path` that writer processes which no
// longer run left behind.
void RemoveStaleTemporaries(const std::string& path);

}  // namespace periscans::fs_internal
