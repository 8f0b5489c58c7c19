#include "core/text_scanner.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <utility>

#include "core/line_treatment.h"
#include "core/text.h"
#include "platform/fs.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#define PERISCANS_SSSE3_DISPATCH 1
#include <immintrin.h>
#include <tmmintrin.h>
#endif

namespace periscans {
namespace {

constexpr size_t kNone = std::string::npos;

std::array<unsigned char, 256> MakeFoldTable() {
  std::array<unsigned char, 256> t{};
  for (int c = 0; c < 256; ++c) {
    t[c] = LowerCp1251(static_cast<unsigned char>(c));
  }
  return t;
}
const std::array<unsigned char, 256> kFold = MakeFoldTable();

inline unsigned char U(char c) {
  return static_cast<unsigned char>(c);
}

// The first of the places i + k, for the bits k set in `mask` from the lowest up, that `joins`
// accepts; kNone when it accepts none.
template <typename Joins>
inline size_t FirstJoin(unsigned mask, size_t i, Joins& joins) {
  while (mask != 0) {
    const size_t x = i + static_cast<size_t>(__builtin_ctz(mask));
    if (joins(x)) {
      return x;
    }
    mask &= mask - 1;
  }
  return kNone;
}

#if defined(PERISCANS_SSSE3_DISPATCH)
bool HasSsse3() {
  static const bool has = __builtin_cpu_supports("ssse3") != 0;
  return has;
}

// Looks through [i, end) 16 bytes at a time for a "<" whose previous byte belongs to the set given
// by `nibbles` (see TextScanner::cutNibbles_), tested for all 16 at once with byte shuffles; calls
// `joins` for each such "<" and returns the first it accepts. Leaves `i` where the 16-byte steps
// stopped (fewer than 16 bytes left) when none is accepted. `i` must be at least 1.
template <typename Joins>
__attribute__((target("ssse3"))) size_t ScanCutsSsse3(const char* bytes, size_t& i, size_t end,
                                                      const unsigned char* nibbles, Joins joins) {
  const __m128i lowA = _mm_loadu_si128(reinterpret_cast<const __m128i*>(nibbles));
  const __m128i lowB = _mm_loadu_si128(reinterpret_cast<const __m128i*>(nibbles + 16));
  const __m128i highBit = _mm_setr_epi8(1, 2, 4, 8, 16, 32, 64, -128, 1, 2, 4, 8, 16, 32, 64, -128);
  const __m128i nibble = _mm_set1_epi8(0x0F);
  const __m128i zero = _mm_setzero_si128();
  const __m128i lt = _mm_set1_epi8('<');
  // Without a branch on the "<" alone: they are in about every other block, too irregular to guess.
  while (i + 16 <= end) {
    const __m128i cur = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
    const __m128i prev = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i - 1));
    const __m128i lo = _mm_and_si128(prev, nibble);
    const __m128i hi = _mm_and_si128(_mm_srli_epi16(prev, 4), nibble);
    const __m128i high = _mm_cmplt_epi8(prev, zero);  // bytes from 0x80 up take the second table
    const __m128i bits = _mm_or_si128(_mm_and_si128(high, _mm_shuffle_epi8(lowB, lo)),
                                      _mm_andnot_si128(high, _mm_shuffle_epi8(lowA, lo)));
    const __m128i out = _mm_cmpeq_epi8(_mm_and_si128(bits, _mm_shuffle_epi8(highBit, hi)), zero);
    const unsigned mask =
        static_cast<unsigned>(_mm_movemask_epi8(_mm_andnot_si128(out, _mm_cmpeq_epi8(cur, lt))));
    if (const size_t x = FirstJoin(mask, i, joins); x != kNone) {
      return x;
    }
    i += 16;
  }
  return kNone;
}

bool HasAvx2() {
  static const bool has = __builtin_cpu_supports("avx2") != 0;
  return has;
}

// ScanCutsSsse3 with 32 bytes a step (the byte shuffles work in each 16-byte half, so both halves
// get the same tables).
template <typename Joins>
__attribute__((target("avx2"))) size_t ScanCutsAvx2(const char* bytes, size_t& i, size_t end,
                                                    const unsigned char* nibbles, Joins joins) {
  const __m256i lowA =
      _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(nibbles)));
  const __m256i lowB =
      _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(nibbles + 16)));
  const __m256i highBit = _mm256_setr_epi8(1, 2, 4, 8, 16, 32, 64, -128, 1, 2, 4, 8, 16, 32, 64, -128, 1, 2,
                                           4, 8, 16, 32, 64, -128, 1, 2, 4, 8, 16, 32, 64, -128);
  const __m256i nibble = _mm256_set1_epi8(0x0F);
  const __m256i zero = _mm256_setzero_si256();
  const __m256i lt = _mm256_set1_epi8('<');
  while (i + 32 <= end) {
    const __m256i cur = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + i));
    const __m256i prev = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + i - 1));
    const __m256i lo = _mm256_and_si256(prev, nibble);
    const __m256i hi = _mm256_and_si256(_mm256_srli_epi16(prev, 4), nibble);
    // Bytes from 0x80 up (top bit set) take the second table.
    const __m256i bits =
        _mm256_blendv_epi8(_mm256_shuffle_epi8(lowA, lo), _mm256_shuffle_epi8(lowB, lo), prev);
    const __m256i out = _mm256_cmpeq_epi8(_mm256_and_si256(bits, _mm256_shuffle_epi8(highBit, hi)), zero);
    const auto mask =
        static_cast<unsigned>(_mm256_movemask_epi8(_mm256_andnot_si256(out, _mm256_cmpeq_epi8(cur, lt))));
    if (const size_t x = FirstJoin(mask, i, joins); x != kNone) {
      return x;
    }
    i += 32;
  }
  return kNone;
}

// The candidate loop of TextScanner::Find with 32 bytes a step: places where the bytes `last`
// apart read as the phrase's first and last byte, each checked with `equal`. Leaves `i` where
// the steps stopped when none is accepted.
template <typename Equal>
__attribute__((target("avx2"))) size_t FindPairAvx2(const char* text, size_t& i, size_t end, size_t last,
                                                    const unsigned char* first_bytes,
                                                    const unsigned char* last_bytes, Equal equal) {
  const __m256i f0 = _mm256_set1_epi8(static_cast<char>(first_bytes[0]));
  const __m256i f1 = _mm256_set1_epi8(static_cast<char>(first_bytes[1]));
  const __m256i l0 = _mm256_set1_epi8(static_cast<char>(last_bytes[0]));
  const __m256i l1 = _mm256_set1_epi8(static_cast<char>(last_bytes[1]));
  while (i + last + 32 <= end) {
    const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(text + i));
    const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(text + i + last));
    const __m256i hit = _mm256_and_si256(_mm256_or_si256(_mm256_cmpeq_epi8(a, f0), _mm256_cmpeq_epi8(a, f1)),
                                         _mm256_or_si256(_mm256_cmpeq_epi8(b, l0), _mm256_cmpeq_epi8(b, l1)));
    auto mask = static_cast<unsigned>(_mm256_movemask_epi8(hit));
    while (mask != 0) {
      const size_t k = static_cast<size_t>(__builtin_ctz(mask));
      if (equal(text + i + k)) {
        return i + k;
      }
      mask &= mask - 1;
    }
    i += 32;
  }
  return kNone;
}

// FindEither below with 64 bytes a step.
__attribute__((target("avx2"))) size_t FindEitherAvx2(const char* bytes, size_t i, size_t end,
                                                      unsigned char b0, unsigned char b1) {
  const __m256i v0 = _mm256_set1_epi8(static_cast<char>(b0));
  const __m256i v1 = _mm256_set1_epi8(static_cast<char>(b1));
  while (i + 64 <= end) {
    const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + i));
    const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + i + 32));
    const __m256i ha = _mm256_or_si256(_mm256_cmpeq_epi8(a, v0), _mm256_cmpeq_epi8(a, v1));
    const __m256i hb = _mm256_or_si256(_mm256_cmpeq_epi8(b, v0), _mm256_cmpeq_epi8(b, v1));
    if (_mm256_testz_si256(_mm256_or_si256(ha, hb), _mm256_or_si256(ha, hb)) == 0) {
      const auto ma = static_cast<unsigned>(_mm256_movemask_epi8(ha));
      if (ma != 0) {
        return i + static_cast<size_t>(__builtin_ctz(ma));
      }
      return i + 32 + static_cast<size_t>(__builtin_ctz(static_cast<unsigned>(_mm256_movemask_epi8(hb))));
    }
    i += 64;
  }
  for (; i < end; ++i) {
    if (U(bytes[i]) == b0 || U(bytes[i]) == b1) {
      return i;
    }
  }
  return kNone;
}
#endif

// The first place in [i, end) that holds `b0` or `b1`; kNone when none does.
size_t FindEither(const char* bytes, size_t i, size_t end, unsigned char b0, unsigned char b1) {
  if (i >= end) {
    return kNone;
  }
  if (b0 == b1) {
    const void* at = std::memchr(bytes + i, b0, end - i);
    return at == nullptr ? kNone : static_cast<size_t>(static_cast<const char*>(at) - bytes);
  }
#if defined(PERISCANS_SSSE3_DISPATCH)
  if (HasAvx2()) {
    return FindEitherAvx2(bytes, i, end, b0, b1);
  }
#endif
#if defined(__SSE2__)
  const __m128i v0 = _mm_set1_epi8(static_cast<char>(b0));
  const __m128i v1 = _mm_set1_epi8(static_cast<char>(b1));
  while (i + 32 <= end) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i + 16));
    const auto m =
        static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(a, v0), _mm_cmpeq_epi8(a, v1)))) |
        (static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(b, v0), _mm_cmpeq_epi8(b, v1))))
         << 16);
    if (m != 0) {
      return i + static_cast<size_t>(__builtin_ctz(m));
    }
    i += 32;
  }
#endif
  for (; i < end; ++i) {
    if (U(bytes[i]) == b0 || U(bytes[i]) == b1) {
      return i;
    }
  }
  return kNone;
}

// Just after the last "<" or ">" in [from, at); kNone when there is none.
size_t AfterLastAngle(const char* bytes, size_t from, size_t at) {
  size_t i = at;
#if defined(__SSE2__)
  const __m128i lt = _mm_set1_epi8('<');
  const __m128i gt = _mm_set1_epi8('>');
  while (i - from >= 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i - 16));
    const auto mask =
        static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, lt), _mm_cmpeq_epi8(v, gt))));
    if (mask != 0) {
      return i - 16 + static_cast<size_t>(31 - __builtin_clz(mask)) + 1;
    }
    i -= 16;
  }
#endif
  for (; i > from; --i) {
    if (bytes[i - 1] == '<' || bytes[i - 1] == '>') {
      return i;
    }
  }
  return kNone;
}

// Just after the last line break in [from, at); `from` when there is none.
size_t LineStart(const char* bytes, size_t from, size_t at) {
  size_t i = at;
#if defined(__SSE2__)
  const __m128i cr = _mm_set1_epi8('\r');
  const __m128i lf = _mm_set1_epi8('\n');
  while (i - from >= 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i - 16));
    const auto mask =
        static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, cr), _mm_cmpeq_epi8(v, lf))));
    if (mask != 0) {
      return i - 16 + static_cast<size_t>(31 - __builtin_clz(mask)) + 1;
    }
    i -= 16;
  }
#endif
  while (i > from && !IsLineBreak(bytes[i - 1])) {
    --i;
  }
  return i;
}

// Whether `b` is frequent in article pages (Windows-1251 HTML): a space, the bytes of tags and
// attributes, the commonest Latin and Cyrillic letters. A phrase that begins with any other
// byte is looked for by that byte alone. The list needs only to be roughly right: a byte that
// turns out frequent in a file sends that file back to the usual search (see WholeMatches).
bool FrequentInArticles(unsigned char b) {
  static constexpr std::string_view kFrequent =
      " <>/=\"abcdefghilmnoprstu"
      "\xEE\xE5\xE0\xE8\xED\xF2\xF1\xF0\xE2\xEB\xEA\xEC\xE4\xEF";  // о е а и н т с р в л к м д п
  return kFrequent.find(static_cast<char>(b)) != std::string_view::npos;
}

}  // namespace

TextScanner::TextScanner(SearchQuery query, size_t pieceSize)
    : query_(std::move(query)), piece_(std::max<size_t>(pieceSize, 1)) {
  const std::string& p = query_.phrase;
  // No line holds a line break, and a lower-cased line holds no capital letter.
  if (p.find_first_of("\r\n") != kNone) {
    impossible_ = true;
  }
  if (!query_.matchCase) {
    for (char c : p) {
      if (kFold[U(c)] != U(c)) {
        impossible_ = true;
      }
    }
  }
  if (p.empty() || impossible_) {
    return;
  }
  auto reads = [this](int b, unsigned char c) { return query_.matchCase ? b == c : kFold[b] == c; };
  auto sources = [&](unsigned char c, unsigned char* out) {
    int n = 0;
    for (int b = 0; b < 256 && n < 2; ++b) {
      if (reads(b, c)) {
        out[n++] = static_cast<unsigned char>(b);
      }
    }
    if (n == 1) {
      out[1] = out[0];
    }
  };
  sources(U(p.front()), first_);
  sources(U(p.back()), last_);
  rareFirst_ = !FrequentInArticles(first_[0]) && !FrequentInArticles(first_[1]);
  for (size_t k = 1; k < p.size(); ++k) {
    for (int b = 0; b < 256; ++b) {
      if (reads(b, U(p[k - 1]))) {
        prefixEnds_[b].push_back(static_cast<uint32_t>(k));
        endsPrefix_[b] = true;
        const int high = b >> 4;
        cutNibbles_[(high < 8 ? 0 : 16) + (b & 0x0F)] |= static_cast<unsigned char>(1u << (high & 7));
      }
    }
  }
}

size_t TextScanner::Find(const char* text, size_t from, size_t end) const {
  const std::string& p = query_.phrase;
  const size_t m = p.size();
  if (m == 0) {
    return from < end ? from : kNone;
  }
  if (from >= end || end - from < m) {
    return kNone;
  }
  const bool fold = !query_.matchCase;
  auto equal = [&](const char* at) {
    if (!fold) {
      return std::memcmp(at, p.data(), m) == 0;
    }
    for (size_t k = 0; k < m; ++k) {
      if (kFold[U(at[k])] != U(p[k])) {
        return false;
      }
    }
    return true;
  };
  size_t i = from;
#if defined(PERISCANS_SSSE3_DISPATCH)
  if (HasAvx2()) {
    if (const size_t x = FindPairAvx2(text, i, end, m - 1, first_, last_, equal); x != kNone) {
      return x;
    }
  }
#endif
#if defined(__SSE2__)
  // Candidates are the places where both the first and the last byte fit; only those are compared.
  const size_t lastOffset = m - 1;
  const __m128i f0 = _mm_set1_epi8(static_cast<char>(first_[0]));
  const __m128i f1 = _mm_set1_epi8(static_cast<char>(first_[1]));
  const __m128i l0 = _mm_set1_epi8(static_cast<char>(last_[0]));
  const __m128i l1 = _mm_set1_epi8(static_cast<char>(last_[1]));
  while (i + lastOffset + 16 <= end) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i + lastOffset));
    const __m128i hit = _mm_and_si128(_mm_or_si128(_mm_cmpeq_epi8(a, f0), _mm_cmpeq_epi8(a, f1)),
                                      _mm_or_si128(_mm_cmpeq_epi8(b, l0), _mm_cmpeq_epi8(b, l1)));
    unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(hit));
    while (mask != 0) {
      const size_t k = static_cast<size_t>(__builtin_ctz(mask));
      if (equal(text + i + k)) {
        return i + k;
      }
      mask &= mask - 1;
    }
    i += 16;
  }
#endif
  for (; i + m <= end; ++i) {
    const unsigned char c = U(text[i]);
    if ((c == first_[0] || c == first_[1]) && equal(text + i)) {
      return i;
    }
  }
  return kNone;
}

// [from, end) is a run of kept lines, each followed by "\n"; `from` is the start of one.
size_t TextScanner::MatchSegmentsAt(const char* text, size_t from, size_t end) const {
  const size_t m = query_.phrase.size();
  while (from < end) {
    const size_t pos = Find(text, from, end);
    if (pos == kNone || !query_.wholeWord) {
      return pos;
    }
    // The "\n" around a line reads as a separator, as the edge of the line would.
    const bool before = pos == 0 || U(text[pos - 1]) < kWordByte;
    const bool after = U(text[pos + m]) < kWordByte;
    if (before && after) {
      return pos;
    }
    // Only a line's first occurrence counts: go on with the next line.
    const void* lf = std::memchr(text + pos + m, '\n', end - (pos + m));
    if (lf == nullptr) {
      return kNone;
    }
    from = static_cast<size_t>(static_cast<const char*>(lf) - text) + 1;
  }
  return kNone;
}

class TextScanner::Stripper {
 public:
  Stripper(const TextScanner& scanner, Scratch& scratch) : scanner_(scanner), text_(scratch.text) {}

  // Strips the next piece of the file; true when a finished line matched.
  bool Feed(const char* p, size_t n) {
    if (text_.size() < st_.out + n + kStripSlack) {
      text_.resize(st_.out + n + kStripSlack);
    }
    StripTags(p, p + n, text_.data(), st_);
    if (scanner_.MatchSegments(text_.data(), 0, st_.lineStart)) {
      return true;
    }
    // Keep only the unfinished line.
    const size_t keep = st_.out - st_.lineStart;
    std::memmove(text_.data(), text_.data() + st_.lineStart, keep);
    if (st_.gtCut != kNone) {
      st_.gtCut -= st_.lineStart;
    }
    st_.out = keep;
    st_.lineStart = 0;
    return false;
  }

  // The last line, which has no line break after it.
  bool Finish() {
    if (text_.size() < st_.out + kStripSlack) {
      text_.resize(st_.out + kStripSlack);
    }
    st_.EndLine(text_.data());
    return scanner_.MatchSegments(text_.data(), 0, st_.lineStart);
  }

 private:
  const TextScanner& scanner_;
  std::vector<char>& text_;
  TagStripState st_;
};

// The first "<" in [start, end) that has, right before it and after `from`, a beginning of the
// phrase (at least one byte, not all of it): a place where cutting its tag can join the phrase.
size_t TextScanner::NextCutCandidate(const char* bytes, size_t from, size_t start, size_t end) const {
  auto joins = [&](size_t x) {
    const unsigned char before = U(bytes[x - 1]);
    if (!endsPrefix_[before]) {
      return false;
    }
    for (const uint32_t k : prefixEnds_[before]) {
      if (k > x - from) {
        break;
      }
      const char* at = bytes + x - k;
      bool equal = true;
      for (size_t q = 0; q < k && equal; ++q) {
        equal = query_.matchCase ? at[q] == query_.phrase[q] : kFold[U(at[q])] == U(query_.phrase[q]);
      }
      if (equal) {
        return true;
      }
    }
    return false;
  };
  size_t i = std::max(start, from + 1);  // a "<" at `from` has nothing before it on its line
#if defined(PERISCANS_SSSE3_DISPATCH)
  if (HasAvx2()) {
    const size_t x = ScanCutsAvx2(bytes, i, end, cutNibbles_.data(), joins);
    if (x != kNone) {
      return x;
    }
  }
  if (HasSsse3()) {
    const size_t x = ScanCutsSsse3(bytes, i, end, cutNibbles_.data(), joins);
    if (x != kNone) {
      return x;
    }
  }
#endif
#if defined(__SSE2__)
  const __m128i lt = _mm_set1_epi8('<');
  while (i + 16 <= end) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
    const unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, lt)));
    if (const size_t x = FirstJoin(mask, i, joins); x != kNone) {
      return x;
    }
    i += 16;
  }
#endif
  for (; i < end; ++i) {
    if (bytes[i] == '<' && joins(i)) {
      return i;
    }
  }
  return kNone;
}

// Every place NextCutCandidate and Find give begins with a byte that reads as the phrase's first:
// the phrase itself, or a beginning of it that a "<" follows. Looks at the bytes in [from, end)
// that read so, in turn, and sets `place` to the first that begins a place (kNone: none does).
// False, with nothing decided, once the byte turns out too frequent for this to pay: `seen`
// counts the bytes looked at so far in the file.
bool TextScanner::NextRarePlace(const char* bytes, size_t from, size_t end, size_t& seen,
                                size_t& place) const {
  // Checking a byte costs about as much as a byte search over this many bytes.
  constexpr size_t kDense = 32;
  constexpr size_t kTrial = 64;
  const std::string& p = query_.phrase;
  const size_t m = p.size();
  const bool fold = !query_.matchCase;
  for (size_t s = FindEither(bytes, from, end, first_[0], first_[1]); s != kNone;
       s = FindEither(bytes, s + 1, end, first_[0], first_[1])) {
    if (++seen > kTrial + s / kDense) {
      return false;
    }
    size_t k = 1;
    for (; k < m && s + k < end; ++k) {
      const unsigned char c = U(bytes[s + k]);
      if (c == '<' || (fold ? kFold[c] : c) != U(p[k])) {
        break;
      }
    }
    // The whole phrase, or a beginning of it (k bytes) before a "<".
    if (k == m || (s + k < end && bytes[s + k] == '<')) {
      place = s;
      return true;
    }
  }
  place = kNone;
  return true;
}

// A line can match only where the phrase stands in its bytes, or where a beginning of the phrase
// stands before a "<" (the rest may follow the cut tag). Only the lines with such a place are
// treated. The in-tag flag at a line's start is what the nearest "<" or ">" before it says: a line
// with tags leaves the flag telling whether its last tag is open, a line with only ">" clears it,
// and a line with neither keeps it.
bool TextScanner::WholeMatches(const char* bytes, size_t size, Scratch& scratch) const {
  Walk walk(*this);
  return Advance(bytes, size, walk, scratch, nullptr);
}

// WholeMatches, resumable: the walk keeps what it has learnt about the bytes, `found` (when
// given) receives the line that matched, and the walk goes on after that line next time.
bool TextScanner::Advance(const char* bytes, size_t size, Walk& walk, Scratch& scratch,
                          FoundLine* found) const {
  size_t from = walk.from_;
  size_t direct = walk.direct_;  // next place where the phrase stands, once looked for
  bool directKnown = walk.directKnown_;
  // The "<" places are looked for only up to the next direct place, which comes first anyway:
  // those before `cutScanned` are known, and `cut` is the one found there, if any.
  size_t cut = walk.cut_;
  size_t cutScanned = walk.cutScanned_;
  size_t knownAt = walk.knownAt_;  // a line start at which the in-tag flag is known
  bool knownInTag = walk.knownInTag_;
  bool rare = walk.rare_;  // the places are found by the first byte alone, while that pays
  size_t seen = walk.seen_;
  while (from < size) {
    size_t at = kNone;
    if (!rare || !NextRarePlace(bytes, from, size, seen, at)) {
      rare = false;
      if (!directKnown || (direct != kNone && direct < from)) {
        direct = Find(bytes, from, size);
        directKnown = true;
      }
      if (cut != kNone && cut < from) {
        cut = kNone;
      }
      const size_t limit = direct == kNone ? size : direct;
      if (cut == kNone && cutScanned < limit) {
        cut = NextCutCandidate(bytes, from, std::max(from, cutScanned), limit);
        cutScanned = cut == kNone ? limit : cut + 1;
      }
      at = std::min(direct, cut);
    }
    if (at == kNone) {
      break;
    }
    // The line around the place: after the last line break before it (not before `from`), up to
    // the next.
    const size_t lineStart = LineStart(bytes, from, at);
    const size_t lineBreak = FindEither(bytes, at, size, '\r', '\n');
    const size_t lineEnd = lineBreak == kNone ? size : lineBreak;
    bool inTag = knownInTag;
    if (lineStart > knownAt) {
      if (const size_t angle = AfterLastAngle(bytes, knownAt, lineStart); angle != kNone) {
        inTag = bytes[angle - 1] == '<';
      }
    }
    knownAt = lineStart;
    knownInTag = inTag;
    const size_t len = lineEnd - lineStart;
    if (scratch.text.size() < len + kStripSlack) {
      scratch.text.resize(len + kStripSlack);
    }
    TagStripState st;
    st.inTag = inTag;
    StripTags(bytes + lineStart, bytes + lineEnd, scratch.text.data(), st);
    st.EndLine(scratch.text.data());
    if (found == nullptr) {
      if (MatchSegments(scratch.text.data(), 0, st.lineStart)) {
        return true;
      }
    } else if (const size_t pos = MatchSegmentsAt(scratch.text.data(), 0, st.lineStart); pos != kNone) {
      *found = FoundLine{lineStart, lineEnd, st.lineStart - 1, pos};
      walk = Walk(*this);
      walk.from_ = lineEnd;
      walk.direct_ = direct;
      walk.directKnown_ = directKnown;
      walk.cut_ = cut;
      walk.cutScanned_ = cutScanned;
      walk.knownAt_ = knownAt;
      walk.knownInTag_ = knownInTag;
      walk.rare_ = rare;
      walk.seen_ = seen;
      return true;
    }
    from = lineEnd;
  }
  walk.from_ = size;
  return false;
}

bool TextScanner::NextFoundLine(std::string_view bytes, Walk& walk, Scratch& scratch,
                                FoundLine& found) const {
  if (impossible_ || query_.phrase.empty()) {
    return false;
  }
  return Advance(bytes.data(), bytes.size(), walk, scratch, &found);
}

bool TextScanner::BytesMatch(std::string_view bytes, Scratch& scratch) const {
  if (impossible_) {
    return false;
  }
  if (!query_.phrase.empty() && bytes.size() < piece_) {
    return WholeMatches(bytes.data(), bytes.size(), scratch);
  }
  Stripper stripper(*this, scratch);
  for (size_t at = 0; at < bytes.size(); at += piece_) {
    if (stripper.Feed(bytes.data() + at, std::min(piece_, bytes.size() - at))) {
      return true;
    }
  }
  return stripper.Finish();
}

bool TextScanner::FileMatches(const std::string& path, Scratch& scratch) const {
  size_t size = 0;
  if (impossible_ || !ReadFileInto(path, &scratch.input, &size).ok()) {
    return false;
  }
  return BytesMatch(std::string_view(scratch.input.data(), size), scratch);
}

bool TextScanner::FileMatches(std::FILE* file, Scratch& scratch) const {
  if (impossible_) {
    return false;
  }
  // Unbuffered: each read goes straight into our own buffer.
  std::setvbuf(file, nullptr, _IONBF, 0);
  if (scratch.input.size() < piece_) {
    scratch.input.resize(piece_);
  }
  size_t n = std::fread(scratch.input.data(), 1, piece_, file);
  if (n < piece_ && !query_.phrase.empty()) {
    // The whole file (or all of it that could be read).
    return WholeMatches(scratch.input.data(), n, scratch);
  }
  Stripper stripper(*this, scratch);
  for (;;) {
    if (n > 0 && stripper.Feed(scratch.input.data(), n)) {
      return true;
    }
    if (n < piece_) {
      break;  // end of file, or a read error: what was read counts
    }
    n = std::fread(scratch.input.data(), 1, piece_, file);
  }
  return stripper.Finish();
}

}  // namespace periscans
