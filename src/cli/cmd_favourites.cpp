#include <ostream>

#include <nlohmann/json.hpp>

#include "cli/commands.h"
#include "core/favorites.h"
#include "platform/codepage.h"

namespace periscans {

// Prints the favourites file as JSON. Only reads: a missing file stays missing, an unreadable one
// is neither rewritten nor renamed, and both print an empty section list.
int CmdFavourites(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  if (args.size() > 1 || (args.size() == 1 && (args[0].empty() || args[0].starts_with("--")))) {
    err << kCliUsage;
    return 2;
  }
  // Like every argument, a file name arrives in UTF-8; paths inside are Windows-1251.
  const std::string path = args.empty() ? std::string(kFavoritesFileName) : Utf8ToCp1251(args[0]);

  FavoritesStore store;
  nlohmann::ordered_json sections = nlohmann::ordered_json::array();
  if (store.Load(path, FavoritesStore::MissingFile::kLeave).ok()) {
    for (const auto& section : store.sections) {
      nlohmann::ordered_json items = nlohmann::ordered_json::array();
      for (const auto& item : section.items) {
        items.push_back({{"title", Cp1251ToUtf8(item.title)}, {"link", Cp1251ToUtf8(item.link)}});
      }
      sections.push_back({{"name", Cp1251ToUtf8(section.name)}, {"items", std::move(items)}});
    }
  }
  out << nlohmann::ordered_json{{"sections", std::move(sections)}}.dump() << '\n';
  return 0;
}

}  // namespace periscans
