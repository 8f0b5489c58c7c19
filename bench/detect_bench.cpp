// Proposing journal types rows for a working directory of 10,000 issue folders of a journal the
// table does not know (each with an index.html linking to a chapter), against merely listing the
// directory and reading every folder's index.html: the ratio says what the look for a contents
// page and its links costs on top of the reading any scan does. The collection is generated once,
// in a temporary folder, and removed at the end.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/detect.h"
#include "core/settings.h"
#include "platform/fs.h"

namespace periscans {
namespace {

constexpr int kFolders = 10000;

class Collection {
 public:
  Collection() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "periscans-detect-bench-XXXXXX").string();
    if (::mkdtemp(tmpl.data()) == nullptr) {
      return;
    }
    dir_ = tmpl;
    for (int i = 0; i < kFolders; ++i) {
      // Four journals, as in a shelf of manuals.
      static const char* const kStems[] = {"aptitude", "dcmd", "devref", "faq"};
      const std::filesystem::path folder = std::filesystem::path(dir_) / (kStems[i % 4] + std::to_string(i));
      std::filesystem::create_directories(folder);
      std::ofstream(folder / "index.html") << "<html><body><ul>\n<li><a href=\"ch01.html\">One</a></li>\n"
                                              "<li><a href=\"ch02.html\">Two</a></li>\n</ul></body></html>\n";
      std::ofstream(folder / "ch01.html") << "<html>one</html>";
      std::ofstream(folder / "ch02.html") << "<html>two</html>";
    }
  }
  ~Collection() {
    if (!dir_.empty()) {
      std::error_code ec;
      std::filesystem::remove_all(dir_, ec);
    }
  }
  Collection(const Collection&) = delete;
  Collection& operator=(const Collection&) = delete;
  const std::string& dir() const { return dir_; }

 private:
  std::string dir_;
};

const Collection& TheCollection() {
  static const Collection collection;
  return collection;
}

void BM_DetectJournalTypes(benchmark::State& state) {
  const std::string& dir = TheCollection().dir();
  const std::vector<JournalType> types = DefaultJournalTypes();
  size_t rows = 0;
  for (auto _ : state) {
    const std::vector<ProposedJournalType> proposals = DetectJournalTypes(dir, types);
    rows = proposals.size();
    benchmark::DoNotOptimize(proposals.data());
  }
  state.counters["rows"] = static_cast<double>(rows);
  state.counters["folders"] = kFolders;
}
BENCHMARK(BM_DetectJournalTypes)->Unit(benchmark::kMillisecond);

// The peer: the listing and one read of every folder's index.html.
void BM_ListAndReadEveryIndex(benchmark::State& state) {
  const std::string& dir = TheCollection().dir();
  size_t bytes = 0;
  for (auto _ : state) {
    std::vector<DirEntry> entries;
    if (!ListDirectory(dir, &entries).ok()) {
      state.SkipWithError("cannot list the collection");
      return;
    }
    std::string page;
    for (const DirEntry& entry : entries) {
      if (ReadFile(dir + "/" + entry.name + "/index.html", &page).ok()) {
        bytes += page.size();
      }
    }
    benchmark::DoNotOptimize(bytes);
  }
}
BENCHMARK(BM_ListAndReadEveryIndex)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace periscans

BENCHMARK_MAIN();
