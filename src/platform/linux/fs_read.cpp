// Bounded reads: only regular files up to kMaxReadFileSize, never waiting on a FIFO or device,
// into buffers that callers may reuse from file to file.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "platform/fs.h"
#include "platform/linux/fs_internal.h"

namespace periscans {
namespace {

using fs_internal::ErrnoStatus;
using fs_internal::Fd;
using fs_internal::NativeText;
using fs_internal::OtherNativePath;
using fs_internal::PlainNative;

// Opens `path` for reading when it is (after following links) a regular file of at most
// kMaxReadFileSize bytes: one open and one fstat of the descriptor, with no look at the path
// before. O_NONBLOCK keeps the open of a FIFO or a device from waiting; the descriptor's fstat
// then refuses it, and nothing is ever read from it. -1 with `status` set otherwise; `size` is
// the length fstat gives. `path` is relative to the directory `dir` (AT_FDCWD: the current one)
// unless it is absolute.
void FillStamp(const struct stat& st, FileStamp* stamp) {
  stamp->device = static_cast<uint64_t>(st.st_dev);
  stamp->inode = static_cast<uint64_t>(st.st_ino);
  stamp->size = static_cast<uint64_t>(st.st_size);
  stamp->mtimeNs = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  stamp->ctimeNs = static_cast<int64_t>(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
}

int OpenRegularFile(int dir, const std::string& path, Status* status, uint64_t* size,
                    FileStamp* stamp = nullptr) {
  Fd fd(::openat(dir, path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
  if (fd.get() < 0) {
    *status = ErrnoStatus(errno, path);
    return -1;
  }
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) {
    *status = ErrnoStatus(errno, path);
    return -1;
  }
  if (!S_ISREG(st.st_mode)) {
    *status = Status::IOError(path + (S_ISDIR(st.st_mode) ? ": is a directory" : ": not a regular file"));
    return -1;
  }
  if (static_cast<uint64_t>(st.st_size) > kMaxReadFileSize) {
    *status = Status::IOError(path + ": file too large");
    return -1;
  }
  *size = static_cast<uint64_t>(st.st_size);
  if (stamp != nullptr) {
    FillStamp(st, stamp);
  }
  *status = Status::OK();
  return fd.Release();
}

// OpenRegularFile without the size limit, for the program's own cache files.
int OpenRegularFileAnySize(const std::string& path, Status* status, uint64_t* size) {
  Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
  struct stat st {};
  if (fd.get() < 0 || ::fstat(fd.get(), &st) != 0) {
    *status = ErrnoStatus(errno, path);
    return -1;
  }
  if (!S_ISREG(st.st_mode)) {
    *status = Status::IOError(path + ": not a regular file");
    return -1;
  }
  *size = static_cast<uint64_t>(st.st_size);
  *status = Status::OK();
  return fd.Release();
}

// Reads the file that OpenRegularFile opened into `buffer` (a std::string or std::vector<char>),
// which is grown when it is too small and never shrunk, so that a caller reusing one buffer for
// many files neither copies nor zero-fills it again. `*length` receives the bytes read. One
// read of `size` + 1 bytes normally sees the whole file: a regular file that gives fewer bytes
// than asked, at least `size` in all, has ended (files that report no size, such as those of
// /proc, are read until a read gives nothing). The file may grow while it is read, up to the limit.
template <typename Buffer>
Status ReadOpenFile(int fd, uint64_t size, const std::string& path, Buffer* buffer, size_t* length) {
  *length = 0;
  if (buffer->size() < size + 1) {
    buffer->resize(static_cast<size_t>(size) + 1);
  }
  size_t done = 0;
  while (true) {
    if (done == buffer->size()) {
      if (done > kMaxReadFileSize) {
        return Status::IOError(path + ": file too large");
      }
      buffer->resize(std::min<size_t>(buffer->size() * 2, kMaxReadFileSize + 1));
    }
    const size_t asked = buffer->size() - done;
    const ssize_t n = ::read(fd, buffer->data() + done, asked);
    if (n < 0) {
      if (errno == EINTR) {
        continue;
      }
      return ErrnoStatus(errno, path);
    }
    done += static_cast<size_t>(n);
    if (n == 0 || (static_cast<size_t>(n) < asked && size > 0 && done >= size)) {
      break;
    }
  }
  if (done > kMaxReadFileSize) {
    return Status::IOError(path + ": file too large");
  }
  *length = done;
  return Status::OK();
}

// Reads `path` (relative to the directory `dir`, see OpenRegularFile) into `buffer` under
// ReadFile's rules: open, fstat, read, close for a file that does not change meanwhile.
template <typename Buffer>
Status ReadRegularFileAt(int dir, const std::string& path, Buffer* buffer, size_t* length,
                         FileStamp* stamp = nullptr) {
  Status status;
  uint64_t size = 0;
  Fd fd(OpenRegularFile(dir, path, &status, &size, stamp));
  if (fd.get() < 0) {
    *length = 0;
    return status;
  }
  status = ReadOpenFile(fd.get(), size, path, buffer, length);
  if (!status.ok()) {
    *length = 0;
  }
  return status;
}

// ReadNativeFile for `path` relative to the directory `dir` (see OpenRegularFile).
Status ReadNativeFileAt(int dir, const std::string& path, std::string* bytes) {
  size_t length = 0;
  Status status = ReadRegularFileAt(dir, path, bytes, &length);
  bytes->resize(length);
  return status;
}

}  // namespace

Status ReadNativeFile(const std::string& path, std::string* bytes) {
  return ReadNativeFileAt(AT_FDCWD, path, bytes);
}

DirectoryHandle::DirectoryHandle(const std::string& dir)
    : fd_(::open(PlainNative(dir).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC)) {}

DirectoryHandle::DirectoryHandle(const DirectoryHandle& parent, const std::string& relative)
    : fd_(parent.fd_ < 0
              ? -1
              : ::openat(parent.fd_, NativeText(relative).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC)) {}

DirectoryHandle::~DirectoryHandle() {
  if (fd_ >= 0) {
    ::close(fd_);
  }
}

Status DirectoryHandle::ReadFile(const std::string& relative, std::string* bytes) const {
  if (fd_ < 0) {
    bytes->clear();
    return Status::NotFound(relative + ": directory not open");
  }
  return ReadNativeFileAt(fd_, NativeText(relative), bytes);
}

Status DirectoryHandle::ReadNativeFile(const std::string& native_relative, std::string* bytes) const {
  if (fd_ < 0) {
    bytes->clear();
    return Status::NotFound(native_relative + ": directory not open");
  }
  return ReadNativeFileAt(fd_, native_relative, bytes);
}

Status DirectoryHandle::ReadFileInto(const std::string& relative, std::vector<char>* buffer, size_t* size,
                                     FileStamp* stamp) const {
  if (fd_ < 0) {
    *size = 0;
    return Status::NotFound(relative + ": directory not open");
  }
  return ReadRegularFileAt(fd_, NativeText(relative), buffer, size, stamp);
}

Status DirectoryHandle::Stat(const std::string& relative, FileStamp* stamp) const {
  if (fd_ < 0) {
    return Status::NotFound(relative + ": directory not open");
  }
  const std::string native = NativeText(relative);
  struct stat st {};
  if (::fstatat(fd_, native.c_str(), &st, 0) != 0) {
    return ErrnoStatus(errno, native);
  }
  if (!S_ISREG(st.st_mode)) {
    return Status::IOError(native + ": not a regular file");
  }
  if (static_cast<uint64_t>(st.st_size) > kMaxReadFileSize) {
    return Status::IOError(native + ": file too large");
  }
  FillStamp(st, stamp);
  return Status::OK();
}

Status ReadFile(const std::string& path, std::string* bytes) {
  const std::string native = PlainNative(path);
  Status status = ReadNativeFile(native, bytes);
  if (status.IsNotFound()) {
    if (std::optional<std::string> other = OtherNativePath(path, native)) {
      status = ReadNativeFile(*other, bytes);
    }
  }
  return status;
}

Status ReadFileInto(const std::string& path, std::vector<char>* buffer, size_t* size, FileStamp* stamp) {
  const std::string native = PlainNative(path);
  Status status = ReadRegularFileAt(AT_FDCWD, native, buffer, size, stamp);
  if (status.IsNotFound()) {
    if (std::optional<std::string> other = OtherNativePath(path, native)) {
      status = ReadRegularFileAt(AT_FDCWD, *other, buffer, size, stamp);
    }
  }
  return status;
}

std::FILE* OpenFileForReading(const std::string& path) {
  const std::string native = PlainNative(path);
  Status status;
  uint64_t size = 0;
  int fd = OpenRegularFile(AT_FDCWD, native, &status, &size);
  if (fd < 0 && status.IsNotFound()) {
    if (std::optional<std::string> other = OtherNativePath(path, native)) {
      fd = OpenRegularFile(AT_FDCWD, *other, &status, &size);
    }
  }
  if (fd < 0) {
    return nullptr;
  }
  std::FILE* file = ::fdopen(fd, "rb");
  if (file == nullptr) {
    ::close(fd);
  }
  return file;
}

}  // namespace periscans

namespace periscans {

std::unique_ptr<RandomAccessFile> RandomAccessFile::Open(const std::string& native_path, Status* status) {
  uint64_t size = 0;
  const int fd = OpenRegularFileAnySize(native_path, status, &size);
  if (fd < 0) {
    return nullptr;
  }
  return std::unique_ptr<RandomAccessFile>(new RandomAccessFile(fd, size));
}

RandomAccessFile::~RandomAccessFile() {
  ::close(fd_);
}

bool RandomAccessFile::ReadAt(uint64_t offset, void* out, size_t n) const {
  auto* p = static_cast<char*>(out);
  while (n > 0) {
    const ssize_t got = ::pread(fd_, p, n, static_cast<off_t>(offset));
    if (got < 0 && errno == EINTR) {
      continue;
    }
    if (got <= 0) {
      return false;
    }
    p += got;
    n -= static_cast<size_t>(got);
    offset += static_cast<uint64_t>(got);
  }
  return true;
}

}  // namespace periscans
