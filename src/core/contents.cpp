#include "core/contents.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cstdint>
#include <cstring>
#include <exception>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/links.h"
#include "core/text.h"
#include "platform/codepage.h"
#include "platform/fs.h"

namespace periscans {
namespace {

constexpr std::string_view kTitlePrefix = "     ";
// "Назад" (back): navigation links of the contents pages, never an article.
constexpr std::string_view kBack = "\xCD\xE0\xE7\xE0\xE4";
constexpr char kOpenErrorCaption[] = "Ошибка открытия файла";

// The contents pages are scanned line by line for a few tag texts. Looking for the one byte that
// every text of a kind shares ("<" for the openers, "/" for the closers) and checking its
// neighbours keeps each line to a single pass, which matters on large collections.
bool HasAt(std::string_view s, size_t pos, std::string_view what) {
  return s.size() >= pos + what.size() && std::memcmp(s.data() + pos, what.data(), what.size()) == 0;
}

constexpr uint64_t kOnes = 0x0101010101010101ULL;
constexpr uint64_t kHighs = 0x8080808080808080ULL;

uint64_t Load8(const char* p) {
  uint64_t v = 0;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// A word whose high bit is set in (at least) the lowest byte of `word` that equals the byte
// repeated in `pattern`; 0 when no byte does. Bits above the lowest match may be wrong.
uint64_t ByteMatches(uint64_t word, uint64_t pattern) {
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
bool HasSpaceRun(std::string_view text) {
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

// A Windows-style path in local form without looking at the disk: "\\" becomes "/" and every
// component loses its trailing dots ("." and ".." stay), as the path mapping does first.
std::string PlainLocalPath(std::string_view windowsPath) {
  std::string out;
  out.reserve(windowsPath.size());
  size_t componentStart = 0;
  auto endComponent = [&out, &componentStart] {
    const std::string_view component = std::string_view(out).substr(componentStart);
    if (component == "." || component == "..") {
      return;
    }
    while (out.size() > componentStart && out.back() == '.') {
      out.pop_back();
    }
  };
  for (const char c : windowsPath) {
    if (c == '/' || c == '\\') {
      endComponent();
      out.push_back('/');
      componentStart = out.size();
    } else {
      out.push_back(c);
    }
  }
  endComponent();
  return out;
}

}  // namespace

std::string ContentsPathFor(std::string_view folderName, const std::vector<JournalType>& types) {
  std::string result;
  for (const JournalType& row : types) {
    if (folderName.find(row.folderName) == std::string_view::npos) {
      continue;
    }
    // The older issues of this journal, in byte order, keep the first row's layout.
    if (folderName >= std::string_view("release-gold") && folderName < std::string_view("release24")) {
      return types.front().contentsPath;
    }
    result = row.contentsPath;
  }
  return result;
}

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

void AddFolderSpelling(FolderSpellings& spellings, const std::string& name) {
  std::string lower = LowerCp1251Copy(name);
  if (lower == name) {
    spellings[lower] = name;
  } else {
    spellings.emplace(std::move(lower), name);
  }
}

void ParseContentsFiles(Catalogue& cat, const std::vector<JournalType>& types, MessageReporter& reporter,
                        std::vector<std::string>* unreadable) {
  FolderSpellings spellings;
  std::vector<DirEntry> entries;
  if (ListDirectory(PatternDirectory(cat.pattern), &entries).ok()) {
    for (const DirEntry& entry : entries) {
      AddFolderSpelling(spellings, entry.name);
    }
  }
  ParseContentsFiles(cat, types, reporter, unreadable, spellings);
}

namespace {

// The working directory held open, with the start its issues' paths have in local form and the
// directory on disk.
struct WorkingDirectory {
  explicit WorkingDirectory(const std::string& pattern)
      : local(PlainLocalPath(PatternDirectory(pattern))), handle(local), native(ResolvePath(local).native) {
    if (!local.ends_with('/')) {
      local.push_back('/');
    }
  }
  std::string local;  // ends with "/"
  DirectoryHandle handle;
  std::string native;
};

// The part of a contents path below the issue folder: what follows its first separator when what
// comes before it is dots only (".\frame\left.htm", "\index.htm"), since the path is appended to
// the folder's name and Windows drops the dots. nullopt when the path goes on the folder's name
// itself ("frame\x.htm" names "izone57frame"), or names the folder.
std::optional<std::string_view> BelowFolder(std::string_view contentsPath) {
  const size_t sep = contentsPath.find_first_of("/\\");
  if (sep == std::string_view::npos) {
    return std::nullopt;
  }
  const std::string_view head = contentsPath.substr(0, sep);
  if (head.find_first_not_of('.') != std::string_view::npos) {
    return std::nullopt;
  }
  return contentsPath.substr(sep + 1);
}

// Reads issue `i`'s page through its folder's name on disk (cat.folderDiskNames), which no other
// folder shares. False, with the path tried in `failedPath`, when it cannot be read; nullopt when
// the issue's folder is not known by its name on disk, or its page does not lie below it.
std::optional<bool> ReadThroughDiskName(const Catalogue& cat, size_t i, std::string_view contentsPath,
                                        const WorkingDirectory& dir, std::string& bytes,
                                        std::string* failedPath) {
  if (i >= cat.folderDiskNames.size() || cat.folderDiskNames[i].empty()) {
    return std::nullopt;
  }
  const std::optional<std::string_view> below = BelowFolder(contentsPath);
  if (!below) {
    return std::nullopt;
  }
  const std::string& disk = cat.folderDiskNames[i];
  if (dir.handle.valid() &&
      dir.handle.ReadNativeFile(disk + "/" + Cp1251ToUtf8(PlainLocalPath(*below)), &bytes).ok()) {
    return true;
  }
  // Another spelling of the page's own path is left to the mapping, below the folder.
  const ResolvedPath folder{dir.native + "/" + disk, PatternWith(cat.pattern, Utf8ToCp1251(disk))};
  const ResolvedPath page = MapPathBelow(folder, *below);
  if (ReadNativeFile(page.native, &bytes).ok()) {
    return true;
  }
  *failedPath = page.program;
  return false;
}

// Reads and parses issue `i`'s page into cat.issues[i]; `bytes` is the caller's reused buffer.
// False, with the path that was tried in `failedPath`, when the page cannot be read.
bool ReadIssueContents(Catalogue& cat, int i, const std::vector<JournalType>& types,
                       const FolderSpellings& spellings, const WorkingDirectory& dir, std::string& bytes,
                       SlotArena& arena, std::string* failedPath) {
  const std::string& folder = cat.folderNames[static_cast<size_t>(i)];
  // The catalogue keeps folder names lower-cased while the disk may hold IZONE57 or ZuvavUziz3;
  // starting from the real spelling spares the path mapping a listing of the whole working
  // directory for every such issue.
  const std::string contentsPath = ContentsPathFor(folder, types);
  if (const std::optional<bool> read =
          ReadThroughDiskName(cat, static_cast<size_t>(i), contentsPath, dir, bytes, failedPath)) {
    if (*read) {
      ParseContents(bytes, &cat.issues[static_cast<size_t>(i)], &arena);
    }
    return *read;
  }
  const auto real = spellings.find(folder);
  const std::string windowsPath =
      PatternWith(cat.pattern, real != spellings.end() ? real->second : folder) + contentsPath;
  // A page that is where the plain conversion puts it is the one the mapping would find; only the
  // others need the mapping's look-ups.
  std::string path = PlainLocalPath(windowsPath);
  // Below the open working directory the system walks only the issue's part of the path; any
  // failure there is left to the full path and the mapping, which also find other spellings.
  const bool below = dir.handle.valid() && path.size() > dir.local.size() && path.starts_with(dir.local) &&
                     dir.handle.ReadFile(path.substr(dir.local.size()), &bytes).ok();
  if (!below && !ReadFile(path, &bytes).ok()) {
    std::string mapped = MapPath(windowsPath);
    const bool retry = mapped != path;
    path = std::move(mapped);
    if (!retry || !ReadFile(path, &bytes).ok()) {
      *failedPath = std::move(path);
      return false;
    }
  }
  ParseContents(bytes, &cat.issues[static_cast<size_t>(i)], &arena);
  return true;
}

// Puts `items` in `order` (the item at place k is the one that was at order[k]).
template <typename T>
void Reorder(std::vector<T>& items, const std::vector<uint32_t>& order) {
  std::vector<T> reordered;
  reordered.reserve(items.size());
  for (const uint32_t from : order) {
    reordered.push_back(std::move(items.at(from)));
  }
  items = std::move(reordered);
}

// Below this many issues per thread a second thread costs more than it saves.
constexpr int kIssuesPerThread = 8;
constexpr int kMaxThreads = 4;

int ThreadsFor(int issues, int threads) {
  if (threads <= 0) {
    const unsigned cores = std::thread::hardware_concurrency();
    threads = cores == 0 ? 1 : static_cast<int>(std::min<unsigned>(cores, kMaxThreads));
  }
  return std::max(1, std::min(threads, issues / kIssuesPerThread));
}

}  // namespace

void ParseContentsFiles(Catalogue& cat, const std::vector<JournalType>& types, MessageReporter& reporter,
                        std::vector<std::string>* unreadable, const FolderSpellings& spellings, int threads,
                        BuildControl* control, const std::function<std::vector<uint32_t>()>& orderAlongside) {
  const int count = cat.issueCount;
  if (count <= 0) {
    return;
  }
  if (control != nullptr) {
    control->issues.store(count, std::memory_order_relaxed);
  }
  // Issue folders named in another case, or spelt "?" in a listing, need their directory listed;
  // once for all issues.
  const ListingCacheScope listings;
  const WorkingDirectory dir(cat.pattern);
  // Each issue is independent: the threads take issues in turn and write only their own records.
  // What could not be read is kept per issue and reported afterwards, in issue order, from the
  // calling thread (a report may show a modal box).
  std::vector<std::string> failedPaths(static_cast<size_t>(count));
  std::vector<char> failed(static_cast<size_t>(count), 0);
  std::atomic<int> next{0};
  std::mutex errorMutex;
  std::exception_ptr error;
  std::vector<uint32_t> order;
  // Stops the others early and keeps the first failure for the caller.
  const auto keepFailure = [&] {
    next.store(count, std::memory_order_relaxed);
    const std::lock_guard<std::mutex> lock(errorMutex);
    if (!error) {
      error = std::current_exception();
    }
  };
  auto work = [&] {
    try {
      std::string bytes;
      SlotArena arena;
      for (int i = next.fetch_add(1, std::memory_order_relaxed); i < count;
           i = next.fetch_add(1, std::memory_order_relaxed)) {
        if (control != nullptr && control->cancel.load(std::memory_order_relaxed)) {
          break;
        }
        if (!ReadIssueContents(cat, i, types, spellings, dir, bytes, arena,
                               &failedPaths[static_cast<size_t>(i)])) {
          failed[static_cast<size_t>(i)] = 1;
        }
        if (control != nullptr) {
          control->parsed.fetch_add(1, std::memory_order_relaxed);
        }
      }
    } catch (...) {
      keepFailure();
    }
  };
  std::vector<std::thread> helpers;
  const int wanted = ThreadsFor(count, threads);
  for (int t = 1; t < wanted; ++t) {
    try {
      helpers.emplace_back(work);
    } catch (const std::system_error&) {
      break;  // no thread to be had: the calling thread does the rest
    }
  }
  if (orderAlongside) {
    // While the helpers read; this thread joins them afterwards.
    try {
      order = orderAlongside();
    } catch (...) {
      keepFailure();
    }
  }
  work();
  for (std::thread& helper : helpers) {
    helper.join();
  }
  if (error) {
    std::rethrow_exception(error);
  }
  if (orderAlongside) {
    Reorder(cat.issues, order);
    ReorderFolders(cat, order);
    Reorder(failedPaths, order);
    Reorder(failed, order);
  }
  const auto failures = static_cast<size_t>(std::count(failed.begin(), failed.end(), 1));
  // A box each for a few pages; past that one box, or a collection of hundreds of broken issues
  // would hold the user (and a logout) through as many modal boxes.
  const bool combined = failures > kSeparateOpenErrors;
  std::string summary;
  size_t listed = 0;
  for (size_t i = 0; i < failed.size(); ++i) {
    if (failed[i] == 0) {
      continue;
    }
    // Paths are Windows-1251 like every text inside; the message box takes UTF-8.
    if (!combined) {
      reporter.Report(Cp1251ToUtf8(failedPaths[i]), kOpenErrorCaption, ReportIcon::kError);
    } else if (listed < kSeparateOpenErrors) {
      summary += "\n" + Cp1251ToUtf8(failedPaths[i]);
      ++listed;
    }
    if (unreadable != nullptr) {
      unreadable->push_back(std::move(failedPaths[i]));
    }
  }
  if (combined) {
    reporter.Report(OpenErrorsSummary(failures) + summary + "\n...", kOpenErrorCaption, ReportIcon::kError);
  }
}

std::string OpenErrorsSummary(size_t count) {
  return "Не удалось открыть оглавления номеров: " + std::to_string(count) + ". Первые " +
         std::to_string(kSeparateOpenErrors) + ":";
}

std::string CleanTitle(const std::string& text) {
  std::string out;
  AppendCleanTitle(text, &out);
  return out;
}

}  // namespace periscans
