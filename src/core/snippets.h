#pragma once
// The found text of an article: for an article file that the full-text search found, the places
// where it found the phrase, each with the text around it as a reader sees it in the browser.
//
// This is a step of its own, run only when the caller wants the snippets and only on articles the
// search has found: on the bytes the search has just matched (FullTextCallbacks::foundText), or on
// a file read again (FileSnippets, ArticleSnippets). It stops at the last place asked for and
// renders only the text around the places. The places are those the
// search counts, by the same line treatment (StripTags, TagStripState) and the same matcher
// (MatchPosition): at most one on a line, the first occurrence of the phrase in what the line
// treatment leaves of the line, in file order.
//
// Texts are Windows-1251 bytes. Pure functions, thread-safe.
#include <cstddef>
#include <future>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/catalogue.h"
#include "core/match_text.h"
#include "core/text_scanner.h"

namespace periscans {

// One place: `text` is the reader's view around it (tags left out, character references decoded
// into Windows-1251, runs of white space and line ends as one space), about kSnippetContext
// characters on each side, cut at word boundaries; the found phrase is `text`'s bytes
// [matchStart, matchStart + matchLength).
struct Snippet {
  std::string text;
  size_t matchStart = 0;
  size_t matchLength = 0;

  std::string_view Before() const { return std::string_view(text).substr(0, matchStart); }
  std::string_view Match() const { return std::string_view(text).substr(matchStart, matchLength); }
  std::string_view After() const { return std::string_view(text).substr(matchStart + matchLength); }
  bool operator==(const Snippet&) const = default;
};

inline constexpr int kMaxSnippets = 3;
inline constexpr size_t kSnippetContext = 60;

// The first `maxSnippets` places of `query` in an article file's bytes, in file order; empty when
// the search would not find the article. A phrase that no line can hold (empty, with a line break,
// or with a capital letter while case does not matter) gives none.
std::vector<Snippet> FindSnippets(std::string_view bytes, const SearchQuery& query,
                                  int maxSnippets = kMaxSnippets);

// The same with the scanner of a search for the query (TextScanner::query) and its scratch space,
// for the search itself: the places are found by the scanner's walk over the lines that can hold
// the phrase (TextScanner::NextFoundLine), and the view around a place is rendered into buffers
// kept by the calling thread. Thread-safe as the scanner is, each thread with its own scratch.
std::vector<Snippet> FindSnippets(std::string_view bytes, const TextScanner& scanner,
                                  TextScanner::Scratch& scratch, int maxSnippets = kMaxSnippets);

// The same, going on with a walk over `bytes` that has just given its first found line, `first`
// (so that the search, which found the file by that line, need not look for it again).
std::vector<Snippet> FindSnippets(std::string_view bytes, const TextScanner& scanner,
                                  TextScanner::Scratch& scratch, TextScanner::Walk& walk,
                                  const TextScanner::FoundLine& first, int maxSnippets = kMaxSnippets);

// The same for a file on the file system (read whole, as the search reads it); none when it cannot
// be read.
std::vector<Snippet> FileSnippets(const std::string& path, const SearchQuery& query,
                                  int maxSnippets = kMaxSnippets);

// The snippets of article slot `slot` of issue `issue`, read where the full-text search reads it
// (ArticleFilePath); none for a link the search skips or a file that cannot be read.
std::vector<Snippet> ArticleSnippets(const Catalogue& cat, int issue, int slot, const SearchQuery& query,
                                     int maxSnippets = kMaxSnippets);

// The found text of an issue's articles (slot and snippets, in slot order) in one block: what a
// search hands over as it goes, a few allocations an issue however many articles it found.
std::string PackFoundText(const std::vector<std::pair<int, std::vector<Snippet>>>& text);
// The snippets of slot `slot` in a packed block; none when the block does not hold the slot.
std::optional<std::vector<Snippet>> UnpackFoundText(std::string_view packed, int slot);

// The found text of the latest text search, as the search took it (Keep) or else read from an
// article file the first time it is asked for, and kept until the next search: what the window
// shows under the found articles' titles. Not thread-safe (the GUI thread's).
class FoundTextCache {
 public:
  // A search begins: a text search with `query`, a title search (which has no found text) with
  // none. What was kept goes.
  void Reset(std::optional<SearchQuery> query);
  bool active() const { return query_.has_value(); }
  // The search's own found text of issue `issue`, packed (PackFoundText); ignored without a
  // text search. A slot it does not hold is read from its file when asked for.
  void Keep(int issue, std::string&& packed);
  // The snippets of slot `slot` of issue `issue` (empty without a text search). The reference
  // stays valid until the next Reset.
  const std::vector<Snippet>& Get(const Catalogue& cat, int issue, int slot);

 private:
  std::optional<SearchQuery> query_;
  std::map<int, std::string> taken_;                          // packed, by the search, by issue
  std::map<std::pair<int, int>, std::vector<Snippet>> kept_;  // unpacked or read, as asked for
  std::future<void> disposal_;  // what the search before kept, being given back (waited for at the end)
  std::vector<Snippet> none_;
};

// The reader's view of a stretch of HTML (for tests and callers that show text): what
// FindSnippets puts around a place, without the cut.
std::string ReaderText(std::string_view html);

}  // namespace periscans
