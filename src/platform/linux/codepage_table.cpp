// Windows-1251 to UTF-8 through the 256-entry table (made in codepage_iconv.cpp): no converter is
// opened per call.
#include <cstring>

#include "platform/codepage.h"

namespace periscans {

std::string Cp1251ToUtf8(std::string_view cp1251) {
  std::string out;
  AppendCp1251AsUtf8(cp1251, &out);
  return out;
}

void AppendCp1251AsUtf8(std::string_view cp1251, std::string* out) {
  const Cp1251Utf8Table& table = Cp1251ToUtf8Table();
  const size_t start = out->size();
  out->resize(start + cp1251.size() * 3);
  char* p = out->data() + start;
  for (const char c : cp1251) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x80) {
      *p++ = c;
    } else {
      std::memcpy(p, table.bytes[b].data(), 4);
      p += table.size[b];
    }
  }
  out->resize(static_cast<size_t>(p - out->data()));
}

}  // namespace periscans
