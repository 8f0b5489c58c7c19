// The boundary conversion, errno reporting and small helpers the file-system layer shares.
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/codepage.h"
#include "platform/linux/fs_internal.h"

namespace periscans::fs_internal {

// The error number comes in as an argument, so a caller can save it before cleanup overwrites
// errno. ENOTDIR counts as not found because nothing can exist below a plain file.
Status ErrnoStatus(int err, const std::string& what) {
  const std::string msg = what + ": " + std::strerror(err);
  if (err == ENOENT || err == ENOTDIR) {
    return Status::NotFound(msg);
  }
  return Status::IOError(msg);
}

bool WriteAll(int fd, std::string_view bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) {
        continue;
      }
      return false;
    }
    // Without this, a write that takes nothing would be repeated forever.
    if (n == 0) {
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

std::string DirectoryOf(const std::string& path) {
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) {
    return ".";
  }
  // For "/x" the substr below would give an empty string instead of the root.
  if (slash == 0) {
    return "/";
  }
  return path.substr(0, slash);
}

bool Exists(const char* path) {
  struct stat st {};
  // A dangling link, or a path that may not be searched, also counts as absent.
  return ::stat(path, &st) == 0;
}

bool Exists(const std::string& path) {
  return Exists(path.c_str());
}

bool IsAscii(std::string_view text) {
  for (const char c : text) {
    // Where char is signed, bytes from 0x80 up are negative and would pass as ASCII without the
    // cast.
    if (static_cast<unsigned char>(c) >= 0x80) {
      return false;
    }
  }
  return true;
}

std::string NativeText(std::string_view program) {
  return IsAscii(program) ? std::string(program) : Cp1251ToUtf8(program);
}

// Not always reversible: a character that Windows-1251 lacks becomes "?", and NativeText cannot
// bring it back.
std::string ProgramText(std::string_view native) {
  return IsAscii(native) ? std::string(native) : Utf8ToCp1251(native);
}

}  // namespace periscans::fs_internal
