/*
 * Checks how a working directory becomes a catalogue: folder names are sorted and matched with
 * journal types, contents pages are read, and a builder adds the prompts, the stored setting and
 * the unpacking of .chm files. The sort is compared with written-out orders and with a plain copy
 * of its rules. The scans run on real temporary folders, while registry, prompt, clipboard and,
 * except in one test, the unpacker are fakes that must be set up before the builder is called.
 * Scanning lower-cases the stems in the journal table it is given, so a table is not constant
 * input.
 */
#include "core/scan.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "core/folder_sort.h"
#include "core/settings.h"
#include "platform/codepage.h"
#include "platform/fake/fakes.h"
#include "platform/fs.h"
#include "platform/russian_collection.h"
#include "platform/temp_dir.h"

namespace periscans {
namespace {

using testing::RussianCollection;
using testing::TempDir;
using testing::W;
using Names = std::vector<std::string>;

// Row order counts, because the first matching row gives the display name. The two "release" rows
// differ only in their contents page, so both layouts are accepted. "ZuvavUziz" is in mixed case
// to show that stems are lower-cased before they are matched.
std::vector<JournalType> DefaultTypes() {
  return {{"release", ".\\pages\\materials.htm", "InternetZone"},
          {"release", ".\\frame\\left.htm", "InternetZone"},
          {"gold", ".\\frame\\left.htm", "InternetZone"},
          {"izone", ".\\frame\\left.htm", "InternetZone"},
          {"ZuvavUziz", ".\\mainbody\\menu.html", "ZuvavUziz"}};
}

struct SortCase {
  Names listing, sorted;
};

TEST(SortFolderNamesTest, FourExchangePasses) {
  // Short trace for izone9, izone57, abc: the first pass has no "release-gold" to raise, so it
  // leaves byte order: abc, izone57, izone9. The "izone" pass then swaps abc with izone57 and, one
  // place further, with izone9, which gives izone57, izone9, abc. The last pass skips the two
  // izone names and changes nothing.
  const std::vector<SortCase> cases = {
      // The worked example.
      {{"gold5", "gold6", "izone57", "izone9", "mir3", "zuvavuziz12", "zuvavuziz3", "release-gold1",
        "release24", "release3"},
       {"release-gold1", "gold5", "gold6", "release24", "release3", "izone57", "izone9", "zuvavuziz12",
        "zuvavuziz3", "mir3"}},
      // Names starting with a key word, listed in byte order: the groups, each in byte order.
      {{"gold1", "gold10", "izone10", "izone9", "release-gold10", "release-gold2", "release24", "release3",
        "zuvavuziz3"},
       {"release-gold10", "release-gold2", "gold1", "gold10", "release24", "release3", "izone10", "izone9",
        "zuvavuziz3"}},
      // The comparison is no ordering: the same names in another listing order end elsewhere.
      {{"abc", "mir3", "release-gold1", "release24", "gold5"},
       {"gold5", "release-gold1", "release24", "abc", "mir3"}},
      {{"abc", "mir3", "release24", "gold5", "release-gold1"},
       {"release-gold1", "release24", "gold5", "abc", "mir3"}},
      {{"mir3", "gold5", "release3", "abc"}, {"release3", "gold5", "abc", "mir3"}},
      {{"izone9", "izone57", "abc"}, {"izone57", "izone9", "abc"}},
      {{}, {}},
      {{"solo"}, {"solo"}},
  };
  for (const SortCase& c : cases) {
    Names names = c.listing;
    SortFolderNames(names);
    EXPECT_EQ(names, c.sorted);
  }
}

// The four passes exactly as the rules state them, on the names themselves.
void ReferenceSort(Names& names) {
  struct Pass {
    std::string key;
    Names skip;
  };
  // Each pass raises names holding its key and leaves alone the places already taken by the groups
  // before it.
  const std::vector<Pass> passes = {{"release-gold", {}},
                                    {"release", {"gold"}},
                                    {"izone", {"gold", "release"}},
                                    {"zuvavuziz", {"gold", "release", "izone"}}};
  const auto contains = [](const std::string& name, const std::string& word) {
    return name.find(word) != std::string::npos;
  };
  for (const Pass& pass : passes) {
    for (size_t i = 0; i < names.size(); ++i) {
      // The skip words are tested only on the name at i. A name holding one can still be moved as
      // the name at j, so a skipped name is not fixed in its place.
      if (std::any_of(pass.skip.begin(), pass.skip.end(),
                      [&](const std::string& w) { return contains(names[i], w); })) {
        continue;
      }
      for (size_t j = i + 1; j < names.size(); ++j) {
        // Both names are looked up again for each j, since a swap puts another name at i and the
        // following comparisons must use that one.
        const std::string& a = names[i];
        const std::string& b = names[j];
        // The byte order test applies even when only the left name holds the key: in the "release"
        // pass "release3" gives way to a later "abc". That is why the result depends on the order
        // of the input and an ordinary sort with this comparison cannot replace the loops.
        if (a > b || (!contains(a, pass.key) && contains(b, pass.key))) {
          std::swap(names[i], names[j]);
        }
      }
    }
  }
}

// Names made of the key words, other words, digits and bytes above 0x7F, with many equal names.
Names RandomNames(std::mt19937& rng, size_t count, size_t variety) {
  // "release-gol" and "izon" nearly match a key, the empty piece allows empty names, and key words
  // can arise across pieces, as "release" + "-" + "gold" does.
  static const Names parts = {
      "release-gold", "release", "gold", "izone", "zuvavuziz",   "mir", "-", "x", "\xE6", "1", "2",
      "10",           "57",      "9",    "",      "release-gol", "izon"};
  Names pool;
  // Drawing the names from a small pool is what makes duplicates. The variety must be at least 1
  // when any name is wanted, because the draw below takes a remainder by the size of the pool.
  for (size_t k = 0; k < variety; ++k) {
    std::string name;
    const size_t pieces = 1 + rng() % 4;
    for (size_t p = 0; p < pieces; ++p) {
      name += parts[rng() % parts.size()];
    }
    pool.push_back(name);
  }
  Names names;
  for (size_t k = 0; k < count; ++k) {
    names.push_back(pool[rng() % pool.size()]);
  }
  return names;
}

TEST(SortFolderNamesTest, SameOrderAsThePlainPassesOnAnyInput) {
  std::mt19937 rng(1234);
  for (int round = 0; round < 400; ++round) {
    const size_t count = rng() % 40;
    Names names = RandomNames(rng, count, 1 + rng() % 30);
    switch (round % 3) {
      case 0:
        break;  // any order
      case 1:
        std::sort(names.begin(), names.end());  // a listing's order
        break;
      default:
        // Sorting through reverse iterators leaves the names in descending order, the opposite of
        // a listing.
        std::sort(names.rbegin(), names.rend());
        break;
    }
    Names expected = names;
    ReferenceSort(expected);
    // Both methods must give the order of the plain passes. The sort works in place, so each one
    // gets its own copy.
    for (const FolderSortMethod method : {FolderSortMethod::kTree, FolderSortMethod::kPlain}) {
      Names actual = names;
      SortFolderNames(actual, method);
      ASSERT_EQ(actual, expected) << "round " << round;
    }
  }
}

TEST(SortFolderNamesTest, SameOrderOnLargeCollections) {
  std::mt19937 rng(99);
  std::vector<Names> inputs;
  // Generated collections: every journal, in listing order.
  Names generated;
  for (int k = 1; k <= 400; ++k) {
    for (const char* stem : {"izone", "gold", "release", "release-gold", "zuvavuziz"}) {
      generated.push_back(stem + std::to_string(k));
    }
  }
  std::sort(generated.begin(), generated.end());
  inputs.push_back(generated);
  Names shuffled = generated;
  // The standard does not fix how shuffle uses the generator, so this input may differ between
  // libraries; the expected order is computed for that reason.
  std::shuffle(shuffled.begin(), shuffled.end(), rng);
  inputs.push_back(shuffled);
  inputs.push_back(RandomNames(rng, 1500, 700));
  // A listing's order with a few names out of place, as folder names lower-cased after listing
  // may be.
  Names nearly = RandomNames(rng, 1500, 400);
  std::sort(nearly.begin(), nearly.end());
  for (int k = 0; k < 30; ++k) {
    std::swap(nearly[rng() % nearly.size()], nearly[rng() % nearly.size()]);
  }
  inputs.push_back(nearly);
  // An order that makes every chain many separate stretches: falling small names between large
  // ones.
  Names zigzag;
  // Gives m5000, y0, m4999, y1 and so on down to m3801: the m names fall steadily, while only
  // seven different y names repeat between them.
  for (int k = 0; k < 1200; ++k) {
    zigzag.push_back("m" + std::to_string(5000 - k));
    zigzag.push_back("y" + std::to_string(k % 7));
  }
  inputs.push_back(zigzag);
  // The reference compares nearly every pair in each pass, close to 2.9 million pairs a pass for
  // the 2400 zigzag names, which limits how large these inputs can sensibly be.
  for (const Names& input : inputs) {
    Names expected = input;
    ReferenceSort(expected);
    Names actual = input;
    SortFolderNames(actual);
    EXPECT_EQ(actual, expected);
  }
}

TEST(IsIssueFolderTest, LowerCasesStemsUpToTheFirstMatch) {
  std::vector<JournalType> types = {{"IZone", "", "I"}, {"GOLD", "", "G"}, {"ZuvavUziz", "", "Z"}};
  // The stems are rewritten in the table itself while the search walks it. "gold5" stops at the
  // second row, so the third keeps its capitals until "mir3", which matches nothing, makes the
  // search pass through the whole table.
  EXPECT_TRUE(IsIssueFolder("gold5", types));
  EXPECT_EQ(types[0].folderName, "izone");
  EXPECT_EQ(types[1].folderName, "gold");
  EXPECT_EQ(types[2].folderName, "ZuvavUziz");  // never reached
  EXPECT_FALSE(IsIssueFolder("mir3", types));
  EXPECT_EQ(types[2].folderName, "zuvavuziz");
  EXPECT_TRUE(IsIssueFolder("zuvavuziz3", types));
}

TEST(IsIssueFolderTest, EmptyStemMatchesEverything) {
  std::vector<JournalType> types = {{"izone", "", "I"}, {"", "", "Any"}};
  EXPECT_TRUE(IsIssueFolder("whatever", types));
  EXPECT_TRUE(IsIssueFolder("", types));
}

TEST(MakeDisplayNameTest, FirstMatchingRowAndRestOfName) {
  const std::vector<JournalType> types = {
      {"gold", "", "Gold"}, {"release", "", "Rel"}, {"izone", "", "InternetZone"}, {"", "", "Other "}};
  // The display name is the row's title followed by what comes after the stem; whatever comes
  // before the stem is dropped. For "release-gold2" the "gold" row is first, its stem is found
  // after "release-", and "Gold" + "2" remains. The empty stem matches at the start, so the whole
  // name "mir3" follows "Other ".
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"izone57", "InternetZone57"},     {"izone", "InternetZone"}, {"release-gold2", "Gold2"},
      {"xxizone9yy", "InternetZone9yy"}, {"mir3", "Other mir3"},    {"release24", "Rel24"},
  };
  for (const auto& [folder, expected] : cases) {
    EXPECT_EQ(MakeDisplayName(folder, types), expected) << folder;
  }
  EXPECT_EQ(MakeDisplayName("mir3", {{"gold", "", "G"}}), "");
}

// A working directory on disk with a contents page for every issue folder named.
class ScanTest : public ::testing::Test {
 protected:
  // Writes a contents page with a single link. The reader puts five spaces before a title, so "A"
  // is expected back as "     A". The paths here use "/", while the journal table has backslashes.
  void AddIssue(const std::string& folder, const std::string& contentsPath, const std::string& title) {
    dir_.Write(folder + "/" + contentsPath, "<li><a href=\"a.htm\">" + title + "</a></li>\n");
  }
  std::string Pattern() const { return dir_.path() + "/*"; }

  TempDir dir_;
  RecordingReporter reporter_;
};

TEST_F(ScanTest, IssueFolderRuleOnTheListing) {
  AddIssue("izone57", "frame/left.htm", "A");
  AddIssue("IZONE9", "frame/left.htm", "B");
  AddIssue("izone57.old", "frame/left.htm", "C");     // a dot: never an issue
  dir_.Write("izone58", "");                          // an empty file: size 0, no dot
  dir_.Write("izone59", "not empty");                 // size > 0
  dir_.Write("izone60.chm", "");                      // a dot
  dir_.MakeDir("mir3");                               // no stem matches
  AddIssue("ZuvavUziz3", "mainbody/menu.html", "Z");  // found through the lower-cased stem
  auto types = DefaultTypes();
  Catalogue cat;
  std::vector<std::string> unreadable;
  ASSERT_TRUE(ScanDirectory(Pattern(), types, reporter_, &cat, &unreadable).ok());

  // The names come back lower-cased and in byte order within the izone group, where "izone58"
  // precedes "izone9" because '5' is below '9'.
  EXPECT_EQ(cat.folderNames, (Names{"izone57", "izone58", "izone9", "zuvavuziz3"}));
  EXPECT_EQ(cat.issueCount, 4);
  EXPECT_EQ(cat.displayNames, (Names{"InternetZone57", "InternetZone58", "InternetZone9", "ZuvavUziz3"}));
  EXPECT_EQ(cat.issues[3].displayName, "ZuvavUziz3");
  EXPECT_EQ(types[4].folderName, "zuvavuziz");
  EXPECT_EQ(cat.pattern, Pattern());
  // The empty file has no contents page: reported, listed with no articles.
  EXPECT_EQ(unreadable, (Names{dir_.path() + "/izone58/frame/left.htm"}));
  EXPECT_EQ(cat.issues[1].ArticleCount(), 0);
  EXPECT_EQ(cat.issues[0].articles[0].title, "     A");
  EXPECT_EQ(cat.issues[2].articles[0].title, "     B");  // IZONE9 found as izone9
  EXPECT_EQ(cat.issues[3].articles[0].title, "     Z");
}

// The pages are read while the folders are sorted; every record, name and message then follows
// the sorted order, whatever the number of reading threads.
TEST_F(ScanTest, IssuesMessagesAndNamesFollowTheSortedOrder) {
  AddIssue("izone5", "frame/left.htm", "Five");
  dir_.MakeDir("izone3");  // no contents page
  AddIssue("release-gold2", "pages/materials.htm", "Gold");
  dir_.MakeDir("release7");                                          // no contents page
  Names sorted = {"izone3", "izone5", "release-gold2", "release7"};  // listing order
  // The result is release-gold2, release7, izone3, izone5. The folders without a page therefore
  // come as release7, izone3, while the listing has them the other way round, and the order of the
  // messages shows which of the two was followed.
  SortFolderNames(sorted);
  // If sorting left the listing order unchanged, the checks below could not tell the two apart.
  ASSERT_NE(sorted, (Names{"izone3", "izone5", "release-gold2", "release7"}));
  for (const int threads : {1, 2}) {
    SCOPED_TRACE(threads);
    RecordingReporter reporter;
    auto types = DefaultTypes();
    Catalogue cat;
    std::vector<std::string> unreadable;
    ASSERT_TRUE(ScanDirectory(Pattern(), types, reporter, &cat, &unreadable, threads).ok());
    EXPECT_EQ(cat.folderNames, sorted);
    Names missing;
    for (size_t k = 0; k < sorted.size(); ++k) {
      EXPECT_EQ(cat.displayNames[k], MakeDisplayName(sorted[k], types));
      EXPECT_EQ(cat.issues[k].displayName, cat.displayNames[k]);
      const std::string title = sorted[k] == "izone5"          ? "     Five"
                                : sorted[k] == "release-gold2" ? "     Gold"
                                                               : "";
      // An issue whose page was not read still has a first article slot, with an empty title.
      EXPECT_EQ(cat.issues[k].articles[0].title, title) << sorted[k];
      if (title.empty()) {
        missing.push_back(sorted[k]);
      }
    }
    // "release7" matches two rows with different contents pages and still counts as one unreadable
    // issue with one message.
    ASSERT_EQ(unreadable.size(), 2u);
    ASSERT_EQ(reporter.entries.size(), 2u);
    for (size_t m = 0; m < 2; ++m) {
      // Only the folder part is compared, so the test does not settle which of the two pages of
      // "release7" the message names.
      EXPECT_TRUE(unreadable[m].starts_with(dir_.path() + "/" + missing[m] + "/")) << unreadable[m];
      EXPECT_EQ(reporter.entries[m].text, unreadable[m]);
    }
  }
}

// A build asked to stop at .chm files stops after the listing when a name holds ".chm" in any
// case (the .chm step's own test), and builds as usual otherwise.
TEST_F(ScanTest, BuildStopsAtAListingWithAChmFile) {
  const struct {
    const char* name;
    bool chm;
  } cases[] = {{"izone60.chm", true}, {"IZONE60.CHM", true},   {"notes.cHm.txt", true},
               {"x.y.chm", true},     {".chm", true},          {"izone60.ch", false},
               {"chm", false},        {"izone60.c-hm", false}, {"a.Bhm", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    dir.Write("izone57/frame/left.htm", "<li><a href=\"a.htm\">A</a></li>\n");
    dir.Write(c.name, "x");
    auto types = DefaultTypes();
    Catalogue cat;
    BuildControl control;
    control.stopAtChmFiles = true;
    // Stopping at a .chm file is not an error: the status is OK in both cases, and a caller has to
    // look at chmFound to know that the catalogue was left without issues.
    ASSERT_TRUE(ScanDirectory(dir.path() + "/*", types, reporter_, &cat, nullptr, 0, &control).ok());
    EXPECT_EQ(control.chmFound, c.chm);
    EXPECT_EQ(cat.issues.size(), c.chm ? 0u : 1u);
    EXPECT_EQ(control.parsed.load(), c.chm ? 0 : 1);
  }
}

TEST_F(ScanTest, TwoMatchingRowsWithDifferentStems) {
  AddIssue("release-gold2", "pages/materials.htm", "Old layout");
  auto types = DefaultTypes();
  Catalogue cat;
  ASSERT_TRUE(ScanDirectory(Pattern(), types, reporter_, &cat).ok());
  // The name also holds "gold", but the "release" row comes first and keeps "-gold2" as the rest.
  // The page at the "release" path is found, so the absent frame/left.htm of the other matching
  // rows causes no message.
  EXPECT_EQ(cat.displayNames, (Names{"InternetZone-gold2"}));  // first matching row: "release"
  EXPECT_EQ(cat.issues[0].articles[0].title, "     Old layout");
  EXPECT_TRUE(reporter_.entries.empty());
}

TEST_F(ScanTest, EmptyStemRowTakesEveryDotlessFolder) {
  dir_.MakeDir("anything");
  dir_.MakeDir("izone5");
  std::vector<JournalType> types = {{"izone", ".\\x.htm", "IZ"}, {"", ".\\y.htm", "All:"}};
  Catalogue cat;
  ASSERT_TRUE(ScanDirectory(Pattern(), types, reporter_, &cat).ok());
  // "anything" is first in byte order, yet the "izone" pass moves "izone5" ahead of it.
  EXPECT_EQ(cat.displayNames, (Names{"IZ5", "All:anything"}));
}

TEST_F(ScanTest, NothingToList) {
  auto types = DefaultTypes();
  Catalogue cat;
  dir_.MakeDir("notes");
  // A folder without issues and a folder that cannot be listed both fail, but with different
  // messages, so a caller can tell the user which it was.
  const Status none = ScanDirectory(Pattern(), types, reporter_, &cat);
  EXPECT_TRUE(none.IsNotFound());
  EXPECT_EQ(none.message(), kNoIssueFolder);
  EXPECT_FALSE(cat.built());
  const Status missing = ScanDirectory(dir_.path() + "/absent/*", types, reporter_, &cat);
  EXPECT_FALSE(missing.ok());
  EXPECT_NE(missing.message(), kNoIssueFolder);
}

// The scan with its prompts, registry and .chm step.
class BuilderTest : public ScanTest {
 protected:
  // Each call makes a new builder with its own prompt count. The builder works on the fixture's
  // fakes through pointers, so a test can change answers or failures after creating it.
  CatalogueBuilder Builder() {
    ScanEnvironment env;
    env.registry = &registry_;
    env.prompt = &prompt_;
    env.clipboard = &clipboard_;
    env.chm = &chm_;
    env.reporter = &reporter_;
    return CatalogueBuilder(env);
  }
  Names Listing() const {
    Names names;
    for (const auto& e : std::filesystem::directory_iterator(dir_.path())) {
      names.push_back(e.path().filename());
    }
    // Directory iteration has no defined order, so the names are sorted before they are compared.
    std::sort(names.begin(), names.end());
    return names;
  }
  std::optional<std::string> StoredPattern() const {
    auto v = registry_.Get(kSettingsKey, "Journals");
    if (!v) {
      return std::nullopt;
    }
    return v->data;
  }

  FakeRegistry registry_;
  ScriptedFolderPrompt prompt_;
  RecordingClipboard clipboard_;
  FakeChmUnpacker chm_;
};

struct ChooseCase {
  std::string previous;
  std::optional<std::string> chosen;
  std::string pattern;
};

TEST_F(BuilderTest, ChooseWorkingDirectoryLooksAtTheChosenFolderName) {
  const std::vector<ChooseCase> cases = {
      {"/old/*", "/data/Journals/izone57", "/data/Journals/*"},
      {"/old/*", "/data/Journals/release-gold2", "/data/Journals/*"},
      {"/old/*", "/mnt/disk2/home/user/e-journals/Journals", "/mnt/disk2/home/user/e-journals/Journals/*"},
      {"/old/*", "/home/user/e-journals", "/home/user/*"},
      {"/old/*", "/mnt/disk2/Journals", "/mnt/disk2/Journals/*"},
      {"/old/*", "/mnt/disk2/Journals/", "/mnt/disk2/Journals/*"},
      {"/old/*", "/Journals2", "/*"},
      {"/old/*", "/", "/*"},
      {"/old2/*", std::nullopt, "/old2/*"},  // cancelled: unchanged, stored again
  };
  for (const ChooseCase& c : cases) {
    // Nine cases through one builder would run into the limit of five prompts, so each gets its
    // own.
    CatalogueBuilder builder = Builder();
    prompt_.answers = {c.chosen};
    std::string pattern = c.previous;
    // True means that the prompt was shown, not that a folder was chosen: the cancelled case
    // returns it too.
    ASSERT_TRUE(builder.ChooseWorkingDirectory(pattern, false));
    EXPECT_EQ(pattern, c.pattern) << c.chosen.value_or("(cancel)");
    EXPECT_EQ(StoredPattern(), c.pattern);
  }
  EXPECT_EQ(prompt_.titles.back(), "Выберите папку с номерами журналов");
}

TEST_F(BuilderTest, PromptLimitAndRestart) {
  CatalogueBuilder builder = Builder();
  std::string pattern = "/x/*";
  for (int i = 0; i < kPromptLimit; ++i) {
    EXPECT_TRUE(builder.ChooseWorkingDirectory(pattern, false));
  }
  EXPECT_FALSE(builder.ChooseWorkingDirectory(pattern, false));
  EXPECT_EQ(prompt_.titles.size(), 5U);  // the refused attempt shows nothing
  // Passing true starts the count again, and this prompt is already the first of the new five. The
  // loop below therefore starts at 1 and makes four more before the next refusal.
  EXPECT_TRUE(builder.ChooseWorkingDirectory(pattern, true));
  EXPECT_EQ(builder.promptCount(), 1);
  for (int i = 1; i < kPromptLimit; ++i) {
    EXPECT_TRUE(builder.ChooseWorkingDirectory(pattern, false));
  }
  EXPECT_FALSE(builder.ChooseWorkingDirectory(pattern, false));
}

TEST_F(BuilderTest, RegistryWriteFailureIsReported) {
  registry_.failAllWrites = true;
  CatalogueBuilder builder = Builder();
  prompt_.answers = {std::string("/data/j")};
  std::string pattern = "/x/*";
  // The chosen folder is used for this run although it could not be stored, so the call still
  // succeeds.
  EXPECT_TRUE(builder.ChooseWorkingDirectory(pattern, false));
  EXPECT_EQ(pattern, "/data/j/*");
  ASSERT_EQ(reporter_.entries.size(), 1U);
  EXPECT_EQ(reporter_.entries[0].text, "Ошибка записи в реестр!");
  EXPECT_EQ(reporter_.entries[0].caption, "Ошибка");
}

TEST_F(BuilderTest, BuildUsesTheStoredWorkingDirectory) {
  AddIssue("izone57", "frame/left.htm", "A");
  ASSERT_TRUE(registry_.SetValue(kSettingsKey, "Journals", RegValue::Sz(Pattern())).ok());
  auto types = DefaultTypes();
  Catalogue cat;
  ASSERT_TRUE(Builder().BuildCatalogue(cat, types));
  EXPECT_TRUE(prompt_.titles.empty());
  EXPECT_EQ(cat.pattern, Pattern());
  EXPECT_EQ(cat.folderNames, Names{"izone57"});
  EXPECT_EQ(cat.issues[0].articles[0].title, "     A");
}

TEST_F(BuilderTest, BuildPromptsUntilIssuesAreFound) {
  AddIssue("izone57", "frame/left.htm", "A");
  const std::string empty = dir_.MakeDir("empty");
  // No stored value: the first prompt is cancelled (pattern stays the current directory, which
  // holds no issues here), then an empty folder, then the issue folder itself.
  prompt_.answers = {std::nullopt, empty, dir_.path() + "/izone57"};
  const auto cwd = std::filesystem::current_path();
  // Without a stored value the scan starts in the current directory, so the test moves to a folder
  // known to hold no issues. The answers then lead from there to "empty", which has none either,
  // and to "izone57", whose parent is the collection.
  std::filesystem::current_path(empty);
  auto types = DefaultTypes();
  Catalogue cat;
  CatalogueBuilder builder = Builder();
  const bool built = builder.BuildCatalogue(cat, types);
  // The current directory belongs to the whole process, so it is put back before an assertion can
  // end the test.
  std::filesystem::current_path(cwd);
  ASSERT_TRUE(built);
  EXPECT_EQ(prompt_.titles.size(), 3U);
  EXPECT_EQ(cat.pattern, Pattern());
  EXPECT_EQ(StoredPattern(), Pattern());
  EXPECT_EQ(cat.folderNames, Names{"izone57"});
}

TEST_F(BuilderTest, BuildGivesUpBeyondThePromptLimit) {
  ASSERT_TRUE(registry_.SetValue(kSettingsKey, "Journals", RegValue::Sz(dir_.path() + "/missing/*")).ok());
  auto types = DefaultTypes();
  Catalogue cat;
  // The stored folder is missing and no answer is scripted, so each scan fails until the sixth
  // prompt is refused and the build gives up.
  EXPECT_FALSE(Builder().BuildCatalogue(cat, types));
  EXPECT_EQ(prompt_.titles.size(), 5U);
  EXPECT_FALSE(cat.built());
}

// Texts in UTF-8; "@" stands for the test directory.
struct ReasonCase {
  std::string stored;  // "Journals", relative to the test directory; empty: none stored
  std::string title;
  std::string start;  // kept in Windows-1251 like every path inside
};

TEST_F(BuilderTest, PromptSaysWhyAndOpensNearTheStoredFolder) {
  AddIssue("collection/izone57", "frame/left.htm", "A");
  dir_.MakeDir("disk");
  dir_.MakeDir("Диск");
  dir_.MakeDir("empty");
  dir_.Write("empty/notes.txt", "x");
  // A link to itself exists but fails to open, which gives an error other than "not found" and so
  // the third kind of title.
  std::filesystem::create_directory_symlink(dir_ / "loop", dir_ / "loop");  // cannot be listed
  // The prompt opens at the nearest folder that exists: for "disk/a/b" neither "b" nor "a" does,
  // so it is "disk". A folder that was read but holds no issues is itself the start, and one that
  // could not be read gives its parent. The first row stores nothing and relies on the current
  // directory holding no issues.
  const std::vector<ReasonCase> cases = {
      {"", "Выберите папку с номерами журналов", ""},
      {"disk/Journals/*", "Выберите папку с номерами журналов (папка «@/disk/Journals» не найдена)",
       "@/disk"},
      {"disk/a/b/*", "Выберите папку с номерами журналов (папка «@/disk/a/b» не найдена)", "@/disk"},
      {"Диск/Журналы/*", "Выберите папку с номерами журналов (папка «@/Диск/Журналы» не найдена)", "@/Диск"},
      {"empty/*", "Выберите папку с номерами журналов (в папке «@/empty» нет номеров журналов)", "@/empty"},
      {"loop/*", "Выберите папку с номерами журналов (папку «@/loop» не удалось прочитать)", "@"},
  };
  const auto here = [&](std::string text) {
    for (size_t at = text.find('@'); at != std::string::npos; at = text.find('@', at + 1)) {
      text.replace(at, 1, dir_.path());
    }
    return text;
  };
  for (const ReasonCase& c : cases) {
    // A successful build stores the chosen folder, so without a new registry the next case would
    // find the collection and never prompt.
    registry_ = FakeRegistry();
    if (!c.stored.empty()) {
      ASSERT_TRUE(
          registry_.SetValue(kSettingsKey, "Journals", RegValue::Sz(Utf8ToCp1251(dir_ / c.stored))).ok());
    }
    prompt_ = ScriptedFolderPrompt();
    prompt_.answers = {dir_ / "collection"};
    auto types = DefaultTypes();
    Catalogue cat;
    ASSERT_TRUE(Builder().BuildCatalogue(cat, types)) << c.stored;
    ASSERT_EQ(prompt_.titles.size(), 1U) << c.stored;
    EXPECT_EQ(prompt_.titles[0], here(c.title));
    EXPECT_EQ(prompt_.startFolders[0], Utf8ToCp1251(here(c.start))) << c.stored;
    EXPECT_EQ(cat.folderNames, Names{"izone57"});
  }
}

TEST_F(BuilderTest, ChangeWorkingDirectoryPromptsAndFrees) {
  AddIssue("izone57", "frame/left.htm", "A");
  ASSERT_TRUE(registry_.SetValue(kSettingsKey, "Journals", RegValue::Sz(Pattern())).ok());
  auto types = DefaultTypes();
  Catalogue cat;
  CatalogueBuilder builder = Builder();
  ASSERT_TRUE(builder.BuildCatalogue(cat, types));
  prompt_.answers = {std::string("/elsewhere")};
  // The catalogue is only freed, not built again, so nothing here scans "/elsewhere" and it need
  // not exist.
  builder.ChangeWorkingDirectory(cat);
  EXPECT_FALSE(cat.built());
  EXPECT_EQ(builder.promptCount(), 1);
  EXPECT_EQ(StoredPattern(), "/elsewhere/*");
  // Asked for by the user: the plain title, opened at the collection in use.
  ASSERT_EQ(prompt_.titles.size(), 1U);
  EXPECT_EQ(prompt_.titles[0], kChooseFolderTitle);
  EXPECT_EQ(prompt_.startFolders[0], dir_.path());
}

TEST_F(BuilderTest, ChmFilesWithAFolderAreLeftAlone) {
  dir_.MakeDir("izone57");
  dir_.MakeDir("izone5");
  dir_.Write("izone57.chm", "x");
  dir_.Write("izone58.chm", "x");  // "izone5" occurs in its name
  dir_.Write("izone5.chm.txt", "x");
  // A file counts as unpacked when the name of a folder occurs anywhere in its own name, so
  // "izone5" alone holds back both izone58.chm and izone5.chm.txt. The clipboard stays untouched
  // as well.
  Builder().UnpackChmFiles(Pattern());
  EXPECT_TRUE(chm_.calls.empty());
  EXPECT_TRUE(clipboard_.texts.empty());
}

TEST_F(BuilderTest, ChmUnpackedIntoAWorkFolderRenamedIntoPlace) {
  dir_.Write("gold7.chm", "x");
  dir_.Write("izone60.CHM", "x");
  std::vector<size_t> clipboardAtCall;
  // Runs in place of the unpacker. It notes how many texts the clipboard holds at that moment,
  // which shows that each target path is copied before its file is unpacked, and it expects the
  // work folder to exist already.
  chm_.action = [&](const std::string& file, const std::string& folder) {
    clipboardAtCall.push_back(clipboard_.texts.size());
    EXPECT_TRUE(std::filesystem::is_directory(folder));
    // Half an issue, then the failure.
    std::ofstream(folder + "/index.htm") << "partial";
    return file.ends_with("izone60.CHM") ? Status::Corrupt("damaged") : Status::OK();
  };
  CatalogueBuilder builder = Builder();
  builder.UnpackChmFiles(Pattern());
  ASSERT_EQ(chm_.calls.size(), 2U);
  EXPECT_EQ(chm_.calls[0].first, dir_.path() + "/gold7.chm");
  // The work folder has a dot in its name, so a scan would not take it for an issue even if it
  // were left behind.
  EXPECT_TRUE(chm_.calls[0].second.starts_with(dir_.path() + "/gold7.periscans-partial-"))
      << chm_.calls[0].second;
  EXPECT_EQ(chm_.calls[1].first, dir_.path() + "/izone60.CHM");
  EXPECT_TRUE(chm_.calls[1].second.starts_with(dir_.path() + "/izone60.periscans-partial-"));
  EXPECT_EQ(clipboard_.texts, (Names{dir_.path() + "/gold7", dir_.path() + "/izone60"}));
  EXPECT_EQ(clipboardAtCall, (std::vector<size_t>{1, 2}));
  EXPECT_TRUE(std::filesystem::is_regular_file(dir_ / "gold7/index.htm"));
  // Nothing of the failed one is left, and it is told once.
  EXPECT_EQ(Listing(), (Names{"gold7", "gold7.chm", "izone60.CHM"}));
  ASSERT_EQ(reporter_.entries.size(), 1U);
  EXPECT_EQ(reporter_.entries[0].text, std::string(kChmFailedText) + dir_.path() + "/izone60.CHM");
  EXPECT_EQ(reporter_.entries[0].caption, "Periscans");
  EXPECT_EQ(reporter_.entries[0].icon, ReportIcon::kWarning);

  // The next scans of the run (after another prompt) do not try it again.
  builder.UnpackChmFiles(Pattern());
  // "gold7" is held back by its folder, but "izone60" has none after the failure, so only the
  // memory of the failed attempt keeps it from being tried again.
  EXPECT_EQ(chm_.calls.size(), 2U);
  EXPECT_EQ(reporter_.entries.size(), 1U);
}

TEST_F(BuilderTest, WorkFoldersOfKilledRunsAreRemoved) {
  // A child that exits at once provides the id of a process that is gone. It leaves through _exit
  // so that it runs none of the test program's cleanup, and it must be waited for, because until
  // then its id is still in use.
  const pid_t dead = ::fork();
  ASSERT_GE(dead, 0);
  if (dead == 0) {
    ::_exit(0);
  }
  ASSERT_EQ(::waitpid(dead, nullptr, 0), dead);
  const std::string stale = "izone60.periscans-partial-" + std::to_string(dead) + "-0";
  dir_.Write(stale + "/index.htm", "half");
  // The parent of the test program is still running, so a work folder with its id has to be taken
  // for one in use and kept.
  const std::string running = "izone61.periscans-partial-" + std::to_string(::getppid()) + "-0";
  dir_.Write(running + "/index.htm", "in progress elsewhere");
  dir_.Write("izone62.chm", "x");
  Builder().UnpackChmFiles(Pattern());
  EXPECT_FALSE(std::filesystem::exists(dir_ / stale));
  EXPECT_TRUE(std::filesystem::exists(dir_ / running));
}

TEST_F(BuilderTest, ClipboardFailureStopsTheChmStep) {
  dir_.Write("gold7.chm", "x");
  dir_.Write("izone60.chm", "x");
  clipboard_.fail = true;
  // The path is copied before the unpacking, so the first failure ends the whole step: the second
  // file is not tried either, and no folder stays behind.
  Builder().UnpackChmFiles(Pattern());
  EXPECT_TRUE(chm_.calls.empty());
  EXPECT_FALSE(std::filesystem::exists(dir_ / "gold7"));
  EXPECT_FALSE(std::filesystem::exists(dir_ / "izone60"));
}

TEST_F(BuilderTest, ChmStepNeverRemovesWhatItDidNotCreate) {
  dir_.Write(".chm", "x");           // no name before the dot: the working directory itself
  dir_.Write("izone61", "content");  // a file where the folder would go
  dir_.Write("izone61.chm", "x");
  // An unpacker that fails is the case in which the step cleans up, so this would show if it took
  // the working directory or the existing file for its own.
  chm_.action = [](const std::string&, const std::string&) { return Status::Corrupt("damaged"); };
  Builder().UnpackChmFiles(Pattern());
  EXPECT_TRUE(chm_.calls.empty());
  EXPECT_TRUE(std::filesystem::is_directory(dir_.path()));
  EXPECT_TRUE(std::filesystem::is_regular_file(dir_ / "izone61"));
}

TEST_F(BuilderTest, DamagedChmFolderIsRemovedAgain) {
  dir_.Write("izone70.chm", std::string(3000, 'Z'));
  std::unique_ptr<ChmUnpacker> chmlib = NewChmLibUnpacker();
  // Only the clipboard and the unpacker are set, and the .chm step has to manage with these two
  // even when unpacking fails. The environment borrows the unpacker, which must outlive the
  // builder.
  ScanEnvironment env;
  env.clipboard = &clipboard_;
  env.chm = chmlib.get();
  CatalogueBuilder(env).UnpackChmFiles(Pattern());
  EXPECT_EQ(clipboard_.texts, Names{dir_.path() + "/izone70"});
  EXPECT_FALSE(std::filesystem::exists(dir_ / "izone70"));
}

// The scan's working directory and .chm steps on a collection named in Russian.
class RussianBuilderTest : public BuilderTest {
 protected:
  RussianCollection journals_;
};

TEST_F(RussianBuilderTest, StoredValueInWindows1251IsUsedAsItIs) {
  ASSERT_TRUE(registry_.SetValue(kSettingsKey, "Journals", RegValue::Sz(journals_.Pattern())).ok());
  // Counted after the test's own write, so the later comparison shows that the build itself wrote
  // nothing.
  const int writes = registry_.writeCount;
  auto types = DefaultTypes();
  Catalogue cat;
  ASSERT_TRUE(Builder().BuildCatalogue(cat, types));
  EXPECT_EQ(cat.issueCount, 4);
  EXPECT_EQ(registry_.writeCount, writes);
  EXPECT_TRUE(prompt_.titles.empty());
}

TEST_F(RussianBuilderTest, StoredValueInUtf8IsTakenOnceAndRewritten) {
  // Dir() is in UTF-8 and Pattern() in Windows-1251, so the stored value names the right folder in
  // the other encoding and is expected back converted.
  ASSERT_TRUE(registry_.SetValue(kSettingsKey, "Journals", RegValue::Sz(journals_.Dir() + "/*")).ok());
  auto types = DefaultTypes();
  Catalogue cat;
  ASSERT_TRUE(Builder().BuildCatalogue(cat, types));
  EXPECT_TRUE(prompt_.titles.empty());
  EXPECT_EQ(cat.pattern, journals_.Pattern());
  EXPECT_EQ(cat.issueCount, 4);
  EXPECT_EQ(StoredPattern(), journals_.Pattern());
}

TEST_F(RussianBuilderTest, StoredUtf8ValueNamingNoFolderIsNotRewritten) {
  const std::string missing = journals_.Tmp() / "Нет такой/*";
  ASSERT_TRUE(registry_.SetValue(kSettingsKey, "Journals", RegValue::Sz(missing)).ok());
  // The working directory's own name has digits, so the answer is an issue folder in it.
  prompt_.answers = {W(journals_.OnDisk("gold5 ЁЖ"))};
  auto types = DefaultTypes();
  Catalogue cat;
  ASSERT_TRUE(Builder().BuildCatalogue(cat, types));
  // Nothing to find there: the prompt comes, and its Windows-1251 answer is stored.
  EXPECT_EQ(prompt_.titles.size(), 1u);
  EXPECT_EQ(StoredPattern(), journals_.Pattern());
  EXPECT_EQ(cat.issueCount, 4);
}

TEST_F(RussianBuilderTest, ChosenIssueFolderMakesItsParentTheWorkingDirectory) {
  // The parent, "Журналы 2004", has digits too, but only the chosen folder's own name is looked
  // at.
  prompt_.answers = {W(journals_.OnDisk("izone57 спецвыпуск"))};
  std::string pattern = "/old/*";
  ASSERT_TRUE(Builder().ChooseWorkingDirectory(pattern, false));
  EXPECT_EQ(pattern, journals_.Pattern());
  EXPECT_EQ(StoredPattern(), journals_.Pattern());
}

TEST_F(RussianBuilderTest, ChmIssueGetsAFolderNamedInUtf8) {
  journals_.Tmp().Write("Журналы 2004/izone58 Спецвыпуск.chm", "x");
  // The unpacker receives the Windows-1251 path, and IsDirectory must find the folder under it
  // although its name on disk is in UTF-8.
  chm_.action = [](const std::string& /*file*/, const std::string& folder) {
    return IsDirectory(folder) ? Status::OK() : Status::IOError("no folder");
  };
  Builder().UnpackChmFiles(journals_.Pattern());
  const std::string folder = W(journals_.Dir()) + W("/izone58 Спецвыпуск");
  ASSERT_EQ(chm_.calls.size(), 1u);
  EXPECT_EQ(chm_.calls[0].first, folder + ".chm");
  // Unpacked into a work folder beside it, renamed into place afterwards.
  EXPECT_TRUE(chm_.calls[0].second.starts_with(folder + ".periscans-partial-")) << chm_.calls[0].second;
  EXPECT_EQ(clipboard_.texts, Names{folder});
  EXPECT_TRUE(std::filesystem::is_directory(journals_.OnDisk("izone58 Спецвыпуск")));

  // Unpacked now: its folder's name occurs in the file's name, Cyrillic case aside.
  Builder().UnpackChmFiles(journals_.Pattern());
  EXPECT_EQ(chm_.calls.size(), 1u);
}

}  // namespace
}  // namespace periscans
