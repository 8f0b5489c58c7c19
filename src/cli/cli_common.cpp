#include "cli/cli_common.h"

#include <nlohmann/json.hpp>
#include <ostream>

#include "core/scan.h"
#include "core/settings.h"
#include "platform/chm.h"
#include "platform/codepage.h"
#include "platform/desktop.h"
#include "platform/fs.h"
#include "platform/reports.h"

namespace periscans {
namespace {

// Unreadable contents files end up in the command's output, not as messages.
class SilentReporter : public MessageReporter {
 public:
  void Report(const std::string& /*text*/, const std::string& /*caption*/, ReportIcon /*icon*/) override {}
};

}  // namespace

std::string CliPattern(const std::string& dir) {
  std::string d = dir;
  while (d.size() > 1 && d.back() == '/') {
    d.pop_back();
  }
  if (d == "/") {
    d.clear();
  }
  return d + "/*";
}

int LoadCliCatalogue(const std::string& dir, bool unpackChm, std::ostream& err, CliCatalogue* out) {
  // The first start installs the journal types; a damaged file set aside then is told on stderr.
  out->registry =
      OpenFileRegistry(DefaultRegistryPath(), [](const std::string& file, const std::string& copy) {
        StderrReporter reporter;
        ReportDamagedSettings(reporter, file, copy);
      });
  if (out->registry != nullptr) {
    out->journalTypes = LoadFrameSettings(*out->registry).journalTypes;
  } else {
    out->journalTypes = DefaultJournalTypes();
  }

  // "" names no directory; its pattern would be "/*", the whole file system's root.
  if (dir.empty()) {
    err << "periscans-cli: cannot list an empty DIR\n";
    return 1;
  }
  // Paths inside are Windows-1251; the file-system layer finds the folder DIR names from that.
  const std::string pattern = CliPattern(Utf8ToCp1251(dir));
  if (unpackChm) {
    std::unique_ptr<ChmUnpacker> chm = NewIsolatedChmUnpacker();
    ScanEnvironment env;
    env.chm = chm.get();  // no clipboard, no prompt, no registry
    CatalogueBuilder(env).UnpackChmFiles(pattern);
  }

  SilentReporter silent;
  const Status status = ScanDirectory(pattern, out->journalTypes, silent, &out->catalogue, &out->unreadable);
  if (!status.ok()) {
    if (status.IsNotFound() && status.message() == kNoIssueFolder) {
      err << "periscans-cli: no issue folder in " << dir << "\n";
    } else {
      err << "periscans-cli: cannot list " << dir << ": " << status.ToString() << "\n";
    }
    return 1;
  }
  return 0;
}

std::string CliText(const std::string& cp1251) {
  return Cp1251ToUtf8(cp1251);
}

std::string CliPath(const std::string& path) {
  return Cp1251ToUtf8(path);
}

std::string CliTarget(const std::string& target) {
  if (target.empty() || IsUrlLocation(target)) {
    return Cp1251ToUtf8(target);
  }
  const FileLocation file = SplitFileLocation(target);
  std::string printed = ResolvePath(file.path).native;
  if (file.fragment) {
    printed += "#" + Cp1251ToUtf8(*file.fragment);
  }
  return printed;
}

std::string CliDump(const nlohmann::json& doc) {
  return doc.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string CliDump(const nlohmann::ordered_json& doc) {
  return doc.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace periscans
