// The main window's text search, started and awaited as a user would, for the search benchmark
// (scripts/bench_search.sh), which times it against `periscans-cli search --text`.
//
//   window_search_driver DIR PHRASE
//
// Opens the program's main window on DIR (offscreen unless QT_QPA_PLATFORM says otherwise; the
// settings are in memory, with the default journal types), chooses the Search tab, types PHRASE,
// chooses "В тексте", presses "Искать" and waits for the search to end. Prints one JSON object:
// {"issues": [<index of each issue listed>, ...], "searchSeconds": <from the press to the end>}.
// Runs in a temporary current directory, so the favourites file of the program goes there.
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>

#include "core/frame_logic.h"
#include "core/settings.h"
#include "platform/codepage.h"
#include "platform/fake/fakes.h"
#include "ui/left_view.h"
#include "ui/main_frame.h"
#include "ui/search_pane.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fputs("usage: window_search_driver DIR PHRASE\n", stderr);
    return 2;
  }
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
  }
  QApplication app(argc, argv);
  const QString dir = QFileInfo(QString::fromLocal8Bit(argv[1])).absoluteFilePath();
  const QString phrase = QString::fromLocal8Bit(argv[2]);
  QTemporaryDir cwd;
  if (!cwd.isValid() || !QDir::setCurrent(cwd.path())) {
    std::fputs("window_search_driver: no temporary directory\n", stderr);
    return 1;
  }

  periscans::FakeRegistry registry;
  registry.SetValue(periscans::kSettingsKey, "Journals",
                    periscans::RegValue::Sz(periscans::Utf8ToCp1251(dir.toStdString()) + "/*"));
  periscans::RecordingOpener opener;
  periscans::ScriptedFolderPrompt prompt;
  periscans::RecordingReporter reporter;
  periscans::FrameServices services;
  services.registry = &registry;
  services.opener = &opener;
  services.prompt = &prompt;
  services.reporter = &reporter;
  services.onGiveUp = [] {
    std::fputs("window_search_driver: no issue folder in DIR\n", stderr);
    std::exit(1);
  };

  periscans::CMainFrame frame(services);
  frame.show();
  frame.m_pLeftView->m_wndTab->setCurrentIndex(periscans::kTabSearch);
  periscans::CSearchPane& page = *frame.m_pLeftView->m_paneSearch;
  page.m_cbWords->lineEdit()->setText(phrase);
  page.m_radInText->click();
  QApplication::processEvents();

  QElapsedTimer clock;
  clock.start();
  page.m_btnSearch->click();
  while (page.searchRunning()) {
    QApplication::processEvents(QEventLoop::WaitForMoreEvents);
  }
  const double seconds = static_cast<double>(clock.nsecsElapsed()) / 1e9;

  std::printf("{\"issues\": [");
  for (size_t r = 0; r < page.m_pFoundIssues.size(); ++r) {
    std::printf("%s%d", r == 0 ? "" : ", ", page.m_pFoundIssues[r]);
  }
  std::printf("], \"searchSeconds\": %.6f}\n", seconds);
  return 0;
}
