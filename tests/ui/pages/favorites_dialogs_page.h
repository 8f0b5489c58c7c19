#pragma once
// Answers the favourites dialogs of the article list as a user would: the section dialog
// (CFavSectionDlg) and the confirmation of a deletion (CConfirmDeleteDlg). Both take the dialog as
// a modal answerer hands it over; the controls are found by object name.
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>

namespace periscans {

class FavSectionDlgPage {
 public:
  explicit FavSectionDlgPage(QDialog& dlg) : dlg_(&dlg) {}

  QComboBox* sectionBox() const { return dlg_->findChild<QComboBox*>(QStringLiteral("sectionBox")); }
  QPushButton* okButton() const { return dlg_->findChild<QPushButton*>(QStringLiteral("okButton")); }
  QPushButton* cancelButton() const { return dlg_->findChild<QPushButton*>(QStringLiteral("cancelButton")); }
  void PressOk() const { okButton()->click(); }
  void PressCancel() const { cancelButton()->click(); }

 private:
  QDialog* dlg_;
};

class ConfirmDeleteDlgPage {
 public:
  explicit ConfirmDeleteDlgPage(QDialog& dlg) : dlg_(&dlg) {}

  QLineEdit* titleField() const { return dlg_->findChild<QLineEdit*>(QStringLiteral("titleField")); }
  QPushButton* okButton() const { return dlg_->findChild<QPushButton*>(QStringLiteral("okButton")); }
  QPushButton* cancelButton() const { return dlg_->findChild<QPushButton*>(QStringLiteral("cancelButton")); }
  QString title() const { return titleField()->text(); }
  void PressOk() const { okButton()->click(); }
  void PressCancel() const { cancelButton()->click(); }

 private:
  QDialog* dlg_;
};

}  // namespace periscans
