#include "core/text_index.h"

#include <unistd.h>

#include <utility>

namespace periscans {

struct TextIndexBuilder::State {
  TextIndexResult result;
};

std::string TextIndexPath(const CacheFolder& cache, const std::string& realDir) {
  (void)realDir;
  return cache.NativePath() + "/text-index.bin";
}

TextIndex::Probe TextIndex::MakeProbe(const SearchQuery& /*query*/) {
  return {};
}

TextIndex::Verdict TextIndex::Check(const FileStamp& /*stamp*/, const Probe& /*probe*/) const {
  return Verdict::kNotIndexed;
}

TextIndex::~TextIndex() {
  if (fd_ >= 0) {
    ::close(fd_);
  }
}

std::shared_ptr<const TextIndex> LoadTextIndex(const std::string& /*path*/, const std::string& /*realDir*/,
                                               std::string* reason) {
  *reason = "no text index yet";
  return nullptr;
}

TextIndexBuilder::TextIndexBuilder(std::string /*path*/, std::string /*realDir*/)
    : state_(std::make_unique<State>()) {}
TextIndexBuilder::~TextIndexBuilder() = default;

bool TextIndexBuilder::Add(const Catalogue& /*cat*/, const std::atomic<bool>& /*cancel*/,
                           const TextIndexProgressFn& /*progress*/, int /*threads*/) {
  return true;
}

TextIndexResult TextIndexBuilder::Finish(const std::atomic<bool>& /*cancel*/) {
  return state_->result;
}

const TextIndexResult& TextIndexBuilder::result() const {
  return state_->result;
}

TextIndexResult BuildTextIndex(const Catalogue& cat, const std::string& path, const std::string& realDir,
                               const std::atomic<bool>& cancel, const TextIndexProgressFn& progress,
                               int threads) {
  TextIndexBuilder builder(path, realDir);
  if (!builder.result().ok()) {
    return builder.result();
  }
  builder.Add(cat, cancel, progress, threads);
  return builder.Finish(cancel);
}

}  // namespace periscans
