#include "core/open_article.h"

#include "core/links.h"
#include "core/text.h"
#include "platform/codepage.h"

namespace periscans {
namespace {

bool Contains(const std::string& text, std::string_view word) {
  return text.find(word) != std::string::npos;
}

}  // namespace

std::optional<std::string> ArticleTarget(const Catalogue& cat, const std::string& link, bool inCatalogue) {
  if (cat.currentIndex < 0) {
    return std::nullopt;
  }
  if (!inCatalogue) {
    return link;
  }
  if (cat.currentIndex >= static_cast<int>(cat.folderNames.size())) {
    return std::nullopt;
  }

  if (Contains(link, "http") || Contains(link, "file:")) {
    return link;
  }
  const std::string folder = cat.FolderPath(cat.currentIndex);
  std::string tail;
  if (link.empty()) {
    tail = "\\index.htm";
  } else if (Contains(link, "../")) {
    // Links that climb out of a contents page one folder down land in the issue folder: every
    // "../" already is a separator, so none is added.
    tail = link;
    ReplaceAll(tail, "../", "\\");
    ReplaceAll(tail, "/", "\\");
  } else if (link == "main.htm") {
    tail = "\\frame\\main.htm";
  } else if (Contains(cat.folderNames[cat.currentIndex], "mi")) {
    // That journal keeps its articles in a folder of their own. Only the issue folder's name is
    // looked at: the working directory's path says nothing about the journal.
    tail = "\\boss\\" + link;
  } else {
    tail = "\\" + link;
  }
  // A URL such as "mailto:..." stays as it is; a file may be opened at an anchor.
  const std::optional<FileLocation> file = FindLinkedFile(link, folder, tail);
  return file ? file->Text() : link;
}

void OpenArticle(const Catalogue& cat, const std::string& link, bool inCatalogue, DesktopOpener& opener,
                 MessageReporter* reporter) {
  std::optional<std::string> target = ArticleTarget(cat, link, inCatalogue);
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
