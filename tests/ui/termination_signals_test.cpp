#include "ui/termination_signals.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QTimer>
#include <csignal>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/favorites.h"
#include "core/favorites_edit.h"
#include "core/settings.h"
#include "frame_fixture.h"
#include "platform/fs.h"
#include "platform/qt/qt_services.h"
#include "platform/registry.h"

extern char** environ;  // NOLINT(readability-redundant-declaration)

namespace periscans {
namespace {

// Runs the event loop until `done` holds; a generous limit keeps a broken build from hanging.
bool ProcessEventsUntil(const std::function<bool()>& done) {
  QElapsedTimer timer;
  timer.start();
  while (!done()) {
    if (timer.elapsed() > 30000) {
      return false;
    }
    QApplication::processEvents(QEventLoop::AllEvents, 50);
  }
  return true;
}

TEST(TerminationSignals, EachSignalReachesTheEventLoopNotTheHandler) {
  struct sigaction before = {};
  ASSERT_EQ(::sigaction(SIGHUP, nullptr, &before), 0);
  std::vector<int> got;
  {
    const TerminationSignals handlers([&got](int signal) { got.push_back(signal); });
    EXPECT_FALSE(handlers.received());
    for (const int signal : {SIGTERM, SIGHUP, SIGINT}) {
      ASSERT_EQ(::raise(signal), 0);  // would end the test program without the handlers
    }
    EXPECT_TRUE(handlers.received());
    EXPECT_TRUE(got.empty());  // nothing runs inside the signal handler itself
    ASSERT_TRUE(ProcessEventsUntil([&got] { return got.size() == 3; }));
  }
  EXPECT_EQ(got, (std::vector<int>{SIGTERM, SIGHUP, SIGINT}));
  struct sigaction after = {};
  ASSERT_EQ(::sigaction(SIGHUP, nullptr, &after), 0);
  EXPECT_EQ(after.sa_handler, before.sa_handler);
}

TEST(TerminationSignals, ASignalIgnoredFromTheStartStaysIgnored) {
  struct sigaction ignore = {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  struct sigaction before = {};
  ASSERT_EQ(::sigaction(SIGHUP, &ignore, &before), 0);  // as `nohup` starts a program
  std::vector<int> got;
  {
    const TerminationSignals handlers([&got](int signal) { got.push_back(signal); });
    ASSERT_EQ(::raise(SIGHUP), 0);
    ASSERT_EQ(::raise(SIGTERM), 0);
    ASSERT_TRUE(ProcessEventsUntil([&got] { return !got.empty(); }));
    QApplication::processEvents();
  }
  EXPECT_EQ(got, (std::vector<int>{SIGTERM}));
  struct sigaction after = {};
  ASSERT_EQ(::sigaction(SIGHUP, &before, &after), 0);
  EXPECT_EQ(after.sa_handler, SIG_IGN);
}

using SignalFrameTest = testing::FrameTest;

TEST_F(SignalFrameTest, SigtermClosesTheWindowLikeItsCloseBox) {
  UseJournals(journals_);
  CMainFrame& frame = Start();
  ASSERT_TRUE(frame.isVisible());
  const TerminationSignals handlers([](int signal) { CloseProgramOnSignal(signal, true); });
  ASSERT_EQ(::raise(SIGTERM), 0);
  EXPECT_TRUE(ProcessEventsUntil([&frame] { return !frame.isVisible(); }));
  EXPECT_TRUE(ProgramEnding());  // no further box would be shown
  SetProgramEnding(false);       // for the tests that follow in this process
}

// A signal while a modal box of the window is up (here a message box of the window's own): the
// box is cancelled, the window closes, and the favourite added before it is in the file.
TEST_F(SignalFrameTest, ASignalAtAModalBoxClosesItAndTheWindowSavesTheFavourites) {
  UseJournals(journals_);
  CMainFrame& frame = Start();
  ASSERT_TRUE(frame.isVisible());
  ASSERT_EQ(AddFavorite(frame.favorites(), "Web", "     Kept", "/kept.htm").outcome,
            AddFavoriteResult::kAdded);
  const TerminationSignals handlers([](int signal) { CloseProgramOnSignal(signal, true); });
  bool boxUp = false;
  bool boxEnded = false;
  QTimer::singleShot(0, &frame, [&] {
    QMessageBox box(QMessageBox::Question, QStringLiteral("Periscans"), QStringLiteral("?"),
                    QMessageBox::Yes | QMessageBox::No, &frame);
    QTimer::singleShot(200, &box, [&] {
      boxUp = box.isVisible();
      ::raise(SIGTERM);
    });
    box.exec();
    boxEnded = true;
  });
  EXPECT_TRUE(ProcessEventsUntil([&] { return boxEnded && !frame.isVisible(); }));
  EXPECT_TRUE(boxUp);
  EXPECT_TRUE(ProgramEnding());
  SetProgramEnding(false);
  FavoritesStore saved;
  ASSERT_TRUE(saved.Load(cwd_ + "/SelFold.dat", FavoritesStore::MissingFile::kLeave).ok());
  ASSERT_EQ(saved.sections.size(), 1U);
  ASSERT_EQ(saved.sections[0].items.size(), 1U);
  EXPECT_EQ(saved.sections[0].items[0].link, "/kept.htm");
}

#ifdef PERISCANS_APP_PATH
// The program itself, on the offscreen platform, in `cwd` with the registry file `registryPath`,
// its standard error going to the file `stderrPath`.
pid_t SpawnProgram(const std::string& cwd, const std::string& registryPath, const std::string& stderrPath) {
  std::vector<std::string> env = {"PERISCANS_REGISTRY=" + registryPath, "QT_QPA_PLATFORM=offscreen"};
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry(*e);
    if (!entry.starts_with("PERISCANS_REGISTRY=") && !entry.starts_with("QT_QPA_PLATFORM=")) {
      env.push_back(entry);
    }
  }
  std::vector<char*> envp;
  envp.reserve(env.size() + 1);
  for (std::string& e : env) {
    envp.push_back(e.data());
  }
  envp.push_back(nullptr);
  std::string program = PERISCANS_APP_PATH;
  char* argv[] = {program.data(), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, stderrPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  pid_t pid = -1;
  const int spawned = ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, envp.data());
  posix_spawn_file_actions_destroy(&actions);
  return spawned == 0 ? pid : -1;
}

// Waits for `pid` to end, at most `limitMs`; a process still running then is killed and
// reported as such (nullopt).
std::optional<int> WaitForEnd(pid_t pid, int limitMs) {
  QElapsedTimer timer;
  timer.start();
  int status = 0;
  while (timer.elapsed() < limitMs) {
    if (::waitpid(pid, &status, WNOHANG) == pid) {
      return status;
    }
    ::usleep(20000);
  }
  ::kill(pid, SIGKILL);
  ::waitpid(pid, &status, 0);
  return std::nullopt;
}

// The program ended by a signal once its window is up, with the journals `journals` (a folder of
// `dir`): it ends normally, within a time limit, and has saved what its close path saves. What it
// wrote on standard error goes to `errors` (optional).
void EndProgramBySignal(testing::TempDir& dir, int signal, int waitBeforeMs, std::string* errors = nullptr) {
  const std::string cwd = dir.MakeDir("cwd");
  const std::string registryPath = dir / "registry.reg";
  {
    RecordingReporter ignored;
    auto registry = OpenFileRegistry(registryPath);
    ASSERT_TRUE(WriteJournals(*registry, dir / "journals/*", ignored));
  }
  const std::string stderrPath = dir / "stderr.txt";
  const pid_t pid = SpawnProgram(cwd, registryPath, stderrPath);
  ASSERT_GT(pid, 0);

  // The window is up once its left pane has stored its share of the width.
  auto registry = OpenFileRegistry(registryPath);
  auto stored = [&registry](const char* name) {
    RegValue v;
    return registry->QueryValue(kSettingsKey, name, 1024, &v).ok();
  };
  QElapsedTimer timer;
  timer.start();
  while (!stored("LeftShare") && timer.elapsed() < 60000) {
    ::usleep(20000);
  }
  ASSERT_TRUE(stored("LeftShare"));
  EXPECT_FALSE(stored("Size"));
  ::usleep(static_cast<useconds_t>(waitBeforeMs) * 1000);
  ASSERT_EQ(::kill(pid, signal), 0);
  const std::optional<int> status = WaitForEnd(pid, 30000);
  ASSERT_TRUE(status.has_value()) << "still running 30 s after the signal";
  EXPECT_TRUE(WIFEXITED(*status)) << "ended by signal " << (WIFSIGNALED(*status) ? WTERMSIG(*status) : 0);
  EXPECT_TRUE(stored("Size"));  // written by the window's close path
  EXPECT_TRUE(PathExists(cwd + "/SelFold.dat"));
  if (errors != nullptr) {
    ASSERT_TRUE(ReadFile(stderrPath, errors).ok());
  }
}

TEST(ProgramEndedBySignal, SavesWhatClosingSaves) {
  for (const int signal : {SIGTERM, SIGHUP, SIGINT}) {
    SCOPED_TRACE(signal);
    testing::TempDir dir;
    dir.Write("journals/izone57/frame/left.htm", "<li><a href=\"../art/a1.htm\">A</a></li>\n");
    EndProgramBySignal(dir, signal, 0);
  }
}

// Three issues without a contents page: three "Ошибка открытия файла" boxes in turn. A signal
// while the first is up ends the program all the same; the others are never shown: their
// messages go to standard error instead.
TEST(ProgramEndedBySignal, EndsFromAMessageBox) {
  testing::TempDir dir;
  for (const char* issue : {"izone1", "izone2", "izone3"}) {
    dir.MakeDir(std::string("journals/") + issue);
  }
  std::string errors;
  EndProgramBySignal(dir, SIGTERM, 3000, &errors);
  // The first box was the one on screen when the signal came.
  EXPECT_EQ(errors.find("/journals/izone1/"), std::string::npos) << errors;
  for (const char* issue : {"izone2", "izone3"}) {
    EXPECT_NE(errors.find("Ошибка открытия файла: " + dir.path() + "/journals/" + issue + "/"),
              std::string::npos)
        << errors;
  }
}

// Twelve such issues make one box, which names the first ten: a signal while it is up ends the
// program, and nothing is left to tell.
TEST(ProgramEndedBySignal, EndsFromTheOneBoxOfManyUnreadablePages) {
  testing::TempDir dir;
  for (int issue = 10; issue < 22; ++issue) {
    dir.MakeDir("journals/izone" + std::to_string(issue));
  }
  std::string errors;
  EndProgramBySignal(dir, SIGHUP, 3000, &errors);
  EXPECT_EQ(errors.find("Ошибка открытия файла"), std::string::npos) << errors;
}
#endif

}  // namespace
}  // namespace periscans
