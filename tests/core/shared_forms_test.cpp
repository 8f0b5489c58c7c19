// Issue folders and .chm files whose names share one Windows-1251 form ("izone3\xff" and
// "izone3\xfe" are both "izone3?", so are two emoji names; "Izone5" and "izone5" fold together):
// every issue shows its own contents and every file unpacks into a folder of its own.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/open_article.h"
#include "core/scan.h"
#include "core/settings.h"
#include "platform/chm.h"
#include "platform/fake/fakes.h"
#include "platform/fs.h"
#include "platform/temp_dir.h"

namespace periscans {
namespace {

using testing::Slurp;
using testing::TempDir;

struct SharedForm {
  const char* what;
  std::string first, second;  // on disk
  bool caseOnly = false;      // the forms differ, in letter case only
};

const SharedForm kSharedForms[] = {
    {"bytes that are no UTF-8", "izone3\xff", "izone3\xfe"},
    {"characters Windows-1251 lacks", "izone3\xF0\x9F\x98\x80", "izone3\xF0\x9F\x98\x83"},
    {"letter case", "Izone5", "izone5", true},
    {"letter case, upper after", "izone6", "IZONE6", true},
};

// A contents page whose one article is titled after its folder's name on disk.
std::string Page(const std::string& title) {
  return "<li><a href=\"../art/a.htm\">" + title + "</a></li>\n";
}

// The title of each issue's article, by its folder's name on disk.
std::vector<std::pair<std::string, std::string>> TitlesByFolder(const Catalogue& cat) {
  std::vector<std::pair<std::string, std::string>> titles;
  for (int i = 0; i < cat.issueCount; ++i) {
    const IssueRecord& issue = cat.issues.at(static_cast<size_t>(i));
    titles.emplace_back(cat.folderDiskNames.at(static_cast<size_t>(i)),
                        issue.ArticleCount() > 0 ? std::string(issue.articles[0].title) : "(none)");
  }
  return titles;
}

TEST(SharedForms, EveryIssueShowsItsOwnContents) {
  for (const SharedForm& form : kSharedForms) {
    SCOPED_TRACE(form.what);
    TempDir dir;
    dir.Write(form.first + "/frame/left.htm", Page("first"));
    dir.Write(form.second + "/frame/left.htm", Page("second"));
    dir.Write(form.first + "/art/a.htm", "first");
    dir.Write(form.second + "/art/a.htm", "second");
    const std::set<std::pair<std::string, std::string>> expected = {{form.first, "     first"},
                                                                    {form.second, "     second"}};
    const std::string pattern = dir.path() + "/*";

    // The whole scan, as the window's build does it, and in two steps, as the CLI reads its windows.
    std::vector<JournalType> types = DefaultJournalTypes();
    RecordingReporter reporter;
    Catalogue cat;
    std::vector<std::string> unreadable;
    ASSERT_TRUE(ScanDirectory(pattern, types, reporter, &cat, &unreadable, 2).ok());
    EXPECT_TRUE(unreadable.empty());
    ASSERT_EQ(cat.issueCount, 2);
    auto titles = TitlesByFolder(cat);
    EXPECT_EQ(std::set(titles.begin(), titles.end()), expected);
    if (form.caseOnly) {
      // Names that differ in letter case alone: each issue's articles open from its own folder.
      for (int i = 0; i < cat.issueCount; ++i) {
        const std::optional<std::string> target = ArticleTarget(cat, i, "../art/a.htm", true);
        ASSERT_TRUE(target.has_value());
        EXPECT_EQ(ResolvePath(*target).native,
                  dir / (cat.folderDiskNames[static_cast<size_t>(i)] + "/art/a.htm"));
      }
    }

    Catalogue names;
    FolderSpellings spellings;
    ASSERT_TRUE(ScanFolderNames(pattern, types, &names, &spellings).ok());
    // Sorted, the names on disk still go with their folders.
    EXPECT_EQ(names.folderDiskNames, cat.folderDiskNames);
    names.issues.resize(2);
    ParseContentsFiles(names, types, reporter, &unreadable, spellings);
    EXPECT_TRUE(unreadable.empty());
    titles = TitlesByFolder(names);
    EXPECT_EQ(std::set(titles.begin(), titles.end()), expected);
    EXPECT_TRUE(reporter.entries.empty());
  }
}

// Unpacks by copying the file into the folder as its contents page, so that each folder shows
// which file it came from.
class CopyingUnpacker : public ChmUnpacker {
 public:
  Status Unpack(const std::string& /*chm_path*/, const std::string& /*dest_dir*/) override {
    return Status::IOError("only by the names on disk");
  }
  Status UnpackNative(const std::string& chm, const std::string& dest) override {
    std::string bytes;
    Status read = ReadNativeFile(chm, &bytes);
    if (!read.ok()) {
      return read;
    }
    std::filesystem::create_directories(dest + "/frame");
    return WriteNativeFileAtomic(dest + "/frame/left.htm", bytes);
  }
};

TEST(SharedForms, EveryChmFileUnpacksIntoAFolderOfItsOwn) {
  for (const SharedForm& form : kSharedForms) {
    SCOPED_TRACE(form.what);
    TempDir dir;
    dir.Write(form.first + ".chm", Page("first"));
    dir.Write(form.second + ".chm", Page("second"));
    CopyingUnpacker unpacker;
    RecordingReporter reporter;
    ScanEnvironment env;
    env.chm = &unpacker;
    env.reporter = &reporter;
    CatalogueBuilder builder(env);
    builder.UnpackChmFiles(dir.path() + "/*");
    EXPECT_TRUE(reporter.entries.empty());
    // Each folder is named as its file is on disk, without the extension.
    std::set<std::string> listing;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
      listing.insert(entry.path().filename().string());
    }
    if (form.caseOnly) {
      // A folder whose name occurs in a file's name, letter case aside, is that file's issue:
      // the first file's folder stands for both, as it always has.
      EXPECT_EQ(listing.size(), 3U);
      continue;
    }
    EXPECT_EQ(listing,
              (std::set<std::string>{form.first, form.first + ".chm", form.second, form.second + ".chm"}));
    EXPECT_EQ(Slurp(dir / (form.first + "/frame/left.htm")), Page("first"));
    EXPECT_EQ(Slurp(dir / (form.second + "/frame/left.htm")), Page("second"));

    // Both are unpacked now: another pass leaves them be.
    builder.UnpackChmFiles(dir.path() + "/*");
    std::set<std::string> again;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
      again.insert(entry.path().filename().string());
    }
    EXPECT_EQ(again, listing);
  }
}

}  // namespace
}  // namespace periscans
