// Temporaries and work folders: what a writer or an unpacking left behind when its process was
// killed is recognised by the process id in its name and removed; work folders are renamed into
// place only when complete.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "platform/fs.h"
#include "platform/linux/fs_internal.h"

namespace periscans {
namespace {

using fs_internal::DirectoryOf;
using fs_internal::DropListings;
using fs_internal::ErrnoStatus;
using fs_internal::Exists;
using fs_internal::ProgramText;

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

}  // namespace

namespace fs_internal {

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

}  // namespace fs_internal

Status MakeNativeWorkDirectory(const std::string& native_path, std::string* native_made) {
  static std::atomic<unsigned> counter{0};
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name = native_path;
    name += kWorkMark;
    name += std::to_string(::getpid()) + "-" + std::to_string(counter.fetch_add(1));
    if (::mkdir(name.c_str(), 0777) == 0) {
      DropListings();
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
      DropListings();
    }
  }
}

Status RenameNoReplace(const std::string& program_from, const std::string& program_to) {
  return RenameNativeNoReplace(ResolvePath(program_from).native, ResolvePath(program_to).native);
}

Status RenameNativeNoReplace(const std::string& from, const std::string& to) {
  DropListings();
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

}  // namespace periscans
