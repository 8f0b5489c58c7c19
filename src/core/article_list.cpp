/*
 * Works out the texts, title styles and scroll offsets of the article list without drawing
 * anything. Refresh turns an issue's catalogue slots into entries and carries their last drawn
 * rectangles over from call to call, so presses can be matched between paints. The other functions
 * keep no state and depend on their arguments alone.
 */
#include "core/article_list.h"

#include <array>

namespace periscans {

TitleParts SplitTitle(std::string_view text) {
  TitleParts parts;
  const size_t crlf = text.find("\r\n");
  if (crlf == std::string_view::npos) {
    parts.title = text;
    return parts;
  }
  parts.title = text.substr(0, crlf);
  // A pair at the very start leaves only an empty title line: such an entry has no summary.
  if (crlf > 0) {
    parts.hasSummary = true;
    parts.summary.reserve(text.size() - crlf);
    // The pair itself is filtered out too: "A\r\nB\r\nC" gives title "A" and summary "BC".
    for (size_t i = crlf; i < text.size(); ++i) {
      if (text[i] != '\r' && text[i] != '\n') {
        parts.summary.push_back(text[i]);
      }
    }
  }
  return parts;
}

FontSet::Element TitleElement(int32_t state, bool issueMode, std::string_view link) {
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

std::span<ShownArticle> ShownIssue::Refresh(IssueRecord& issue) {
  const auto walk = static_cast<size_t>(issue.WalkCount());
  // Old rectangles count only for the same record, slot storage and number of entries; both
  // addresses are compared, never followed.
  const bool same = issue_ == &issue && slots_ == issue.articles.data() && entries_.size() == walk;
  issue_ = &issue;
  slots_ = issue.articles.data();
  // Everything but the rectangles is read anew every time: cheap, and never stale.
  std::array<Rect, kArticleSlots> rects{};
  // Saved before entries_ is cleared, which holds the only copy.
  if (same) {
    for (size_t j = 0; j < walk; ++j) {
      rects[j] = entries_[j].rect;
    }
  }
  entries_.clear();
  for (size_t j = 0; j < walk; ++j) {
    entries_.push_back({issue.articles.Title(j), issue.articles.Link(j), issue.articles.Mark(j), rects[j]});
  }
  return entries_;
}

std::string EntryName(std::string_view text, size_t maxBytes) {
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') {
    ++i;
  }
  std::string name;
  for (; i < text.size() && name.size() < maxBytes; ++i) {
    // Only a full pair ends the name; a lone CR or LF is copied.
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
      break;
    }
    name.push_back(text[i]);
  }
  return name;
}

std::string EntrySummary(std::string_view text, size_t maxBytes) {
  const size_t crlf = text.find("\r\n");
  std::string summary;
  if (crlf == std::string_view::npos || crlf == 0) {
    return summary;
  }
  // The limit counts bytes kept, not read: with maxBytes 3, "A\r\nBC\r\nDE" gives "BCD".
  for (size_t i = crlf; i < text.size() && summary.size() < maxBytes; ++i) {
    if (text[i] != '\r' && text[i] != '\n') {
      summary.push_back(text[i]);
    }
  }
  return summary;
}

int32_t ScrollToShow(int32_t pos, int32_t top, int32_t bottom, int32_t height) {
  // Adding pos turns a window coordinate into a content offset: at pos 100, top -30 gives 70.
  if (top < 0 || bottom - top > height) {
    return std::max(pos + top, 0);
  }
  if (bottom > height) {
    return std::max(pos + bottom - height, 0);
  }
  return pos;
}

int32_t ScrollTarget(ScrollCode code, int32_t pos, int32_t limit, int32_t step, int32_t page, int32_t thumb) {
  switch (code) {
    case ScrollCode::LineUp:
      return std::max(pos - step, 0);
    case ScrollCode::LineDown:
      // An offset already beyond the limit comes back to it: pos 500, limit 300 gives 300.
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
