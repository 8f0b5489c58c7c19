#include "core/open_article.h"

#include "core/links.h"

namespace periscans {

std::optional<std::string> ArticleTarget(const Catalogue& cat, const std::string& link, bool inCatalogue) {
  // No file name holds a NUL byte: the system would read such a path only up to it, and open
  // another file.
  if (cat.currentIndex < 0 || link.find('\0') != std::string::npos) {
    return std::nullopt;
  }
  if (!inCatalogue) {
    return link;
  }
  if (cat.currentIndex >= static_cast<int>(cat.folderNames.size())) {
    return std::nullopt;
  }

  const std::string folder = cat.FolderPath(cat.currentIndex);
  const std::string tail =
      link.empty() ? std::string("/index.htm") : LinkPathTail(cat.folderNames[cat.currentIndex], link);
  // A URL (a location that starts with a scheme: "http:", "mailto:") stays as it is, told apart
  // by FindLinkedFile; a file whose name merely holds "http" ("art/httpd.htm") is a file of the
  // issue like any other. A file may be opened at an anchor.
  const std::optional<FileLocation> file = FindLinkedFile(link, folder, tail);
  return file ? file->Text() : link;
}

void OpenArticle(const Catalogue& cat, const std::string& link, bool inCatalogue, DesktopOpener& opener) {
  if (std::optional<std::string> target = ArticleTarget(cat, link, inCatalogue)) {
    opener.Open(*target);
  }
}

}  // namespace periscans
