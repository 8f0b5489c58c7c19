// A collection named in Russian through the catalogue, the searches and the open targets.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <vector>

#include "core/open_article.h"
#include "core/scan.h"
#include "core/search.h"
#include "core/settings.h"
#include "platform/fake/fakes.h"
#include "platform/fs.h"
#include "platform/russian_collection.h"

namespace periscans {
namespace {

using testing::RussianCollection;
using testing::W;
using Names = std::vector<std::string>;

// Scan() fills the catalogue that most tests start from. The test for a missing contents page
// scans by itself, because its folder has to exist before the listing and it expects a message,
// which Scan() forbids.
class RussianNamesTest : public ::testing::Test {
 protected:
  void Scan() {
    RecordingReporter reporter;
    types_ = DefaultJournalTypes();
    ASSERT_TRUE(ScanDirectory(journals_.Pattern(), types_, reporter, &cat_, &unreadable_, 2).ok());
    EXPECT_TRUE(reporter.entries.empty());
  }

  RussianCollection journals_;
  std::vector<JournalType> types_;
  Catalogue cat_;
  Names unreadable_;
};

TEST_F(RussianNamesTest, CatalogueHoldsWindows1251NamesLowerCasedAndEveryPageRead) {
  Scan();
  // Characters without a Windows-1251 form turn into "?": the folders on disk are "izone60\xFF"
  // and "izone61 ★". The digits keep the two names apart here.
  EXPECT_EQ(cat_.folderNames, (Names{W("gold5 ёж"), W("izone57 спецвыпуск"), "izone60?", "izone61 ?"}));
  EXPECT_EQ(cat_.displayNames, (Names{W("InternetZone5 ёж"), W("InternetZone57 спецвыпуск"),
                                      "InternetZone60?", "InternetZone61 ?"}));
  EXPECT_TRUE(unreadable_.empty());
  const IssueRecord& special = cat_.issues[1];
  // Slot 0 holds the heading, so the three articles take slots 1 to 3. Links keep the case written
  // in the page, unlike folder names.
  ASSERT_EQ(special.ArticleCount(), 4);
  EXPECT_EQ(special.articles[1].title, W("     Первая статья"));
  EXPECT_EQ(special.articles[2].link, W("../Статьи/ВТОРАЯ.htm"));
  for (int i = 0; i < cat_.issueCount; ++i) {
    EXPECT_GE(cat_.issues[i].ArticleCount(), 2) << i;  // the heading and at least one article
  }
}

TEST_F(RussianNamesTest, MissingContentsPageIsReportedInUtf8) {
  journals_.Tmp().MakeDir("Журналы 2004/izone62 без оглавления");
  RecordingReporter reporter;
  types_ = DefaultJournalTypes();
  ASSERT_TRUE(ScanDirectory(journals_.Pattern(), types_, reporter, &cat_, &unreadable_).ok());
  const std::string page = journals_.OnDisk("izone62 без оглавления/frame/left.htm");
  // The list of unreadable pages is in Windows-1251 like the catalogue, while the message for the
  // same page is in UTF-8.
  EXPECT_EQ(unreadable_, Names{W(page)});
  ASSERT_EQ(reporter.entries.size(), 1u);
  EXPECT_EQ(reporter.entries[0].text, page);  // the message box takes UTF-8
}

TEST_F(RussianNamesTest, TextSearchReadsArticlesWhateverTheirNames) {
  Scan();
  for (int threads : {1, 3}) {
    // A search marks the articles of the catalogue it is given, so each thread count works on a
    // fresh copy and cannot pass on marks left by the previous one.
    Catalogue cat = cat_;
    const SearchQuery query{BeginSearch(cat, W("КЛАД"), false), false, false};
    const std::atomic<bool> cancel{false};
    EXPECT_EQ(FullTextSearch(cat, query, cancel, {}, threads), (std::vector<int>{0, 1, 2, 3}));
    const auto found = [&cat](int issue, int slot) {
      return static_cast<int>(cat.issues[issue].articles[slot].state);
    };
    EXPECT_EQ(found(0, 1), Found);  // статьи/ёж.htm in "gold5 ЁЖ"
    EXPECT_EQ(found(1, 1), Found);
    EXPECT_EQ(found(1, 2), Found);  // linked as Статьи/ВТОРАЯ.htm
    EXPECT_EQ(found(1, 3), Plain);
    EXPECT_EQ(found(2, 1), Found);  // below a folder whose name is not UTF-8
    EXPECT_EQ(found(3, 1), Found);  // below "izone61 ★"
  }
}

TEST_F(RussianNamesTest, OpenTargetsNameTheFilesOnDisk) {
  Scan();
  struct Case {
    int issue;
    std::string link;    // Windows-1251
    std::string target;  // Windows-1251, as the opener receives it
    std::string native;  // the file it resolves to
  } cases[] = {
      {1, "", W(journals_.OnDisk("izone57 спецвыпуск/index.htm")),
       journals_.OnDisk("izone57 спецвыпуск/index.htm")},
      {1, W("../статьи/первая.htm"), W(journals_.OnDisk("izone57 спецвыпуск/статьи/первая.htm")),
       journals_.OnDisk("izone57 спецвыпуск/статьи/первая.htm")},
      {1, W("../Статьи/ВТОРАЯ.htm"), W(journals_.OnDisk("izone57 спецвыпуск/статьи/вторая.htm")),
       journals_.OnDisk("izone57 спецвыпуск/статьи/вторая.htm")},
      {0, W("../статьи/ёж.htm"), W(journals_.OnDisk("gold5 ЁЖ/статьи/ёж.htm")),
       journals_.OnDisk("gold5 ЁЖ/статьи/ёж.htm")},
      {2, "../art/a1.htm", W(journals_.Dir()) + "/izone60?/art/a1.htm",
       journals_.OnDisk("izone60\xFF/art/a1.htm")},
      {3, "../art/a1.htm", W(journals_.Dir()) + "/izone61 ?/art/a1.htm",
       journals_.OnDisk("izone61 ★/art/a1.htm")},
  };
  // The opener receives a Windows-1251 name that may have lost characters, so ResolvePath has to
  // find the way back to the real file. For issue 2 the target ends in "izone60?/art/a1.htm" and
  // resolves to the folder "izone60\xFF"; for the link to ВТОРАЯ.htm it already carries the
  // lower-case name found on disk.
  for (const Case& c : cases) {
    RecordingOpener opener;
    OpenArticle(cat_, c.issue, c.link, true, opener);
    ASSERT_EQ(opener.opened().size(), 1u);
    EXPECT_EQ(opener.opened()[0], c.target) << c.native;
    EXPECT_EQ(ResolvePath(opener.opened()[0]).native, c.native);
    EXPECT_TRUE(std::filesystem::is_regular_file(c.native)) << c.native;
  }
}

}  // namespace
}  // namespace periscans
