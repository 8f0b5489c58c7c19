#pragma once
// The scanner of the full-text search: decides whether one article file's bytes hold the phrase
// on a line as the line treatment (core/line_treatment.h) leaves it, with 16-byte vector steps.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "core/match_text.h"

namespace periscans {

// Matches one article file's bytes as the full-text search does: lines ending at CR LF, LF or CR,
// each treated by TreatLine with the in-tag flag cleared at the start, and matched like
// MatchText. True when any line matched. Thread-safe (one scanner may serve several threads,
// each with its own Scratch).
//
// A file that fits in one piece is searched for the places where the phrase could be (where it
// stands in the bytes, or where a beginning of it stands before a "<" whose tag may be cut out)
// and only the lines holding such a place are treated; a longer one is treated line by line, one
// piece after the other. Both give the result of the plain line-by-line treatment. Both kinds of
// place begin with a byte that reads as the phrase's first byte: when that byte is rare, the
// places are found by looking for it alone, as fast as a byte search runs.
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

  // The lines that match, one after the other, for callers that want to know where the phrase
  // was found (the found text, core/snippets.h). A walk over one file's bytes held whole, of any
  // size; the bytes must stay as they are while the walk lasts.
  class Walk {
   public:
    explicit Walk(const TextScanner& scanner) : rare_(scanner.rareFirst_) {}

   private:
    friend class TextScanner;
    size_t from_ = 0;
    size_t direct_ = std::string::npos;
    bool directKnown_ = false;
    size_t cut_ = std::string::npos;
    size_t cutScanned_ = 0;
    size_t knownAt_ = 0;
    bool knownInTag_ = false;
    bool rare_;
    size_t seen_ = 0;
  };
  // A line that matched: its bytes [lineStart, lineEnd) of the file (without the line break), and
  // the text the line treatment keeps of it, which is the scratch's `text` bytes [0, keptSize)
  // until the scratch is used again, with the phrase's counted occurrence at `at`.
  struct FoundLine {
    size_t lineStart = 0;
    size_t lineEnd = 0;
    size_t keptSize = 0;
    size_t at = 0;
  };
  // The next line of `bytes` after those the walk has given that matches, in file order; false
  // when none is left (always for a phrase that no line can hold).
  bool NextFoundLine(std::string_view bytes, Walk& walk, Scratch& scratch, FoundLine& found) const;

  // Whether BytesMatch treats `size` bytes by the walk that NextFoundLine goes on with (a file
  // held whole, a phrase not empty): for such bytes the first found line and BytesMatch agree.
  bool WalksWhole(size_t size) const { return !query_.phrase.empty() && size < piece_; }

  const SearchQuery& query() const { return query_; }
  // Reads the file (a file-system path, as ReadFileInto finds it) whole into the scratch's
  // `input` and matches it. A file that cannot be opened or read does not match.
  bool FileMatches(const std::string& path, Scratch& scratch) const;
  // The same for a file opened for reading with nothing read from it yet (left open).
  bool FileMatches(std::FILE* file, Scratch& scratch) const;

 private:
  class Stripper;
  bool WholeMatches(const char* bytes, size_t size, Scratch& scratch) const;
  bool Advance(const char* bytes, size_t size, Walk& walk, Scratch& scratch, FoundLine* found) const;
  size_t NextCutCandidate(const char* bytes, size_t from, size_t start, size_t end) const;
  bool NextRarePlace(const char* bytes, size_t from, size_t end, size_t& seen, size_t& place) const;
  size_t Find(const char* text, size_t from, size_t end) const;
  bool MatchSegments(const char* text, size_t from, size_t end) const {
    return MatchSegmentsAt(text, from, end) != std::string::npos;
  }
  // Where the phrase counts in [from, end) (see MatchSegments); npos when nowhere.
  size_t MatchSegmentsAt(const char* text, size_t from, size_t end) const;

  SearchQuery query_;
  size_t piece_;
  bool impossible_ = false;  // no line can hold the phrase (a line break in it, a capital without case)
  // Bytes that read as the phrase's first and last byte (two each; equal when only one).
  unsigned char first_[2] = {0, 0};
  unsigned char last_[2] = {0, 0};
  // The first byte is rare enough in article texts that looking for it alone beats looking for
  // the phrase and for the "<" places separately.
  bool rareFirst_ = false;
  // For each byte value: the lengths k (1 <= k < phrase length) of the beginnings of the phrase
  // whose last byte it reads as.
  std::array<std::vector<uint32_t>, 256> prefixEnds_;
  std::array<bool, 256> endsPrefix_{};  // prefixEnds_ not empty
  // The same set of bytes by nibbles: entry n (and 16 + n) has bit h & 7 set when the byte
  // h * 16 + n is in it, for h below 8 (and from 8 up).
  std::array<unsigned char, 32> cutNibbles_{};
};

}  // namespace periscans
