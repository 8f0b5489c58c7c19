// The registry as a REGEDIT4 text file. Each operation reads the file afresh under a lock on a
// file beside it, so several processes (and threads) can share one registry: readers take a
// shared lock; a writer takes an exclusive one for the whole read-change-replace cycle, so no
// concurrent change is lost. The file is replaced by rename, so a reader never sees half a file.
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <utility>

#include "platform/ascii.h"
#include "platform/fs.h"
#include "platform/registry.h"

namespace periscans {
namespace {

constexpr std::string_view kHeader = "REGEDIT4";
constexpr std::string_view kRoot = "HKEY_CURRENT_USER";
// The program's own file stays far below this; anything larger is not a registry we wrote, and
// reading it whole could exhaust memory.
constexpr off_t kMaxFileSize = 64L * 1024 * 1024;
// The limits Windows itself sets: a key path of at most 512 levels, each name at most 255
// characters. A deeper or longer key is not one the program or a registry export ever made.
constexpr size_t kMaxKeyDepth = 512;
constexpr size_t kMaxKeyNameLength = 255;

bool StartsWithIgnoringCase(std::string_view s, std::string_view prefix) {
  return s.size() >= prefix.size() &&
         LowerAsciiString(s.substr(0, prefix.size())) == LowerAsciiString(prefix);
}

// Orders key paths so that a key comes right before its subkeys: the separator sorts below every
// other byte.
struct KeyPathLess {
  bool operator()(const std::string& a, const std::string& b) const {
    const auto rank = [](char c) { return c == '\\' ? 0 : static_cast<unsigned char>(c) + 1; };
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
      if (rank(a[i]) != rank(b[i])) {
        return rank(a[i]) < rank(b[i]);
      }
    }
    return a.size() < b.size();
  }
};

struct NamedValue {
  std::string name;  // spelling of its first writer
  RegValue value;
};

struct Key {
  std::string path;                          // below HKEY_CURRENT_USER, as first spelled
  std::map<std::string, NamedValue> values;  // lower-cased name -> value
};

// The whole registry in memory for one operation. A key exists when it is held here or when a
// key below it is (a file may name only "[...\\a\\b\\c]"): parents are never made up while a file
// is read, so that memory, time and the file written back all grow linearly with the file.
struct Hive {
  std::map<std::string, Key, KeyPathLess> keys;  // lower-cased path -> key

  // Adds the key alone (its parents exist through it); returns the key.
  Key& Add(std::string_view path) {
    auto [it, inserted] = keys.try_emplace(LowerAsciiString(path));
    if (inserted) {
      it->second.path = std::string(path);
    }
    return it->second;
  }

  // Adds the key and every parent not held yet, as a new key is written out with its parents.
  Key& Create(std::string_view path) {
    for (size_t sep = path.find('\\'); sep != std::string_view::npos; sep = path.find('\\', sep + 1)) {
      Add(path.substr(0, sep));
    }
    return Add(path);
  }

  Key* Find(std::string_view path) {
    auto it = keys.find(LowerAsciiString(path));
    return it == keys.end() ? nullptr : &it->second;
  }

  bool HasSubkeys(std::string_view path) const {
    const std::string prefix = LowerAsciiString(path) + '\\';
    // The separator sorts below every other byte, so the subkeys follow the path directly.
    auto it = keys.upper_bound(LowerAsciiString(path));
    return it != keys.end() && it->first.compare(0, prefix.size(), prefix) == 0;
  }

  bool Exists(std::string_view path) { return Find(path) != nullptr || HasSubkeys(path); }
};

// A key path is one to kMaxKeyDepth non-empty names of at most kMaxKeyNameLength bytes separated
// by "\"; line breaks cannot be stored.
bool ValidKeyPath(std::string_view path) {
  if (path.empty() || path.find_first_of("\r\n") != std::string_view::npos) {
    return false;
  }
  size_t depth = 0;
  size_t start = 0;
  while (true) {
    const size_t sep = path.find('\\', start);
    const size_t length = (sep == std::string_view::npos ? path.size() : sep) - start;
    if (length == 0 || length > kMaxKeyNameLength || ++depth > kMaxKeyDepth) {
      return false;
    }
    if (sep == std::string_view::npos) {
      return true;
    }
    start = sep + 1;
  }
}

bool ValidValueName(std::string_view name) {
  return name.find_first_of("\r\n") == std::string_view::npos;
}

// ---------------------------------------------------------------------------------------------
// Reading. The parser accepts what the writer below produces plus the usual hand edits (comment
// lines, CRLF line ends, blank lines, "\"-continued hex lists, upper-case hex). Anything else
// makes the whole file unreadable: guessing at a damaged file could store wrong settings.

class Parser {
 public:
  explicit Parser(std::string_view text) : text_(text) {}

  bool Parse(Hive* hive) {
    std::string_view line;
    bool seen_header = false;
    Key* current = nullptr;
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

  static Key* ParseKeyHeader(std::string_view line, Hive* hive) {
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
    if (!ValidKeyPath(path)) {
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

  bool ParseValueLine(std::string_view line, Key* key) {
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

void AppendValue(const NamedValue& v, std::string* out) {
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

std::string Format(const Hive& hive) {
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

// ---------------------------------------------------------------------------------------------
// The file, its lock and the transactions.

class LockFile {
 public:
  // Opens (creating) the lock file and takes the lock; ok() tells whether the lock is held.
  LockFile(const std::string& path, int operation) {
    fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd_ < 0) {
      return;
    }
    while (::flock(fd_, operation) != 0) {
      if (errno != EINTR) {
        ::close(fd_);
        fd_ = -1;
        return;
      }
    }
  }
  ~LockFile() {
    if (fd_ >= 0) {
      ::close(fd_);  // releases the lock
    }
  }
  LockFile(const LockFile&) = delete;
  LockFile& operator=(const LockFile&) = delete;
  bool ok() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

enum class FileState { kMissing, kGood, kBad };

// Reads the file into `hive`. An unparsable (or absurdly large) file leaves `hive` empty and
// reports kBad; I/O errors other than absence are returned as such.
Status Load(const std::string& path, Hive* hive, FileState* state) {
  hive->keys.clear();
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    if (errno == ENOENT) {
      *state = FileState::kMissing;
      return Status::OK();
    }
    return Status::IOError(path + ": " + std::strerror(errno));
  }
  if (S_ISREG(st.st_mode) && st.st_size > kMaxFileSize) {
    *state = FileState::kBad;
    return Status::OK();
  }
  std::string text;
  Status s = ReadNativeFile(path, &text);
  if (s.IsNotFound()) {
    *state = FileState::kMissing;
    return Status::OK();
  }
  if (!s.ok()) {
    return s;
  }
  if (text.size() > static_cast<size_t>(kMaxFileSize) || !Parser(text).Parse(hive)) {
    hive->keys.clear();
    *state = FileState::kBad;
    return Status::OK();
  }
  *state = FileState::kGood;
  return Status::OK();
}

// Creates the missing directories of `dir` (mode 0700, as the XDG base-directory rules ask).
Status MakeParents(const std::string& dir) {
  if (dir.empty() || IsNativeDirectory(dir)) {
    return Status::OK();
  }
  const auto slash = dir.rfind('/');
  if (slash != std::string::npos && slash > 0) {
    Status s = MakeParents(dir.substr(0, slash));
    if (!s.ok()) {
      return s;
    }
  }
  if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
    return Status::IOError(dir + ": " + std::strerror(errno));
  }
  return Status::OK();
}

class FileRegistry : public RegistryStore {
 public:
  FileRegistry(std::string path, RegistryDamageObserver observer)
      : path_(std::move(path)), observer_(std::move(observer)) {}

  Status OpenKey(std::string_view key) override {
    Hive hive;
    Status s = Read(&hive);
    if (!s.ok()) {
      return s;
    }
    return ValidKeyPath(key) && hive.Exists(key) ? Status::OK() : Status::NotFound();
  }

  Status CreateKey(std::string_view key) override {
    if (!ValidKeyPath(key)) {
      return Status::InvalidArgument("bad key path");
    }
    return Write([key](Hive* hive, bool* changed) {
      if (!hive->Exists(key)) {
        hive->Create(key);
        *changed = true;
      }
      return Status::OK();
    });
  }

  Status QueryValue(std::string_view key, std::string_view name, size_t buffer_size, RegValue* out) override {
    std::vector<RegQuery> one(1);
    one[0].name = std::string(name);
    one[0].bufferSize = buffer_size;
    Status s = QueryValues(key, &one);
    if (!s.ok() && !s.IsNotFound()) {
      return s;
    }
    if (one[0].status.ok()) {
      *out = std::move(one[0].value);
    }
    return one[0].status;
  }

  Status QueryValues(std::string_view key, std::vector<RegQuery>* queries) override {
    Hive hive;
    Status s = Read(&hive);
    if (!s.ok()) {
      for (RegQuery& q : *queries) {
        q.status = s;
      }
      return s;
    }
    const Key* k = ValidKeyPath(key) ? hive.Find(key) : nullptr;
    for (RegQuery& q : *queries) {
      q.status = Status::NotFound();
      if (k == nullptr) {
        continue;
      }
      auto it = k->values.find(LowerAsciiString(q.name));
      if (it == k->values.end()) {
        continue;
      }
      if (RegValueBufferSize(it->second.value) > q.bufferSize) {
        q.status = Status::BufferTooSmall();
        continue;
      }
      q.value = it->second.value;
      q.status = Status::OK();
    }
    return k != nullptr || (ValidKeyPath(key) && hive.Exists(key)) ? Status::OK() : Status::NotFound();
  }

  Status SetValue(std::string_view key, std::string_view name, const RegValue& value) override {
    return SetValues(key, {RegNamedValue{std::string(name), value}});
  }

  Status SetValues(std::string_view key, const std::vector<RegNamedValue>& values) override {
    if (!ValidKeyPath(key)) {
      return Status::InvalidArgument("bad key path");
    }
    for (const RegNamedValue& v : values) {
      if (!ValidValueName(v.name)) {
        return Status::InvalidArgument("bad value name");
      }
    }
    return Write([&](Hive* hive, bool* changed) {
      Key& k = hive->Find(key) != nullptr ? *hive->Find(key) : hive->Create(key);
      for (const RegNamedValue& v : values) {
        auto [it, inserted] = k.values.try_emplace(LowerAsciiString(v.name));
        if (inserted) {
          it->second.name = v.name;
        }
        it->second.value = v.value;
      }
      *changed = true;
      return Status::OK();
    });
  }

  Status DeleteValue(std::string_view key, std::string_view name) override {
    if (!ValidKeyPath(key)) {
      return Status::NotFound();
    }
    return Write([&](Hive* hive, bool* changed) {
      Key* k = hive->Find(key);
      if (k == nullptr || k->values.erase(LowerAsciiString(name)) == 0) {
        return Status::NotFound();
      }
      *changed = true;
      return Status::OK();
    });
  }

  Status DeleteKey(std::string_view key) override {
    if (!ValidKeyPath(key)) {
      return Status::NotFound();
    }
    return Write([&](Hive* hive, bool* changed) {
      Key* k = hive->Find(key);
      if (k == nullptr && !hive->HasSubkeys(key)) {
        return Status::NotFound();
      }
      if (hive->HasSubkeys(key)) {
        return Status::InvalidArgument("key has subkeys");
      }
      // A parent that existed only through this key stays.
      const std::string spelled = k->path;
      hive->keys.erase(LowerAsciiString(key));
      const auto sep = spelled.rfind('\\');
      if (sep != std::string::npos && !hive->Exists(std::string_view(spelled).substr(0, sep))) {
        hive->Add(std::string_view(spelled).substr(0, sep));
      }
      *changed = true;
      return Status::OK();
    });
  }

  Status ListKey(std::string_view key, std::vector<std::string>* subkeys,
                 std::vector<std::string>* values) override {
    Hive hive;
    Status s = Read(&hive);
    if (!s.ok()) {
      return s;
    }
    if (!ValidKeyPath(key) || !hive.Exists(key)) {
      return Status::NotFound();
    }
    if (subkeys != nullptr) {
      subkeys->clear();
      // Every key below names its direct subkey in its first component below `key`; the keys of
      // one subkey follow each other, so a repeat is always the last name taken.
      const std::string prefix = LowerAsciiString(key) + '\\';
      std::string last;
      for (auto it = hive.keys.upper_bound(LowerAsciiString(key));
           it != hive.keys.end() && it->first.compare(0, prefix.size(), prefix) == 0; ++it) {
        const size_t end = it->first.find('\\', prefix.size());
        const std::string lower =
            it->first.substr(prefix.size(), end == std::string::npos ? end : end - prefix.size());
        if (subkeys->empty() || lower != last) {
          subkeys->push_back(it->second.path.substr(prefix.size(), lower.size()));
          last = lower;
        }
      }
    }
    if (values != nullptr) {
      values->clear();
      if (const Key* k = hive.Find(key)) {
        for (const auto& [lower, v] : k->values) {
          values->push_back(v.name);
        }
      }
    }
    return Status::OK();
  }

 private:
  std::string LockPath() const { return path_ + ".lock"; }

  Status Read(Hive* hive) const {
    // Without a lock file (no directory yet, read-only location) the read still works: writers
    // replace the file by rename, so it is always whole.
    LockFile lock(LockPath(), LOCK_SH);
    FileState state = FileState::kMissing;
    return Load(path_, hive, &state);
  }

  template <typename Change>
  Status Write(Change change) {
    std::string damaged;
    std::string copy;
    Status s = WriteLocked(change, &damaged, &copy);
    // Told only now that the lock is released: the observer may take its time (a message box).
    if (s.ok() && !copy.empty() && observer_) {
      observer_(damaged, copy);
    }
    return s;
  }

  template <typename Change>
  Status WriteLocked(Change& change, std::string* damaged, std::string* copy) {
    const auto slash = path_.rfind('/');
    if (slash != std::string::npos && slash > 0) {
      Status s = MakeParents(path_.substr(0, slash));
      if (!s.ok()) {
        return s;
      }
    }
    LockFile lock(LockPath(), LOCK_EX);
    if (!lock.ok()) {
      return Status::IOError(LockPath() + ": cannot lock");
    }
    // A registry file that is a link (say into a folder of dotfiles) stays one: its target is
    // what gets replaced.
    const std::string target = ResolveSymlinks(path_);
    Hive hive;
    FileState state = FileState::kMissing;
    Status s = Load(target, &hive, &state);
    if (!s.ok()) {
      return s;
    }
    bool changed = false;
    s = change(&hive, &changed);
    if (!s.ok() || !changed) {
      return s;
    }
    if (state == FileState::kBad) {
      // The unreadable file is kept for the user before it is replaced, under a name no earlier
      // copy has.
      s = KeepNumberedNativeCopy(target, copy);
      if (!s.ok()) {
        return s;
      }
      *damaged = target;
    }
    s = WriteNativeFileAtomic(target, Format(hive));
    if (!s.ok() && !copy->empty()) {
      // The damaged file is still in place and will be kept when a later write replaces it.
      ::unlink(copy->c_str());
      copy->clear();
    }
    return s;
  }

  std::string path_;
  RegistryDamageObserver observer_;
};

}  // namespace

std::string DefaultRegistryPath() {
  // getenv is read once per call on the user-interface thread; nothing here sets variables.
  const char* explicit_path = std::getenv("PERISCANS_REGISTRY");  // NOLINT(concurrency-mt-unsafe)
  if (explicit_path != nullptr && *explicit_path != '\0') {
    return explicit_path;
  }
  std::string config;
  const char* xdg = std::getenv("XDG_CONFIG_HOME");  // NOLINT(concurrency-mt-unsafe)
  // Relative values are to be ignored under the XDG base-directory rules.
  if (xdg != nullptr && xdg[0] == '/') {
    config = xdg;
  } else {
    const char* home = std::getenv("HOME");  // NOLINT(concurrency-mt-unsafe)
    std::string home_dir = home != nullptr ? home : "";
    if (home_dir.empty()) {
      const passwd* pw = ::getpwuid(::getuid());  // NOLINT(concurrency-mt-unsafe)
      if (pw != nullptr && pw->pw_dir != nullptr) {
        home_dir = pw->pw_dir;
      }
    }
    config = home_dir + "/.config";
  }
  return config + "/Periscans/registry.reg";
}

std::unique_ptr<RegistryStore> OpenFileRegistry(const std::string& path, RegistryDamageObserver observer) {
  return std::make_unique<FileRegistry>(path, std::move(observer));
}

}  // namespace periscans
