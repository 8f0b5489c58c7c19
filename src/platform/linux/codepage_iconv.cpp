// Windows-1251 <-> UTF-8 through glibc iconv. Utf8ToCp1251 opens its own conversion descriptor
// per call, so calls share no state between threads; the other direction goes through the table
// made here once (codepage_table.cpp).
#include <iconv.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "platform/codepage.h"
#include "platform/utf8.h"

namespace periscans {
namespace {

constexpr std::string_view kReplacementUtf8 = "\xEF\xBF\xBD";  // U+FFFD

class Converter {
 public:
  Converter(const char* to, const char* from) : cd_(::iconv_open(to, from)) {}
  ~Converter() {
    if (ok()) {
      ::iconv_close(cd_);
    }
  }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;
  bool ok() const { return reinterpret_cast<intptr_t>(cd_) != -1; }

  // Converts as much of `in` as possible, appending to `out`; returns the errno that stopped it
  // (0 when everything was converted). `in` is advanced past what was consumed.
  int Convert(std::string_view* in, std::string* out) {
    char buf[1024];
    // iconv's interface takes a non-const input pointer but never writes through it.
    char* src = const_cast<char*>(in->data());
    size_t src_left = in->size();
    int err = 0;
    while (src_left > 0) {
      char* dst = buf;
      size_t dst_left = sizeof buf;
      const size_t r = ::iconv(cd_, &src, &src_left, &dst, &dst_left);
      out->append(buf, static_cast<size_t>(dst - buf));
      if (r == static_cast<size_t>(-1)) {
        if (errno == E2BIG) {
          continue;
        }
        err = errno;
        break;
      }
    }
    *in = in->substr(in->size() - src_left);
    return err;
  }

 private:
  iconv_t cd_;
};

}  // namespace

const Cp1251Utf8Table& Cp1251ToUtf8Table() {
  // Taken from the converter once, so that the table and the code page's definition agree.
  static const Cp1251Utf8Table table = [] {
    Cp1251Utf8Table t{};
    Converter conv("UTF-8", "CP1251");
    for (int b = 0; b < 256; ++b) {
      const char byte = static_cast<char>(b);
      std::string utf8;
      if (b < 0x80) {
        utf8 = std::string(1, byte);
      } else if (conv.ok()) {
        std::string_view in(&byte, 1);
        // The one byte without a character (0x98) stops iconv; it shows as the replacement
        // character.
        if (conv.Convert(&in, &utf8) != 0 || utf8.empty()) {
          utf8 = kReplacementUtf8;
        }
      } else {
        // Without the converter only ASCII can be rendered faithfully.
        utf8 = kReplacementUtf8;
      }
      const size_t size = utf8.size() <= t.bytes[b].size() ? utf8.size() : 0;
      std::memcpy(t.bytes[b].data(), utf8.data(), size);
      t.size[b] = static_cast<unsigned char>(size);
    }
    return t;
  }();
  return table;
}

std::string Utf8ToCp1251(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  Converter conv("CP1251", "UTF-8");
  while (!utf8.empty()) {
    if (conv.ok()) {
      if (conv.Convert(&utf8, &out) == 0) {
        break;
      }
      if (utf8.empty()) {
        break;
      }
    } else if (static_cast<unsigned char>(utf8.front()) < 0x80) {
      out += utf8.front();
      utf8.remove_prefix(1);
      continue;
    }
    // Either a character the code page lacks (skip the whole sequence) or an invalid byte (skip
    // that byte alone); both become "?".
    const size_t len = Utf8SequenceLength(utf8);
    out += '?';
    utf8.remove_prefix(len == 0 ? 1 : len);
  }
  return out;
}

bool FitsCp1251(std::string_view utf8) {
  // Every Windows-1251 byte but 0x98 has a character, and those come back as themselves; a
  // character the code page lacks comes back as "?" and so differs.
  return Cp1251ToUtf8(Utf8ToCp1251(utf8)) == utf8;
}

}  // namespace periscans
