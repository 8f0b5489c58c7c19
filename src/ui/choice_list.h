#pragma once
// The list box of the pages and dialogs, where choosing a row (selecting it) acts at once.
// GUI thread only.
#include <QListWidget>

namespace periscans {

// A QListWidget whose first arrow key, after it gains the focus with no row selected, goes to the
// first row. A plain list makes its first row current (unselected) on gaining the focus, so the
// first Down would choose the second row and the first could be reached only by going back.
class CChoiceList : public QListWidget {
 public:
  using QListWidget::QListWidget;

 protected:
  void focusInEvent(QFocusEvent* event) override;
};

}  // namespace periscans
