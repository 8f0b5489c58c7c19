#include "core/article_list.h"

namespace periscans {

TitleParts SplitTitle(const std::string& text) {
  TitleParts parts;
  const size_t crlf = text.find("\r\n");
  if (crlf == std::string::npos) {
    parts.title = text;
    return parts;
  }
  parts.title = text.substr(0, crlf);
  // A pair at the very start leaves only an empty title line: such an entry has no summary.
  if (crlf > 0) {
    parts.hasSummary = true;
    parts.summary.reserve(text.size() - crlf);
    for (size_t i = crlf; i < text.size(); ++i) {
      if (text[i] != '\r' && text[i] != '\n') {
        parts.summary.push_back(text[i]);
      }
    }
  }
  return parts;
}

FontSet::Element TitleElement(int32_t state, bool issueMode, const std::string& link) {
  if (issueMode && link.empty()) {
    return FontSet::kSectionTitle;
  }
  if (state == Plain) {
    return FontSet::kArticleTitle;
  }
  if (state == Found) {
    return FontSet::kFoundTitle;
  }
  return FontSet::kSelectedTitle;
}

int32_t ScrollTarget(ScrollCode code, int32_t pos, int32_t limit, int32_t step, int32_t page, int32_t thumb) {
  switch (code) {
    case ScrollCode::LineUp:
      return std::max(pos - step, 0);
    case ScrollCode::LineDown:
      return std::min(pos + step, limit);
    case ScrollCode::PageUp:
      return std::max(pos - page, 0);
    case ScrollCode::PageDown:
      return std::min(pos + page, limit);
    case ScrollCode::ThumbPosition:
    case ScrollCode::ThumbTrack:
      return thumb;
    case ScrollCode::Other:
      break;
  }
  return pos;
}

}  // namespace periscans
