#pragma once
// ASCII-only case folding for names the platform compares without regard to case (registry key
// and value names, file names). Bytes outside A-Z are left alone. Pure, thread-safe.
#include <string>
#include <string_view>

namespace periscans {

inline char LowerAsciiChar(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

inline std::string LowerAsciiString(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    c = LowerAsciiChar(c);
  }
  return out;
}

inline bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) {
    return false;
  }
  for (size_t i = 0; i < a.size(); ++i) {
    if (LowerAsciiChar(a[i]) != LowerAsciiChar(b[i])) {
      return false;
    }
  }
  return true;
}

}  // namespace periscans
