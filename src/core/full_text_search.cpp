#include "core/full_text_search.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string_view>
#include <thread>

#include "core/links.h"
#include "core/search_ahead_pool.h"
#include "core/text_scanner.h"
#include "platform/descriptors.h"
#include "platform/fs.h"

namespace periscans {
namespace {

constexpr size_t kNone = std::string::npos;

// A link holding a NUL byte names no file: the system would read its path only up to the NUL.
bool SkippedLink(std::string_view link) {
  return link.empty() || link.find("http:") != kNone || link.find("file:") != kNone ||
         link.find('\0') != kNone;
}

// Issue folders are named in lower case in the catalogue, while a collection copied from Windows
// keeps mixed-case names on disk. The path mapping finds the real spelling once per issue, and
// lists the working directory once per search (ListingCacheScope), so that the article files are
// then found where the plain conversion puts them.
class FolderMapper {
 public:
  explicit FolderMapper(const Catalogue& cat) : cat_(cat) {}

  // The issue folder's path on the file system. Thread-safe.
  std::string Map(int i) { return MapPath(cat_.FolderPath(i)); }

 private:
  const Catalogue& cat_;
};

// Opens an article file given in Windows form. The file is first tried under the plain conversion
// of its path, which the file-system layer resolves itself (names in another case or spelt "?");
// only a file that is not found that way goes through the mapping (trailing dots).
std::FILE* OpenArticleFile(const std::string& windowsPath) {
  std::string plain = windowsPath;
  std::replace(plain.begin(), plain.end(), '\\', '/');
  bool dotted = false;  // a component ending in a dot, which the mapping would change
  for (size_t k = 0; k < plain.size(); ++k) {
    if (plain[k] == '.' && (k + 1 == plain.size() || plain[k + 1] == '/')) {
      dotted = true;
    }
  }
  if (!dotted) {
    if (std::FILE* f = OpenFileForReading(plain)) {
      return f;
    }
  }
  const std::string mapped = MapPath(windowsPath);
  if (!dotted && mapped == plain) {
    return nullptr;
  }
  return OpenFileForReading(mapped);
}

IssueOutcome SearchIssue(const Catalogue& cat, int i, FolderMapper& folders, const TextScanner& scanner,
                         TextScanner::Scratch& scratch, const std::atomic<bool>* abandon) {
  IssueOutcome outcome;
  const IssueRecord& issue = cat.issues[i];
  outcome.visited = issue.WalkCount();
  std::optional<std::string> folder;  // mapped once per issue, at its first file
  for (int j = 0; j < outcome.visited; ++j) {
    if (abandon != nullptr && abandon->load(std::memory_order_relaxed)) {
      break;
    }
    const std::string_view link = issue.articles.Link(j);
    if (SkippedLink(link)) {
      continue;
    }
    if (!folder) {
      folder = folders.Map(i);
    }
    const std::string tail = LinkPathTail(cat.folderNames[i], link);
    std::FILE* file = OpenArticleFile(*folder + tail);
    if (file == nullptr) {
      // Links written as browsers read them ("page.html#part", "my%20page.htm").
      if (const std::optional<FileLocation> other = FindLinkedFileElsewhere(link, *folder, tail)) {
        file = OpenFileForReading(other->path);
      }
      if (file == nullptr) {
        // Without a descriptor to be had, no file of the search can be read: that is the
        // search's failure, not this file's.
        if (OutOfFileDescriptors()) {
          outcome.outOfDescriptors = true;
          break;
        }
        ++outcome.unreadable;
        continue;
      }
    }
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> closer(file, &std::fclose);
    if (scanner.FileMatches(file, scratch)) {
      outcome.found[j] = true;
      outcome.any = true;
    }
  }
  return outcome;
}

void Commit(IssueRecord& issue, const IssueOutcome& outcome) {
  for (int j = 0; j < outcome.visited; ++j) {
    issue.articles.SetState(static_cast<size_t>(j), outcome.found[j] ? Found : Plain);
  }
  if (outcome.any) {
    issue.hasHits = true;
  }
}

}  // namespace

std::optional<std::string> ArticleFilePath(const Catalogue& cat, int issue, std::string_view link) {
  if (SkippedLink(link)) {
    return std::nullopt;
  }
  const std::optional<FileLocation> file =
      FindLinkedFile(link, cat.FolderPath(issue), LinkPathTail(cat.folderNames.at(issue), link));
  return file ? std::optional<std::string>(file->path) : std::nullopt;
}

std::vector<int> FullTextSearch(Catalogue& cat, const SearchQuery& query, const std::atomic<bool>& cancel,
                                const FullTextCallbacks& callbacks, int threads, FullTextProblems* problems) {
  // Every directory the article paths need listed is listed once for the whole search.
  const ListingCacheScope listings;
  const TextScanner scanner(query);
  FolderMapper folders(cat);
  const int count = SearchedIssueCount(cat);
  if (threads <= 0) {
    threads = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  }
  threads = std::min(threads, count);
  std::vector<int> hits;
  bool failed = false;  // out of file descriptors: no further issue begins
  auto report = [&](int i, const IssueOutcome& outcome) {
    if (problems != nullptr) {
      problems->unreadable += outcome.unreadable;
      problems->outOfDescriptors = problems->outOfDescriptors || outcome.outOfDescriptors;
    }
    failed = failed || outcome.outOfDescriptors;
    Commit(cat.issues[i], outcome);
    if (outcome.any) {
      hits.push_back(i);
    }
    if (callbacks.issueDone) {
      callbacks.issueDone(i, outcome.any);
    }
  };
  if (threads <= 1) {
    TextScanner::Scratch scratch;
    for (int i = 0; i < count && !cancel.load() && !failed; ++i) {
      if (callbacks.issueBegins) {
        callbacks.issueBegins(i);
      }
      report(i, SearchIssue(cat, i, folders, scanner, scratch, nullptr));
    }
    return hits;
  }
  AheadPool pool(
      [&](int i, TextScanner::Scratch& scratch, const std::atomic<bool>& abandon) {
        return SearchIssue(cat, i, folders, scanner, scratch, &abandon);
      },
      count, threads);
  for (int i = 0; i < count && !cancel.load() && !failed; ++i) {
    if (callbacks.issueBegins) {
      callbacks.issueBegins(i);
    }
    report(i, pool.Take(i));
  }
  return hits;
}

}  // namespace periscans
