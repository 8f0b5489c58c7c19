#pragma once
#include <string>

namespace periscans {

class Clipboard {
 public:
  virtual ~Clipboard() = default;
  // Puts `text` (UTF-8) on the clipboard; false when that failed. GUI thread only.
  virtual bool SetText(const std::string& text) = 0;
};

}  // namespace periscans
