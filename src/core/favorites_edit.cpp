#include "core/favorites_edit.h"

#include <cstdio>
#include <new>

namespace periscans {
namespace {

constexpr std::string_view kCrLf = "\r\n";

AllocationProbe g_allocationProbe = nullptr;

// Before a step that allocates.
void Allocating() {
  if (g_allocationProbe != nullptr) {
    g_allocationProbe();
  }
}

// What a failed allocation shows: the routine's own words, with the element being copied and
// the old element count.
std::string NoMemoryMessage(bool newSection, int index, int oldCount) {
  char text[96];
  std::snprintf(text, sizeof text,
                newSection ? "AddFolder/AddMem/TSelectedFolder   i = %d  old = %d"
                           : "AddFolder/AddMem/TSelected   i = %d  old = %d",
                index, oldCount);
  return text;
}

}  // namespace

void SetFavoritesAllocationProbe(AllocationProbe probe) {
  g_allocationProbe = probe;
}

int FindSection(const FavoritesStore& store, std::string_view name) {
  for (int i = 0; i < store.sectionCount(); ++i) {
    if (store.sections[static_cast<size_t>(i)].name == name) {
      return i;
    }
  }
  return -1;
}

std::string FavoriteLine(std::string_view text) {
  std::string line(text);
  for (char& c : line) {
    if (c == '\r' || c == '\n' || c == '\0') {
      c = ' ';
    }
  }
  return line;
}

std::string FavoriteTitle(std::string_view title) {
  std::string out;
  int lines = 0;
  size_t pos = 0;
  while (pos <= title.size()) {
    size_t end = title.find(kCrLf, pos);
    if (end == std::string_view::npos) {
      end = title.size();
    }
    const std::string line = FavoriteLine(title.substr(pos, end - pos));
    pos = end + kCrLf.size();
    if (line.empty()) {
      continue;
    }
    // The file gives the second line back after a CR LF and every later one joined directly.
    if (lines == 1) {
      out += kCrLf;
    }
    out += line;
    ++lines;
  }
  return out;
}

AddFavoriteResult AddFavorite(FavoritesStore& store, std::string_view sectionName, std::string_view title,
                              std::string_view link) {
  AddFavoriteResult result;
  int section = -1;
  int oldCount = 0;
  try {
    Allocating();
    std::string name = FavoriteLine(sectionName);
    FavoritesItem item;
    Allocating();
    item.title = FavoriteTitle(title);
    if (item.title.empty()) {
      result.outcome = AddFavoriteResult::kEmpty;
      return result;
    }
    Allocating();
    item.link = FavoriteLine(link);
    section = FindSection(store, name);
    if (section < 0) {
      oldCount = store.sectionCount();
      // Built whole before the store is touched, so a failure leaves the store as it was.
      FavoritesSection added{std::move(name), {}};
      Allocating();
      added.items.push_back(std::move(item));
      Allocating();
      store.sections.push_back(std::move(added));
      result.section = oldCount;
      result.newSection = true;
      return result;
    }
    auto& items = store.sections[static_cast<size_t>(section)].items;
    for (const FavoritesItem& existing : items) {
      if (existing.title == item.title) {
        result.outcome = AddFavoriteResult::kDuplicate;
        result.section = section;
        return result;
      }
    }
    oldCount = static_cast<int>(items.size());
    Allocating();
    items.push_back(std::move(item));  // keeps the items as they were when it throws
    result.section = section;
    return result;
  } catch (const std::bad_alloc&) {
    result = AddFavoriteResult{};
    result.outcome = AddFavoriteResult::kNoMemory;
    result.message = NoMemoryMessage(section < 0, oldCount, oldCount);
    return result;
  }
}

RemoveFavoriteResult RemoveFavorite(FavoritesStore& store, int section, int item) {
  RemoveFavoriteResult result;
  if (section < 0 || section >= store.sectionCount()) {
    return result;
  }
  auto& items = store.sections[static_cast<size_t>(section)].items;
  if (item < 0 || item >= static_cast<int>(items.size())) {
    return result;
  }
  items.erase(items.begin() + item);
  result.removed = true;
  // A section never stays without items: the file could not hold it apart from a damaged one.
  if (items.empty()) {
    store.sections.erase(store.sections.begin() + section);
    result.sectionRemoved = true;
  }
  return result;
}

void AdjustClickedAfterRemove(int removed, int& clicked, bool& noneClicked) {
  if (noneClicked) {
    return;
  }
  if (clicked == removed) {
    noneClicked = true;
  } else if (clicked > removed) {
    --clicked;
  }
}

}  // namespace periscans
