/*
 * Converts a FavoritesStore to nested pairs and back, so that tests can compare whole stores with
 * ==. Item state does not survive the round trip: Flatten drops it and MakeFavorites sets Plain.
 */
#pragma once
// Favourites written the short way in tests: section names with (title, link) pairs, in order.
#include <string>
#include <utility>
#include <vector>

#include "core/favorites.h"

namespace periscans {

using FlatFavorites = std::vector<std::pair<std::string, std::vector<std::pair<std::string, std::string>>>>;

inline FlatFavorites Flatten(const FavoritesStore& store) {
  FlatFavorites out;
  for (const auto& section : store.sections) {
    // The reference stays valid while the items are filled, since out grows only with the next
    // section.
    auto& items = out.emplace_back(section.name, std::vector<std::pair<std::string, std::string>>{}).second;
    for (const auto& item : section.items) {
      items.emplace_back(item.title, item.link);
    }
  }
  return out;
}

inline FavoritesStore MakeFavorites(const FlatFavorites& flat) {
  FavoritesStore store;
  for (const auto& [name, items] : flat) {
    FavoritesSection& section = store.sections.emplace_back(FavoritesSection{name, {}});
    for (const auto& [title, link] : items) {
      section.items.push_back({title, link, Plain, {}});
    }
  }
  return store;
}

}  // namespace periscans
