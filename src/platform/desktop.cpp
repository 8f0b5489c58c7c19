#include "platform/desktop.h"

#include "platform/ascii.h"

namespace periscans {

bool IsUrlLocation(std::string_view location) {
  for (const std::string_view scheme : {"http:", "https:", "file:", "mailto:"}) {
    if (location.size() >= scheme.size() &&
        EqualsIgnoringAsciiCase(location.substr(0, scheme.size()), scheme)) {
      return true;
    }
  }
  return false;
}

}  // namespace periscans
