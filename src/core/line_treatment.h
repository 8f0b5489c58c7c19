#pragma once
// How the full-text search treats one line of an article file: HTML tags are cut out without a
// gap and what is left outside tags is matched, at most once per line. TreatLine states the rule
// on one line; TagStripState and StripTags apply the same rule to a whole buffer of lines at
// once, 16 bytes at a time, for the scanner (core/text_scanner.h). Pure functions, thread-safe.
#include <cstddef>
#include <functional>
#include <string>

namespace periscans {

// Treats `line` (no line break in it). `inTag` carries over from the line before. `match`
// receives the text to match (it may change it, as MatchText does) and says whether it matched;
// TreatLine returns true when a call returned true.
bool TreatLine(std::string& line, bool& inTag, const std::function<bool(std::string&)>& match);

inline bool IsLineBreak(char c) {
  return c == '\r' || c == '\n';
}

// Room past the text that StripTags's 16-byte stores and the closing line break may use.
inline constexpr size_t kStripSlack = 64;

// The per-line state of the tag stripper. The text kept from each line whose remains would be
// matched is written to the output followed by "\n", so one search over the output finds the
// first occurrence of every such line in turn; a line break can never be part of a line.
struct TagStripState {
  size_t out = 0;                    // bytes written
  size_t lineStart = 0;              // where the current line's text begins in the output
  size_t gtCut = std::string::npos;  // just after the line's first ">" while no "<" has been seen
  bool seenLt = false;               // the line holds a "<"
  bool inTagNow = false;             // inside a tag opened on this line
  bool strayGt = false;              // a ">" outside any tag of this line
  bool inTag = false;                // the in-tag flag carried from line to line
  bool pendingCr = false;

  // Ends the current line: keeps its remains (followed by "\n") when TreatLine would match them,
  // else drops them.
  void EndLine(char* text);
  // Keeps the current line's text, followed by "\n".
  void Keep(char* text) {
    text[out++] = '\n';
    lineStart = out;
  }
};

// Strips [p, end) into `text`, which has room for st.out + (end - p) + kStripSlack bytes. Lines
// end at CR LF, LF or CR; the last line stays open until EndLine.
void StripTags(const char* p, const char* end, char* text, TagStripState& st);

}  // namespace periscans
