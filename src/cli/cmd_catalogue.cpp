/*
 * Turns a directory of journal issues into one JSON object on the output stream. Folder names are
 * scanned first; contents files are then parsed a window at a time and written straight out, so
 * the parsed articles are never all held at once. Usage and listing errors return before any JSON
 * is begun.
 */
#include <ostream>

#include "cli/cli_common.h"
#include "cli/commands.h"
#include "cli/json_stream.h"

namespace periscans {

// periscans-cli catalogue [--unpack-chm] DIR
int CmdCatalogue(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  bool unpackChm = false;
  std::vector<std::string> positional;
  // The option may stand before or after DIR. A word with a single dash, such as "-x", counts as a
  // DIR, while a bare "--" is a usage error.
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
  if (const int rc = LoadCliFolders(positional[0], unpackChm, err, &loaded); rc != 0) {
    return rc;
  }

  // Printed as it is read, issue by issue: {"pattern", "issues", "unreadable"}.
  JsonStream json(out);
  json.BeginObject();
  json.Key("pattern");
  json.String(CliPath(loaded.catalogue.pattern));
  json.Key("issues");
  json.BeginArray();
  ForEachIssueWindow(loaded, [&json](const Catalogue& part, int /*first*/) {
    // Indexes are local to the window: with 256 issues in each, issue 300 is i = 44 of the second.
    for (int i = 0; i < part.issueCount; ++i) {
      const IssueRecord& issue = part.issues[static_cast<size_t>(i)];
      json.BeginObject();
      json.Key("folder");
      json.StringCp1251(part.folderNames[static_cast<size_t>(i)]);  // printed as CliPath prints it
      json.Key("displayName");
      json.StringCp1251(issue.displayName);
      json.Key("articles");
      json.BeginArray();
      const int count = issue.ArticleCount();
      for (int k = 0; k < count; ++k) {
        json.BeginObject();
        json.Key("title");
        json.StringCp1251(issue.articles.Title(static_cast<size_t>(k)));
        json.Key("link");
        json.StringCp1251(issue.articles.Link(static_cast<size_t>(k)));
        json.EndObject();
      }
      json.EndArray();
      json.EndObject();
    }
  });
  json.EndArray();
  json.Key("unreadable");
  json.BeginArray();
  // The window loop fills this list as it reads, so it is complete only here.
  for (const std::string& path : loaded.unreadable) {
    json.String(CliPath(path));
  }
  json.EndArray();
  json.EndObject();
  json.EndLine();
  return 0;
}

}  // namespace periscans
