#include <ostream>

#include <nlohmann/json.hpp>

#include "cli/commands.h"
#include "core/favorites.h"
#include "core/favorites_bookmarks.h"
#include "platform/codepage.h"
#include "platform/fs.h"

namespace periscans {

// Prints the favourites file as JSON, or with --html as a bookmarks file browsers import. Only
// reads: a missing file stays missing, an unreadable one is neither rewritten nor renamed, and
// both print no sections.
int CmdFavourites(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  std::vector<std::string> rest = args;
  const bool html = !rest.empty() && rest[0] == "--html";
  if (html) {
    rest.erase(rest.begin());
  }
  if (rest.size() > 1 || (rest.size() == 1 && (rest[0].empty() || rest[0].starts_with("--")))) {
    err << kCliUsage;
    return 2;
  }
  // Like every argument, a file name arrives in UTF-8; paths inside are Windows-1251.
  const std::string path = rest.empty() ? std::string(kFavoritesFileName) : Utf8ToCp1251(rest[0]);

  FavoritesStore store;
  // A file that cannot be read leaves the store empty.
  (void)store.Load(path, FavoritesStore::MissingFile::kLeave);
  if (html) {
    // The bookmarks name files by their names on disk.
    out << FavoritesBookmarksHtml(store, ResolvePath(CurrentDirectory()).native);
    return 0;
  }
  nlohmann::ordered_json sections = nlohmann::ordered_json::array();
  for (const auto& section : store.sections) {
    nlohmann::ordered_json items = nlohmann::ordered_json::array();
    for (const auto& item : section.items) {
      items.push_back({{"title", Cp1251ToUtf8(item.title)}, {"link", Cp1251ToUtf8(item.link)}});
    }
    sections.push_back({{"name", Cp1251ToUtf8(section.name)}, {"items", std::move(items)}});
  }
  out << nlohmann::ordered_json{{"sections", std::move(sections)}}.dump() << '\n';
  return 0;
}

}  // namespace periscans
