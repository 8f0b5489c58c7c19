#pragma once
#include <string>

namespace periscans {

class Clipboard {
 public:
  virtual ~Clipboard() = default;
  // Puts `text` (Windows-1251, like every text inside the program) on the clipboard; false when
  // that failed. GUI thread only.
  virtual bool SetText(const std::string& text) = 0;
};

}  // namespace periscans
