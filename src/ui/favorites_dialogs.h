#pragma once
// The two dialogs of the favourites gestures in the article list: choosing or creating a section
// for an article (dialog 137) and confirming that a favourite goes (dialog 141). Modal; GUI
// thread only. Texts are UTF-8 here: the caller converts from and to Windows-1251.
#include <QDialog>
#include <QString>
#include <QStringList>

class QComboBox;
class QLineEdit;
class QPushButton;

namespace periscans {

// Dialog 137: no caption bar; "Выберите или создайте раздел в "Избранном":", an editable combo
// box of the section names ("sectionBox", 1007), "OK" ("okButton") and "Cancel" ("cancelButton").
// The object lives as long as its owner, so `m_strSection` keeps the name confirmed last.
class CFavSectionDlg : public QDialog {
  Q_OBJECT

 public:
  explicit CFavSectionDlg(QWidget* parent = nullptr);

  // Runs the dialog modally: the edit field shows `m_strSection`, the list `sectionNames` in the
  // order given. On OK `m_strSection` takes the field's text, exactly as typed or chosen.
  // Returns QDialog::Accepted or QDialog::Rejected.
  int DoModal(const QStringList& sectionNames);
  // The name confirmed last; empty at first.
  const QString& section() const { return m_strSection; }

 private:
  void OnInitDialog(const QStringList& sectionNames);

  QString m_strSection;
  QComboBox* m_cbSection = nullptr;
  QPushButton* m_btnOk = nullptr;
  QPushButton* m_btnCancel = nullptr;
};

// Dialog 141, "Подтвердите удаление": the favourite's title in the read-only field ("titleField",
// 1023), the question, "OK" ("okButton") and "Отменить" ("cancelButton"). A new object for every
// question.
class CConfirmDeleteDlg : public QDialog {
  Q_OBJECT

 public:
  explicit CConfirmDeleteDlg(QWidget* parent = nullptr);

  // Runs the dialog modally showing `m_strTitle`. Returns QDialog::Accepted or Rejected.
  int DoModal();
  // The title the next DoModal shows.
  void setTitle(const QString& title) { m_strTitle = title; }

 private:
  QString m_strTitle;
  QLineEdit* m_edTitle = nullptr;
  QPushButton* m_btnOk = nullptr;
  QPushButton* m_btnCancel = nullptr;
};

}  // namespace periscans
