#include "ui/choice_list.h"

#include <QItemSelectionModel>

namespace periscans {

void CChoiceList::focusInEvent(QFocusEvent* event) {
  QListWidget::focusInEvent(event);
  // With no current row, Down and Up both move to the first row.
  if (selectionModel() && !selectionModel()->hasSelection() && currentIndex().isValid()) {
    selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
  }
}

}  // namespace periscans
