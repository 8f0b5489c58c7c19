#include <stdio.h>

#include <QAction>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <string>

#include "core/frame_logic.h"
#include "core/settings.h"
#include "platform/registry.h"
#include "ui/contents_pane.h"
#include "ui/foliant_view.h"
#include "ui/frame_fixture.h"
#include "ui/journal_types_dlg.h"
#include "ui/left_view.h"
#include "ui/modal.h"
#include "ui/pages/journal_types_dlg_page.h"

namespace periscans::testing {
namespace {

// "Мир ПК" in Windows-1251 and in UTF-8.
constexpr char kMirCp1251[] = "\xCC\xE8\xF0 \xCF\xCA";
constexpr char kMirUtf8[] = "Мир ПК";

class JournalTypesCommand : public FrameTest {
 protected:
  void SetUp() override {
    FrameTest::SetUp();
    // An issue of a journal the default types do not know.
    dir_.Write("journals/MirPK7/frame/left.htm", "<li><a href=\"../art/m.htm\">Mir article</a></li>\n");
    UseJournals(journals_);
  }

  // Runs "Настройка": adds a row named `name` with the two texts, then OK or Cancel.
  // `closing` (optional) receives the table as the dialog left it.
  void AddThroughDialog(CMainFrame& f, const char* name, const char* contentsPath, const char* displayName,
                        bool ok, std::vector<JournalType>* closing = nullptr) {
    AnswerModal<CJournalTypesDlg>([=, &f](CJournalTypesDlg& dlg) {
      AnswerModal<CFolderNameDlg>([name](CFolderNameDlg& folder) {
        FolderNameDlgPage(folder).TypeName(QString::fromUtf8(name));
        folder.accept();
      });
      const JournalTypesDlgPage page(dlg);
      page.PressAdd();
      page.TypeContentsPath(QString::fromUtf8(contentsPath));
      page.TypeDisplayName(QString::fromUtf8(displayName));
      if (ok) {
        page.PressOk();
      } else {
        page.PressCancel();
      }
      if (closing) {
        *closing = On(f).journalTypes();
      }
    });
    f.CommandAction(ID_JOURNAL_TYPES)->trigger();
  }
  // Runs "Настройка" and presses OK at once.
  void JustOk(CMainFrame& f) {
    AnswerModal<CJournalTypesDlg>([](CJournalTypesDlg& dlg) { JournalTypesDlgPage(dlg).PressOk(); });
    f.CommandAction(ID_JOURNAL_TYPES)->trigger();
  }

  static QStringList Rows(CMainFrame& f) {
    QStringList rows;
    const QListWidget* list = On(f).issueList();
    for (int i = 0; list && i < list->count(); ++i) {
      rows << list->item(i)->text();
    }
    return rows;
  }

  static std::string List(const RegistryStore& registry, const char* name) {
    const auto* fake = dynamic_cast<const FakeRegistry*>(&registry);
    const auto value = fake ? fake->Get(kSettingsKey, name) : std::nullopt;
    return value ? value->data : std::string("<missing>");
  }
};

TEST_F(JournalTypesCommand, AddedJournalIsListedAtOnceAndAfterARestart) {
  CMainFrame& f = Start();
  ASSERT_EQ(Rows(f).size(), 7);
  On(f).issueList()->setCurrentRow(3);

  AddThroughDialog(f, "MirPK", ".\\frame\\left.htm", kMirUtf8, true);
  ASSERT_EQ(On(f).journalTypeCount(), 6);
  EXPECT_EQ(Value("NumNameJournals"), RegValue::Dword(6).data);
  EXPECT_EQ(Value("NewName"),
            std::string("InternetZone\0InternetZone\0InternetZone\0InternetZone\0ZuvavUziz\0", 62) +
                kMirCp1251 + std::string(3, '\0'));
  const QStringList rows = Rows(f);
  ASSERT_EQ(rows.size(), 8);
  EXPECT_TRUE(rows.contains(QString::fromUtf8(kMirUtf8) + "7"));
  // A fresh list: nothing chosen, the page over the tab's display area.
  EXPECT_EQ(On(f).currentList(), -1);
  EXPECT_EQ(On(f).issueList()->currentRow(), -1);
  EXPECT_FALSE(f.CommandAction(ID_READ)->isEnabled());
  EXPECT_EQ(On(f).contentsPage().window()->geometry(), On(f).pageArea());
  const int mir = static_cast<int>(rows.indexOf(QString::fromUtf8(kMirUtf8) + "7"));
  EXPECT_EQ(f.catalogue().issues[static_cast<size_t>(mir)].articles[0].title, "     Mir article");

  // The scan compared the new stem and lower-cased it: the dialog lists it so, and the next OK
  // saves it so.
  EXPECT_EQ(On(f).journalTypes()[5].folderName, "mirpk");
  AnswerModal<CJournalTypesDlg>([](CJournalTypesDlg& dlg) {
    const JournalTypesDlgPage page(dlg);
    EXPECT_EQ(page.Rows().value(5), QStringLiteral("mirpk"));
    page.PressOk();
  });
  f.CommandAction(ID_JOURNAL_TYPES)->trigger();
  EXPECT_NE(Value("NameJournals").find(std::string("mirpk\0", 6)), std::string::npos);

  Stop();
  CMainFrame& again = Start();
  EXPECT_EQ(On(again).journalTypeCount(), 6);
  EXPECT_TRUE(Rows(again).contains(QString::fromUtf8(kMirUtf8) + "7"));
}

TEST_F(JournalTypesCommand, CancelAfterAddKeepsTheRowInMemoryOnly) {
  CMainFrame& f = Start();
  const std::string savedNames = Value("NameJournals");
  AddThroughDialog(f, "MirPK", ".\\frame\\left.htm", kMirUtf8, false);
  // Kept in the table, neither saved nor listed yet.
  EXPECT_EQ(On(f).journalTypeCount(), 6);
  EXPECT_EQ(On(f).journalTypes().back().folderName, "MirPK");
  EXPECT_EQ(Value("NumNameJournals"), RegValue::Dword(5).data);
  EXPECT_EQ(Value("NameJournals"), savedNames);
  EXPECT_EQ(Rows(f).size(), 7);

  // The next rebuild of the working-directory command uses it; the row's fields were never
  // applied, so its issue lists under its number alone and its contents file cannot be opened.
  prompt_.answers.push_back(journals_);
  f.CommandAction(ID_WORKING_DIRECTORY)->trigger();
  EXPECT_TRUE(Rows(f).contains(QStringLiteral("7")));
  ASSERT_EQ(reporter_.entries.size(), 1u);
  EXPECT_EQ(reporter_.entries[0].caption, "Ошибка открытия файла");

  // The next OK saves it.
  JustOk(f);
  EXPECT_EQ(Value("NumNameJournals"), RegValue::Dword(6).data);
  EXPECT_NE(Value("NameJournals").find(std::string("\0mirpk\0", 7)), std::string::npos);
}

TEST_F(JournalTypesCommand, OnSearchOrFavouritesTheContentsWindowWaitsForItsTab) {
  for (const int tab : {kTabSearch, kTabFavorites}) {
    CMainFrame& f = Start();
    FramePage page = On(f);
    page.issueList()->setCurrentRow(5);
    page.chooseTab(tab);
    if (tab == kTabFavorites) {
      // The Favourites page shows section 0.
      On(f).setIssueMode(false);
      On(f).showList(0);
    }
    AddThroughDialog(f, "MirPK", ".\\frame\\left.htm", kMirUtf8, true);

    // The catalogue is built at once; the Contents window is not made behind the current page.
    EXPECT_EQ(page.contentsPage().window(), nullptr) << tab;
    EXPECT_EQ(f.catalogue().issueCount, 8) << tab;
    ASSERT_NE(page.currentPage()->window(), nullptr) << tab;
    EXPECT_EQ(page.currentPage()->window()->geometry(), page.pageArea()) << tab;
    // The Favourites page keeps its section; the issue saved for the way back is gone.
    EXPECT_EQ(On(f).currentList(), tab == kTabFavorites ? 0 : -1) << tab;
    EXPECT_EQ(page.savedIssue(), -1) << tab;

    On(f).setIssueMode(true);
    page.chooseTab(kTabContents);
    ASSERT_NE(page.contentsPage().window(), nullptr) << tab;
    EXPECT_EQ(Rows(f).size(), 8) << tab;
    EXPECT_EQ(page.issueList()->currentRow(), -1) << tab;
    EXPECT_EQ(page.contentsPage().window()->geometry(), page.pageArea()) << tab;
    Stop();
    registry_ = FakeRegistry();
    UseJournals(journals_);
  }
}

TEST_F(JournalTypesCommand, WhatOkStoresIsWhatTheCommandLineReads) {
  const std::string path = dir_ / "home/registry.reg";
  std::unique_ptr<RegistryStore> file = OpenFileRegistry(path);
  file->SetValue(kSettingsKey, "Journals", RegValue::Sz(journals_ + "/*"));
  FrameServices services = Services();
  services.registry = file.get();
  frame_ = std::make_unique<CMainFrame>(services);
  frame_->show();
  std::vector<JournalType> saved;
  AddThroughDialog(*frame_, "MirPK", ".\\frame\\left.htm", kMirUtf8, true, &saved);
  frame_.reset();
  ASSERT_EQ(saved.size(), 6u);
  EXPECT_EQ(saved[5], (JournalType{"MirPK", ".\\frame\\left.htm", kMirCp1251}));

  // A restart reads the same table from the file.
  EXPECT_EQ(LoadFrameSettings(*OpenFileRegistry(path)).journalTypes, saved);
  // So does periscans-cli.
  const std::string command =
      "PERISCANS_REGISTRY='" + path + "' '" PERISCANS_CLI_PATH "' catalogue '" + journals_ + "'";
  FILE* cli = ::popen(command.c_str(), "r");
  ASSERT_NE(cli, nullptr);
  std::string out;
  char buf[4096];
  size_t n = 0;
  while ((n = ::fread(buf, 1, sizeof buf, cli)) > 0) {
    out.append(buf, n);
  }
  EXPECT_EQ(::pclose(cli), 0);
  EXPECT_NE(out.find(std::string("\"displayName\":\"") + kMirUtf8 + "7\""), std::string::npos) << out;
}

}  // namespace
}  // namespace periscans::testing
