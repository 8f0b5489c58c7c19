#include "core/catalogue.h"

#include "platform/fs.h"

namespace periscans {

int IssueRecord::ArticleCount() const {
  for (int i = 0; i < kArticleSlots; ++i) {
    if (articles[i].title.empty()) {
      return i;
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
    for (auto& a : issue.articles) {
      a.state = Plain;
    }
  }
}

std::string Catalogue::FolderPath(int i) const {
  return PatternWith(pattern, folderNames.at(i));
}

}  // namespace periscans
