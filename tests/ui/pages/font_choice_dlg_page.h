#pragma once
// Drives the font choice dialog (CFontChoiceDlg) and the font dialog it opens (CFontColourDlg) as
// a user would: press an element's button or OK, change the font part, reach the colour button.
// Controls are found by object name, an element's button by its template id.
#include <QAbstractButton>
#include <QFontDialog>
#include <QPushButton>

#include "ui/font_choice_dlg.h"
#include "ui/font_chooser.h"

namespace periscans {

class FontChoiceDlgPage {
 public:
  explicit FontChoiceDlgPage(CFontChoiceDlg& dlg) : dlg_(&dlg) {}

  // The button of an element by its template id (1013, 1014, 1015, 1019, 1020), or null.
  QAbstractButton* elementButton(int id) const { return dlg_->Button(id); }
  QPushButton* okButton() const { return dlg_->findChild<QPushButton*>(QStringLiteral("okButton")); }
  void PressElement(int id) const { elementButton(id)->click(); }
  void PressOk() const { okButton()->click(); }

 private:
  CFontChoiceDlg* dlg_;
};

class FontColourDlgPage {
 public:
  explicit FontColourDlgPage(CFontColourDlg& dlg) : dlg_(&dlg) {}

  // The embedded font part (a QFontDialog without buttons of its own).
  QFontDialog* fontPart() const { return dlg_->findChild<QFontDialog*>(QStringLiteral("fontPart")); }
  QPushButton* colourButton() const { return dlg_->findChild<QPushButton*>(QStringLiteral("colourButton")); }

 private:
  CFontColourDlg* dlg_;
};

}  // namespace periscans
