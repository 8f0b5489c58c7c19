// Folders: made, removed with everything below them, and the process's current one.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "platform/fs.h"
#include "platform/linux/fs_internal.h"

namespace periscans {
namespace {

using fs_internal::DropListings;
using fs_internal::ErrnoStatus;
using fs_internal::ProgramText;

}  // namespace

Status MakeDirectory(const std::string& path) {
  const std::string native = ResolvePath(path).native;
  // Resolving can itself fill the cache, so the drop follows it. Standing before mkdir, it also
  // cannot disturb the errno reported below.
  DropListings();
  if (::mkdir(native.c_str(), 0777) == 0) {
    return Status::OK();
  }
  return ErrnoStatus(errno, native);
}

Status RemoveTree(const std::string& path) {
  return RemoveNativeTree(ResolvePath(path).native);
}

Status RemoveNativeTree(const std::string& native) {
  DropListings();
  struct stat st {};
  // remove_all treats a missing path as success, so this check is what yields NotFound. lstat lets
  // a dangling link be found and removed.
  if (::lstat(native.c_str(), &st) != 0) {
    return ErrnoStatus(errno, native);
  }
  std::error_code ec;
  // remove_all removes symbolic links themselves and never descends through them.
  std::filesystem::remove_all(native, ec);
  if (ec) {
    return Status::IOError(native + ": " + ec.message());
  }
  return Status::OK();
}

std::string CurrentDirectory() {
  std::string buf(256, '\0');
  while (true) {
    if (::getcwd(buf.data(), buf.size()) != nullptr) {
      // Cuts the unused zero bytes, which would otherwise become part of the name.
      buf.resize(std::strlen(buf.c_str()));
      return ProgramText(buf);
    }
    // The buffer doubles from 256 bytes while getcwd reports ERANGE; the last try is at 2 MiB.
    // Other errors, such as a current folder that was deleted, give an empty string.
    if (errno != ERANGE || buf.size() > (1U << 20)) {
      return {};
    }
    buf.resize(buf.size() * 2);
  }
}

}  // namespace periscans
