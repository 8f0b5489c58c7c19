// The window and the Qt services on names in Russian: texts are Windows-1251 inside and Unicode
// on the screen, paths reach the desktop as the files' names on disk, and the folder prompt's
// answer comes in as Windows-1251.
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFileDialog>
#include <QListWidget>
#include <QMessageBox>

#include "platform/qt/qt_services.h"
#include "platform/russian_collection.h"
#include "ui/contents_pane.h"
#include "ui/frame_fixture.h"
#include "ui/left_view.h"
#include "ui/modal_answer.h"

namespace periscans::testing {
namespace {

// The tests run Russian names through the frame, the desktop URL builder, the clipboard and the
// folder prompt, and compare what comes out. Program-side strings are made with W, in
// Windows-1251, while Q turns UTF-8 literals into the Unicode that Qt shows or returns. The
// collection on disk supplies the real spelling, so a path given in another letter case must still
// come out as the file is named there.
QString Q(const std::string& utf8) {
  return QString::fromStdString(utf8);
}

using RussianFrame = FrameTest;

TEST_F(RussianFrame, ListShowsTheNamesAndOpensTheFilesTheyName) {
  const RussianCollection journals;
  UseJournals(W(journals.Dir()));
  CMainFrame& f = Start();
  QListWidget* list = On(f).issueList();
  ASSERT_EQ(list->count(), 4);
  // The "?" in the last two names stands where a character could not be shown; such a folder is
  // still listed.
  const QStringList shown = {Q("InternetZone5 ёж"), Q("InternetZone57 спецвыпуск"), Q("InternetZone60?"),
                             Q("InternetZone61 ?")};
  for (int i = 0; i < list->count(); ++i) {
    EXPECT_EQ(list->item(i)->text(), shown[i]) << i;
  }
  EXPECT_TRUE(reporter_.entries.empty());

  // The row is selected first because the article pressed next belongs to the current issue.
  list->setCurrentRow(1);
  f.articlePressed(2);  // "Вторая статья", linked as ../Статьи/ВТОРАЯ.htm
  f.CommandAction(ID_READ)->trigger();
  ASSERT_EQ(opener_.opened().size(), 1u);
  // The link says Статьи/ВТОРАЯ.htm, but the opener must receive статьи/вторая.htm, since a
  // case-sensitive file system would not find the other.
  EXPECT_EQ(opener_.opened()[0], W(journals.OnDisk("izone57 спецвыпуск/статьи/вторая.htm")));
}

TEST(DesktopUrlTest, PathsBecomeFileUrlsOfTheNamesOnDisk) {
  const RussianCollection journals;
  const std::string second = journals.OnDisk("izone57 спецвыпуск/статьи/вторая.htm");
  const QUrl url = DesktopUrl(W(journals.Dir()) + W("/IZONE57 СПЕЦВЫПУСК/Статьи/ВТОРАЯ.htm"));
  EXPECT_TRUE(url.isLocalFile());
  EXPECT_EQ(url.toLocalFile(), Q(second));

  // A name that is not UTF-8 keeps its bytes.
  const QUrl odd = DesktopUrl(W(journals.Dir()) + "/izone60?/art/a1.htm");
  EXPECT_TRUE(odd.isLocalFile());
  // The encoded form is compared because the lone byte 0xFF is not valid UTF-8 and shows exactly
  // only as %FF.
  EXPECT_TRUE(odd.toEncoded().endsWith("/izone60%FF/art/a1.htm")) << odd.toEncoded().toStdString();

  // Relative paths are taken from the current directory.
  const QString saved = QDir::currentPath();
  ASSERT_TRUE(QDir::setCurrent(Q(journals.Dir())));
  const QUrl relative = DesktopUrl(W("izone57 спецвыпуск/статьи/вторая.htm"));
  // The current directory belongs to the whole process, so it is restored before the check.
  QDir::setCurrent(saved);
  EXPECT_EQ(relative.toLocalFile(), Q(second));

  EXPECT_EQ(DesktopUrl(W("http://example.org/статья?a=б")), QUrl(Q("http://example.org/статья?a=б")));
  EXPECT_EQ(DesktopUrl(W("mailto:редакция@example.org")).scheme(), QStringLiteral("mailto"));
  // An empty path must not turn into the current directory.
  EXPECT_TRUE(DesktopUrl("").isEmpty());
}

TEST(QtClipboardTest, PutsTheTextOnTheClipboardInUnicode) {
  QtClipboard clipboard;
  ASSERT_TRUE(clipboard.SetText(W("/tmp/Журналы 2004/izone58 спецвыпуск")));
  EXPECT_EQ(QGuiApplication::clipboard()->text(), Q("/tmp/Журналы 2004/izone58 спецвыпуск"));
}

TEST(FolderPathInCp1251Test, RefusesWhatWindows1251CannotHold) {
  EXPECT_EQ(FolderPathInCp1251(Q("/home/u/Журналы 2004")), W("/home/u/Журналы 2004"));
  // A real "?" is accepted, so finding "?" in the converted text is no proof that a character was
  // lost.
  EXPECT_EQ(FolderPathInCp1251(Q("/home/u/Ёлка?")), W("/home/u/Ёлка?"));
  EXPECT_EQ(FolderPathInCp1251(Q("/home/u/★ журналы")), std::nullopt);
  EXPECT_EQ(FolderPathInCp1251(Q("/home/u/日本")), std::nullopt);
}

// Chooses `dir` in the folder dialog, as the Choose button does.
ModalAnswerer::Answer ChooseInDialog(const QString& dir) {
  // The path is captured by value because the answer runs after this function has returned.
  return [dir](QDialog& dialog) {
    auto* files = qobject_cast<QFileDialog*>(&dialog);
    ASSERT_NE(files, nullptr);
    files->setDirectory(dir);
    dialog.accept();
  };
}

TEST(QtFolderPromptTest, RefusesAFolderOutsideWindows1251AndAsksAgain) {
  TempDir tmp;
  const std::string star = tmp.MakeDir("★ журналы");
  const std::string good = tmp.MakeDir("Журналы 2004");
  QString refusal;
  ModalAnswerer answers;
  // The answers are queued in the order the dialogs appear, before ChooseFolder blocks on the
  // first one.
  answers.Then(ChooseInDialog(Q(star)))
      .Then([&refusal](QDialog& dialog) {
        auto* box = qobject_cast<QMessageBox*>(&dialog);
        ASSERT_NE(box, nullptr);
        refusal = box->text();
        dialog.accept();
      })
      .Then(ChooseInDialog(Q(good)));
  QtFolderPrompt prompt;
  const std::optional<std::string> chosen = prompt.ChooseFolder("Выберите папку с номерами журналов");
  // Together these two checks prove that the prompt opened exactly three dialogs: folder, refusal,
  // folder.
  EXPECT_TRUE(answers.allAnswered());
  EXPECT_EQ(answers.unexpected(), 0);
  EXPECT_EQ(chosen, W(good));
  EXPECT_TRUE(refusal.contains(Q(star))) << refusal.toStdString();
  EXPECT_TRUE(refusal.contains(QStringLiteral("Windows-1251"))) << refusal.toStdString();
}

}  // namespace
}  // namespace periscans::testing
