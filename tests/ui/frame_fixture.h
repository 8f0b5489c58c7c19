#pragma once
// A main frame on a small sample collection in a temporary directory, with fake services. The
// process's current directory is a fresh folder of the temporary directory while a test runs
// (the favourites file and "Readme.htm" are looked up there).
#include <gtest/gtest.h>
#include <unistd.h>
#include <QApplication>
#include <memory>
#include <string>

#include "core/settings.h"
#include "platform/fake/fakes.h"
#include "platform/fs.h"
#include "platform/temp_dir.h"
#include "ui/main_frame.h"
#include "ui/pages/frame_page.h"

namespace periscans::testing {

class FrameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    oldCwd_ = CurrentDirectory();
    cwd_ = dir_.MakeDir("cwd");
    ASSERT_EQ(::chdir(cwd_.c_str()), 0);
    journals_ = MakeCollection("journals", 50, 7);
  }
  void TearDown() override {
    frame_.reset();
    ASSERT_EQ(::chdir(oldCwd_.c_str()), 0);
  }

  // Issue folders izone<first>..izone<first+count-1>, each with a contents page holding a
  // heading and two articles, and a start page.
  std::string MakeCollection(const std::string& name, int first, int count) {
    for (int n = first; n < first + count; ++n) {
      const std::string issue = name + "/izone" + std::to_string(n);
      dir_.Write(issue + "/frame/left.htm",
                 "<html><body>\n"
                 "<tr><td><b>News</b></td></tr>\n"
                 "<li><a href=\"../art/a1.htm\"><b>First article</b></a></li>\n"
                 "<li><a href=\"../art/a2.htm\">Second article</a></li>\n"
                 "</body></html>\n");
      dir_.Write(issue + "/index.htm", "<html></html>");
      dir_.Write(issue + "/art/a1.htm", "<html>one</html>");
      dir_.Write(issue + "/art/a2.htm", "<html>two</html>");
    }
    return dir_ / name;
  }

  void UseJournals(const std::string& directory) {
    registry_.SetValue(kSettingsKey, "Journals", RegValue::Sz(directory + "/*"));
  }

  FrameServices Services() {
    FrameServices s;
    s.registry = &registry_;
    s.opener = &opener_;
    s.prompt = &prompt_;
    s.clipboard = &clipboard_;
    s.chm = &chm_;
    s.reporter = &reporter_;
    s.onGiveUp = [this] { gaveUp_ = true; };
    return s;
  }

  // Creates, shows and lays out the frame; runs the start-up pass when asked.
  CMainFrame& Start(bool startupPass = true) {
    frame_ = std::make_unique<CMainFrame>(Services());
    frame_->show();
    QApplication::processEvents();
    if (startupPass) {
      frame_->OnStartupPass();
    }
    QApplication::processEvents();
    return *frame_;
  }

  // Closes the frame (it writes "Size").
  void Stop() { frame_.reset(); }

  std::string Value(const char* name) const {
    const auto v = registry_.Get(kSettingsKey, name);
    return v ? v->data : std::string("<missing>");
  }

  TempDir dir_;
  std::string oldCwd_, cwd_, journals_;
  FakeRegistry registry_;
  RecordingOpener opener_;
  ScriptedFolderPrompt prompt_;
  RecordingClipboard clipboard_;
  RecordingReporter reporter_;
  FakeChmUnpacker chm_;
  bool gaveUp_ = false;
  std::unique_ptr<CMainFrame> frame_;
};

}  // namespace periscans::testing
