#pragma once
// Favourite articles in named sections, kept in the file "SelFold.dat". GUI thread only.
//
// File layout (integers 32-bit little-endian, texts as their bytes, no length or terminator):
//   S; S times { n(i); name(i); 0D 0A }; then for each section, n(i) times
//   { title; 0D 0A 00 0D 0A; link; 0D 0A }.
// A title may hold a summary after its first CR LF; it is written as several lines.
#include <cstdint>
#include <string>
#include <vector>

#include "core/catalogue.h"
#include "platform/status.h"

namespace periscans {

inline constexpr char kFavoritesFileName[] = "SelFold.dat";

struct FavoritesItem {
  std::string title;  // first line the title; text after the first CR LF the summary
  std::string link;   // complete path or URL, opened as it is
  int32_t state = Plain;
  Rect rect;  // where the article view last drew the title; never stored
};

struct FavoritesSection {
  std::string name;
  std::vector<FavoritesItem> items;
};

class FavoritesStore {
 public:
  std::vector<FavoritesSection> sections;

  int sectionCount() const { return static_cast<int>(sections.size()); }

  // Reads `path` all or nothing. A missing file is created empty (never truncated) and gives an
  // empty store; a file shorter than 4 bytes gives an empty store. Corrupt (store left empty, the
  // file counted as unreadable) for negative or impossible counts or a file that ends before all
  // that its counts promise; IOError when it cannot be read.
  Status Load(const std::string& path);

  // Writes the store atomically. Never replaces a file that the last Load could not read without
  // first keeping it as `path` + ".bad". An empty store is written (S = 0) only when the last Load
  // succeeded; otherwise the file is left as it is.
  Status Save(const std::string& path);

  // The bytes Save writes for the current store.
  std::string Serialize() const;

  // True when the last Load found the file unreadable (corrupt or I/O error).
  bool loadFailed() const { return loadFailed_; }

 private:
  bool loadFailed_ = false;
  bool loaded_ = false;
};

}  // namespace periscans
