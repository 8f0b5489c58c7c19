// Building the catalogue of a generated collection against merely reading the bytes of the same
// contents files. Run through scripts/bench_catalogue.sh, which generates the collection and sets
// PERISCANS_BENCH_COLLECTION to its directory.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "core/catalogue.h"
#include "core/contents.h"
#include "core/scan.h"
#include "core/settings.h"
#include "platform/fs.h"

namespace periscans {
namespace {

class SilentReporter : public MessageReporter {
 public:
  void Report(const std::string& /*text*/, const std::string& /*caption*/, ReportIcon /*icon*/) override {}
};

std::string CollectionPattern() {
  const char* dir = std::getenv("PERISCANS_BENCH_COLLECTION");
  return dir == nullptr ? std::string() : std::string(dir) + "/*";
}

// state.range(0): how many threads read and parse the contents pages.
void BM_BuildCatalogue(benchmark::State& state) {
  const std::string pattern = CollectionPattern();
  if (pattern.empty()) {
    state.SkipWithError("PERISCANS_BENCH_COLLECTION is not set");
    return;
  }
  SilentReporter silent;
  int issues = 0;
  Catalogue cat;
  for (auto _ : state) {
    // Freeing the previous catalogue is not part of building one, nor is the allocator's tidying
    // after it (which the next large allocation would otherwise do).
    state.PauseTiming();
    cat = Catalogue();
    ::malloc_trim(0);
    std::vector<JournalType> types = DefaultJournalTypes();
    state.ResumeTiming();
    if (!ScanDirectory(pattern, types, silent, &cat, nullptr, static_cast<int>(state.range(0))).ok()) {
      state.SkipWithError("no issue folder in the collection");
      return;
    }
    issues = cat.issueCount;
    benchmark::DoNotOptimize(cat.issues.data());
  }
  state.counters["issues"] = issues;
}
// CPU time is the whole process's, so that a helper thread's work counts.
BENCHMARK(BM_BuildCatalogue)
    ->ArgName("threads")
    ->Arg(1)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime();

void BM_ReadContentsBytes(benchmark::State& state) {
  const std::string pattern = CollectionPattern();
  if (pattern.empty()) {
    state.SkipWithError("PERISCANS_BENCH_COLLECTION is not set");
    return;
  }
  // The very files the catalogue reads, found once outside the timing.
  SilentReporter silent;
  std::vector<JournalType> types = DefaultJournalTypes();
  Catalogue cat;
  if (!ScanDirectory(pattern, types, silent, &cat).ok()) {
    state.SkipWithError("no issue folder in the collection");
    return;
  }
  std::vector<std::string> paths;
  paths.reserve(static_cast<size_t>(cat.issueCount));
  for (int i = 0; i < cat.issueCount; ++i) {
    paths.push_back(MapPath(cat.FolderPath(i) + ContentsPathFor(cat.folderNames[i], types)));
  }
  std::string bytes;
  size_t total = 0;
  for (auto _ : state) {
    total = 0;
    for (const std::string& path : paths) {
      if (ReadFile(path, &bytes).ok()) {
        total += bytes.size();
      }
      benchmark::DoNotOptimize(bytes.data());
    }
  }
  state.counters["bytes"] = static_cast<double>(total);
}
BENCHMARK(BM_ReadContentsBytes)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();

// The parser alone on one contents page held in memory.
void BM_ParseContentsPage(benchmark::State& state) {
  const std::string pattern = CollectionPattern();
  if (pattern.empty()) {
    state.SkipWithError("PERISCANS_BENCH_COLLECTION is not set");
    return;
  }
  std::string page;
  if (!ReadFile(PatternWith(pattern, "izone1/frame/left.htm"), &page).ok()) {
    state.SkipWithError("izone1/frame/left.htm is missing");
    return;
  }
  for (auto _ : state) {
    IssueRecord issue;
    ParseContents(page, &issue);
    benchmark::DoNotOptimize(issue.articles.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(page.size()));
}
BENCHMARK(BM_ParseContentsPage);

}  // namespace
}  // namespace periscans

BENCHMARK_MAIN();
