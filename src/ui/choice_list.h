#pragma once
// The list box of the pages and dialogs, where choosing a row (selecting it) acts at once.
// GUI thread only.
#include <QListWidget>
#include <functional>

namespace periscans {

// A QListWidget whose first arrow key, after it gains the focus with no row selected, goes to the
// first row. A plain list makes its first row current (unselected) on gaining the focus, so the
// first Down would choose the second row and the first could be reached only by going back.
//
// A page tells from keepsFocus() whether a row was chosen by a key typed in the list (arrows,
// Home, End, Page Up/Down, type-ahead): the keyboard then stays in the list.
// Return or Enter on the chosen row calls the hand-over function, if any, with that row, and is
// not passed on (a page's default button does not take it).
class CChoiceList : public QListWidget {
 public:
  using QListWidget::QListWidget;

  // True while the list handles a key typed in it, and during ChooseRow.
  bool keepsFocus() const { return m_keepFocus; }
  // Makes `row` the current and selected row (the page acts on the selection as on the user's),
  // leaving the keyboard where it is.
  void ChooseRow(int row);
  // Called with the current row when Return or Enter is typed on a selected row.
  void setHandOver(std::function<void(int row)> handOver) { m_handOver = std::move(handOver); }

 protected:
  void focusInEvent(QFocusEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  bool m_keepFocus = false;
  std::function<void(int)> m_handOver;
};

}  // namespace periscans
