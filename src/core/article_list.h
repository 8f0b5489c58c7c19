#pragma once
// The window-independent rules of the article list: which entries a list holds, how a title
// splits into title and summary, which font-and-colour element draws a block, where each block
// goes and how far the content may scroll, what a left press selects and how the scroll offset
// moves. The view supplies the drawing; everything here is plain data and arithmetic.
//
// The templates work on both kinds of entry, `ShownArticle` (issue mode) and `FavoritesItem`
// (favourites mode): each has `title`, `link`, `rect` and an int32_t-like `state`.
// Called on the GUI thread; a search worker may change `state` concurrently (single relaxed
// accesses), which only shows at the next paint.
#include <algorithm>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/catalogue.h"
#include "core/favorites.h"
#include "core/types.h"

namespace periscans {

// The text of one entry: what comes before the first CR LF is the title; there is a summary only
// when that pair stands after the first character. The summary is everything from the pair on,
// with every CR and LF removed, so its lines run together.
struct TitleParts {
  std::string title;
  bool hasSummary = false;
  std::string summary;
};
TitleParts SplitTitle(std::string_view text);

// The element that draws an entry's title block: a heading of an issue's contents (empty link,
// issue mode only) is drawn as a section title whatever its state; otherwise Plain draws as an
// article title, Found as a found title and any other state as a selected title.
FontSet::Element TitleElement(int32_t state, bool issueMode, std::string_view link);

// Draws `text` with `element` into `box` (word-wrapped at its width, clipped to it) and returns
// the height the drawing reports; an empty text draws nothing and has height 0.
using DrawBlockFn =
    std::function<int32_t(FontSet::Element element, const std::string& text, const Rect& box)>;

// Margins of the text column inside the client rectangle.
inline constexpr int32_t kListTopMargin = 10;
inline constexpr int32_t kListLeftMargin = 10;
inline constexpr int32_t kListRightMargin = 20;
inline constexpr int32_t kSummaryGap = 20;

// The heights of one entry's blocks as laid out: the title block, and the summary block when the
// entry has a summary.
struct EntryHeights {
  int32_t title = 0;
  bool hasSummary = false;
  int32_t summary = 0;
};

// Places every entry of `entries` in order, the content moved up by `scrollPos`: calls
// place(k, titleElement, titleBox) for entry k, which lays the entry out (and draws it) with its title
// block at the top of `titleBox` and its summary block, if any, directly below the title, and
// returns the blocks' heights. Stores each entry's title-block rectangle in its `rect`. Returns the
// scroll limit: the top of the last block placed (a window coordinate, after the offset) plus the
// content height, so it falls by the offset as the content is scrolled down. A list with no entries
// places nothing and gives 0.
template <typename Entry, typename PlaceFn>
int32_t PlaceList(std::span<Entry> entries, bool issueMode, const Rect& client, int32_t scrollPos,
                  PlaceFn&& place) {
  int32_t y = kListTopMargin;
  int32_t lastBlockTop = 0;
  bool placedAny = false;
  for (size_t k = 0; k < entries.size(); ++k) {
    Entry& entry = entries[k];
    const Rect box{client.left + kListLeftMargin, client.top + (y - scrollPos),
                   client.right - kListRightMargin, client.bottom};
    const int32_t state = entry.state;
    const EntryHeights h = place(k, TitleElement(state, issueMode, entry.link), box);
    entry.rect = Rect{box.left, box.top, box.right, box.top + h.title};
    y += h.title;
    lastBlockTop = box.top;
    if (h.hasSummary) {
      lastBlockTop = box.top + h.title;
      y += h.summary + kSummaryGap;
    }
    placedAny = true;
  }
  return placedAny ? lastBlockTop + y : 0;
}

// PlaceList with each entry's text split by SplitTitle and each block drawn through `draw`.
template <typename Entry>
int32_t LayOutList(std::span<Entry> entries, bool issueMode, const Rect& client, int32_t scrollPos,
                   const DrawBlockFn& draw) {
  return PlaceList(entries, issueMode, client, scrollPos,
                   [&](size_t k, FontSet::Element element, const Rect& box) {
                     const TitleParts parts = SplitTitle(entries[k].title);
                     EntryHeights h;
                     h.title = draw(element, parts.title, box);
                     if (parts.hasSummary) {
                       Rect below = box;
                       below.top += h.title;
                       h.hasSummary = true;
                       h.summary = draw(FontSet::kSummary, parts.summary, below);
                     }
                     return h;
                   });
}

// Entries a user can reach in a list the walk gives: in issue mode every entry before the end mark
// (which the walk includes unless all slots are filled), in favourites mode every item.
template <typename Entry>
int ReachableCount(std::span<Entry> entries, bool issueMode) {
  size_t n = entries.size();
  if (issueMode && n > 0 && entries[n - 1].title.empty()) {
    --n;
  }
  return static_cast<int>(n);
}

// A left press on the entries for which hit(k) holds, with `savedState` the state the selected entry
// had before it was selected. Every entry hit becomes Selected (its former state is kept, or
// `savedState` when it was Selected already) and its index is appended to `pressed`; every other
// Selected entry gets `savedState` back. Returns the new saved state: the former state of the (last)
// entry hit, or Plain when nothing was hit.
template <typename Entry, typename HitFn>
int32_t PressWhere(std::span<Entry> entries, HitFn&& hit, int32_t savedState, std::vector<int>* pressed) {
  int32_t prev = Plain;
  for (size_t k = 0; k < entries.size(); ++k) {
    Entry& entry = entries[k];
    const int32_t state = entry.state;
    if (hit(k)) {
      prev = state == Selected ? savedState : state;
      entry.state = Selected;
      if (pressed != nullptr) {
        pressed->push_back(static_cast<int>(k));
      }
    } else if (state == Selected) {
      entry.state = savedState;
    }
  }
  return prev;
}

// A left press at (x, y): PressWhere on the entries whose title-block rectangle holds the point.
template <typename Entry>
int32_t PressList(std::span<Entry> entries, int32_t x, int32_t y, int32_t savedState,
                  std::vector<int>* pressed) {
  return PressWhere(
      entries, [&](size_t k) { return entries[k].rect.Contains(x, y); }, savedState, pressed);
}

// A press on entry `index` wherever it is drawn (the keyboard's choice): PressWhere on that entry.
template <typename Entry>
int32_t PressEntry(std::span<Entry> entries, int index, int32_t savedState) {
  return PressWhere(
      entries, [&](size_t k) { return static_cast<int>(k) == index; }, savedState, nullptr);
}

// Indices of every entry whose title-block rectangle holds (x, y), in list order.
template <typename Entry>
std::vector<int> HitEntries(std::span<Entry> entries, int32_t x, int32_t y) {
  std::vector<int> hits;
  for (size_t k = 0; k < entries.size(); ++k) {
    if (entries[k].rect.Contains(x, y)) {
      hits.push_back(static_cast<int>(k));
    }
  }
  return hits;
}

// One entry of the issue a list shows: the catalogue slot's texts and mark, and where the list
// last drew its title block, which the list keeps itself (the catalogue holds no rectangles).
struct ShownArticle {
  std::string_view title;
  std::string_view link;
  StateRef state;
  Rect rect;
};

// A list's record of the issue it shows. Not copyable: the entries refer to the catalogue.
class ShownIssue {
 public:
  ShownIssue() = default;
  ShownIssue(const ShownIssue&) = delete;
  ShownIssue& operator=(const ShownIssue&) = delete;
  ~ShownIssue() = default;

  // The walk of `issue` (up to and including the end mark, never past the last slot), read anew
  // from the catalogue. The rectangles stay as last drawn while the same slots of the same issue
  // are shown, and start empty for another issue or slots stored anew. Stores nothing. Valid until the next
  // call or a change of the issue's slots.
  std::span<ShownArticle> Refresh(IssueRecord& issue);

 private:
  std::vector<ShownArticle> entries_;
  const IssueRecord* issue_ = nullptr;
  const void* slots_ = nullptr;
};

// Calls fn(std::span<ShownArticle>) with the current issue's walk as `shown` keeps it in issue
// mode, or fn(std::span<FavoritesItem>) with the current section's items in favourites mode, and
// returns true. `index` is the current issue or section. Returns false without calling `fn` when
// there is no current list: `index` below 0 or naming nothing in the mode's array.
template <typename Fn>
bool VisitCurrentList(Catalogue& catalogue, FavoritesStore& favorites, int index, bool issueMode,
                      ShownIssue& shown, Fn&& fn) {
  if (index < 0) {
    return false;
  }
  if (issueMode) {
    if (static_cast<size_t>(index) >= catalogue.issues.size()) {
      return false;
    }
    fn(shown.Refresh(catalogue.issues[static_cast<size_t>(index)]));
  } else {
    if (static_cast<size_t>(index) >= favorites.sections.size()) {
      return false;
    }
    fn(std::span<FavoritesItem>(favorites.sections[static_cast<size_t>(index)].items));
  }
  return true;
}

// What names an entry to assistive technology: the title line without its leading spaces, and the
// summary (its lines run together, as SplitTitle gives it), each cut to at most `maxBytes` bytes.
std::string EntryName(std::string_view text, size_t maxBytes);
std::string EntrySummary(std::string_view text, size_t maxBytes);

// The scroll offset that shows the block from `top` to `bottom` (window coordinates at offset `pos`)
// in a view `height` pixels high, moving as little as possible: a block above the view comes to its
// top edge, one below to its bottom edge, one taller than the view to its top edge. Never below 0.
int32_t ScrollToShow(int32_t pos, int32_t top, int32_t bottom, int32_t height);

// What moves the content: the scroll bar's requests and the four scrolling keys.
enum class ScrollCode { LineUp, LineDown, PageUp, PageDown, ThumbPosition, ThumbTrack, Other };

// The new scroll offset. Line and page steps up stop at 0, down at `limit`; a thumb position is
// taken as it is; any other code leaves `pos`.
int32_t ScrollTarget(ScrollCode code, int32_t pos, int32_t limit, int32_t step, int32_t page, int32_t thumb);

}  // namespace periscans
