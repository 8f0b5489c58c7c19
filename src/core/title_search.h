#pragma once
// The title search: the phrase over the article titles of the catalogue, at once, on the
// caller's thread (the GUI thread for the Search page).
#include <vector>

#include "core/catalogue.h"
#include "core/match_text.h"

namespace periscans {

// Every issue's slots up to and including the first empty title (never past slot 99) go through
// MatchText; slots that do not match become Plain. Returns the indexes of the issues with hits,
// in catalogue order. Call after BeginSearch (it does not clear `hasHits`).
std::vector<int> SearchTitles(Catalogue& cat, const SearchQuery& query);

}  // namespace periscans
