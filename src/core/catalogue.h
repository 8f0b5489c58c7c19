#pragma once
// The in-memory catalogue: issues found in the working directory, each with up to 100 article
// lines from its contents page. Built and freed on the GUI thread; a full-text search may write
// the search marks (`state`, `hasHits`) from its worker while the GUI paints them, which is why
// those two are Relaxed. Nothing else may change while a search runs.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/types.h"

namespace periscans {

enum ArticleState : int32_t { Plain = 0, Found = 1, Selected = 2 };

struct Rect {
  int32_t left = 0, top = 0, right = 0, bottom = 0;
  // Left and top edges inside, right and bottom outside; an empty rectangle holds nothing.
  bool Contains(int32_t x, int32_t y) const { return x >= left && x < right && y >= top && y < bottom; }
  bool operator==(const Rect&) const = default;
};

struct ArticleEntry {
  std::string title;  // "     " + cleaned title; empty = end of the list
  std::string link;   // href as written; empty = section heading
  Rect rect;          // where the article view last drew the title block
  Relaxed<int32_t> state = Plain;
};

constexpr int kArticleSlots = 100;

// The 100 article slots of an issue, addressed like a fixed array, that take memory only for the
// slots in use: the stored slots are a prefix of the 100, and every slot past them reads as an
// empty entry (Plain, no title, no link, empty rectangle).
//
// The stored prefix always ends with a slot that holds no title unless all 100 are stored, so the
// walk of an issue (up to and including the first empty title, see IssueRecord) lies inside it and
// data() spans it. A fresh issue stores the end mark and one spare slot; the contents parser stores
// the entries, the end mark and one spare slot after it.
//
// Taking the last stored slot or one past it by non-const reference first stores the slots up to
// and including the one after it, which may move the stored slots (like a vector growing). Slots
// of an issue's walk filled by the parser are never the last stored one, so reading and marking
// them (as the searches and the article view do, from any thread the catalogue allows) never moves
// anything. Const access never stores anything.
class ArticleSlots {
 public:
  ArticleSlots() : stored_(kFreshSlots) {}

  static constexpr size_t size() { return kArticleSlots; }

  const ArticleEntry& operator[](size_t i) const { return i < stored_.size() ? stored_[i] : Empty(); }
  ArticleEntry& operator[](size_t i) {
    if (i + 1 >= stored_.size()) {
      Store(i + 2);
    }
    return stored_[i];
  }
  // As operator[], with std::out_of_range for a slot past the 100th.
  const ArticleEntry& at(size_t i) const;
  ArticleEntry& at(size_t i);

  // The stored slots, contiguous from slot 0; at least the issue's walk.
  ArticleEntry* data() { return stored_.data(); }
  const ArticleEntry* data() const { return stored_.data(); }
  // How many slots are stored (the rest read as empty).
  size_t stored() const { return stored_.size(); }

  // Replaces every slot: `filled` are slots 0, 1, ... (the last of them an end mark when fewer
  // than 100 have a title); the slots after them are empty. Stores exactly the slots needed.
  void Assign(const ArticleEntry* filled, size_t count);

  // Iteration over all 100 slots. Non-const iteration stores all of them first.
  template <typename Slots, typename Entry>
  class Iterator {
   public:
    using value_type = ArticleEntry;
    using difference_type = std::ptrdiff_t;
    Iterator() = default;
    Iterator(Slots* slots, size_t i) : slots_(slots), i_(i) {}
    Entry& operator*() const { return (*slots_)[i_]; }
    Entry* operator->() const { return &(*slots_)[i_]; }
    Iterator& operator++() {
      ++i_;
      return *this;
    }
    Iterator operator++(int) {
      Iterator old = *this;
      ++i_;
      return old;
    }
    bool operator==(const Iterator& other) const { return i_ == other.i_; }

   private:
    Slots* slots_ = nullptr;
    size_t i_ = 0;
  };
  using iterator = Iterator<ArticleSlots, ArticleEntry>;
  using const_iterator = Iterator<const ArticleSlots, const ArticleEntry>;
  iterator begin() {
    Store(kArticleSlots);
    return {this, 0};
  }
  iterator end() { return {this, kArticleSlots}; }
  const_iterator begin() const { return {this, 0}; }
  const_iterator end() const { return {this, kArticleSlots}; }

 private:
  static constexpr size_t kFreshSlots = 2;  // the end mark and a spare
  static const ArticleEntry& Empty();
  // Stores slots up to `count` (at most 100).
  void Store(size_t count);

  std::vector<ArticleEntry> stored_;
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
  std::vector<IssueRecord> issues;        // empty: not built
  std::vector<std::string> folderNames;   // lower-cased, in list order
  std::vector<std::string> displayNames;  // copies of issues[i].displayName
  int issueCount = 0;
  std::string pattern;  // working directory + "/*"
  int currentIndex = -1;

  bool built() const { return !issues.empty(); }
  // Frees the issue arrays; `issues` becomes none.
  void Free();
  // Sets every slot of every issue to Plain (the slots that are not stored are Plain already).
  void ResetStates();
  // The full path of issue `i`'s folder: `pattern` with "*" replaced by the folder name.
  std::string FolderPath(int i) const;
};

}  // namespace periscans
