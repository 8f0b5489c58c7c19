#include "core/catalogue.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <utility>

#include "platform/codepage.h"
#include "platform/fs.h"

namespace periscans {

namespace {

// Texts up to this size are addressed with 16-bit ends.
constexpr size_t kNarrowText = UINT16_MAX;

// The words a block of `slots` slots and `text` bytes of texts takes.
size_t BlockWords(size_t slots, size_t text) {
  const size_t endBytes = text <= kNarrowText ? sizeof(uint16_t) : sizeof(uint32_t);
  return (2 * slots * endBytes + slots + text + sizeof(uint32_t) - 1) / sizeof(uint32_t);
}

uint32_t Offset(size_t size) {
  if (size > UINT32_MAX) {
    throw std::length_error("article texts");
  }
  return static_cast<uint32_t>(size);
}

}  // namespace

ArticleSlots::ArticleSlots(const ArticleSlots& other) {
  const size_t words = BlockWords(other.stored_, other.TextSize());
  Allocate(other.stored_, other.TextSize());
  if (words > 0) {
    std::memcpy(block_.get(), other.block_.get(), words * sizeof(uint32_t));
  }
}

ArticleSlots& ArticleSlots::operator=(const ArticleSlots& other) {
  if (this != &other) {
    ArticleSlots copy(other);
    *this = std::move(copy);
  }
  return *this;
}

ArticleView ArticleSlots::at(size_t i) const {
  if (i >= size()) {
    throw std::out_of_range("article slot");
  }
  return (*this)[i];
}

StateRef ArticleSlots::Mark(size_t i) {
  if (i >= size()) {
    throw std::out_of_range("article slot");
  }
  if (i >= stored_) {
    Store(i + 2);
  }
  return StateRef(Marks() + i);
}

void ArticleSlots::ResetMarks() {
  for (size_t i = 0; i < stored_; ++i) {
    StateRef(Marks() + i) = Plain;
  }
}

void ArticleSlots::SetTitle(size_t i, std::string_view title) {
  Set(i, title, Link(i), State(i));
}

void ArticleSlots::SetLink(size_t i, std::string_view link) {
  Set(i, Title(i), link, State(i));
}

void ArticleSlots::Set(size_t i, std::string_view title, std::string_view link, int32_t state) {
  if (i >= size()) {
    throw std::out_of_range("article slot");
  }
  Rebuild(std::min<size_t>(std::max<size_t>(stored_, i + 2), kArticleSlots), i, title, link);
  SetState(i, state);
}

void ArticleSlots::Store(size_t count) {
  count = std::min<size_t>(count, kArticleSlots);
  if (stored_ < count) {
    Rebuild(count, kArticleSlots, {}, {});
  }
}

void ArticleSlots::Rebuild(size_t count, size_t i, std::string_view title, std::string_view link) {
  // The texts are gathered first: `title` and `link` may point into the current block.
  std::string text;
  std::vector<uint32_t> ends(2 * count);
  std::vector<uint8_t> marks(count, Plain);
  for (size_t k = 0; k < count; ++k) {
    text.append(k == i ? link : Link(k));
    ends[2 * k] = Offset(text.size());
    text.append(k == i ? title : Title(k));
    ends[2 * k + 1] = Offset(text.size());
    marks[k] = static_cast<uint8_t>(State(k));
  }
  ArticleSlots slots{Unallocated{}};
  slots.Allocate(count, text.size());
  for (size_t k = 0; k < ends.size(); ++k) {
    slots.SetEnd(k, ends[k]);
  }
  std::memcpy(slots.Marks(), marks.data(), marks.size());
  std::memcpy(slots.TextArea(), text.data(), text.size());
  *this = std::move(slots);
}

void ArticleSlots::AssignPacked(const uint32_t* ends, size_t count, std::string_view text, SlotArena* arena) {
  count = std::min<size_t>(count, kArticleSlots);
  const auto titleEmpty = [ends](size_t k) { return ends[2 * k + 1] == ends[2 * k]; };
  size_t mark = 0;  // the end mark: the first slot without a title
  while (mark < count && !titleEmpty(mark)) {
    ++mark;
  }
  // The end mark and a spare slot after it, and never a title in the last stored slot.
  size_t want = std::max(count, mark + 2);
  if (want == count && count > 0 && !titleEmpty(count - 1)) {
    ++want;
  }
  want = std::min<size_t>(want, kArticleSlots);
  const uint32_t used = count == 0 ? 0 : ends[2 * count - 1];
  if (used > text.size()) {
    throw std::length_error("article texts");
  }
  Offset(text.size());
  ArticleSlots slots{Unallocated{}};
  slots.Allocate(want, used, arena);
  if (slots.narrow_) {
    auto* to = reinterpret_cast<uint16_t*>(slots.block_.get());
    std::copy(ends, ends + 2 * count, to);  // each at most `used`, which fits
    std::fill(to + 2 * count, to + 2 * want, static_cast<uint16_t>(used));
  } else {
    uint32_t* to = slots.block_.get();
    std::memcpy(to, ends, 2 * count * sizeof(uint32_t));
    std::fill(to + 2 * count, to + 2 * want, used);
  }
  std::memset(slots.Marks(), Plain, want);
  std::memcpy(slots.TextArea(), text.data(), used);
  *this = std::move(slots);
}

void ArticleSlots::Allocate(size_t count, size_t text, SlotArena* arena) {
  const size_t words = BlockWords(count, text);
  narrow_ = text <= kNarrowText;
  block_ = arena != nullptr ? arena->Take(words) : nullptr;
  if (block_ == nullptr) {
    // Not zero-filled: every byte is written by the caller.
    const std::shared_ptr<uint32_t[]> own = std::make_shared_for_overwrite<uint32_t[]>(words);
    block_ = std::shared_ptr<uint32_t>(own, own.get());
  }
  stored_ = static_cast<uint32_t>(count);
}

SlotArena::~SlotArena() {
  ReleaseUnusedTail(piece_, used_);
}

std::shared_ptr<uint32_t> SlotArena::Take(size_t words) {
  // A block of more than an eighth of a large piece is left to the allocator, so that less than
  // that is left unused when a piece is given up. The first piece is small when the block fits,
  // for the many collections of a few issues; the next ones are a large page each.
  constexpr size_t kFirstPiece = size_t{64} << 10;
  const size_t bytes = words * sizeof(uint32_t);
  if (words == 0 || bytes > kLargeBlockSize / 8) {
    return nullptr;
  }
  if (piece_.data == nullptr || piece_.size - used_ < bytes) {
    // The unused end of a full piece (less than one block) stays with it: giving it back would
    // split the piece's large page into small ones, and on virtual machines the first touch of
    // each of those afterwards costs a few microseconds, which a walk of the catalogue then pays
    // once per small page. Only the last piece's end, which may be most of it, is given back.
    LargeBlock piece =
        MapLargeBlock(pieces_ == 0 && bytes <= kFirstPiece / 8 ? kFirstPiece : kLargeBlockSize);
    if (piece.data == nullptr) {
      return nullptr;
    }
    piece_ = std::move(piece);
    used_ = 0;
    ++pieces_;
  }
  auto* at = reinterpret_cast<uint32_t*>(piece_.data.get() + used_);
  used_ += bytes;
  return {piece_.data, at};
}

int IssueRecord::ArticleCount() const {
  const size_t stored = articles.stored();
  for (size_t i = 0; i < stored; ++i) {
    if (articles.Title(i).empty()) {
      return static_cast<int>(i);
    }
  }
  return kArticleSlots;
}

int IssueRecord::WalkCount() const {
  const int n = ArticleCount();
  return n < kArticleSlots ? n + 1 : kArticleSlots;
}

void Catalogue::Free() {
  issues.clear();
  folderNames.clear();
  folderDiskNames.clear();
  displayNames.clear();
}

void Catalogue::ResetStates() {
  for (auto& issue : issues) {
    issue.articles.ResetMarks();
  }
}

std::string Catalogue::FolderPath(int i) const {
  const std::string& name = folderNames.at(i);
  const auto k = static_cast<size_t>(i);
  // The name on disk, when it has an exact Windows-1251 form, reaches its own folder where the
  // lower-cased name would reach a sibling that differs in letter case only.
  if (folderDiskNames.size() == folderNames.size()) {
    const std::string& disk = folderDiskNames[k];
    // Most names are ASCII, the same on both sides: no converter for them.
    if (std::all_of(disk.begin(), disk.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
      return PatternWith(pattern, disk);
    }
    if (FitsCp1251(disk)) {
      return PatternWith(pattern, Utf8ToCp1251(disk));
    }
  }
  return PatternWith(pattern, name);
}

namespace {

template <typename T>
void Reorder(std::vector<T>& items, const std::vector<uint32_t>& order) {
  std::vector<T> reordered;
  reordered.reserve(items.size());
  for (const uint32_t from : order) {
    reordered.push_back(std::move(items.at(from)));
  }
  items = std::move(reordered);
}

}  // namespace

void ReorderFolders(Catalogue& cat, const std::vector<uint32_t>& order) {
  const bool withDisk = cat.folderDiskNames.size() == cat.folderNames.size();
  Reorder(cat.folderNames, order);
  if (withDisk) {
    Reorder(cat.folderDiskNames, order);
  } else {
    cat.folderDiskNames.clear();
  }
}

}  // namespace periscans
