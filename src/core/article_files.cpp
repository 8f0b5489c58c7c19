#include "core/article_files.h"

#include <algorithm>

#include "core/links.h"

namespace periscans {
namespace {

constexpr size_t kNone = std::string::npos;

// Whether a "/"-separated path has a component that ends in a dot, which the mapping would
// change ("." and ".." included).
bool HasDottedComponent(std::string_view path) {
  for (size_t k = 0; k < path.size(); ++k) {
    if (path[k] == '.' && (k + 1 == path.size() || path[k + 1] == '/')) {
      return true;
    }
  }
  return false;
}

// Reads an article file given in Windows form into `buffer`. The file is first tried under the
// plain conversion of its path, which the file-system layer resolves itself (names in another
// case or spelt "?"); only a file that is not found that way goes through the mapping (trailing
// dots).
bool ReadArticleFile(const std::string& windowsPath, std::vector<char>* buffer, size_t* size,
                     FileStamp* stamp) {
  std::string plain = windowsPath;
  std::replace(plain.begin(), plain.end(), '\\', '/');
  const bool dotted = HasDottedComponent(plain);
  if (!dotted && ReadFileInto(plain, buffer, size, stamp).ok()) {
    return true;
  }
  const std::string mapped = MapPath(windowsPath);
  if (!dotted && mapped == plain) {
    return false;
  }
  return ReadFileInto(mapped, buffer, size, stamp).ok();
}

}  // namespace

// A link holding a NUL byte names no file: the system would read its path only up to the NUL.
bool SkippedArticleLink(std::string_view link) {
  return link.empty() || link.find("http:") != kNone || link.find("file:") != kNone ||
         link.find('\0') != kNone;
}

// The system then walks only the tail, below the folder held open. The tail keeps inside the
// folder already (LinkPathTail): no ".." is left in it.
std::optional<std::string> PathBelowIssueFolder(std::string_view tail) {
  const size_t first = tail.find_first_not_of("\\/");
  if (tail.empty() || (tail.front() != '\\' && tail.front() != '/') || first == kNone) {
    return std::nullopt;
  }
  std::string relative(tail.substr(first));
  std::replace(relative.begin(), relative.end(), '\\', '/');
  if (HasDottedComponent(relative)) {
    return std::nullopt;
  }
  return relative;
}

bool ReadArticle(const Catalogue& cat, int issue, std::string_view link, const std::string& folder,
                 const DirectoryHandle& folderHandle, std::vector<char>* buffer, size_t* size,
                 FileStamp* stamp) {
  const std::string tail = LinkPathTail(cat.folderNames[issue], link);
  if (folderHandle.valid()) {
    if (const std::optional<std::string> relative = PathBelowIssueFolder(tail);
        relative && folderHandle.ReadFileInto(*relative, buffer, size, stamp).ok()) {
      return true;
    }
  }
  if (ReadArticleFile(folder + tail, buffer, size, stamp)) {
    return true;
  }
  // Links written as browsers read them ("page.html#part", "my%20page.htm").
  if (const std::optional<FileLocation> other = FindLinkedFileElsewhere(link, folder, tail)) {
    return ReadFileInto(other->path, buffer, size, stamp).ok();
  }
  return false;
}

}  // namespace periscans
