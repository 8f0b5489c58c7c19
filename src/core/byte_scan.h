#pragma once
// Byte searches for the contents-page parser: the few bytes it looks for in a line are mostly near,
// where a library call costs more than the search, and lines can be huge. Everything here is
// inline, so that the parser's loops keep the searches in their registers. Pure functions, any
// thread.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace periscans::byte_scan {

// The contents pages are scanned line by line for a few tag texts. Looking for the one byte that
// every text of a kind shares ("<" for the openers, "/" for the closers) and checking its
// neighbours keeps each line to a single pass, which matters on large collections.
inline bool HasAt(std::string_view s, size_t pos, std::string_view what) {
  return s.size() >= pos + what.size() && std::memcmp(s.data() + pos, what.data(), what.size()) == 0;
}

inline constexpr uint64_t kOnes = 0x0101010101010101ULL;
inline constexpr uint64_t kHighs = 0x8080808080808080ULL;

inline uint64_t Load8(const char* p) {
  uint64_t v = 0;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// A word whose high bit is set in (at least) the lowest byte of `word` that equals the byte
// repeated in `pattern`; 0 when no byte does. Bits above the lowest match may be wrong.
inline uint64_t ByteMatches(uint64_t word, uint64_t pattern) {
  const uint64_t v = word ^ pattern;
  return (v - kOnes) & ~v & kHighs;
}

// The first `c` at or after `from`, or npos. What the parser looks for is mostly a few bytes
// away, where a library call costs more than the search: eight bytes at a time in a register
// first, memchr for whatever lies beyond a short stretch, so that a huge line is still crossed
// quickly.
[[gnu::always_inline]] inline size_t FindByte(std::string_view s, size_t from, char c) {
  constexpr size_t kNear = 64;
  const size_t size = s.size();
  if (from >= size) {
    return std::string_view::npos;
  }
  size_t p = from;
#if defined(__SSE2__)
  // Sixteen bytes a step all the way: as fast as a library call over long stretches and far
  // cheaper over the short ones.
  const __m128i wanted = _mm_set1_epi8(c);
  for (; p + 16 <= size; p += 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s.data() + p));
    const auto hits = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, wanted)));
    if (hits != 0) {
      return p + static_cast<size_t>(std::countr_zero(hits));
    }
  }
#endif
  const size_t near = size - p > kNear ? p + kNear : size;
  if constexpr (std::endian::native == std::endian::little) {
    const uint64_t pattern = kOnes * static_cast<unsigned char>(c);
    for (; p + 8 <= near; p += 8) {
      const uint64_t hits = ByteMatches(Load8(s.data() + p), pattern);
      if (hits != 0) {
        return p + static_cast<size_t>(std::countr_zero(hits)) / 8;
      }
    }
  }
  for (; p < near; ++p) {
    if (s[p] == c) {
      return p;
    }
  }
  if (near >= size) {
    return std::string_view::npos;
  }
  const void* hit = std::memchr(s.data() + near, c, size - near);
  return hit == nullptr ? std::string_view::npos
                        : static_cast<size_t>(static_cast<const char*>(hit) - s.data());
}

// True when `text` holds two spaces in a row.
inline bool HasSpaceRun(std::string_view text) {
  size_t p = 0;
  if constexpr (std::endian::native == std::endian::little) {
    // Each byte's match and its right neighbour's, eight pairs at a time. Only whether any pair
    // matches is asked, and a wrong high bit can only sit above a true match.
    const uint64_t spaces = kOnes * static_cast<unsigned char>(' ');
    for (; p + 9 <= text.size(); p += 8) {
      const uint64_t v = Load8(text.data() + p) ^ spaces;
      const uint64_t w = Load8(text.data() + p + 1) ^ spaces;
      if ((((v | w) - kOnes) & ~(v | w) & kHighs) != 0) {
        return true;
      }
    }
  }
  for (; p + 1 < text.size(); ++p) {
    if (text[p] == ' ' && text[p + 1] == ' ') {
      return true;
    }
  }
  return false;
}

}  // namespace periscans::byte_scan
