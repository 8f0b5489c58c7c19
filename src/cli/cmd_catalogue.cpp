#include <nlohmann/json.hpp>
#include <ostream>

#include "cli/cli_common.h"
#include "cli/commands.h"

namespace periscans {

// periscans-cli catalogue [--unpack-chm] DIR
int CmdCatalogue(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  bool unpackChm = false;
  std::vector<std::string> positional;
  for (const std::string& arg : args) {
    if (arg == "--unpack-chm") {
      unpackChm = true;
    } else if (arg.size() > 1 && arg.starts_with("--")) {
      err << kCliUsage;
      return 2;
    } else {
      positional.push_back(arg);
    }
  }
  if (positional.size() != 1) {
    err << kCliUsage;
    return 2;
  }

  CliCatalogue loaded;
  if (const int rc = LoadCliCatalogue(positional[0], unpackChm, err, &loaded); rc != 0) {
    return rc;
  }
  const Catalogue& cat = loaded.catalogue;

  nlohmann::ordered_json issues = nlohmann::ordered_json::array();
  for (int i = 0; i < cat.issueCount; ++i) {
    const IssueRecord& issue = cat.issues[i];
    nlohmann::ordered_json articles = nlohmann::ordered_json::array();
    const int count = issue.ArticleCount();
    for (int k = 0; k < count; ++k) {
      articles.push_back(
          {{"title", CliText(issue.articles[k].title)}, {"link", CliText(issue.articles[k].link)}});
    }
    issues.push_back({{"folder", CliPath(cat.folderNames[i])},
                      {"displayName", CliText(issue.displayName)},
                      {"articles", std::move(articles)}});
  }
  nlohmann::ordered_json unreadable = nlohmann::ordered_json::array();
  for (const std::string& path : loaded.unreadable) {
    unreadable.push_back(CliPath(path));
  }

  nlohmann::ordered_json doc;
  doc["pattern"] = CliPath(cat.pattern);
  doc["issues"] = std::move(issues);
  doc["unreadable"] = std::move(unreadable);
  out << CliDump(doc) << "\n";
  return 0;
}

}  // namespace periscans
