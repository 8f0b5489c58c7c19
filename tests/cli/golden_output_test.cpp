// The exact bytes `periscans-cli catalogue` and `search` print for generated collections, compared
// with outputs stored under tests/data/golden. The collections are made here, deterministically:
// issues with 0, 1, 99, 100 and 101 entries, end marks that keep a link, pages that stop at a
// Copyright block, folders whose names differ only in case, and many names for the sort to order
// (names holding several key words, shared long beginnings, names that are equal once lower-cased).
//
// Set PERISCANS_UPDATE_GOLDEN=1 to write the stored outputs anew (only when a change of output is
// intended).
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cli/cli.h"
#include "platform/temp_dir.h"

namespace periscans {
namespace {

using testing::Slurp;
using testing::TempDir;

// A small deterministic generator (the standard engines' distributions differ between libraries).
class Rng {
 public:
  explicit Rng(uint64_t seed) : s_(seed * 2654435761U + 1) {}
  uint32_t Next() {
    s_ ^= s_ << 13;
    s_ ^= s_ >> 7;
    s_ ^= s_ << 17;
    return static_cast<uint32_t>(s_ >> 11);
  }
  size_t Below(size_t n) { return Next() % n; }

 private:
  uint64_t s_;
};

// Words of the titles, Windows-1251, with the characters that need care in JSON and in the parser:
// quotes, a backslash, a tab, control bytes, the byte 0x98 (no character), references, doubled
// spaces.
const std::vector<std::string>& Words() {
  static const std::vector<std::string> words = {
      "\xC8\xED\xF2\xE5\xF0\xED\xE5\xF2",  // Интернет
      "\xEC\xEE\xE4\xE5\xEC",              // модем
      "\xD1\xE5\xF2\xFC",                  // Сеть
      "\xB8\xEB\xEA\xE0",                  // ёлка
      "Windows",
      "speed",
      "\"quoted\"",
      "back\\slash",
      "tab\there",
      "ctl\x01\x1F",
      "odd\x98",
      "&quot;ref&quot;",
      "a&amp;b",
      "two  spaces",
      "\x7F",
      "\xFF\xC0",
  };
  return words;
}

std::string Title(Rng& rng) {
  std::string t;
  const size_t n = 1 + rng.Below(5);
  for (size_t k = 0; k < n; ++k) {
    if (k > 0) {
      t += ' ';
    }
    t += Words()[rng.Below(Words().size())];
  }
  return t;
}

// How a page ends after its entries.
enum class Tail { kNothing, kEndMarkWithLink, kCopyright, kUnclosedBlock };

// A contents page with `entries` lines that make entries (headings and articles, some spanning
// several lines), blocks that make none in between, and `tail` after them.
std::string ContentsPage(int entries, Tail tail, Rng& rng) {
  std::string p = "<html><head><title>\xD1\xEE\xE4\xE5\xF0\xE6\xE0\xED\xE8\xE5</title></head>\r\n";
  p += "<body><a name=\"top\"></a>\r\n";
  for (int k = 0; k < entries; ++k) {
    const std::string title = Title(rng);
    switch (rng.Below(7)) {
      case 0:
        p += "<tr><td><b>" + title + "</b></td></tr>\r\n";  // heading: no link
        break;
      case 1:
        p += "<li><a href=\"../art/a" + std::to_string(k) + ".htm\">\r\n<b>" + title + "</b></a>\r\n";
        p += "<br><small>summary</small></li>\r\n";
        break;
      case 2:
        p += "<li><a href=\"main.htm\" target=\"main\">" + title + "</a></li>\n";
        break;
      case 3:
        // Blocks that make no entry; their links land in the slot the next entry takes.
        p += "<li><a href=\"../index.htm\">\xCD\xE0\xE7\xE0\xE4</a></li>\r\n";  // Назад
        p += "<li><a href=\"http://example.org/\">see http://example.org</a></li>\r\n";
        p += "<li><a href=\"x" + std::to_string(k) + ".htm\">" + title + "</a></li>\r\n";
        break;
      case 4:
        p += "<p>no block here: " + title + "</p>\r\n";
        p += "<li><a href='single" + std::to_string(k) + ".htm'>" + title + "</a></li>\r\n";
        break;
      case 5:
        p += "<OBJECT type=\"text/sitemap\"><param name=\"Name\" value=\"x\">\r\n";
        p += "<param name=\"Local\" value=\"y.htm\"><a href=\"obj" + std::to_string(k) + ".htm\">" + title +
             "</a></OBJECT>\r\n";
        break;
      default:
        p += "<li><a href=\"../art/b" + std::to_string(k) + ".htm\"><b></b>  " + title + "  </a></li>\r\n";
        break;
    }
  }
  switch (tail) {
    case Tail::kNothing:
      break;
    case Tail::kEndMarkWithLink:
      p += "<li><a href=\"stray.htm\"></a></li>\r\n";
      break;
    case Tail::kCopyright:
      p += "<tr><td>Copyright 2003</td></tr>\r\n<li><a href=\"late.htm\">After the end</a></li>\r\n";
      break;
    case Tail::kUnclosedBlock:
      p += "<li><a href=\"open.htm\">Never closed\r\n<b>still open";
      break;
  }
  p += "</body></html>\r\n";
  return p;
}

// The contents page of every layout the default journal types use, so that any folder name finds
// its page.
void WriteIssue(const TempDir& dir, const std::string& folder, const std::string& page) {
  for (const char* layout : {"/frame/left.htm", "/pages/materials.htm", "/mainbody/menu.html"}) {
    dir.Write(folder + layout, page);
  }
}

// Issues with the entry counts that matter around the 100 slots, and the odd entries of a working
// directory.
void MakeEntriesCollection(const TempDir& dir) {
  Rng rng(7);
  struct Issue {
    const char* folder;
    int entries;
    Tail tail;
  };
  const std::vector<Issue> issues = {
      {"izone0", 0, Tail::kNothing},           {"izone1", 1, Tail::kEndMarkWithLink},
      {"izone99", 99, Tail::kEndMarkWithLink}, {"izone100", 100, Tail::kEndMarkWithLink},
      {"izone101", 101, Tail::kNothing},       {"release-gold2", 99, Tail::kCopyright},
      {"gold7", 100, Tail::kCopyright},        {"release24", 50, Tail::kUnclosedBlock},
      {"release3", 98, Tail::kUnclosedBlock},  {"ZuvavUziz3", 2, Tail::kEndMarkWithLink},
      {"izone5", 3, Tail::kNothing},           {"IZONE5", 4, Tail::kNothing},
      {"Gold8", 5, Tail::kEndMarkWithLink},    {"mirizone1", 0, Tail::kEndMarkWithLink},
  };
  for (const Issue& issue : issues) {
    WriteIssue(dir, issue.folder, ContentsPage(issue.entries, issue.tail, rng));
  }
  // A page that is all "Copyright"; an issue without any page; an empty file named like an issue;
  // names that are never issues.
  WriteIssue(dir, "izone7", "<tr><td>Copyright</td></tr>\r\n<li><a href=\"a.htm\">A</a></li>\r\n");
  dir.MakeDir("gold9");
  dir.Write("izone58", "");
  dir.Write("izone59", "not empty");
  WriteIssue(dir, "izone57.old", ContentsPage(3, Tail::kNothing, rng));
  dir.MakeDir("notes");
  // Article files for the full-text search.
  dir.Write("izone1/art/a0.htm", "<p>Windows <b>spe</b>ed</p>\r\n");
  dir.Write("izone1/frame/main.htm", "<p>SPEED modem</p>\n");
  dir.Write("izone99/frame/main.htm", "<p>\xEC\xEE\xE4\xE5\xEC speed</p>\n");
  dir.Write("izone99/stray.htm", "speed");
  dir.Write("izone5/frame/main.htm", "Windows");
}

// Many issue names for the sort: every key word alone and together with others, numbers that
// sort by bytes, long shared beginnings, and names equal once lower-cased.
void MakeSortCollection(const TempDir& dir) {
  Rng rng(11);
  const std::vector<std::string> stems = {"release-gold", "gold",      "release",
                                          "izone",        "zuvavuziz", "ZuvavUziz"};
  const std::vector<std::string> extras = {
      "", "-", "gold", "release", "izone", "x", "mir", "zuvavuziz", "-very-long-shared-beginning-"};
  std::vector<std::string> names;
  for (int k = 0; k < 160; ++k) {
    std::string name;
    if (rng.Below(4) == 0) {
      name += extras[rng.Below(extras.size())];
    }
    name += stems[rng.Below(stems.size())];
    name += extras[rng.Below(extras.size())];
    if (rng.Below(3) != 0) {
      name += std::to_string(rng.Below(30));
    }
    if (rng.Below(6) == 0) {
      for (char& c : name) {
        if (c >= 'a' && c <= 'z' && rng.Below(2) == 0) {
          c = static_cast<char>(c - 'a' + 'A');
        }
      }
    }
    names.push_back(name);
  }
  for (const char* fixed : {"izone", "release", "gold", "release-gold", "zuvavuziz", "release-gold1",
                            "release-gold10", "release240", "release23", "release9", "izone9", "izone57"}) {
    names.emplace_back(fixed);
  }
  Rng pages(13);
  for (const std::string& name : names) {
    if (!std::filesystem::exists(dir / name)) {
      WriteIssue(dir, name, ContentsPage(static_cast<int>(pages.Below(3)), Tail::kNothing, pages));
    }
  }
}

std::string GoldenPath(const std::string& name) {
  return std::string(PERISCANS_TEST_DATA) + "/golden/" + name;
}

// Replaces every occurrence of `from` in `text` with `to`.
std::string ReplaceAll(std::string text, const std::string& from, const std::string& to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

class GoldenOutputTest : public ::testing::Test {
 protected:
  void SetUp() override { ::setenv("PERISCANS_REGISTRY", (home_ / "registry.reg").c_str(), 1); }
  void TearDown() override { ::unsetenv("PERISCANS_REGISTRY"); }

  // Runs the command and compares its output (the collection's path written as @DIR@) with the
  // stored file `golden`.
  void ExpectGolden(const TempDir& dir, std::vector<std::string> args, const std::string& golden) {
    for (std::string& arg : args) {
      arg = ReplaceAll(arg, "@DIR@", dir.path());
    }
    std::ostringstream out, err;
    ASSERT_EQ(RunCli(args, out, err), 0) << err.str();
    const std::string actual = ReplaceAll(out.str(), dir.path(), "@DIR@");
    if (const char* update = std::getenv("PERISCANS_UPDATE_GOLDEN"); update != nullptr && *update == '1') {
      std::filesystem::create_directories(std::filesystem::path(GoldenPath(golden)).parent_path());
      std::ofstream(GoldenPath(golden), std::ios::binary) << actual;
      return;
    }
    ASSERT_TRUE(std::filesystem::exists(GoldenPath(golden))) << golden;
    const std::string expected = Slurp(GoldenPath(golden));
    // Compared as a whole, but a difference is shown where it starts rather than as two huge texts.
    size_t at = 0;
    while (at < expected.size() && at < actual.size() && expected[at] == actual[at]) {
      ++at;
    }
    EXPECT_EQ(actual.size(), expected.size()) << golden;
    EXPECT_EQ(at, expected.size()) << golden << ": first difference at byte " << at
                                   << "\nexpected: " << expected.substr(at > 80 ? at - 80 : 0, 160)
                                   << "\nactual:   " << actual.substr(at > 80 ? at - 80 : 0, 160);
  }

  TempDir home_;
};

TEST_F(GoldenOutputTest, CatalogueAroundTheHundredSlots) {
  const TempDir dir;
  MakeEntriesCollection(dir);
  ExpectGolden(dir, {"catalogue", "@DIR@"}, "catalogue_entries.json");
}

TEST_F(GoldenOutputTest, CatalogueSortOrder) {
  const TempDir dir;
  MakeSortCollection(dir);
  ExpectGolden(dir, {"catalogue", "@DIR@"}, "catalogue_sort.json");
}

TEST_F(GoldenOutputTest, Search) {
  const TempDir dir;
  MakeEntriesCollection(dir);
  struct Case {
    std::vector<std::string> args;
    const char* golden;
  };
  const std::vector<Case> cases = {
      {{"search", "@DIR@", "windows"}, "search_title.json"},
      {{"search", "--whole-word", "@DIR@", "\xD0\x9C\xD0\xBE\xD0\xB4\xD0\xB5\xD0\xBC"},
       "search_title_word.json"},
      {{"search", "--match-case", "@DIR@", "\"quoted\""}, "search_title_case.json"},
      {{"search", "@DIR@", "absent"}, "search_title_none.json"},
      {{"search", "--text", "@DIR@", "speed"}, "search_text.json"},
      {{"search", "--text", "--whole-word", "@DIR@", "windows"}, "search_text_word.json"},
  };
  for (const Case& c : cases) {
    ExpectGolden(dir, c.args, c.golden);
  }
}

}  // namespace
}  // namespace periscans
