#pragma once
// The journal types dialog "Подключение журналов" (dialog 142) and its folder-name dialog "Имя
// папки с номером" (dialog 143). The dialog edits the table it is given in place, through the
// rules of core/journal_types.h; saving it and rebuilding the catalogue when the dialog ends with
// OK is the caller's job. The object lives as long as its owner and keeps the row being edited
// and the texts of its fields from one opening to the next. Refusals (a text Windows-1251 cannot
// hold, a control character, a list that would not read back) are reported through the
// MessageReporter and leave the table as it was. GUI thread only.
#include <QDialog>
#include <QString>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "core/types.h"
#include "platform/reports.h"

class QLineEdit;
class QListWidget;
class QPushButton;

namespace periscans {

class ContextHelp;

// Dialog 143: one edit for the folder name of a new row ("folderNameField"), with "okButton" and
// "cancelButton".
class CFolderNameDlg : public QDialog {
 public:
  // `reporter` outlives the dialog.
  CFolderNameDlg(MessageReporter& reporter, QWidget* parent);

  // Shows m_strFolderName (the name typed last time) and runs the dialog modally.
  int DoModal();
  // OK: takes the edit's text into m_strFolderName and closes with OK; a text that Windows-1251
  // cannot hold is refused and the dialog stays open.
  void accept() override;

  // The name taken at the last OK (Windows-1251); empty at first.
  const std::string& folderName() const { return m_strFolderName; }

 private:
  std::string m_strFolderName;  // Windows-1251
  QLineEdit* m_edit = nullptr;  // "folderNameField", 1023
  MessageReporter& m_reporter;
};

// Dialog 142. Its controls are named for what they are: "journalList", "addButton",
// "deleteButton", "contentsPathField", "displayNameField", "okButton", "cancelButton" and
// "applyButton".
class CJournalTypesDlg : public QDialog {
 public:
  // `table` and `reporter` outlive the dialog.
  CJournalTypesDlg(std::vector<JournalType>& table, MessageReporter& reporter, QWidget* parent);

  // OnInitDialog, then runs the dialog modally. Accepted when it ended with OK.
  int DoModal();
  // The fields show the texts as they were left, the list every row's folder name in table
  // order; no row is selected.
  void OnInitDialog();

  // Add (1003): asks for a name with dialog 143; a non-empty one becomes a new last row, which is
  // then the row being edited: chosen in the list, scrolled into view, its (empty) fields shown.
  // Edits of the row edited before are offered first (AskToApplyEdits). The focus goes to the
  // contents-path field in any case.
  void OnAdd();
  // Delete (1027): removes the row being edited; no row is being edited afterwards.
  void OnDelete();
  // Apply (1029): the fields' texts become the row's contents path and display name; a contents
  // path typed the Linux way is stored in the table's form (NormalizeContentsPath). False when
  // refused (the focus is then in the field concerned).
  bool OnApply();
  // True when the fields differ from what the row being edited holds.
  bool FieldsEdited() const;
  // Before another row is chosen: when the fields were edited, asks (Да / Нет) whether to apply
  // them. False when the user said Да and the edits were refused: the row stays chosen.
  bool AskToApplyEdits();

  // Replaces how the user is asked a yes/no question (UTF-8 text; true for Да): a message box
  // unless replaced.
  void setAskYesNo(std::function<bool(const QString&)> ask) { m_askYesNo = std::move(ask); }
  // OK (1): Apply, then close with OK; a refused Apply keeps the dialog open. With no row being
  // edited it only closes.
  void accept() override;

  // The row being edited, or -1.
  int editedRow() const { return m_sel; }
  // The help shown for a control (F1, What's This).
  ContextHelp& help() const { return *m_help; }

 private:
  // The row being edited, or -1.
  int m_sel = -1;
  std::string m_strContentsPath;  // Windows-1251, exchanged with 1025
  std::string m_strDisplayName;   // Windows-1251, exchanged with 1023
  CFolderNameDlg* m_dlgFolderName = nullptr;
  QLineEdit* m_editDisplayName = nullptr;   // 1023
  QLineEdit* m_editContentsPath = nullptr;  // 1025
  QListWidget* m_list = nullptr;            // 1026
  QPushButton* m_btnAdd = nullptr;          // 1003
  QPushButton* m_btnDelete = nullptr;       // 1027
  QPushButton* m_btnOK = nullptr;           // 1
  QPushButton* m_btnCancel = nullptr;       // 2
  QPushButton* m_btnApply = nullptr;        // 1029
  ContextHelp* m_help = nullptr;
  std::function<bool(const QString&)> m_askYesNo;

  void OnRowChosen(int row);
  // Selects `row` in the list (-1: none) without choosing it again.
  void SelectRow(int row);
  bool Editing() const;
  void UpdateButtons();
  void ShowFields();
  void Refuse(const std::string& message, QLineEdit* field);

  std::vector<JournalType>& m_table;
  MessageReporter& m_reporter;
};

}  // namespace periscans
