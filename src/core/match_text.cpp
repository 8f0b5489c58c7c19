/*
 * Searches Windows-1251 text for a phrase and marks the issue that holds it. BeginSearch has to
 * come first, since MatchText compares against a phrase it expects to be folded already.
 * CharacterOutsideCp1251 checks the typed UTF-8 words, and PhraseRefusedText turns the character
 * it returns into a message.
 */
#include "core/match_text.h"

#include "core/text.h"
#include "platform/codepage.h"

namespace periscans {

size_t MatchPosition(std::string& text, std::string_view phrase, bool matchCase, bool wholeWord) {
  // Only the text is folded here; a phrase still holding capitals would never match.
  if (!matchCase) {
    LowerCp1251InPlace(text);
  }
  const size_t pos = text.find(phrase);
  if (pos == std::string::npos) {
    return pos;
  }
  if (wholeWord) {
    // For "cat" in "concat cat" the find gives 3, the "n" before it is a word byte, and the later
    // free-standing "cat" is not tried.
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
  // A miss leaves earlier marks alone, so hits from several articles add up until BeginSearch
  // clears them.
  issue.hasHits = true;
  issue.articles.SetState(static_cast<size_t>(article), Found);
  return true;
}

std::string BeginSearch(Catalogue& cat, std::string_view words, bool matchCase) {
  for (auto& issue : cat.issues) {
    issue.hasHits = false;
  }
  std::string phrase(words);
  if (!matchCase) {
    LowerCp1251InPlace(phrase);
  }
  return phrase;
}

std::string CharacterOutsideCp1251(std::string_view utf8) {
  size_t pos = 0;
  while (pos < utf8.size()) {
    const auto lead = static_cast<unsigned char>(utf8[pos]);
    size_t length = 0;  // 0: no UTF-8 sequence starts here
    if (lead < 0x80) {
      length = 1;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
    }
    // A sequence cut short by the end of the text or by a non-continuation byte is reported by its
    // lead byte alone.
    for (size_t k = 1; k < length; ++k) {
      if (pos + k >= utf8.size() || (static_cast<unsigned char>(utf8[pos + k]) & 0xC0) != 0x80) {
        length = 0;
        break;
      }
    }
    if (length == 0) {
      return std::string(utf8.substr(pos, 1));  // named by the byte that breaks the text
    }
    const std::string_view character = utf8.substr(pos, length);
    if (!FitsCp1251(character)) {
      return std::string(character);
    }
    pos += length;
  }
  return {};
}

std::string PhraseRefusedText(std::string_view character) {
  return "В словах для поиска есть знак «" + std::string(character) +
         "», которого нет в кодировке Windows-1251 текстов журналов: такие слова не могут в них встретиться. "
         "Уберите или замените этот знак.";
}

}  // namespace periscans
