// Feeds arbitrary bytes to the favourites loader through a real file. When Load accepts the bytes,
// what Save would write must load back to the same store and serialise to the same bytes.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "core/favorites.h"

namespace {

// In memory when the system has a tmpfs there: a disk-backed file costs most of each run.
std::string TempPath(const char* suffix) {
  const char* dir = ::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
  return std::string(dir) + "/periscans-favorites-fuzz-" + std::to_string(::getpid()) + suffix;
}

void WriteBytes(const std::string& path, const uint8_t* data, size_t size) {
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

bool SameStore(const periscans::FavoritesStore& a, const periscans::FavoritesStore& b) {
  if (a.sections.size() != b.sections.size()) return false;
  for (size_t i = 0; i < a.sections.size(); ++i) {
    const auto& x = a.sections[i];
    const auto& y = b.sections[i];
    if (x.name != y.name || x.items.size() != y.items.size()) return false;
    for (size_t j = 0; j < x.items.size(); ++j) {
      if (x.items[j].title != y.items[j].title || x.items[j].link != y.items[j].link) return false;
      if (x.items[j].state != periscans::Plain) return false;
    }
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Removed when the fuzzer exits normally.
  static const struct Files {
    std::string input = TempPath(".in"), again = TempPath(".again");
    ~Files() {
      std::remove(input.c_str());
      std::remove(again.c_str());
    }
  } files;
  const std::string& input = files.input;
  const std::string& again = files.again;
  WriteBytes(input, data, size);

  periscans::FavoritesStore store;
  const periscans::Status loaded = store.Load(input, periscans::FavoritesStore::MissingFile::kLeave);
  if (!loaded.ok()) {
    if (!store.sections.empty() || !store.loadFailed()) std::abort();  // all or nothing
    return 0;
  }
  const std::string bytes = store.Serialize();
  WriteBytes(again, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  periscans::FavoritesStore reread;
  if (!reread.Load(again, periscans::FavoritesStore::MissingFile::kLeave).ok()) std::abort();
  if (!SameStore(store, reread) || reread.Serialize() != bytes) std::abort();
  return 0;
}
