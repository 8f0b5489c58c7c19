#include "core/catalogue.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "platform/fs.h"

namespace periscans {

const ArticleEntry& ArticleSlots::Empty() {
  static const ArticleEntry empty;
  return empty;
}

void ArticleSlots::Store(size_t count) {
  count = std::min<size_t>(count, kArticleSlots);
  if (stored_.size() < count) {
    stored_.resize(count);
  }
}

const ArticleEntry& ArticleSlots::at(size_t i) const {
  if (i >= size()) {
    throw std::out_of_range("article slot");
  }
  return (*this)[i];
}

ArticleEntry& ArticleSlots::at(size_t i) {
  if (i >= size()) {
    throw std::out_of_range("article slot");
  }
  return (*this)[i];
}

void ArticleSlots::Assign(const ArticleEntry* filled, size_t count) {
  count = std::min<size_t>(count, kArticleSlots);
  size_t mark = 0;  // the end mark: the first slot without a title
  while (mark < count && !filled[mark].title.empty()) {
    ++mark;
  }
  // The end mark and a spare slot after it, and never a title in the last stored slot.
  size_t want = std::max(count, mark + 2);
  if (want == count && count > 0 && !filled[count - 1].title.empty()) {
    ++want;
  }
  want = std::min<size_t>(want, kArticleSlots);
  // The entries are copied rather than moved so that each string takes only the bytes it holds.
  std::vector<ArticleEntry> slots;
  slots.reserve(want);
  slots.assign(filled, filled + count);
  slots.resize(want);
  stored_ = std::move(slots);
}

int IssueRecord::ArticleCount() const {
  const ArticleEntry* slots = articles.data();
  const size_t stored = articles.stored();
  for (size_t i = 0; i < stored; ++i) {
    if (slots[i].title.empty()) {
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
  displayNames.clear();
}

void Catalogue::ResetStates() {
  for (auto& issue : issues) {
    ArticleEntry* slots = issue.articles.data();
    for (size_t i = 0; i < issue.articles.stored(); ++i) {
      slots[i].state = Plain;
    }
  }
}

std::string Catalogue::FolderPath(int i) const {
  return PatternWith(pattern, folderNames.at(i));
}

}  // namespace periscans
