/*
 * Decides what to open, where panes and windows go and how the recent-file list changes, working
 * only on the arguments passed in. Window placement runs in two stages: one screen is chosen by
 * comparing rectangles with the frame included, then each axis is fitted into it separately.
 * Positions are compared in 64 bits, so that sums of coordinates and sizes cannot overflow.
 */
#include "core/frame_logic.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <tuple>
#include <utility>

namespace periscans {

std::optional<ReadTarget> ChooseReadTarget(const Catalogue& cat, const FavoritesStore& favorites,
                                           int currentIndex, bool issueMode, bool noArticleSelected,
                                           int curArticle) {
  if (issueMode) {
    // An empty link makes OpenArticle open the start page of the current issue (or nothing
    // when there is none).
    if (noArticleSelected) {
      return ReadTarget{"", true};
    }
    // Both bounds are tested before the cast, since -1 as size_t would become a huge index.
    if (currentIndex < 0 || currentIndex >= static_cast<int>(cat.issues.size())) {
      return std::nullopt;
    }
    const IssueRecord& issue = cat.issues[static_cast<size_t>(currentIndex)];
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
  if (currentIndex < 0 || currentIndex >= favorites.sectionCount()) {
    return std::nullopt;
  }
  const FavoritesSection& section = favorites.sections[static_cast<size_t>(currentIndex)];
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
    // The negated comparison also catches NaN, which fails every comparison; such shares fall back
    // to half the width.
    leftShare = 2.0;
  }
  const double w = std::trunc(static_cast<double>(clientWidth) / leftShare);
  const int width = std::clamp(static_cast<int>(w), 0, clientWidth);
  // A damaged share ("1e308", "1.0000001") would squeeze one pane to nothing.
  const int least = std::clamp(minPane, 0, clientWidth / 2);
  return std::clamp(width, least, clientWidth - least);
}

namespace {

int64_t Overlap(const ScreenRect& a, const ScreenRect& b) {
  const int64_t w = std::min<int64_t>(int64_t{a.left} + a.width, int64_t{b.left} + b.width) -
                    std::max<int64_t>(a.left, b.left);
  const int64_t h = std::min<int64_t>(int64_t{a.top} + a.height, int64_t{b.top} + b.height) -
                    std::max<int64_t>(a.top, b.top);
  // Both sides are tested, because two negative ones, from rectangles apart on both axes, would
  // multiply to a positive area.
  return (w > 0 && h > 0) ? w * h : 0;
}

bool OverlapsEnough(const ScreenRect& a, const ScreenRect& b, int minVisible) {
  const int64_t w = std::min<int64_t>(int64_t{a.left} + a.width, int64_t{b.left} + b.width) -
                    std::max<int64_t>(a.left, b.left);
  const int64_t h = std::min<int64_t>(int64_t{a.top} + a.height, int64_t{b.top} + b.height) -
                    std::max<int64_t>(a.top, b.top);
  return w >= minVisible && h >= minVisible;
}

int64_t CentreDistance(const ScreenRect& a, const ScreenRect& b) {
  // Centres are compared doubled, which keeps odd sizes exact without halving; the distances grow
  // by the same factor, so their order holds.
  const int64_t dx = (2 * int64_t{a.left} + a.width) - (2 * int64_t{b.left} + b.width);
  const int64_t dy = (2 * int64_t{a.top} + a.height) - (2 * int64_t{b.top} + b.height);
  return dx * dx + dy * dy;
}

// `length` (with `before` and `after` around it) inside `areaStart`..`areaStart + areaLength`:
// the new start and length.
std::pair<int, int> FitSpan(int start, int length, int before, int after, int areaStart, int areaLength) {
  const int room = std::max(0, areaLength - before - after);
  length = std::clamp(length, 0, room);
  const int64_t first = int64_t{areaStart} + before;
  const int64_t last = int64_t{areaStart} + areaLength - after - length;
  // The inner max matters when the margins alone exceed the area and `last` falls before `first`.
  // Start 1800, length 400 and margins of 8 in an area 0..1920 give a `last` of 1512, so the span
  // moves there.
  return {static_cast<int>(std::clamp<int64_t>(start, first, std::max(first, last))), length};
}

}  // namespace

ScreenRect FitIntoScreens(const ScreenRect& window, const std::vector<ScreenRect>& screens,
                          const FrameMargins& frame, int minVisible) {
  if (screens.empty()) {
    return window;
  }
  const ScreenRect outer{window.left - frame.left, window.top - frame.top,
                         window.width + frame.left + frame.right, window.height + frame.top + frame.bottom};
  const ScreenRect* best = nullptr;
  int64_t bestOverlap = 0;
  for (const ScreenRect& screen : screens) {
    const int64_t overlap = Overlap(outer, screen);
    // The strict comparison lets the earlier screen win a tie, and rejects a zero overlap even
    // when `minVisible` is 0.
    if (OverlapsEnough(outer, screen, minVisible) && overlap > bestOverlap) {
      best = &screen;
      bestOverlap = overlap;
    }
  }
  if (best == nullptr) {
    // The list is known not to be empty here, so the iterator can be dereferenced.
    best = &*std::min_element(screens.begin(), screens.end(), [&](const ScreenRect& a, const ScreenRect& b) {
      return CentreDistance(outer, a) < CentreDistance(outer, b);
    });
  }
  ScreenRect fitted = window;
  std::tie(fitted.left, fitted.width) =
      FitSpan(window.left, window.width, frame.left, frame.right, best->left, best->width);
  std::tie(fitted.top, fitted.height) =
      FitSpan(window.top, window.height, frame.top, frame.bottom, best->top, best->height);
  return fitted;
}

void AddRecentFile(std::vector<std::string>& files, const std::string& path, size_t limit) {
  // Erasing comes before inserting, or the new entry would go too. With a limit of 4, adding c to
  // a, b, c, d gives c, a, b, d; adding e instead drops d.
  std::erase(files, path);
  files.insert(files.begin(), path);
  if (files.size() > limit) {
    files.resize(limit);
  }
}

}  // namespace periscans
