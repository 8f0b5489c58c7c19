#include "ui/journal_types_dlg.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QWhatsThis>
#include <QWindow>
#include <memory>
#include <vector>

#include "core/settings.h"
#include "platform/fake/fakes.h"
#include "ui/context_help.h"
#include "ui/modal.h"
#include "ui/pages/journal_types_dlg_page.h"

namespace periscans::testing {
namespace {

const JournalType kRelease{"release", ".\\pages\\materials.htm", "InternetZone"};
const JournalType kGold{"gold", ".\\frame\\left.htm", "Gold"};
const JournalType kIzone{"izone", ".\\frame\\left.htm", "InternetZone"};

QString Text(const char* utf8) {
  return QString::fromUtf8(utf8);
}

QString Accessible(QWidget* widget, QAccessible::Text what) {
  QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(widget);
  return iface ? iface->text(what) : QString();
}

class JournalTypesDlgTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dlg_ = std::make_unique<CJournalTypesDlg>(table_, reporter_, nullptr);
    page_ = std::make_unique<JournalTypesDlgPage>(*dlg_);
  }
  void TearDown() override {
    page_.reset();
    dlg_.reset();
  }

  void Open() {
    dlg_->OnInitDialog();
    dlg_->show();
    QApplication::processEvents();
  }
  void Choose(int row) { page_->Choose(row); }
  // Add, answering dialog 143 with `name` (nullptr: Cancel).
  void Add(const char* name) {
    AnswerModal<CFolderNameDlg>([name](CFolderNameDlg& folder) {
      if (name == nullptr) {
        folder.reject();
        return;
      }
      FolderNameDlgPage(folder).TypeName(Text(name));
      folder.accept();
    });
    page_->PressAdd();
  }
  std::vector<std::string> Messages() const {
    std::vector<std::string> texts;
    for (const auto& entry : reporter_.entries) {
      texts.push_back(entry.text);
    }
    return texts;
  }

  std::vector<JournalType> table_ = {kRelease, kGold, kIzone};
  RecordingReporter reporter_;
  std::unique_ptr<CJournalTypesDlg> dlg_;
  std::unique_ptr<JournalTypesDlgPage> page_;
};

TEST_F(JournalTypesDlgTest, ControlsCaptionsAndKeyboardOrder) {
  Open();
  EXPECT_EQ(dlg_->windowTitle(), Text("Подключение журналов"));
  EXPECT_TRUE(dlg_->windowFlags() & Qt::WindowContextHelpButtonHint);
  EXPECT_EQ(page_->Rows(), (QStringList{"release", "gold", "izone"}));
  EXPECT_TRUE(page_->journalList()->selectedItems().isEmpty());
  EXPECT_EQ(page_->editedRow(), -1);
  // No row is being edited: Apply and Delete have nothing to act on.
  EXPECT_FALSE(page_->applyButton()->isEnabled());
  EXPECT_FALSE(page_->deleteButton()->isEnabled());
  EXPECT_TRUE(page_->okButton()->isDefault());

  QStringList labels;
  for (const QLabel* label : dlg_->findChildren<QLabel*>()) {
    labels << label->text();
    // The desktop's font is wider than the one the template was made for: no caption is cut.
    EXPECT_GE(label->width(), label->sizeHint().width()) << label->text().toStdString();
    EXPECT_LE(label->geometry().right(), dlg_->width());
  }
  EXPECT_EQ(labels, (QStringList{Text("Имя папки с номером журнала (без порядкового номера):"),
                                 Text("Путь к файлу с оглавлением журнала:"),
                                 Text("Название журнала в оглавлении:")}));
  // Assistive technology reads each field under its caption, and the buttons by their text.
  EXPECT_EQ(Accessible(page_->journalList(), QAccessible::Name), labels[0]);
  EXPECT_EQ(Accessible(page_->contentsPathField(), QAccessible::Name), labels[1]);
  EXPECT_EQ(Accessible(page_->displayNameField(), QAccessible::Name), labels[2]);
  EXPECT_EQ(Accessible(page_->applyButton(), QAccessible::Name), Text("Применить"));
  // ... and each control's help text as its description.
  EXPECT_TRUE(Accessible(page_->journalList(), QAccessible::Description)
                  .startsWith(Text("В этом окне представлен список")));
  EXPECT_EQ(Accessible(page_->applyButton(), QAccessible::Description),
            Text("При нажатии этой кнопки результаты редактирования сохраняются без выхода из диалога."));

  // Tab goes through the controls in the template's order.
  const std::vector<QWidget*> order = {
      page_->journalList(),      page_->addButton(), page_->deleteButton(), page_->contentsPathField(),
      page_->displayNameField(), page_->okButton(),  page_->cancelButton(), page_->applyButton()};
  for (size_t i = 0; i + 1 < order.size(); ++i) {
    QWidget* next = order[i]->nextInFocusChain();
    while (next != order[i + 1] && !(next->focusPolicy() & Qt::TabFocus)) {
      next = next->nextInFocusChain();
    }
    EXPECT_EQ(next, order[i + 1]) << i;
  }
}

TEST_F(JournalTypesDlgTest, ChooseApplyAndDeleteTheMiddleRow) {
  Open();
  Choose(1);
  EXPECT_EQ(page_->editedRow(), 1);
  EXPECT_EQ(page_->contentsPathField()->text(), Text(".\\frame\\left.htm"));
  EXPECT_EQ(page_->displayNameField()->text(), Text("Gold"));
  EXPECT_TRUE(page_->applyButton()->isEnabled());

  // Apply stores the texts and leaves the dialog open; a path typed without the leading ".\" is
  // stored in the table's form, which the field then shows.
  page_->TypeContentsPath(Text("menu.html"));
  page_->TypeDisplayName(Text("Золото"));
  page_->PressApply();
  EXPECT_TRUE(dlg_->isVisible());
  EXPECT_EQ(table_[1], (JournalType{"gold", ".\\menu.html", "\xC7\xEE\xEB\xEE\xF2\xEE"}));
  EXPECT_EQ(page_->contentsPathField()->text(), Text(".\\menu.html"));

  page_->PressDelete();
  EXPECT_EQ(table_, (std::vector<JournalType>{kRelease, kIzone}));
  EXPECT_EQ(page_->Rows(), (QStringList{"release", "izone"}));
  EXPECT_TRUE(page_->journalList()->selectedItems().isEmpty());
  EXPECT_TRUE(page_->contentsPathField()->text().isEmpty());
  EXPECT_TRUE(page_->displayNameField()->text().isEmpty());
  EXPECT_EQ(page_->editedRow(), -1);
  EXPECT_FALSE(page_->applyButton()->isEnabled());
  EXPECT_FALSE(page_->deleteButton()->isEnabled());

  // OK with no row being edited only closes.
  page_->TypeDisplayName(Text("stray"));
  page_->PressOk();
  EXPECT_EQ(dlg_->result(), QDialog::Accepted);
  EXPECT_EQ(table_, (std::vector<JournalType>{kRelease, kIzone}));
  EXPECT_TRUE(reporter_.entries.empty());
}

TEST_F(JournalTypesDlgTest, AddKeepsTheNameAsTypedAndOkFillsTheNewRow) {
  Open();
  Choose(2);  // the fields show izone's texts

  // An empty name changes nothing but puts the focus into the contents-path field; so does
  // Cancel in dialog 143 change nothing.
  Add("");
  EXPECT_EQ(table_.size(), 3u);
  EXPECT_EQ(page_->editedRow(), 2);
  EXPECT_EQ(dlg_->focusWidget(), page_->contentsPathField());
  Add(nullptr);
  EXPECT_EQ(table_.size(), 3u);

  Add("ZuvavUziz");
  ASSERT_EQ(table_.size(), 4u);
  EXPECT_EQ(table_[3], (JournalType{"ZuvavUziz", "", ""}));
  EXPECT_EQ(page_->Rows().last(), Text("ZuvavUziz"));
  EXPECT_EQ(page_->editedRow(), 3);
  EXPECT_EQ(dlg_->focusWidget(), page_->contentsPathField());
  // The new row is the one chosen and the fields are its own; OK stores what they hold into it.
  EXPECT_EQ(page_->journalList()->currentRow(), 3);
  EXPECT_TRUE(page_->journalList()->item(3)->isSelected());
  EXPECT_TRUE(page_->contentsPathField()->text().isEmpty());
  EXPECT_TRUE(page_->displayNameField()->text().isEmpty());
  page_->TypeContentsPath(Text("frame/left.htm"));
  page_->TypeDisplayName(Text("Зуваузиз"));
  page_->PressOk();
  EXPECT_EQ(dlg_->result(), QDialog::Accepted);
  EXPECT_EQ(table_[3], (JournalType{"ZuvavUziz", ".\\frame\\left.htm", "\xC7\xF3\xE2\xE0\xF3\xE7\xE8\xE7"}));
  EXPECT_EQ(table_[2], kIzone);

  // Dialog 143 shows the name typed last time.
  AnswerModal<CFolderNameDlg>([](CFolderNameDlg& folder) {
    EXPECT_EQ(FolderNameDlgPage(folder).name(), Text("ZuvavUziz"));
    EXPECT_EQ(folder.windowTitle(), Text("Имя папки с номером"));
    folder.reject();
  });
  Open();
  page_->PressAdd();
}

TEST_F(JournalTypesDlgTest, ReopeningKeepsTheRowEditedLastTime) {
  Open();
  Choose(0);
  page_->TypeDisplayName(Text("typed, then cancelled"));
  page_->PressCancel();
  EXPECT_EQ(dlg_->result(), QDialog::Rejected);
  EXPECT_EQ(table_[0], kRelease);

  // The fields show the texts as they were left by the row's choice, no row is selected, and OK
  // stores them into that row again.
  Open();
  EXPECT_TRUE(page_->journalList()->selectedItems().isEmpty());
  EXPECT_EQ(page_->displayNameField()->text(), Text("InternetZone"));
  EXPECT_TRUE(page_->applyButton()->isEnabled());
  page_->TypeDisplayName(Text("Release"));
  page_->PressOk();
  EXPECT_EQ(table_[0].displayName, "Release");
}

TEST_F(JournalTypesDlgTest, RefusedTextsLeaveTheTableAndKeepTheDialogOpen) {
  Open();
  Choose(0);
  const auto before = table_;

  // A character Windows-1251 does not have, in either field.
  page_->TypeDisplayName(Text("Журнал 中"));
  page_->PressOk();
  EXPECT_TRUE(dlg_->isVisible());
  EXPECT_EQ(dlg_->result(), QDialog::Rejected);
  EXPECT_EQ(table_, before);
  ASSERT_EQ(reporter_.entries.size(), 1u);
  EXPECT_NE(reporter_.entries[0].text.find("Windows-1251"), std::string::npos);
  EXPECT_NE(reporter_.entries[0].text.find("中"), std::string::npos);
  EXPECT_EQ(reporter_.entries[0].caption, kProgramTitle);
  EXPECT_EQ(reporter_.entries[0].icon, ReportIcon::kWarning);
  EXPECT_EQ(dlg_->focusWidget(), page_->displayNameField());

  // A contents path that would make its stored list longer than 3 x 80 bytes.
  page_->TypeDisplayName(Text("Журнал"));
  page_->TypeContentsPath(QString(240, QLatin1Char('p')));
  page_->PressApply();
  EXPECT_EQ(table_, before);
  ASSERT_EQ(reporter_.entries.size(), 2u);
  EXPECT_NE(reporter_.entries[1].text.find("240 байт"), std::string::npos) << reporter_.entries[1].text;
  EXPECT_EQ(dlg_->focusWidget(), page_->contentsPathField());

  // Dialog 143 refuses such a name itself and stays open; a name too long for the list is
  // refused by Add.
  AnswerModal<CFolderNameDlg>([](CFolderNameDlg& folder) {
    FolderNameDlgPage(folder).TypeName(Text("mir\xC3\xA9"));  // é: not in Windows-1251
    folder.accept();
    EXPECT_TRUE(folder.isVisible());
    folder.reject();
  });
  page_->PressAdd();
  EXPECT_EQ(table_, before);
  Add(std::string(300, 'n').c_str());
  EXPECT_EQ(table_, before);
  EXPECT_EQ(page_->Rows().size(), 3);
  EXPECT_EQ(reporter_.entries.size(), 4u);
}

// Edits are never thrown away without a word: choosing another row asks whether to apply them.
TEST_F(JournalTypesDlgTest, ChoosingAnotherRowAsksAboutTheEdits) {
  Open();
  std::vector<QString> questions;
  std::vector<bool> answers;
  page_->AnswerQuestionsWith([&](const QString& text) {
    questions.push_back(text);
    const bool yes = answers.front();
    answers.erase(answers.begin());
    return yes;
  });
  Choose(0);
  Choose(1);  // nothing edited: nothing asked
  EXPECT_TRUE(questions.empty());

  page_->TypeContentsPath(Text("html/index.html"));
  answers = {false};  // Нет: the edits go
  Choose(2);
  ASSERT_EQ(questions.size(), 1u);
  EXPECT_TRUE(questions[0].contains(Text("gold"))) << questions[0].toStdString();
  EXPECT_EQ(table_[1], kGold);
  EXPECT_EQ(page_->editedRow(), 2);
  EXPECT_EQ(page_->contentsPathField()->text(), Text(".\\frame\\left.htm"));

  page_->TypeContentsPath(Text("html/index.html"));
  answers = {true};  // Да: applied, in the table's form
  Choose(0);
  EXPECT_EQ(table_[2], (JournalType{"izone", ".\\html\\index.html", "InternetZone"}));
  EXPECT_EQ(page_->editedRow(), 0);

  // Да with edits that are refused: the row stays chosen with its edits.
  page_->TypeDisplayName(QString(300, QLatin1Char('d')));
  answers = {true};
  Choose(1);
  EXPECT_EQ(page_->editedRow(), 0);
  EXPECT_EQ(page_->journalList()->currentRow(), 0);
  EXPECT_EQ(table_[0], kRelease);
  EXPECT_EQ(page_->displayNameField()->text().size(), 300);
  EXPECT_EQ(reporter_.entries.size(), 1u);

  // Add asks too, before the new row takes the fields.
  page_->TypeDisplayName(Text("Release"));
  answers = {true};
  Add("faq");
  EXPECT_EQ(table_[0].displayName, "Release");
  EXPECT_EQ(table_.back(), (JournalType{"faq", "", ""}));
  EXPECT_EQ(questions.size(), 4u);
}

// The real question is a message box with Да and Нет.
TEST_F(JournalTypesDlgTest, TheQuestionIsAMessageBoxWithYesAndNo) {
  Open();
  Choose(0);
  page_->TypeDisplayName(Text("Release"));
  AnswerModal<QMessageBox>([](QMessageBox& box) {
    QStringList texts;
    QAbstractButton* yes = nullptr;
    for (QAbstractButton* button : box.buttons()) {
      texts << button->text();
      if (button->text() == Text("Да")) {
        yes = button;
      }
    }
    texts.sort();
    EXPECT_EQ(texts, (QStringList{Text("Да"), Text("Нет")}));
    EXPECT_TRUE(box.text().contains(Text("Применить изменения?")));
    ASSERT_NE(yes, nullptr);
    yes->click();
  });
  Choose(1);
  EXPECT_EQ(table_[0].displayName, "Release");
  EXPECT_EQ(page_->editedRow(), 1);
}

TEST_F(JournalTypesDlgTest, HelpPopupForEachControlAndNoneForLabels) {
  Open();
  ContextHelp& help = page_->help();
  struct Case {
    QWidget* control;
    const char* start;
  } cases[] = {
      {page_->contentsPathField(), "В этой строке необходимо ввести путь"},
      {page_->displayNameField(), "В этой строке введите любое"},
      {page_->addButton(), "В окне, выпадающем после нажатия этой кнопки, введите  имя"},
      {page_->deleteButton(), "При нажатии кнопки из списка"},
      {page_->okButton(), "После нажатия кнопки \"ОК\""},
      {page_->cancelButton(), "После нажатия этой кнопки сохраняется"},
      {page_->applyButton(), "При нажатии этой кнопки результаты"},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(help.ShowHelp(c.control, QPoint(300, 100)));
    ASSERT_NE(help.popup(), nullptr);
    EXPECT_TRUE(help.popup()->text().startsWith(Text(c.start))) << c.start;
  }
  // The popup: dark blue bold text on pale yellow, 100 pixels left of the pointer.
  HelpPopup* popup = help.popup();
  // The window's own top-left corner, frame included (a popup has none on a real desktop).
  ASSERT_NE(popup->windowHandle(), nullptr);
  EXPECT_EQ(popup->windowHandle()->framePosition(), QPoint(200, 100));
  EXPECT_EQ(popup->palette().color(QPalette::WindowText), QColor(0, 0, 192));
  EXPECT_EQ(popup->palette().color(QPalette::Window), QColor(255, 255, 192));
  EXPECT_TRUE(popup->font().bold());
  EXPECT_EQ(popup->margin(), 10);
  EXPECT_EQ(popup->textFormat(), Qt::PlainText);
  popup->close();

  // Labels give no text.
  for (QLabel* label : dlg_->findChildren<QLabel*>()) {
    EXPECT_FALSE(help.ShowHelp(label, QPoint(300, 100)));
  }
}

TEST_F(JournalTypesDlgTest, F1AndWhatsThisOnTheListShowTheElevenLineNote) {
  Open();
  const QString note = Text(
      "В этом окне представлен список всех журналов, с которыми работает программа.\n"
      "При выборе строки из списка, в нижнем окне показывается путь к файлу оглавления,\n"
      "а в самом нижнем - название журнала в левом окне программы.\n"
      "\tДля добавления нового журнала воспользуйтесь кнопкой <Добавить>,\n"
      "а для удаления - <Удалить>.\n"
      "\tПримечание: наличие двух строк с одинаковыми именами папок \"release\"\n"
      "объясняется тем, что файлы с оглавлением в журналах до №24 и далее\n"
      "расположены в разных папках. Это исключение возможно только для этого журнала. \n"
      "В общем случае в одноименных папках должен быть одно и то же расположение\n"
      "файла оглавления. Папки с журналами, в именах которых только цифры,\n"
      "недопустимы и должны быть предварительно переименованы");

  // F1 with the focus in the list.
  page_->journalList()->setFocus();
  QKeyEvent f1(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
  QApplication::sendEvent(page_->journalList(), &f1);
  ASSERT_NE(page_->help().popup(), nullptr);
  EXPECT_EQ(page_->help().popup()->text(), note);
  EXPECT_EQ(page_->help().popup()->text().count(QLatin1Char('\n')), 10);
  page_->help().popup()->close();
  QApplication::processEvents();

  // The "?" button: a click on the list in What's This mode.
  QWhatsThis::enterWhatsThisMode();
  QWidget* viewport = page_->journalList()->viewport();
  const QPoint at(5, 5);
  QMouseEvent press(QEvent::MouseButtonPress, at, viewport->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  QApplication::sendEvent(viewport, &press);
  ASSERT_NE(page_->help().popup(), nullptr);
  EXPECT_EQ(page_->help().popup()->text(), note);
  EXPECT_FALSE(QWhatsThis::inWhatsThisMode());
  page_->help().popup()->close();
  QApplication::processEvents();

  // On a label: nothing.
  QWhatsThis::enterWhatsThisMode();
  QLabel* label = dlg_->findChildren<QLabel*>().first();
  QMouseEvent onLabel(QEvent::MouseButtonPress, at, label->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
  QApplication::sendEvent(label, &onLabel);
  EXPECT_EQ(page_->help().popup(), nullptr);
  QWhatsThis::leaveWhatsThisMode();
}

}  // namespace
}  // namespace periscans::testing
