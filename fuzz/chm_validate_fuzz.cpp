// libFuzzer target for the structural checks of .chm files. The checks must never crash or hang
// on any bytes, and what they let through must be safe for chmlib to open and walk: opening and
// listing an accepted file (decompressing nothing) must end normally.
//
//   build-fuzz/fuzz/chm_validate_fuzz -max_total_time=60 -timeout=5 CORPUS fuzz/corpus/chm
#include <unistd.h>

#include <chm_lib.h>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/chm.h"

namespace {

std::string TempPath() {
  const char* dir = ::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
  return std::string(dir) + "/periscans-chm-fuzz-" + std::to_string(::getpid()) + ".chm";
}

int CountEntry(chmFile* /*h*/, chmUnitInfo* /*ui*/, void* context) {
  ++*static_cast<long*>(context);
  return CHM_ENUMERATOR_CONTINUE;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  if (!periscans::ValidateChmImage(bytes).ok()) {
    return 0;
  }
  static const struct File {
    std::string path = TempPath();
    ~File() { std::remove(path.c_str()); }
  } file;
  std::FILE* f = std::fopen(file.path.c_str(), "wb");
  if (f == nullptr || std::fwrite(data, 1, size, f) != size) {
    std::abort();
  }
  std::fclose(f);
  if (!periscans::ValidateChmFile(file.path).ok()) {
    std::abort();  // the file and the bytes must give the same answer
  }
  if (chmFile* h = chm_open(file.path.c_str())) {
    long entries = 0;
    chm_enumerate(h, CHM_ENUMERATE_ALL, &CountEntry, &entries);
    chm_close(h);
  }
  return 0;
}
