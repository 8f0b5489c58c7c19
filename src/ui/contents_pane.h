#pragma once
// The Contents page: the list of the catalogue's issues. The page object loads the favourites
// when it is made and saves them when it goes (both are the model's); its window exists only
// while the Contents tab is current. GUI thread only.
#include <QPointer>
#include <memory>
#include <string>

#include "core/catalogue.h"
#include "core/favorites.h"
#include "ui/catalogue_loader.h"
#include "ui/choice_list.h"
#include "ui/contents_pane_host.h"
#include "ui/left_view.h"

class QFrame;

namespace periscans {

class CContentsPane : public CPagePane {
 public:
  // Loads "SelFold.dat" of the current directory into the model's favourites. `host` outlives the
  // page.
  explicit CContentsPane(ContentsPaneHost& host);
  // Saves "SelFold.dat".
  ~CContentsPane() override;

  // Creates the window and fills it (builds the catalogue first when it is not built).
  QWidget* Create(QWidget* parent) override;
  // Clears selectionMade and destroys the window.
  void DestroyWindow() override;
  QWidget* window() const override { return m_wnd; }
  bool hasSelection() const override { return selectionMade; }

  // Builds the catalogue when it is not built (the prompt limit ends the program through the
  // frame's give-up handler). The window's initialisation calls it too. With
  // FrameServices::buildInBackground the listing and reading go on after it returns (a build
  // already running for the same working directory and journal types is kept), and the list, when
  // the page has a window, fills once they are done.
  void BuildCatalogue();

  // Writes the favourites' changes ("SelFold.dat", FavoritesStore::Save); a failure is reported
  // in a message box that names the file and the reason (the old file stays whole). False then.
  bool SaveFavorites();

  // Chooses issue `row` in the list as the user would, the keyboard left where it is. Nothing
  // without a window or for a row the list does not hold.
  void ShowIssue(int row);
  // Opens `link` of the current issue (or, without `inCatalogue`, `link` itself) on the desktop.
  void OpenArticle(const std::string& link, bool inCatalogue);
  // The build of the catalogue on a worker thread (see FrameServices::buildInBackground); null
  // until the first such build.
  CatalogueLoader* loader() const { return m_loader.get(); }

  // The list of issues; null while there is no window.
  CChoiceList* list() const { return m_list; }

 private:
  void OnInitDialog();
  // Takes over the catalogue a build on the worker thread has made.
  void OnCatalogueBuilt(Catalogue& built);
  // The list from the catalogue as it is (clears the search marks).
  void FillList();
  // Issue `row` chosen: the article list shows it and, with `handOver`, takes the keyboard.
  void OnSelChange(int row, bool handOver);
  void OnDblClk();

  ContentsPaneHost& m_host;
  QPointer<QFrame> m_wnd;
  CChoiceList* m_list = nullptr;  // null while there is no window
  // An issue has been chosen in the list since the window was created.
  bool selectionMade = false;
  std::unique_ptr<CatalogueLoader> m_loader;
};

}  // namespace periscans
