#include "cli/json_stream.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <nlohmann/json.hpp>
#include <ostream>

#include "platform/codepage.h"
#include "platform/utf8.h"

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#include <tmmintrin.h>
#endif

namespace periscans {
namespace {

// Output is written out in pieces of about this size.
constexpr size_t kFlushSize = size_t{1} << 20;
// A piece given to Raw at least this long goes to the stream as it is, not through the buffer.
constexpr size_t kWrittenAsItIs = size_t{32} << 10;

JsonAllocationProbe g_allocationProbe = nullptr;

// How the compact dump escapes the quote, the backslash and the control characters inside a
// string. Writes at most 6 bytes at `p`; returns the end.
char* PutEscaped(char c, char* p) {
  const char* escape = nullptr;
  switch (c) {
    case '"':
      escape = "\\\"";
      break;
    case '\\':
      escape = "\\\\";
      break;
    case '\b':
      escape = "\\b";
      break;
    case '\f':
      escape = "\\f";
      break;
    case '\n':
      escape = "\\n";
      break;
    case '\r':
      escape = "\\r";
      break;
    case '\t':
      escape = "\\t";
      break;
    default:
      break;
  }
  if (escape != nullptr) {
    *p++ = escape[0];
    *p++ = escape[1];
    return p;
  }
  static constexpr char kHex[] = "0123456789abcdef";
  const auto b = static_cast<unsigned char>(c);
  for (const char e : {'\\', 'u', '0', '0', kHex[b >> 4], kHex[b & 0xF]}) {
    *p++ = e;
  }
  return p;
}

// True for a byte the dump writes as it is.
bool Unescaped(unsigned char b) {
  return b >= 0x20 && b != '"' && b != '\\';
}

// How a Windows-1251 byte appears inside a printed string: its UTF-8 form, escaped where the
// dump escapes. Eight bytes an entry, so that a byte's form is copied with one 8-byte move.
struct PrintedByte {
  char bytes[7];
  unsigned char size;
};
static_assert(sizeof(PrintedByte) == 8);

const std::array<PrintedByte, 256>& PrintedBytes() {
  static const std::array<PrintedByte, 256> table = [] {
    std::array<PrintedByte, 256> t{};
    const Cp1251Utf8Table& utf8 = Cp1251ToUtf8Table();
    for (int b = 0; b < 256; ++b) {
      PrintedByte& entry = t[static_cast<size_t>(b)];
      const char c = static_cast<char>(b);
      char* end = entry.bytes;
      if (b >= 0x80) {
        std::memcpy(entry.bytes, utf8.bytes[static_cast<size_t>(b)].data(), 4);
        end += utf8.size[static_cast<size_t>(b)];
      } else if (Unescaped(static_cast<unsigned char>(b))) {
        *end++ = c;
      } else {
        end = PutEscaped(c, entry.bytes);
      }
      entry.size = static_cast<unsigned char>(end - entry.bytes);
    }
    return t;
  }();
  return table;
}

#if defined(__x86_64__) && defined(__GNUC__)
#define PERISCANS_JSON_SSSE3 1

bool HasSsse3() {
  static const bool has = __builtin_cpu_supports("ssse3") != 0;
  return has;
}

// For the 8 Windows-1251 bytes of a block, by which of them are Cyrillic letters (bit k for byte
// k): the byte shuffle that packs their UTF-8 forms, each byte's two-byte lane reduced to its
// first byte where the byte prints as itself, and the packed length.
struct BlockShuffle {
  std::array<std::array<char, 16>, 256> order;
  std::array<unsigned char, 256> size;
};

const BlockShuffle& BlockShuffles() {
  static const BlockShuffle table = [] {
    BlockShuffle t{};
    for (int m = 0; m < 256; ++m) {
      std::array<char, 16>& order = t.order[static_cast<size_t>(m)];
      order.fill(static_cast<char>(0x80));
      size_t n = 0;
      for (int k = 0; k < 8; ++k) {
        order[n++] = static_cast<char>(2 * k);
        if ((m >> k & 1) != 0) {
          order[n++] = static_cast<char>(2 * k + 1);
        }
      }
      t.size[static_cast<size_t>(m)] = static_cast<unsigned char>(n);
    }
    return t;
  }();
  return table;
}

// Writes 8 bytes' lanes (each byte's UTF-8 form: its first byte, then its second) at `out`,
// packed by the shuffle for which of them are letters (two bytes), and moves `out` past them.
__attribute__((target("ssse3"))) inline void PutLanes(const BlockShuffle& shuffles, __m128i lanes,
                                                      unsigned letters, char*& out) {
  const __m128i order = _mm_loadu_si128(reinterpret_cast<const __m128i*>(shuffles.order[letters].data()));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_shuffle_epi8(lanes, order));
  out += shuffles.size[letters];
}

// Prints the leading blocks of `in` [0, size) (16 bytes, or 8 near the end or before a byte of
// another kind) that hold only bytes printed as they are (ASCII from the space up, but the quote
// and the backslash) and Cyrillic letters (0xC0 to 0xFF, two UTF-8 bytes: U+0410 + b - 0xC0), at
// `p`, which has room for 16 bytes more than their printed form. Stops at the first block of 8
// with another byte; returns how many bytes it took and moves `p` past what it printed.
__attribute__((target("ssse3"))) size_t PrintLettersSsse3(const char* in, size_t size, char*& p) {
  const BlockShuffle& shuffles = BlockShuffles();
  char* out = p;
  size_t i = 0;
  while (size - i >= 8) {
    const bool whole = size - i >= 16;
    const __m128i b = whole ? _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i))
                            : _mm_loadl_epi64(reinterpret_cast<const __m128i*>(in + i));
    const auto atLeast = [&b](int low) {
      return _mm_cmpeq_epi8(_mm_max_epu8(b, _mm_set1_epi8(static_cast<char>(low))), b);
    };
    const __m128i cyrillic = atLeast(0xC0);
    // Controls, the quote, the backslash, and 0x80 to 0xBF.
    const __m128i other =
        _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(_mm_min_epu8(b, _mm_set1_epi8(0x1F)), b),
                                  _mm_cmpeq_epi8(b, _mm_set1_epi8('"'))),
                     _mm_or_si128(_mm_cmpeq_epi8(b, _mm_set1_epi8('\\')),
                                  _mm_cmpeq_epi8(_mm_and_si128(b, _mm_set1_epi8(static_cast<char>(0xC0))),
                                                 _mm_set1_epi8(static_cast<char>(0x80)))));
    const auto odd = static_cast<unsigned>(_mm_movemask_epi8(other)) & (whole ? 0xFFFFu : 0xFFu);
    if ((odd & 0xFFu) != 0) {
      break;
    }
    // A letter from 0xF0 up is 0xD1 0x80 + (b - 0xF0); one below, 0xD0 0x90 + (b - 0xC0).
    const __m128i upper = atLeast(0xF0);
    const __m128i lead =
        _mm_add_epi8(_mm_set1_epi8(static_cast<char>(0xD0)), _mm_and_si128(upper, _mm_set1_epi8(1)));
    const __m128i trail =
        _mm_sub_epi8(_mm_sub_epi8(b, _mm_set1_epi8(0x30)), _mm_and_si128(upper, _mm_set1_epi8(0x40)));
    const __m128i first = _mm_or_si128(_mm_and_si128(cyrillic, lead), _mm_andnot_si128(cyrillic, b));
    const auto letters = static_cast<unsigned>(_mm_movemask_epi8(cyrillic));
    PutLanes(shuffles, _mm_unpacklo_epi8(first, trail), letters & 0xFFu, out);
    if (!whole || odd != 0) {
      i += 8;  // the second half holds another byte (or is not there)
      continue;
    }
    PutLanes(shuffles, _mm_unpackhi_epi8(first, trail), (letters >> 8) & 0xFFu, out);
    i += 16;
  }
  p = out;
  return i;
}
#endif

}  // namespace

JsonStream::JsonStream(std::ostream& out)
    : out_(&out), buf_(kFlushSize + 4096), data_(buf_.data()), capacity_(buf_.size()) {}

JsonStream::JsonStream(std::string& text) : text_(&text), used_(text.size()) {
  // The reserved room is written into directly: no byte is set twice.
  text.resize(text.capacity());
  data_ = text.data();
  capacity_ = text.size();
}

JsonStream::~JsonStream() {
  Flush();
}

void JsonStream::MakeRoom(size_t bytes) {
  if (text_ != nullptr) {
    text_->resize(std::max(2 * capacity_, used_ + bytes));
    text_->resize(text_->capacity());
    data_ = text_->data();
    capacity_ = text_->size();
  } else {
    Flush();
    if (bytes > buf_.size()) {
      buf_.resize(bytes);
      data_ = buf_.data();
      capacity_ = buf_.size();
    }
  }
}

void JsonStream::Put(char c) {
  *Room(1) = c;
  ++used_;
}

void SetJsonAllocationProbe(JsonAllocationProbe probe) {
  g_allocationProbe = probe;
}

void JsonStream::BeforeValue() {
  if (g_allocationProbe != nullptr) {
    g_allocationProbe();
  }
  if (afterKey_) {
    afterKey_ = false;
    return;
  }
  if (!empty_.empty()) {
    if (empty_.back() == 0) {
      Put(',');
    }
    empty_.back() = 0;
  }
}

void JsonStream::Open(char bracket) {
  BeforeValue();
  Put(bracket);
  empty_.push_back(1);
}

void JsonStream::Close(char bracket) {
  Put(bracket);
  empty_.pop_back();
}

void JsonStream::BeginObject() {
  Open('{');
}

void JsonStream::EndObject() {
  Close('}');
}

void JsonStream::BeginArray() {
  Open('[');
}

void JsonStream::EndArray() {
  Close(']');
}

void JsonStream::Key(std::string_view utf8) {
  // Names are short ASCII words that print as they stand; only others take String's way.
  bool plain = true;
  for (const char c : utf8) {
    const auto b = static_cast<unsigned char>(c);
    plain = plain && b < 0x80 && Unescaped(b);
  }
  if (plain) {
    BeforeValue();
    char* p = Room(utf8.size() + 3);
    *p++ = '"';
    std::memcpy(p, utf8.data(), utf8.size());
    p += utf8.size();
    *p++ = '"';
    *p++ = ':';
    used_ += utf8.size() + 3;
  } else {
    String(utf8);
    Put(':');
  }
  afterKey_ = true;
}

void JsonStream::String(std::string_view utf8) {
  BeforeValue();
  if (!IsWellFormedUtf8(utf8)) {
    // The dump's own replacement of invalid bytes, which only it knows in every detail.
    const std::string dumped =
        nlohmann::json(std::string(utf8)).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    std::memcpy(Room(dumped.size()), dumped.data(), dumped.size());
    used_ += dumped.size();
    return;
  }
  // Room for the worst case: every byte escaped as \u00XX.
  char* const begin = Room(6 * utf8.size() + 2);
  char* p = begin;
  *p++ = '"';
  for (const char c : utf8) {
    if (Unescaped(static_cast<unsigned char>(c))) {
      *p++ = c;  // bytes above 0x7F too: the text is UTF-8 already
    } else {
      p = PutEscaped(c, p);
    }
  }
  *p++ = '"';
  used_ += static_cast<size_t>(p - begin);
}

void JsonStream::StringCp1251(std::string_view cp1251) {
  BeforeValue();
  // Converted and escaped in one go. Room for the longest form of every byte,
  // and for the last entry's whole eight bytes (or a block's sixteen).
  const std::array<PrintedByte, 256>& table = PrintedBytes();
  char* const begin = Room(6 * cp1251.size() + 2 + 16);
  char* p = begin;
  *p++ = '"';
  size_t i = 0;
  while (i < cp1251.size()) {
#if defined(PERISCANS_JSON_SSSE3)
    // Words of Cyrillic and Latin letters, 8 bytes a step; a byte of another kind a table entry.
    if (cp1251.size() - i >= 8 && HasSsse3()) {
      i += PrintLettersSsse3(cp1251.data() + i, cp1251.size() - i, p);
    }
#endif
    for (const size_t stop = std::min(cp1251.size(), i + 8); i < stop; ++i) {
      const PrintedByte& printed = table[static_cast<unsigned char>(cp1251[i])];
      std::memcpy(p, &printed, sizeof printed);
      p += printed.size;
    }
  }
  *p++ = '"';
  used_ += static_cast<size_t>(p - begin);
}

void JsonStream::Number(int64_t value) {
  BeforeValue();
  char* const begin = Room(24);  // the longest int64_t, its sign included, is 20 bytes
  used_ += static_cast<size_t>(std::to_chars(begin, begin + 24, value).ptr - begin);
}

void JsonStream::Raw(std::string_view json) {
  BeforeValue();
  if (out_ != nullptr && json.size() >= kWrittenAsItIs) {
    // What the buffer holds first, then the piece itself: a large piece (an issue printed on
    // another thread) is not copied once more on its way out.
    if (used_ > 0) {
      out_->write(buf_.data(), static_cast<std::streamsize>(used_));
      used_ = 0;
    }
    out_->write(json.data(), static_cast<std::streamsize>(json.size()));
    return;
  }
  std::memcpy(Room(json.size()), json.data(), json.size());
  used_ += json.size();
}

void JsonStream::EndLine() {
  Put('\n');
  Flush();
}

void JsonStream::Flush() {
  if (text_ != nullptr) {
    text_->resize(used_);
    capacity_ = used_;  // what follows makes room again
    return;
  }
  if (used_ > 0) {
    out_->write(buf_.data(), static_cast<std::streamsize>(used_));
    used_ = 0;
  }
  out_->flush();
}

}  // namespace periscans
