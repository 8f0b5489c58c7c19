#include "core/full_text_search.h"

#include <algorithm>
#include <mutex>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "core/article_files.h"
#include "core/links.h"
#include "core/search_ahead_pool.h"
#include "core/text_index.h"
#include "core/text_scanner.h"
#include "platform/descriptors.h"
#include "platform/fs.h"

namespace periscans {
namespace {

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

// What the index says of the file the search would read first for `link`: the file below the
// issue folder (PathBelowIssueFolder), looked at without opening it. A file reached any other way
// is not asked about (kNotIndexed). The folder the file is in is held open from file to file
// (`sub`, named `subName`): article files of an issue mostly share one.
TextIndex::Verdict AskIndex(const TextIndex& index, const TextIndex::Probe& probe, const Catalogue& cat,
                            int i, std::string_view link, const DirectoryHandle& folder, std::string& subName,
                            std::optional<DirectoryHandle>& sub) {
  if (!folder.valid()) {
    return TextIndex::Verdict::kNotIndexed;
  }
  const std::optional<std::string> relative = PathBelowIssueFolder(LinkPathTail(cat.folderNames[i], link));
  if (!relative) {
    return TextIndex::Verdict::kNotIndexed;
  }
  const size_t slash = relative->rfind('/');
  const DirectoryHandle* in = &folder;
  if (slash != std::string::npos) {
    const std::string_view dir(relative->data(), slash);
    if (!sub || subName != dir) {
      subName.assign(dir);
      sub.emplace(folder, subName);
    }
    in = &*sub;
  }
  FileStamp stamp;
  if (!in->Stat(slash == std::string::npos ? *relative : relative->substr(slash + 1), &stamp).ok()) {
    return TextIndex::Verdict::kNotIndexed;
  }
  return index.Check(stamp, probe);
}

// The index of one search: null when none is used. Asking the index costs a look at the file
// (its stamp) that reading it repeats, so once the index turns out to rule out almost none of
// the files asked about (a phrase in nearly every file, an index of another state of the
// collection), it is asked no more in this search: what is found stays the same either way.
// An index handed over while the search runs is asked from then on; the tally of one handed over
// is kept with it, for the next call of the same search.
class IndexUse {
 public:
  IndexUse(const TextIndex* index, const PendingTextIndex* pending, const SearchQuery& query)
      : probe_(TextIndex::MakeProbe(query)) {
    if (probe_.usable()) {
      index_ = index;
      pending_ = pending;
    }
    if (pending != nullptr) {
      tally_ = &pending->tally();
    }
  }
  IndexUse(const IndexUse&) = delete;
  IndexUse& operator=(const IndexUse&) = delete;

  // Null until there is an index, and once it is no longer asked.
  const TextIndex* index() const {
    if (tally_->givenUp.load(std::memory_order_relaxed)) {
      return nullptr;
    }
    return pending_ != nullptr ? pending_->Get() : index_;
  }
  const TextIndex::Probe& probe() const { return probe_; }
  void Note(TextIndex::Verdict verdict) const {
    constexpr int kTrial = 256;  // files asked about before the index may be given up
    constexpr int kShare = 8;    // given up when it rules out fewer than one file in this many
    const int asked = tally_->asked.fetch_add(1, std::memory_order_relaxed) + 1;
    const int ruled = verdict == TextIndex::Verdict::kAbsent
                          ? tally_->ruledOut.fetch_add(1, std::memory_order_relaxed) + 1
                          : tally_->ruledOut.load(std::memory_order_relaxed);
    if (asked >= kTrial && ruled * kShare < asked) {
      tally_->givenUp.store(true, std::memory_order_relaxed);
    }
  }

 private:
  const TextIndex* index_ = nullptr;
  const PendingTextIndex* pending_ = nullptr;
  TextIndex::Probe probe_;
  mutable PendingTextIndex::Tally ownTally_;
  PendingTextIndex::Tally* tally_ = &ownTally_;
};

// A buffer grown past this by an unusually large article is given back after it.
constexpr size_t kKeptInput = size_t{4} << 20;

// `withText`: the found text of each found article is taken from its bytes, by the scanner's own
// walk over them; `callbacks.encodeFoundText` (may be empty) then turns it into the caller's form.
IssueOutcome SearchIssue(const Catalogue& cat, int i, FolderMapper& folders, const TextScanner& scanner,
                         TextScanner::Scratch& scratch, const std::atomic<bool>* abandon, bool withText,
                         const IndexUse& use, const FullTextCallbacks& callbacks) {
  IssueOutcome outcome;
  const IssueRecord& issue = cat.issues[i];
  outcome.visited = issue.WalkCount();
  if (withText) {
    outcome.foundText.reserve(static_cast<size_t>(outcome.visited));  // one allocation an issue
  }
  std::optional<std::string> folder;            // mapped once per issue, at its first file
  std::optional<DirectoryHandle> folderHandle;  // and held open for the files below it
  std::string subName;                          // the folder below it that `sub` holds open
  std::optional<DirectoryHandle> sub;
  std::vector<char>& input = scratch.input;
  for (int j = 0; j < outcome.visited; ++j) {
    if (abandon != nullptr && abandon->load(std::memory_order_relaxed)) {
      break;
    }
    const std::string_view link = issue.articles.Link(j);
    if (SkippedArticleLink(link)) {
      continue;
    }
    if (!folder) {
      folder = folders.Map(i);
      folderHandle.emplace(*folder);
    }
    TextIndex::Verdict verdict = TextIndex::Verdict::kNotIndexed;
    const TextIndex* index = use.index();
    if (index != nullptr) {
      verdict = AskIndex(*index, use.probe(), cat, i, link, *folderHandle, subName, sub);
      use.Note(verdict);
      if (verdict == TextIndex::Verdict::kAbsent) {
        ++outcome.ruledOut;  // the slot stays Plain, as the scanner would leave it
        continue;
      }
    }
    size_t size = 0;
    if (!ReadArticle(cat, i, link, *folder, *folderHandle, &input, &size)) {
      // Without a descriptor to be had, no file of the search can be read: that is the
      // search's failure, not this file's.
      if (OutOfFileDescriptors()) {
        outcome.outOfDescriptors = true;
        break;
      }
      ++outcome.unreadable;
      continue;
    }
    if (index != nullptr && verdict == TextIndex::Verdict::kNotIndexed) {
      ++outcome.notIndexed;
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
  if (SkippedArticleLink(link)) {
    return std::nullopt;
  }
  const std::optional<FileLocation> file =
      FindLinkedFile(link, cat.FolderPath(issue), LinkPathTail(cat.folderNames.at(issue), link));
  return file ? std::optional<std::string>(file->path) : std::nullopt;
}

namespace {

std::vector<int> SearchIssues(Catalogue& cat, const SearchQuery& query, const std::atomic<bool>& cancel,
                              const FullTextCallbacks& callbacks, int threads, FullTextProblems* problems,
                              const IndexUse& use) {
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
      problems->notIndexed += outcome.notIndexed;
      problems->ruledOut += outcome.ruledOut;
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
      report(i, SearchIssue(cat, i, folders, scanner, scratch, nullptr, withText, use, callbacks));
    }
    return hits;
  }
  AheadPool pool(
      [&](int i, TextScanner::Scratch& scratch, const std::atomic<bool>& abandon) {
        return SearchIssue(cat, i, folders, scanner, scratch, &abandon, withText, use, callbacks);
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

}  // namespace

void PendingTextIndex::Set(std::shared_ptr<const TextIndex> index) {
  held_ = std::move(index);
  ready_.store(held_.get(), std::memory_order_release);
}

std::vector<int> FullTextSearch(Catalogue& cat, const SearchQuery& query, const std::atomic<bool>& cancel,
                                const FullTextCallbacks& callbacks, int threads, FullTextProblems* problems,
                                const TextIndex* index) {
  return SearchIssues(cat, query, cancel, callbacks, threads, problems, IndexUse(index, nullptr, query));
}

std::vector<int> FullTextSearch(Catalogue& cat, const SearchQuery& query, const std::atomic<bool>& cancel,
                                const FullTextCallbacks& callbacks, int threads, FullTextProblems* problems,
                                const PendingTextIndex& index) {
  return SearchIssues(cat, query, cancel, callbacks, threads, problems, IndexUse(nullptr, &index, query));
}

}  // namespace periscans
