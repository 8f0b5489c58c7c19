// Path resolution: the program's Windows-1251 paths mapped onto the names on disk, through listings
// kept while a ListingCacheScope lives, and folders pinned as they were given; the ordered
// directory listing.
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/cp1251_case.h"
#include "platform/fs.h"
#include "platform/linux/fs_internal.h"

namespace periscans {
namespace fs_internal {
namespace {

// Windows ignores trailing dots of a name ("izone57." is "izone57"); "." and ".." are names of
// their own. A name of dots only is left alone rather than turned into an empty component.
std::string DropTrailingDots(std::string_view component) {
  if (component == "." || component == "..") {
    return std::string(component);
  }
  size_t end = component.size();
  while (end > 0 && component[end - 1] == '.') {
    --end;
  }
  if (end == 0) {
    return std::string(component);
  }
  return std::string(component.substr(0, end));
}

std::vector<std::string_view> SplitComponents(std::string_view path) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  while (true) {
    const auto slash = path.find('/', start);
    if (slash == std::string_view::npos) {
      parts.push_back(path.substr(start));
      return parts;
    }
    parts.push_back(path.substr(start, slash - start));
    start = slash + 1;
  }
}

// Whether `text` is well-formed UTF-8 (sequences of up to four bytes; overlong forms and
// surrogates are not told apart, which no name that needs telling holds).
bool IsUtf8(std::string_view text) {
  for (size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    size_t length = 1;
    if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
    } else if (lead >= 0xE0) {
      length = lead <= 0xEF ? 3 : 0;
    } else if (lead >= 0xC2) {
      length = 2;
    } else if (lead >= 0x80) {
      length = 0;
    }
    if (length == 0 || i + length > text.size()) {
      return false;
    }
    for (size_t k = 1; k < length; ++k) {
      if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) {
        return false;
      }
    }
    i += length;
  }
  return true;
}

// Bytes that may be a name in Windows-1251 on disk, as archives made on Windows leave them: not
// ASCII, and no UTF-8 (a name in UTF-8 is met through its conversion).
bool MayBeWindows1251Name(std::string_view name) {
  return !IsAscii(name) && !IsUtf8(name);
}

// One entry of a directory as the resolution compares it.
struct NameEntry {
  std::string native;    // as on disk
  std::string program;   // Windows-1251 form
  std::string lower;     // `program` lower-cased
  std::string rawLower;  // for a name that is no UTF-8 (MayBeWindows1251Name): `native` read as
                         // Windows-1251, lower-cased
};
using Names = std::vector<NameEntry>;

// Listing order: the lower-cased form, then the form, then the name on disk, so that the order
// never depends on the file system.
bool ListsBefore(const NameEntry& a, const NameEntry& b) {
  if (a.lower != b.lower) {
    return a.lower < b.lower;
  }
  if (a.program != b.program) {
    return a.program < b.program;
  }
  return a.native < b.native;
}

NameEntry MakeNameEntry(std::string_view native) {
  NameEntry entry;
  entry.native = std::string(native);
  entry.program = ProgramText(native);
  entry.lower = LowerCp1251String(entry.program);
  if (MayBeWindows1251Name(native)) {
    entry.rawLower = LowerCp1251String(entry.native);
  }
  return entry;
}

// The names in `native_dir` ("." and ".." left out), in no particular order; nullopt when it
// cannot be listed. No entry is looked at beyond its name.
std::optional<Names> ReadNames(const std::string& native_dir) {
  DIR* d = ::opendir(native_dir.c_str());
  if (d == nullptr) {
    return std::nullopt;
  }
  Names names;
  while (true) {
    errno = 0;
    const dirent* ent = ::readdir(d);
    if (ent == nullptr) {
      break;
    }
    const std::string_view name(ent->d_name);
    if (name != "." && name != "..") {
      names.push_back(MakeNameEntry(name));
    }
  }
  const bool failed = errno != 0;
  ::closedir(d);
  if (failed) {
    return std::nullopt;
  }
  return names;
}

// The listings kept while a ListingCacheScope lives. A listing taken while something changed the
// file system through this layer is not kept (the generation moved on meanwhile).
class ListingCache {
 public:
  std::shared_ptr<const Names> Get(const std::string& native_dir) {
    uint64_t generation = 0;
    {
      const std::lock_guard<std::mutex> lock(mu_);
      if (scopes_ > 0) {
        const auto it = kept_.find(native_dir);
        if (it != kept_.end()) {
          return it->second;
        }
      }
      generation = generation_;
    }
    std::optional<Names> names = ReadNames(native_dir);
    if (!names) {
      return nullptr;
    }
    auto listing = std::make_shared<const Names>(std::move(*names));
    const std::lock_guard<std::mutex> lock(mu_);
    if (scopes_ > 0 && generation == generation_) {
      kept_.emplace(native_dir, listing);
    }
    return listing;
  }
  void Drop() {
    const std::lock_guard<std::mutex> lock(mu_);
    kept_.clear();
    ++generation_;
  }
  void Enter() {
    const std::lock_guard<std::mutex> lock(mu_);
    ++scopes_;
  }
  void Leave() {
    const std::lock_guard<std::mutex> lock(mu_);
    if (--scopes_ == 0) {
      kept_.clear();
      ++generation_;
    }
  }

 private:
  std::mutex mu_;
  int scopes_ = 0;
  uint64_t generation_ = 0;
  std::unordered_map<std::string, std::shared_ptr<const Names>> kept_;
};

ListingCache& Cache() {
  static ListingCache cache;
  return cache;
}

// The entry of `native_dir` that `component` names: the exact Windows-1251 form first, else the
// lower-cased one, else a name whose bytes on disk are the component's Windows-1251 bytes in
// another case; among several, the first in listing order. nullopt when none matches or the
// directory cannot be listed.
std::optional<NameEntry> FindEntry(const std::string& native_dir, std::string_view component) {
  const std::shared_ptr<const Names> names = Cache().Get(native_dir);
  if (!names) {
    return std::nullopt;
  }
  const NameEntry* exact = nullptr;
  const NameEntry* folded = nullptr;
  const std::string lower = LowerCp1251String(component);
  for (const NameEntry& entry : *names) {
    if (entry.program == component) {
      if (exact == nullptr || ListsBefore(entry, *exact)) {
        exact = &entry;
      }
    } else if (exact == nullptr && entry.lower == lower) {
      if (folded == nullptr || ListsBefore(entry, *folded)) {
        folded = &entry;
      }
    }
  }
  const NameEntry* match = exact != nullptr ? exact : folded;
  if (match == nullptr && !IsAscii(component)) {
    for (const NameEntry& entry : *names) {
      if (!entry.rawLower.empty() && entry.rawLower == lower &&
          (match == nullptr || ListsBefore(entry, *match))) {
        match = &entry;
      }
    }
    if (match != nullptr) {
      // Its bytes are its Windows-1251 spelling, which reaches it again; its "?" form would not.
      NameEntry raw = *match;
      raw.program = raw.native;
      return raw;
    }
  }
  if (match == nullptr) {
    return std::nullopt;
  }
  return *match;
}

}  // namespace

// When `path` names nothing as `tried` (its plain conversion), the resolved path to try instead;
// nullopt when the resolution ends at the same place.
std::optional<std::string> OtherNativePath(std::string_view path, const std::string& tried) {
  std::string native = ResolvePath(path).native;
  if (native == tried) {
    return std::nullopt;
  }
  return native;
}

}  // namespace fs_internal

namespace {

using fs_internal::Cache;
using fs_internal::DropTrailingDots;
using fs_internal::ErrnoStatus;
using fs_internal::Exists;
using fs_internal::FindEntry;
using fs_internal::IsAscii;
using fs_internal::IsUtf8;
using fs_internal::ListsBefore;
using fs_internal::MakeNameEntry;
using fs_internal::MayBeWindows1251Name;
using fs_internal::NameEntry;
using fs_internal::Names;
using fs_internal::NativeText;
using fs_internal::OtherNativePath;
using fs_internal::PlainNative;
using fs_internal::ProgramText;
using fs_internal::SplitComponents;

// `check` of the path's plain conversion, else of the path it resolves to when that differs.
bool HoldsForPath(const std::string& path, bool (*check)(const std::string&)) {
  const std::string native = PlainNative(path);
  if (check(native)) {
    return true;
  }
  const std::optional<std::string> other = OtherNativePath(path, native);
  return other && check(*other);
}

// A listing of `native_dir` for ListDirectory, in listing order.
Status ListNative(const std::string& native_dir, std::vector<DirEntry>* out) {
  out->clear();
  DIR* d = ::opendir(native_dir.c_str());
  if (d == nullptr) {
    return ErrnoStatus(errno, native_dir);
  }
  const int dfd = ::dirfd(d);
  struct Listed {
    NameEntry name;
    DirEntry entry;
  };
  std::vector<Listed> listed;
  while (true) {
    errno = 0;
    const dirent* ent = ::readdir(d);
    if (ent == nullptr) {
      if (errno != 0) {
        const int err = errno;
        ::closedir(d);
        return ErrnoStatus(err, native_dir);
      }
      break;
    }
    const std::string_view name(ent->d_name);
    if (name == "." || name == "..") {
      continue;
    }
    DirEntry entry;
    // A directory's size is 0 whatever the disk says, so the type the listing already gives is
    // enough; only the other entries need a stat (links followed). Large collections are mostly
    // folders, and a stat per folder cost as much as the listing itself.
    if (ent->d_type == DT_DIR) {
      entry.isDirectory = true;
    } else {
      struct stat st {};
      // A dangling symbolic link names nothing that could be opened; it is left out.
      if (::fstatat(dfd, ent->d_name, &st, 0) != 0) {
        continue;
      }
      entry.isDirectory = S_ISDIR(st.st_mode);
      entry.size = entry.isDirectory ? 0 : static_cast<uint64_t>(st.st_size);
    }
    listed.push_back({MakeNameEntry(name), entry});
  }
  ::closedir(d);
  std::sort(listed.begin(), listed.end(),
            [](const Listed& a, const Listed& b) { return ListsBefore(a.name, b.name); });
  out->reserve(listed.size());
  for (Listed& item : listed) {
    item.entry.name = std::move(item.name.program);
    item.entry.native = std::move(item.name.native);
    out->push_back(std::move(item.entry));
  }
  return Status::OK();
}

// The folders named as they were given (PinDirectory): each Windows-1251 form with the directory
// on disk it stands for. Few (a command line's), so a list; `g_anyPins` spares every path look-up
// the lock while there is none.
std::atomic<bool> g_anyPins{false};
std::mutex g_pinsMutex;
std::vector<ResolvedPath> g_pins;

// The pinned folder `path` starts with (whole components), and the rest of `path` after it and
// its "/" ("" for the folder itself).
std::optional<std::pair<ResolvedPath, std::string_view>> PinnedPrefix(std::string_view path) {
  if (!g_anyPins.load(std::memory_order_acquire)) {
    return std::nullopt;
  }
  const std::lock_guard<std::mutex> lock(g_pinsMutex);
  for (const ResolvedPath& pin : g_pins) {
    if (path == pin.program) {
      return std::make_pair(pin, std::string_view());
    }
    if (path.size() > pin.program.size() && path.starts_with(pin.program) &&
        path[pin.program.size()] == '/') {
      return std::make_pair(pin, path.substr(pin.program.size() + 1));
    }
  }
  return std::nullopt;
}

// ResolvePath for `path`, taken below `base` when there is one (then `path` is relative to it and
// `base` is not looked at again).
ResolvedPath ResolveFrom(const ResolvedPath* base, std::string_view path) {
  const std::string headNative = base != nullptr ? base->native + "/" : std::string();
  const std::string headProgram = base != nullptr ? base->program + "/" : std::string();
  ResolvedPath result{headNative + NativeText(path), headProgram + std::string(path)};
  if (path.empty() || Exists(result.native)) {
    return result;
  }
  result.native.clear();
  result.program.clear();
  bool lost = false;  // a component matched nothing: the rest is converted as it stands
  const std::vector<std::string_view> parts = SplitComponents(path);
  // Mostly only the last component or two are missing (a link to an article that is not there),
  // so the longest prefix that exists as converted is looked for from the end: its components
  // need no look-up, and an existing prefix means every shorter one exists too.
  size_t first = 0;
  {
    // The whole path converted once, each prefix tried in place (cut by a NUL for the call), so
    // that a long path that names nothing costs memory in its length, not in its length squared.
    std::string natives = headNative;
    std::vector<size_t> ends;  // ends[k]: where the first k + 1 components converted end
    natives.reserve(headNative.size() + path.size());
    ends.reserve(parts.size());
    for (size_t i = 0; i < parts.size(); ++i) {
      if (i > 0) {
        natives += '/';
      }
      natives += NativeText(parts[i]);
      ends.push_back(natives.size());
    }
    for (size_t k = parts.size() - 1; k > 0; --k) {
      const size_t end = ends[k - 1];
      // A prefix longer than the system takes names nothing it could reach.
      if (end == 0 || end >= PATH_MAX) {
        continue;
      }
      const char kept = natives[end];
      natives[end] = '\0';
      const bool exists = Exists(natives.c_str());
      natives[end] = kept;
      if (exists) {
        first = k;
        natives.resize(end);
        result.native = std::move(natives);
        const std::string_view last = parts[k - 1];
        result.program = headProgram + std::string(path.substr(
                                           0, static_cast<size_t>(last.data() + last.size() - path.data())));
        break;
      }
    }
  }
  if (first == 0 && base != nullptr) {
    result.native = base->native;
    result.program = base->program;
  }
  for (size_t i = first; i < parts.size(); ++i) {
    const std::string_view part = parts[i];
    const bool root = i > 0 && result.native.empty();
    if (i > 0 || base != nullptr) {
      result.native += '/';
      result.program += '/';
    }
    std::string converted = NativeText(part);
    if (!lost && !part.empty() && part != "." && part != ".." && !Exists(result.native + converted)) {
      // Archives unpacked from Windows name their files in Windows-1251 bytes on disk.
      if (MayBeWindows1251Name(part) && Exists(result.native + std::string(part))) {
        result.native += part;
        result.program += part;
        continue;
      }
      // The first component lives in the current directory (or the base); an empty path before a
      // later one is the root. The parent is copied only here: once a component is lost, a long
      // path costs time in its length, not in its length squared.
      const std::string parent =
          i == 0 && base == nullptr
              ? std::string(".")
              : (root ? std::string("/") : result.native.substr(0, result.native.size() - 1));
      if (std::optional<NameEntry> match = FindEntry(parent, part)) {
        result.native += match->native;
        result.program += match->program;
        continue;
      }
      lost = true;
    }
    result.native += converted;
    result.program += part;
  }
  return result;
}

// Drops trailing dots from each component of `path` after turning "\" into "/".
std::string WindowsToLocal(std::string_view windows_path) {
  std::string converted(windows_path);
  std::replace(converted.begin(), converted.end(), '\\', '/');
  std::string path;
  path.reserve(converted.size());
  const std::vector<std::string_view> parts = SplitComponents(converted);
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) {
      path += '/';
    }
    path += DropTrailingDots(parts[i]);
  }
  return path;
}

}  // namespace

namespace fs_internal {

void DropListings() {
  Cache().Drop();
}

// `path`'s plain conversion: each component converted as it stands, a pinned folder at its start
// replaced by the folder on disk.
std::string PlainNative(std::string_view path) {
  if (auto pinned = PinnedPrefix(path)) {
    return pinned->second.empty() ? pinned->first.native
                                  : pinned->first.native + "/" + NativeText(pinned->second);
  }
  return NativeText(path);
}

}  // namespace fs_internal

ResolvedPath ResolvePath(std::string_view path) {
  if (auto pinned = PinnedPrefix(path)) {
    if (pinned->second.empty()) {
      return pinned->first;
    }
    return ResolveFrom(&pinned->first, pinned->second);
  }
  return ResolveFrom(nullptr, path);
}

ResolvedPath ResolvePathBelow(const ResolvedPath& dir, std::string_view relative) {
  return ResolveFrom(&dir, relative);
}

std::string MapPath(std::string_view windows_path) {
  return ResolvePath(WindowsToLocal(windows_path)).program;
}

ResolvedPath MapPathBelow(const ResolvedPath& dir, std::string_view windows_relative) {
  return ResolveFrom(&dir, WindowsToLocal(windows_relative));
}

std::string PinDirectory(const std::string& native_dir) {
  ResolvedPath pin{native_dir, ProgramText(native_dir)};
  while (pin.native.size() > 1 && pin.native.back() == '/') {
    pin.native.pop_back();
    pin.program.pop_back();
  }
  std::string program = pin.program;
  const std::lock_guard<std::mutex> lock(g_pinsMutex);
  for (ResolvedPath& kept : g_pins) {
    if (kept.program == pin.program) {
      kept = std::move(pin);
      return program;
    }
  }
  g_pins.push_back(std::move(pin));
  g_anyPins.store(true, std::memory_order_release);
  return program;
}

Status ListDirectory(const std::string& dir, std::vector<DirEntry>* out) {
  const std::string native = PlainNative(dir);
  Status status = ListNative(native, out);
  if (status.IsNotFound()) {
    if (std::optional<std::string> other = OtherNativePath(dir, native)) {
      status = ListNative(*other, out);
    }
  }
  if (!status.ok()) {
    out->clear();
  }
  return status;
}

bool IsNativeDirectory(const std::string& native_path) {
  struct stat st {};
  return ::stat(native_path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool NativePathExists(const std::string& native_path) {
  return Exists(native_path);
}

bool PathExists(const std::string& path) {
  return HoldsForPath(path, &Exists);
}

bool IsDirectory(const std::string& path) {
  return HoldsForPath(path, &IsNativeDirectory);
}

ListingCacheScope::ListingCacheScope() {
  Cache().Enter();
}

ListingCacheScope::~ListingCacheScope() {
  Cache().Leave();
}

}  // namespace periscans
