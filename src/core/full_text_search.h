#pragma once
// The full-text search: every issue's article files, read and scanned (core/text_scanner.h) on
// the calling thread and on helper threads (core/search_ahead_pool.h), reported in catalogue
// order.
//
// Threads: FullTextSearch is meant for a worker thread (a QThread or std::jthread started by the
// GUI): it may start helper threads of its own, but every callback but encodeFoundText runs on
// the thread that called it. While it runs the catalogue must not be rebuilt or freed; other threads may read
// the marks (they are Relaxed) and set the cancel flag.
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/catalogue.h"
#include "core/match_text.h"
#include "core/snippets.h"

namespace periscans {

// The file that holds article `link` of issue `issue`: the path rules of opening an article ("mi"
// tested on the folder name), mapped onto the file system, or the file FindLinkedFile finds for
// them (without the fragment). nullopt for links the full-text search skips: empty ones, those
// containing "http:" or "file:" or a NUL byte, and URLs (FindLinkedFile).
std::optional<std::string> ArticleFilePath(const Catalogue& cat, int issue, std::string_view link);

// Reports of the full-text search, called on the thread that runs it, in catalogue order:
// issueBegins(i) when issue i's turn comes, then issueDone(i, hasHits) when it is finished.
// Any may be empty.
//
// foundText, when set, makes the search also take the found text of every article it finds
// (FindSnippets, at most kMaxSnippets places) from the bytes it has just read and matched, so no
// file is read twice: it is called for each found slot of issue i, in slot order, after the marks
// of issue i are written and before issueDone(i, ...). Left empty, the search takes none and costs
// what it costs without it.
//
// encodeFoundText, when set, also makes the search take the found text, and turns it into the
// caller's own form (the command line's JSON) where it was taken: it is called for each issue
// with found articles, with their found text in slot order (every found slot, with its snippets),
// on the thread that searched the issue (a helper thread, several at once, in no order; it must be
// thread-safe, and may read the catalogue but not its marks, which are not yet written), ahead of
// the issue's turn; the snippets are then freed there. What it returns is handed to
// encodedFoundText(i, ...) on the calling thread in issue i's turn, where foundText would be
// called. So the reporting thread, which takes the issues one by one, does not also encode them.
using IssueFoundText = std::vector<std::pair<int, std::vector<Snippet>>>;
struct FullTextCallbacks {
  std::function<void(int issue)> issueBegins;
  std::function<void(int issue, bool hasHits)> issueDone;
  std::function<void(int issue, int slot, std::vector<Snippet>&& snippets)> foundText;
  std::function<std::string(int issue, const IssueFoundText& text)> encodeFoundText;
  std::function<void(int issue, std::string&& encoded)> encodedFoundText;
};

// The full-text search. Walks the issues in catalogue order: each visited slot (up to and
// including the first empty title) becomes Plain, or Found when a line of its article file
// matched; `hasHits` is set on issues with hits (call BeginSearch first to clear it). Links that
// are empty or hold "http:", "file:" or a NUL byte, URLs and files that cannot be opened are skipped
// silently. An article file is read where ArticleFilePath finds it.
//
// `cancel` is read at every issue boundary: once it is true no further issue begins; the issue
// in progress is finished and reported first. Returns the issues with hits that were reported.
//
// `threads` > 1 lets that many helper threads search issues ahead of the one being reported
// (0: one per processor). The marks of an issue are written just before its issueDone, in
// catalogue order, so results, `hasHits` and every `state` are those of the one-by-one walk,
// also after a cancel: issues searched ahead but not reached leave the catalogue untouched. All
// helper threads have ended when the call returns.
//
// `problems` (optional) receives what the search could not read: the article files named by the
// links of the issues it searched that could not be opened (missing, unreadable, not a regular
// file), and whether the process ran out of file descriptors. The latter is an error of the whole
// search, not of the files: the search ends at the issue where it happened (that issue is
// reported with what was read of it) and the files not opened for that reason are not counted.
//
// With an index (`index`, core/text_index.h), the files the index rules out are not read; the
// counts below tell what it did.
struct FullTextProblems {
  int unreadable = 0;
  bool outOfDescriptors = false;
  // With an index: article files read and scanned directly because the index held no record of
  // them in their present state (changed, added or renamed since it was built, unreadable then,
  // or reached by a link whose file the index is not asked about). Counted among the files the
  // index was asked about: a search stops asking once the index rules out almost nothing.
  int notIndexed = 0;
  // With an index: article files it ruled out, not read.
  int ruledOut = 0;
};

class TextIndex;

// A text index that arrives while a search already runs: loaded on another thread (LoadTextIndex
// reads its whole record table) and handed over when it is there, so that the search never waits
// for it. Until then the search reads every file, as without an index; it asks the index from the
// next file on. Any thread may hand it over while the search runs; it is handed over at most once.
//
// One object serves one search (one query), which may be made of several calls, one per part of
// the catalogue (as the command line searches a window of issues at a time): what the index has
// ruled out so far is kept here across them, so that an index found to rule out almost nothing
// is given up once, not again in every call.
class PendingTextIndex {
 public:
  PendingTextIndex() = default;
  PendingTextIndex(const PendingTextIndex&) = delete;
  PendingTextIndex& operator=(const PendingTextIndex&) = delete;

  // Hands the loaded index over and keeps it for this object's life. Null (no index to be had)
  // leaves every search reading every file. At most once.
  void Set(std::shared_ptr<const TextIndex> index);
  // The index once handed over, else null. Never waits.
  const TextIndex* Get() const { return ready_.load(std::memory_order_acquire); }

  // The files the search has asked the index about and how many it ruled out, and whether it has
  // stopped asking; kept by FullTextSearch, on any of its threads.
  struct Tally {
    std::atomic<int> asked{0};
    std::atomic<int> ruledOut{0};
    std::atomic<bool> givenUp{false};
  };
  Tally& tally() const { return tally_; }

 private:
  std::shared_ptr<const TextIndex> held_;
  std::atomic<const TextIndex*> ready_{nullptr};
  mutable Tally tally_;
};

// `index` (optional): a loaded text index of the working directory. It changes what is read,
// never what is found: every file it does not rule out is read and scanned as without it, so
// results, marks, found text and `unreadable` are those of the search without it. Null, or a
// phrase shorter than kIndexedPhraseMin: every file is read, at the cost of the search without
// an index. The index must outlive the call; several searches may share it.
std::vector<int> FullTextSearch(Catalogue& cat, const SearchQuery& query, const std::atomic<bool>& cancel,
                                const FullTextCallbacks& callbacks = {}, int threads = 0,
                                FullTextProblems* problems = nullptr, const TextIndex* index = nullptr);

// The same with an index that may be handed over while the search runs (`index.Set` on any
// thread): the files read before are read and scanned as without an index, those after are
// asked. What is found is the same whenever it comes, or if it never does.
std::vector<int> FullTextSearch(Catalogue& cat, const SearchQuery& query, const std::atomic<bool>& cancel,
                                const FullTextCallbacks& callbacks, int threads, FullTextProblems* problems,
                                const PendingTextIndex& index);

}  // namespace periscans
