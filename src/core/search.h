#pragma once
// Word search over the catalogue: the matcher shared by both searches, the title search, the
// history of the last five phrases and the full-text search over the article files.
//
// Texts are Windows-1251 bytes. A phrase "as searched" is the words exactly as typed, lower-cased
// (LowerCp1251) unless case matters; BeginSearch produces it.
//
// Threads: MatchText, BeginSearch and SearchTitles run on the caller's thread and write the search
// marks (`hasHits`, `state`) directly. FullTextSearch is meant for a worker thread (a QThread or
// std::jthread started by the GUI): it may start helper threads of its own, but every callback
// runs on the thread that called it. While it runs the catalogue must not be rebuilt or freed;
// other threads may read the marks (they are Relaxed) and set the cancel flag.
#include <array>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/catalogue.h"

namespace periscans {

// The phrase and the two options of one search.
struct SearchQuery {
  std::string phrase;  // as searched: lower-cased already unless matchCase
  bool matchCase = false;
  bool wholeWord = false;
};

// Matches `phrase` in `text`, which it lower-cases in place when `matchCase` is false. Only the
// first occurrence counts; with `wholeWord` it must have a byte below 0x30 (or the text's edge)
// on both sides. On a match sets `issue.hasHits` and the state of slot `article` to Found.
bool MatchText(std::string& text, std::string_view phrase, IssueRecord& issue, bool matchCase, bool wholeWord,
               int article);

// What every search does first, in either mode: clears `hasHits` of every issue, sets
// `currentIndex` to -1 and returns the phrase as searched (`words` lower-cased unless
// `matchCase`). An empty result means: search nothing.
std::string BeginSearch(Catalogue& cat, std::string_view words, bool matchCase);

// The title search: every issue's slots up to and including the first empty title (never past
// slot 99) go through MatchText; slots that do not match become Plain. Returns the indexes of the
// issues with hits, in catalogue order. Call after BeginSearch (it does not clear `hasHits`).
std::vector<int> SearchTitles(Catalogue& cat, const SearchQuery& query);

// The last five searched phrases and the rows of the word box's drop-down list, which the Search
// page mirrors. Entries and rows keep the words as typed; comparisons are byte for byte.
class SearchHistory {
 public:
  static constexpr int kSize = 5;

  // Newest first; unused entries are empty.
  const std::array<std::string, kSize>& entries() const { return entries_; }
  // The drop-down rows, top first.
  const std::vector<std::string>& rows() const { return rows_; }

  // A new page window: the rows become the non-empty entries in alphabetical order.
  void FillRows();
  // After a search with non-empty `words`: when a row among the first five equals them, nothing
  // changes and false is returned. Otherwise row 4 is deleted when there are five rows, the
  // words become row 0 and history entry 1 (the older entries move down one) and true is returned.
  bool Record(const std::string& words);

  // The order of the sorted rows: letters alphabetically without regard to case, Ё with Е.
  static bool RowLess(const std::string& a, const std::string& b);

 private:
  std::array<std::string, kSize> entries_;
  std::vector<std::string> rows_;
};

// One line of an article file as the full-text search treats it: tags are cut out without a gap
// and what is left outside tags is matched, at most once per line. `inTag` carries over from the
// line before. `match` receives the text to match (it may change it, as MatchText does) and says
// whether it matched; TreatLine returns true when a call returned true.
bool TreatLine(std::string& line, bool& inTag, const std::function<bool(std::string&)>& match);

// The file that holds article `link` of issue `issue`: the path rules of opening an article ("mi"
// tested on the folder name), mapped onto the file system, or the file FindLinkedFile finds for
// them (without the fragment). nullopt for links the full-text search skips: empty ones, those
// containing "http:" or "file:" and URLs (FindLinkedFile).
std::optional<std::string> ArticleFilePath(const Catalogue& cat, int issue, const std::string& link);

// Matches one article file's bytes as the full-text search does: lines ending at CR LF, LF or CR,
// each treated by TreatLine with the in-tag flag cleared at the start, and matched like
// MatchText. True when any line matched. Thread-safe (one scanner may serve several threads,
// each with its own Scratch).
//
// A file that fits in one piece is searched for the places where the phrase could be (where it
// stands in the bytes, or where a beginning of it stands before a "<" whose tag may be cut out)
// and only the lines holding such a place are treated; a longer one is treated line by line, one
// piece after the other. Both give the result of the plain line-by-line treatment.
class TextScanner {
 public:
  static constexpr size_t kDefaultPiece = size_t{1} << 20;

  // `pieceSize` (at least 1): the size of each read, and of the largest file held whole.
  explicit TextScanner(SearchQuery query, size_t pieceSize = kDefaultPiece);

  // Per-thread scratch space, reused from file to file.
  struct Scratch {
    std::vector<char> input;
    std::vector<char> text;
  };

  bool BytesMatch(std::string_view bytes, Scratch& scratch) const;
  // Reads the file (a file-system path) in large sequential reads. A file that cannot be opened
  // or read does not match.
  bool FileMatches(const std::string& path, Scratch& scratch) const;
  // The same for a file opened for reading with nothing read from it yet (left open).
  bool FileMatches(std::FILE* file, Scratch& scratch) const;

 private:
  class Stripper;
  bool WholeMatches(const char* bytes, size_t size, Scratch& scratch) const;
  size_t NextCutCandidate(const char* bytes, size_t from, size_t start, size_t end) const;
  size_t Find(const char* text, size_t from, size_t end) const;
  bool MatchSegments(const char* text, size_t from, size_t end) const;

  SearchQuery query_;
  size_t piece_;
  bool impossible_ = false;  // no line can hold the phrase (a line break in it, a capital without case)
  // Bytes that read as the phrase's first and last byte (two each; equal when only one).
  unsigned char first_[2] = {0, 0};
  unsigned char last_[2] = {0, 0};
  // For each byte value: the lengths k (1 <= k < phrase length) of the beginnings of the phrase
  // whose last byte it reads as.
  std::array<std::vector<uint32_t>, 256> prefixEnds_;
  std::array<bool, 256> endsPrefix_{};  // prefixEnds_ not empty
  // The same set of bytes by nibbles: entry n (and 16 + n) has bit h & 7 set when the byte
  // h * 16 + n is in it, for h below 8 (and from 8 up).
  std::array<unsigned char, 32> cutNibbles_{};
};

// Reports of the full-text search, called on the thread that runs it, in catalogue order:
// issueBegins(i) when issue i's turn comes, then issueDone(i, hasHits) when it is finished.
// Either may be empty.
struct FullTextCallbacks {
  std::function<void(int issue)> issueBegins;
  std::function<void(int issue, bool hasHits)> issueDone;
};

// The full-text search. Walks the issues in catalogue order: each visited slot (up to and
// including the first empty title) becomes Plain, or Found when a line of its article file
// matched; `hasHits` is set on issues with hits (call BeginSearch first to clear it). Links that
// are empty or hold "http:" or "file:", URLs and files that cannot be opened are skipped silently.
// An article file is read where ArticleFilePath finds it.
//
// `cancel` is read at every issue boundary: once it is true no further issue begins; the issue
// in progress is finished and reported first. Returns the issues with hits that were reported.
//
// `threads` > 1 lets that many helper threads search issues ahead of the one being reported
// (0: one per processor). The marks of an issue are written just before its issueDone, in
// catalogue order, so results, `hasHits` and every `state` are those of the one-by-one walk,
// also after a cancel: issues searched ahead but not reached leave the catalogue untouched. All
// helper threads have ended when the call returns.
std::vector<int> FullTextSearch(Catalogue& cat, const SearchQuery& query, const std::atomic<bool>& cancel,
                                const FullTextCallbacks& callbacks = {}, int threads = 0);

}  // namespace periscans
