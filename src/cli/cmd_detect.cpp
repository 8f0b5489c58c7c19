#include <memory>
#include <nlohmann/json.hpp>
#include <ostream>
#include <utility>

#include "cli/cli_common.h"
#include "cli/commands.h"
#include "core/detect.h"
#include "core/settings.h"
#include "platform/codepage.h"
#include "platform/fs.h"
#include "platform/registry.h"

namespace periscans {

// periscans-cli detect DIR: the journal types rows the program would propose for DIR's folders
// that no row recognises. Reads the settings without installing anything; writes nothing.
int CmdDetect(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  if (args.size() != 1) {
    err << kCliUsage;
    return 2;
  }
  const std::string& dir = args[0];
  if (dir.empty()) {
    err << "periscans-cli: cannot list an empty DIR\n";
    return 1;
  }
  std::vector<JournalType> types = DefaultJournalTypes();
  if (std::unique_ptr<RegistryStore> registry = OpenFileRegistry(DefaultRegistryPath())) {
    if (registry->OpenKey(kSettingsKey).ok()) {
      types = LoadFrameSettings(*registry, false).journalTypes;
    }
  }
  // Paths inside are Windows-1251; the file-system layer finds the folder DIR names from that.
  const std::string directory = PatternDirectory(CliPattern(CliDirectory(dir)));
  std::vector<DirEntry> entries;
  if (const Status listed = ListDirectory(directory, &entries); !listed.ok()) {
    err << "periscans-cli: cannot list " << dir << ": " << listed.ToString() << "\n";
    return 1;
  }
  nlohmann::json rows = nlohmann::json::array();
  for (const ProposedJournalType& proposal : DetectJournalTypes(directory, types)) {
    rows.push_back({{"folderName", CliText(proposal.row.folderName)},
                    {"displayName", CliText(proposal.row.displayName)},
                    {"contentsPath", CliText(proposal.row.contentsPath)},
                    {"issues", proposal.issues}});
  }
  nlohmann::json doc = nlohmann::json::object();
  doc["rows"] = std::move(rows);
  out << CliDump(doc) << "\n";
  return 0;
}

}  // namespace periscans
