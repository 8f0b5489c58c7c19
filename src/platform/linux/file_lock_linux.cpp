/*
 * Holds an exclusive flock on a sibling file, "<path>.lock", from construction to destruction. One
 * constructor resolves the path and waits for the lock; the other takes a native path and gives up
 * at once when the lock is held. Failure shows only in status_, so a caller has to check it before
 * relying on the lock.
 */
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/file_lock.h"
#include "platform/fs.h"

namespace periscans {

FileLock::FileLock(const std::string& path) {
  const std::string lock = ResolvePath(path).native + ".lock";
  fd_ = ::open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (fd_ < 0) {
    status_ = Status::IOError(lock + ": " + std::strerror(errno));
    return;
  }
  while (::flock(fd_, LOCK_EX) != 0) {
    if (errno != EINTR) {
      status_ = Status::IOError(lock + ": " + std::strerror(errno));
      ::close(fd_);
      // Keeps the destructor from closing a number that may by then belong to another file.
      fd_ = -1;
      return;
    }
  }
}

FileLock::FileLock(const std::string& native_path, NoWait /*unused*/) {
  const std::string lock = native_path + ".lock";
  fd_ = ::open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (fd_ < 0) {
    status_ = Status::IOError(lock + ": " + std::strerror(errno));
    return;
  }
  while (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
    if (errno != EINTR) {
      // Tells a lock held elsewhere from a real error, and reads errno before close can change it.
      busy_ = errno == EWOULDBLOCK;
      status_ = Status::IOError(lock + ": " +
                                (busy_ ? std::string("held by another writer") : std::strerror(errno)));
      ::close(fd_);
      fd_ = -1;
      return;
    }
  }
}

FileLock::~FileLock() {
  if (fd_ >= 0) {
    ::close(fd_);  // releases the lock
  }
}

}  // namespace periscans
