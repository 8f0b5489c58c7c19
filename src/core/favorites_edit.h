#pragma once
// Editing the favourites store: adding an article to a named section (made when it does not
// exist) and removing an item (with its section when that was the last item). Plain data, no
// window; GUI thread only, like the store. Texts are Windows-1251 bytes.
#include <string>
#include <string_view>

#include "core/favorites.h"

namespace periscans {

// The index of the first section whose name equals `name` byte for byte (case-sensitive, spaces
// included; an empty name is a name), or -1.
int FindSection(const FavoritesStore& store, std::string_view name);

// The form in which a text stays one line of the favourites file: every CR, LF and NUL becomes a
// space, so that it reads back as written (a line break would end the line early and shift
// every later line of the file).
std::string FavoriteLine(std::string_view text);

// The form in which a title reads back from the favourites file exactly as it is held: a title
// line and, after one CR LF, a summary. Lone CR, LF and NUL bytes become spaces; empty lines are
// dropped; lines after the second are joined to it directly (as the file reads them back).
std::string FavoriteTitle(std::string_view title);

struct AddFavoriteResult {
  enum Outcome {
    kAdded,      // the item is the last one of section `section`
    kDuplicate,  // section `section` already holds an item with this title: nothing changed
    kEmpty,      // the title has no text that can be kept: nothing changed
    kNoMemory,   // memory ran out: nothing changed; `message` is the text to show
  };
  Outcome outcome = kAdded;
  int section = -1;
  bool newSection = false;  // kAdded: the section was made for this item (appended at the end)
  std::string message;
};

// Adds an item with `title` and `link` to the section named `sectionName`, appending a new
// section when none has that name. The texts are stored in the forms above (FavoriteLine for the
// name and the link, FavoriteTitle for the title), and the name is looked up and the duplicate
// compared in that form. A duplicate is an item of the section with an equal title (byte for byte,
// case-sensitive). The store is left as it was on every outcome but kAdded.
AddFavoriteResult AddFavorite(FavoritesStore& store, std::string_view sectionName, std::string_view title,
                              std::string_view link);

// Called by AddFavorite before each step that allocates memory; a std::bad_alloc it throws stands
// for that allocation failing (tests run every such failure this way). Null, the default: nothing
// is called. Not for use while AddFavorite runs.
using AllocationProbe = void (*)();
void SetFavoritesAllocationProbe(AllocationProbe probe);

struct RemoveFavoriteResult {
  bool removed = false;         // false when `section` or `item` names nothing
  bool sectionRemoved = false;  // the item was the section's last: the section went with it
};

// Removes item `item` of section `section`; the later items move up one place. A section left
// without items is removed too, and the later sections move up one place.
RemoveFavoriteResult RemoveFavorite(FavoritesStore& store, int section, int item);

// The index of the clicked item of a section after item `removed` of it went: a later item moves
// up; the removed item itself leaves nothing clicked (`noneClicked` becomes true). Nothing
// changes while nothing is clicked.
void AdjustClickedAfterRemove(int removed, int& clicked, bool& noneClicked);

}  // namespace periscans
