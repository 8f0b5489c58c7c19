// POSIX implementation of the file-system layer.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>
#include <unordered_map>
#include <utility>

#include "platform/fs.h"

#include "platform/codepage.h"
#include "platform/cp1251_case.h"

namespace periscans {
namespace {

Status ErrnoStatus(int err, const std::string& what) {
  const std::string msg = what + ": " + std::strerror(err);
  if (err == ENOENT || err == ENOTDIR) {
    return Status::NotFound(msg);
  }
  return Status::IOError(msg);
}

// Closes a descriptor on every exit path.
class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() { Reset(); }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  // Gives up ownership without closing.
  int Release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }
  // Closes now and reports whether close succeeded (a late write error shows up here).
  bool Close() {
    const int fd = fd_;
    fd_ = -1;
    return fd < 0 || ::close(fd) == 0;
  }

 private:
  void Reset() {
    if (fd_ >= 0) {
      ::close(fd_);
    }
    fd_ = -1;
  }
  int fd_;
};

bool WriteAll(int fd, std::string_view bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) {
        continue;
      }
      return false;
    }
    if (n == 0) {
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

std::string DirectoryOf(const std::string& path) {
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) {
    return ".";
  }
  if (slash == 0) {
    return "/";
  }
  return path.substr(0, slash);
}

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

bool Exists(const char* path) {
  struct stat st {};
  return ::stat(path, &st) == 0;
}

bool Exists(const std::string& path) {
  return Exists(path.c_str());
}

bool IsAscii(std::string_view text) {
  for (const char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) {
      return false;
    }
  }
  return true;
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

// The two sides of the boundary. ASCII is the same in both, and most names are ASCII: they are
// copied without a converter.
std::string NativeText(std::string_view program) {
  return IsAscii(program) ? std::string(program) : Cp1251ToUtf8(program);
}

std::string ProgramText(std::string_view native) {
  return IsAscii(native) ? std::string(native) : Utf8ToCp1251(native);
}

std::string PlainNative(std::string_view path);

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

// When `path` names nothing as `tried` (its plain conversion), the resolved path to try instead;
// nullopt when the resolution ends at the same place.
std::optional<std::string> OtherNativePath(std::string_view path, const std::string& tried) {
  std::string native = ResolvePath(path).native;
  if (native == tried) {
    return std::nullopt;
  }
  return native;
}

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

// `path`'s plain conversion: each component converted as it stands, a pinned folder at its start
// replaced by the folder on disk.
std::string PlainNative(std::string_view path) {
  if (auto pinned = PinnedPrefix(path)) {
    return pinned->second.empty() ? pinned->first.native
                                  : pinned->first.native + "/" + NativeText(pinned->second);
  }
  return NativeText(path);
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

namespace {

// Opens `path` for reading when it is (after following links) a regular file of at most
// kMaxReadFileSize bytes: one open and one fstat of the descriptor, with no look at the path
// before. O_NONBLOCK keeps the open of a FIFO or a device from waiting; the descriptor's fstat
// then refuses it, and nothing is ever read from it. -1 with `status` set otherwise; `size` is
// the length fstat gives. `path` is relative to the directory `dir` (AT_FDCWD: the current one)
// unless it is absolute.
int OpenRegularFile(int dir, const std::string& path, Status* status, uint64_t* size) {
  Fd fd(::openat(dir, path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
  if (fd.get() < 0) {
    *status = ErrnoStatus(errno, path);
    return -1;
  }
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) {
    *status = ErrnoStatus(errno, path);
    return -1;
  }
  if (!S_ISREG(st.st_mode)) {
    *status = Status::IOError(path + (S_ISDIR(st.st_mode) ? ": is a directory" : ": not a regular file"));
    return -1;
  }
  if (static_cast<uint64_t>(st.st_size) > kMaxReadFileSize) {
    *status = Status::IOError(path + ": file too large");
    return -1;
  }
  *size = static_cast<uint64_t>(st.st_size);
  *status = Status::OK();
  return fd.Release();
}

// Reads the file that OpenRegularFile opened into `buffer` (a std::string or std::vector<char>),
// which is grown when it is too small and never shrunk, so that a caller reusing one buffer for
// many files neither copies nor zero-fills it again. `*length` receives the bytes read. One
// read of `size` + 1 bytes normally sees the whole file: a regular file that gives fewer bytes
// than asked, at least `size` in all, has ended (files that report no size, such as those of
// /proc, are read until a read gives nothing). The file may grow while it is read, up to the limit.
template <typename Buffer>
Status ReadOpenFile(int fd, uint64_t size, const std::string& path, Buffer* buffer, size_t* length) {
  *length = 0;
  if (buffer->size() < size + 1) {
    buffer->resize(static_cast<size_t>(size) + 1);
  }
  size_t done = 0;
  while (true) {
    if (done == buffer->size()) {
      if (done > kMaxReadFileSize) {
        return Status::IOError(path + ": file too large");
      }
      buffer->resize(std::min<size_t>(buffer->size() * 2, kMaxReadFileSize + 1));
    }
    const size_t asked = buffer->size() - done;
    const ssize_t n = ::read(fd, buffer->data() + done, asked);
    if (n < 0) {
      if (errno == EINTR) {
        continue;
      }
      return ErrnoStatus(errno, path);
    }
    done += static_cast<size_t>(n);
    if (n == 0 || (static_cast<size_t>(n) < asked && size > 0 && done >= size)) {
      break;
    }
  }
  if (done > kMaxReadFileSize) {
    return Status::IOError(path + ": file too large");
  }
  *length = done;
  return Status::OK();
}

// Reads `path` (relative to the directory `dir`, see OpenRegularFile) into `buffer` under
// ReadFile's rules: open, fstat, read, close for a file that does not change meanwhile.
template <typename Buffer>
Status ReadRegularFileAt(int dir, const std::string& path, Buffer* buffer, size_t* length) {
  Status status;
  uint64_t size = 0;
  Fd fd(OpenRegularFile(dir, path, &status, &size));
  if (fd.get() < 0) {
    *length = 0;
    return status;
  }
  status = ReadOpenFile(fd.get(), size, path, buffer, length);
  if (!status.ok()) {
    *length = 0;
  }
  return status;
}

// ReadNativeFile for `path` relative to the directory `dir` (see OpenRegularFile).
Status ReadNativeFileAt(int dir, const std::string& path, std::string* bytes) {
  size_t length = 0;
  Status status = ReadRegularFileAt(dir, path, bytes, &length);
  bytes->resize(length);
  return status;
}

}  // namespace

Status ReadNativeFile(const std::string& path, std::string* bytes) {
  return ReadNativeFileAt(AT_FDCWD, path, bytes);
}

std::string ResolveSymlinks(const std::string& path) {
  std::string current = path;
  // As many links as the kernel itself follows before it gives up (ELOOP).
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st {};
    if (::lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
      return current;
    }
    std::string target(static_cast<size_t>(st.st_size > 0 ? st.st_size : PATH_MAX) + 1, '\0');
    const ssize_t n = ::readlink(current.c_str(), target.data(), target.size());
    if (n < 0 || static_cast<size_t>(n) >= target.size()) {
      return current;
    }
    target.resize(static_cast<size_t>(n));
    if (target.empty()) {
      return current;
    }
    // A relative target is relative to the folder that holds the link.
    if (target.front() != '/') {
      const auto slash = current.rfind('/');
      if (slash != std::string::npos) {
        target.insert(0, current, 0, slash + 1);
      }
    }
    current = std::move(target);
  }
  return current;
}

namespace {

// "<pid>-<n>" naming a process that no longer runs: what is left behind when a process was killed
// between making a temporary file or folder and renaming it into place. A process of another user
// (EPERM) or one that runs still keeps its own.
bool NamesDeadProcess(std::string_view tail) {
  const auto dash = tail.find('-');
  if (dash == 0 || dash == std::string_view::npos || dash + 1 == tail.size()) {
    return false;
  }
  const std::string_view pid_text = tail.substr(0, dash);
  const std::string_view counter = tail.substr(dash + 1);
  auto digits = [](std::string_view s) {
    return s.size() <= 10 && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
  };
  if (!digits(pid_text) || !digits(counter)) {
    return false;
  }
  const long pid = std::stol(std::string(pid_text));
  if (pid <= 0 || pid > INT32_MAX || pid == ::getpid()) {
    return false;
  }
  return ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

bool IsStaleTemporary(std::string_view entry, std::string_view prefix) {
  return entry.starts_with(prefix) && NamesDeadProcess(entry.substr(prefix.size()));
}

// Marks the folders MakeWorkDirectory makes: "<path>.periscans-partial-<pid>-<n>".
constexpr std::string_view kWorkMark = ".periscans-partial-";

void RemoveStaleTemporaries(const std::string& path) {
  const std::string dir = DirectoryOf(path);
  const auto slash = path.rfind('/');
  const std::string prefix = (slash == std::string::npos ? path : path.substr(slash + 1)) + ".tmp-";
  DIR* d = ::opendir(dir.c_str());
  if (d == nullptr) {
    return;
  }
  std::vector<std::string> stale;
  while (const dirent* ent = ::readdir(d)) {
    if (IsStaleTemporary(ent->d_name, prefix)) {
      stale.emplace_back(ent->d_name);
    }
  }
  ::closedir(d);
  for (const std::string& name : stale) {
    std::string full = dir;
    full.append("/").append(name);
    ::unlink(full.c_str());
  }
}

}  // namespace

Status WriteNativeFileAtomic(const std::string& path_given, std::string_view bytes) {
  static std::atomic<unsigned> counter{0};
  // A link is written through: its target is replaced, the link stays a link.
  const std::string path = ResolveSymlinks(path_given);
  RemoveStaleTemporaries(path);
  // Only a regular file is ever replaced: a device or FIFO that a link leads to stays what it is.
  // The replacement keeps the permissions of the file it replaces (a private 0600 stays private).
  struct stat old {};
  const bool exists = ::stat(path.c_str(), &old) == 0;
  if (exists && !S_ISREG(old.st_mode)) {
    return Status::IOError(path + ": not a regular file");
  }
  const bool keep_mode = exists;
  std::string temp;
  int raw = -1;
  // A unique name beside the target, created exclusively so that two writers never share it; the
  // mode follows the umask like any newly created file.
  for (int attempt = 0; attempt < 100 && raw < 0; ++attempt) {
    temp = path + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(counter.fetch_add(1));
    raw = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (raw < 0 && errno != EEXIST) {
      return ErrnoStatus(errno, temp);
    }
  }
  if (raw < 0) {
    return Status::IOError(path + ": no temporary file name free");
  }
  Fd fd(raw);
  auto fail = [&temp](const std::string& what, int err) {
    ::unlink(temp.c_str());
    return Status::IOError(what + ": " + std::strerror(err));
  };
  if (keep_mode && ::fchmod(fd.get(), old.st_mode & 07777) != 0) {
    return fail("chmod " + temp, errno);
  }
  if (!WriteAll(fd.get(), bytes)) {
    return fail("write " + temp, errno);
  }
  if (::fsync(fd.get()) != 0) {
    return fail("fsync " + temp, errno);
  }
  if (!fd.Close()) {
    return fail("close " + temp, errno);
  }
  if (::rename(temp.c_str(), path.c_str()) != 0) {
    return fail("rename to " + path, errno);
  }
  // Make the rename itself durable; the data is already safe, so a failure here is not reported.
  Fd dir(::open(DirectoryOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.get() >= 0) {
    ::fsync(dir.get());
  }
  return Status::OK();
}

Status KeepNumberedNativeCopy(const std::string& path_given, std::string* copy) {
  const std::string path = ResolveSymlinks(path_given);
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    return ErrnoStatus(errno, path);
  }
  if (!S_ISREG(st.st_mode)) {
    return Status::IOError(path + ": not a regular file");
  }
  // A file too large to copy through memory gets a second name instead, which keeps it just as
  // well: every writer here replaces files rather than changing them in place.
  const bool link = static_cast<uint64_t>(st.st_size) > kMaxReadFileSize;
  std::string bytes;
  if (!link) {
    Status read = ReadNativeFile(path, &bytes);
    if (!read.ok()) {
      return read;
    }
  }
  for (int n = 0; n < kMaxNumberedCopies; ++n) {
    const std::string name = path + ".bad" + (n == 0 ? std::string() : "." + std::to_string(n));
    if (link) {
      if (::link(path.c_str(), name.c_str()) == 0) {
        *copy = name;
        return Status::OK();
      }
      if (errno == EEXIST) {
        continue;
      }
      return ErrnoStatus(errno, name);
    }
    Fd fd(::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    if (fd.get() < 0) {
      if (errno == EEXIST) {
        continue;
      }
      return ErrnoStatus(errno, name);
    }
    if (::fchmod(fd.get(), st.st_mode & 0666) != 0 || !WriteAll(fd.get(), bytes) || ::fsync(fd.get()) != 0 ||
        !fd.Close()) {
      const int err = errno;
      ::unlink(name.c_str());
      return Status::IOError(name + ": " + std::strerror(err));
    }
    *copy = name;
    return Status::OK();
  }
  return Status::IOError(path + ": no free name for a copy");
}

DirectoryHandle::DirectoryHandle(const std::string& dir)
    : fd_(::open(PlainNative(dir).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC)) {}

DirectoryHandle::~DirectoryHandle() {
  if (fd_ >= 0) {
    ::close(fd_);
  }
}

Status DirectoryHandle::ReadFile(const std::string& relative, std::string* bytes) const {
  if (fd_ < 0) {
    bytes->clear();
    return Status::NotFound(relative + ": directory not open");
  }
  return ReadNativeFileAt(fd_, NativeText(relative), bytes);
}

Status DirectoryHandle::ReadNativeFile(const std::string& native_relative, std::string* bytes) const {
  if (fd_ < 0) {
    bytes->clear();
    return Status::NotFound(native_relative + ": directory not open");
  }
  return ReadNativeFileAt(fd_, native_relative, bytes);
}

Status DirectoryHandle::ReadFileInto(const std::string& relative, std::vector<char>* buffer,
                                     size_t* size) const {
  if (fd_ < 0) {
    *size = 0;
    return Status::NotFound(relative + ": directory not open");
  }
  return ReadRegularFileAt(fd_, NativeText(relative), buffer, size);
}

Status ReadFile(const std::string& path, std::string* bytes) {
  const std::string native = PlainNative(path);
  Status status = ReadNativeFile(native, bytes);
  if (status.IsNotFound()) {
    if (std::optional<std::string> other = OtherNativePath(path, native)) {
      status = ReadNativeFile(*other, bytes);
    }
  }
  return status;
}

Status ReadFileInto(const std::string& path, std::vector<char>* buffer, size_t* size) {
  const std::string native = PlainNative(path);
  Status status = ReadRegularFileAt(AT_FDCWD, native, buffer, size);
  if (status.IsNotFound()) {
    if (std::optional<std::string> other = OtherNativePath(path, native)) {
      status = ReadRegularFileAt(AT_FDCWD, *other, buffer, size);
    }
  }
  return status;
}

std::FILE* OpenFileForReading(const std::string& path) {
  const std::string native = PlainNative(path);
  Status status;
  uint64_t size = 0;
  int fd = OpenRegularFile(AT_FDCWD, native, &status, &size);
  if (fd < 0 && status.IsNotFound()) {
    if (std::optional<std::string> other = OtherNativePath(path, native)) {
      fd = OpenRegularFile(AT_FDCWD, *other, &status, &size);
    }
  }
  if (fd < 0) {
    return nullptr;
  }
  std::FILE* file = ::fdopen(fd, "rb");
  if (file == nullptr) {
    ::close(fd);
  }
  return file;
}

Status WriteFileAtomic(const std::string& path, std::string_view bytes) {
  Status status = WriteNativeFileAtomic(ResolvePath(path).native, bytes);
  Cache().Drop();
  return status;
}

Status KeepNumberedCopy(const std::string& path, std::string* copy) {
  std::string native;
  Status status = KeepNumberedNativeCopy(ResolvePath(path).native, &native);
  Cache().Drop();
  if (status.ok()) {
    *copy = ProgramText(native);
  }
  return status;
}

Status MakeNativeWorkDirectory(const std::string& native_path, std::string* native_made) {
  static std::atomic<unsigned> counter{0};
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name = native_path;
    name += kWorkMark;
    name += std::to_string(::getpid()) + "-" + std::to_string(counter.fetch_add(1));
    if (::mkdir(name.c_str(), 0777) == 0) {
      Cache().Drop();
      *native_made = std::move(name);
      return Status::OK();
    }
    if (errno != EEXIST) {
      return ErrnoStatus(errno, name);
    }
  }
  return Status::IOError(native_path + ": no work folder name free");
}

Status MakeWorkDirectory(const std::string& path, std::string* made) {
  std::string native;
  Status status = MakeNativeWorkDirectory(ResolvePath(path).native, &native);
  if (status.ok()) {
    *made = ProgramText(native);
  }
  return status;
}

void RemoveStaleWorkDirectories(const std::string& program_dir) {
  const std::string dir = ResolvePath(program_dir).native;
  DIR* d = ::opendir(dir.c_str());
  if (d == nullptr) {
    return;
  }
  std::vector<std::string> stale;
  while (const dirent* ent = ::readdir(d)) {
    const std::string_view name(ent->d_name);
    const auto mark = name.rfind(kWorkMark);
    if (mark != std::string_view::npos && NamesDeadProcess(name.substr(mark + kWorkMark.size()))) {
      stale.emplace_back(name);
    }
  }
  ::closedir(d);
  for (const std::string& name : stale) {
    std::string path = dir;
    path.append("/").append(name);
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
      std::error_code ec;
      std::filesystem::remove_all(path, ec);
      Cache().Drop();
    }
  }
}

Status RenameNoReplace(const std::string& program_from, const std::string& program_to) {
  return RenameNativeNoReplace(ResolvePath(program_from).native, ResolvePath(program_to).native);
}

Status RenameNativeNoReplace(const std::string& from, const std::string& to) {
  Cache().Drop();
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
    return Status::OK();
  }
  if (errno != EINVAL && errno != ENOSYS) {
    return ErrnoStatus(errno, to);
  }
  // A file system without the flag: the check and the rename are then two steps.
  if (Exists(to)) {
    return Status::IOError(to + ": exists");
  }
  if (::rename(from.c_str(), to.c_str()) != 0) {
    return ErrnoStatus(errno, to);
  }
  return Status::OK();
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

Status MakeDirectory(const std::string& path) {
  const std::string native = ResolvePath(path).native;
  Cache().Drop();
  if (::mkdir(native.c_str(), 0777) == 0) {
    return Status::OK();
  }
  return ErrnoStatus(errno, native);
}

Status RemoveTree(const std::string& path) {
  return RemoveNativeTree(ResolvePath(path).native);
}

Status RemoveNativeTree(const std::string& native) {
  Cache().Drop();
  struct stat st {};
  if (::lstat(native.c_str(), &st) != 0) {
    return ErrnoStatus(errno, native);
  }
  std::error_code ec;
  // remove_all removes symbolic links themselves and never descends through them.
  std::filesystem::remove_all(native, ec);
  if (ec) {
    return Status::IOError(native + ": " + ec.message());
  }
  return Status::OK();
}

std::string CurrentDirectory() {
  std::string buf(256, '\0');
  while (true) {
    if (::getcwd(buf.data(), buf.size()) != nullptr) {
      buf.resize(std::strlen(buf.c_str()));
      return ProgramText(buf);
    }
    if (errno != ERANGE || buf.size() > (1U << 20)) {
      return {};
    }
    buf.resize(buf.size() * 2);
  }
}

ListingCacheScope::ListingCacheScope() {
  Cache().Enter();
}

ListingCacheScope::~ListingCacheScope() {
  Cache().Leave();
}

}  // namespace periscans
