#include "core/match_text.h"

#include "core/text.h"

namespace periscans {

size_t MatchPosition(std::string& text, std::string_view phrase, bool matchCase, bool wholeWord) {
  if (!matchCase) {
    LowerCp1251InPlace(text);
  }
  const size_t pos = text.find(phrase);
  if (pos == std::string::npos) {
    return pos;
  }
  if (wholeWord) {
    if (pos != 0 && static_cast<unsigned char>(text[pos - 1]) >= kWordByte) {
      return std::string::npos;
    }
    const size_t after = pos + phrase.size();
    if (after < text.size() && static_cast<unsigned char>(text[after]) >= kWordByte) {
      return std::string::npos;
    }
  }
  return pos;
}

bool MatchText(std::string& text, std::string_view phrase, IssueRecord& issue, bool matchCase, bool wholeWord,
               int article) {
  if (MatchPosition(text, phrase, matchCase, wholeWord) == std::string::npos) {
    return false;
  }
  issue.hasHits = true;
  issue.articles.SetState(static_cast<size_t>(article), Found);
  return true;
}

std::string BeginSearch(Catalogue& cat, std::string_view words, bool matchCase) {
  for (auto& issue : cat.issues) {
    issue.hasHits = false;
  }
  cat.currentIndex = -1;
  std::string phrase(words);
  if (!matchCase) {
    LowerCp1251InPlace(phrase);
  }
  return phrase;
}

}  // namespace periscans
