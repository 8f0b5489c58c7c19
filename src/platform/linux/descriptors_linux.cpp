#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/descriptors.h"

namespace periscans {

bool OutOfFileDescriptors() {
  // The root folder is always there to be opened; only a lack of descriptors stops that.
  const int fd = ::open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    return errno == EMFILE || errno == ENFILE;
  }
  ::close(fd);
  return false;
}

}  // namespace periscans
