#include "core/text_index.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/article_collection.h"
#include "core/full_text_search.h"
#include "core/scan.h"
#include "core/settings.h"
#include "platform/cache_folder.h"
#include "platform/file_lock.h"
#include "platform/temp_dir.h"

namespace periscans {
namespace {

using testing::TempDir;

class Quiet : public MessageReporter {
 public:
  void Report(const std::string& /*text*/, const std::string& /*caption*/, ReportIcon /*icon*/) override {}
};

// A full-text search of `cat` with the given callbacks, reporting to `problems`.
using SearchFn =
    std::function<std::vector<int>(Catalogue& cat, const SearchQuery& query,
                                   const FullTextCallbacks& callbacks, FullTextProblems* problems)>;

// Everything a search reports, as one text: the issues with hits, their found slots and found
// text, and the unreadable files.
std::string Outcome(Catalogue& cat, const SearchQuery& query, const SearchFn& search,
                    FullTextProblems* problemsOut = nullptr) {
  BeginSearch(cat, query.phrase, query.matchCase);
  std::ostringstream out;
  FullTextCallbacks callbacks;
  callbacks.foundText = [&out](int issue, int slot, std::vector<Snippet>&& snippets) {
    out << "text " << issue << ":" << slot;
    for (const Snippet& s : snippets) {
      out << " [" << s.Before() << "|" << s.Match() << "|" << s.After() << "]";
    }
    out << "\n";
  };
  FullTextProblems problems;
  for (const int i : search(cat, query, callbacks, &problems)) {
    out << "issue " << i << ":";
    for (int j = 0; j < kArticleSlots; ++j) {
      if (cat.issues[static_cast<size_t>(i)].articles.State(static_cast<size_t>(j)) == Found) {
        out << " " << j;
      }
    }
    out << "\n";
  }
  out << "unreadable " << problems.unreadable << "\n";
  if (problemsOut != nullptr) {
    *problemsOut = problems;
  }
  return out.str();
}

std::string Outcome(Catalogue& cat, const SearchQuery& query, const TextIndex* index, int threads = 2,
                    FullTextProblems* problemsOut = nullptr) {
  return Outcome(
      cat, query,
      [&](Catalogue& c, const SearchQuery& q, const FullTextCallbacks& callbacks,
          FullTextProblems* problems) {
        const std::atomic<bool> never{false};
        return FullTextSearch(c, q, never, callbacks, threads, problems, index);
      },
      problemsOut);
}

class TextIndexTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::WriteArticleCollection(dir_);
    Rescan();
    realDir_ = RealFolderPath(dir_.path());
    path_ = TextIndexPath(FixedCacheFolder(cache_ / "Periscans"), realDir_);
  }

  void Rescan() {
    cat_ = Catalogue();
    std::vector<JournalType> types = DefaultJournalTypes();
    Quiet quiet;
    ASSERT_TRUE(ScanDirectory(dir_.path() + "/*", types, quiet, &cat_).ok());
  }

  TextIndexResult Build(int threads = 2) {
    const std::atomic<bool> never{false};
    return BuildTextIndex(cat_, path_, realDir_, never, {}, threads);
  }

  std::shared_ptr<const TextIndex> Load() {
    std::string reason;
    auto index = LoadTextIndex(path_, realDir_, &reason);
    EXPECT_NE(index, nullptr) << reason;
    return index;
  }

  // The search with the index gives what the search without it gives.
  void ExpectSameAsScan(const SearchQuery& query, const TextIndex* index) {
    EXPECT_EQ(Outcome(cat_, query, index), Outcome(cat_, query, nullptr))
        << "phrase \"" << query.phrase << "\" case " << query.matchCase << " word " << query.wholeWord;
  }

  // Rewrites an article file (its times set back, as an editor keeping them would).
  void Rewrite(const std::string& name, const std::string& bytes) {
    testing::SetTimesBack(dir_.Write(name, bytes), 7200);
  }

  TempDir dir_, cache_;
  Catalogue cat_;
  std::string realDir_, path_;
};

struct PhraseCase {
  const char* phrase;  // as typed (Windows-1251)
  bool matchCase;
  bool wholeWord;
};

// Phrases for every way the line treatment and the matcher decide, with each option.
const PhraseCase kPhrases[] = {
    {"zyxel omni", false, false},                      // joined across cut tags; after a stray ">"
    {"ZyXEL Omni", true, false},                       // the same, case kept
    {"speedster", false, false},                       // "Speed</b>ster"
    {"speedster", false, true},                        // ... as a whole word
    {"\xEF\xE5\xED\xF2\xE8\xF3\xEC 4", false, false},  // "пентиум 4", Cyrillic, capitals folded
    {"\xCF\xC5\xCD\xD2\xC8\xD3\xCC 4", true, false},   // "ПЕНТИУМ 4" in its case
    {"\xCF\xE5\xED\xF2\xE8\xF3\xEC 4", true, false},   // "Пентиум 4": only in a tag
    {"\xE2 \xF2\xE5\xE3\xE5", false, false},           // "в теге": only in a tag
    {"pentium 4", false, false},                       // split by a line end
    {"\xEF\xF0\xFB\xE6\xEE\xEA", false, false},        // "прыжок" after a tag left open
    {"\xF1\xEB\xEE\xE2\xEE\xF1\xEB", false, false},    // "словосл": across a lone CR
    {"\xA8\xE6", true, false},                         // "Ёж": two letters, case kept
    {"\xB8\xEB\xEA\xE0", false, true},                 // "ёлка" as a word
    {"ab", false, false},                              // two letters: no trigram
    {"a > b", false, false},                           // a stray ">" in the text
    {"wordy", false, true},                            // whole word, not the first occurrence
    {"word", false, true},                             //
    {"windows", false, false},                         // in most files
    {"QuuxFrobnicate", true, true},                    // in many, one of them larger than a piece
    {"the last line holds", false, false},             // in the large one only
    {"\xEA\xEE\xED\xE5\xF6 \xF1\xF2\xF0\xEE\xEA\xE8", false, false},  // "конец строки" after a link
    {"nowhere at all", false, false},                                 // in no file
};

SearchQuery Query(Catalogue& cat, const PhraseCase& c) {
  return SearchQuery{BeginSearch(cat, c.phrase, c.matchCase), c.matchCase, c.wholeWord};
}

TEST_F(TextIndexTest, IndexedSearchFindsWhatTheScanFinds) {
  ASSERT_TRUE(Build().ok());
  const auto index = Load();
  ASSERT_NE(index, nullptr);
  for (const PhraseCase& c : kPhrases) {
    ExpectSameAsScan(Query(cat_, c), index.get());
  }
}

// The index is used at all: a phrase in one file rules out most of the others, and every file
// is recorded.
TEST_F(TextIndexTest, RulesOutFilesThatCannotHoldThePhrase) {
  const TextIndexResult built = Build();
  ASSERT_TRUE(built.ok()) << built.message;
  EXPECT_EQ(built.filesUnrecorded, 0u);
  EXPECT_EQ(built.filesRead, 6u * 12u);
  const auto index = Load();
  FullTextProblems problems;
  Outcome(cat_, Query(cat_, {"the last line holds", false, false}), index.get(), 1, &problems);
  EXPECT_GT(problems.ruledOut, 60);
  EXPECT_EQ(problems.notIndexed, 0);
}

TEST_F(TextIndexTest, AnUpdateReadsOnlyWhatChanged) {
  ASSERT_TRUE(Build().ok());
  Rewrite("izone2/art/a3.htm", "<p>new text</p>\r\n");
  const TextIndexResult again = Build();
  ASSERT_TRUE(again.ok()) << again.message;
  EXPECT_EQ(again.filesRead, 1u);
  EXPECT_EQ(again.filesKept, 6u * 12u - 1);
}

// After the index was built: a file changed (also to the same size with its times put back), a
// file added, one removed, two swapped by renames. Each is found by what it holds now.
TEST_F(TextIndexTest, FilesChangedAfterIndexingAreFoundByWhatTheyHoldNow) {
  ASSERT_TRUE(Build().ok());
  const auto index = Load();
  const std::string a4 = dir_ / "izone3/art/a4.htm";
  struct stat before {};
  ASSERT_EQ(::stat(a4.c_str(), &before), 0);
  std::string same = testing::Slurp(a4);
  const std::string end = "</body></html>\r\n";
  ASSERT_TRUE(same.ends_with(end));
  same.replace(same.size() - end.size(), end.size(), "<p>XyzzY--</p>\r\n");
  std::ofstream(a4, std::ios::binary | std::ios::trunc) << same;
  const timespec times[2] = {before.st_atim, before.st_mtim};
  ::utimensat(AT_FDCWD, a4.c_str(), times, 0);  // same size, same modification time
  Rewrite("izone1/art/a2.htm", "<p>a plugh here</p>\r\n");
  std::filesystem::remove(dir_ / "izone4/art/a5.htm");
  std::filesystem::rename(dir_ / "izone5/art/a1.htm", dir_ / "izone5/art/tmp.htm");
  std::filesystem::rename(dir_ / "izone5/art/a2.htm", dir_ / "izone5/art/a1.htm");
  std::filesystem::rename(dir_ / "izone5/art/tmp.htm", dir_ / "izone5/art/a2.htm");
  // A new issue, whose files the index has never seen.
  testing::SetTimesBack(
      dir_.Write("izone7/frame/left.htm", "<li><a href=\"../art/a1.htm\">New</a></li>\r\n"));
  testing::SetTimesBack(dir_.Write("izone7/art/a1.htm", "<p>plugh XyzzY</p>\r\n"));
  Rescan();
  for (const char* phrase : {"xyzzy", "plugh", "the last line holds", "windows", "speedster"}) {
    ExpectSameAsScan(Query(cat_, {phrase, false, false}), index.get());
  }
  const std::string found = Outcome(cat_, Query(cat_, {"xyzzy", false, false}), index.get());
  for (const char* folder : {"izone3", "izone7"}) {
    const auto at = std::find(cat_.folderNames.begin(), cat_.folderNames.end(), folder);
    ASSERT_NE(at, cat_.folderNames.end());
    EXPECT_NE(found.find("issue " + std::to_string(at - cat_.folderNames.begin()) + ":"), std::string::npos)
        << folder << "\n"
        << found;
  }
  FullTextProblems problems;
  Outcome(cat_, Query(cat_, {"plugh", false, false}), index.get(), 1, &problems);
  EXPECT_GE(problems.notIndexed, 4);  // a4, a2, both swapped files, the new issue's file
  EXPECT_EQ(problems.unreadable, 1);  // the removed one
}

// Damage of every kind leaves the index unused, with a reason, and the search as it was.
TEST_F(TextIndexTest, ADamagedIndexIsIgnored) {
  ASSERT_TRUE(Build().ok());
  const std::string good = testing::Slurp(path_);
  ASSERT_GT(good.size(), 200u);
  TempDir other;
  struct Case {
    std::string name;
    std::string bytes;
    std::string reason;
  };
  std::string otherVersion = good;
  otherVersion[8] = 99;
  std::string flipped = good;
  flipped[good.size() / 2] ^= 0x10;  // inside the record table or a signature
  std::vector<Case> cases = {
      {"empty", "", "damaged (truncated)"},
      {"truncated", good.substr(0, good.size() - 9), "damaged (truncated)"},
      {"header only", good.substr(0, 48), "damaged (impossible counts)"},
      {"zeroed", std::string(good.size(), '\0'), "damaged (zeroed)"},
      {"foreign", std::string(good.size(), 'x'), "damaged (not a text index)"},
      {"longer", good + "trailing", "damaged (wrong size)"},
      {"another version", otherVersion, "another version"},
  };
  for (const Case& c : cases) {
    std::ofstream(path_, std::ios::binary | std::ios::trunc) << c.bytes;
    std::string reason;
    EXPECT_EQ(LoadTextIndex(path_, realDir_, &reason), nullptr) << c.name;
    EXPECT_NE(reason.find(c.reason), std::string::npos) << c.name << ": " << reason;
  }
  std::ofstream(path_, std::ios::binary | std::ios::trunc) << good;
  std::string reason;
  EXPECT_EQ(LoadTextIndex(path_, RealFolderPath(other.path()), &reason), nullptr);
  EXPECT_EQ(reason, "the text index was made for another folder");
  EXPECT_EQ(LoadTextIndex(cache_ / "missing.bin", realDir_, &reason), nullptr);
  EXPECT_EQ(reason, kNoTextIndexYet);
  // A flipped bit is caught by a checksum wherever it is: at loading, or (in a signature) before
  // the signature may rule a file out.
  std::ofstream(path_, std::ios::binary | std::ios::trunc) << flipped;
  if (const auto index = LoadTextIndex(path_, realDir_, &reason)) {
    for (const PhraseCase& c : kPhrases) {
      ExpectSameAsScan(Query(cat_, c), index.get());
    }
  }
}

// Every byte of the file flipped in turn: the header, the path and the record table are caught
// when the index is loaded; a signature, before it may rule a file out.
TEST_F(TextIndexTest, EveryFlippedByteIsCaught) {
  ASSERT_TRUE(Build().ok());
  const std::string good = testing::Slurp(path_);
  const size_t signaturesAt = 48 + (realDir_.size() + 7) / 8 * 8 + size_t{6} * 12 * 56;
  ASSERT_LT(signaturesAt, good.size());
  const SearchQuery query = Query(cat_, {"the last line holds", false, false});
  const std::string expected = Outcome(cat_, query, nullptr);
  // Each byte before the signatures, then every 13th.
  for (size_t at = 0; at < good.size(); at += at < signaturesAt ? 1 : 13) {
    std::string bad = good;
    bad[at] = static_cast<char>(bad[at] ^ 0x01);
    std::ofstream(path_, std::ios::binary | std::ios::trunc) << bad;
    std::string reason;
    const auto index = LoadTextIndex(path_, realDir_, &reason);
    if (at < signaturesAt) {
      EXPECT_EQ(index, nullptr) << "byte " << at;
    } else if (index != nullptr) {
      ASSERT_EQ(Outcome(cat_, query, index.get(), 1), expected) << "byte " << at;
    }
  }
}

// What the checksums let through is checked too: records that point outside the signatures,
// that are empty or out of order, in a file whose checksums are right.
TEST_F(TextIndexTest, ImpossibleRecordsAreRefused) {
  ASSERT_TRUE(Build().ok());
  const std::string good = testing::Slurp(path_);
  const size_t recordsAt = 48 + (realDir_.size() + 7) / 8 * 8;
  const size_t records = size_t{6} * 12;
  auto put32 = [](std::string& b, size_t at, uint32_t v) {
    for (int k = 0; k < 4; ++k) {
      b[at + static_cast<size_t>(k)] = static_cast<char>((v >> (8 * k)) & 0xFF);
    }
  };
  auto put64 = [](std::string& b, size_t at, uint64_t v) {
    for (int k = 0; k < 8; ++k) {
      b[at + static_cast<size_t>(k)] = static_cast<char>((v >> (8 * k)) & 0xFF);
    }
  };
  auto reseal = [&](std::string& b) {
    put64(b, 32, TextIndexChecksum(b.data() + recordsAt, records * 56));
    put64(b, 40, TextIndexChecksum(b.data() + 48, realDir_.size(), TextIndexChecksum(b.data(), 40)));
  };
  struct Case {
    const char* name;
    std::function<void(std::string&)> change;
  } cases[] = {
      {"offset past the end", [&](std::string& b) { put64(b, recordsAt + 40, uint64_t{1} << 40); }},
      {"no words", [&](std::string& b) { put32(b, recordsAt + 48, 0); }},
      {"too many words", [&](std::string& b) { put32(b, recordsAt + 48, 0xFFFFFFFF); }},
      {"out of order",
       [&](std::string& b) {
         std::string first = b.substr(recordsAt, 56);
         b.replace(recordsAt, 56, b.substr(recordsAt + 56, 56));
         b.replace(recordsAt + 56, 56, first);
       }},
      {"twice the same file",
       [&](std::string& b) { b.replace(recordsAt + 56, 56, b.substr(recordsAt, 56)); }},
  };
  for (const Case& c : cases) {
    std::string bad = good;
    c.change(bad);
    reseal(bad);
    std::ofstream(path_, std::ios::binary | std::ios::trunc) << bad;
    std::string reason;
    EXPECT_EQ(LoadTextIndex(path_, realDir_, &reason), nullptr) << c.name;
    EXPECT_EQ(reason, "the text index is damaged (bad record)") << c.name;
  }
  // Resealed unchanged, it loads: the cases above fail for what they changed.
  std::string same = good;
  reseal(same);
  std::ofstream(path_, std::ios::binary | std::ios::trunc) << same;
  EXPECT_NE(Load(), nullptr);
}

// Signatures whose every bit is cleared (checksums left as they were) would rule out every
// file: each is caught by its checksum and its file read.
TEST_F(TextIndexTest, ClearedSignaturesRuleNothingOut) {
  ASSERT_TRUE(Build().ok());
  std::string bytes = testing::Slurp(path_);
  const size_t records = size_t{6} * 12;
  // The signatures are the file's tail after the record table (56 bytes a record).
  const size_t dirPadded = (realDir_.size() + 7) / 8 * 8;
  const size_t tail = 48 + dirPadded + records * 56;
  ASSERT_LT(tail, bytes.size());
  std::fill(bytes.begin() + static_cast<std::ptrdiff_t>(tail), bytes.end(), '\0');
  std::ofstream(path_, std::ios::binary | std::ios::trunc) << bytes;
  const auto index = Load();
  ASSERT_NE(index, nullptr);
  FullTextProblems problems;
  for (const PhraseCase& c : kPhrases) {
    ExpectSameAsScan(Query(cat_, c), index.get());
  }
  Outcome(cat_, Query(cat_, {"the last line holds", false, false}), index.get(), 1, &problems);
  EXPECT_EQ(problems.ruledOut, 0);
}

// An index handed over while the search runs (as the command line hands over the one it loads
// beside the search) is asked from then on, and finds what the scan finds wherever it comes: at
// each issue's turn on the reporting thread (helper threads then search issues ahead), before
// the search, never, or as none at all.
TEST_F(TextIndexTest, AnIndexHandedOverDuringTheSearchChangesNothing) {
  ASSERT_TRUE(Build().ok());
  const auto index = Load();
  ASSERT_NE(index, nullptr);
  constexpr int kNever = -1;
  constexpr int kNone = -2;  // a null index handed over before the search
  auto search = [&](const SearchQuery& query, int handOverAt, int threads, FullTextProblems* problems) {
    PendingTextIndex pending;
    if (handOverAt == kNone) {
      pending.Set(nullptr);
    }
    return Outcome(
        cat_, query,
        [&](Catalogue& c, const SearchQuery& q, const FullTextCallbacks& given, FullTextProblems* p) {
          FullTextCallbacks callbacks = given;
          callbacks.issueBegins = [&](int issue) {
            if (issue == handOverAt) {
              pending.Set(index);
            }
          };
          const std::atomic<bool> never{false};
          return FullTextSearch(c, q, never, callbacks, threads, p, pending);
        },
        problems);
  };
  std::vector<int> handOvers = {kNever, kNone};
  for (int i = 0; i < cat_.issueCount; ++i) {
    handOvers.push_back(i);
  }
  for (const PhraseCase& c : kPhrases) {
    const SearchQuery query = Query(cat_, c);
    const std::string scanned = Outcome(cat_, query, nullptr);
    for (const int at : handOvers) {
      for (const int threads : {1, 3}) {
        EXPECT_EQ(search(query, at, threads, nullptr), scanned)
            << "phrase \"" << c.phrase << "\" handed over at " << at << ", " << threads << " thread(s)";
      }
    }
  }
  // On one thread each issue is searched in its turn: the later the index comes, the fewer
  // files it rules out, and one handed over first rules out what it rules out given at the start.
  const SearchQuery rare = Query(cat_, {"the last line holds", false, false});
  FullTextProblems given;
  Outcome(cat_, rare, index.get(), 1, &given);
  ASSERT_GT(given.ruledOut, 60);
  int before = given.ruledOut;
  for (const int at : handOvers) {
    FullTextProblems problems;
    search(rare, at, 1, &problems);
    if (at < 0) {
      EXPECT_EQ(problems.ruledOut, 0) << at;
      EXPECT_EQ(problems.notIndexed, 0) << at;
      continue;
    }
    if (at == 0) {
      EXPECT_EQ(problems.ruledOut, given.ruledOut);
    }
    EXPECT_LE(problems.ruledOut, before) << "handed over at issue " << at;
    EXPECT_GT(problems.ruledOut, 0) << "handed over at issue " << at;
    EXPECT_EQ(problems.notIndexed, 0);
    before = problems.ruledOut;
  }
}

// A search while the index is being rebuilt uses the index there was, and finds the same.
TEST_F(TextIndexTest, SearchWhileTheIndexIsBeingBuilt) {
  ASSERT_TRUE(Build().ok());
  const auto before = Load();
  Rewrite("izone2/art/a1.htm", "<p>plugh</p>\r\n");
  int searches = 0;
  const std::atomic<bool> never{false};
  const TextIndexResult built = BuildTextIndex(
      cat_, path_, realDir_, never,
      [&](const TextIndexProgress& p) {
        EXPECT_LE(p.filesDone, p.filesTotal);
        EXPECT_LE(p.bytesDone, p.bytesTotal);
        std::string reason;
        const auto during = LoadTextIndex(path_, realDir_, &reason);
        ASSERT_NE(during, nullptr) << reason;
        for (const char* phrase : {"plugh", "zyxel omni"}) {
          ExpectSameAsScan(Query(cat_, {phrase, false, false}), during.get());
          ExpectSameAsScan(Query(cat_, {phrase, false, false}), before.get());
        }
        ++searches;
      },
      1);
  ASSERT_TRUE(built.ok()) << built.message;
  EXPECT_GT(searches, 0);
  ExpectSameAsScan(Query(cat_, {"plugh", false, false}), Load().get());
}

// The same on two threads, as the window does it: a build on a worker thread, searches meanwhile
// on another, each with the index there is when it begins.
TEST_F(TextIndexTest, SearchesOnAnotherThreadDuringABuild) {
  ASSERT_TRUE(Build().ok());
  Rewrite("izone2/art/a1.htm", "<p>plugh</p>\r\n");
  Catalogue other = cat_;  // the builder reads its own copy, as searches write marks
  std::atomic<bool> done{false};
  TextIndexResult built;
  std::thread builder([&] {
    const std::atomic<bool> never{false};
    built = BuildTextIndex(other, path_, realDir_, never, {}, 2);
    done = true;
  });
  const SearchQuery query = Query(cat_, {"plugh", false, false});
  const std::string expected = Outcome(cat_, query, nullptr);
  int rounds = 0;
  do {
    std::string reason;
    const auto index = LoadTextIndex(path_, realDir_, &reason);
    ASSERT_NE(index, nullptr) << reason;
    EXPECT_EQ(Outcome(cat_, query, index.get()), expected);
    ++rounds;
  } while (!done && rounds < 1000);
  builder.join();
  EXPECT_TRUE(built.ok()) << built.message;
}

// Two builders of one index: the second is told at once that the first holds it.
TEST_F(TextIndexTest, TwoBuildersAtOnce) {
  ASSERT_TRUE(Build().ok());
  const std::string before = testing::Slurp(path_);
  TextIndexBuilder first(path_, realDir_);
  ASSERT_TRUE(first.result().ok());
  TextIndexBuilder second(path_, realDir_);
  EXPECT_EQ(second.result().code, TextIndexResult::Code::kLocked);
  const std::atomic<bool> never{false};
  EXPECT_FALSE(second.Add(cat_, never) && second.Finish(never).ok());
  EXPECT_EQ(testing::Slurp(path_), before);  // the loser wrote nothing
  EXPECT_TRUE(first.Add(cat_, never));
  EXPECT_TRUE(first.Finish(never).ok());
  // Released: the next one may build.
  EXPECT_TRUE(Build().ok());
}

TEST_F(TextIndexTest, ACancelledBuildLeavesTheOldIndex) {
  ASSERT_TRUE(Build().ok());
  const std::string before = testing::Slurp(path_);
  Rewrite("izone2/art/a1.htm", "<p>plugh</p>\r\n");
  const std::atomic<bool> cancel{true};
  const TextIndexResult result = BuildTextIndex(cat_, path_, realDir_, cancel);
  EXPECT_EQ(result.code, TextIndexResult::Code::kCancelled);
  EXPECT_EQ(testing::Slurp(path_), before);
  EXPECT_TRUE(Build().ok());  // the lock was released
}

// A cache folder that cannot be written: the build says so, the search goes on without index.
TEST_F(TextIndexTest, ACacheFolderThatCannotBeWritten) {
  std::string unwritable;
  const std::string folder = cache_.MakeDir("ro");
  if (::geteuid() == 0) {
    // Permissions do not stop the superuser: a folder below a plain file cannot be made.
    unwritable = cache_.Write("plain-file", "x") + "/Periscans";
  } else {
    ::chmod(folder.c_str(), 0500);
    unwritable = folder + "/Periscans";
  }
  const std::string path = TextIndexPath(FixedCacheFolder(unwritable), realDir_);
  const std::atomic<bool> never{false};
  const TextIndexResult result = BuildTextIndex(cat_, path, realDir_, never);
  EXPECT_EQ(result.code, TextIndexResult::Code::kIOError);
  EXPECT_FALSE(result.message.empty());
  std::string reason;
  EXPECT_EQ(LoadTextIndex(path, realDir_, &reason), nullptr);
  ::chmod(folder.c_str(), 0700);
}

// A file modified moments before it is read may change again unseen within one tick of the file
// system's clock: it is not recorded, so every search reads it.
TEST_F(TextIndexTest, AFileModifiedJustBeforeIndexingIsNotRecorded) {
  dir_.Write("izone2/art/a2.htm", "<p>fresh</p>\r\n");
  const TextIndexResult result = Build();
  ASSERT_TRUE(result.ok());
  EXPECT_EQ(result.filesUnrecorded, 1u);
  std::ofstream(dir_ / "izone2/art/a2.htm", std::ios::binary | std::ios::trunc) << "<p>plugh</p>\r\n";
  ExpectSameAsScan(Query(cat_, {"plugh", false, false}), Load().get());
}

TEST(TextIndexPathTest, OneFilePerWorkingDirectory) {
  const FixedCacheFolder cache("/c/Periscans");
  const std::string a = TextIndexPath(cache, "/home/u/Journals");
  EXPECT_TRUE(a.starts_with("/c/Periscans/text-index-")) << a;
  EXPECT_TRUE(a.ends_with(".bin")) << a;
  EXPECT_EQ(a, TextIndexPath(cache, "/home/u/Journals"));
  EXPECT_NE(a, TextIndexPath(cache, "/home/u/Journals2"));
}

// A working directory reached through a symbolic link has the index of its real folder.
TEST(TextIndexPathTest, TheRealFolderNamesTheFile) {
  const TempDir dir;
  const std::string real = dir.MakeDir("Journals");
  std::filesystem::create_directory_symlink(real, dir / "link");
  const FixedCacheFolder cache(dir / "cache");
  const TextIndexFile direct = TextIndexFileOf(cache, real);
  EXPECT_EQ(direct.realDir, std::filesystem::canonical(real).string());
  EXPECT_EQ(TextIndexFileOf(cache, dir / "link").path, direct.path);
  EXPECT_EQ(TextIndexFileOf(cache, dir / "missing").path, "");
}

TEST(TextIndexProbeTest, PhrasesTooShortHoldNoTrigram) {
  EXPECT_FALSE(TextIndex::MakeProbe({"ab", false, false}).usable());
  EXPECT_TRUE(TextIndex::MakeProbe({"abc", false, false}).usable());
  // Case kept or not, the probe is that of the lower-cased phrase.
  EXPECT_EQ(TextIndex::MakeProbe({"AbC\xC0", true, false}).hashes,
            TextIndex::MakeProbe({"abc\xE0", false, false}).hashes);
}

}  // namespace
}  // namespace periscans
