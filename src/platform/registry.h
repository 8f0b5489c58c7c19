#pragma once
// The per-user registry: keys below HKEY_CURRENT_USER with backslash paths
// ("Software\Periscans\Foliant\Settings"), typed values holding exact bytes. Key and value names
// compare case-insensitively (ASCII). Implementations: the REGEDIT4 text file of OpenFileRegistry
// (linux/registry_file.cpp, its text in linux/registry_text.cpp) and FakeRegistry (memory, for tests).
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/status.h"

namespace periscans {

enum class RegType : uint32_t { kSz = 1, kBinary = 3, kDword = 4, kMultiSz = 7 };

struct RegValue {
  RegType type = RegType::kSz;
  std::string data;  // exact bytes; a DWORD is 4 bytes little-endian

  static RegValue Sz(std::string_view text) { return {RegType::kSz, std::string(text)}; }
  static RegValue MultiSz(std::string_view bytes) { return {RegType::kMultiSz, std::string(bytes)}; }
  static RegValue Binary(std::string_view bytes) { return {RegType::kBinary, std::string(bytes)}; }
  static RegValue Dword(uint32_t v);
  // The value as a DWORD; false when it is not a 4-byte DWORD.
  bool AsDword(uint32_t* out) const;
  bool operator==(const RegValue&) const = default;
};

// One value of a group written together (RegistryStore::SetValues).
struct RegNamedValue {
  std::string name;
  RegValue value;
  bool operator==(const RegNamedValue&) const = default;
};

// One value of a group read together (RegistryStore::QueryValues): `name` and `bufferSize` in,
// `status` and `value` out, with the meaning QueryValue gives them.
struct RegQuery {
  std::string name;
  size_t bufferSize = 0;
  Status status;
  RegValue value;
};

// Space a value needs in a reader's buffer: its bytes, plus one for the terminating zero that a
// reader of REG_SZ / REG_MULTI_SZ adds when the stored bytes do not already end in one.
size_t RegValueBufferSize(const RegValue& value);

class RegistryStore {
 public:
  virtual ~RegistryStore() = default;

  // OK when the key exists, NotFound otherwise ("open").
  virtual Status OpenKey(std::string_view key) = 0;
  // Creates the key and its missing parents; OK when it exists afterwards.
  virtual Status CreateKey(std::string_view key) = 0;
  // Reads a value. NotFound when the key or value is missing; BufferTooSmall when
  // RegValueBufferSize(value) > buffer_size (the value is then not returned).
  virtual Status QueryValue(std::string_view key, std::string_view name, size_t buffer_size,
                            RegValue* out) = 0;
  // Writes a value, creating the key when missing. One transaction per call.
  virtual Status SetValue(std::string_view key, std::string_view name, const RegValue& value) = 0;
  // Writes several values of one key, creating the key when missing, as one transaction: a reader
  // sees all of them or none, and when the call fails none was written.
  virtual Status SetValues(std::string_view key, const std::vector<RegNamedValue>& values) = 0;
  // Reads several values of one key from one state of the store, so that a group written by
  // SetValues (here or in another process) is never seen half old, half new. Each query's status
  // is what QueryValue would return for it. Returns NotFound when the key is missing, or the
  // error that kept the store from being read (then every query holds that error).
  virtual Status QueryValues(std::string_view key, std::vector<RegQuery>* queries) = 0;
  // NotFound when the key or value is missing.
  virtual Status DeleteValue(std::string_view key, std::string_view name) = 0;
  // Deletes a key with its values; fails (InvalidArgument) while the key has subkeys, NotFound
  // when it does not exist.
  virtual Status DeleteKey(std::string_view key) = 0;
  // Names of the direct subkeys and of the values of a key (for tools and tests).
  virtual Status ListKey(std::string_view key, std::vector<std::string>* subkeys,
                         std::vector<std::string>* values) = 0;
};

// The registry of this user: $PERISCANS_REGISTRY, else
// ${XDG_CONFIG_HOME:-$HOME/.config}/Periscans/registry.reg.
std::string DefaultRegistryPath();
// Told that a damaged registry file (`file`) was replaced and where its copy (`copy`) is kept.
// Called on the thread that wrote, after the store's lock is released, once for each damaged file
// set aside.
using RegistryDamageObserver = std::function<void(const std::string& file, const std::string& copy)>;

// A store over the REGEDIT4 file at `path`; nothing is read or created until the first operation.
// Every operation reads the file afresh (shared flock on "<path>.lock"); every write is one
// transaction under an exclusive lock: re-read, change, write a temporary file, fsync, rename. A
// `path` that is a symbolic link keeps being one (its target is replaced); an existing file keeps
// its permissions; temporary files of writers that were killed are removed. The folder of `path`
// is created on the first write.
//
// A file that cannot be parsed, that holds a key deeper than 512 levels or a key name longer than
// 255 bytes, that ends inside a value, or that is larger than 64 MiB reads as empty. The first
// write then keeps it under the first free name of "<path>.bad", "<path>.bad.1", ... before
// replacing it, and tells `observer` (optional). Reading, writing and memory grow linearly with
// the file. Writes refuse (InvalidArgument) key paths outside those limits, with empty names, and
// names holding line breaks. Safe to use from several threads and processes at once.
std::unique_ptr<RegistryStore> OpenFileRegistry(const std::string& path,
                                                RegistryDamageObserver observer = {});

}  // namespace periscans
