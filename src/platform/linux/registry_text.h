#pragma once
// The REGEDIT4 text of the registry file, on a buffer: the model one operation of
// OpenFileRegistry works on, the parser that fills it and the writer that prints it. No file, no
// lock: linux/registry_file.cpp adds those. Not thread-safe per object; the functions keep no state.
#include <map>
#include <string>
#include <string_view>

#include "platform/registry.h"

namespace periscans {

// Orders key paths so that a key comes right before its subkeys: the separator sorts below every
// other byte.
struct RegistryKeyPathLess {
  bool operator()(const std::string& a, const std::string& b) const;
};

struct RegistryKey {
  std::string path;  // below HKEY_CURRENT_USER, as first spelled
  // Lower-cased name -> value; the name keeps the spelling of its first writer.
  std::map<std::string, RegNamedValue> values;
  bool operator==(const RegistryKey&) const = default;
};

// The whole registry in memory. A key exists when it is held here or when a key below it is (a
// file may name only "[...\\a\\b\\c]"): parents are never made up while a file is read, so that
// memory, time and the text written back all grow linearly with the text read.
struct RegistryHive {
  std::map<std::string, RegistryKey, RegistryKeyPathLess> keys;  // lower-cased path -> key

  // Adds the key alone (its parents exist through it); returns the key. A key held already keeps
  // its first spelling.
  RegistryKey& Add(std::string_view path);
  // Adds the key and every parent not held yet, as a new key is written out with its parents.
  RegistryKey& Create(std::string_view path);
  // The key held under `path` (any case), or nullptr.
  RegistryKey* Find(std::string_view path);
  bool HasSubkeys(std::string_view path) const;
  bool Exists(std::string_view path) { return Find(path) != nullptr || HasSubkeys(path); }
  bool operator==(const RegistryHive&) const = default;
};

// The limits Windows itself sets: a key path of at most 512 levels, each name at most 255
// characters. A deeper or longer key is not one the program or a registry export ever made.
inline constexpr size_t kMaxRegistryKeyDepth = 512;
inline constexpr size_t kMaxRegistryKeyNameLength = 255;

// A key path is one to kMaxRegistryKeyDepth non-empty names of at most kMaxRegistryKeyNameLength
// bytes separated by "\"; line breaks cannot be stored.
bool ValidRegistryKeyPath(std::string_view path);
// A value name may be empty (the default value) but holds no line break.
bool ValidRegistryValueName(std::string_view name);

// Reads REGEDIT4 text into `hive`, replacing what it held. Accepts what FormatRegistryText
// produces plus the usual hand edits (comment lines, CRLF line ends, blank lines, "\"-continued
// hex lists, upper-case hex). Anything else, a key outside the limits above, or a value cut off at
// the end of the text, returns false and leaves `hive` empty: guessing at a damaged file could
// store wrong settings. Time and memory grow linearly with the text.
bool ParseRegistryText(std::string_view text, RegistryHive* hive);

// The text of `hive`: header, then each key in RegistryKeyPathLess order with its values. What it
// returns parses back to an equal hive when every key path and value name is valid.
std::string FormatRegistryText(const RegistryHive& hive);

}  // namespace periscans
