/*
 * Drives the application object from start-up to shutdown and checks what a user would see: the
 * window caption, the recent-file list and the error report. A test builds CFoliantApp on the
 * fixture's services, calls InitInstance with the command-line arguments, then triggers menu
 * commands on the main frame. File names come from a scripted prompt, so no file dialog has to be
 * answered.
 */
#include <sys/stat.h>

#include <QPushButton>

#include "ui/app.h"
#include "ui/frame_fixture.h"

namespace periscans::testing {
namespace {

// Answers come straight from the two fields, and an empty optional stands for a cancelled dialog.
// An answer stays in place until the test changes it, so repeated commands get the same name.
class ScriptedFiles : public DocumentFilePrompt {
 public:
  std::optional<std::string> OpenFileName(QWidget*) override { return open; }
  std::optional<std::string> SaveFileName(QWidget*) override { return save; }
  std::optional<std::string> open, save;
};

class AppTest : public FrameTest {
 protected:
  void SetUp() override {
    FrameTest::SetUp();
    UseJournals(journals_);
  }
  // Lives in the fixture, so it outlasts the application objects, which are locals of the test
  // bodies.
  ScriptedFiles files_;
};

const QString kCaption = QStringLiteral("Работа с оглавлением - Foliant");

TEST_F(AppTest, CaptionWithoutArguments) {
  CFoliantApp app(Services(), files_);
  ASSERT_TRUE(app.InitInstance({}));
  EXPECT_EQ(app.documentTitle(), QStringLiteral("Работа с оглавлением"));
  EXPECT_EQ(app.mainFrame()->windowTitle(), kCaption);
}

TEST_F(AppTest, CommandLineFileBecomesTheTitleAndCtrlNRestoresIt) {
  const std::string doc = dir_.Write("notes.txt", "anything");
  {
    // The inner scope destroys the application before the registry is read below.
    CFoliantApp app(Services(), files_);
    ASSERT_TRUE(app.InitInstance({QString::fromStdString(doc)}));
    EXPECT_EQ(app.mainFrame()->windowTitle(), QStringLiteral("notes.txt - Foliant"));
    app.mainFrame()->CommandAction(ID_FILE_NEW)->trigger();
    EXPECT_EQ(app.mainFrame()->windowTitle(), kCaption);
  }
  // The recent-file list is saved when the application ends.
  EXPECT_EQ(ReadRecentFiles(registry_), (std::vector<std::string>{doc}));
  EXPECT_EQ(Slurp(doc), "anything");
}

TEST_F(AppTest, UnopenableCommandLineFileIsReportedAndEndsTheProgram) {
  CFoliantApp app(Services(), files_);
  // The path is composed without creating anything, so the open has to fail.
  EXPECT_FALSE(app.InitInstance({QString::fromStdString(dir_ / "missing.txt")}));
  EXPECT_EQ(app.mainFrame(), nullptr);
  ASSERT_EQ(reporter_.entries.size(), 1u);
  EXPECT_EQ(reporter_.entries[0].text, "Failed to open document.");
}

// A FIFO named on the command line is a name like any other: the start does not wait for a writer.
TEST_F(AppTest, CommandLineFifoDoesNotHoldTheStart) {
  const std::string fifo = dir_ / "pipe.doc";
  // A blocking open for reading would hang the test here instead of failing an expectation.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  CFoliantApp app(Services(), files_);
  ASSERT_TRUE(app.InitInstance({QString::fromStdString(fifo)}));
  EXPECT_EQ(app.mainFrame()->windowTitle(), QStringLiteral("pipe.doc - Foliant"));
}

TEST_F(AppTest, OpenAndSaveAs) {
  CFoliantApp app(Services(), files_);
  ASSERT_TRUE(app.InitInstance({}));
  files_.open = dir_.Write("a.dat", "x");
  app.mainFrame()->CommandAction(ID_FILE_OPEN)->trigger();
  EXPECT_EQ(app.mainFrame()->windowTitle(), QStringLiteral("a.dat - Foliant"));

  // Saving never writes over the open file unasked: it always asks for a name.
  files_.save = dir_ / "saved.kdx";
  app.mainFrame()->CommandAction(ID_FILE_SAVE)->trigger();
  EXPECT_TRUE(PathExists(dir_ / "saved.kdx"));
  // The new file is empty although a.dat holds "x": saving does not copy the open file's contents.
  EXPECT_EQ(Slurp(dir_ / "saved.kdx"), "");
  EXPECT_EQ(Slurp(dir_ / "a.dat"), "x");
  EXPECT_EQ(app.mainFrame()->windowTitle(), QStringLiteral("saved.kdx - Foliant"));
  // Newest first: a.dat was opened earlier, so saved.kdx goes in front of it.
  EXPECT_EQ(app.recentFiles(), (std::vector<std::string>{dir_ / "saved.kdx", dir_ / "a.dat"}));

  files_.save.reset();
  app.mainFrame()->CommandAction(ID_FILE_SAVE)->trigger();  // cancelled: nothing happens
  EXPECT_EQ(app.recentFiles().size(), 2u);
}

TEST_F(AppTest, AboutBoxMailButtonUsesTheOpener) {
  CAboutDlg about(opener_, nullptr);
  EXPECT_EQ(about.windowTitle(), QStringLiteral("О программе Periscan"));
  auto* mail = about.findChild<QPushButton*>(QStringLiteral("mailButton"));
  // Stops the test before the click would go through a null pointer.
  ASSERT_NE(mail, nullptr);
  mail->click();
  EXPECT_EQ(opener_.opened(), (std::vector<std::string>{std::string("mailto:") + kAuthorMail}));
}

}  // namespace
}  // namespace periscans::testing
