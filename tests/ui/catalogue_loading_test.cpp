// The catalogue built on a worker thread while the window goes on (the program's way): the list
// fills when the contents pages are read, the user's steps stay on the GUI thread in their order,
// the status bar says what is happening, and another tab, a new working directory or closing the
// window in the middle of a build all come out right.
#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QListWidget>
#include <QStatusBar>
#include <QTimer>
#include <atomic>
#include <functional>
#include <future>
#include <thread>

#include "core/settings.h"
#include "ui/contents_pane.h"
#include "ui/frame_fixture.h"
#include "ui/left_view.h"

namespace periscans::testing {
namespace {

class BackgroundBuild : public FrameTest {
 protected:
  CMainFrame& StartInBackground(std::shared_ptr<CatalogueScan> startScan = nullptr) {
    FrameServices services = Services();
    services.buildInBackground = true;
    services.buildStatusDelayMs = 0;
    if (startScan != nullptr) {
      services.startScan = [scan = std::move(startScan)]() mutable { return std::exchange(scan, nullptr); };
    }
    frame_ = std::make_unique<CMainFrame>(services);
    frame_->show();
    QApplication::processEvents();
    return *frame_;
  }

  CContentsPane& Contents() { return On(*frame_).contentsPage(); }
  QListWidget* List() { return On(*frame_).issueList(); }
  bool Building() { return Contents().loader() != nullptr && Contents().loader()->running(); }

  // Runs the event loop until `done` holds (false after a generous minute).
  static bool WaitFor(const std::function<bool()>& done) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
      if (clock.elapsed() > 60000) {
        return false;
      }
      // A few milliseconds of the event loop, then look again.
      QEventLoop loop;
      QTimer::singleShot(5, &loop, &QEventLoop::quit);
      loop.exec();
    }
    return true;
  }

  // Makes the next builds wait on their worker thread until Release().
  void HoldBuilds() {
    Contents().loader()->workerStarts = [this] {
      ++held_;
      gate_.wait();
    };
  }
  void Release() { release_.set_value(); }

  // Starts on the sample collection, waits for its list, then runs the working-directory command
  // with `chosen` as the answer and waits until that build holds on its worker thread.
  CMainFrame& StartThenHoldARebuild(const std::string& chosen) {
    UseJournals(journals_);
    CMainFrame& f = StartInBackground();
    EXPECT_TRUE(WaitFor([&] { return List()->count() == 7; }));
    HoldBuilds();
    prompt_.answers.push_back(chosen);
    f.CommandAction(ID_WORKING_DIRECTORY)->trigger();
    EXPECT_TRUE(WaitFor([&] { return held_ == 1; }));
    return f;
  }

  std::promise<void> release_;
  std::shared_future<void> gate_ = release_.get_future().share();
  std::atomic<int> held_{0};
};

TEST_F(BackgroundBuild, ListFillsWhenTheContentsPagesAreRead) {
  dir_.MakeDir("journals/izone99");  // no contents page: one message
  dir_.MakeDir("journals/ZuvavUziz4");
  prompt_.answers.push_back(journals_);
  CMainFrame& f = StartInBackground();
  // The prompt came first, on this thread, and stored its answer; the list fills later.
  ASSERT_TRUE(WaitFor([&] { return List() != nullptr && List()->count() == 9; }));
  EXPECT_FALSE(Building());
  EXPECT_EQ(prompt_.titles.size(), 1u);
  EXPECT_EQ(Value("Journals"), journals_ + "/*");
  EXPECT_EQ(List()->item(0)->text(), QStringLiteral("InternetZone50"));
  // No issue chosen (the focus may have put the list's cursor on the first row, unselected).
  EXPECT_TRUE(List()->selectedItems().isEmpty());
  EXPECT_EQ(On(*frame_).currentList(), -1);
  ASSERT_EQ(reporter_.entries.size(), 2u);  // izone99 and ZuvavUziz4
  EXPECT_EQ(reporter_.entries[0].caption, "Ошибка открытия файла");
  // The scan lower-cased the stems it compared, in the frame's own table.
  EXPECT_EQ(On(f).journalTypes().back().folderName, "zuvavuziz");
  EXPECT_EQ(On(f).journalTypeCount(), 5);
  EXPECT_EQ(On(*frame_).catalogue().issues[0].articles[1].title, "     First article");
  EXPECT_TRUE(On(f).statusBar()->currentMessage().isEmpty());
  EXPECT_FALSE(gaveUp_);
}

// The worker's listing finds the .chm file; the unpacking runs on the GUI thread, with its
// clipboard hand-over, before any contents page is read, and the new issue is in the list.
TEST_F(BackgroundBuild, ChmFileIsUnpackedOnTheGuiThreadBeforeTheIssuesAreRead) {
  UseJournals(journals_);
  dir_.Write("journals/izone57.Chm", "x");
  const std::thread::id gui = std::this_thread::get_id();
  std::thread::id unpackedOn;
  chm_.action = [&](const std::string& /*file*/, const std::string& folder) {
    unpackedOn = std::this_thread::get_id();
    EXPECT_EQ(On(*frame_).catalogue().issues.size(), 0u);  // nothing read yet
    dir_.Write(folder.substr(dir_.path().size() + 1) + "/frame/left.htm",
               "<li><a href=\"a.htm\">Unpacked article</a></li>\n");
    return Status::OK();
  };
  StartInBackground();
  ASSERT_TRUE(WaitFor([&] { return List() != nullptr && List()->count() == 8; }));
  ASSERT_EQ(chm_.calls.size(), 1u);
  EXPECT_EQ(unpackedOn, gui);
  EXPECT_EQ(clipboard_.texts, std::vector<std::string>{journals_ + "/izone57"});
  EXPECT_EQ(List()->item(7)->text(), QStringLiteral("InternetZone57"));
  EXPECT_EQ(On(*frame_).catalogue().issues[7].articles[0].title, "     Unpacked article");
  EXPECT_TRUE(reporter_.entries.empty());

  // The .chm file stays beside its folder: a rebuild lists it, finds its folder, unpacks nothing.
  prompt_.answers.push_back(journals_);
  frame_->CommandAction(ID_WORKING_DIRECTORY)->trigger();
  ASSERT_TRUE(WaitFor([&] { return !Building() && List() != nullptr && List()->count() == 8; }));
  EXPECT_EQ(chm_.calls.size(), 1u);
}

// The scan started with the program, for the stored directory and types, is the one the window
// goes on with: an issue added after it listed the directory is not in the list. It reads the
// settings without writing them, even when the journal types are missing.
TEST_F(BackgroundBuild, StartScanIsTakenOverWhenItIsTheSameScan) {
  UseJournals(journals_);
  const std::shared_ptr<CatalogueScan> scan = StartStoredCatalogueScan(registry_, true);
  ASSERT_NE(scan, nullptr);
  EXPECT_FALSE(registry_.Get(kSettingsKey, "NumNameJournals").has_value());
  scan->Join();
  dir_.Write("journals/izone57/frame/left.htm", "<li><a href=\"a.htm\">Late</a></li>\n");
  StartInBackground(scan);
  ASSERT_TRUE(WaitFor([&] { return List() != nullptr && List()->count() > 0 && !Building(); }));
  EXPECT_EQ(List()->count(), 7);
  EXPECT_EQ(On(*frame_).catalogue().issues[0].articles[1].title, "     First article");
  EXPECT_TRUE(scan->built.issues.empty());  // handed over
  EXPECT_TRUE(reporter_.entries.empty());
}

// A scan of another directory (or with other journal types) is abandoned for the window's own.
TEST_F(BackgroundBuild, StartScanOfAnotherDirectoryIsAbandoned) {
  const std::string other = MakeCollection("other", 80, 3);
  UseJournals(journals_);
  std::vector<JournalType> types = LoadFrameSettings(registry_, false).journalTypes;
  const auto scan = std::make_shared<CatalogueScan>(other + "/*", types, true);
  std::vector<JournalType> otherTypes = types;
  otherTypes.pop_back();
  const auto typesDiffer = std::make_shared<CatalogueScan>(journals_ + "/*", otherTypes, true);
  StartInBackground(scan);
  ASSERT_TRUE(WaitFor([&] { return List() != nullptr && List()->count() > 0 && !Building(); }));
  EXPECT_EQ(List()->count(), 7);
  EXPECT_EQ(List()->item(0)->text(), QStringLiteral("InternetZone50"));
  EXPECT_TRUE(scan->control.cancel.load());

  // The types are compared as well.
  Stop();
  StartInBackground(typesDiffer);
  ASSERT_TRUE(WaitFor([&] { return List() != nullptr && List()->count() > 0 && !Building(); }));
  EXPECT_EQ(List()->count(), 7);
  EXPECT_TRUE(typesDiffer->control.cancel.load());
}

TEST_F(BackgroundBuild, EmptyDirectoryPromptsAgainOnTheGuiThread) {
  UseJournals(dir_.MakeDir("empty"));
  prompt_.answers.push_back(journals_);
  StartInBackground();
  ASSERT_TRUE(WaitFor([&] { return List()->count() == 7; }));
  EXPECT_EQ(prompt_.titles.size(), 1u);
  EXPECT_EQ(Value("Journals"), journals_ + "/*");
  EXPECT_FALSE(gaveUp_);
}

TEST_F(BackgroundBuild, PromptLimitGivesUp) {
  UseJournals(dir_.MakeDir("empty"));  // every prompt is cancelled
  StartInBackground();
  ASSERT_TRUE(WaitFor([&] { return gaveUp_; }));
  EXPECT_EQ(prompt_.titles.size(), 5u);
  EXPECT_FALSE(Building());
  EXPECT_EQ(List()->count(), 0);
}

TEST_F(BackgroundBuild, RebuildShowsItsProgressAndKeepsTheWindowGoing) {
  const std::string other = MakeCollection("other", 10, 3);
  CMainFrame& f = StartThenHoldARebuild(other);
  // The prompt and its registry write are done; the listing waits on the worker thread.
  EXPECT_EQ(Value("Journals"), other + "/*");
  ASSERT_TRUE(WaitFor([&] { return !On(f).statusBar()->currentMessage().isEmpty(); }));
  EXPECT_EQ(On(f).statusBar()->currentMessage(), QStringLiteral("Поиск номеров журналов..."));
  EXPECT_EQ(List()->count(), 0);
  EXPECT_FALSE(On(*frame_).catalogue().built());
  // Another tab and back: the same build goes on.
  On(f).chooseTab(2);
  On(f).chooseTab(0);
  EXPECT_TRUE(Building());
  Release();
  ASSERT_TRUE(WaitFor([&] { return List()->count() == 3; }));
  EXPECT_EQ(held_, 1);
  EXPECT_EQ(List()->item(0)->text(), QStringLiteral("InternetZone10"));
  EXPECT_TRUE(On(f).statusBar()->currentMessage().isEmpty());
  EXPECT_EQ(On(*frame_).currentList(), -1);
}

TEST_F(BackgroundBuild, NewDirectoryDuringABuildStartsOver) {
  const std::string other = MakeCollection("other", 10, 3);
  const std::string third = MakeCollection("third", 20, 2);
  CMainFrame& f = StartThenHoldARebuild(other);
  // The held build is abandoned once its worker may go on; the new one is the one delivered.
  Contents().loader()->workerStarts = nullptr;
  prompt_.answers.push_back(third);
  std::thread releaser([this] { Release(); });
  f.CommandAction(ID_WORKING_DIRECTORY)->trigger();
  releaser.join();
  ASSERT_TRUE(WaitFor([&] { return !Building(); }));
  ASSERT_EQ(List()->count(), 2);
  EXPECT_EQ(List()->item(0)->text(), QStringLiteral("InternetZone20"));
}

// A rebuild on another tab (new journal types) builds in the background too; the Contents tab
// shows the new catalogue once it is read.
TEST_F(BackgroundBuild, RebuildOnAnotherTab) {
  UseJournals(journals_);
  CMainFrame& f = StartInBackground();
  ASSERT_TRUE(WaitFor([&] { return List()->count() == 7; }));
  On(f).chooseTab(1);
  On(f).journalTypes().push_back({"izone5", ".\\frame\\left.htm", "Five"});
  f.RebuildCatalogue();
  EXPECT_FALSE(On(*frame_).catalogue().built());
  ASSERT_TRUE(WaitFor([&] { return On(*frame_).catalogue().built(); }));
  EXPECT_EQ(On(f).journalTypeCount(), 6);
  On(f).chooseTab(0);
  ASSERT_EQ(List()->count(), 7);
  EXPECT_EQ(List()->item(0)->text(), QStringLiteral("InternetZone50"));
}

TEST_F(BackgroundBuild, ClosingDuringABuild) {
  StartThenHoldARebuild(journals_);
  Release();
  Stop();  // waits for the worker; nothing is delivered to the window that is gone
  QApplication::processEvents();
  EXPECT_FALSE(gaveUp_);
}

}  // namespace
}  // namespace periscans::testing
