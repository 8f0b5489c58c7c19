#include "core/frame_logic.h"

#include <algorithm>
#include <cmath>

namespace periscans {

std::optional<ReadTarget> ChooseReadTarget(const Catalogue& cat, const FavoritesStore& favorites,
                                           bool issueMode, bool noArticleSelected, int curArticle) {
  if (issueMode) {
    // An empty link makes OpenArticle open the start page of the current issue (or nothing
    // when there is none).
    if (noArticleSelected) {
      return ReadTarget{"", true};
    }
    if (cat.currentIndex < 0 || cat.currentIndex >= static_cast<int>(cat.issues.size())) {
      return std::nullopt;
    }
    const IssueRecord& issue = cat.issues[static_cast<size_t>(cat.currentIndex)];
    if (curArticle < 0 || curArticle >= issue.ArticleCount()) {
      return std::nullopt;
    }
    return ReadTarget{std::string(issue.articles.Link(static_cast<size_t>(curArticle))), true};
  }
  // A section is shown but none of its items was clicked: there is no article to open, and
  // currentIndex names a section, not an issue, so the start-page rule must not apply.
  if (noArticleSelected) {
    return std::nullopt;
  }
  if (cat.currentIndex < 0 || cat.currentIndex >= favorites.sectionCount()) {
    return std::nullopt;
  }
  const FavoritesSection& section = favorites.sections[static_cast<size_t>(cat.currentIndex)];
  if (curArticle < 0 || curArticle >= static_cast<int>(section.items.size())) {
    return std::nullopt;
  }
  return ReadTarget{section.items[static_cast<size_t>(curArticle)].link, false};
}

int InitialLeftWidth(int clientWidth, double leftShare, int minPane) {
  if (clientWidth <= 0) {
    return 0;
  }
  // A share at or below 1 would ask for a pane wider than the window.
  if (!(leftShare > 1.0) || !std::isfinite(leftShare)) {
    leftShare = 2.0;
  }
  const double w = std::trunc(static_cast<double>(clientWidth) / leftShare);
  const int width = std::clamp(static_cast<int>(w), 0, clientWidth);
  // A damaged share ("1e308", "1.0000001") would squeeze one pane to nothing.
  const int least = std::clamp(minPane, 0, clientWidth / 2);
  return std::clamp(width, least, clientWidth - least);
}

void AddRecentFile(std::vector<std::string>& files, const std::string& path, size_t limit) {
  std::erase(files, path);
  files.insert(files.begin(), path);
  if (files.size() > limit) {
    files.resize(limit);
  }
}

}  // namespace periscans
