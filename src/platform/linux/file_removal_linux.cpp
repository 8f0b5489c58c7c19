// Removal relative to an open directory descriptor, so that the entry examined is the entry
// removed even when the directory is reached through a symbolic link.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/file_removal.h"

namespace periscans {

Status RemoveFileInDirectory(const std::string& dir, std::string_view name) {
  if (name.empty() || name == "." || name == ".." || name.find('/') != std::string_view::npos ||
      name.find('\0') != std::string_view::npos) {
    return Status::InvalidArgument(std::string(name) + ": not a file name");
  }
  const std::string entry(name);
  // A missing directory or entry is "not found"; every other refusal is an I/O error.
  const auto failure = [](const std::string& what) {
    const int err = errno;
    const std::string msg = what + ": " + std::strerror(err);
    return err == ENOENT || err == ENOTDIR ? Status::NotFound(msg) : Status::IOError(msg);
  };
  const int dirFd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd < 0) {
    return failure(dir);
  }
  Status status;
  struct stat st {};
  const bool found = ::fstatat(dirFd, entry.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
  if (found && !S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode)) {
    status = Status::InvalidArgument(entry + ": not a file");
  } else if (!found || ::unlinkat(dirFd, entry.c_str(), 0) != 0) {
    status = failure(entry);
  }
  ::close(dirFd);
  return status;
}

}  // namespace periscans
