// The text index on a generated collection (scripts/gen_collection.py --articles --article-kb KB
// DIR), named by PERISCANS_INDEX_BENCH_DIR: the full-text search with and without the index for a
// rare, a frequent and a common phrase (warm: the files are in the page cache after the first
// round), a full build, and an update after 1% of the article files changed. Each build writes
// into a fresh cache folder of its own below the system's temporary folder.
//
//   PERISCANS_INDEX_BENCH_DIR=/tmp/coll build/bench/text_index_bench
//
// The counters tell the index's size against the article bytes and the build's speed.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "core/full_text_search.h"
#include "core/scan.h"
#include "core/settings.h"
#include "core/text_index.h"
#include "platform/cache_folder.h"
#include "platform/fs.h"

namespace periscans {
namespace {

class QuietReporter : public MessageReporter {
 public:
  void Report(const std::string& /*text*/, const std::string& /*caption*/, ReportIcon /*icon*/) override {}
};

struct Collection {
  std::string dir;
  std::string realDir;
  Catalogue cat;
  std::string cache;
  std::string indexPath;
  std::shared_ptr<const TextIndex> index;
  uint64_t articleBytes = 0;
  std::vector<std::string> articleFiles;
};

Collection* Load() {
  static Collection* loaded = []() -> Collection* {
    const char* dir = std::getenv("PERISCANS_INDEX_BENCH_DIR");  // NOLINT(concurrency-mt-unsafe)
    if (dir == nullptr || *dir == '\0') {
      return nullptr;
    }
    auto* c = new Collection;
    c->dir = dir;
    c->realDir = RealFolderPath(c->dir);
    std::vector<JournalType> types = DefaultJournalTypes();
    QuietReporter quiet;
    if (!ScanDirectory(c->dir + "/*", types, quiet, &c->cat).ok()) {
      return nullptr;
    }
    for (const auto& e : std::filesystem::recursive_directory_iterator(c->dir)) {
      const std::string name = e.path().filename().string();
      if (e.is_regular_file() && (name.ends_with(".htm") || name.ends_with(".html")) && name != "left.htm" &&
          name != "materials.htm" && name != "menu.html") {
        c->articleBytes += e.file_size();
        c->articleFiles.push_back(e.path().string());
      }
    }
    std::string tmpl = (std::filesystem::temp_directory_path() / "periscans-index-bench-XXXXXX").string();
    if (::mkdtemp(tmpl.data()) == nullptr) {
      return nullptr;
    }
    c->cache = tmpl;
    c->indexPath = TextIndexPath(FixedCacheFolder(c->cache), c->realDir);
    const std::atomic<bool> never{false};
    BuildTextIndex(c->cat, c->indexPath, c->realDir, never, {}, 0);
    std::string reason;
    c->index = LoadTextIndex(c->indexPath, c->realDir, &reason);
    return c->index != nullptr ? c : nullptr;
  }();
  return loaded;
}

const char* const kPhrases[] = {"zyxel omni", "pentium 4", "windows"};

void Search(benchmark::State& state, bool indexed) {
  Collection* c = Load();
  if (c == nullptr) {
    state.SkipWithError("set PERISCANS_INDEX_BENCH_DIR to a generated collection with articles");
    return;
  }
  const SearchQuery query{kPhrases[state.range(0)], false, false};
  const std::atomic<bool> never{false};
  FullTextProblems problems;
  for (auto _ : state) {
    problems = {};
    BeginSearch(c->cat, query.phrase, false);
    benchmark::DoNotOptimize(FullTextSearch(c->cat, query, never, {}, static_cast<int>(state.range(1)),
                                            &problems, indexed ? c->index.get() : nullptr));
  }
  state.SetLabel(query.phrase);
  state.counters["ruledOut"] = problems.ruledOut;
  state.counters["notIndexed"] = problems.notIndexed;
}

void BM_SearchScan(benchmark::State& state) {
  Search(state, false);
}
void BM_SearchIndexed(benchmark::State& state) {
  Search(state, true);
}
// Ranges: the phrase (kPhrases), the threads (0: one per processor).
BENCHMARK(BM_SearchScan)->ArgsProduct({{0, 1, 2}, {0, 1}})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SearchIndexed)->ArgsProduct({{0, 1, 2}, {0, 1}})->Unit(benchmark::kMillisecond)->UseRealTime();

// Loading the index (header and record table read and checked), as every indexed search begins.
void BM_Load(benchmark::State& state) {
  Collection* c = Load();
  if (c == nullptr) {
    state.SkipWithError("set PERISCANS_INDEX_BENCH_DIR to a generated collection with articles");
    return;
  }
  std::string reason;
  for (auto _ : state) {
    benchmark::DoNotOptimize(LoadTextIndex(c->indexPath, c->realDir, &reason));
  }
  state.counters["files"] = static_cast<double>(c->index->fileCount());
}
BENCHMARK(BM_Load)->Unit(benchmark::kMillisecond)->UseRealTime();

// A full build on one thread (range 0: 1) or one per processor (0).
void BM_Build(benchmark::State& state) {
  Collection* c = Load();
  if (c == nullptr) {
    state.SkipWithError("set PERISCANS_INDEX_BENCH_DIR to a generated collection with articles");
    return;
  }
  const std::atomic<bool> never{false};
  const std::string path = c->cache + "/full.bin";
  for (auto _ : state) {
    state.PauseTiming();
    std::filesystem::remove(path);
    state.ResumeTiming();
    BuildTextIndex(c->cat, path, c->realDir, never, {}, static_cast<int>(state.range(0)));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * c->articleBytes));
  state.counters["indexBytes/articleBytes"] =
      static_cast<double>(std::filesystem::file_size(path)) / static_cast<double>(c->articleBytes);
}
BENCHMARK(BM_Build)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

// An update after 1% of the article files got new stamps (rewritten with what they held, their
// times set two minutes back so that the build records them), one thread.
void BM_UpdateOnePercent(benchmark::State& state) {
  Collection* c = Load();
  if (c == nullptr) {
    state.SkipWithError("set PERISCANS_INDEX_BENCH_DIR to a generated collection with articles");
    return;
  }
  const std::atomic<bool> never{false};
  const std::string path = c->cache + "/update.bin";
  std::filesystem::remove(path);
  BuildTextIndex(c->cat, path, c->realDir, never, {}, 1);
  TextIndexResult last;
  for (auto _ : state) {
    state.PauseTiming();
    for (size_t k = 0; k < c->articleFiles.size(); k += 100) {
      const std::string& f = c->articleFiles[k];
      std::string bytes;
      {
        std::ifstream in(f, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
      }
      std::ofstream(f, std::ios::binary | std::ios::trunc) << bytes;
      const timespec times[2] = {{::time(nullptr) - 120, 0}, {::time(nullptr) - 120, 0}};
      ::utimensat(AT_FDCWD, f.c_str(), times, 0);
    }
    state.ResumeTiming();
    last = BuildTextIndex(c->cat, path, c->realDir, never, {}, 1);
  }
  state.counters["read"] = static_cast<double>(last.filesRead);
  state.counters["kept"] = static_cast<double>(last.filesKept);
}
BENCHMARK(BM_UpdateOnePercent)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace periscans

BENCHMARK_MAIN();
