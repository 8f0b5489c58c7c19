// A first start on a collection of a journal the default types do not know: the proposal dialog,
// what its OK adds and stores, and the issue list built with it.
#include "ui/journal_proposal_dlg.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <functional>

#include "core/settings.h"
#include "platform/russian_collection.h"
#include "ui/contents_pane.h"
#include "ui/frame_fixture.h"
#include "ui/left_view.h"
#include "ui/modal.h"
#include "ui/pages/journal_proposal_dlg_page.h"

namespace periscans::testing {
namespace {

QString Text(const char* utf8) {
  return QString::fromUtf8(utf8);
}

class JournalProposal : public FrameTest {
 protected:
  // The four manuals laid out as issues, each with an index.html linking to its chapters.
  std::string MakeManuals(const std::string& name) {
    for (const char* manual : {"aptitude1", "dcmd1", "devref12", "faq11"}) {
      const std::string folder = name + "/" + manual;
      dir_.Write(folder + "/index.html",
                 "<html><body><ul>\n<li><a href=\"ch01.html\">Introduction</a></li>\n"
                 "<li><a href=\"ch02.html\">Usage</a></li>\n</ul></body></html>\n");
      dir_.Write(folder + "/ch01.html", "<html>one</html>");
      dir_.Write(folder + "/ch02.html", "<html>two</html>");
    }
    return dir_ / name;
  }

  CMainFrame& StartWithProposals(bool background) {
    FrameServices services = Services();
    services.proposer = &proposer_;
    services.buildInBackground = background;
    services.buildStatusDelayMs = 0;
    frame_ = std::make_unique<CMainFrame>(services);
    frame_->show();
    QApplication::processEvents();
    return *frame_;
  }

  QListWidget* List() { return On(*frame_).issueList(); }
  QStringList Rows() {
    QStringList rows;
    for (int i = 0; List() && i < List()->count(); ++i) {
      rows << List()->item(i)->text();
    }
    return rows;
  }

  static bool WaitFor(const std::function<bool()>& done) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
      if (clock.elapsed() > 60000) {
        return false;
      }
      QEventLoop loop;
      QTimer::singleShot(5, &loop, &QEventLoop::quit);
      loop.exec();
    }
    return true;
  }

  JournalProposalPrompt proposer_{reporter_};
};

// The done-when of the first start: the real-manual layout, one prompt, one proposal, the issue
// list with the right articles; the rows are stored for the next start.
TEST_F(JournalProposal, FirstStartOnFourManuals) {
  const std::string manuals = MakeManuals("Руководства 2024");
  prompt_.answers.push_back(W(manuals));
  AnswerModal<CJournalProposalDlg>([](CJournalProposalDlg& dlg) {
    const JournalProposalDlgPage page(dlg);
    const QList<QCheckBox*> checks = page.checks();
    ASSERT_EQ(checks.size(), 4);
    EXPECT_EQ(dlg.windowTitle(), Text("Подключение журналов"));
    for (QCheckBox* check : checks) {
      EXPECT_TRUE(check->isChecked());
      QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(check);
      ASSERT_NE(iface, nullptr);
      EXPECT_EQ(iface->text(QAccessible::Name), check->text());
    }
    EXPECT_TRUE(checks[0]->text().startsWith(Text("aptitude"))) << checks[0]->text().toStdString();
    EXPECT_TRUE(checks[0]->text().contains(Text(".\\index.html")));
    EXPECT_TRUE(checks[0]->text().endsWith(Text("номеров: 1")));
    EXPECT_EQ(page.cancelButton()->text(), Text("Отмена"));
    page.SetChecked(2, false);  // devref stays out
    page.PressOk();
  });
  CMainFrame& f = StartWithProposals(false);
  EXPECT_EQ(prompt_.titles.size(), 1u);
  EXPECT_EQ(Rows(), (QStringList{"aptitude1", "dcmd1", "faq11"}));
  EXPECT_EQ(On(f).journalTypeCount(), 8);
  EXPECT_EQ(f.catalogue().issues[0].articles[1].title, "     Usage");
  EXPECT_EQ(Value("Journals"), W(manuals) + "/*");
  const std::vector<JournalType> stored = LoadFrameSettings(registry_).journalTypes;
  ASSERT_EQ(stored.size(), 8u);
  EXPECT_EQ(stored[7], (JournalType{"faq", ".\\index.html", "faq"}));
  EXPECT_TRUE(reporter_.entries.empty());
}

// The program's own way: the list is read on a worker thread, the proposal comes on the GUI thread.
TEST_F(JournalProposal, BackgroundBuildOffersTheRowsOfAStoredDirectory) {
  UseJournals(MakeManuals("manuals"));
  AnswerModal<CJournalProposalDlg>([](CJournalProposalDlg& dlg) { JournalProposalDlgPage(dlg).PressOk(); });
  StartWithProposals(true);
  ASSERT_TRUE(WaitFor([&] { return List() != nullptr && List()->count() == 4; }));
  EXPECT_EQ(Rows(), (QStringList{"aptitude1", "dcmd1", "devref12", "faq11"}));
  EXPECT_TRUE(prompt_.titles.empty());
  EXPECT_EQ(LoadFrameSettings(registry_).journalTypes.size(), 9u);
}

// "Отмена": the start goes on as before, with the folder prompt.
TEST_F(JournalProposal, CancelGoesOnWithThePrompt) {
  prompt_.answers.push_back(MakeManuals("manuals"));
  prompt_.answers.push_back(journals_);
  AnswerModal<CJournalProposalDlg>(
      [](CJournalProposalDlg& dlg) { JournalProposalDlgPage(dlg).PressCancel(); });
  CMainFrame& f = StartWithProposals(false);
  EXPECT_EQ(prompt_.titles.size(), 2u);
  EXPECT_EQ(Rows().size(), 7);
  EXPECT_EQ(On(f).journalTypeCount(), 5);
  EXPECT_EQ(LoadFrameSettings(registry_).journalTypes, DefaultJournalTypes());
}

// OK goes through the journal types dialog's limits: a refusal is told and the dialog stays open.
TEST(JournalProposalDlg, RefusedRowsKeepTheDialogOpen) {
  RecordingReporter reporter;
  ProposedJournalType tooLong;
  tooLong.row = JournalType{"manual", ".\\" + std::string(400, 'x') + ".html", "manual"};
  tooLong.issues = 2;
  ProposedJournalType fine;
  fine.row = JournalType{"faq", ".\\index.html", "faq"};
  fine.issues = 1;
  CJournalProposalDlg dlg("/data/manuals", {tooLong, fine}, DefaultJournalTypes(), reporter, nullptr);
  const JournalProposalDlgPage page(dlg);
  dlg.show();
  page.PressOk();
  EXPECT_TRUE(dlg.isVisible());
  ASSERT_EQ(reporter.entries.size(), 1u);
  EXPECT_EQ(reporter.entries[0].caption, kProgramTitle);
  EXPECT_EQ(reporter.entries[0].icon, ReportIcon::kWarning);

  page.SetChecked(0, false);
  page.PressOk();
  EXPECT_EQ(dlg.result(), QDialog::Accepted);
  std::vector<JournalType> expected = DefaultJournalTypes();
  expected.push_back(fine.row);
  EXPECT_EQ(page.resultTable(), expected);
}

}  // namespace
}  // namespace periscans::testing
