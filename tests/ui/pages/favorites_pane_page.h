#pragma once
// Drives the Favourites page (CFavoritesPane) as a user would: chooses a section and reads the
// list of sections and whether one was picked. The list is looked up by object name in the page's
// current window each time; it is null while there is no window.
#include <QListWidget>
#include <QStringList>

#include "ui/choice_list.h"
#include "ui/favorites_pane.h"

namespace periscans {

class FavoritesPanePage {
 public:
  explicit FavoritesPanePage(CFavoritesPane& pane) : pane_(&pane) {}

  CChoiceList* sectionList() const {
    QWidget* wnd = pane_->window();
    return wnd ? wnd->findChild<CChoiceList*>(QStringLiteral("sectionList")) : nullptr;
  }
  // Makes `row` the list's current row, as a click or an arrow key would.
  void ChooseSection(int row) const { sectionList()->setCurrentRow(row); }
  // The section names listed, in order (none without a window).
  QStringList Rows() const {
    QStringList rows;
    const QListWidget* list = sectionList();
    for (int r = 0; list != nullptr && r < list->count(); ++r) {
      rows << list->item(r)->text();
    }
    return rows;
  }
  // A section was picked since the list was last filled.
  bool sectionSelected() const { return pane_->hasSelection(); }

 private:
  CFavoritesPane* pane_;
};

}  // namespace periscans
