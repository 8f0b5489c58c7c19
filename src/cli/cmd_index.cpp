/*
 * Brings the text index of one collection up to date and prints a JSON summary of the run. The
 * issues pass window by window through a single builder, which is finished once after the last
 * window. Progress lines go to err, so out carries only the summary.
 */
#include <algorithm>
#include <atomic>
#include <ostream>

#include <nlohmann/json.hpp>

#include "cli/cli_common.h"
#include "cli/commands.h"
#include "core/text_index.h"

namespace periscans {

// periscans-cli index DIR
int CmdIndex(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  if (args.size() != 1 || args[0].starts_with("--")) {
    err << kCliUsage;
    return 2;
  }
  CliCatalogue loaded;
  if (const int rc = LoadCliFolders(args[0], false, err, &loaded); rc != 0) {
    return rc;
  }
  const TextIndexFile file = CliTextIndexFile(args[0]);
  TextIndexBuilder builder(file.path, file.realDir);
  const std::atomic<bool> never{false};
  if (builder.result().ok()) {
    // One thread per processor. One line each time another tenth of the issues is done: the
    // totals of a window are known when it begins.
    uint64_t filesBefore = 0;
    uint64_t bytesBefore = 0;
    int lastTenth = 0;
    const int issues = std::max(1, loaded.catalogue.issueCount);
    ForEachIssueWindow(loaded, [&](Catalogue& part, int first) {
      TextIndexProgress last;
      builder.Add(
          part, never,
          [&](const TextIndexProgress& p) {
            last = p;
            // A window without files counts as done. With 200 issues, a window of 50 starting at
            // 100 and half its files done, the tenth is 10 * (100 + 25) / 200 = 6.25, cut to 6 and
            // printed as 60%.
            const double within = p.filesTotal == 0 ? 1.0 : static_cast<double>(p.filesDone) / p.filesTotal;
            const int tenth = static_cast<int>(10 * (first + within * part.issueCount) / issues);
            if (tenth > lastTenth) {
              lastTenth = tenth;
              err << "periscans-cli: indexing: " << 10 * tenth << "% (" << filesBefore + p.filesDone
                  << " files, " << (bytesBefore + p.bytesDone) / 1000000 << " MB)\n";
            }
          },
          0);
      // The totals of the window's last report become the base for the next window's counts.
      filesBefore += last.filesTotal;
      bytesBefore += last.bytesTotal;
    });
  }
  // Also runs when the builder's first result was a failure and the windows were skipped.
  const TextIndexResult result = builder.Finish(never);
  if (!result.ok()) {
    err << "periscans-cli: " << result.message << "\n";
    return 1;
  }
  nlohmann::ordered_json doc;
  doc["index"] = file.path;
  doc["files"] = result.filesRead + result.filesKept;
  doc["read"] = result.filesRead;
  doc["unchanged"] = result.filesKept;
  doc["notRecorded"] = result.filesUnrecorded;
  doc["bytesRead"] = result.bytesRead;
  out << CliDump(doc) << "\n";
  return 0;
}

}  // namespace periscans
