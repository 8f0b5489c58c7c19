#pragma once
// The in-memory catalogue: issues found in the working directory, each with up to 100 article
// lines from its contents page. Built and freed on the GUI thread; a full-text search may write
// the search marks (the slots' states, `hasHits`) from its worker while the GUI paints them, which
// is why every access to those is a single relaxed one. Nothing else may change while a search
// runs.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/types.h"
#include "platform/memory.h"

namespace periscans {

enum ArticleState : int32_t { Plain = 0, Found = 1, Selected = 2 };

struct Rect {
  int32_t left = 0, top = 0, right = 0, bottom = 0;
  // Left and top edges inside, right and bottom outside; an empty rectangle holds nothing.
  bool Contains(int32_t x, int32_t y) const { return x >= left && x < right && y >= top && y < bottom; }
  bool operator==(const Rect&) const = default;
};

// What one slot holds, read at one moment. The texts point into the issue's slots and stay valid
// until its slots are stored anew (see ArticleSlots); the members are const so that assigning to
// a slot through a copy does not compile.
struct ArticleView {
  const std::string_view title;  // "     " + cleaned title; empty = end of the list
  const std::string_view link;   // href as written; empty = section heading
  const int32_t state = Plain;
};

// A slot's search mark by reference: every read and write is a single relaxed access, since a
// search worker may write marks while the GUI thread reads them. Assigning one reference to
// another copies the mark, not the reference. Valid while the slots are not stored anew.
class StateRef {
 public:
  explicit StateRef(uint8_t* mark) : mark_(mark) {}
  StateRef(const StateRef&) = default;
  StateRef& operator=(const StateRef& other) {
    if (this != &other) {
      *this = static_cast<int32_t>(other);
    }
    return *this;
  }
  ~StateRef() = default;
  operator int32_t() const {  // NOLINT(google-explicit-constructor)
    return std::atomic_ref<uint8_t>(*mark_).load(std::memory_order_relaxed);
  }
  StateRef& operator=(int32_t state) {
    std::atomic_ref<uint8_t>(*mark_).store(static_cast<uint8_t>(state), std::memory_order_relaxed);
    return *this;
  }

 private:
  uint8_t* mark_;
};

constexpr int kArticleSlots = 100;

// Hands out the blocks of many issues' slots (see ArticleSlots) from a few large pieces of memory,
// so that building a catalogue costs neither an allocation nor a run of fresh-page faults per
// issue. Not thread-safe: one arena per building thread. A piece is freed when the arena and all
// the slots stored in it are gone, whichever thread that happens on; a piece holding one live issue
// stays whole.
class SlotArena {
 public:
  SlotArena() = default;
  SlotArena(const SlotArena&) = delete;
  SlotArena& operator=(const SlotArena&) = delete;
  // Gives the system back the unused end of the current piece.
  ~SlotArena();

  // Room for `words` words, aligned for them, owned jointly with its piece; null when the block
  // is too large for a piece or no memory is to be had (the caller then allocates on its own).
  std::shared_ptr<uint32_t> Take(size_t words);

 private:
  LargeBlock piece_;
  size_t used_ = 0;  // bytes
  int pieces_ = 0;
};

// The 100 article slots of an issue, addressed like a fixed array, that take memory only for the
// slots in use: the stored slots are a prefix of the 100, and every slot past them reads as an
// empty entry (Plain, no title, no link).
//
// Everything stored lives in one allocation: per stored slot the ends of its link and title in a
// text area and a one-byte mark, then the texts themselves, slot after slot, each slot's link
// before its title. The ends are 16-bit offsets when the texts fit them (nearly every issue), else
// 32-bit ones. States are 0..255 (ArticleState).
//
// The stored prefix always ends with a slot that holds no title unless all 100 are stored, so the
// walk of an issue (up to and including the first empty title, see IssueRecord) lies inside it. A
// fresh issue stores the end mark and one spare slot; the contents parser stores the entries, the
// end mark and one spare slot after it.
//
// Changing a text stores the slots anew, up to and including the one after the slot changed (every
// view of the slots' texts and every StateRef become invalid). Marking a slot past the stored ones,
// or taking its StateRef, first stores the slots up to and including the one after it, which
// stores them anew as well. The walk of an issue lies inside the stored slots, so reading and
// marking it (as the searches and the article view do, from any thread the catalogue allows) never
// moves anything. Reading never stores anything. Texts may not be changed while another thread
// reads the issue.
class ArticleSlots {
 public:
  ArticleSlots() { Store(kFreshSlots); }
  ArticleSlots(const ArticleSlots& other);
  ArticleSlots& operator=(const ArticleSlots& other);
  // A moved-from ArticleSlots stores nothing: every slot reads as empty until it is written.
  ArticleSlots(ArticleSlots&& other) noexcept
      : block_(std::move(other.block_)),
        stored_(std::exchange(other.stored_, 0)),
        narrow_(std::exchange(other.narrow_, false)) {}
  ArticleSlots& operator=(ArticleSlots&& other) noexcept {
    block_ = std::move(other.block_);
    stored_ = std::exchange(other.stored_, 0);
    narrow_ = std::exchange(other.narrow_, false);
    return *this;
  }
  ~ArticleSlots() = default;

  static constexpr size_t size() { return kArticleSlots; }

  // Slot i (any index below 100; past the stored ones, empty and Plain).
  std::string_view Title(size_t i) const { return i < stored_ ? Text(2 * i + 1) : std::string_view(); }
  std::string_view Link(size_t i) const { return i < stored_ ? Text(2 * i) : std::string_view(); }
  int32_t State(size_t i) const { return i < stored_ ? static_cast<int32_t>(StateRef(Marks() + i)) : Plain; }
  ArticleView operator[](size_t i) const { return {Title(i), Link(i), State(i)}; }
  // As operator[], with std::out_of_range for a slot past the 100th.
  ArticleView at(size_t i) const;

  // Writers (std::out_of_range past the 100th slot). See the class comment for what they move.
  void SetTitle(size_t i, std::string_view title);
  void SetLink(size_t i, std::string_view link);
  void Set(size_t i, std::string_view title, std::string_view link, int32_t state = Plain);
  void SetState(size_t i, int32_t state) { Mark(i) = state; }
  StateRef Mark(size_t i);
  // Sets every stored mark to Plain (the others are Plain already); stores nothing.
  void ResetMarks();

  // Identifies the stored slots: changes whenever they are stored anew.
  const void* data() const { return block_.get(); }
  // How many slots are stored (the rest read as empty).
  size_t stored() const { return stored_; }

  // Replaces every slot from texts laid out as they are kept: for slot i < count its link is
  // text[ends[2i-1] .. ends[2i]) and its title text[ends[2i] .. ends[2i+1]) (ends[-1] taken as
  // 0), the last of them an end mark when fewer than 100 have a title; the slots after them are
  // empty and every mark Plain. Stores exactly the slots needed. std::length_error when the text
  // does not fit 32-bit offsets.
  // With `arena`, the block comes from it when it can.
  void AssignPacked(const uint32_t* ends, size_t count, std::string_view text, SlotArena* arena = nullptr);

 private:
  static constexpr size_t kFreshSlots = 2;  // the end mark and a spare

  struct Unallocated {};
  explicit ArticleSlots(Unallocated /*unused*/) {}

  // End k of the text area's pieces (see Text).
  size_t End(size_t k) const {
    return narrow_ ? reinterpret_cast<const uint16_t*>(block_.get())[k] : block_.get()[k];
  }
  void SetEnd(size_t k, uint32_t end) const {
    if (narrow_) {
      reinterpret_cast<uint16_t*>(block_.get())[k] = static_cast<uint16_t>(end);
    } else {
      block_.get()[k] = end;
    }
  }
  uint8_t* Marks() const {
    return reinterpret_cast<uint8_t*>(block_.get()) +
           size_t{2} * stored_ * (narrow_ ? sizeof(uint16_t) : sizeof(uint32_t));
  }
  char* TextArea() const { return reinterpret_cast<char*>(Marks() + stored_); }
  // Piece k of the text area: slot k/2's link (even k) or title (odd k).
  std::string_view Text(size_t k) const {
    const size_t begin = k == 0 ? 0 : End(k - 1);
    return {TextArea() + begin, End(k) - begin};
  }
  size_t TextSize() const { return stored_ == 0 ? 0 : End(2 * stored_ - 1); }
  // Stores slots up to `count` (at most 100).
  void Store(size_t count);
  // Gives this a block for `count` slots and `text` bytes of texts, its contents not yet written
  // (16-bit ends when `text` fits them); from `arena` when there is one and it has room.
  void Allocate(size_t count, size_t text, SlotArena* arena = nullptr);
  // Stores the slots anew, `count` of them, with slot `i`'s texts replaced (when i < count).
  void Rebuild(size_t count, size_t i, std::string_view title, std::string_view link);

  // Ends (2 per slot), marks (1 byte per slot), texts; aligned for 32-bit ends. Owned on its own
  // or jointly with an arena's piece.
  std::shared_ptr<uint32_t> block_;
  uint32_t stored_ = 0;
  bool narrow_ = false;  // 16-bit ends
};

struct IssueRecord {
  std::string displayName;
  ArticleSlots articles;
  Relaxed<bool> hasHits = false;

  // Number of slots before the end mark (100 when every slot is filled).
  int ArticleCount() const;
  // Slots a walk "up to and including the end mark" visits: ArticleCount() + 1, at most 100.
  int WalkCount() const;
};

struct Catalogue {
  std::vector<IssueRecord> issues;       // empty: not built
  std::vector<std::string> folderNames;  // lower-cased, in list order
  // Each issue folder's name on disk, byte for byte, beside `folderNames`: several folders may share
  // a lower-cased name or a Windows-1251 form ("Izone5" and "izone5"; "izone3\xff" and
  // "izone3\xfe", both "izone3?"), and each issue's contents page is read through its own folder's
  // name. Empty (or shorter than `folderNames`) for a catalogue made without a listing: such
  // folders are found through their names.
  std::vector<std::string> folderDiskNames;
  std::vector<std::string> displayNames;  // copies of issues[i].displayName
  int issueCount = 0;
  std::string pattern;  // working directory + "/*"

  bool built() const { return !issues.empty(); }
  // Frees the issue arrays; `issues` becomes none.
  void Free();
  // Sets every slot of every issue to Plain (the slots that are not stored are Plain already).
  void ResetStates();
  // The full path of issue `i`'s folder: `pattern` with "*" replaced by the folder's name on disk
  // in Windows-1251 when that converts exactly, else by its (lower-cased) name in `folderNames`.
  std::string FolderPath(int i) const;
};

// Puts the issue folders of `cat` (folderNames and, when it holds one for each, folderDiskNames) in
// `order`: the folder at place k is the one that was at order[k] (see FolderSortOrder).
void ReorderFolders(Catalogue& cat, const std::vector<uint32_t>& order);

}  // namespace periscans
