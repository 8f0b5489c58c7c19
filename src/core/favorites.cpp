#include "core/favorites.h"

#include <fstream>

#include "platform/codepage.h"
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
  loadFailed_ = false;
  fileMatches_ = false;
  copyKept_ = false;
  std::string bytes;
  Status read = ReadFile(path, &bytes);
  if (read.IsNotFound()) {
    if (missing == MissingFile::kCreate) {
      // Append mode creates the file without ever truncating one that appeared meanwhile.
      std::ofstream create(path, std::ios::binary | std::ios::app);
    }
    fileMatches_ = true;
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
  fileMatches_ = true;
  return Status::OK();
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
  const std::string cwd = CurrentDirectory();
  const auto absolute = [&cwd](const std::string& p) {
    return p.starts_with('/') || cwd.empty() ? p : cwd + "/" + p;
  };
  reporter.Report("Файл избранного " + Cp1251ToUtf8(absolute(path)) +
                      " повреждён и не может быть прочитан: избранное начато заново. Копия "
                      "повреждённого файла сохранена: " +
                      Cp1251ToUtf8(absolute(copy)),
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

Status FavoritesStore::Save(const std::string& path) {
  if (sections.empty() && !fileMatches_ && !copyKept_) {
    return Status::OK();
  }
  if (loadFailed_ && !copyKept_) {
    // The unreadable file may still be the user's only copy of their favourites.
    std::string copy;
    Status kept = KeepNumberedCopy(path, &copy);
    if (!kept.ok() && !kept.IsNotFound()) {
      return kept;
    }
  }
  Status written = WriteFileAtomic(path, Serialize());
  if (!written.ok()) {
    return written;
  }
  loadFailed_ = false;
  copyKept_ = false;
  fileMatches_ = true;
  return Status::OK();
}

}  // namespace periscans
