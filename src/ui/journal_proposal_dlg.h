#pragma once
// The small dialog that proposes journal types rows for a working directory whose folders no row
// recognises (core/detect.h): one check box per proposed row with the number of issues it would
// add, OK and "Отмена". OK adds the checked rows as the journal types dialog's OK would (same
// limits, same refusals: a refusal is reported and the dialog stays open). GUI thread only.
#include <QDialog>
#include <optional>
#include <string>
#include <vector>

#include "core/detect.h"
#include "platform/reports.h"

class QCheckBox;
class QPushButton;

namespace periscans {

class CJournalProposalDlg : public QDialog {
 public:
  // `dir` (Windows-1251) is named in the dialog's text; `reporter` outlives the dialog.
  CJournalProposalDlg(const std::string& dir, std::vector<ProposedJournalType> proposals,
                      std::vector<JournalType> table, MessageReporter& reporter, QWidget* parent);

  // OK: the table with the checked rows added (resultTable()); refused rows keep the dialog open.
  void accept() override;
  // The table with the checked rows added, after OK; empty before.
  const std::vector<JournalType>& resultTable() const { return m_result; }

 private:
  std::vector<QCheckBox*> m_checks;    // one per proposal ("proposalCheck"), all checked at first
  QPushButton* m_btnOK = nullptr;      // "okButton"
  QPushButton* m_btnCancel = nullptr;  // "cancelButton"
  std::vector<JournalType> m_result;   // after OK
  std::vector<ProposedJournalType> m_proposals;
  std::vector<JournalType> m_table;
  MessageReporter& m_reporter;
};

// The program's proposer: CJournalProposalDlg, modal over `parent` (may be null).
class JournalProposalPrompt : public JournalTypesProposer {
 public:
  explicit JournalProposalPrompt(MessageReporter& reporter, QWidget* parent = nullptr)
      : m_reporter(reporter), m_parent(parent) {}
  std::optional<std::vector<JournalType>> Propose(const std::string& dir,
                                                  const std::vector<ProposedJournalType>& proposals,
                                                  const std::vector<JournalType>& table) override;

 private:
  MessageReporter& m_reporter;
  QWidget* m_parent;
};

}  // namespace periscans
