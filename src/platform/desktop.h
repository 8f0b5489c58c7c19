#pragma once
// Hands a location to the desktop: the user's browser, mail program or file viewer.
#include <string>
#include <string_view>

namespace periscans {

class DesktopOpener {
 public:
  virtual ~DesktopOpener() = default;
  // `location` is Windows-1251 text, like every text inside the program: a URL (see
  // IsUrlLocation) or a path, which reaches the desktop as the file it resolves to (ResolvePath,
  // platform/fs.h). Never goes through a shell command line. Returns false when nothing could open
  // it; callers may ignore that.
  virtual bool Open(const std::string& location) = 0;
};

// True when `location` is handed over as a URL (it starts with http:, https:, file: or mailto:, in
// any case) rather than as a path.
bool IsUrlLocation(std::string_view location);

}  // namespace periscans
