// libFuzzer target for the registry file's text. Each input is parsed as the registry file would
// be; what parses must print as text that parses back to the same registry, and printing that
// again must give the same text. What does not parse must leave nothing behind.
//
//   build-fuzz/fuzz/registry_fuzz -max_total_time=60 -dict=fuzz/registry.dict CORPUS fuzz/corpus/registry
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/linux/registry_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  periscans::RegistryHive hive;
  if (!periscans::ParseRegistryText(input, &hive)) {
    if (!hive.keys.empty()) {
      std::abort();  // an unreadable text must read as empty
    }
    return 0;
  }
  for (const auto& [lower, key] : hive.keys) {
    if (!periscans::ValidRegistryKeyPath(key.path) || hive.Find(key.path) != &key) {
      std::abort();  // every key read is one a write would accept, found under its own spelling
    }
    for (const auto& [lowerName, value] : key.values) {
      if (!periscans::ValidRegistryValueName(value.name)) {
        std::abort();
      }
    }
  }
  const std::string text = periscans::FormatRegistryText(hive);
  periscans::RegistryHive again;
  if (!periscans::ParseRegistryText(text, &again) || again != hive) {
    std::abort();  // the written text must read back as what was read
  }
  if (periscans::FormatRegistryText(again) != text) {
    std::abort();
  }
  return 0;
}
