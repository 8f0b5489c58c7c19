// The window's catalogue build and nothing else, as a program of its own: the journal types from
// the registry file and the working directory from its "Journals" value, exactly as the window
// takes them, then the listing and every contents page read, and no output. scripts/
// bench_startup.sh holds the window's time to its filled issue list against this.
//
//   catalogue_once_bench     (PERISCANS_REGISTRY names the registry file, as for the program)
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "core/catalogue.h"
#include "core/scan.h"
#include "core/settings.h"
#include "platform/registry.h"

namespace {

class SilentReporter : public periscans::MessageReporter {
 public:
  void Report(const std::string& /*text*/, const std::string& /*caption*/,
              periscans::ReportIcon /*icon*/) override {}
};

}  // namespace

int main() {
  using namespace periscans;
  const std::unique_ptr<RegistryStore> registry = OpenFileRegistry(DefaultRegistryPath());
  if (registry == nullptr) {
    std::fputs("catalogue_once_bench: no registry file\n", stderr);
    return 2;
  }
  std::vector<JournalType> types = LoadFrameSettings(*registry).journalTypes;
  const std::optional<std::string> pattern = ReadJournals(*registry);
  if (!pattern) {
    std::fputs("catalogue_once_bench: no \"Journals\" value\n", stderr);
    return 2;
  }
  SilentReporter silent;
  Catalogue cat;
  if (!ScanDirectory(*pattern, types, silent, &cat).ok()) {
    std::fputs("catalogue_once_bench: no issue folder\n", stderr);
    return 1;
  }
  // Like the window's measurement, this one ends when the catalogue is there: freeing it is not
  // part of the build.
  std::_Exit(cat.issueCount > 0 ? 0 : 1);
}
