#include "core/snippets.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <optional>
#include <system_error>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/full_text_search.h"
#include "core/line_treatment.h"
#include "core/text_scanner.h"
#include "platform/fs.h"

namespace periscans {
namespace {

constexpr size_t kNone = std::string::npos;

// Unicode of the Windows-1251 bytes 0x80 to 0xBF (0 for the one byte without a character).
constexpr std::array<char16_t, 64> kCp1251High = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, 0x20AC, 0x2030, 0x0409, 0x2039, 0x040A,
    0x040C, 0x040B, 0x040F, 0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x0000, 0x2122,
    0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F, 0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6,
    0x00A7, 0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407, 0x00B0, 0x00B1, 0x0406, 0x0456,
    0x0491, 0x00B5, 0x00B6, 0x00B7, 0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457};

// The Windows-1251 byte of a character; '?' for one the code page lacks.
unsigned char ToCp1251(char32_t c) {
  if (c < 0x80) {
    return static_cast<unsigned char>(c);
  }
  if (c >= 0x0410 && c <= 0x044F) {
    return static_cast<unsigned char>(0xC0 + (c - 0x0410));
  }
  for (size_t k = 0; k < kCp1251High.size(); ++k) {
    if (kCp1251High[k] != 0 && kCp1251High[k] == c) {
      return static_cast<unsigned char>(0x80 + k);
    }
  }
  return '?';
}

struct NamedReference {
  std::string_view name;
  char32_t code;
};
constexpr NamedReference kNamed[] = {
    {"amp", '&'},       {"lt", '<'},       {"gt", '>'},       {"quot", '"'},     {"apos", '\''},
    {"nbsp", 0xA0},     {"laquo", 0xAB},   {"raquo", 0xBB},   {"mdash", 0x2014}, {"ndash", 0x2013},
    {"hellip", 0x2026}, {"copy", 0xA9},    {"reg", 0xAE},     {"trade", 0x2122}, {"bull", 0x2022},
    {"middot", 0xB7},   {"ldquo", 0x201C}, {"rdquo", 0x201D}, {"bdquo", 0x201E}, {"lsquo", 0x2018},
    {"rsquo", 0x2019},  {"sbquo", 0x201A}, {"sect", 0xA7},    {"deg", 0xB0},     {"plusmn", 0xB1},
    {"para", 0xB6},     {"shy", 0xAD},     {"euro", 0x20AC},  {"times", 0xD7},   {"micro", 0xB5}};

// The character of the reference whose name (between "&" and ";") is `name`; nullopt when it is
// not one.
std::optional<char32_t> DecodeReference(std::string_view name) {
  if (name.size() >= 2 && name[0] == '#') {
    const bool hex = name[1] == 'x' || name[1] == 'X';
    const std::string_view digits = name.substr(hex ? 2 : 1);
    if (digits.empty() || digits.size() > 7) {
      return std::nullopt;
    }
    char32_t code = 0;
    for (const char c : digits) {
      int d = -1;
      if (c >= '0' && c <= '9') {
        d = c - '0';
      } else if (hex && c >= 'a' && c <= 'f') {
        d = c - 'a' + 10;
      } else if (hex && c >= 'A' && c <= 'F') {
        d = c - 'A' + 10;
      }
      if (d < 0) {
        return std::nullopt;
      }
      code = code * (hex ? 16 : 10) + static_cast<char32_t>(d);
    }
    return code;
  }
  for (const NamedReference& r : kNamed) {
    if (r.name == name) {
      return r.code;
    }
  }
  return std::nullopt;
}

bool IsBlank(unsigned char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v' || c == 0xA0;
}

// What the reader's view makes of a byte outside tags and references.
enum ByteKind : unsigned char {
  kShown,   // shown as it is
  kBlank,   // white space: one space for a run of them
  kNoShow,  // controls and the soft hyphen show nothing
  kTagOpens,
  kReference,
};

constexpr std::array<unsigned char, 256> kByteKinds = [] {
  std::array<unsigned char, 256> kinds{};
  for (int b = 0; b < 256; ++b) {
    const auto c = static_cast<unsigned char>(b);
    if (c == '<') {
      kinds[b] = kTagOpens;
    } else if (c == '&') {
      kinds[b] = kReference;
    } else if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v' || c == 0xA0) {
      kinds[b] = kBlank;
    } else if (c >= 0x20 && c != 0x7F && c != 0xAD) {
      kinds[b] = kShown;
    } else {
      kinds[b] = kNoShow;
    }
  }
  return kinds;
}();

// Tags that start a new line or block in the browser: in the text around a place they read as a
// space. (Inside the found phrase every tag is cut out without a gap, as the search cuts it.)
bool BreaksText(std::string_view name) {
  // By length first: it is asked for every tag around every place.
  switch (name.size()) {
    case 1:
      return name == "p";
    case 2:
      if (name[0] == 'h') {
        return (name[1] >= '1' && name[1] <= '6') || name[1] == 'r';
      }
      return name == "br" || name == "li" || name == "ul" || name == "ol" || name == "tr" || name == "td" ||
             name == "th" || name == "dd" || name == "dt" || name == "dl";
    case 3:
      return name == "div" || name == "pre";
    case 5:
      return name == "table" || name == "title";
    case 6:
      return name == "option";
    case 7:
      return name == "caption";
    case 10:
      return name == "blockquote";
    default:
      return false;
  }
}

// Room that ReaderWriter needs in its output past the view it writes.
constexpr size_t kWriteSlack = 16;

// Writes the reader's view of HTML bytes, a stretch at a time, to `out`, which has room for as
// many bytes as the stretches written and kWriteSlack more (the view is never longer than its
// bytes: a tag or a reference gives at most one byte, a run of white space one space). The bytes
// may be read up to `readEnd`, past the stretches.
class ReaderWriter {
 public:
  ReaderWriter(char* out, bool inTag, bool lastBlank, size_t readEnd)
      : out_(out), readEnd_(readEnd), inTag_(inTag), blank_(lastBlank) {}

  // Appends the view of [from, to); a character reference is decoded only when it lies wholly in
  // the stretch. `breaks`: tags that break the text read as a space.
  void Write(const char* bytes, size_t from, size_t to, bool breaks) {
    (void)WritePart(bytes, from, to, to, breaks);
  }

  // Appends the view of [from, stop) of the stretch that ends at `to`, as Write(from, to) would
  // begin it, and returns where the next part begins (past `stop` when a reference ends there).
  size_t WritePart(const char* bytes, size_t from, size_t stop, size_t to, bool breaks) {
    // The state in locals: stores through `out_` could alias the members.
    char* const out = out_;
    size_t n = size_;
    bool blank = blank_;
    auto putBlank = [&] {
      if (!blank) {
        out[n++] = ' ';
        blank = true;
      }
    };
    auto putByte = [&](unsigned char c) {
      if (IsBlank(c)) {
        putBlank();
      } else if (c >= 0x20 && c != 0x7F && c != 0xAD) {  // controls and the soft hyphen show nothing
        out[n++] = static_cast<char>(c);
        blank = false;
      }
    };
    size_t i = from;
    while (i < stop) {
      if (inTag_) {
        // The tag's name is read while it lasts; the rest of the tag is passed over.
        for (; readingName_ && i < stop && bytes[i] != '>'; ++i) {
          const char c = bytes[i];
          const unsigned char l = static_cast<unsigned char>(c | 0x20);
          if (((l >= 'a' && l <= 'z') || (c >= '0' && c <= '9')) && nameSize_ < sizeof name_) {
            name_[nameSize_++] = static_cast<char>(l);
          } else if (!(c == '/' && nameSize_ == 0)) {
            readingName_ = false;
          }
        }
        // The rest of the tag is passed over 16 bytes at a time.
#if defined(__SSE2__)
        while (i < stop && readEnd_ - i >= 16) {
          const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
          const auto gt = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8('>'))));
          if (gt != 0) {
            i = std::min(stop, i + static_cast<size_t>(__builtin_ctz(gt)));
            break;
          }
          i += 16;
        }
        i = std::min(i, stop);
#endif
        while (i < stop && bytes[i] != '>') {
          ++i;
        }
        if (i >= stop) {
          i = stop;
          break;
        }
        ++i;  // the ">"
        inTag_ = false;
        if (breaks && BreaksText(std::string_view(name_, nameSize_))) {
          putBlank();
        }
        continue;
      }
#if defined(__SSE2__)
      // Shown bytes and single spaces 16 at a time: each block is stored whole (the output has
      // room for it, see kWriteSlack) and counts up to its first byte of another kind, its first
      // space after a space, or the end of the part. Only from a byte that such a block would take:
      // tags and line ends often follow one another, and a block that takes nothing costs the
      // whole set-up.
      const auto first = static_cast<unsigned char>(bytes[i]);
      const bool takes = kByteKinds[first] == kShown || (first == ' ' && !blank);
      while (takes && i < stop && readEnd_ - i >= 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
        const auto is = [&v](char c) { return _mm_cmpeq_epi8(v, _mm_set1_epi8(c)); };
        const __m128i control = _mm_cmpeq_epi8(_mm_max_epu8(v, _mm_set1_epi8(0x1F)), _mm_set1_epi8(0x1F));
        const __m128i other = _mm_or_si128(_mm_or_si128(_mm_or_si128(is('<'), is('&')), is('\xA0')),
                                           _mm_or_si128(_mm_or_si128(is('\xAD'), is('\x7F')), control));
        const auto spaces = static_cast<unsigned>(_mm_movemask_epi8(is(' ')));
        const unsigned ends =
            static_cast<unsigned>(_mm_movemask_epi8(other)) | (spaces & ((spaces << 1) | (blank ? 1u : 0u)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + n), v);
        unsigned plain = ends == 0 ? 16 : static_cast<unsigned>(__builtin_ctz(ends));
        if (plain > stop - i) {
          plain = static_cast<unsigned>(stop - i);
        }
        if (plain > 0) {
          blank = ((spaces >> (plain - 1)) & 1u) != 0;
          i += plain;
          n += plain;
        }
        if (ends != 0) {
          break;
        }
      }
      if (i >= stop) {
        break;
      }
#endif
      const auto c = static_cast<unsigned char>(bytes[i]);
      switch (kByteKinds[c]) {
        case kShown:
          out[n++] = static_cast<char>(c);
          blank = false;
          ++i;
          continue;
        case kBlank:
          putBlank();
          ++i;
          continue;
        case kNoShow:
          ++i;
          continue;
        case kTagOpens:
          inTag_ = true;
          readingName_ = true;
          nameSize_ = 0;
          ++i;
          continue;
        default:
          break;
      }
      // "&": a reference when a known one ends with ";" within the stretch.
      const size_t limit = std::min(to, i + 12);
      const void* semi = std::memchr(bytes + i + 1, ';', limit > i + 1 ? limit - i - 1 : 0);
      if (semi != nullptr) {
        const size_t end = static_cast<size_t>(static_cast<const char*>(semi) - bytes);
        if (const std::optional<char32_t> code =
                DecodeReference(std::string_view(bytes + i + 1, end - i - 1))) {
          const char32_t ch = *code;
          if (ch == 0xA0 || ch == '\t' || ch == '\n' || ch == '\r') {
            putBlank();
          } else if (ch >= 0x20) {
            putByte(ToCp1251(ch));
          }
          i = end + 1;
          continue;
        }
      }
      putByte(c);
      ++i;
    }
    size_ = n;
    blank_ = blank;
    return i;
  }

  bool blank() const {
    return blank_;
  }
  size_t size() const {
    return size_;
  }

 private:
  char* out_;
  size_t readEnd_;
  size_t size_ = 0;
  bool inTag_;
  bool blank_;
  bool readingName_ = false;
  char name_[16] = {};
  size_t nameSize_ = 0;
};

// What the nearest "<" or ">" before position `at` of the file is (looked for up to 64 KB back):
// 1 for "<" (`at` lies inside a tag), 0 for ">", -1 when there is neither.
int LastAngle(const char* bytes, size_t at) {
  constexpr size_t kLookBack = size_t{64} << 10;
  const size_t stop = at > kLookBack ? at - kLookBack : 0;
  size_t q = at;
#if defined(__SSE2__)
  const __m128i lt = _mm_set1_epi8('<');
  const __m128i gt = _mm_set1_epi8('>');
  while (q - stop >= 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + q - 16));
    const auto mask =
        static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, lt), _mm_cmpeq_epi8(v, gt))));
    if (mask != 0) {
      return bytes[q - 16 + static_cast<size_t>(31 - __builtin_clz(mask))] == '<' ? 1 : 0;
    }
    q -= 16;
  }
#endif
  for (; q > stop; --q) {
    if (bytes[q - 1] == '<' || bytes[q - 1] == '>') {
      return bytes[q - 1] == '<' ? 1 : 0;
    }
  }
  return -1;
}

// Whether position `at` of the file lies inside a tag: what the nearest "<" or ">" before it says.
bool InsideTag(const char* bytes, size_t at) {
  return LastAngle(bytes, at) == 1;
}

// The text around a place is rendered from a window of the file around it, widened only where
// tags leave too little text in it: most pages need the first window alone.
constexpr size_t kFirstWindow = 160;
constexpr size_t kLastWindow = size_t{256} << 10;

// Room for `bytes` bytes in `buffer`, which only grows (the views are rendered into buffers kept
// by each thread, so that a snippet costs one allocation, its own text).
char* Room(std::string& buffer, size_t bytes) {
  if (buffer.size() < bytes + kWriteSlack) {
    buffer.resize(bytes + kWriteSlack);
  }
  return buffer.data();
}

// The view before a place is first rendered from this many bytes before it, then, when that holds
// too little text, from kFirstWindow: for most pages the view's cut does not depend on where the
// rendering began, and then it costs less than the first window.
constexpr size_t kNarrowWindow = 96;

// The first white-space byte outside tags in [from, at) (`at` when none), as the rendering tells
// tags from `from` on, where the nearest "<" or ">" before it is `angle` (LastAngle).
size_t FirstBlankOutsideTags(const char* bytes, size_t from, size_t at, int angle) {
  size_t p = from;
  if (angle == 1) {
    const void* gt = std::memchr(bytes + p, '>', at - p);
    if (gt == nullptr) {
      return at;
    }
    p = static_cast<size_t>(static_cast<const char*>(gt) - bytes) + 1;
  }
  for (; p < at; ++p) {
    const auto c = static_cast<unsigned char>(bytes[p]);
    const unsigned char kind = kByteKinds[c];
    if (kind == kBlank) {
      break;
    }
    if (kind == kTagOpens) {
      const void* gt = std::memchr(bytes + p + 1, '>', at - p - 1);
      if (gt == nullptr) {
        return at;
      }
      p = static_cast<size_t>(static_cast<const char*>(gt) - bytes);
    }
  }
  return p;
}

// The reader's view of the bytes before `at`, rendered into `buffer`, with where it begins in the
// file: from a white-space byte outside tags when `sure` (`from` is then 0: nothing is to be taken
// off its start), from `from` as ViewBefore's first window renders it otherwise.
//
// Past a white-space byte outside tags every rendering of the bytes before `at`, from whatever
// start, is in the same state (outside a tag, after a space; no reference spans white space) and
// renders the same, and what any of them renders before it is nothing or ends with a space. When
// more than kSnippetContext characters follow, the cut falls among them, whatever came before:
// the view from there on is sure to give what ViewBefore's windows give. The in-tag flag where
// the look for such a byte begins must be sure too: a "<" or ">" must stand within the look back.
// The byte is looked for kNarrowWindow bytes before `at`, then kFirstWindow; when neither serves,
// the view from the first window's start is the view found so far with what comes before it put
// in front.
struct BeforeView {
  std::string_view view;
  size_t from = 0;
  bool sure = false;
};
std::optional<BeforeView> NarrowViewBefore(const char* bytes, size_t at, size_t size, std::string& buffer) {
  if (at <= kNarrowWindow) {
    return std::nullopt;
  }
  size_t from = at - kNarrowWindow;
  int angle = LastAngle(bytes, from);
  if (angle < 0) {
    return std::nullopt;
  }
  size_t sync = FirstBlankOutsideTags(bytes, from, at, angle);
  if (sync >= at) {
    return std::nullopt;
  }
  // The view after the byte goes behind room for the view of the first window before it.
  constexpr size_t front = kFirstWindow + kWriteSlack;
  char* const out = Room(buffer, front + (at - sync));
  ReaderWriter tail(out + front, false, true, size);
  tail.Write(bytes, sync + 1, at, true);
  size_t begin = front;
  const size_t end = front + tail.size();
  // Rendered at the buffer's start (the bytes are fewer than the room in front), then moved up
  // against the rest.
  auto putInFront = [&](size_t first, size_t last, bool inTag) {
    ReaderWriter head(out, inTag, true, size);
    head.Write(bytes, first, last, true);
    std::memmove(out + begin - head.size(), out, head.size());
    begin -= head.size();
  };
  // Too little text: the same from the first window's start, the view between the byte found
  // there and this one put in front (it is rendered from the same state and ends in it). Not
  // from a wider window: ViewBefore may stop at the first, and then its cut depends on all of it.
  if (end - begin <= kSnippetContext && at > kFirstWindow) {
    from = at - kFirstWindow;
    angle = LastAngle(bytes, from);
    const size_t earlier = angle < 0 ? sync : FirstBlankOutsideTags(bytes, from, sync, angle);
    if (earlier < sync) {
      putInFront(earlier + 1, sync + 1, false);
      sync = earlier;
    }
  }
  if (end - begin > kSnippetContext) {
    return BeforeView{std::string_view(out + begin, end - begin), 0, true};
  }
  // The first window's view: what comes before the byte, as that window renders it, in front.
  from = at > kFirstWindow ? at - kFirstWindow : 0;
  putInFront(from, sync + 1, InsideTag(bytes, from));
  return BeforeView{std::string_view(out + begin, end - begin), from, false};
}

// The reader's view of what comes before `at`, cut to about kSnippetContext characters at a word
// start; it is rendered into `buffer`.
std::string_view ViewBefore(const char* bytes, size_t at, size_t size, std::string& buffer) {
  std::string_view out;
  size_t from = 0;
  const std::optional<BeforeView> narrow = NarrowViewBefore(bytes, at, size, buffer);
  if (narrow && (narrow->sure || narrow->from == 0 || narrow->view.size() >= kSnippetContext + 20)) {
    // The view the first window gives, or one that gives the same cut.
    out = narrow->view;
    from = narrow->from;
  } else {
    for (size_t window = narrow ? 4 * kFirstWindow : kFirstWindow;; window *= 4) {
      from = at > window ? at - window : 0;
      ReaderWriter writer(Room(buffer, at - from), InsideTag(bytes, from), true, size);
      writer.Write(bytes, from, at, true);
      out = std::string_view(buffer.data(), writer.size());
      if (from == 0 || out.size() >= kSnippetContext + 20 || window >= kLastWindow) {
        break;
      }
    }
  }
  if (from > 0) {
    // The window may have begun inside a word or a reference: start at the next word.
    const size_t space = out.find(' ');
    out.remove_prefix(space == kNone ? 0 : space + 1);
  }
  if (out.size() > kSnippetContext) {
    size_t cut = out.size() - kSnippetContext;
    if (out[cut - 1] != ' ') {
      const size_t space = out.find(' ', cut);
      if (space != kNone && space + 1 < out.size()) {
        cut = space + 1;
      }
    }
    out.remove_prefix(cut);
  }
  const size_t first = out.find_first_not_of(' ');
  out.remove_prefix(first == kNone ? out.size() : first);
  return out;
}

// The reader's view of what comes from `at` on, cut to about kSnippetContext characters at a word
// end; it is rendered into `buffer`. `lastBlank`: the text before it ends with a space.
std::string_view ViewAfter(const char* bytes, size_t at, size_t size, bool lastBlank, std::string& buffer) {
  std::string_view out;
  size_t to = size;
  for (size_t window = kFirstWindow;; window *= 4) {
    to = size - at > window ? at + window : size;
    ReaderWriter writer(Room(buffer, to - at), false, lastBlank, size);
    // A part at a time, up to where the cut below is sure to fall: once the view holds
    // kSnippetContext + 20 characters and a space after the first kSnippetContext, what follows
    // can change neither the window nor the cut (the view only grows at its end).
    bool enough = false;
    for (size_t part = at; part < to && !enough;) {
      part = writer.WritePart(bytes, part, std::min(to, part + (part == at ? 96 : 32)), to, true);
      enough = writer.size() >= kSnippetContext + 20 &&
               std::string_view(buffer.data(), writer.size()).find(' ', kSnippetContext + 1) != kNone;
    }
    out = std::string_view(buffer.data(), writer.size());
    if (enough || to == size || out.size() >= kSnippetContext + 20 || window >= kLastWindow) {
      break;
    }
  }
  if (to < size) {
    const size_t space = out.rfind(' ');
    out = out.substr(0, space == kNone ? out.size() : space);
  }
  if (out.size() > kSnippetContext) {
    size_t cut = kSnippetContext;
    if (out[cut] != ' ' && out[cut - 1] != ' ') {
      const size_t space = out.rfind(' ', cut);
      if (space != kNone && space > 0) {
        cut = space;
      }
    }
    out = out.substr(0, cut);
  }
  const size_t last = out.find_last_not_of(' ');
  return out.substr(0, last == kNone ? 0 : last + 1);
}

// Where the bytes [at, at + length) of the text that the line treatment keeps of the line
// [start, end) stand in the file: `first` is the file position of the first of them, `last` just
// after the last. The line is one the line treatment keeps (TagStripState::EndLine): with a "<",
// the bytes outside tags; with only ">", those after the first ">"; the whole line otherwise.
bool KeptToFile(const char* bytes, size_t start, size_t end, size_t at, size_t length, size_t& first,
                size_t& last) {
  const void* lt = std::memchr(bytes + start, '<', end - start);
  if (lt == nullptr) {
    const void* gt = std::memchr(bytes + start, '>', end - start);
    const size_t kept = gt == nullptr ? start : static_cast<size_t>(static_cast<const char*>(gt) - bytes) + 1;
    first = kept + at;
    last = first + length;
    return last <= end;
  }
  first = kNone;
  size_t k = 0;  // kept bytes before position q
  size_t q = start;
  while (q < end) {
    const void* next = std::memchr(bytes + q, '<', end - q);
    const size_t run =
        (next == nullptr ? end : static_cast<size_t>(static_cast<const char*>(next) - bytes)) - q;
    if (first == kNone && at < k + run) {
      first = q + (at - k);
    }
    if (at + length - 1 < k + run) {
      last = q + (at + length - 1 - k) + 1;
      return first != kNone;
    }
    k += run;
    if (next == nullptr) {
      break;
    }
    const void* gt = std::memchr(bytes + q + run, '>', end - q - run);
    if (gt == nullptr) {
      break;
    }
    q = static_cast<size_t>(static_cast<const char*>(gt) - bytes) + 1;
  }
  return false;
}

// The snippet of the phrase found at the file's bytes [first, last).
Snippet MakeSnippet(const char* bytes, size_t size, size_t first, size_t last) {
  // Kept by each thread from snippet to snippet.
  thread_local std::string beforeBuffer;
  thread_local std::string matchBuffer;
  thread_local std::string afterBuffer;
  Snippet s;
  const std::string_view before = ViewBefore(bytes, first, size, beforeBuffer);
  ReaderWriter matchWriter(Room(matchBuffer, last - first), false, false, size);
  matchWriter.Write(bytes, first, last, false);
  const std::string_view match(matchBuffer.data(), matchWriter.size());
  const std::string_view after = ViewAfter(bytes, last, size, matchWriter.blank(), afterBuffer);
  const size_t beforeSize =
      before.size() -
      (!match.empty() && match.front() == ' ' && !before.empty() && before.back() == ' ' ? 1 : 0);
  s.text.reserve(beforeSize + match.size() + after.size());
  s.text.append(before.data(), beforeSize);
  s.text.append(match);
  s.text.append(after);
  s.matchStart = beforeSize;
  s.matchLength = match.size();
  // A buffer grown by an unusual page is given back.
  for (std::string* buffer : {&beforeBuffer, &matchBuffer, &afterBuffer}) {
    if (buffer->size() > kFirstWindow * 64) {
      std::string().swap(*buffer);
    }
  }
  return s;
}

}  // namespace

std::string ReaderText(std::string_view html) {
  std::string out(html.size() + kWriteSlack, '\0');
  ReaderWriter writer(out.data(), false, true, html.size());
  writer.Write(html.data(), 0, html.size(), true);
  out.resize(writer.size());
  while (!out.empty() && out.back() == ' ') {
    out.pop_back();
  }
  return out;
}

std::vector<Snippet> FindSnippets(std::string_view bytes, const TextScanner& scanner,
                                  TextScanner::Scratch& scratch, TextScanner::Walk& walk,
                                  const TextScanner::FoundLine& first, int maxSnippets) {
  std::vector<Snippet> snippets;
  if (maxSnippets <= 0) {
    return snippets;
  }
  snippets.reserve(static_cast<size_t>(maxSnippets));
  const size_t length = scanner.query().phrase.size();
  TextScanner::FoundLine line = first;
  do {
    size_t from = 0;
    size_t to = 0;
    if (KeptToFile(bytes.data(), line.lineStart, line.lineEnd, line.at, length, from, to)) {
      snippets.push_back(MakeSnippet(bytes.data(), bytes.size(), from, to));
    }
  } while (static_cast<int>(snippets.size()) < maxSnippets &&
           scanner.NextFoundLine(bytes, walk, scratch, line));
  return snippets;
}

std::vector<Snippet> FindSnippets(std::string_view bytes, const TextScanner& scanner,
                                  TextScanner::Scratch& scratch, int maxSnippets) {
  TextScanner::Walk walk(scanner);
  TextScanner::FoundLine first;
  if (maxSnippets <= 0 || !scanner.NextFoundLine(bytes, walk, scratch, first)) {
    return {};
  }
  return FindSnippets(bytes, scanner, scratch, walk, first, maxSnippets);
}

std::vector<Snippet> FindSnippets(std::string_view bytes, const SearchQuery& query, int maxSnippets) {
  if (query.phrase.empty() || maxSnippets <= 0) {
    return {};
  }
  const TextScanner scanner(query);
  TextScanner::Scratch scratch;
  return FindSnippets(bytes, scanner, scratch, maxSnippets);
}

std::vector<Snippet> FileSnippets(const std::string& path, const SearchQuery& query, int maxSnippets) {
  std::string bytes;
  if (!ReadFile(path, &bytes).ok()) {
    return {};
  }
  return FindSnippets(bytes, query, maxSnippets);
}

std::vector<Snippet> ArticleSnippets(const Catalogue& cat, int issue, int slot, const SearchQuery& query,
                                     int maxSnippets) {
  if (issue < 0 || issue >= SearchedIssueCount(cat) || slot < 0 || slot >= kArticleSlots) {
    return {};
  }
  const std::optional<std::string> path = ArticleFilePath(
      cat, issue, cat.issues[static_cast<size_t>(issue)].articles.Link(static_cast<size_t>(slot)));
  return path ? FileSnippets(*path, query, maxSnippets) : std::vector<Snippet>{};
}

namespace {

// The packed form: for each slot, its number and snippet count, then for each snippet the length
// of its text, the start and length of the phrase, and the text.
void PutNumber(std::string& out, uint32_t n) {
  char bytes[sizeof n];
  std::memcpy(bytes, &n, sizeof n);
  out.append(bytes, sizeof n);
}

uint32_t TakeNumber(std::string_view& in) {
  uint32_t n = 0;
  if (in.size() < sizeof n) {
    in = {};
    return 0;
  }
  std::memcpy(&n, in.data(), sizeof n);
  in.remove_prefix(sizeof n);
  return n;
}

}  // namespace

std::string PackFoundText(const std::vector<std::pair<int, std::vector<Snippet>>>& text) {
  size_t size = 0;
  for (const auto& [slot, snippets] : text) {
    size += 2 * sizeof(uint32_t);
    for (const Snippet& snippet : snippets) {
      size += 3 * sizeof(uint32_t) + snippet.text.size();
    }
  }
  std::string packed;
  packed.reserve(size);
  for (const auto& [slot, snippets] : text) {
    PutNumber(packed, static_cast<uint32_t>(slot));
    PutNumber(packed, static_cast<uint32_t>(snippets.size()));
    for (const Snippet& snippet : snippets) {
      PutNumber(packed, static_cast<uint32_t>(snippet.text.size()));
      PutNumber(packed, static_cast<uint32_t>(snippet.matchStart));
      PutNumber(packed, static_cast<uint32_t>(snippet.matchLength));
      packed += snippet.text;
    }
  }
  return packed;
}

std::optional<std::vector<Snippet>> UnpackFoundText(std::string_view packed, int slot) {
  while (!packed.empty()) {
    const uint32_t at = TakeNumber(packed);
    const uint32_t count = TakeNumber(packed);
    std::vector<Snippet> snippets;
    for (uint32_t k = 0; k < count && !packed.empty(); ++k) {
      const uint32_t size = TakeNumber(packed);
      const uint32_t start = TakeNumber(packed);
      const uint32_t length = TakeNumber(packed);
      const std::string_view bytes = packed.substr(0, size);
      packed.remove_prefix(bytes.size());
      if (static_cast<int>(at) == slot) {
        snippets.push_back(Snippet{std::string(bytes), start, length});
      }
    }
    if (static_cast<int>(at) == slot) {
      return snippets;
    }
  }
  return std::nullopt;
}

void FoundTextCache::Reset(std::optional<SearchQuery> query) {
  query_ = std::move(query);
  // Megabytes of found text given back at once may shrink the heap, which takes milliseconds:
  // done on a thread of its own, so that the next search does not wait for it to begin.
  if (disposal_.valid()) {
    disposal_.wait();
  }
  if (!taken_.empty() || !kept_.empty()) {
    try {
      disposal_ = std::async(std::launch::async,
                             [taken = std::exchange(taken_, {}), kept = std::exchange(kept_, {})]() mutable {
                               taken.clear();
                               kept.clear();
                             });
    } catch (const std::system_error&) {
      // No thread to spare: already given back as the task went.
    }
  }
  taken_.clear();
  kept_.clear();
}

void FoundTextCache::Keep(int issue, std::string&& packed) {
  if (query_) {
    taken_.insert_or_assign(issue, std::move(packed));
  }
}

const std::vector<Snippet>& FoundTextCache::Get(const Catalogue& cat, int issue, int slot) {
  if (!query_) {
    return none_;
  }
  const auto key = std::make_pair(issue, slot);
  auto it = kept_.find(key);
  if (it == kept_.end()) {
    std::optional<std::vector<Snippet>> text;
    if (const auto taken = taken_.find(issue); taken != taken_.end()) {
      text = UnpackFoundText(taken->second, slot);
    }
    it = kept_.emplace(key, text ? std::move(*text) : ArticleSnippets(cat, issue, slot, *query_)).first;
  }
  return it->second;
}

}  // namespace periscans
