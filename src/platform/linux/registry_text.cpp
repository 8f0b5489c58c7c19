// The REGEDIT4 text of the registry: its parser and its writer, on a buffer.
#include "platform/linux/registry_text.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <utility>

#include "platform/ascii.h"

namespace periscans {
namespace {

constexpr std::string_view kHeader = "REGEDIT4";
constexpr std::string_view kRoot = "HKEY_CURRENT_USER";

bool StartsWithIgnoringCase(std::string_view s, std::string_view prefix) {
  return s.size() >= prefix.size() &&
         LowerAsciiString(s.substr(0, prefix.size())) == LowerAsciiString(prefix);
}

// ---------------------------------------------------------------------------------------------
// Reading. The parser accepts what the writer below produces plus the usual hand edits (comment
// lines, CRLF line ends, blank lines, "\"-continued hex lists, upper-case hex). Anything else
// makes the whole file unreadable: guessing at a damaged file could store wrong settings.

class Parser {
 public:
  explicit Parser(std::string_view text) : text_(text) {}

  bool Parse(RegistryHive* hive) {
    std::string_view line;
    bool seen_header = false;
    RegistryKey* current = nullptr;
    while (NextLine(&line)) {
      line = TrimLeft(line);
      if (line.empty() || line.front() == ';') {
        continue;
      }
      if (!seen_header) {
        if (TrimRight(line) != kHeader) {
          return false;
        }
        seen_header = true;
        continue;
      }
      if (line.front() == '[') {
        current = ParseKeyHeader(TrimRight(line), hive);
        if (current == nullptr) {
          return false;
        }
        continue;
      }
      if (current == nullptr || !ParseValueLine(line, current)) {
        return false;
      }
      // A value on the last line of a file that does not end there was cut off: its bytes, and
      // whatever came after it, are lost, so the file cannot be trusted.
      if (!last_line_ended_) {
        return false;
      }
    }
    // A file of blank lines and comments holds nothing; one with content needs the header.
    return true;
  }

 private:
  static std::string_view TrimLeft(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) {
      s.remove_prefix(1);
    }
    return s;
  }
  static std::string_view TrimRight(std::string_view s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) {
      s.remove_suffix(1);
    }
    return s;
  }

  bool NextLine(std::string_view* line) {
    if (pos_ >= text_.size()) {
      return false;
    }
    const size_t nl = text_.find('\n', pos_);
    const size_t end = nl == std::string_view::npos ? text_.size() : nl;
    last_line_ended_ = nl != std::string_view::npos;
    *line = text_.substr(pos_, end - pos_);
    if (!line->empty() && line->back() == '\r') {
      line->remove_suffix(1);
    }
    pos_ = nl == std::string_view::npos ? text_.size() : nl + 1;
    return true;
  }

  static RegistryKey* ParseKeyHeader(std::string_view line, RegistryHive* hive) {
    if (line.size() < 2 || line.back() != ']') {
      return nullptr;
    }
    std::string_view path = line.substr(1, line.size() - 2);
    if (!StartsWithIgnoringCase(path, kRoot)) {
      return nullptr;
    }
    path.remove_prefix(kRoot.size());
    if (path.empty() || path.front() != '\\') {
      return nullptr;  // values directly below the root are not part of this model
    }
    path.remove_prefix(1);
    if (!ValidRegistryKeyPath(path)) {
      return nullptr;
    }
    return &hive->Add(path);
  }

  // Reads a quoted string with "\\" and "\"" escapes from the start of `s`; advances `s`.
  static bool ParseQuoted(std::string_view* s, std::string* out) {
    if (s->empty() || s->front() != '"') {
      return false;
    }
    out->clear();
    size_t i = 1;
    while (i < s->size()) {
      const char c = (*s)[i];
      if (c == '"') {
        s->remove_prefix(i + 1);
        return true;
      }
      if (c == '\\') {
        if (i + 1 >= s->size() || ((*s)[i + 1] != '\\' && (*s)[i + 1] != '"')) {
          return false;
        }
        out->push_back((*s)[i + 1]);
        i += 2;
        continue;
      }
      out->push_back(c);
      ++i;
    }
    return false;  // no closing quote on this line
  }

  static int HexDigit(char c) {
    if (c >= '0' && c <= '9') {
      return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
      return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
      return c - 'A' + 10;
    }
    return -1;
  }

  // One to eight hex digits, the whole of `s`.
  static bool ParseHexNumber(std::string_view s, uint32_t* out) {
    if (s.empty() || s.size() > 8) {
      return false;
    }
    uint32_t v = 0;
    for (const char c : s) {
      const int d = HexDigit(c);
      if (d < 0) {
        return false;
      }
      v = (v << 4) | static_cast<uint32_t>(d);
    }
    *out = v;
    return true;
  }

  // The bytes of a hex list "41,42,..." that may continue on following lines after a "\".
  bool ParseHexList(std::string_view first, std::string* out) {
    out->clear();
    std::string_view part = TrimRight(first);
    while (true) {
      bool continued = false;
      if (!part.empty() && part.back() == '\\') {
        continued = true;
        part.remove_suffix(1);
      }
      if (!AppendHexBytes(part, out)) {
        return false;
      }
      if (!continued) {
        break;
      }
      std::string_view next;
      if (!NextLine(&next)) {
        return false;  // the file ends where the list promised more
      }
      part = TrimRight(TrimLeft(next));
    }
    return true;
  }

  // Appends the comma-separated bytes of one line's part of a list; a trailing comma is allowed
  // (it precedes a continuation).
  static bool AppendHexBytes(std::string_view part, std::string* out) {
    part = TrimRight(TrimLeft(part));
    while (!part.empty()) {
      const size_t comma = part.find(',');
      const std::string_view item =
          TrimRight(TrimLeft(part.substr(0, comma == std::string_view::npos ? part.size() : comma)));
      uint32_t byte = 0;
      if (item.size() > 2 || !ParseHexNumber(item, &byte)) {
        return false;
      }
      out->push_back(static_cast<char>(byte));
      if (comma == std::string_view::npos) {
        break;
      }
      part = TrimLeft(part.substr(comma + 1));
    }
    return true;
  }

  bool ParseValueLine(std::string_view line, RegistryKey* key) {
    std::string name;
    if (!line.empty() && line.front() == '@') {
      line.remove_prefix(1);
    } else if (!ParseQuoted(&line, &name)) {
      return false;
    }
    line = TrimLeft(line);
    if (line.empty() || line.front() != '=') {
      return false;
    }
    line = TrimLeft(line.substr(1));
    RegValue value;
    if (!line.empty() && line.front() == '"') {
      value.type = RegType::kSz;
      if (!ParseQuoted(&line, &value.data) || !TrimRight(line).empty()) {
        return false;
      }
    } else if (StartsWithIgnoringCase(line, "dword:")) {
      uint32_t v = 0;
      if (!ParseHexNumber(TrimRight(line.substr(6)), &v)) {
        return false;
      }
      value = RegValue::Dword(v);
    } else if (StartsWithIgnoringCase(line, "hex:")) {
      value.type = RegType::kBinary;
      if (!ParseHexList(line.substr(4), &value.data)) {
        return false;
      }
    } else if (StartsWithIgnoringCase(line, "hex(")) {
      const size_t close = line.find("):");
      uint32_t type = 0;
      if (close == std::string_view::npos || !ParseHexNumber(line.substr(4, close - 4), &type)) {
        return false;
      }
      value.type = static_cast<RegType>(type);
      if (!ParseHexList(line.substr(close + 2), &value.data)) {
        return false;
      }
    } else {
      return false;
    }
    // A name given twice in one key: the later value counts, as when such a file is imported.
    auto [it, inserted] = key->values.try_emplace(LowerAsciiString(name));
    if (inserted) {
      it->second.name = std::move(name);
    }
    it->second.value = std::move(value);
    return true;
  }

  std::string_view text_;
  size_t pos_ = 0;
  bool last_line_ended_ = true;  // the line NextLine gave last ended with a line feed
};

// ---------------------------------------------------------------------------------------------
// Writing.

void AppendQuoted(std::string_view s, std::string* out) {
  out->push_back('"');
  for (const char c : s) {
    if (c == '\\' || c == '"') {
      out->push_back('\\');
    }
    out->push_back(c);
  }
  out->push_back('"');
}

bool IsPrintableAscii(std::string_view s) {
  for (const char c : s) {
    if (c < 0x20 || c > 0x7E) {
      return false;
    }
  }
  return true;
}

void AppendHex(std::string_view bytes, std::string* out) {
  static constexpr char kDigits[] = "0123456789abcdef";
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (i > 0) {
      out->push_back(',');
    }
    const auto b = static_cast<unsigned char>(bytes[i]);
    out->push_back(kDigits[b >> 4]);
    out->push_back(kDigits[b & 0xF]);
  }
}

void AppendValue(const RegNamedValue& v, std::string* out) {
  if (v.name.empty()) {
    out->push_back('@');
  } else {
    AppendQuoted(v.name, out);
  }
  out->push_back('=');
  const RegValue& value = v.value;
  uint32_t dword = 0;
  if (value.type == RegType::kSz && IsPrintableAscii(value.data)) {
    AppendQuoted(value.data, out);
  } else if (value.AsDword(&dword)) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "dword:%08x", dword);
    out->append(buf);
  } else if (value.type == RegType::kBinary) {
    out->append("hex:");
    AppendHex(value.data, out);
  } else {
    char buf[24];
    std::snprintf(buf, sizeof buf, "hex(%x):", static_cast<unsigned>(value.type));
    out->append(buf);
    AppendHex(value.data, out);
  }
  out->push_back('\n');
}

}  // namespace

bool RegistryKeyPathLess::operator()(const std::string& a, const std::string& b) const {
  const auto rank = [](char c) { return c == '\\' ? 0 : static_cast<unsigned char>(c) + 1; };
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    if (rank(a[i]) != rank(b[i])) {
      return rank(a[i]) < rank(b[i]);
    }
  }
  return a.size() < b.size();
}

RegistryKey& RegistryHive::Add(std::string_view path) {
  auto [it, inserted] = keys.try_emplace(LowerAsciiString(path));
  if (inserted) {
    it->second.path = std::string(path);
  }
  return it->second;
}

RegistryKey& RegistryHive::Create(std::string_view path) {
  for (size_t sep = path.find('\\'); sep != std::string_view::npos; sep = path.find('\\', sep + 1)) {
    Add(path.substr(0, sep));
  }
  return Add(path);
}

RegistryKey* RegistryHive::Find(std::string_view path) {
  auto it = keys.find(LowerAsciiString(path));
  return it == keys.end() ? nullptr : &it->second;
}

bool RegistryHive::HasSubkeys(std::string_view path) const {
  const std::string prefix = LowerAsciiString(path) + '\\';
  // The separator sorts below every other byte, so the subkeys follow the path directly.
  auto it = keys.upper_bound(LowerAsciiString(path));
  return it != keys.end() && it->first.compare(0, prefix.size(), prefix) == 0;
}

bool ValidRegistryKeyPath(std::string_view path) {
  if (path.empty() || path.find_first_of("\r\n") != std::string_view::npos) {
    return false;
  }
  size_t depth = 0;
  size_t start = 0;
  while (true) {
    const size_t sep = path.find('\\', start);
    const size_t length = (sep == std::string_view::npos ? path.size() : sep) - start;
    if (length == 0 || length > kMaxRegistryKeyNameLength || ++depth > kMaxRegistryKeyDepth) {
      return false;
    }
    if (sep == std::string_view::npos) {
      return true;
    }
    start = sep + 1;
  }
}

bool ValidRegistryValueName(std::string_view name) {
  return name.find_first_of("\r\n") == std::string_view::npos;
}

bool ParseRegistryText(std::string_view text, RegistryHive* hive) {
  hive->keys.clear();
  if (!Parser(text).Parse(hive)) {
    hive->keys.clear();
    return false;
  }
  return true;
}

std::string FormatRegistryText(const RegistryHive& hive) {
  std::string out(kHeader);
  out.append("\n\n");
  for (const auto& [lower, key] : hive.keys) {
    out.push_back('[');
    out.append(kRoot);
    out.push_back('\\');
    out.append(key.path);
    out.append("]\n");
    for (const auto& [lowerName, value] : key.values) {
      AppendValue(value, &out);
    }
    out.push_back('\n');
  }
  return out;
}

}  // namespace periscans
