/*
 * Turns the proposed journal rows into a list of check boxes and, on OK, into a new journal types
 * table. The constructor keeps its own copies of the proposals and the table and makes one box per
 * proposal; accept() collects the checked rows and tries them on a copy of the table. Only a copy
 * that was not refused becomes the result. Propose() runs the dialog modally and hands that result
 * back, or nothing when the dialog was dismissed.
 */
#include "ui/journal_proposal_dlg.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <utility>

#include "core/journal_types.h"
#include "core/settings.h"
#include "platform/codepage.h"

namespace periscans {
namespace {

// Converts for display only: the rows handed on in accept() keep their Windows-1251 bytes.
QString FromCp1251(const std::string& text) {
  return QString::fromStdString(Cp1251ToUtf8(text));
}

}  // namespace

CJournalProposalDlg::CJournalProposalDlg(const std::string& dir, std::vector<ProposedJournalType> proposals,
                                         std::vector<JournalType> table, MessageReporter& reporter,
                                         QWidget* parent)
    : QDialog(parent), m_proposals(std::move(proposals)), m_table(std::move(table)), m_reporter(reporter) {
  setObjectName(QStringLiteral("journalProposal"));
  setWindowTitle(QStringLiteral("Подключение журналов"));
  auto* layout = new QVBoxLayout(this);
  auto* text = new QLabel(QStringLiteral("В папке «%1» есть номера журналов, которых нет в списке журналов "
                                         "программы. Отметьте журналы, которые нужно подключить:")
                              .arg(FromCp1251(dir)),
                          this);
  text->setWordWrap(true);
  layout->addWidget(text);
  // Goes through the member, since the parameter has been moved from. The boxes are appended in
  // the order of m_proposals, and accept() relies on that to pair them by index.
  for (const ProposedJournalType& proposal : m_proposals) {
    auto* check =
        new QCheckBox(QStringLiteral("%1 (папки %2…, оглавление %3), номеров: %4")
                          .arg(FromCp1251(proposal.row.displayName), FromCp1251(proposal.row.folderName),
                               FromCp1251(proposal.row.contentsPath))
                          .arg(proposal.issues),
                      this);
    check->setObjectName(QStringLiteral("proposalCheck"));
    check->setChecked(true);
    layout->addWidget(check);
    m_checks.push_back(check);
  }
  auto* buttons = new QDialogButtonBox(this);
  m_btnOK = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
  m_btnCancel = buttons->addButton(QStringLiteral("Отмена"), QDialogButtonBox::RejectRole);
  m_btnOK->setObjectName(QStringLiteral("okButton"));
  m_btnCancel->setObjectName(QStringLiteral("cancelButton"));
  m_btnOK->setDefault(true);
  connect(buttons, &QDialogButtonBox::accepted, this, &CJournalProposalDlg::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &CJournalProposalDlg::reject);
  layout->addWidget(buttons);
  // front() needs at least one box, so an empty proposal list falls back to the OK button.
  text->setBuddy(m_checks.empty() ? static_cast<QWidget*>(m_btnOK) : m_checks.front());
}

void CJournalProposalDlg::accept() {
  std::vector<JournalType> rows;
  for (size_t i = 0; i < m_proposals.size(); ++i) {
    if (m_checks[i]->isChecked()) {
      rows.push_back(m_proposals[i].row);
    }
  }
  // A fresh copy for each press of OK: after a refusal m_table is still the table given, so rows
  // tried before are not added twice.
  std::vector<JournalType> result = m_table;
  if (auto refusal = AddProposedJournalTypes(result, rows, m_reporter)) {
    m_reporter.Report(RefusalMessage(*refusal), kProgramTitle, ReportIcon::kWarning);
    return;
  }
  m_result = std::move(result);
  QDialog::accept();
}

std::optional<std::vector<JournalType>> JournalProposalPrompt::Propose(
    const std::string& dir, const std::vector<ProposedJournalType>& proposals,
    const std::vector<JournalType>& table) {
  CJournalProposalDlg dialog(dir, proposals, table, m_reporter, m_parent);
  // The dialog lives on the stack; the table is copied into the return value before it goes.
  if (dialog.exec() != QDialog::Accepted) {
    return std::nullopt;
  }
  return dialog.resultTable();
}

}  // namespace periscans
