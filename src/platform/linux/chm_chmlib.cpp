/*
 * Unpacks a compiled help file into a folder through chmlib. UnpackNative opens the archive and
 * has chm_enumerate call OnEntry for the directory's entries; OnEntry filters them,
 * NormalizeEntryPath splits the path, and WriteEntry copies the data out piece by piece. One
 * UnpackState travels through the walk with the destination, the current path's components, a
 * reused buffer and the status. The first error ends the walk, and files already written stay in
 * place.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chm_lib.h>
#include <cerrno>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "platform/chm.h"
#include "platform/fs.h"

namespace periscans {
namespace {

// The archive's own bookkeeping ("/#SYSTEM", "/$FIftiMain", "::DataSpace/...") is not a page.
bool IsInternalEntry(std::string_view path) {
  if (path.find("::") != std::string_view::npos) {
    return true;
  }
  // Only the first character after the leading slashes counts: "/#SYSTEM" is internal,
  // "/docs/#a.htm" is not.
  const size_t first = path.find_first_not_of('/');
  return first != std::string_view::npos && (path[first] == '#' || path[first] == '$');
}

// The entry's path as components below the destination: empty and "." components dropped, ".."
// taking the previous one back. False when the path would climb out of the destination or names
// nothing, so that no entry can be written outside the folder it belongs in.
bool NormalizeEntryPath(std::string_view path, std::vector<std::string>* parts) {
  parts->clear();
  size_t pos = 0;
  // The last component ends at path.size(), which puts pos one past it and ends the loop.
  // "/a/./b/../c.htm" leaves a and c.htm; "a/../../b" fails at its second "..".
  while (pos <= path.size()) {
    size_t slash = path.find('/', pos);
    if (slash == std::string_view::npos) {
      slash = path.size();
    }
    const std::string_view part = path.substr(pos, slash - pos);
    pos = slash + 1;
    if (part.empty() || part == ".") {
      continue;
    }
    if (part == "..") {
      if (parts->empty()) {
        return false;
      }
      parts->pop_back();
      continue;
    }
    parts->emplace_back(part);
  }
  return !parts->empty();
}

bool WriteAll(int fd, const unsigned char* data, size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) {
        continue;
      }
      return false;
    }
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

struct UnpackState {
  std::string dest;
  Status status;
  std::function<void()> progress;
  // Every entry path met so far: a damaged directory can send the walk round in a circle, and
  // meeting a path twice is how that shows.
  std::unordered_set<std::string> seen;
  std::vector<std::string> parts;
  std::vector<unsigned char> buffer = std::vector<unsigned char>(size_t{64} * 1024);
};

Status WriteEntry(chmFile* h, chmUnitInfo* ui, UnpackState& state) {
  // Subfolders first; each is created below the destination only.
  std::string path = state.dest;
  for (size_t i = 0; i + 1 < state.parts.size(); ++i) {
    path += '/';
    path += state.parts[i];
    if (::mkdir(path.c_str(), 0755) != 0 && errno != EEXIST) {
      return Status::IOError("cannot create " + path);
    }
    // mkdir gives EEXIST for a file or a symbolic link as well. lstat does not follow links, so a
    // link here is refused instead of leading the write elsewhere.
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
      return Status::IOError("not a folder: " + path);
    }
  }
  path += '/';
  path += state.parts.back();
  // O_NOFOLLOW guards only the last component; the loop above checks the folders. Two entries can
  // normalise to one path, as "/a" and "/./a" do, and O_TRUNC then leaves only the later one's
  // data.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) {
    return Status::IOError("cannot write " + path);
  }
  Status status;
  LONGUINT64 offset = 0;
  while (offset < ui->length) {
    const LONGUINT64 left = ui->length - offset;
    // With full reads, an entry of 100000 bytes is fetched as 65536 and then 34464; a short read
    // only moves offset by less.
    const LONGINT64 want = static_cast<LONGINT64>(left < state.buffer.size() ? left : state.buffer.size());
    const LONGINT64 got = chm_retrieve_object(h, ui, state.buffer.data(), offset, want);
    // Zero bytes before the stated length must end the loop too, since offset would never advance.
    if (got <= 0) {
      status = Status::Corrupt("cannot read entry " + std::string(ui->path));
      break;
    }
    if (!WriteAll(fd, state.buffer.data(), static_cast<size_t>(got))) {
      status = Status::IOError("cannot write " + path);
      break;
    }
    offset += static_cast<LONGUINT64>(got);
    if (state.progress) {
      state.progress();
    }
  }
  // close can report a delayed write error; an earlier failure is kept as the cause.
  if (::close(fd) != 0 && status.ok()) {
    status = Status::IOError("cannot write " + path);
  }
  return status;
}

int OnEntry(chmFile* h, chmUnitInfo* ui, void* context) {
  auto& state = *static_cast<UnpackState*>(context);
  const std::string_view path(ui->path);
  // Tested before the filters below, so that a circle made only of skipped entries is caught as
  // well.
  if (!state.seen.emplace(path).second) {
    state.status = Status::Corrupt("damaged directory: " + std::string(path) + " listed twice");
    return CHM_ENUMERATOR_FAILURE;
  }
  if (path.empty() || path.back() == '/' || IsInternalEntry(path)) {
    return CHM_ENUMERATOR_CONTINUE;
  }
  // An entry that would climb out is skipped, and the walk goes on with the rest.
  if (!NormalizeEntryPath(path, &state.parts)) {
    return CHM_ENUMERATOR_CONTINUE;
  }
  state.status = WriteEntry(h, ui, state);
  return state.status.ok() ? CHM_ENUMERATOR_CONTINUE : CHM_ENUMERATOR_FAILURE;
}

class ChmLibUnpacker : public ChmUnpacker {
 public:
  explicit ChmLibUnpacker(std::function<void()> progress) : progress_(std::move(progress)) {}

  Status Unpack(const std::string& chm_path, const std::string& dest_dir) override {
    return UnpackNative(ResolvePath(chm_path).native, ResolvePath(dest_dir).native);
  }

  Status UnpackNative(const std::string& chm_path, const std::string& dest_dir) override {
    chmFile* h = chm_open(chm_path.c_str());
    if (h == nullptr) {
      return Status::Corrupt("not a compiled help file: " + chm_path);
    }
    UnpackState state;
    state.dest = dest_dir;
    state.progress = progress_;
    const int result = chm_enumerate(h, CHM_ENUMERATE_ALL, &OnEntry, &state);
    chm_close(h);
    // chm_enumerate returns 0 when OnEntry stops it as well as when the walk itself fails, so the
    // more exact state.status is looked at first.
    if (!state.status.ok()) {
      return state.status;
    }
    if (result == 0) {
      return Status::Corrupt("damaged directory: " + chm_path);
    }
    return Status::OK();
  }

 private:
  std::function<void()> progress_;
};

}  // namespace

std::unique_ptr<ChmUnpacker> NewChmLibUnpacker(std::function<void()> progress) {
  return std::make_unique<ChmLibUnpacker>(std::move(progress));
}

}  // namespace periscans
