#pragma once
// The in-memory catalogue: issues found in the working directory, each with up to 100 article
// lines from its contents page. Built and freed on the GUI thread; a full-text search may write
// the search marks (`state`, `hasHits`) from its worker while the GUI paints them, which is why
// those two are Relaxed. Nothing else may change while a search runs.
#include <array>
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

struct IssueRecord {
  std::string displayName;
  std::array<ArticleEntry, kArticleSlots> articles;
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
  // Sets every slot of every issue to Plain.
  void ResetStates();
  // The full path of issue `i`'s folder: `pattern` with "*" replaced by the folder name.
  std::string FolderPath(int i) const;
};

}  // namespace periscans
