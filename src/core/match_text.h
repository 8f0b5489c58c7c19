#pragma once
// The matcher that the title search and the full-text search share, and the first step of every
// search.
//
// Texts are Windows-1251 bytes. A phrase "as searched" is the words exactly as typed, lower-cased
// (LowerCp1251) unless case matters; BeginSearch produces it.
//
// Threads: MatchText and BeginSearch run on the caller's thread and write the search marks
// (`hasHits`, `state`) directly; other threads may read the marks meanwhile (they are Relaxed).
#include <algorithm>
#include <string>
#include <string_view>

#include "core/catalogue.h"

namespace periscans {

// The phrase and the two options of one search.
struct SearchQuery {
  std::string phrase;  // as searched: lower-cased already unless matchCase
  bool matchCase = false;
  bool wholeWord = false;
};

// Bytes below this one separate words; every other byte (digits, letters, the punctuation from
// 0x3A up, everything from 0x80 up) belongs to a word.
inline constexpr unsigned char kWordByte = 0x30;

// Where `phrase` counts as found in `text`, which it lower-cases in place when `matchCase` is
// false: only the first occurrence counts; with `wholeWord` it must have a byte below kWordByte
// (or the text's edge) on both sides. std::string::npos when it does not count.
size_t MatchPosition(std::string& text, std::string_view phrase, bool matchCase, bool wholeWord);

// MatchPosition, and on a match sets `issue.hasHits` and the state of slot `article` to Found.
bool MatchText(std::string& text, std::string_view phrase, IssueRecord& issue, bool matchCase, bool wholeWord,
               int article);

// What every search does first, in either mode: clears `hasHits` of every issue and returns the
// phrase as searched (`words` lower-cased unless
// `matchCase`). An empty result means: search nothing.
std::string BeginSearch(Catalogue& cat, std::string_view words, bool matchCase);

// The first character of `utf8` (words as typed) that Windows-1251 has no byte for, as it was
// typed (a byte that is not UTF-8 on its own); empty when every character has its byte. Such
// words become "?" in Windows-1251 and would find every text holding a "?": they are refused.
std::string CharacterOutsideCp1251(std::string_view utf8);

// The message (UTF-8) that refuses words holding `character` (CharacterOutsideCp1251).
std::string PhraseRefusedText(std::string_view character);
inline constexpr char kPhraseRefusedCaption[] = "Ошибка";

// The number of issues a search walks: `issueCount`, never more than the issue records held.
inline int SearchedIssueCount(const Catalogue& cat) {
  return std::min(cat.issueCount, static_cast<int>(cat.issues.size()));
}

}  // namespace periscans
