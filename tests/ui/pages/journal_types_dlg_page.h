#pragma once
// Drive the journal types dialog (CJournalTypesDlg) and its folder-name dialog (CFolderNameDlg) as
// a user would: choose a row, type into the fields, press Add, Delete, Apply, OK or Cancel, and
// read the rows and the fields. Controls are found by object name.
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStringList>
#include <functional>
#include <utility>

#include "ui/context_help.h"
#include "ui/journal_types_dlg.h"

namespace periscans {

class JournalTypesDlgPage {
 public:
  explicit JournalTypesDlgPage(CJournalTypesDlg& dlg) : dlg_(&dlg) {}

  CJournalTypesDlg& dialog() const { return *dlg_; }

  QListWidget* journalList() const { return Find<QListWidget>("journalList"); }
  QLineEdit* contentsPathField() const { return Find<QLineEdit>("contentsPathField"); }
  QLineEdit* displayNameField() const { return Find<QLineEdit>("displayNameField"); }
  QPushButton* addButton() const { return Find<QPushButton>("addButton"); }
  QPushButton* deleteButton() const { return Find<QPushButton>("deleteButton"); }
  QPushButton* okButton() const { return Find<QPushButton>("okButton"); }
  QPushButton* cancelButton() const { return Find<QPushButton>("cancelButton"); }
  QPushButton* applyButton() const { return Find<QPushButton>("applyButton"); }

  // Makes `row` the list's current row, as a click or an arrow key would.
  void Choose(int row) const { journalList()->setCurrentRow(row); }
  void TypeContentsPath(const QString& text) const { contentsPathField()->setText(text); }
  void TypeDisplayName(const QString& text) const { displayNameField()->setText(text); }
  void PressAdd() const { addButton()->click(); }
  void PressDelete() const { deleteButton()->click(); }
  void PressApply() const { applyButton()->click(); }
  void PressOk() const { okButton()->click(); }
  void PressCancel() const { cancelButton()->click(); }

  // The folder names the list shows, in order.
  QStringList Rows() const {
    QStringList rows;
    const QListWidget* list = journalList();
    for (int i = 0; i < list->count(); ++i) {
      rows << list->item(i)->text();
    }
    return rows;
  }
  int editedRow() const { return dlg_->editedRow(); }
  ContextHelp& help() const { return dlg_->help(); }
  // Answers the dialog's yes/no questions with `ask` instead of a message box.
  void AnswerQuestionsWith(std::function<bool(const QString&)> ask) const {
    dlg_->setAskYesNo(std::move(ask));
  }

 private:
  template <typename T>
  T* Find(const char* name) const {
    return dlg_->findChild<T*>(QLatin1String(name));
  }

  CJournalTypesDlg* dlg_;
};

class FolderNameDlgPage {
 public:
  explicit FolderNameDlgPage(CFolderNameDlg& dlg) : dlg_(&dlg) {}

  QLineEdit* nameField() const { return dlg_->findChild<QLineEdit*>(QStringLiteral("folderNameField")); }
  QString name() const { return nameField()->text(); }
  void TypeName(const QString& name) const { nameField()->setText(name); }

 private:
  CFolderNameDlg* dlg_;
};

}  // namespace periscans
