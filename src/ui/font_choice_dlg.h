#pragma once
// Dialog 139 "Выбор  ": one push-like radio button for each of the five fonts of the article list
// and "OK". A button that becomes the chosen one (by mouse, keyboard or an assistive "Toggle"), or
// a click on the one chosen already, asks the font chooser for that element's font and colour
// and, on its OK, changes the element at once. GUI thread only.
#include <QDialog>
#include <functional>
#include <map>

#include "core/types.h"

class QAbstractButton;
class QPushButton;

namespace periscans {

class FontChooser;

class CFontChoiceDlg : public QDialog {
  Q_OBJECT

 public:
  // Edits `fonts` in place; calls `changed` after each element that changed. `fonts` and
  // `chooser` outlive the dialog.
  CFontChoiceDlg(FontSet& fonts, FontChooser& chooser, std::function<void()> changed, QWidget* parent);

  // The button with a control id of the template (1013, 1014, 1015, 1019, 1020), or null. The
  // buttons are also named for their element ("articleTitleButton", "selectedTitleButton",
  // "foundTitleButton", "summaryButton", "sectionTitleButton"); "OK" is "okButton".
  QAbstractButton* Button(int id) const;
  // Asks for element `element`'s font and colour. A font the user did not change keeps its
  // stored record exactly, and so does an unchanged colour; cancelling changes nothing.
  void ChooseElement(FontSet::Element element);

 private:
  QPushButton* m_btnOk = nullptr;
  FontSet& m_fonts;
  FontChooser& m_chooser;
  std::function<void()> m_changed;
  std::map<int, QAbstractButton*> m_buttons;
  // The button pressed last was the chosen one already: its click changes no state.
  bool m_pressedChecked = false;
};

}  // namespace periscans
