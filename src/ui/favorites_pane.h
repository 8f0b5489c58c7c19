#pragma once
// The Favourites page (tab "Избранное"): the list of the favourites sections. Picking a section
// makes the article list show its items; while the page is shown the article list is in
// favourites mode and the model's current list is a section, not an issue. The page object
// lives as long as the left view and keeps nothing between two showings; its window exists only
// while the tab is current, and holds the list of sections (object name "sectionList"). GUI
// thread only.
#include <QPointer>

#include "core/catalogue.h"
#include "core/favorites.h"
#include "ui/choice_list.h"
#include "ui/frame_model.h"
#include "ui/left_view.h"

class QFrame;

namespace periscans {

// What the page needs from the window that holds it (the main frame). Outlives the page.
class FavoritesPaneHost {
 public:
  virtual ~FavoritesPaneHost() = default;
  // The model: its current list is the section shown.
  virtual FrameModel& model() = 0;
  // The catalogue and the favourites, both the model's.
  virtual Catalogue& catalogue() = 0;
  virtual FavoritesStore& favorites() = 0;
  // Puts the article list into issue mode (true) or favourites mode (false). Nothing repaints.
  virtual void setArticleListMode(bool issueMode) = 0;
  // The article list shows what the current list names now: repaint it (erasing).
  virtual void repaintArticleList() = 0;
  // A section was picked: no item of the section counts as clicked yet (m_bNoArticleSelected) and,
  // with `handOver`, the article list gets the keyboard focus.
  virtual void sectionChosen(bool handOver) = 0;
  // The page's selection changed: the commands that depend on it are re-evaluated.
  virtual void selectionChanged() = 0;
  // The list of sections has been filled. Nothing by default.
  virtual void sectionsListed() {}
};

class CFavoritesPane : public CPagePane {
 public:
  static constexpr int kFillTimerId = 2;
  static constexpr int kFillDelayMs = 100;

  explicit CFavoritesPane(FavoritesPaneHost& host);
  ~CFavoritesPane() override;

  // Creates the window with an empty list and starts the fill timer: 100 ms later every article
  // mark of the catalogue is cleared and the list filled (FillSectionList). The current list is not
  // touched before then.
  QWidget* Create(QWidget* parent) override;
  // Puts the article list back into issue mode, clears m_bSectionSelected and destroys the window.
  void DestroyWindow() override;
  QWidget* window() const override { return m_wnd; }
  bool hasSelection() const override { return m_bSectionSelected; }
  // The sections changed under the list (one was removed): empties and fills it again. Nothing
  // without a window.
  void Reload() override;

  // Appends every section name to the list (when it exists), puts the article list into
  // favourites mode showing nothing (current list -1) and clears m_bSectionSelected. The caller
  // hands over an empty list.
  void FillSectionList();

  // Chooses section `row` as the user would, the keyboard left where it is. Nothing without a
  // window or for a row the list does not hold.
  void ShowSection(int row);

 private:
  // The frame finds the list of sections here when it brings the reader's last section back.
  friend class CMainFrame;

  void OnTimer();
  // Section `row` chosen: the article list shows it and, with `handOver`, takes the keyboard.
  void OnSelChange(int row, bool handOver);

  FavoritesPaneHost& m_host;
  QPointer<QFrame> m_wnd;
  CChoiceList* m_lbSections = nullptr;  // "sectionList", 1012; null while there is no window
  // A section was picked since the list was last filled.
  bool m_bSectionSelected = false;
};

}  // namespace periscans
