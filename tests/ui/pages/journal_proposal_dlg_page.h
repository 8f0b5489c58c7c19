#pragma once
// Drives the dialog that proposes journal types rows (CJournalProposalDlg) as a user would: reads
// and ticks the check boxes, presses OK or "Отмена". Controls are found by object name.
#include <QCheckBox>
#include <QList>
#include <QPushButton>
#include <vector>

#include "ui/journal_proposal_dlg.h"

namespace periscans {

class JournalProposalDlgPage {
 public:
  explicit JournalProposalDlgPage(CJournalProposalDlg& dlg) : dlg_(&dlg) {}

  // One check box per proposed row, in the order proposed.
  QList<QCheckBox*> checks() const { return dlg_->findChildren<QCheckBox*>(QStringLiteral("proposalCheck")); }
  QPushButton* okButton() const { return dlg_->findChild<QPushButton*>(QStringLiteral("okButton")); }
  QPushButton* cancelButton() const { return dlg_->findChild<QPushButton*>(QStringLiteral("cancelButton")); }
  void SetChecked(int row, bool checked) const { checks().at(row)->setChecked(checked); }
  void PressOk() const { okButton()->click(); }
  void PressCancel() const { cancelButton()->click(); }
  // The table with the checked rows added, after OK.
  const std::vector<JournalType>& resultTable() const { return dlg_->resultTable(); }

 private:
  CJournalProposalDlg* dlg_;
};

}  // namespace periscans
