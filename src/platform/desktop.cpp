/*
 * Tells a URL from a file location by its leading characters alone, then settles where a file
 * location's fragment begins by asking the disk. PathExists and IsDirectory decide whether a "#"
 * belongs to a file name or ends it, so the same text can split differently once files change.
 */
#include "platform/desktop.h"

#include "platform/fs.h"

namespace periscans {
namespace {

bool IsAsciiLetter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool IsSchemeChar(char c) {
  return IsAsciiLetter(c) || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
}

bool IsExistingFile(const std::string& path) {
  return PathExists(path) && !IsDirectory(path);
}

}  // namespace

bool IsUrlLocation(std::string_view location) {
  if (location.empty() || !IsAsciiLetter(location[0])) {
    return false;
  }
  size_t n = 1;
  while (n < location.size() && IsSchemeChar(location[n])) {
    ++n;
  }
  return n >= 2 && n < location.size() && location[n] == ':';
}

std::string FileLocation::Text() const {
  return fragment ? path + "#" + *fragment : path;
}

FileLocation SplitFileLocation(std::string_view location) {
  FileLocation whole{std::string(location), std::nullopt};
  if (location.find('#') == std::string_view::npos || PathExists(whole.path)) {
    return whole;
  }
  // Goes left to right, so the shortest existing file wins: "a#b#c" tries "a", then "a#b".
  for (size_t hash = location.find('#'); hash != std::string_view::npos;
       hash = location.find('#', hash + 1)) {
    std::string path(location.substr(0, hash));
    if (IsExistingFile(path)) {
      // A "#" at the very end gives an empty but present fragment, so Text() still puts the "#"
      // back.
      return FileLocation{std::move(path), std::string(location.substr(hash + 1))};
    }
  }
  return whole;
}

}  // namespace periscans
