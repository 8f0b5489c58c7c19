#pragma once
// The main window's decisions that do not depend on the window system: what the Read command
// opens, how the left pane's tabs hand the current list over, the left pane's first width, the
// recent-file list. Pure functions; any thread.
#include <optional>
#include <string>
#include <vector>

#include "core/catalogue.h"
#include "core/favorites.h"

namespace periscans {

// What the Read command hands to OpenArticle.
struct ReadTarget {
  std::string link;
  bool inCatalogue = true;
  bool operator==(const ReadTarget&) const = default;
};

// The Read command's choice. In issue mode: the issue's start page (empty link) while no article
// of the chosen issue has been clicked, else the clicked article's link. Showing a favourites
// section: the clicked item's link, opened as it is. nullopt (nothing to open) when a favourites
// section is shown and none of its items has been clicked, or when `curArticle` or `currentIndex`
// (the issue or section shown, -1 for none) names no entry of the list shown.
std::optional<ReadTarget> ChooseReadTarget(const Catalogue& cat, const FavoritesStore& favorites,
                                           int currentIndex, bool issueMode, bool noArticleSelected,
                                           int curArticle);

// Tabs of the left pane.
enum LeftTab { kTabContents = 0, kTabSearch = 1, kTabFavorites = 2 };

// The hand-over of `currentIndex` when tab `tab` becomes current, done in the order the pages
// expect: Contents gets back the saved index; Search clears it; Favourites saves it.
// `createPage` runs where the new page's window is created (between the steps of each tab).
template <typename CreatePage>
void SwitchTab(int tab, int& currentIndex, int& savedIndex, CreatePage&& createPage) {
  switch (tab) {
    case kTabContents:
      currentIndex = savedIndex;
      createPage();
      break;
    case kTabSearch:
      createPage();
      currentIndex = -1;
      break;
    case kTabFavorites:
      createPage();
      savedIndex = currentIndex;
      break;
    default:
      break;
  }
}

// The left pane's first width for a client width and a "LeftShare" value: the width divided by
// the share, cut towards zero, and never outside 0..clientWidth. With `minPane`, both panes keep
// at least that width whatever the share says (half the width each when it holds less than two).
int InitialLeftWidth(int clientWidth, double leftShare, int minPane = 0);

// A window's rectangle on the desktop (left, top, width, height), in screen pixels.
struct ScreenRect {
  int left = 0, top = 0, width = 0, height = 0;
  bool operator==(const ScreenRect&) const = default;
};
// What the window manager adds around a window (title bar, borders), in pixels.
struct FrameMargins {
  int left = 0, top = 0, right = 0, bottom = 0;
};

// Where a stored window placement goes: onto the screen (its available area, `screens`) it
// overlaps most, or, when it overlaps none by at least `minVisible` pixels each way, onto the
// screen whose centre is nearest; shrunk to that area where it is larger and moved just enough to
// lie inside it, `frame` included. A window that fits stays exactly where it was. Without screens
// the placement is returned as it is.
ScreenRect FitIntoScreens(const ScreenRect& window, const std::vector<ScreenRect>& screens,
                          const FrameMargins& frame = {}, int minVisible = 48);

// Puts `path` first in the recent-file list, dropping an older entry of the same path, and keeps
// at most `limit` entries.
void AddRecentFile(std::vector<std::string>& files, const std::string& path, size_t limit = 4);

}  // namespace periscans
