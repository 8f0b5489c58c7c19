// The window's text index: built in the background once the catalogue is built, with its progress
// in the status bar; cancelled cleanly by closing the window or rebuilding the catalogue; used by
// the Search page's text search without changing what it finds; ignored, with a line in the status
// bar, when it is missing, damaged or locked by another builder.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QThread>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/text_index.h"
#include "platform/cache_folder.h"
#include "platform/codepage.h"
#include "ui/frame_fixture.h"
#include "ui/pages/frame_page.h"
#include "ui/pages/search_pane_page.h"
#include "ui/wait_until.h"

// Readable failure messages.
inline void PrintTo(const QString& text, std::ostream* os) {
  *os << '"' << text.toStdString() << '"';
}

namespace periscans::testing {
namespace {

// Holds a build of the text index at a progress report, until released or until the build is
// cancelled: the build then stands still for as long as a test needs.
class BuildGate {
 public:
  // Which report holds the build: the first, or the last (all the text done).
  enum class At { kFirst, kEnd };

  // Shuts the gate for the next build that reaches `at`.
  void Shut(At at) {
    const std::lock_guard<std::mutex> lock(mu_);
    shut_ = true;
    at_ = at;
    held_ = false;
    cancelSeen_ = false;
  }
  void Open() {
    const std::lock_guard<std::mutex> lock(mu_);
    shut_ = false;
    cv_.notify_all();
  }
  bool held() {
    const std::lock_guard<std::mutex> lock(mu_);
    return held_;
  }
  // The build held was let go because it was cancelled.
  bool cancelSeen() {
    const std::lock_guard<std::mutex> lock(mu_);
    return cancelSeen_;
  }

  // The builds' observer (FrameServices::indexObserver).
  void Arrive(const TextIndexProgress& progress, const std::atomic<bool>& cancel) {
    std::unique_lock<std::mutex> lock(mu_);
    const bool end = progress.bytesDone == progress.bytesTotal && progress.filesDone == progress.filesTotal;
    if (!shut_ || held_ || (at_ == At::kEnd && !end)) {
      return;
    }
    held_ = true;
    // Bounded, so that a fault in the window shows as a failed test, not a hung one.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (shut_ && !cancel.load() && std::chrono::steady_clock::now() < limit) {
      cv_.wait_for(lock, std::chrono::milliseconds(2));
    }
    cancelSeen_ = cancel.load();
    shut_ = false;
  }

 private:
  std::mutex mu_;
  std::condition_variable cv_;
  bool shut_ = false;
  At at_ = At::kFirst;
  bool held_ = false;
  bool cancelSeen_ = false;
};

struct Article {
  const char* title;  // UTF-8
  const char* text;   // UTF-8; written as Windows-1251
};

// What a text search showed: the rows, the articles found (issue, slot) and the status bar.
struct Outcome {
  QStringList rows;
  std::vector<std::pair<int, int>> found;
  QString status;
};

const QString kMissingLine = QStringLiteral("; указатель текстов статей ещё не построен");
const QString kUnusableLine =
    QStringLiteral("; указатель текстов статей не читается и будет построен заново");

class WindowTextIndex : public FrameTest {
 protected:
  void SetUp() override {
    FrameTest::SetUp();
    if (const char* old = std::getenv("XDG_CACHE_HOME")) {  // NOLINT(concurrency-mt-unsafe)
      oldCache_ = old;
    }
    // The index goes to this test's own folder, never the user's cache.
    ::setenv("XDG_CACHE_HOME", (dir_ / "cache").c_str(), 1);  // NOLINT(concurrency-mt-unsafe)
    cache_ = UserCacheFolder();
    journals_ = MakeTexts();
    UseJournals(journals_);
  }
  void TearDown() override {
    gate_.Open();
    FrameTest::TearDown();
    if (oldCache_) {
      ::setenv("XDG_CACHE_HOME", oldCache_->c_str(), 1);  // NOLINT(concurrency-mt-unsafe)
    } else {
      ::unsetenv("XDG_CACHE_HOME");  // NOLINT(concurrency-mt-unsafe)
    }
  }

  // Writes an article file as changed an hour ago: a build does not record a file modified just
  // before it reads it (its next change could keep the same times).
  void WriteArticle(const std::string& name, const std::string& bytes) {
    const std::string path = dir_.Write(name, bytes);
    std::filesystem::last_write_time(path,
                                     std::filesystem::file_time_type::clock::now() - std::chrono::hours(1));
  }

  // Issue izone<number> of `journals` with the articles given (links ../art/a<k>.htm).
  void WriteIssue(int number, const std::vector<Article>& articles) {
    const std::string issue = "texts/izone" + std::to_string(number);
    std::string contents = "<html><body>\n";
    for (size_t k = 0; k < articles.size(); ++k) {
      const std::string link = "../art/a" + std::to_string(k + 1) + ".htm";
      contents += "<li><a href=\"" + link + "\">" + Utf8ToCp1251(articles[k].title) + "</a></li>\n";
      WriteArticle(issue + "/art/a" + std::to_string(k + 1) + ".htm", Utf8ToCp1251(articles[k].text));
    }
    dir_.Write(issue + "/frame/left.htm", contents + "</body></html>\n");
    dir_.Write(issue + "/index.htm", "<html></html>");
  }

  // Issues whose article texts hold a phrase in text, across a line end, in a tag only, in
  // Cyrillic, in capitals and inside a longer word.
  std::string MakeTexts() {
    WriteIssue(1, {{"Модемы", "<p>Modem ZyXEL Omni 56K</p>"}, {"Другое", "<p>nothing here</p>"}});
    WriteIssue(2, {{"Сети", "<p>Сеть и модем</p>"}, {"Ещё", "<p>ZYXEL OMNI in capitals</p>"}});
    WriteIssue(3, {{"Строки", "<p>ZyXEL\r\nOmni on two lines</p>"}});
    WriteIssue(4, {{"Тег", "<img src=\"m.gif\" alt=\"zyxel omni\"><p>a picture</p>"}});
    WriteIssue(5, {{"Слова", "<p>Omnipresent zyxel omnibus</p>"}, {"Пусто", "<p>empty</p>"}});
    WriteIssue(6, {{"Сеть", "<p>Локальная СЕТЬ дома</p>"}});
    return dir_ / "texts";
  }

  // Starts the frame; with `indexed`, it keeps the text index in the test's cache folder.
  CMainFrame& StartFrame(bool indexed) {
    FrameServices services = Services();
    if (indexed) {
      services.cacheFolder = cache_.get();
      services.indexObserver = [this](const TextIndexProgress& p, const std::atomic<bool>& cancel) {
        gate_.Arrive(p, cancel);
      };
    }
    frame_ = std::make_unique<CMainFrame>(services);
    frame_->show();
    QApplication::processEvents();
    frame_->OnStartupPass();
    QApplication::processEvents();
    return *frame_;
  }

  // The index file of the working directory.
  std::string IndexPath() const { return TextIndexPath(*cache_, RealFolderPath(journals_)); }
  bool IndexUsable() const {
    std::string reason;
    return LoadTextIndex(IndexPath(), RealFolderPath(journals_), &reason) != nullptr;
  }

  // Searches the texts on the Search page and waits for the end.
  Outcome SearchText(const QString& words, bool wholeWord = false, bool matchCase = false) {
    FramePage frame = On(*frame_);
    frame.chooseTab(kTabSearch);
    QApplication::processEvents();
    SearchPanePage page(frame.searchPage());
    page.Search(words, true, wholeWord, matchCase);
    EXPECT_TRUE(WaitUntil([&] { return !page.searchRunning(); }));
    Outcome outcome;
    outcome.rows = page.ResultRows();
    const Catalogue& cat = frame.catalogue();
    for (const int issue : page.foundIssues()) {
      const IssueRecord& record = cat.issues[static_cast<size_t>(issue)];
      for (int slot = 0; slot < record.WalkCount(); ++slot) {
        if (record.articles.State(static_cast<size_t>(slot)) == Found) {
          outcome.found.emplace_back(issue, slot);
        }
      }
    }
    outcome.status = frame.statusText();
    return outcome;
  }

  struct Query {
    const char* words;  // UTF-8
    bool wholeWord;
    bool matchCase;
  };
  static std::vector<Query> Queries() {
    return {
        {"zyxel omni", false, false},   {"ZyXEL Omni", false, true}, {"omni", true, false},
        {"сеть", false, false},         {"СЕТЬ", false, true},       {"om", false, false},
        {"absent words", false, false},
    };
  }

  // What each of Queries() finds in a frame without a text index.
  std::vector<Outcome> ScannedOutcomes() {
    StartFrame(false);
    std::vector<Outcome> outcomes;
    for (const Query& q : Queries()) {
      outcomes.push_back(SearchText(QString::fromUtf8(q.words), q.wholeWord, q.matchCase));
    }
    frame_.reset();
    return outcomes;
  }

  // Starts an indexed frame and waits for its first build to end.
  void StartIndexedAndWait() {
    StartFrame(true);
    ASSERT_TRUE(WaitUntil([&] { return !On(*frame_).indexing(); }));
    ASSERT_TRUE(IndexUsable());
  }

  std::optional<std::string> oldCache_;
  std::unique_ptr<CacheFolder> cache_;
  BuildGate gate_;
};

TEST_F(WindowTextIndex, BuildStartsOnceTheCatalogueIsBuiltAndShowsItsProgress) {
  gate_.Shut(BuildGate::At::kEnd);
  CMainFrame& f = StartFrame(true);
  FramePage frame = On(f);
  ASSERT_TRUE(frame.catalogue().built());
  EXPECT_TRUE(frame.indexing());
  // Held at its last report: the status bar has been told all the text is done.
  ASSERT_TRUE(WaitUntil([&] { return gate_.held(); }));
  ASSERT_TRUE(WaitUntil([&] {
    return frame.indexStatusText() == QStringLiteral("Индексирование текстов статей: 100%");
  })) << frame.indexStatusText().toStdString();
  EXPECT_TRUE(frame.indexing());
  gate_.Open();
  ASSERT_TRUE(WaitUntil([&] { return !frame.indexing(); }));
  EXPECT_EQ(frame.indexStatusText(), QString());
  EXPECT_TRUE(IndexUsable());
  // The pane that shows what a search found is left alone.
  EXPECT_EQ(frame.statusText(), QStringLiteral("Готово"));
}

TEST_F(WindowTextIndex, StatusBarShowsThePercentageDoneWhileTheBuildRuns) {
  gate_.Shut(BuildGate::At::kFirst);
  CMainFrame& f = StartFrame(true);
  FramePage frame = On(f);
  const QRegularExpression progress(QStringLiteral("^Индексирование текстов статей: (\\d+)%$"));
  ASSERT_TRUE(WaitUntil([&] { return gate_.held(); }));
  ASSERT_TRUE(WaitUntil([&] { return progress.match(frame.indexStatusText()).hasMatch(); }))
      << frame.indexStatusText().toStdString();
  const QRegularExpressionMatch match = progress.match(frame.indexStatusText());
  EXPECT_LE(match.captured(1).toInt(), 100);
  gate_.Open();
  ASSERT_TRUE(WaitUntil([&] { return !frame.indexing(); }));
  EXPECT_EQ(frame.indexStatusText(), QString());
}

TEST_F(WindowTextIndex, ClosingTheWindowDuringABuildCancelsItAndWaits) {
  gate_.Shut(BuildGate::At::kFirst);
  StartFrame(true);
  ASSERT_TRUE(WaitUntil([&] { return gate_.held(); }));
  frame_->close();
  frame_.reset();
  // The close let the build go by cancelling it, and a cancelled build writes nothing.
  EXPECT_TRUE(gate_.cancelSeen());
  EXPECT_FALSE(std::filesystem::exists(IndexPath()));
}

TEST_F(WindowTextIndex, RebuildingTheCatalogueCancelsTheBuildAndStartsAnother) {
  gate_.Shut(BuildGate::At::kFirst);
  CMainFrame& f = StartFrame(true);
  ASSERT_TRUE(WaitUntil([&] { return gate_.held(); }));
  f.RebuildCatalogue();
  EXPECT_TRUE(gate_.cancelSeen());
  FramePage frame = On(f);
  ASSERT_TRUE(frame.catalogue().built());
  ASSERT_TRUE(WaitUntil([&] { return !frame.indexing(); }));
  EXPECT_TRUE(IndexUsable());
}

TEST_F(WindowTextIndex, SearchFindsWhatItFindsWithoutTheIndex) {
  const std::vector<Outcome> scanned = ScannedOutcomes();
  ASSERT_FALSE(scanned.front().rows.isEmpty());
  StartIndexedAndWait();
  const std::vector<Query> queries = Queries();
  for (size_t i = 0; i < queries.size(); ++i) {
    SCOPED_TRACE(queries[i].words);
    const Outcome indexed =
        SearchText(QString::fromUtf8(queries[i].words), queries[i].wholeWord, queries[i].matchCase);
    EXPECT_EQ(indexed.rows, scanned[i].rows);
    EXPECT_EQ(indexed.found, scanned[i].found);
    // Nothing is said of an index that held every file.
    EXPECT_EQ(indexed.status, scanned[i].status);
  }
  EXPECT_FALSE(On(*frame_).indexing());
}

TEST_F(WindowTextIndex, ChangedFileIsFoundByWhatItHoldsNow) {
  StartIndexedAndWait();
  const Outcome before = SearchText(QStringLiteral("omni"), true);
  ASSERT_FALSE(before.rows.isEmpty());
  // Issue izone6, the last, held no "omni" when it was indexed.
  ASSERT_FALSE(before.rows.contains(QStringLiteral("InternetZone6")));
  WriteArticle("texts/izone6/art/a1.htm", "<p>now an Omni modem too</p>");
  const Outcome after = SearchText(QStringLiteral("omni"), true);
  EXPECT_EQ(after.rows, before.rows + QStringList{QStringLiteral("InternetZone6")});
  EXPECT_TRUE(after.status.endsWith(QStringLiteral("; прочитано файлов вне указателя текстов: 1")))
      << after.status.toStdString();
  // The window brings the index up to date: the next search finds the same without a word of it.
  ASSERT_TRUE(WaitUntil([&] { return !On(*frame_).indexing(); }));
  const Outcome again = SearchText(QStringLiteral("omni"), true);
  EXPECT_EQ(again.rows, after.rows);
  EXPECT_EQ(again.found, after.found);
  EXPECT_FALSE(again.status.contains(QStringLiteral("указател"))) << again.status.toStdString();
}

TEST_F(WindowTextIndex, SearchWhileTheIndexIsBuiltFindsTheSame) {
  const std::vector<Outcome> scanned = ScannedOutcomes();
  gate_.Shut(BuildGate::At::kFirst);
  StartFrame(true);
  ASSERT_TRUE(WaitUntil([&] { return gate_.held(); }));
  const Outcome during = SearchText(QStringLiteral("zyxel omni"));
  EXPECT_TRUE(On(*frame_).indexing());
  EXPECT_EQ(during.rows, scanned.front().rows);
  EXPECT_EQ(during.found, scanned.front().found);
  EXPECT_EQ(during.status, scanned.front().status + kMissingLine);
  gate_.Open();
  ASSERT_TRUE(WaitUntil([&] { return !On(*frame_).indexing(); }));
  EXPECT_TRUE(IndexUsable());
}

TEST_F(WindowTextIndex, DamagedIndexIsIgnoredWithAStatusLineAndBuiltAgain) {
  const std::vector<Outcome> scanned = ScannedOutcomes();
  const Outcome& reference = scanned.front();
  struct Damage {
    const char* name;
    std::function<std::string(const std::string& bytes)> apply;
  };
  const std::vector<Damage> damages = {
      {"truncated", [](const std::string& bytes) { return bytes.substr(0, bytes.size() / 2); }},
      {"zeroed", [](const std::string& bytes) { return std::string(bytes.size(), '\0'); }},
      {"foreign", [](const std::string&) { return std::string("SQLite format 3\0 and then some", 30); }},
      {"empty", [](const std::string&) { return std::string(); }},
  };
  StartIndexedAndWait();
  for (const Damage& damage : damages) {
    SCOPED_TRACE(damage.name);
    const std::string bytes = Slurp(IndexPath());
    ASSERT_FALSE(bytes.empty());
    std::ofstream(IndexPath(), std::ios::binary | std::ios::trunc) << damage.apply(bytes);
    ASSERT_FALSE(IndexUsable());
    const Outcome damaged = SearchText(QStringLiteral("zyxel omni"));
    EXPECT_EQ(damaged.rows, reference.rows);
    EXPECT_EQ(damaged.found, reference.found);
    EXPECT_EQ(damaged.status, reference.status + kUnusableLine);
    // Built again in the background: the next search uses it and says nothing of it.
    ASSERT_TRUE(WaitUntil([&] { return !On(*frame_).indexing(); }));
    ASSERT_TRUE(IndexUsable());
    EXPECT_EQ(SearchText(QStringLiteral("zyxel omni")).status, reference.status);
  }
}

TEST_F(WindowTextIndex, IndexLockedByAnotherBuilderIsLeftToItWithAStatusLine) {
  const std::vector<Outcome> scanned = ScannedOutcomes();
  std::optional<TextIndexBuilder> other;
  other.emplace(IndexPath(), RealFolderPath(journals_));
  ASSERT_TRUE(other->result().ok());
  CMainFrame& f = StartFrame(true);
  FramePage frame = On(f);
  ASSERT_TRUE(WaitUntil([&] { return !frame.indexing(); }));
  EXPECT_EQ(frame.indexStatusText(),
            QStringLiteral("Указатель текстов статей обновляет другая копия программы"));
  // The search reads every file meanwhile and finds the same.
  const Outcome during = SearchText(QStringLiteral("zyxel omni"));
  EXPECT_EQ(during.rows, scanned.front().rows);
  EXPECT_EQ(during.found, scanned.front().found);
  EXPECT_EQ(during.status, scanned.front().status + kMissingLine);
  // Once the other builder is done, the update a search asks for goes ahead.
  other.reset();
  ASSERT_TRUE(WaitUntil([&] { return !frame.indexing(); }));
  (void)SearchText(QStringLiteral("zyxel omni"));
  ASSERT_TRUE(WaitUntil([&] { return !frame.indexing(); }));
  EXPECT_TRUE(IndexUsable());
  EXPECT_EQ(frame.indexStatusText(), QString());
}

TEST_F(WindowTextIndex, CacheFolderThatCannotBeMadeLeavesTheSearchAsItIs) {
  const std::vector<Outcome> scanned = ScannedOutcomes();
  // A file where the folder would go: no index can be written there, whoever runs the test.
  dir_.Write("cache/Periscans", "not a folder");
  CMainFrame& f = StartFrame(true);
  FramePage frame = On(f);
  ASSERT_TRUE(WaitUntil([&] { return !frame.indexing(); }));
  EXPECT_EQ(frame.indexStatusText(), QStringLiteral("Не удалось записать указатель текстов статей"));
  const Outcome during = SearchText(QStringLiteral("zyxel omni"));
  EXPECT_EQ(during.rows, scanned.front().rows);
  EXPECT_EQ(during.found, scanned.front().found);
  EXPECT_EQ(during.status, scanned.front().status + kMissingLine);
}

TEST_F(WindowTextIndex, WindowWithoutACacheFolderNeitherBuildsNorMentionsAnIndex) {
  CMainFrame& f = StartFrame(false);
  FramePage frame = On(f);
  EXPECT_FALSE(frame.indexing());
  const Outcome outcome = SearchText(QStringLiteral("zyxel omni"));
  EXPECT_FALSE(outcome.status.contains(QStringLiteral("указател"))) << outcome.status.toStdString();
  EXPECT_EQ(frame.indexStatusText(), QString());
  EXPECT_FALSE(std::filesystem::exists(cache_->NativePath()));
}

}  // namespace
}  // namespace periscans::testing
