#pragma once
// Hands a location to the desktop: the user's browser, mail program or file viewer.
#include <string>

namespace periscans {

class DesktopOpener {
 public:
  virtual ~DesktopOpener() = default;
  // `location` is a URL (http:, https:, file:, mailto:) or a file-system path. Never goes through
  // a shell command line. Returns false when nothing could open it; callers may ignore that.
  virtual bool Open(const std::string& location) = 0;
};

}  // namespace periscans
