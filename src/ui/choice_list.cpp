/*
 * Raises a flag around the stock key handling and ChooseRow, so that slots on the selection
 * signal, run inside those calls, can tell them from a click.
 */
#include "ui/choice_list.h"

#include <QItemSelectionModel>
#include <QKeyEvent>

namespace periscans {

void CChoiceList::focusInEvent(QFocusEvent* event) {
  QListWidget::focusInEvent(event);
  // With no current row, Down and Up both move to the first row.
  if (selectionModel() && !selectionModel()->hasSelection() && currentIndex().isValid()) {
    // NoUpdate drops the current index without a selection change, so the page chooses nothing.
    selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
  }
}

void CChoiceList::keyPressEvent(QKeyEvent* event) {
  const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
  if (enter && event->modifiers() == Qt::NoModifier) {
    const int row = currentRow();
    // A current row can still be unselected, hence the second test.
    if (m_handOver && row >= 0 && selectionModel()->isRowSelected(row, QModelIndex())) {
      event->accept();
      m_handOver(row);
      return;
    }
  }
  m_keepFocus = true;
  QListWidget::keyPressEvent(event);
  m_keepFocus = false;
}

// A row already selected gives no selectionChanged.
void CChoiceList::ChooseRow(int row) {
  m_keepFocus = true;
  setCurrentRow(row);
  m_keepFocus = false;
}

}  // namespace periscans
