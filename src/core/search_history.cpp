/*
 * Keeps two lists that change together but differ in order: entries_ by age, rows_ as displayed.
 * Record puts new words at the head of both, and FillRows rebuilds rows_ from entries_ in sorted
 * order.
 */
#include "core/search_history.h"

#include <algorithm>

#include "core/text.h"

namespace periscans {
namespace {

// Doubling leaves odd keys free between letters: е gives 458, ё 459 and ж 460.
int CollationKey(unsigned char c) {
  const unsigned char lower = LowerCp1251(c);
  if (lower == 0xB8) {
    return 0xE5 * 2 + 1;  // ё right after е
  }
  return lower * 2;
}

}  // namespace

bool SearchHistory::RowLess(const std::string& a, const std::string& b) {
  const size_t n = std::min(a.size(), b.size());
  for (size_t k = 0; k < n; ++k) {
    const int ka = CollationKey(static_cast<unsigned char>(a[k]));
    const int kb = CollationKey(static_cast<unsigned char>(b[k]));
    if (ka != kb) {
      return ka < kb;
    }
  }
  if (a.size() != b.size()) {
    return a.size() < b.size();
  }
  // Words that differ only in case still get a definite order, by their bytes.
  return a < b;
}

void SearchHistory::Restore(const std::vector<std::string>& entries) {
  entries_ = {};
  size_t n = 0;
  for (const std::string& entry : entries) {
    if (!entry.empty() && n < entries_.size()) {
      entries_[n++] = entry;
    }
  }
}

void SearchHistory::FillRows() {
  rows_.clear();
  for (const auto& entry : entries_) {
    if (entry.empty()) {
      continue;
    }
    rows_.insert(std::upper_bound(rows_.begin(), rows_.end(), entry, RowLess), entry);
  }
}

bool SearchHistory::Record(const std::string& words) {
  if (words.empty()) {
    return false;
  }
  size_t n = 0;
  for (; n < rows_.size() && n < static_cast<size_t>(kSize); ++n) {
    if (rows_[n] == words) {
      return false;
    }
  }
  // The bottom row goes here, while the loop below drops the oldest entry; these may be different
  // phrases until the next FillRows.
  if (n == static_cast<size_t>(kSize)) {
    rows_.erase(rows_.begin() + 4);
  }
  // Runs from the old end, so each entry is copied before it is overwritten.
  for (int k = kSize - 1; k > 0; --k) {
    entries_[k] = entries_[k - 1];
  }
  rows_.insert(rows_.begin(), words);
  entries_[0] = words;
  return true;
}

}  // namespace periscans
