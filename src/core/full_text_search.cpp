#include "core/full_text_search.h"

#include <algorithm>
#include <mutex>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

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
bool ReadArticleFile(const std::string& windowsPath, std::vector<char>* buffer, size_t* size) {
  std::string plain = windowsPath;
  std::replace(plain.begin(), plain.end(), '\\', '/');
  const bool dotted = HasDottedComponent(plain);
  if (!dotted && ReadFileInto(plain, buffer, size).ok()) {
    return true;
  }
  const std::string mapped = MapPath(windowsPath);
  if (!dotted && mapped == plain) {
    return false;
  }
  return ReadFileInto(mapped, buffer, size).ok();
}

// Reads the article file `tail` (what follows the issue folder's path, in Windows form) below the
// issue folder held open, where the plain conversion of the whole path puts it: the system then
// walks only the tail. False when it is not there, or when the tail is not a plain path below the
// folder (no separator first, a dotted component): ReadArticleFile decides then, on the whole path.
// The tail keeps inside the folder already (LinkPathTail): no ".." is left in it.
bool ReadBelowFolder(const DirectoryHandle& folder, std::string_view tail, std::vector<char>* buffer,
                     size_t* size) {
  const size_t first = tail.find_first_not_of("\\/");
  if (!folder.valid() || tail.empty() || (tail.front() != '\\' && tail.front() != '/') || first == kNone) {
    return false;
  }
  std::string relative(tail.substr(first));
  std::replace(relative.begin(), relative.end(), '\\', '/');
  if (HasDottedComponent(relative)) {
    return false;
  }
  return folder.ReadFileInto(relative, buffer, size).ok();
}

// A buffer grown past this by an unusually large article is given back after it.
constexpr size_t kKeptInput = size_t{4} << 20;

// `withText`: the found text of each found article is taken from its bytes, by the scanner's own
// walk over them; `encode` (may be empty) then turns it into the caller's form.
IssueOutcome SearchIssue(const Catalogue& cat, int i, FolderMapper& folders, const TextScanner& scanner,
                         TextScanner::Scratch& scratch, const std::atomic<bool>* abandon, bool withText,
                         const FullTextCallbacks& callbacks) {
  IssueOutcome outcome;
  const IssueRecord& issue = cat.issues[i];
  outcome.visited = issue.WalkCount();
  if (withText) {
    outcome.foundText.reserve(static_cast<size_t>(outcome.visited));  // one allocation an issue
  }
  std::optional<std::string> folder;            // mapped once per issue, at its first file
  std::optional<DirectoryHandle> folderHandle;  // and held open for the files below it
  std::vector<char>& input = scratch.input;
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
      folderHandle.emplace(*folder);
    }
    const std::string tail = LinkPathTail(cat.folderNames[i], link);
    size_t size = 0;
    bool read =
        ReadBelowFolder(*folderHandle, tail, &input, &size) || ReadArticleFile(*folder + tail, &input, &size);
    if (!read) {
      // Links written as browsers read them ("page.html#part", "my%20page.htm").
      if (const std::optional<FileLocation> other = FindLinkedFileElsewhere(link, *folder, tail)) {
        read = ReadFileInto(other->path, &input, &size).ok();
      }
      if (!read) {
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
    const std::string_view bytes(input.data(), size);
    if (withText && scanner.WalksWhole(size)) {
      // The line that finds the file is the first place of its found text.
      TextScanner::Walk walk(scanner);
      TextScanner::FoundLine first;
      if (scanner.NextFoundLine(bytes, walk, scratch, first)) {
        outcome.found[j] = true;
        outcome.any = true;
        outcome.foundText.emplace_back(j, FindSnippets(bytes, scanner, scratch, walk, first));
      }
    } else if (scanner.BytesMatch(bytes, scratch)) {
      outcome.found[j] = true;
      outcome.any = true;
      if (withText) {
        outcome.foundText.emplace_back(j, FindSnippets(bytes, scanner, scratch));
      }
    }
    if (input.size() > kKeptInput) {
      input.clear();
      input.shrink_to_fit();
    }
  }
  const bool abandoned = abandon != nullptr && abandon->load(std::memory_order_relaxed);
  if (callbacks.encodeFoundText && outcome.any && !abandoned) {
    // Encoded here, and the snippets freed by the thread that made them.
    outcome.encodedText = callbacks.encodeFoundText(i, outcome.foundText);
    outcome.foundText.clear();
    outcome.foundText.shrink_to_fit();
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
  const bool withText = callbacks.foundText || callbacks.encodeFoundText;
  auto report = [&](int i, IssueOutcome&& outcome) {
    if (problems != nullptr) {
      problems->unreadable += outcome.unreadable;
      problems->outOfDescriptors = problems->outOfDescriptors || outcome.outOfDescriptors;
    }
    failed = failed || outcome.outOfDescriptors;
    Commit(cat.issues[i], outcome);
    if (outcome.any) {
      hits.push_back(i);
    }
    if (callbacks.encodeFoundText) {
      if (outcome.any && callbacks.encodedFoundText) {
        callbacks.encodedFoundText(i, std::move(outcome.encodedText));
      }
    } else if (callbacks.foundText) {
      for (auto& [slot, snippets] : outcome.foundText) {
        callbacks.foundText(i, slot, std::move(snippets));
      }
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
      report(i, SearchIssue(cat, i, folders, scanner, scratch, nullptr, withText, callbacks));
    }
    return hits;
  }
  AheadPool pool(
      [&](int i, TextScanner::Scratch& scratch, const std::atomic<bool>& abandon) {
        return SearchIssue(cat, i, folders, scanner, scratch, &abandon, withText, callbacks);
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
