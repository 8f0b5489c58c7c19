#include "core/links.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "platform/codepage.h"
#include "platform/fs.h"

namespace periscans {
namespace {

constexpr size_t kNone = std::string_view::npos;
constexpr uint32_t kMaxCodePoint = 0x10FFFF;

// The code point of a UTF-8 sequence of at most three bytes (all Windows-1251 needs).
uint32_t FirstCodePoint(std::string_view utf8) {
  const auto b = [&](size_t k) { return static_cast<uint32_t>(static_cast<unsigned char>(utf8[k])); };
  if (utf8.size() == 2) {
    return ((b(0) & 0x1F) << 6) | (b(1) & 0x3F);
  }
  if (utf8.size() == 3) {
    return ((b(0) & 0x0F) << 12) | ((b(1) & 0x3F) << 6) | (b(2) & 0x3F);
  }
  return utf8.empty() ? 0 : b(0);
}

// The character each Windows-1251 byte from 0x80 up stands for; 0 where none.
const std::array<uint32_t, 128>& HighBytes() {
  static const std::array<uint32_t, 128> table = [] {
    std::array<uint32_t, 128> t{};
    for (size_t k = 0; k < t.size(); ++k) {
      const uint32_t cp = FirstCodePoint(Cp1251ToUtf8(std::string(1, static_cast<char>(0x80 + k))));
      t[k] = cp == 0xFFFD ? 0 : cp;
    }
    return t;
  }();
  return table;
}

// The Windows-1251 byte of character `cp`; nullopt when there is none or it is a control
// character, which no path or URL holds.
std::optional<char> Cp1251Byte(uint32_t cp) {
  if (cp < 0x20 || cp == 0x7F) {
    return std::nullopt;
  }
  if (cp < 0x80) {
    return static_cast<char>(cp);
  }
  const std::array<uint32_t, 128>& high = HighBytes();
  for (size_t k = 0; k < high.size(); ++k) {
    if (high[k] == cp) {
      return static_cast<char>(0x80 + k);
    }
  }
  return std::nullopt;
}

int DigitValue(char c, int base) {
  int v = -1;
  if (c >= '0' && c <= '9') {
    v = c - '0';
  } else if (c >= 'a' && c <= 'f') {
    v = c - 'a' + 10;
  } else if (c >= 'A' && c <= 'F') {
    v = c - 'A' + 10;
  }
  return v < base ? v : -1;
}

// The reference starting at the "&" at `at`: its byte and length, or nullopt when it stays.
std::optional<std::pair<char, size_t>> Reference(std::string_view text, size_t at) {
  static constexpr std::pair<std::string_view, char> kNamed[] = {
      {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};
  for (const auto& [name, byte] : kNamed) {
    if (text.substr(at, name.size()) == name) {
      return std::pair{byte, name.size()};
    }
  }
  size_t p = at + 1;
  if (p >= text.size() || text[p] != '#') {
    return std::nullopt;
  }
  ++p;
  int base = 10;
  if (p < text.size() && (text[p] == 'x' || text[p] == 'X')) {
    base = 16;
    ++p;
  }
  const size_t digits = p;
  uint32_t cp = 0;
  for (; p < text.size() && DigitValue(text[p], base) >= 0; ++p) {
    cp = cp * base + static_cast<uint32_t>(DigitValue(text[p], base));
    if (cp > kMaxCodePoint) {
      return std::nullopt;
    }
  }
  if (p == digits || p >= text.size() || text[p] != ';') {
    return std::nullopt;
  }
  const std::optional<char> byte = Cp1251Byte(cp);
  if (!byte) {
    return std::nullopt;
  }
  return std::pair{*byte, p + 1 - at};
}

// "%XX" escapes decoded into their bytes; "%00", which would cut a path short, stays.
std::string DecodePercentEscapes(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size()) {
      const int hi = DigitValue(text[i + 1], 16);
      const int lo = DigitValue(text[i + 2], 16);
      if (hi >= 0 && lo >= 0 && (hi != 0 || lo != 0)) {
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
        continue;
      }
    }
    out += text[i];
  }
  return out;
}

bool IsExistingFile(const std::string& path) {
  return PathExists(path) && !IsDirectory(path);
}

// What follows the `n`-th "#" (0-based) of `link`. The link rules change separators only, so
// the "#"s of a path's tail are the link's own, in the same order.
std::string FragmentAfter(std::string_view link, int n) {
  size_t hash = link.find('#');
  for (int k = 0; k < n && hash != kNone; ++k) {
    hash = link.find('#', hash + 1);
  }
  return hash == kNone ? std::string() : std::string(link.substr(hash + 1));
}

// The path of `tail` below `folder`, kept inside it and mapped onto the file system.
std::string InFolder(std::string_view folder, std::string_view tail) {
  return MapPath(std::string(folder) + KeepInsideFolder(tail));
}

// A component that ".." climbs out of.
bool IsName(std::string_view component) {
  return !component.empty() && component != "." && component != "..";
}

// The forms other than the path as built, in their order.
std::optional<FileLocation> OtherForms(std::string_view link, std::string_view folder,
                                       std::string_view tail) {
  const bool hasHash = tail.find('#') != kNone;
  const std::string decoded = DecodePercentEscapes(tail);
  const bool hasEscapes = decoded != tail;
  if (!hasHash && !hasEscapes) {
    return std::nullopt;
  }
  // The path up to each "#" in turn, as written (`decode` false) or with its escapes decoded.
  auto upToHash = [&](bool decode) -> std::optional<FileLocation> {
    int n = 0;
    for (size_t hash = tail.find('#'); hash != kNone; hash = tail.find('#', hash + 1), ++n) {
      const std::string_view before = tail.substr(0, hash);
      std::string part = decode ? DecodePercentEscapes(before) : std::string(before);
      if (decode && part == before) {
        continue;  // tried as written already
      }
      std::string path = InFolder(folder, part);
      if (IsExistingFile(path)) {
        return FileLocation{std::move(path), FragmentAfter(link, n)};
      }
    }
    return std::nullopt;
  };
  if (std::optional<FileLocation> found = upToHash(false)) {
    return found;
  }
  if (hasEscapes) {
    std::string path = InFolder(folder, decoded);
    if (IsExistingFile(path)) {
      return FileLocation{std::move(path), std::nullopt};
    }
  }
  return upToHash(true);
}

}  // namespace

std::string DecodeLinkReferences(std::string_view link) {
  size_t amp = link.find('&');
  if (amp == kNone) {
    return std::string(link);
  }
  std::string out(link.substr(0, amp));
  while (amp != kNone) {
    const std::optional<std::pair<char, size_t>> ref = Reference(link, amp);
    size_t next = amp + 1;
    if (ref) {
      out += ref->first;
      next = amp + ref->second;
    } else {
      out += '&';
    }
    amp = link.find('&', next);
    out.append(link.substr(next, (amp == kNone ? link.size() : amp) - next));
  }
  return out;
}

std::string KeepInsideFolder(std::string_view tail) {
  std::string out(tail);
  std::replace(out.begin(), out.end(), '\\', '/');
  if (out.find("..") == kNone) {
    return out;
  }
  std::vector<std::string_view> kept;
  size_t names = 0;  // how many of `kept` are names
  const std::string_view path(out);
  for (size_t start = 0;;) {
    const size_t slash = path.find('/', start);
    const std::string_view part = path.substr(start, slash == kNone ? kNone : slash - start);
    if (part != "..") {
      kept.push_back(part);
      names += IsName(part) ? 1 : 0;
    } else if (names > 0) {
      while (!IsName(kept.back())) {
        kept.pop_back();
      }
      kept.pop_back();
      --names;
    } else {
      kept.emplace_back();  // nothing of the tail to climb out of: the folder's edge
    }
    if (slash == kNone) {
      break;
    }
    start = slash + 1;
  }
  std::string joined;
  joined.reserve(path.size());
  for (size_t k = 0; k < kept.size(); ++k) {
    if (k > 0) {
      joined += '/';
    }
    joined.append(kept[k]);
  }
  return joined;
}

std::string LinkPathTail(std::string_view folderName, std::string_view link) {
  if (link.find("../") != kNone) {
    // Contents pages one folder down (".\\frame\\left.htm") link upwards: their leading "../"
    // names the issue folder.
    std::string tail = KeepInsideFolder(link);
    if (tail.empty() || tail.front() != '/') {
      tail.insert(0, 1, '/');
    }
    return tail;
  }
  if (link == "main.htm") {
    return "/frame/main.htm";
  }
  // That journal keeps its articles in a folder of their own. Only the issue folder's name is
  // looked at: the working directory's path says nothing about the journal.
  const std::string_view below = folderName.find("mi") != kNone ? "/boss/" : "/";
  return KeepInsideFolder(std::string(below) + std::string(link));
}

std::optional<FileLocation> FindLinkedFile(std::string_view link, std::string_view folder,
                                           std::string_view tail) {
  std::string built = InFolder(folder, tail);
  if (PathExists(built)) {
    return FileLocation{std::move(built), std::nullopt};
  }
  if (IsUrlLocation(link)) {
    return std::nullopt;
  }
  if (std::optional<FileLocation> other = OtherForms(link, folder, tail)) {
    return other;
  }
  return FileLocation{std::move(built), std::nullopt};
}

std::optional<FileLocation> FindLinkedFileElsewhere(std::string_view link, std::string_view folder,
                                                    std::string_view tail) {
  // Most links that cannot be opened have neither: no need to look at the disk again.
  if (IsUrlLocation(link) || (tail.find('#') == kNone && DecodePercentEscapes(tail) == tail)) {
    return std::nullopt;
  }
  if (PathExists(InFolder(folder, tail))) {
    return std::nullopt;
  }
  return OtherForms(link, folder, tail);
}

}  // namespace periscans
