/*
 * Walks issues and their title slots in one nested pass that both updates slot states in the
 * catalogue and gathers the hit issues' indexes.
 */
#include "core/title_search.h"

#include <string>

namespace periscans {

std::vector<int> SearchTitles(Catalogue& cat, const SearchQuery& query) {
  std::vector<int> found;
  std::string title;  // the working copy MatchText may change, reused for every slot
  const int count = SearchedIssueCount(cat);
  for (int i = 0; i < count; ++i) {
    IssueRecord& issue = cat.issues[i];
    bool any = false;
    const int walk = issue.WalkCount();
    for (int j = 0; j < walk; ++j) {
      title.assign(issue.articles.Title(static_cast<size_t>(j)));
      const bool hit = MatchText(title, query.phrase, issue, query.matchCase, query.wholeWord, j);
      if (!hit) {
        issue.articles.SetState(static_cast<size_t>(j), Plain);
      }
      // No early exit after a hit: later slots must still be tested, or their misses would keep an
      // old state.
      any = any || hit;
    }
    if (any) {
      found.push_back(i);
    }
  }
  return found;
}

}  // namespace periscans
