#include "core/detect.h"

#include <algorithm>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "core/catalogue.h"
#include "core/contents.h"
#include "core/open_article.h"
#include "core/scan.h"
#include "core/settings.h"
#include "core/text.h"
#include "platform/desktop.h"
#include "platform/fs.h"

namespace periscans {
namespace {

bool EndsWith(std::string_view text, std::string_view end) {
  return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// The name without its trailing digits; empty when it has none (or is digits only).
std::string_view StemOf(std::string_view name) {
  size_t end = name.size();
  while (end > 0 && IsDigit(name[end - 1])) {
    --end;
  }
  if (end == name.size()) {
    return {};
  }
  return name.substr(0, end);
}

bool IsHtmlName(std::string_view lowerName) {
  return EndsWith(lowerName, ".htm") || EndsWith(lowerName, ".html");
}

// Pages a candidate folder is searched for, in order: the top-level names of its listing
// (`files`, regular files only) that may be its contents page.
std::vector<std::string> TopLevelCandidates(const std::vector<DirEntry>& files) {
  std::vector<std::string> lower;
  lower.reserve(files.size());
  for (const DirEntry& file : files) {
    lower.push_back(LowerCp1251Copy(file.name));
  }
  std::vector<std::string> order;
  const auto add = [&](size_t i) {
    if (std::find(order.begin(), order.end(), files[i].name) == order.end()) {
      order.push_back(files[i].name);
    }
  };
  const auto addNamed = [&](std::string_view name) {
    for (size_t i = 0; i < files.size(); ++i) {
      if (lower[i] == name) {
        add(i);
        return;
      }
    }
  };
  addNamed("index.htm");
  addNamed("index.html");
  // A language variant: index.ru.html, index.en.htm; the shortest name first.
  std::vector<size_t> variants;
  for (size_t i = 0; i < files.size(); ++i) {
    const std::string& name = lower[i];
    const size_t extension = EndsWith(name, ".html") ? 5 : 4;
    if (name.starts_with("index.") && IsHtmlName(name) && name.size() > 6 + extension) {
      variants.push_back(i);
    }
  }
  std::stable_sort(variants.begin(), variants.end(),
                   [&](size_t a, size_t b) { return lower[a].size() < lower[b].size(); });
  for (const size_t i : variants) {
    add(i);
  }
  for (const char* base : {"default", "contents", "toc", "main"}) {
    addNamed(std::string(base) + ".htm");
    addNamed(std::string(base) + ".html");
  }
  std::optional<size_t> only;
  int html = 0;
  for (size_t i = 0; i < files.size(); ++i) {
    if (IsHtmlName(lower[i])) {
      ++html;
      only = i;
    }
  }
  if (html == 1) {
    add(*only);
  }
  return order;
}

// The values of the src attributes of a page's <frame> and <iframe> tags, in page order.
std::vector<std::string> FrameSources(std::string_view bytes) {
  const std::string lower = LowerCp1251Copy(bytes);
  std::vector<std::string> sources;
  size_t pos = 0;
  while ((pos = lower.find("frame", pos)) != std::string::npos) {
    const size_t tagStart = lower.rfind('<', pos);
    const bool isTag = tagStart != std::string::npos &&
                       (pos == tagStart + 1 || (pos == tagStart + 2 && lower[tagStart + 1] == 'i'));
    const size_t tagEnd = lower.find('>', pos);
    const size_t end = tagEnd == std::string::npos ? lower.size() : tagEnd;
    if (isTag) {
      const size_t src = lower.find("src", pos);
      if (src != std::string::npos && src < end) {
        size_t p = src + 3;
        while (p < end && lower[p] == ' ') {
          ++p;
        }
        if (p < end && lower[p] == '=') {
          ++p;
          while (p < end && lower[p] == ' ') {
            ++p;
          }
          std::string value;
          if (p < end && (lower[p] == '"' || lower[p] == '\'')) {
            const char quote = lower[p];
            const size_t close = lower.find(quote, p + 1);
            if (close != std::string::npos && close <= end) {
              value = std::string(bytes.substr(p + 1, close - p - 1));
            }
          } else {
            size_t q = p;
            while (q < end && lower[q] != ' ' && lower[q] != '\t' && lower[q] != '\r' && lower[q] != '\n') {
              ++q;
            }
            value = std::string(bytes.substr(p, q - p));
          }
          if (!value.empty()) {
            sources.push_back(std::move(value));
          }
        }
      }
    }
    pos = end;
  }
  return sources;
}

// A frame's source as a contents path below the issue folder (".\menu.html"); nullopt for a URL,
// an absolute path, one that climbs out of the folder or names nothing.
std::optional<std::string> FrameContentsPath(std::string src) {
  if (IsUrlLocation(src)) {
    return std::nullopt;
  }
  src = src.substr(0, std::min(src.find('#'), src.find('?')));
  ReplaceAll(src, "/", "\\");
  while (src.starts_with(".\\")) {
    src.erase(0, 2);
  }
  if (src.empty() || src.starts_with("\\") || src.find("..") != std::string::npos) {
    return std::nullopt;
  }
  return ".\\" + src;
}

bool IsRegularFile(const std::string& path) {
  return PathExists(path) && !IsDirectory(path);
}

// Looks at one folder of the working directory.
class FolderProbe {
 public:
  FolderProbe(const std::string& pattern, const std::string& name) : folderPath_(PatternWith(pattern, name)) {
    // The article link rules of the catalogue, for an issue of this one folder.
    cat_.pattern = pattern;
    cat_.folderNames = {LowerCp1251Copy(name)};
    cat_.issueCount = 1;
  }

  // The folder's contents page as a contents path, or nullopt.
  std::optional<std::string> FindContentsPage(const std::vector<std::string>& defaultPaths) {
    std::vector<DirEntry> entries;
    if (!ListDirectory(folderPath_, &entries).ok()) {
      return std::nullopt;
    }
    // A default path is looked up only when its first folder is there: most folders have none,
    // and a path that names nothing costs the mapping a search.
    for (const std::string& path : defaultPaths) {
      const std::string first = LowerCp1251Copy(std::string_view(path).substr(2, path.find('\\', 2) - 2));
      const bool there = std::any_of(entries.begin(), entries.end(), [&](const DirEntry& entry) {
        return entry.isDirectory && LowerCp1251Copy(entry.name) == first;
      });
      if (there && LinksToAnotherFile(path)) {
        return path;
      }
    }
    std::vector<DirEntry> files;
    for (DirEntry& entry : entries) {
      if (!entry.isDirectory) {
        files.push_back(std::move(entry));
      }
    }
    for (const std::string& name : TopLevelCandidates(files)) {
      const std::string path = ".\\" + name;
      std::string bytes;
      if (!Read(path, &bytes)) {
        continue;
      }
      if (PageLinksToAnotherFile(path, bytes)) {
        return path;
      }
      for (const std::string& src : FrameSources(bytes)) {
        std::optional<std::string> frame = FrameContentsPath(src);
        if (frame && LinksToAnotherFile(*frame)) {
          return frame;
        }
      }
    }
    return std::nullopt;
  }

 private:
  // The file a contents path names, as the catalogue reads it.
  std::string PagePath(const std::string& contentsPath) const { return MapPath(folderPath_ + contentsPath); }

  bool Read(const std::string& contentsPath, std::string* bytes) const {
    const std::string page = PagePath(contentsPath);
    return IsRegularFile(page) && ReadFile(page, bytes).ok();
  }

  bool LinksToAnotherFile(const std::string& contentsPath) const {
    std::string bytes;
    return Read(contentsPath, &bytes) && PageLinksToAnotherFile(contentsPath, bytes);
  }

  // True when one of the page's article lines leads to an existing file other than the page.
  bool PageLinksToAnotherFile(const std::string& contentsPath, std::string_view bytes) const {
    IssueRecord issue;
    ParseContents(bytes, &issue);
    const std::string page = LowerCp1251Copy(PagePath(contentsPath));
    for (size_t i = 0; i < ArticleSlots::size(); ++i) {
      const std::string_view link = issue.articles.Link(i);
      if (issue.articles.Title(i).empty()) {
        break;
      }
      if (link.empty()) {
        continue;
      }
      const std::optional<std::string> target = ArticleTarget(cat_, 0, std::string(link), true);
      if (!target || IsUrlLocation(*target)) {
        continue;
      }
      const std::string file = SplitFileLocation(*target).path;
      if (IsRegularFile(file) && LowerCp1251Copy(MapPath(file)) != page) {
        return true;
      }
    }
    return false;
  }

  std::string folderPath_;
  Catalogue cat_;
};

}  // namespace

std::vector<ProposedJournalType> DetectJournalTypes(const std::string& dir,
                                                    const std::vector<JournalType>& types, size_t limit) {
  std::vector<ProposedJournalType> proposals;
  std::vector<DirEntry> entries;
  if (limit == 0 || !ListDirectory(dir, &entries).ok()) {
    return proposals;
  }
  // The folders' names are looked up many times below; each listing is taken once.
  const ListingCacheScope cache;
  std::vector<std::string> defaultPaths;
  for (const JournalType& row : DefaultJournalTypes()) {
    if (std::find(defaultPaths.begin(), defaultPaths.end(), row.contentsPath) == defaultPaths.end()) {
      defaultPaths.push_back(row.contentsPath);
    }
  }
  std::vector<JournalType> stems = types;  // lower-cased as they are compared
  const std::string pattern = (dir == "/" ? std::string() : dir) + "/*";
  std::unordered_map<std::string, size_t> byKey;
  size_t candidates = 0;
  for (const DirEntry& entry : entries) {
    if (!entry.isDirectory || entry.name.find('.') != std::string::npos) {
      continue;
    }
    const std::string_view stem = StemOf(entry.name);
    if (stem.empty()) {
      continue;
    }
    if (IsIssueFolder(LowerCp1251Copy(entry.name), stems)) {
      continue;
    }
    FolderProbe probe(pattern, entry.name);
    const std::optional<std::string> contentsPath = probe.FindContentsPage(defaultPaths);
    if (!contentsPath) {
      continue;
    }
    const std::string folderName = LowerCp1251Copy(stem);
    const std::string key = folderName + '\0' + LowerCp1251Copy(*contentsPath);
    auto [it, added] = byKey.emplace(key, proposals.size());
    if (added) {
      ProposedJournalType proposal;
      proposal.row = JournalType{folderName, *contentsPath, std::string(stem)};
      proposals.push_back(std::move(proposal));
    }
    ProposedJournalType& proposal = proposals[it->second];
    ++proposal.issues;
    proposal.folders.push_back(entry.name);
    if (++candidates >= limit) {
      break;
    }
  }
  return proposals;
}

std::optional<JournalEditRefusal> AddProposedJournalTypes(std::vector<JournalType>& table,
                                                          const std::vector<JournalType>& rows,
                                                          MessageReporter& reporter) {
  std::vector<JournalType> grown = table;
  for (const JournalType& row : rows) {
    const size_t before = grown.size();
    if (auto refusal = AddJournalType(grown, row.folderName, reporter)) {
      return refusal;
    }
    if (grown.size() == before) {
      continue;  // an empty stem adds nothing, as in the dialog
    }
    if (auto refusal =
            ApplyJournalType(grown, static_cast<int>(grown.size()) - 1, row.contentsPath, row.displayName)) {
      return refusal;
    }
  }
  table = std::move(grown);
  return std::nullopt;
}

bool HoldsIssueFolder(const std::string& dir, const std::vector<JournalType>& types) {
  std::vector<DirEntry> entries;
  if (!ListDirectory(dir, &entries).ok()) {
    return false;
  }
  std::vector<JournalType> stems = types;  // lower-cased as they are compared
  for (const DirEntry& entry : entries) {
    if (entry.size != 0) {
      continue;
    }
    const std::string lower = LowerCp1251Copy(entry.name);
    if (lower.find('.') == std::string::npos && IsIssueFolder(lower, stems)) {
      return true;
    }
  }
  return !DetectJournalTypes(dir, types, 1).empty();
}

std::string WorkingDirectoryFor(const std::string& chosen, const std::vector<JournalType>& types) {
  const size_t slash = chosen.rfind('/');
  if (slash == std::string::npos || chosen == "/") {
    return chosen;
  }
  const std::string_view name = std::string_view(chosen).substr(slash + 1);
  if (name.find_first_of("0123456789-") == std::string_view::npos || HoldsIssueFolder(chosen, types)) {
    return chosen;
  }
  // The chosen folder is an issue itself: its parent is the working directory.
  return slash == 0 ? std::string("/") : chosen.substr(0, slash);
}

}  // namespace periscans
