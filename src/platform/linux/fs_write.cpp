// Atomic writes (temporary file, fsync, rename) and numbered copies that never replace one made
// before; symbolic links are written through.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/fs.h"
#include "platform/linux/fs_internal.h"

namespace periscans {
namespace {

using fs_internal::DirectoryOf;
using fs_internal::DropListings;
using fs_internal::ErrnoStatus;
using fs_internal::Fd;
using fs_internal::ProgramText;
using fs_internal::RemoveStaleTemporaries;
using fs_internal::WriteAll;

}  // namespace

std::string ResolveSymlinks(const std::string& path) {
  std::string current = path;
  // As many links as the kernel itself follows before it gives up (ELOOP).
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st {};
    if (::lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
      return current;
    }
    std::string target(static_cast<size_t>(st.st_size > 0 ? st.st_size : PATH_MAX) + 1, '\0');
    const ssize_t n = ::readlink(current.c_str(), target.data(), target.size());
    if (n < 0 || static_cast<size_t>(n) >= target.size()) {
      return current;
    }
    target.resize(static_cast<size_t>(n));
    if (target.empty()) {
      return current;
    }
    // A relative target is relative to the folder that holds the link.
    if (target.front() != '/') {
      const auto slash = current.rfind('/');
      if (slash != std::string::npos) {
        target.insert(0, current, 0, slash + 1);
      }
    }
    current = std::move(target);
  }
  return current;
}

namespace {

// Writes every piece, in order, a batch of pieces a call.
bool WritePieces(int fd, std::span<const std::string_view> pieces) {
  std::vector<iovec> batch;
  size_t k = 0;
  while (k < pieces.size()) {
    batch.clear();
    for (; k < pieces.size() && batch.size() < IOV_MAX; ++k) {
      if (!pieces[k].empty()) {
        batch.push_back({const_cast<char*>(pieces[k].data()), pieces[k].size()});
      }
    }
    // A short write goes on where it stopped.
    size_t first = 0;
    while (first < batch.size()) {
      const ssize_t n = ::writev(fd, batch.data() + first, static_cast<int>(batch.size() - first));
      if (n < 0) {
        if (errno == EINTR) {
          continue;
        }
        return false;
      }
      auto left = static_cast<size_t>(n);
      while (first < batch.size() && left >= batch[first].iov_len) {
        left -= batch[first].iov_len;
        ++first;
      }
      if (left > 0) {
        batch[first].iov_base = static_cast<char*>(batch[first].iov_base) + left;
        batch[first].iov_len -= left;
      }
    }
  }
  return true;
}

Status WriteAtomic(const std::string& path_given, std::span<const std::string_view> pieces, bool durable) {
  static std::atomic<unsigned> counter{0};
  // A link is written through: its target is replaced, the link stays a link.
  const std::string path = ResolveSymlinks(path_given);
  RemoveStaleTemporaries(path);
  // Only a regular file is ever replaced: a device or FIFO that a link leads to stays what it is.
  // The replacement keeps the permissions of the file it replaces (a private 0600 stays private).
  struct stat old {};
  const bool exists = ::stat(path.c_str(), &old) == 0;
  if (exists && !S_ISREG(old.st_mode)) {
    return Status::IOError(path + ": not a regular file");
  }
  const bool keep_mode = exists;
  std::string temp;
  int raw = -1;
  // A unique name beside the target, created exclusively so that two writers never share it; the
  // mode follows the umask like any newly created file.
  for (int attempt = 0; attempt < 100 && raw < 0; ++attempt) {
    temp = path + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(counter.fetch_add(1));
    raw = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (raw < 0 && errno != EEXIST) {
      return ErrnoStatus(errno, temp);
    }
  }
  if (raw < 0) {
    return Status::IOError(path + ": no temporary file name free");
  }
  Fd fd(raw);
  auto fail = [&temp](const std::string& what, int err) {
    ::unlink(temp.c_str());
    return Status::IOError(what + ": " + std::strerror(err));
  };
  if (keep_mode && ::fchmod(fd.get(), old.st_mode & 07777) != 0) {
    return fail("chmod " + temp, errno);
  }
  if (!durable) {
    // Room taken at once: a file system that allocates at writeback (ext4) otherwise allocates
    // when the rename replaces the old file, and the rename waits for it. Only advice.
    size_t total = 0;
    for (const std::string_view piece : pieces) {
      total += piece.size();
    }
    (void)::fallocate(fd.get(), 0, 0, static_cast<off_t>(total));
  }
  if (!WritePieces(fd.get(), pieces)) {
    return fail("write " + temp, errno);
  }
  if (durable && ::fsync(fd.get()) != 0) {
    return fail("fsync " + temp, errno);
  }
  if (!fd.Close()) {
    return fail("close " + temp, errno);
  }
  if (::rename(temp.c_str(), path.c_str()) != 0) {
    return fail("rename to " + path, errno);
  }
  // Make the rename itself durable; the data is already safe, so a failure here is not reported.
  if (durable) {
    Fd dir(::open(DirectoryOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() >= 0) {
      ::fsync(dir.get());
    }
  }
  return Status::OK();
}

}  // namespace

Status WriteNativeFileAtomic(const std::string& path, std::string_view bytes) {
  return WriteAtomic(path, std::span<const std::string_view>(&bytes, 1), true);
}

Status WriteNativeCacheFileAtomic(const std::string& path, std::span<const std::string_view> pieces) {
  return WriteAtomic(path, pieces, false);
}

Status KeepNumberedNativeCopy(const std::string& path_given, std::string* copy) {
  const std::string path = ResolveSymlinks(path_given);
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    return ErrnoStatus(errno, path);
  }
  if (!S_ISREG(st.st_mode)) {
    return Status::IOError(path + ": not a regular file");
  }
  // A file too large to copy through memory gets a second name instead, which keeps it just as
  // well: every writer here replaces files rather than changing them in place.
  const bool link = static_cast<uint64_t>(st.st_size) > kMaxReadFileSize;
  std::string bytes;
  if (!link) {
    Status read = ReadNativeFile(path, &bytes);
    if (!read.ok()) {
      return read;
    }
  }
  for (int n = 0; n < kMaxNumberedCopies; ++n) {
    const std::string name = path + ".bad" + (n == 0 ? std::string() : "." + std::to_string(n));
    if (link) {
      if (::link(path.c_str(), name.c_str()) == 0) {
        *copy = name;
        return Status::OK();
      }
      if (errno == EEXIST) {
        continue;
      }
      return ErrnoStatus(errno, name);
    }
    Fd fd(::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    if (fd.get() < 0) {
      if (errno == EEXIST) {
        continue;
      }
      return ErrnoStatus(errno, name);
    }
    if (::fchmod(fd.get(), st.st_mode & 0666) != 0 || !WriteAll(fd.get(), bytes) || ::fsync(fd.get()) != 0 ||
        !fd.Close()) {
      const int err = errno;
      ::unlink(name.c_str());
      return Status::IOError(name + ": " + std::strerror(err));
    }
    *copy = name;
    return Status::OK();
  }
  return Status::IOError(path + ": no free name for a copy");
}

Status WriteFileAtomic(const std::string& path, std::string_view bytes) {
  Status status = WriteNativeFileAtomic(ResolvePath(path).native, bytes);
  DropListings();
  return status;
}

Status KeepNumberedCopy(const std::string& path, std::string* copy) {
  std::string native;
  Status status = KeepNumberedNativeCopy(ResolvePath(path).native, &native);
  DropListings();
  if (status.ok()) {
    *copy = ProgramText(native);
  }
  return status;
}

}  // namespace periscans
