#pragma once
// What the article list needs from the window that holds it (the main frame): the fonts, the
// catalogue with the current list, the favourites, where a click or a double click goes, and
// where the favourites gestures report.
// GUI thread only; the host outlives the view.
#include <string>
#include <vector>

#include "core/catalogue.h"
#include "core/favorites.h"
#include "core/snippets.h"
#include "core/types.h"
#include "platform/reports.h"

namespace periscans {

class ArticleViewHost {
 public:
  virtual ~ArticleViewHost() = default;
  // The fonts of the list's elements.
  virtual const FontSet& fontSet() const = 0;
  // The catalogue, and the issue (issue mode) or favourites section (favourites mode) the list
  // shows (-1: none).
  virtual Catalogue& catalogue() = 0;
  virtual int currentList() const = 0;
  virtual FavoritesStore& favorites() = 0;
  // An entry of the current list was pressed: it is the one the Read command opens.
  virtual void articlePressed(int index) = 0;
  // Hands a link to OpenArticle (relative to the current issue when `inCatalogue`).
  virtual void openArticle(const std::string& link, bool inCatalogue) = 0;
  // Shows the favourites gestures' messages (a duplicate, a lack of memory).
  virtual MessageReporter& reporter() = 0;
  // Item `item` of the current favourites section was removed, and with it the section when
  // `sectionRemoved`: the clicked item follows the removal, and a removed section leaves the
  // Favourites page's list (which is filled again, showing no section).
  virtual void favoriteRemoved(int item, bool sectionRemoved) = 0;
  // The found text of article `slot` of issue `issue` by the latest text search, when the list is
  // to show it; null when it shows none (no text search, or the user turned it off). The pointer
  // stays valid until the next search.
  virtual const std::vector<Snippet>* foundText(int issue, int slot) {
    (void)issue;
    (void)slot;
    return nullptr;
  }
};

}  // namespace periscans
