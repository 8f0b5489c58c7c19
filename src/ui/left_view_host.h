#pragma once
// What the left pane needs from the window that holds it (the main frame): the model whose current
// list the tabs hand over, the hosts of its three pages, where its width goes and the article
// list and commands that follow a change of tab. GUI thread only; the host outlives the view.
#include "ui/frame_model.h"

namespace periscans {

class ContentsPaneHost;
class SearchPaneHost;
class FavoritesPaneHost;

class LeftViewHost {
 public:
  virtual ~LeftViewHost() = default;
  virtual FrameModel& model() = 0;
  virtual ContentsPaneHost& contentsHost() = 0;
  virtual SearchPaneHost& searchHost() = 0;
  virtual FavoritesPaneHost& favoritesHost() = 0;
  // The view's client width changed (the user moved the splitter or the window was resized).
  virtual void leftViewSized(int cx) = 0;
  // The article list draws the current list again (erased first).
  virtual void repaintArticleList() = 0;
  // The current page changed: the commands that depend on it are re-evaluated.
  virtual void selectionChanged() = 0;
};

}  // namespace periscans
