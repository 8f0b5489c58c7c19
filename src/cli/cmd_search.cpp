#include <atomic>
#include <nlohmann/json.hpp>
#include <ostream>

#include "cli/cli_common.h"
#include "cli/commands.h"
#include "core/search.h"
#include "platform/codepage.h"

namespace periscans {

// periscans-cli search [--text] [--whole-word] [--match-case] DIR PHRASE
int CmdSearch(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  bool inText = false;
  bool wholeWord = false;
  bool matchCase = false;
  bool optionsEnded = false;
  std::vector<std::string> positional;
  for (const std::string& arg : args) {
    if (optionsEnded || arg.size() < 2 || !arg.starts_with("--")) {
      positional.push_back(arg);
    } else if (arg == "--") {
      optionsEnded = true;  // a phrase that itself begins with "--" follows
    } else if (arg == "--text") {
      inText = true;
    } else if (arg == "--whole-word") {
      wholeWord = true;
    } else if (arg == "--match-case") {
      matchCase = true;
    } else {
      err << kCliUsage;
      return 2;
    }
  }
  if (positional.size() != 2) {
    err << kCliUsage;
    return 2;
  }

  CliCatalogue loaded;
  if (const int rc = LoadCliCatalogue(positional[0], false, err, &loaded); rc != 0) {
    return rc;
  }
  Catalogue& cat = loaded.catalogue;

  const SearchQuery query{BeginSearch(cat, Utf8ToCp1251(positional[1]), matchCase), matchCase, wholeWord};
  std::vector<int> hits;
  if (!query.phrase.empty()) {
    if (inText) {
      const std::atomic<bool> never{false};
      hits = FullTextSearch(cat, query, never);
    } else {
      hits = SearchTitles(cat, query);
    }
  }

  // Keys in the documented order: "phrase" before "issues"; "index", "displayName", "found".
  nlohmann::ordered_json issues = nlohmann::ordered_json::array();
  for (const int i : hits) {
    nlohmann::ordered_json found = nlohmann::ordered_json::array();
    for (int j = 0; j < kArticleSlots; ++j) {
      if (cat.issues[i].articles[j].state == Found) {
        found.push_back(j);
      }
    }
    issues.push_back(
        {{"index", i}, {"displayName", CliText(cat.issues[i].displayName)}, {"found", std::move(found)}});
  }
  nlohmann::ordered_json doc;
  doc["phrase"] = CliText(query.phrase);
  doc["issues"] = std::move(issues);
  out << CliDump(doc) << "\n";
  return 0;
}

}  // namespace periscans
