// libFuzzer target for the registry file reader. Each input becomes the registry file; every key
// reachable from the keys the input names is listed and every value queried. When the file reads,
// one write is made and everything read before must read the same afterwards (the writer's text
// parses back to the same registry); when it does not read, the write must keep it as ".bad".
//
//   build-fuzz/fuzz/registry_fuzz -max_total_time=60 -dict=fuzz/registry.dict CORPUS fuzz/corpus/registry
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/fs.h"
#include "platform/registry.h"

namespace {

using periscans::RegistryStore;
using periscans::RegValue;

constexpr std::string_view kRootPrefix = "[HKEY_CURRENT_USER\\";
constexpr const char* kCheckKey = "FuzzCheck";

const std::string& WorkDir() {
  static const std::string dir = [] {
    // tmpfs keeps the fsyncs of the write path cheap.
    std::string tmpl = access("/dev/shm", W_OK) == 0 ? "/dev/shm/regfuzz-XXXXXX" : "/tmp/regfuzz-XXXXXX";
    if (mkdtemp(tmpl.data()) == nullptr) {
      abort();
    }
    return tmpl;
  }();
  return dir;
}

// Top-level key names mentioned by header lines; lower-cased and upper-cased spellings are tried
// too so that the case-insensitive look-up is exercised.
std::vector<std::string> TopLevelNames(std::string_view text) {
  std::vector<std::string> names;
  size_t pos = 0;
  while (pos < text.size() && names.size() < 64) {
    const size_t found = text.find(kRootPrefix, pos);
    if (found == std::string_view::npos) {
      break;
    }
    const size_t start = found + kRootPrefix.size();
    const size_t end = text.find_first_of("\\]\n", start);
    names.emplace_back(
        text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    pos = start;
  }
  const size_t n = names.size();
  for (size_t i = 0; i < n; ++i) {
    std::string upper = names[i];
    for (char& c : upper) {
      if (c >= 'a' && c <= 'z') {
        c = static_cast<char>(c - 'a' + 'A');
      }
    }
    names.push_back(upper);
  }
  return names;
}

using Snapshot = std::map<std::string, std::vector<std::pair<std::string, RegValue>>>;

void Walk(RegistryStore& reg, const std::string& key, int depth, Snapshot* out) {
  std::vector<std::string> subkeys;
  std::vector<std::string> values;
  if (depth > 512 || !reg.ListKey(key, &subkeys, &values).ok()) {
    return;
  }
  if (!reg.OpenKey(key).ok()) {
    abort();  // a listed key must open
  }
  auto& entry = (*out)[key];
  entry.clear();
  for (const std::string& name : values) {
    RegValue v;
    if (!reg.QueryValue(key, name, SIZE_MAX, &v).ok()) {
      abort();  // a listed value must read
    }
    const size_t need = periscans::RegValueBufferSize(v);
    RegValue small;
    if (need > 0 && !reg.QueryValue(key, name, need - 1, &small).IsBufferTooSmall()) {
      abort();
    }
    entry.emplace_back(name, v);
  }
  for (const std::string& sub : subkeys) {
    std::string child = key;
    child.append("\\").append(sub);
    Walk(reg, child, depth + 1, out);
  }
}

Snapshot ReadAll(RegistryStore& reg, const std::vector<std::string>& roots) {
  Snapshot snap;
  for (const std::string& root : roots) {
    Walk(reg, root, 0, &snap);
  }
  return snap;
}

// Keys are found under several spellings; compare by their lower-cased form, leaving out the
// key the check writes to.
std::map<std::string, std::vector<std::pair<std::string, RegValue>>> Normalise(const Snapshot& snap) {
  std::map<std::string, std::vector<std::pair<std::string, RegValue>>> out;
  for (const auto& [key, values] : snap) {
    std::string lower = key;
    for (char& c : lower) {
      if (c >= 'A' && c <= 'Z') {
        c = static_cast<char>(c - 'A' + 'a');
      }
    }
    if (lower == "fuzzcheck") {
      continue;
    }
    out[lower] = values;
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = WorkDir() + "/registry.reg";
  const std::string bad = path + ".bad";
  unlink(bad.c_str());
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) {
    abort();
  }
  if (size > 0 && std::fwrite(data, 1, size, f) != size) {
    abort();
  }
  std::fclose(f);

  auto reg = periscans::OpenFileRegistry(path);
  const std::vector<std::string> roots = TopLevelNames(input);
  const Snapshot before = ReadAll(*reg, roots);

  if (!reg->SetValue(kCheckKey, "v", RegValue::Dword(1)).ok()) {
    abort();
  }
  std::string kept;
  const bool keptBad = periscans::ReadNativeFile(bad, &kept).ok();
  if (keptBad && kept != input) {
    abort();  // the unreadable file must be kept byte for byte
  }
  const Snapshot after = ReadAll(*reg, roots);
  if (keptBad) {
    if (!Normalise(before).empty()) {
      abort();  // a file kept as unreadable must have read as empty
    }
  } else if (Normalise(before) != Normalise(after)) {
    abort();  // the written text must read back as what was read
  }
  unlink(path.c_str());
  return 0;
}
