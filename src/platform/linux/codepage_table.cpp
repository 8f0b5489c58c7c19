// The Windows-1251 to UTF-8 table, taken from the converter itself so that both always agree.
#include <cstring>

#include "platform/codepage.h"

namespace periscans {

const Cp1251Utf8Table& Cp1251ToUtf8Table() {
  static const Cp1251Utf8Table table = [] {
    Cp1251Utf8Table t{};
    for (int b = 0; b < 256; ++b) {
      const char byte = static_cast<char>(b);
      const std::string utf8 = Cp1251ToUtf8(std::string_view(&byte, 1));
      const size_t size = utf8.size() <= t.bytes[b].size() ? utf8.size() : 0;
      std::memcpy(t.bytes[b].data(), utf8.data(), size);
      t.size[b] = static_cast<unsigned char>(size);
    }
    return t;
  }();
  return table;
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
