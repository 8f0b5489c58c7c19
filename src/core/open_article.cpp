#include "core/open_article.h"

#include "core/links.h"
#include "core/text.h"
#include "platform/codepage.h"

namespace periscans {

std::optional<std::string> ArticleTarget(const Catalogue& cat, int issue, const std::string& link,
                                         bool inCatalogue) {
  // No file name holds a NUL byte: the system would read such a path only up to it, and open
  // another file.
  if (issue < 0 || link.find('\0') != std::string::npos) {
    return std::nullopt;
  }
  if (!inCatalogue) {
    return link;
  }
  if (issue >= static_cast<int>(cat.folderNames.size())) {
    return std::nullopt;
  }

  const std::string folder = cat.FolderPath(issue);
  const std::string tail = link.empty() ? std::string("/index.htm")
                                        : LinkPathTail(cat.folderNames[static_cast<size_t>(issue)], link);
  // A URL (a location that starts with a scheme: "http:", "mailto:") stays as it is, told apart
  // by FindLinkedFile; a file whose name merely holds "http" ("art/httpd.htm") is a file of the
  // issue like any other. A file may be opened at an anchor.
  const std::optional<FileLocation> file = FindLinkedFile(link, folder, tail);
  return file ? file->Text() : link;
}

void OpenArticle(const Catalogue& cat, int issue, const std::string& link, bool inCatalogue,
                 DesktopOpener& opener, MessageReporter* reporter) {
  std::optional<std::string> target = ArticleTarget(cat, issue, link, inCatalogue);
  if (!target) {
    return;
  }
  // The browser would run it with whatever rights the page it stands in has.
  if (IsScriptLocation(*target)) {
    if (reporter != nullptr) {
      reporter->Report(ScriptRefusedText(*target), "Periscans", ReportIcon::kWarning);
    }
    return;
  }
  opener.Open(*target);
}

bool IsScriptLocation(std::string_view location) {
  size_t pos = 0;
  while (pos < location.size() && static_cast<unsigned char>(location[pos]) <= 0x20) {
    ++pos;
  }
  std::string scheme;
  for (; pos < location.size() && location[pos] != ':'; ++pos) {
    const char c = location[pos];
    if (c == '\t' || c == '\n' || c == '\r') {
      continue;
    }
    if (scheme.size() > 16) {
      return false;
    }
    scheme.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
  }
  if (pos == location.size()) {
    return false;
  }
  return scheme == "javascript" || scheme == "vbscript" || scheme == "data";
}

std::string ScriptRefusedText(std::string_view location) {
  constexpr size_t kShown = 200;
  std::string shown = Cp1251ToUtf8(location.substr(0, kShown));
  if (location.size() > kShown) {
    shown += "...";
  }
  return "Ссылка «" + shown +
         "» не открыта: это не адрес страницы, а сценарий или встроенные данные (javascript:, vbscript:, "
         "data:), которые браузер выполнил бы.";
}

}  // namespace periscans
