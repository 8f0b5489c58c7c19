#include "cli/cli_common.h"

#include <nlohmann/json.hpp>
#include <ostream>

#include "core/scan.h"
#include "core/settings.h"
#include "platform/chm.h"
#include "platform/codepage.h"
#include "platform/reports.h"

namespace periscans {
namespace {

// Unreadable contents files end up in the command's output, not as messages.
class SilentReporter : public MessageReporter {
 public:
  void Report(const std::string& /*text*/, const std::string& /*caption*/, ReportIcon /*icon*/) override {}
};

bool IsValidUtf8(const std::string& s) {
  size_t i = 0;
  while (i < s.size()) {
    const auto c = static_cast<unsigned char>(s[i]);
    size_t extra = 0;
    if (c < 0x80) {
      extra = 0;
    } else if (c >= 0xC2 && c <= 0xDF) {
      extra = 1;
    } else if (c >= 0xE0 && c <= 0xEF) {
      extra = 2;
    } else if (c >= 0xF0 && c <= 0xF4) {
      extra = 3;
    } else {
      return false;
    }
    if (i + extra >= s.size()) {
      return false;
    }
    for (size_t k = 1; k <= extra; ++k) {
      if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) {
        return false;
      }
    }
    i += extra + 1;
  }
  return true;
}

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
  const std::string pattern = CliPattern(dir);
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
  return IsValidUtf8(path) ? path : Cp1251ToUtf8(path);
}

std::string CliDump(const nlohmann::json& doc) {
  return doc.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string CliDump(const nlohmann::ordered_json& doc) {
  return doc.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace periscans
