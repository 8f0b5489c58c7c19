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
  // Releases the lock.
  ~FileLock();
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

  bool held() const { return fd_ >= 0; }
  const Status& status() const { return status_; }

 private:
  int fd_ = -1;
  Status status_;
};

}  // namespace periscans
