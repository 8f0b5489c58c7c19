// The contents-page parser: finds the article blocks of a page line by line, takes each block's
// link and title, and cleans the titles.
#include <array>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/byte_scan.h"
#include "core/contents.h"
#include "core/links.h"

namespace periscans {
namespace {

using byte_scan::FindByte;
using byte_scan::HasAt;
using byte_scan::HasSpaceRun;

constexpr std::string_view kTitlePrefix = "     ";
// "Назад" (back): navigation links of the contents pages, never an article.
constexpr std::string_view kBack = "\xCD\xE0\xE7\xE0\xE4";

// "<tr>", "<li>", "<a" or "<OBJECT", case-sensitive, anywhere in the line.
bool OpensBlock(std::string_view line) {
  size_t pos = 0;
  while (pos < line.size()) {
    const size_t lt = FindByte(line, pos, '<');
    if (lt == std::string_view::npos) {
      return false;
    }
    pos = lt + 1;
    if (pos == line.size()) {
      return false;
    }
    switch (line[pos]) {
      case 'a':
        return true;
      case 't':
        if (HasAt(line, pos, "tr>")) {
          return true;
        }
        break;
      case 'l':
        if (HasAt(line, pos, "li>")) {
          return true;
        }
        break;
      case 'O':
        if (HasAt(line, pos, "OBJECT")) {
          return true;
        }
        break;
      default:
        break;
    }
  }
  return false;
}

// "</tr>", "</li>", "/a>" or "</OBJECT>", case-sensitive, anywhere in the line.
bool ClosesBlock(std::string_view line) {
  size_t pos = 0;
  while (pos < line.size()) {
    const size_t slash = FindByte(line, pos, '/');
    if (slash == std::string_view::npos) {
      return false;
    }
    pos = slash + 1;
    if (pos == line.size()) {
      return false;
    }
    switch (line[pos]) {
      case 'a':
        if (HasAt(line, pos, "a>")) {
          return true;
        }
        break;
      case 't':
        if (slash > 0 && line[slash - 1] == '<' && HasAt(line, pos, "tr>")) {
          return true;
        }
        break;
      case 'l':
        if (slash > 0 && line[slash - 1] == '<' && HasAt(line, pos, "li>")) {
          return true;
        }
        break;
      case 'O':
        if (slash > 0 && line[slash - 1] == '<' && HasAt(line, pos, "OBJECT>")) {
          return true;
        }
        break;
      default:
        break;
    }
  }
  return false;
}

// Where a text that starts at `from` ends (the next "<", npos when there is none), and whether
// it may need the cleaning's or the parser's closer look, found in one pass: `plain` when it
// holds neither "&" nor two spaces in a row (cleaning then only drops the leading spaces and
// tabs), `suspect` when it holds an "h" or the first letter of "Назад" (a title without either
// can be neither a "Назад" link nor an "http:" address).
struct TextEnd {
  size_t lt = std::string_view::npos;
  bool plain = false;
  bool suspect = true;
};

[[gnu::always_inline]] inline TextEnd ScanText(std::string_view s, size_t from) {
  TextEnd result;
  size_t p = from;
  bool amp = false;
  bool run = false;
  bool suspect = false;
  bool lastSpace = false;  // the byte before p was a space
#if defined(__SSE2__)
  const __m128i lt = _mm_set1_epi8('<');
  const __m128i ampersand = _mm_set1_epi8('&');
  const __m128i space = _mm_set1_epi8(' ');
  const __m128i h = _mm_set1_epi8('h');
  const __m128i back = _mm_set1_epi8(kBack[0]);
  for (; p + 16 <= s.size(); p += 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s.data() + p));
    const auto ends = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, lt)));
    const unsigned before = ends != 0 ? (ends & (0U - ends)) - 1 : 0xFFFFU;
    const unsigned spaces = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, space))) & before;
    run = run || (spaces & (spaces >> 1)) != 0 || (lastSpace && (spaces & 1U) != 0);
    lastSpace = (spaces & 0x8000U) != 0;
    amp = amp || (static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, ampersand))) & before) != 0;
    suspect = suspect || (static_cast<unsigned>(_mm_movemask_epi8(
                              _mm_or_si128(_mm_cmpeq_epi8(bytes, h), _mm_cmpeq_epi8(bytes, back)))) &
                          before) != 0;
    if (ends != 0) {
      result.lt = p + static_cast<size_t>(std::countr_zero(ends));
      result.plain = !amp && !run;
      result.suspect = suspect;
      return result;
    }
  }
#endif
  for (; p < s.size(); ++p) {
    const char c = s[p];
    if (c == '<') {
      result.lt = p;
      result.plain = !amp && !run;
      result.suspect = suspect;
      return result;
    }
    run = run || (lastSpace && c == ' ');
    lastSpace = c == ' ';
    amp = amp || c == '&';
    suspect = suspect || c == 'h' || c == kBack[0];
  }
  return result;
}

// Appends the cleaned `text` to `out` (see CleanTitle).
void AppendCleanTitle(std::string_view text, std::string* out) {
  // Leading spaces and tabs.
  size_t first = 0;
  while (first < text.size() && (text[first] == ' ' || text[first] == '\t')) {
    ++first;
  }
  if (first == text.size()) {
    return;
  }
  text.remove_prefix(first);
  // Most titles hold neither a run of spaces nor a reference.
  const bool hasRun = HasSpaceRun(text);
  const bool hasAmp = FindByte(text, 0, '&') != std::string_view::npos;
  if (!hasRun && !hasAmp) {
    out->append(text);
    return;
  }
  // Runs of spaces become one space (tabs and a trailing space stay).
  thread_local std::string collapsed;  // reused: no allocation per title
  if (hasRun) {
    collapsed.clear();
    collapsed.reserve(text.size());
    for (const char c : text) {
      if (c == ' ' && !collapsed.empty() && collapsed.back() == ' ') {
        continue;
      }
      collapsed.push_back(c);
    }
    text = collapsed;
  }
  // Character references are dropped, not decoded: "&" through the next ";". An "&" with no ";"
  // after it ends the dropping; the rest stays as it is.
  size_t pos = 0;
  while (true) {
    const size_t amp = text.find('&', pos);
    const size_t semi = amp == std::string_view::npos ? std::string_view::npos : text.find(';', amp + 1);
    if (semi == std::string_view::npos) {
      out->append(text.substr(pos));
      return;
    }
    out->append(text.substr(pos, amp - pos));
    pos = semi + 1;
  }
}

// Splits a file into lines ending at LF or CR LF; the line ends are not part of the line.
class LineReader {
 public:
  explicit LineReader(std::string_view bytes) : bytes_(bytes) {}

  bool Next(std::string_view* line) {
    if (pos_ >= bytes_.size()) {
      return false;
    }
    const char* const start = bytes_.data() + pos_;
    const size_t left = bytes_.size() - pos_;
    const void* lf = std::memchr(start, '\n', left);
    if (lf == nullptr) {
      *line = std::string_view(start, left);
      pos_ = bytes_.size();
      return true;
    }
    size_t len = static_cast<size_t>(static_cast<const char*>(lf) - start);
    pos_ += len + 1;
    if (len > 0 && start[len - 1] == '\r') {
      --len;
    }
    *line = std::string_view(start, len);
    return true;
  }

 private:
  std::string_view bytes_;
  size_t pos_ = 0;
};

// The value of the block's first "href=": spaces after "=" skipped; "..." or '...' up to the
// closing quote (the block's end when it is missing), otherwise up to a space, ">" or the end.
// `titleStart` receives the value's first character (the opening quote of a quoted value).
std::string_view HrefValue(std::string_view block, size_t hrefPos, size_t* titleStart) {
  size_t p = hrefPos + 5;
  while (p < block.size() && block[p] == ' ') {
    ++p;
  }
  *titleStart = p;
  if (p >= block.size()) {
    return {};
  }
  const char quote = block[p];
  if (quote == '"' || quote == '\'') {
    const size_t close = block.find(quote, p + 1);
    const size_t end = close == std::string_view::npos ? block.size() : close;
    return block.substr(p + 1, end - p - 1);
  }
  const size_t end = block.find_first_of(" >", p);
  return block.substr(p, (end == std::string_view::npos ? block.size() : end) - p);
}

// Appends the block's title, after the five spaces, to `text`: the first non-empty cleaned text
// between a ">" and the next "<", at or after `start`. False, with `text` as it was, when there is
// none. `suspect` receives whether the title needs the parser's check for "Назад" and "http:".
bool FindTitle(std::string_view block, size_t start, std::string& text, bool* suspect) {
  const size_t base = text.size();
  const size_t last = block.size() - 1;  // callers pass non-empty blocks
  size_t gt = FindByte(block, start, '>');
  while (gt != std::string_view::npos && gt != last) {
    while (block[gt + 1] == '<') {
      gt = FindByte(block, gt + 1, '>');
      if (gt == std::string_view::npos || gt == last) {
        text.resize(base);
        return false;
      }
    }
    const TextEnd end = ScanText(block, gt + 1);
    const size_t lt = end.lt;
    if (lt == std::string_view::npos) {
      break;
    }
    text.resize(base);
    text.append(kTitlePrefix);
    std::string_view raw = block.substr(gt + 1, lt - gt - 1);
    if (end.plain) {
      // What the cleaning would leave of it.
      while (!raw.empty() && (raw.front() == ' ' || raw.front() == '\t')) {
        raw.remove_prefix(1);
      }
      text.append(raw);
    } else {
      AppendCleanTitle(raw, &text);
    }
    if (text.size() > base + kTitlePrefix.size()) {
      *suspect = !end.plain || end.suspect;
      return true;
    }
    gt = FindByte(block, lt, '>');
  }
  text.resize(base);
  return false;
}

// One block, written after the first `committed` bytes of `text` (what follows them is dropped):
// its link at once, then its title when the block makes an entry. `linkEnd` receives where the
// link ends; returns true, with the title after the link, when an entry was made, and false with
// `text` ending at the link otherwise (the link stays for the end mark).
bool ParseBlock(std::string_view block, std::string& text, size_t committed, size_t* linkEnd) {
  text.resize(committed);
  size_t titleStart = 0;
  const size_t href = block.find("href=");
  if (href != std::string_view::npos) {
    const std::string_view value = HrefValue(block, href, &titleStart);
    if (value.find('&') == std::string_view::npos) {
      text.append(value);
    } else {
      text.append(DecodeLinkReferences(value));  // "&amp;" in a query, "&#64;" in an address
    }
  }
  *linkEnd = text.size();
  bool suspect = true;
  if (block.empty() || !FindTitle(block, titleStart, text, &suspect)) {
    return false;
  }
  const std::string_view title = std::string_view(text).substr(*linkEnd + kTitlePrefix.size());
  if (suspect &&
      (title.find(kBack) != std::string_view::npos || title.find("http:") != std::string_view::npos)) {
    text.resize(*linkEnd);
    return false;
  }
  return true;
}

uint32_t TextOffset(size_t size) {
  if (size > UINT32_MAX) {
    throw std::length_error("contents page");
  }
  return static_cast<uint32_t>(size);
}

}  // namespace

void ParseContents(std::string_view bytes, IssueRecord* issue, SlotArena* arena) {
  // The links and titles are written one after another into a text of the thread's own, which
  // keeps its capacity from page to page, and the issue then takes a copy of it in one piece: no
  // allocation per entry.
  thread_local std::string text;
  thread_local std::string joined;  // blocks that span several lines
  std::array<uint32_t, size_t{2} * kArticleSlots> ends{};
  text.clear();
  size_t linkEnd = 0;  // the end of the link of the slot being filled
  LineReader reader(bytes);
  std::string_view line;
  size_t k = 0;
  while (k < kArticleSlots && reader.Next(&line)) {
    if (!OpensBlock(line)) {
      continue;
    }
    std::string_view block = line;
    if (!ClosesBlock(line)) {
      joined.assign(line);
      while (reader.Next(&line)) {
        joined.append(line);
        if (ClosesBlock(line)) {
          break;
        }
      }
      block = joined;
    }
    if (block.find("Copyright") != std::string_view::npos) {
      break;
    }
    const size_t committed = k == 0 ? 0 : ends[2 * k - 1];
    if (ParseBlock(block, text, committed, &linkEnd)) {
      ends[2 * k] = TextOffset(linkEnd);
      ends[2 * k + 1] = TextOffset(text.size());
      ++k;
      linkEnd = text.size();
    }
  }
  // Slot k, when there is one, is the end mark, which keeps the link of a block that made no entry.
  if (k < kArticleSlots) {
    ends[2 * k] = TextOffset(linkEnd);
    ends[2 * k + 1] = ends[2 * k];
    ++k;
  }
  issue->articles.AssignPacked(ends.data(), k, std::string_view(text).substr(0, ends[2 * k - 1]), arena);
  // A page with huge titles leaves no huge buffer behind.
  constexpr size_t kKeptCapacity = size_t{1} << 20;
  if (text.capacity() > kKeptCapacity) {
    std::string().swap(text);
  }
  if (joined.capacity() > kKeptCapacity) {
    std::string().swap(joined);
  }
}

std::string CleanTitle(const std::string& text) {
  std::string out;
  AppendCleanTitle(text, &out);
  return out;
}

}  // namespace periscans
