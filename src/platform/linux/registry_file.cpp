// The registry as a REGEDIT4 text file (its text: registry_text.cpp). Each operation reads the file afresh
// under a lock on a file beside it, so several processes (and threads) can share one registry: readers take a
// shared lock; a writer takes an exclusive one for the whole read-change-replace cycle, so no
// concurrent change is lost. The file is replaced by rename, so a reader never sees half a file.
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "platform/ascii.h"
#include "platform/fs.h"
#include "platform/linux/registry_text.h"
#include "platform/registry.h"

namespace periscans {
namespace {

// The program's own file stays far below this; anything larger is not a registry we wrote, and
// reading it whole could exhaust memory.
constexpr off_t kMaxFileSize = 64L * 1024 * 1024;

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
Status Load(const std::string& path, RegistryHive* hive, FileState* state) {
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
  if (text.size() > static_cast<size_t>(kMaxFileSize) || !ParseRegistryText(text, hive)) {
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
    RegistryHive hive;
    Status s = Read(&hive);
    if (!s.ok()) {
      return s;
    }
    return ValidRegistryKeyPath(key) && hive.Exists(key) ? Status::OK() : Status::NotFound();
  }

  Status CreateKey(std::string_view key) override {
    if (!ValidRegistryKeyPath(key)) {
      return Status::InvalidArgument("bad key path");
    }
    return Write([key](RegistryHive* hive, bool* changed) {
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
    RegistryHive hive;
    Status s = Read(&hive);
    if (!s.ok()) {
      for (RegQuery& q : *queries) {
        q.status = s;
      }
      return s;
    }
    const RegistryKey* k = ValidRegistryKeyPath(key) ? hive.Find(key) : nullptr;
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
    return k != nullptr || (ValidRegistryKeyPath(key) && hive.Exists(key)) ? Status::OK()
                                                                           : Status::NotFound();
  }

  Status SetValue(std::string_view key, std::string_view name, const RegValue& value) override {
    return SetValues(key, {RegNamedValue{std::string(name), value}});
  }

  Status SetValues(std::string_view key, const std::vector<RegNamedValue>& values) override {
    if (!ValidRegistryKeyPath(key)) {
      return Status::InvalidArgument("bad key path");
    }
    for (const RegNamedValue& v : values) {
      if (!ValidRegistryValueName(v.name)) {
        return Status::InvalidArgument("bad value name");
      }
    }
    return Write([&](RegistryHive* hive, bool* changed) {
      RegistryKey& k = hive->Find(key) != nullptr ? *hive->Find(key) : hive->Create(key);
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
    if (!ValidRegistryKeyPath(key)) {
      return Status::NotFound();
    }
    return Write([&](RegistryHive* hive, bool* changed) {
      RegistryKey* k = hive->Find(key);
      if (k == nullptr || k->values.erase(LowerAsciiString(name)) == 0) {
        return Status::NotFound();
      }
      *changed = true;
      return Status::OK();
    });
  }

  Status DeleteKey(std::string_view key) override {
    if (!ValidRegistryKeyPath(key)) {
      return Status::NotFound();
    }
    return Write([&](RegistryHive* hive, bool* changed) {
      RegistryKey* k = hive->Find(key);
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
    RegistryHive hive;
    Status s = Read(&hive);
    if (!s.ok()) {
      return s;
    }
    if (!ValidRegistryKeyPath(key) || !hive.Exists(key)) {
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
      if (const RegistryKey* k = hive.Find(key)) {
        for (const auto& [lower, v] : k->values) {
          values->push_back(v.name);
        }
      }
    }
    return Status::OK();
  }

 private:
  std::string LockPath() const { return path_ + ".lock"; }

  Status Read(RegistryHive* hive) const {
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
    RegistryHive hive;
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
    s = WriteNativeFileAtomic(target, FormatRegistryText(hive));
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
