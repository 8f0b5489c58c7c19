// The main window's text search, started and awaited as a user would, for the search benchmark
// (scripts/bench_search.sh), which times it against `periscans-cli search --text`.
//
//   window_search_driver [--context] [--compare N] DIR PHRASE
//
// Opens the program's main window on DIR (offscreen unless QT_QPA_PLATFORM says otherwise; the
// settings are in memory, with the default journal types), chooses the Search tab, types PHRASE,
// chooses "В тексте", presses "Искать" and waits for the search to end. Prints one JSON object:
// {"issues": [<index of each issue listed>, ...], "searchSeconds": <from the press to the end>,
//  "searchCpuSeconds": <processor time of all threads meanwhile>, "showSeconds": <see below>}.
// With --compare N the window's search and the engine's own (FullTextSearch called directly on
// the same catalogue, on this thread) run in turn N times each; the figures are medians, and
// "engineSeconds" and "engineCpuSeconds" are added. Processor time varies less than wall time on
// a machine shared with other work.
// With --context the found text is part of both: the window shows it ("ShowFoundText" on, so its
// search takes the found text of every article it finds), and the engine's search also takes it
// (as `periscans-cli search --text --context` does); without, the window's lines are off and
// neither takes it. After each of the window's searches the first issue listed is picked and its
// articles painted, timed apart: "showSeconds" (the median) is what showing an issue costs, with
// its found text under --context.
// Runs in a temporary current directory, so the favourites file of the program goes there.
#include <sys/resource.h>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "core/frame_logic.h"
#include "core/full_text_search.h"
#include "core/settings.h"
#include "platform/codepage.h"
#include "platform/fake/fakes.h"
#include "ui/choice_list.h"
#include "ui/foliant_view.h"
#include "ui/left_view.h"
#include "ui/main_frame.h"
#include "ui/search_pane.h"

namespace {

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// Processor time of the whole process (every thread) so far.
double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  auto seconds = [](const timeval& t) {
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
  };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Wall and processor seconds of one call of `run`.
struct Timing {
  double wall = 0;
  double cpu = 0;
};
template <typename Run>
Timing Time(Run run) {
  const double cpu = CpuSeconds();
  QElapsedTimer clock;
  clock.start();
  run();
  return Timing{static_cast<double>(clock.nsecsElapsed()) / 1e9, CpuSeconds() - cpu};
}

}  // namespace

int main(int argc, char** argv) {
  int rounds = 0;
  int first = 1;
  bool context = false;
  if (first < argc && std::string(argv[first]) == "--context") {
    context = true;
    ++first;
  }
  if (argc - first == 4 && std::string(argv[first]) == "--compare") {
    rounds = std::max(1, std::atoi(argv[first + 1]));
    first += 2;
  }
  if (argc - first != 2) {
    std::fputs("usage: window_search_driver [--context] [--compare N] DIR PHRASE\n", stderr);
    return 2;
  }
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
  }
  QApplication app(argc, argv);
  const QString dir = QFileInfo(QString::fromLocal8Bit(argv[first])).absoluteFilePath();
  const QString phrase = QString::fromLocal8Bit(argv[first + 1]);
  QTemporaryDir cwd;
  if (!cwd.isValid() || !QDir::setCurrent(cwd.path())) {
    std::fputs("window_search_driver: no temporary directory\n", stderr);
    return 1;
  }

  periscans::FakeRegistry registry;
  registry.SetValue(periscans::kSettingsKey, "Journals",
                    periscans::RegValue::Sz(periscans::Utf8ToCp1251(dir.toStdString()) + "/*"));
  registry.SetValue(periscans::kSettingsKey, "ShowFoundText", periscans::RegValue::Dword(context ? 1 : 0));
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
  frame.leftView()->setCurrentTab(periscans::kTabSearch);
  periscans::CSearchPane& page = frame.leftView()->searchPage();
  // The page's controls, found by name as a user finds them by their captions.
  QWidget* pageWindow = page.window();
  auto* words = pageWindow->findChild<QComboBox*>(QStringLiteral("wordsBox"));
  auto* inText = pageWindow->findChild<QRadioButton*>(QStringLiteral("inTextRadio"));
  auto* searchButton = pageWindow->findChild<QPushButton*>(QStringLiteral("searchButton"));
  if (words == nullptr || inText == nullptr || searchButton == nullptr) {
    std::fputs("window_search_driver: the Search page has not its controls\n", stderr);
    return 1;
  }
  words->lineEdit()->setText(phrase);
  inText->click();
  QApplication::processEvents();

  std::vector<double> show;
  auto windowSearch = [&] {
    const Timing timing = Time([&] {
      searchButton->click();
      while (page.searchRunning()) {
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
      }
    });
    if (!page.foundIssues().empty()) {
      show.push_back(
          Time([&] {
            pageWindow->findChild<periscans::CChoiceList*>(QStringLiteral("resultList"))->ChooseRow(0);
            frame.rightView()->repaint();
          }).wall);
    }
    return timing;
  };
  periscans::Catalogue& cat = frame.catalogue();
  const std::atomic<bool> never{false};
  auto engineSearch = [&] {
    const periscans::SearchQuery query{
        periscans::BeginSearch(cat, periscans::Utf8ToCp1251(phrase.toStdString()), false), false, false};
    std::vector<std::vector<periscans::Snippet>> text;
    periscans::FullTextCallbacks callbacks;
    if (context) {
      callbacks.foundText = [&text](int, int, std::vector<periscans::Snippet>&& snippets) {
        text.push_back(std::move(snippets));
      };
    }
    return Time([&] { (void)periscans::FullTextSearch(cat, query, never, callbacks); });
  };

  std::vector<double> window, windowCpu, engine, engineCpu;
  auto runWindow = [&] {
    const Timing w = windowSearch();
    window.push_back(w.wall);
    windowCpu.push_back(w.cpu);
  };
  auto runEngine = [&] {
    const Timing e = engineSearch();
    engine.push_back(e.wall);
    engineCpu.push_back(e.cpu);
  };
  runWindow();
  // In turn, each going first every other round, so that neither gains from the other's run.
  for (int r = 0; r < rounds; ++r) {
    if (r % 2 == 0) {
      runEngine();
      runWindow();
    } else {
      runWindow();
      runEngine();
    }
  }
  if (rounds > 0) {
    window.erase(window.begin());  // the first run warmed the caches
    windowCpu.erase(windowCpu.begin());
  }
  // The rows the window listed.
  const std::vector<int> listed = page.foundIssues();
  std::printf("{\"issues\": [");
  for (size_t r = 0; r < listed.size(); ++r) {
    std::printf("%s%d", r == 0 ? "" : ", ", listed[r]);
  }
  std::printf("], \"searchSeconds\": %.6f, \"searchCpuSeconds\": %.6f", Median(window), Median(windowCpu));
  if (!show.empty()) {
    std::printf(", \"showSeconds\": %.6f", Median(show));
  }
  if (!engine.empty()) {
    std::printf(", \"engineSeconds\": %.6f, \"engineCpuSeconds\": %.6f", Median(engine), Median(engineCpu));
  }
  std::printf("}\n");
  return 0;
}
