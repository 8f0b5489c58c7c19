#pragma once
// What the article list needs from the window that holds it (the main frame): the fonts, the
// catalogue with the current list, the favourites, and where a click or a double click goes.
// GUI thread only; the host outlives the view.
#include <string>

#include "core/catalogue.h"
#include "core/favorites.h"
#include "core/types.h"

namespace periscans {

class ArticleViewHost {
 public:
  virtual ~ArticleViewHost() = default;
  // The frame's m_fontSet.
  virtual const FontSet& fontSet() const = 0;
  // The catalogue; its currentIndex names the current issue or favourites section (-1: none).
  virtual Catalogue& catalogue() = 0;
  virtual FavoritesStore& favorites() = 0;
  // An entry of the current list was pressed: m_nCurArticle = index, m_bNoArticleSelected = false.
  virtual void articlePressed(int index) = 0;
  // Hands a link to OpenArticle (relative to the current issue when `inCatalogue`).
  virtual void openArticle(const std::string& link, bool inCatalogue) = 0;
};

}  // namespace periscans
