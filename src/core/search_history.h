#pragma once
// The last five searched phrases and the rows of the word box's drop-down list, which the Search
// page mirrors. Plain data; used on one thread.
#include <array>
#include <string>
#include <vector>

namespace periscans {

// Entries and rows keep the words as typed (Windows-1251); comparisons are byte for byte.
class SearchHistory {
 public:
  static constexpr int kSize = 5;

  // Newest first; unused entries are empty.
  const std::array<std::string, kSize>& entries() const { return entries_; }
  // The drop-down rows, top first.
  const std::vector<std::string>& rows() const { return rows_; }

  // The entries of an earlier run, newest first: the first five non-empty ones are kept. The rows
  // follow at the next FillRows.
  void Restore(const std::vector<std::string>& entries);
  // A new page window: the rows become the non-empty entries in alphabetical order.
  void FillRows();
  // After a search with non-empty `words`: when a row among the first five equals them, nothing
  // changes and false is returned. Otherwise row 4 is deleted when there are five rows, the
  // words become row 0 and history entry 1 (the older entries move down one) and true is returned.
  bool Record(const std::string& words);

  // The order of the sorted rows: letters alphabetically without regard to case, Ё with Е.
  static bool RowLess(const std::string& a, const std::string& b);

 private:
  std::array<std::string, kSize> entries_;
  std::vector<std::string> rows_;
};

}  // namespace periscans
