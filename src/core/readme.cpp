/*
 * Lists up to three places for the help file in order of preference and returns the first that
 * holds a regular file. A place that cannot be worked out stays an empty string, which the final
 * loop skips.
 */
#include "core/readme.h"

#include "platform/codepage.h"
#include "platform/fs.h"

namespace periscans {
namespace {

std::string Join(const std::string& dir, const std::string& name) {
  // The root already ends in a slash, so it is dropped to avoid "//Readme.htm".
  return (dir == "/" ? std::string() : dir) + "/" + name;
}

bool IsRegularFile(const std::string& path) {
  return PathExists(path) && !IsDirectory(path);
}

}  // namespace

std::optional<std::string> FindReadme(const std::string& currentDir, const std::string& programDir,
                                      const std::string& checkoutCopy) {
  std::string candidates[3];
  if (!currentDir.empty()) {
    candidates[0] = Join(currentDir, kReadmeName);
  }
  if (!programDir.empty()) {
    std::string bin = programDir;
    // With a trailing slash left on, rfind would cut off only that slash: "/usr/bin/" must become
    // "/usr/bin" to give the prefix "/usr".
    while (bin.size() > 1 && bin.back() == '/') {
      bin.pop_back();
    }
    const size_t slash = bin.rfind('/');
    if (slash != std::string::npos) {
      const std::string prefix = bin.substr(0, slash);
      candidates[1] = Join(prefix.empty() ? "/" : prefix, std::string("share/periscans/") + kReadmeName);
    }
  }
  candidates[2] = checkoutCopy;
  for (const std::string& candidate : candidates) {
    if (!candidate.empty() && IsRegularFile(candidate)) {
      return candidate;
    }
  }
  return std::nullopt;
}

std::string ReadmeMissingMessage(const std::string& currentDir) {
  return std::string("Не найден файл справки «") + kReadmeName + "»: его нет ни в текущей папке «" +
         Cp1251ToUtf8(currentDir) + "», ни среди файлов, установленных вместе с программой.";
}

}  // namespace periscans
