#pragma once
// What the Contents page needs from the window that holds it (the main frame): the model it lists
// and chooses in, the services and the builder of the catalogue, the status bar for a long build,
// the article list and the commands that follow its selection. GUI thread only; the host
// outlives the page.
#include <QString>

#include "ui/frame_model.h"
#include "ui/frame_services.h"

namespace periscans {

class CatalogueBuilder;

class ContentsPaneHost {
 public:
  virtual ~ContentsPaneHost() = default;
  // The catalogue, the favourites, the journal types and the current issue.
  virtual FrameModel& model() = 0;
  virtual const FrameServices& services() const = 0;
  virtual CatalogueBuilder& builder() = 0;
  // Shows what a long build of the catalogue is doing in the status bar; an empty text ends it.
  virtual void showBuildStatus(const QString& text) = 0;
  // Stops a running text search before the catalogue changes under it (CMainFrame::StopTextSearch).
  virtual void stopTextSearch() = 0;
  // The article list draws the current issue again (erased first).
  virtual void repaintArticleList() = 0;
  // The article list takes the keyboard focus.
  virtual void focusArticleList() = 0;
  // The page's selection changed: the commands that depend on it are re-evaluated.
  virtual void selectionChanged() = 0;
  // A build on the worker thread has ended and the list is filled: the previous run's issue can
  // be shown now (CMainFrame::RestoreLastList).
  virtual void catalogueListed() = 0;
};

}  // namespace periscans
