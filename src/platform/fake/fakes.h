#pragma once
// Test doubles for the platform services. Not thread-safe; single-threaded tests only, except
// RecordingOpener, which tolerates calls from a worker thread.
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/chm.h"
#include "platform/clipboard.h"
#include "platform/desktop.h"
#include "platform/folder_prompt.h"
#include "platform/registry.h"
#include "platform/reports.h"

namespace periscans {

// The registry in memory, with the same rules as the file store (case-insensitive names, buffer
// sizes, subkeys block DeleteKey). Writes can be made to fail.
class FakeRegistry : public RegistryStore {
 public:
  Status OpenKey(std::string_view key) override;
  Status CreateKey(std::string_view key) override;
  Status QueryValue(std::string_view key, std::string_view name, size_t buffer_size, RegValue* out) override;
  Status SetValue(std::string_view key, std::string_view name, const RegValue& value) override;
  Status SetValues(std::string_view key, const std::vector<RegNamedValue>& values) override;
  Status QueryValues(std::string_view key, std::vector<RegQuery>* queries) override;
  Status DeleteValue(std::string_view key, std::string_view name) override;
  Status DeleteKey(std::string_view key) override;
  Status ListKey(std::string_view key, std::vector<std::string>* subkeys,
                 std::vector<std::string>* values) override;

  // Every SetValue and SetValues fails with IOError.
  bool failAllWrites = false;
  // SetValue of these value names (compared case-insensitively) fails with IOError, and so does a
  // SetValues that holds one of them (writing nothing: it is one transaction).
  std::set<std::string> failingValues;
  // CreateKey and OpenKey fail (as with no access to the key).
  bool failKeys = false;
  // Number of SetValue and SetValues calls made (transactions), successful or not.
  int writeCount = 0;

  // Direct look-up for assertions: the value, or nullopt.
  std::optional<RegValue> Get(std::string_view key, std::string_view name) const;

 private:
  struct Key {
    std::string name;                                                // as first created
    std::map<std::string, std::pair<std::string, RegValue>> values;  // lower name -> (name, value)
  };
  std::map<std::string, Key> keys_;  // lower-cased full path -> key
};

class RecordingOpener : public DesktopOpener {
 public:
  bool Open(const std::string& location) override;
  std::vector<std::string> opened() const;
  bool result = true;

 private:
  mutable std::mutex mu_;
  std::vector<std::string> opened_;
};

// Answers each prompt with the next scripted answer (nullopt = cancel); cancels when none is left.
class ScriptedFolderPrompt : public FolderPrompt {
 public:
  std::optional<std::string> ChooseFolder(const std::string& title,
                                          const std::string& startFolder = {}) override;
  std::deque<std::optional<std::string>> answers;
  std::vector<std::string> titles;        // one per prompt shown
  std::vector<std::string> startFolders;  // one per prompt shown
};

class RecordingClipboard : public Clipboard {
 public:
  bool SetText(const std::string& text) override;
  bool fail = false;
  std::vector<std::string> texts;
};

class RecordingReporter : public MessageReporter {
 public:
  struct Entry {
    std::string text, caption;
    ReportIcon icon;
  };
  void Report(const std::string& text, const std::string& caption, ReportIcon icon) override;
  std::vector<Entry> entries;
};

// Records the calls and runs `action` (when set) instead of unpacking.
class FakeChmUnpacker : public ChmUnpacker {
 public:
  Status Unpack(const std::string& chm_path, const std::string& dest_dir) override;
  std::function<Status(const std::string&, const std::string&)> action;
  std::vector<std::pair<std::string, std::string>> calls;
};

}  // namespace periscans
