/*
 * Stands in for the platform services by keeping their state in memory and recording the calls
 * made. The registry is one flat map keyed by lower-cased full path; the tree exists only through
 * comparing parents, which relies on CreateKey storing every ancestor. Single writes go through
 * the batch write, so both share its count and its failure switches. The prompt, clipboard,
 * opener, reporter and unpacker note their arguments and answer as the test has set them up.
 */
#include "platform/fake/fakes.h"

#include <algorithm>

#include "platform/ascii.h"

namespace periscans {
namespace {

// "a\b\c" gives "a\b"; a key with no backslash gives the empty string.
std::string Parent(const std::string& lowerKey) {
  const auto pos = lowerKey.rfind('\\');
  return pos == std::string::npos ? std::string() : lowerKey.substr(0, pos);
}

}  // namespace

Status FakeRegistry::OpenKey(std::string_view key) {
  if (failKeys) {
    return Status::IOError("access denied");
  }
  return keys_.count(LowerAsciiString(key)) ? Status::OK() : Status::NotFound();
}

Status FakeRegistry::CreateKey(std::string_view key) {
  if (failKeys) {
    return Status::IOError("access denied");
  }
  // Stores the key, then each ancestor: "A\B\C", "A\B", "A".
  std::string path(key);
  while (!path.empty()) {
    auto& k = keys_[LowerAsciiString(path)];
    // An empty name means the look-up has just inserted the key; one that was there keeps its
    // first spelling.
    if (k.name.empty()) {
      k.name = path;
    }
    const auto pos = path.rfind('\\');
    if (pos == std::string::npos) {
      break;
    }
    path.resize(pos);
  }
  return Status::OK();
}

Status FakeRegistry::QueryValue(std::string_view key, std::string_view name, size_t buffer_size,
                                RegValue* out) {
  if (failKeys) {
    return Status::IOError("access denied");
  }
  auto it = keys_.find(LowerAsciiString(key));
  if (it == keys_.end()) {
    return Status::NotFound();
  }
  auto v = it->second.values.find(LowerAsciiString(name));
  if (v == it->second.values.end()) {
    return Status::NotFound();
  }
  // Checked before the copy, so `out` is left untouched when the buffer is too small.
  if (RegValueBufferSize(v->second.second) > buffer_size) {
    return Status::BufferTooSmall();
  }
  *out = v->second.second;
  return Status::OK();
}

Status FakeRegistry::SetValue(std::string_view key, std::string_view name, const RegValue& value) {
  return SetValues(key, {RegNamedValue{std::string(name), value}});
}

Status FakeRegistry::SetValues(std::string_view key, const std::vector<RegNamedValue>& values) {
  ++writeCount;
  if (failAllWrites || failKeys) {
    return Status::IOError("write refused");
  }
  // Every name is checked before anything is stored, so a refused batch leaves neither values nor
  // a new key behind.
  for (const RegNamedValue& v : values) {
    if (failingValues.count(LowerAsciiString(v.name)) || failingValues.count(v.name)) {
      return Status::IOError("write refused");
    }
  }
  // Must come before the look-up below, which by itself would insert a key with no name and no
  // ancestors. It cannot fail here, as failKeys has been ruled out above.
  CreateKey(key);
  Key& k = keys_[LowerAsciiString(key)];
  for (const RegNamedValue& v : values) {
    // Replaces the spelling along with the data: "Size" written over "size" leaves one value,
    // listed as "Size". Of duplicates in a batch the last one stays.
    k.values[LowerAsciiString(v.name)] = {v.name, v.value};
  }
  return Status::OK();
}

// A key that cannot be read gives its status to every query. Otherwise each query gets its own,
// and the call returns OK even when some values are missing.
Status FakeRegistry::QueryValues(std::string_view key, std::vector<RegQuery>* queries) {
  Status keyStatus = failKeys ? Status::IOError("access denied") : Status::OK();
  if (keyStatus.ok() && !keys_.count(LowerAsciiString(key))) {
    keyStatus = Status::NotFound();
  }
  for (RegQuery& q : *queries) {
    q.status = keyStatus.ok() ? QueryValue(key, q.name, q.bufferSize, &q.value) : keyStatus;
  }
  return keyStatus;
}

Status FakeRegistry::DeleteValue(std::string_view key, std::string_view name) {
  auto it = keys_.find(LowerAsciiString(key));
  if (it == keys_.end()) {
    return Status::NotFound();
  }
  return it->second.values.erase(LowerAsciiString(name)) ? Status::OK() : Status::NotFound();
}

Status FakeRegistry::DeleteKey(std::string_view key) {
  const std::string lower = LowerAsciiString(key);
  if (!keys_.count(lower)) {
    return Status::NotFound();
  }
  // Looking at direct children is enough, since a deeper key is stored together with the ancestors
  // between.
  for (const auto& [path, k] : keys_) {
    if (Parent(path) == lower) {
      return Status::InvalidArgument("key has subkeys");
    }
  }
  keys_.erase(lower);
  return Status::OK();
}

Status FakeRegistry::ListKey(std::string_view key, std::vector<std::string>* subkeys,
                             std::vector<std::string>* values) {
  const std::string lower = LowerAsciiString(key);
  auto it = keys_.find(lower);
  if (it == keys_.end()) {
    return Status::NotFound();
  }
  if (subkeys) {
    subkeys->clear();
    for (const auto& [path, k] : keys_) {
      if (Parent(path) == lower) {
        // Takes the last component as first spelled: "Soft\App" gives "App". The order is that of
        // the lower-cased paths.
        subkeys->push_back(k.name.substr(k.name.rfind('\\') + 1));
      }
    }
  }
  if (values) {
    values->clear();
    for (const auto& [lowerName, v] : it->second.values) {
      values->push_back(v.first);
    }
  }
  return Status::OK();
}

// Takes no notice of failKeys or buffer sizes, so a test can inspect what is stored while failures
// are switched on.
std::optional<RegValue> FakeRegistry::Get(std::string_view key, std::string_view name) const {
  auto it = keys_.find(LowerAsciiString(key));
  if (it == keys_.end()) {
    return std::nullopt;
  }
  auto v = it->second.values.find(LowerAsciiString(name));
  if (v == it->second.values.end()) {
    return std::nullopt;
  }
  return v->second.second;
}

bool RecordingOpener::Open(const std::string& location) {
  std::lock_guard<std::mutex> lock(mu_);
  opened_.push_back(location);
  return result;
}

// Returns a copy made under the lock, so the caller can go through it while another thread is
// still opening.
std::vector<std::string> RecordingOpener::opened() const {
  std::lock_guard<std::mutex> lock(mu_);
  return opened_;
}

std::optional<std::string> ScriptedFolderPrompt::ChooseFolder(const std::string& title,
                                                              const std::string& startFolder) {
  titles.push_back(title);
  startFolders.push_back(startFolder);
  // A queued nullopt is used up as one cancelled prompt, whereas an empty queue goes on
  // cancelling.
  if (answers.empty()) {
    return std::nullopt;
  }
  auto answer = answers.front();
  answers.pop_front();
  return answer;
}

bool RecordingClipboard::SetText(const std::string& text) {
  // A refused text is not recorded.
  if (fail) {
    return false;
  }
  texts.push_back(text);
  return true;
}

void RecordingReporter::Report(const std::string& text, const std::string& caption, ReportIcon icon) {
  entries.push_back({text, caption, icon});
}

Status FakeChmUnpacker::Unpack(const std::string& chm_path, const std::string& dest_dir) {
  calls.emplace_back(chm_path, dest_dir);
  // The call is recorded before `action` runs, so it counts even when that fails; the test for an
  // unset `action` matters because calling an empty std::function throws.
  return action ? action(chm_path, dest_dir) : Status::OK();
}

}  // namespace periscans
