#include "core/detect.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/journal_types.h"
#include "core/scan.h"
#include "core/settings.h"
#include "platform/fake/fakes.h"
#include "platform/russian_collection.h"
#include "platform/temp_dir.h"

namespace periscans {
namespace {

using testing::TempDir;
using testing::W;
using Names = std::vector<std::string>;

// A contents page whose one article is `target`.
std::string PageLinkingTo(const std::string& target) {
  return "<html><body>\n<li><a href=\"" + target + "\">Chapter</a></li>\n</body></html>\n";
}

// An issue of a kind the default table does not know: a page linking to a chapter (kept in a
// folder of its own, so that the page may be the folder's only one).
void AddManual(const TempDir& dir, const std::string& folder, const std::string& page = "index.html") {
  dir.Write(folder + "/" + page, PageLinkingTo("text/ch01.html"));
  dir.Write(folder + "/text/ch01.html", "<html>chapter</html>");
}

struct Row {
  std::string folderName, contentsPath, displayName;
  int issues;
  bool operator==(const Row&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Row& r) {
  return os << "{" << r.folderName << ", " << r.contentsPath << ", " << r.displayName << ", " << r.issues
            << "}";
}

std::vector<Row> Rows(const std::vector<ProposedJournalType>& proposals) {
  std::vector<Row> rows;
  rows.reserve(proposals.size());
  for (const ProposedJournalType& p : proposals) {
    rows.push_back({p.row.folderName, p.row.contentsPath, p.row.displayName, p.issues});
  }
  return rows;
}

std::vector<Row> Detect(const TempDir& dir) {
  return Rows(DetectJournalTypes(dir.path(), DefaultJournalTypes()));
}

TEST(DetectJournalTypesTest, FourManualsLaidOutAsIssues) {
  TempDir dir;
  for (const char* folder : {"aptitude1", "dcmd1", "devref12", "faq11"}) {
    AddManual(dir, folder);
  }
  EXPECT_EQ(Detect(dir), (std::vector<Row>{{"aptitude", ".\\index.html", "aptitude", 1},
                                           {"dcmd", ".\\index.html", "dcmd", 1},
                                           {"devref", ".\\index.html", "devref", 1},
                                           {"faq", ".\\index.html", "faq", 1}}));
}

TEST(DetectJournalTypesTest, OneRowPerStemAndContentsPath) {
  TempDir dir;
  AddManual(dir, "Guide1");
  AddManual(dir, "guide2", "INDEX.HTML");  // the same path in another case
  AddManual(dir, "guide3", "toc.htm");     // the same journal laid out otherwise
  AddManual(dir, "mag7", "contents.html");
  AddManual(dir, "zine3", "index.htm");
  dir.Write("zine3/frame/left.htm", PageLinkingTo("../art/a1.htm"));  // the default types' path wins
  dir.Write("zine3/art/a1.htm", "article");
  const auto proposals = DetectJournalTypes(dir.path(), DefaultJournalTypes());
  EXPECT_EQ(Rows(proposals), (std::vector<Row>{{"guide", ".\\index.html", "Guide", 2},
                                               {"guide", ".\\toc.htm", "guide", 1},
                                               {"mag", ".\\contents.html", "mag", 1},
                                               {"zine", ".\\frame\\left.htm", "zine", 1}}));
  EXPECT_EQ(proposals[0].folders, (Names{"Guide1", "guide2"}));
}

TEST(DetectJournalTypesTest, WhichPageIsTheContentsPage) {
  struct Case {
    std::vector<std::string> pages;   // top-level pages that link to a chapter
    std::vector<std::string> others;  // top-level pages that link to nothing
    std::string contentsPath;         // empty: no proposal
  };
  const std::vector<Case> cases = {
      {{"index.html", "index.htm"}, {}, ".\\index.htm"},
      {{"index.ru.html", "index.en-gb.html"}, {}, ".\\index.ru.html"},  // shortest name first
      {{"main.html", "default.htm"}, {}, ".\\default.htm"},
      {{"toc.html", "main.htm"}, {}, ".\\toc.html"},
      {{"book.htm"}, {}, ".\\book.htm"},                      // the only page
      {{"book.htm", "other.html"}, {}, ""},                   // two pages, none with a known name
      {{"contents.htm"}, {"index.html"}, ".\\contents.htm"},  // the index leads nowhere
  };
  for (const Case& c : cases) {
    TempDir dir;
    for (const std::string& page : c.pages) {
      AddManual(dir, "book5", page);
    }
    for (const std::string& page : c.others) {
      dir.Write("book5/" + page, "<p>no links</p>");
    }
    const std::vector<Row> rows = Detect(dir);
    if (c.contentsPath.empty()) {
      EXPECT_TRUE(rows.empty()) << c.pages[0];
    } else {
      EXPECT_EQ(rows, (std::vector<Row>{{"book", c.contentsPath, "book", 1}})) << c.pages[0];
    }
  }
}

TEST(DetectJournalTypesTest, FramesLayoutProposesTheFrameWithTheLinks) {
  TempDir dir;
  for (const char* folder : {"mag3", "mag4"}) {
    const std::string f = folder;
    dir.Write(f + "/index.html",
              "<html><frameset cols=\"30%,70%\">\n<FRAME NAME=\"menu\" SRC=\"nav/menu.htm\">\n"
              "<frame src='body.htm'>\n</frameset></html>\n");
    dir.Write(f + "/body.htm", "<p>welcome</p>");
    dir.Write(f + "/nav/menu.htm", PageLinkingTo("art/a1.htm"));
    dir.Write(f + "/art/a1.htm", "article");
  }
  EXPECT_EQ(Detect(dir), (std::vector<Row>{{"mag", ".\\nav\\menu.htm", "mag", 2}}));
}

TEST(DetectJournalTypesTest, FoldersThatAreNoCandidates) {
  TempDir dir;
  AddManual(dir, "izone57");              // a known journal
  AddManual(dir, "2004");                 // digits only
  AddManual(dir, "manual");               // no issue number
  AddManual(dir, "manual1.old");          // a dot
  dir.Write("notes1", "a file");          // not a folder
  dir.Write("photos2004/a.jpg", "jpeg");  // no contents page
  // Pages whose links lead to no other file of the folder.
  dir.Write(
      "links5/index.html",
      "<li><a href=\"http://example.org/a.html\">Web</a></li>\n<li><a href=\"missing.html\">Gone</a></li>\n"
      "<li><a href=\"index.html#top\">Self</a></li>\n<li><a href=\"sub\">A folder</a></li>\n");
  dir.MakeDir("links5/sub");
  dir.Write("frames6/index.html", "<frameset><frame src=\"../outside.html\"><frame src=\"http://x/y\">");
  dir.Write("outside.html", PageLinkingTo("outside.html"));
  EXPECT_TRUE(Detect(dir).empty());
  EXPECT_FALSE(HoldsIssueFolder(dir.path() + "/photos2004", DefaultJournalTypes()));
  EXPECT_TRUE(HoldsIssueFolder(dir.path(), DefaultJournalTypes()));
}

TEST(DetectJournalTypesTest, RussianNamesAndARowOfTheUsersTable) {
  TempDir dir;
  AddManual(dir, "Справочник3");
  AddManual(dir, "faq11");
  std::vector<JournalType> types = DefaultJournalTypes();
  types.push_back({"FAQ", ".\\index.html", "FAQ"});  // compared lower-cased, as the scan does
  EXPECT_EQ(Rows(DetectJournalTypes(dir.path(), types)),
            (std::vector<Row>{{W("справочник"), ".\\index.html", W("Справочник"), 1}}));
  EXPECT_EQ(types.back().folderName, "FAQ");  // the caller's table is left alone
  EXPECT_TRUE(DetectJournalTypes(dir.path() + "/missing", types).empty());
}

// The folder prompt's rule: a folder holding issues is the working directory whatever its name;
// only a folder holding none is taken for an issue when its name has a digit or "-".
TEST(WorkingDirectoryForTest, FolderRule) {
  TempDir dir;
  AddManual(dir, "Архив2005/izone57", "frame/left.htm");
  AddManual(dir, "journals-2004/release24", "frame/left.htm");
  AddManual(dir, "Журналы 2004/aptitude1");  // a kind the table does not know yet
  AddManual(dir, "Журналы/izone3", "frame/left.htm");
  AddManual(dir, "coll/izone57", "frame/left.htm");
  dir.MakeDir("coll/izone57/pages2");
  dir.MakeDir("empty2005");
  dir.MakeDir("Пусто-тут");
  dir.MakeDir("Пусто");
  const struct {
    std::string chosen, workingDirectory;  // relative to the test folder, UTF-8
  } cases[] = {
      {"Архив2005", "Архив2005"},          // digits, holds issues
      {"journals-2004", "journals-2004"},  // "-" and digits, holds issues
      {"Журналы 2004", "Журналы 2004"},    // holds issues of a new kind
      {"Журналы", "Журналы"},              // no digit: itself in any case
      {"coll/izone57", "coll"},            // an issue folder itself
      {"empty2005", ""},                   // holds nothing: its parent
      {"Пусто-тут", ""},
      {"Пусто", "Пусто"},
      {"missing7", ""},  // gone meanwhile: the name decides
  };
  for (const auto& c : cases) {
    const std::string expected = W(dir.path() + (c.workingDirectory.empty() ? "" : "/" + c.workingDirectory));
    EXPECT_EQ(WorkingDirectoryFor(W(dir.path() + "/" + c.chosen), DefaultJournalTypes()), expected)
        << c.chosen;
  }
  EXPECT_EQ(WorkingDirectoryFor("/", DefaultJournalTypes()), "/");
  EXPECT_EQ(WorkingDirectoryFor("/Journals2", DefaultJournalTypes()), "/");
}

// A new user points the first prompt at the sample collection copied into "Журналы-2004": one
// prompt, and the issues are there.
TEST(WorkingDirectoryForTest, FirstStartOnACollectionNamedWithAYear) {
  TempDir dir;
  AddManual(dir, "Журналы-2004/izone57", "frame/left.htm");
  AddManual(dir, "Журналы-2004/izone58", "frame/left.htm");
  FakeRegistry registry;
  ScriptedFolderPrompt prompt;
  RecordingReporter reporter;
  prompt.answers = {W(dir.path() + "/Журналы-2004")};
  ScanEnvironment env;
  env.registry = &registry;
  env.prompt = &prompt;
  env.reporter = &reporter;
  CatalogueBuilder builder(env);
  Catalogue cat;
  std::vector<JournalType> types = DefaultJournalTypes();
  ASSERT_TRUE(builder.BuildCatalogue(cat, types));
  EXPECT_EQ(prompt.titles.size(), 1U);
  EXPECT_EQ(cat.pattern, W(dir.path() + "/Журналы-2004/*"));
  EXPECT_EQ(cat.folderNames, (Names{"izone57", "izone58"}));
  EXPECT_EQ(registry.Get(kSettingsKey, "Journals")->data, cat.pattern);
}

// Answers the proposals as a user would: takes the rows at `take` (or declines with none).
class ScriptedProposer : public JournalTypesProposer {
 public:
  std::optional<std::vector<JournalType>> Propose(const std::string& dir,
                                                  const std::vector<ProposedJournalType>& proposals,
                                                  const std::vector<JournalType>& table) override {
    dirs.push_back(dir);
    shown.push_back(Rows(proposals));
    if (!take) {
      return std::nullopt;
    }
    std::vector<JournalType> rows;
    for (const size_t i : *take) {
      rows.push_back(proposals[i].row);
    }
    std::vector<JournalType> result = table;
    RecordingReporter reporter;
    if (AddProposedJournalTypes(result, rows, reporter)) {
      return std::nullopt;
    }
    return result;
  }
  std::optional<std::vector<size_t>> take;
  Names dirs;
  std::vector<std::vector<Row>> shown;
};

class ProposalBuildTest : public ::testing::Test {
 protected:
  ProposalBuildTest() {
    SaveJournalTypes(registry_, types_);
    for (const char* folder : {"aptitude1", "dcmd1", "devref12", "faq11"}) {
      AddManual(dir_, std::string("manuals/") + folder);
    }
  }
  CatalogueBuilder Builder() {
    ScanEnvironment env;
    env.registry = &registry_;
    env.prompt = &prompt_;
    env.reporter = &reporter_;
    env.proposer = &proposer_;
    return CatalogueBuilder(env);
  }

  TempDir dir_;
  FakeRegistry registry_;
  ScriptedFolderPrompt prompt_;
  RecordingReporter reporter_;
  ScriptedProposer proposer_;
  std::vector<JournalType> types_ = DefaultJournalTypes();
};

// The first start on the four manuals: one prompt, one proposal, and the issues with their
// articles; the rows taken are stored as the journal types dialog's OK stores them.
TEST_F(ProposalBuildTest, RowsTakenAreStoredAndTheCatalogueIsBuiltWithThem) {
  prompt_.answers = {dir_ / "manuals"};
  proposer_.take = std::vector<size_t>{0, 1, 3};
  CatalogueBuilder builder = Builder();
  Catalogue cat;
  ASSERT_TRUE(builder.BuildCatalogue(cat, types_));
  EXPECT_EQ(prompt_.titles.size(), 1U);
  EXPECT_EQ(proposer_.dirs, (Names{dir_ / "manuals"}));
  EXPECT_EQ(proposer_.shown.front().size(), 4U);
  EXPECT_EQ(cat.folderNames, (Names{"aptitude1", "dcmd1", "faq11"}));
  EXPECT_EQ(cat.displayNames, (Names{"aptitude1", "dcmd1", "faq11"}));
  EXPECT_EQ(cat.issues[0].articles[0].title, "     Chapter");
  EXPECT_EQ(cat.issues[0].articles[0].link, "text/ch01.html");
  ASSERT_EQ(types_.size(), 8U);
  EXPECT_EQ(types_[5], (JournalType{"aptitude", ".\\index.html", "aptitude"}));
  EXPECT_EQ(LoadFrameSettings(registry_).journalTypes, types_);
}

// Declined: the scan goes on as before, with the prompt; the same folder is not offered twice in
// one build, and nothing is stored.
TEST_F(ProposalBuildTest, DeclinedProposalLeadsToThePrompt) {
  AddManual(dir_, "journals/izone57", "frame/left.htm");
  prompt_.answers = {dir_ / "manuals", dir_ / "manuals", dir_ / "journals"};
  CatalogueBuilder builder = Builder();
  Catalogue cat;
  ASSERT_TRUE(builder.BuildCatalogue(cat, types_));
  EXPECT_EQ(prompt_.titles.size(), 3U);
  EXPECT_EQ(proposer_.dirs.size(), 1U);
  EXPECT_EQ(cat.folderNames, (Names{"izone57"}));
  EXPECT_EQ(LoadFrameSettings(registry_).journalTypes, DefaultJournalTypes());
}

TEST(AddProposedJournalTypesTest, AllOrNothingUnderTheDialogsLimits) {
  RecordingReporter reporter;
  std::vector<JournalType> table = DefaultJournalTypes();
  const JournalType ok{"faq", ".\\index.html", "faq"};
  const JournalType tooLong{"manual", ".\\" + std::string(600, 'x') + ".html", "manual"};
  const auto refusal = AddProposedJournalTypes(table, {ok, tooLong}, reporter);
  ASSERT_TRUE(refusal);
  EXPECT_EQ(refusal->kind, JournalEditRefusal::kListTooLong);
  EXPECT_EQ(refusal->field, JournalField::kContentsPath);
  EXPECT_EQ(table, DefaultJournalTypes());
  EXPECT_FALSE(AddProposedJournalTypes(table, {ok}, reporter));
  EXPECT_EQ(table.back(), ok);
  EXPECT_EQ(CheckJournalTypes(table), std::nullopt);
}

}  // namespace
}  // namespace periscans
