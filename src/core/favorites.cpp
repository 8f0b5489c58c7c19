#include "core/favorites.h"

#include <fstream>
#include <map>
#include <utility>

#include "platform/codepage.h"
#include "platform/file_lock.h"
#include "platform/fs.h"

namespace periscans {
namespace {

// The smallest room a section and an item can take in the file: a section its count and the line
// end of its name, an item an empty title line and a link line end. Counts are checked against
// these before anything is allocated from them.
constexpr size_t kMinSectionBytes = 4 + 1;
constexpr size_t kMinItemBytes = 1 + 1;

constexpr std::string_view kLineEnd = "\r\n";
constexpr std::string_view kTitleEnd{"\r\n\0\r\n", 5};
constexpr std::string_view kEmptyTitleEnd{"\0\r\n", 3};

class Reader {
 public:
  explicit Reader(std::string_view data) : data_(data) {}

  size_t remaining() const { return data_.size() - pos_; }

  bool Int32(int32_t* out) {
    if (remaining() < 4) {
      return false;
    }
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) {
      v = (v << 8) | static_cast<unsigned char>(data_[pos_ + i]);
    }
    pos_ += 4;
    *out = static_cast<int32_t>(v);
    return true;
  }

  // One line: up to an LF, or a CR together with the byte after it; a NUL ends the text early.
  // False when the data ends before the line's end, which in this file means it was cut short.
  bool Line(std::string* out) {
    const size_t end = data_.find_first_of("\r\n", pos_);
    if (end == std::string_view::npos) {
      return false;
    }
    const size_t next = data_[end] == '\n' ? end + 1 : end + 2;
    if (next > data_.size()) {
      return false;
    }
    std::string_view text = data_.substr(pos_, end - pos_);
    text = text.substr(0, text.find('\0'));
    out->assign(text);
    pos_ = next;
    return true;
  }

 private:
  std::string_view data_;
  size_t pos_ = 0;
};

void PutInt32(std::string* out, int32_t value) {
  const auto v = static_cast<uint32_t>(value);
  for (int i = 0; i < 4; ++i) {
    out->push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
  }
}

bool SameItems(const std::vector<FavoritesSection>& a, const std::vector<FavoritesSection>& b) {
  if (a.size() != b.size()) {
    return false;
  }
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i].name != b[i].name || a[i].items.size() != b[i].items.size()) {
      return false;
    }
    for (size_t k = 0; k < a[i].items.size(); ++k) {
      if (a[i].items[k].title != b[i].items[k].title || a[i].items[k].link != b[i].items[k].link) {
        return false;
      }
    }
  }
  return true;
}

// An item as the merge knows it: its section's name and its title.
using ItemKey = std::pair<std::string, std::string>;

std::map<ItemKey, int> CountItems(const std::vector<FavoritesSection>& sections) {
  std::map<ItemKey, int> counts;
  for (const FavoritesSection& section : sections) {
    for (const FavoritesItem& item : section.items) {
      ++counts[{section.name, item.title}];
    }
  }
  return counts;
}

FavoritesSection* SectionNamed(std::vector<FavoritesSection>& sections, const std::string& name) {
  for (FavoritesSection& section : sections) {
    if (section.name == name) {
      return &section;
    }
  }
  return nullptr;
}

// Applies to `target` (what the file holds now) the deletions and additions that turned `before`
// into `after`.
void ApplyChanges(const std::vector<FavoritesSection>& before, const std::vector<FavoritesSection>& after,
                  std::vector<FavoritesSection>& target) {
  const std::map<ItemKey, int> had = CountItems(before);
  const std::map<ItemKey, int> has = CountItems(after);
  for (const auto& [key, count] : had) {
    const auto now = has.find(key);
    int gone = count - (now == has.end() ? 0 : now->second);
    FavoritesSection* section = gone > 0 ? SectionNamed(target, key.first) : nullptr;
    if (section == nullptr) {
      continue;
    }
    auto& items = section->items;
    for (auto it = items.begin(); it != items.end() && gone > 0;) {
      if (it->title == key.second) {
        it = items.erase(it);
        --gone;
      } else {
        ++it;
      }
    }
  }
  std::erase_if(target, [](const FavoritesSection& section) { return section.items.empty(); });
  std::map<ItemKey, int> added;
  for (const auto& [key, count] : has) {
    const auto then = had.find(key);
    const int more = count - (then == had.end() ? 0 : then->second);
    if (more > 0) {
      added[key] = more;
    }
  }
  for (const FavoritesSection& section : after) {
    for (const FavoritesItem& item : section.items) {
      const auto it = added.find({section.name, item.title});
      if (it == added.end() || it->second == 0) {
        continue;
      }
      --it->second;
      FavoritesSection* into = SectionNamed(target, section.name);
      if (into == nullptr) {
        into = &target.emplace_back(FavoritesSection{section.name, {}});
      }
      bool held = false;
      for (const FavoritesItem& existing : into->items) {
        held = held || existing.title == item.title;
      }
      if (!held) {
        FavoritesItem copy = item;
        copy.state = Plain;
        copy.rect = {};
        into->items.push_back(std::move(copy));
      }
    }
  }
}

}  // namespace

Status FavoritesStore::Parse(std::string_view bytes) {
  sections.clear();
  Reader in(bytes);
  int32_t sectionTotal = 0;
  if (!in.Int32(&sectionTotal) || sectionTotal == 0) {
    return Status::OK();
  }
  if (sectionTotal < 0) {
    return Status::Corrupt("negative number of sections");
  }
  if (static_cast<size_t>(sectionTotal) > in.remaining() / kMinSectionBytes) {
    return Status::Corrupt("more sections than the file can hold");
  }

  std::vector<FavoritesSection> parsed(static_cast<size_t>(sectionTotal));
  std::vector<size_t> itemCounts(parsed.size());
  for (size_t i = 0; i < parsed.size(); ++i) {
    int32_t count = 0;
    if (!in.Int32(&count) || !in.Line(&parsed[i].name)) {
      return Status::Corrupt("file ends in the section list");
    }
    if (count < 0) {
      return Status::Corrupt("negative number of items");
    }
    itemCounts[i] = static_cast<size_t>(count);
  }
  uint64_t itemTotal = 0;
  for (const size_t count : itemCounts) {
    itemTotal += count;
  }
  if (itemTotal > in.remaining() / kMinItemBytes) {
    return Status::Corrupt("more items than the file can hold");
  }

  for (size_t i = 0; i < parsed.size(); ++i) {
    // Grown item by item: memory follows what the file really holds, not what a count claims.
    auto& items = parsed[i].items;
    for (size_t n = 0; n < itemCounts[i]; ++n) {
      FavoritesItem& item = items.emplace_back();
      // Title lines until an empty one: the second joins the first after CR LF (the summary),
      // any later one is appended as it is.
      std::string line;
      for (int lineNo = 0;; ++lineNo) {
        if (!in.Line(&line)) {
          return Status::Corrupt("file ends inside an item");
        }
        if (line.empty()) {
          break;
        }
        if (lineNo == 1) {
          item.title += kLineEnd;
        }
        item.title += line;
      }
      if (!in.Line(&item.link)) {
        return Status::Corrupt("file ends inside an item");
      }
    }
  }
  sections = std::move(parsed);
  return Status::OK();
}

Status FavoritesStore::Load(const std::string& path, MissingFile missing) {
  sections.clear();
  baseline_.clear();
  loadFailed_ = false;
  copyKept_ = false;
  std::string bytes;
  Status read = ReadFile(path, &bytes);
  if (read.IsNotFound()) {
    if (missing == MissingFile::kCreate) {
      // Append mode creates the file without ever truncating one that appeared meanwhile.
      std::ofstream create(path, std::ios::binary | std::ios::app);
    }
    return Status::OK();
  }
  if (!read.ok()) {
    loadFailed_ = true;
    return read;
  }
  Status result = Parse(bytes);
  if (!result.ok()) {
    sections.clear();
    loadFailed_ = true;
    return result;
  }
  baseline_ = sections;
  return Status::OK();
}

namespace {

std::string Absolute(const std::string& path) {
  const std::string cwd = CurrentDirectory();
  return path.starts_with('/') || cwd.empty() ? path : cwd + "/" + path;
}

}  // namespace

std::string FavoritesSaveFailedText(const std::string& path, const Status& failure) {
  return "Избранное не удалось сохранить в файл " + Cp1251ToUtf8(Absolute(path)) + ": " + failure.message() +
         ". Прежний файл оставлен без изменений.";
}

Status FavoritesStore::LoadReportingDamage(const std::string& path, MessageReporter& reporter) {
  Status status = Load(path, MissingFile::kCreate);
  if (!status.IsCorrupt()) {
    return status;
  }
  std::string copy;
  if (!KeepNumberedCopy(path, &copy).ok()) {
    return status;
  }
  copyKept_ = true;
  reporter.Report("Файл избранного " + Cp1251ToUtf8(Absolute(path)) +
                      " повреждён и не может быть прочитан: избранное начато заново. Копия "
                      "повреждённого файла сохранена: " +
                      Cp1251ToUtf8(Absolute(copy)),
                  "Periscans", ReportIcon::kWarning);
  return status;
}

std::string FavoritesStore::Serialize() const {
  std::string out;
  PutInt32(&out, sectionCount());
  for (const auto& section : sections) {
    PutInt32(&out, static_cast<int32_t>(section.items.size()));
    out += section.name;
    out += kLineEnd;
  }
  for (const auto& section : sections) {
    for (const auto& item : section.items) {
      // An empty title must not start with a bare line end, or the link would be read as the
      // title's end mark and every later line would shift.
      if (item.title.empty()) {
        out += kEmptyTitleEnd;
      } else {
        out += item.title;
        out += kTitleEnd;
      }
      out += item.link;
      out += kLineEnd;
    }
  }
  return out;
}

bool FavoritesStore::modified() const {
  return !SameItems(sections, baseline_);
}

Status FavoritesStore::Save(const std::string& path) {
  const bool changed = modified();
  // A window that changed nothing leaves the file to the windows that did.
  if (!changed && !copyKept_) {
    return Status::OK();
  }
  // Held until the file is replaced: another window's save waits, then reads what this one wrote.
  const FileLock lock(path);
  FavoritesStore now;
  const Status read = now.Load(path, MissingFile::kLeave);
  std::vector<FavoritesSection> merged;
  if (read.ok()) {
    if (!changed) {
      // The damaged file has been replaced meanwhile by a readable one: nothing to add to it.
      copyKept_ = false;
      loadFailed_ = false;
      return Status::OK();
    }
    merged = std::move(now.sections);
    ApplyChanges(baseline_, sections, merged);
  } else {
    if (!copyKept_) {
      // The unreadable file may still be the user's only copy of their favourites.
      std::string copy;
      Status kept = KeepNumberedCopy(path, &copy);
      if (!kept.ok() && !kept.IsNotFound()) {
        return kept;
      }
    }
    merged = sections;
  }
  FavoritesStore result;
  result.sections = std::move(merged);
  Status written = WriteFileAtomic(path, result.Serialize());
  if (!written.ok()) {
    return written;
  }
  loadFailed_ = false;
  copyKept_ = false;
  baseline_ = sections;
  return Status::OK();
}

}  // namespace periscans
