/*
 * Lower-cases Windows-1251 or ASCII bytes through the platform helpers, in place or as a copy, and
 * replaces substrings by building a second string.
 */
#include "core/text.h"

#include "platform/ascii.h"
#include "platform/cp1251_case.h"

namespace periscans {

unsigned char LowerCp1251(unsigned char c) {
  return LowerCp1251Byte(c);
}

void LowerCp1251InPlace(std::string& text) {
  for (char& c : text) {
    c = static_cast<char>(LowerCp1251Byte(static_cast<unsigned char>(c)));
  }
}

std::string LowerCp1251Copy(std::string_view text) {
  return LowerCp1251String(text);
}

void LowerAsciiInPlace(std::string& text) {
  for (char& c : text) {
    c = LowerAsciiChar(c);
  }
}

std::string LowerAsciiCopy(std::string_view text) {
  return LowerAsciiString(text);
}

void ReplaceAll(std::string& text, std::string_view from, std::string_view to) {
  // An empty `from` matches at every position without moving `start`, so the loop below would
  // never end.
  if (from.empty()) {
    return;
  }
  std::string out;
  size_t start = 0;
  for (size_t pos = text.find(from); pos != std::string::npos; pos = text.find(from, start)) {
    out.append(text, start, pos - start);
    out.append(to);
    // Resumes behind the match in the old text, so inserted bytes are not matched again: "aaa"
    // with "aa" to "a" gives "aa".
    start = pos + from.size();
  }
  // Still zero only when nothing matched, since a match moves it at least one byte.
  if (start == 0) {
    return;
  }
  out.append(text, start, std::string::npos);
  text.swap(out);
}

}  // namespace periscans
