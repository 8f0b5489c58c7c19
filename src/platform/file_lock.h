#pragma once
// An exclusive lock beside a file that several processes read, change and replace (the
// favourites file of two windows run in one folder). The lock is taken on "<path>.lock" (created
// when missing, never removed), not on the file itself, which is replaced by a rename on every
// write. Advisory: only writers that take the same lock wait for each other.
//
// Threads: any thread; one object is used by one thread.
#include <string>

#include "platform/status.h"

namespace periscans {

class FileLock {
 public:
  // Waits for the exclusive lock of `path` (Windows-1251, resolved like every path handed to the
  // file-system layer). `status()` tells why it is not held: a folder that cannot hold the lock
  // file (missing, read-only) cannot hold the file's replacement either.
  explicit FileLock(const std::string& path);
  // Tries once, without waiting, for the exclusive lock of `native_path` (the file system's own
  // bytes, no resolution): "<native_path>.lock" is created when missing. Not held when another
  // lock of it is held, in this process or another (`busy()`), or when the lock file cannot be
  // made (`status()`).
  struct NoWait {};
  FileLock(const std::string& native_path, NoWait);
  // Releases the lock.
  ~FileLock();
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

  bool held() const { return fd_ >= 0; }
  const Status& status() const { return status_; }
  // A NoWait lock that another holder kept from being taken.
  bool busy() const { return busy_; }

 private:
  int fd_ = -1;
  Status status_;
  bool busy_ = false;
};

}  // namespace periscans
