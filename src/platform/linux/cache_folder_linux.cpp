/*
 * Finds, creates and canonicalises the folder for a user's cached data. UserCacheFolder only
 * composes a path from the environment or the password database and creates nothing.
 * MakeCacheFolder makes a given path on disk, and RealFolderPath yields a link-free form only for
 * a folder that already exists.
 */
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <memory>
#include <string>

#include "platform/cache_folder.h"
#include "platform/fs.h"

namespace periscans {
namespace {

std::string HomeFolder() {
  const char* home = std::getenv("HOME");  // NOLINT(concurrency-mt-unsafe)
  // An empty HOME counts as unset and falls through to the password database.
  if (home != nullptr && *home != '\0') {
    return home;
  }
  const passwd* pw = ::getpwuid(::getuid());  // NOLINT(concurrency-mt-unsafe)
  return pw != nullptr && pw->pw_dir != nullptr ? std::string(pw->pw_dir) : std::string();
}

}  // namespace

std::unique_ptr<CacheFolder> UserCacheFolder() {
  // Relative values are to be ignored under the XDG base-directory rules.
  const char* xdg = std::getenv("XDG_CACHE_HOME");  // NOLINT(concurrency-mt-unsafe)
  const std::string base = xdg != nullptr && xdg[0] == '/' ? std::string(xdg) : HomeFolder() + "/.cache";
  return std::make_unique<FixedCacheFolder>(base + "/Periscans");
}

bool MakeCacheFolder(const std::string& native_path) {
  struct stat st {};
  if (::stat(native_path.c_str(), &st) == 0) {
    return S_ISDIR(st.st_mode);
  }
  // Parents come first: for /a/b/c with only /a present, the inner call makes /a/b before c. The
  // slash > 0 test ends the recursion at the root.
  const size_t slash = native_path.find_last_of('/');
  if (slash != std::string::npos && slash > 0 && !MakeCacheFolder(native_path.substr(0, slash))) {
    return false;
  }
  // EEXIST can mean that another process made it since the first stat; the stat below then decides
  // whether it is a folder.
  if (::mkdir(native_path.c_str(), 0700) != 0 && errno != EEXIST) {
    return false;
  }
  return ::stat(native_path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string RealFolderPath(const std::string& dir) {
  const std::string native = ResolvePath(dir).native;
  char* real = ::realpath(native.c_str(), nullptr);
  if (real == nullptr) {
    return {};
  }
  std::string out(real);
  std::free(real);  // NOLINT(cppcoreguidelines-no-malloc): realpath's own allocation
  struct stat st {};
  // realpath succeeds for a plain file too.
  if (::stat(out.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    return {};
  }
  return out;
}

}  // namespace periscans
