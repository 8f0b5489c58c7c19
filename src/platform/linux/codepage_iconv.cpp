// Windows-1251 <-> UTF-8 through glibc iconv. Each call opens its own conversion descriptor, so
// the functions share no state between threads.
#include <iconv.h>

#include <cerrno>
#include <cstdint>

#include "platform/codepage.h"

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

// Length of the well-formed UTF-8 sequence that starts `s` (no overlong forms, no surrogates,
// nothing above U+10FFFF), or 0 when the first byte does not start one.
size_t ValidUtf8Length(std::string_view s) {
  const auto b = [&s](size_t i) { return static_cast<unsigned char>(s[i]); };
  const auto cont = [&](size_t i) { return i < s.size() && (b(i) & 0xC0) == 0x80; };
  if (s.empty()) {
    return 0;
  }
  const unsigned char c = b(0);
  if (c < 0x80) {
    return 1;
  }
  if (c >= 0xC2 && c <= 0xDF) {
    return cont(1) ? 2 : 0;
  }
  if (c >= 0xE0 && c <= 0xEF) {
    if (!cont(1) || !cont(2)) {
      return 0;
    }
    if (c == 0xE0 && b(1) < 0xA0) {
      return 0;  // overlong
    }
    if (c == 0xED && b(1) >= 0xA0) {
      return 0;  // surrogate
    }
    return 3;
  }
  if (c >= 0xF0 && c <= 0xF4) {
    if (!cont(1) || !cont(2) || !cont(3)) {
      return 0;
    }
    if (c == 0xF0 && b(1) < 0x90) {
      return 0;  // overlong
    }
    if (c == 0xF4 && b(1) >= 0x90) {
      return 0;  // above U+10FFFF
    }
    return 4;
  }
  return 0;
}

}  // namespace

std::string Cp1251ToUtf8(std::string_view cp1251) {
  std::string out;
  out.reserve(cp1251.size() * 2);
  Converter conv("UTF-8", "CP1251");
  if (!conv.ok()) {
    // Without the converter only ASCII can be rendered faithfully.
    for (const char c : cp1251) {
      if (static_cast<unsigned char>(c) < 0x80) {
        out += c;
      } else {
        out += kReplacementUtf8;
      }
    }
    return out;
  }
  while (!cp1251.empty()) {
    if (conv.Convert(&cp1251, &out) == 0) {
      break;
    }
    // The one byte without a character (0x98) stops iconv; show it as the replacement character.
    out += kReplacementUtf8;
    cp1251.remove_prefix(1);
  }
  return out;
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
    const size_t len = ValidUtf8Length(utf8);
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
