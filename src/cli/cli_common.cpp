#include "cli/cli_common.h"

#include <algorithm>
#include <future>
#include <nlohmann/json.hpp>
#include <ostream>
#include <system_error>

#include "core/scan.h"
#include "core/settings.h"
#include "core/text_index.h"
#include "platform/cache_folder.h"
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

// A message of the program as one line of the command's error output.
class ErrorLineReporter : public MessageReporter {
 public:
  explicit ErrorLineReporter(std::ostream& err) : err_(err) {}
  void Report(const std::string& text, const std::string& /*caption*/, ReportIcon /*icon*/) override {
    std::string line = text;
    std::replace(line.begin(), line.end(), '\n', ' ');
    err_ << "periscans-cli: " << line << "\n";
  }

 private:
  std::ostream& err_;
};

}  // namespace

std::string CliDirectory(const std::string& dir) {
  std::string program = Utf8ToCp1251(dir);
  // A folder whose name does not survive the way into Windows-1251 ("coll\xff" and "coll\xfe", or
  // two emoji names, are all "coll?") but that exists as given is the folder meant, never a
  // sibling that shares its form.
  if (Cp1251ToUtf8(program) != dir && IsNativeDirectory(dir)) {
    program = PinDirectory(dir);
  }
  return program;
}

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

namespace {

// The issues of one window, read and parsed.
struct IssueWindow {
  Catalogue part;
  std::vector<std::string> unreadable;
};

constexpr int kWindowIssues = 256;

IssueWindow ReadWindow(const CliCatalogue& loaded, int first) {
  const Catalogue& cat = loaded.catalogue;
  const int count = std::min(kWindowIssues, cat.issueCount - first);
  IssueWindow window;
  Catalogue& part = window.part;
  part.pattern = cat.pattern;
  part.folderNames.assign(cat.folderNames.begin() + first, cat.folderNames.begin() + first + count);
  if (cat.folderDiskNames.size() == cat.folderNames.size()) {
    part.folderDiskNames.assign(cat.folderDiskNames.begin() + first,
                                cat.folderDiskNames.begin() + first + count);
  }
  part.displayNames.assign(cat.displayNames.begin() + first, cat.displayNames.begin() + first + count);
  part.issueCount = count;
  part.issues.resize(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    part.issues[static_cast<size_t>(i)].displayName = part.displayNames[static_cast<size_t>(i)];
  }
  SilentReporter silent;
  ParseContentsFiles(part, loaded.journalTypes, silent, &window.unreadable, loaded.spellings);
  return window;
}

// Starts reading the window at `first` on another thread (on this one when no thread can be had).
std::future<IssueWindow> StartWindow(const CliCatalogue& loaded, int first) {
  try {
    return std::async(std::launch::async, ReadWindow, std::cref(loaded), first);
  } catch (const std::system_error&) {
    std::promise<IssueWindow> done;
    done.set_value(ReadWindow(loaded, first));
    return done.get_future();
  }
}

// Settings, .chm files and the scan of DIR; with `parse`, every contents file too.
int LoadCli(const std::string& dir, bool unpackChm, bool parse, std::ostream& err, CliCatalogue* out) {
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
  const std::string pattern = CliPattern(CliDirectory(dir));
  if (unpackChm) {
    std::unique_ptr<ChmUnpacker> chm = NewIsolatedChmUnpacker();
    ErrorLineReporter failures(err);
    ScanEnvironment env;
    env.chm = chm.get();       // no clipboard, no prompt, no registry
    env.reporter = &failures;  // a line for each file that cannot be unpacked
    CatalogueBuilder(env).UnpackChmFiles(pattern);
  }

  SilentReporter silent;
  const Status status =
      parse ? ScanDirectory(pattern, out->journalTypes, silent, &out->catalogue, &out->unreadable)
            : ScanFolderNames(pattern, out->journalTypes, &out->catalogue, &out->spellings);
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

}  // namespace

int LoadCliCatalogue(const std::string& dir, bool unpackChm, std::ostream& err, CliCatalogue* out) {
  return LoadCli(dir, unpackChm, true, err, out);
}

int LoadCliFolders(const std::string& dir, bool unpackChm, std::ostream& err, CliCatalogue* out) {
  return LoadCli(dir, unpackChm, false, err, out);
}

void ForEachIssueWindow(CliCatalogue& loaded, const std::function<void(Catalogue& part, int first)>& fn) {
  const int count = loaded.catalogue.issueCount;
  if (count <= 0) {
    return;
  }
  std::future<IssueWindow> next = StartWindow(loaded, 0);
  for (int first = 0; first < count; first += kWindowIssues) {
    IssueWindow window = next.get();
    if (first + kWindowIssues < count) {
      next = StartWindow(loaded, first + kWindowIssues);
    }
    fn(window.part, first);
    for (std::string& path : window.unreadable) {
      loaded.unreadable.push_back(std::move(path));
    }
  }
}

TextIndexFile CliTextIndexFile(const std::string& dir) {
  return TextIndexFileOf(*UserCacheFolder(), CliDirectory(dir));
}

std::string CliText(const std::string& cp1251) {
  std::string utf8;
  AppendCp1251AsUtf8(cp1251, &utf8);
  return utf8;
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
