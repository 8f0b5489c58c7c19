#include "core/journal_types.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/settings.h"
#include "platform/fake/fakes.h"

namespace periscans {
namespace {

const JournalType kA{"a", ".\\a.htm", "A"};
const JournalType kB{"b", ".\\b.htm", "B"};
const JournalType kC{"c", ".\\c.htm", "C"};

// What a restart reads back after the table is saved.
std::vector<JournalType> SavedAndReadBack(const std::vector<JournalType>& table) {
  FakeRegistry registry;
  SaveJournalTypes(registry, table);
  return LoadFrameSettings(registry).journalTypes;
}

TEST(GrowJournalTypes, KeepsTheRowsBeforeTheNewEmptyLastRow) {
  RecordingReporter reporter;
  EXPECT_EQ(GrowJournalTypes({}, 1, reporter), std::vector<JournalType>{JournalType{}});
  EXPECT_EQ(GrowJournalTypes({kA, kB}, 3, reporter), (std::vector<JournalType>{kA, kB, {}}));
  // Only the first newCount - 1 rows are kept; rows the old table lacks stay empty.
  EXPECT_EQ(GrowJournalTypes({kA, kB, kC}, 2, reporter), (std::vector<JournalType>{kA, {}}));
  EXPECT_EQ(GrowJournalTypes({kA}, 3, reporter), (std::vector<JournalType>{kA, {}, {}}));
  EXPECT_TRUE(reporter.entries.empty());
}

TEST(JournalTypesEdit, AddAppliesAndDeletesAsTheDialogDoes) {
  RecordingReporter reporter;
  std::vector<JournalType> table = {kA, kB, kC};

  // Deleting the middle row of three leaves the first and the third, in that order.
  EXPECT_EQ(DeleteJournalType(table, 1), std::nullopt);
  EXPECT_EQ(table, (std::vector<JournalType>{kA, kC}));

  // An empty name adds nothing; a name is kept as typed, the other fields empty.
  EXPECT_EQ(AddJournalType(table, "", reporter), std::nullopt);
  EXPECT_EQ(table.size(), 2u);
  EXPECT_EQ(AddJournalType(table, "ZuvavUziz", reporter), std::nullopt);
  EXPECT_EQ(table, (std::vector<JournalType>{kA, kC, {"ZuvavUziz", "", ""}}));

  // Texts are stored as typed, without any check of their form.
  EXPECT_EQ(ApplyJournalType(table, 2, "mainbody/menu.html", ""), std::nullopt);
  EXPECT_EQ(table[2], (JournalType{"ZuvavUziz", "mainbody/menu.html", ""}));

  // No row being edited: nothing changes.
  for (int sel : {-1, 3}) {
    const auto before = table;
    EXPECT_EQ(ApplyJournalType(table, sel, "x", "y"), std::nullopt);
    EXPECT_EQ(DeleteJournalType(table, sel), std::nullopt);
    EXPECT_EQ(table, before) << sel;
  }
  EXPECT_EQ(SavedAndReadBack(table), table);
  EXPECT_TRUE(reporter.entries.empty());
}

TEST(JournalTypesEdit, ListLimitIsEightyBytesPerRowZerosIncluded) {
  RecordingReporter reporter;
  // One row: its list holds the text, its zero and the two closing zeros, at most 80 bytes.
  std::vector<JournalType> table = {{"a", "", ""}};
  EXPECT_EQ(ApplyJournalType(table, 0, std::string(77, 'p'), std::string(77, 'd')), std::nullopt);
  EXPECT_EQ(JournalListSize(table, JournalField::kContentsPath), 80u);
  EXPECT_EQ(SavedAndReadBack(table), table);

  const auto full = table;
  const auto refusal = ApplyJournalType(table, 0, std::string(78, 'p'), "d");
  ASSERT_TRUE(refusal);
  EXPECT_EQ(*refusal,
            (JournalEditRefusal{JournalEditRefusal::kListTooLong, JournalField::kContentsPath, 81, 80, {}}));
  EXPECT_EQ(table, full);
  const std::string message = RefusalMessage(*refusal);
  EXPECT_NE(message.find("81 байт"), std::string::npos) << message;
  EXPECT_NE(message.find("80 байт"), std::string::npos) << message;
  EXPECT_NE(message.find("путей к файлам с оглавлением"), std::string::npos) << message;

  // A new row brings 80 bytes more room: a long name fits up to what the whole list allows.
  EXPECT_TRUE(AddJournalType(table, std::string(156, 'n'), reporter));
  EXPECT_EQ(table, full);
  EXPECT_EQ(AddJournalType(table, std::string(155, 'n'), reporter), std::nullopt);
  EXPECT_EQ(JournalListSize(table, JournalField::kFolderName), 160u);
  EXPECT_EQ(SavedAndReadBack(table), table);

  // Deleting the short row would leave the long name without the room it needs.
  const auto grown = table;
  const auto deleteRefusal = DeleteJournalType(table, 0);
  ASSERT_TRUE(deleteRefusal);
  EXPECT_EQ(deleteRefusal->field, JournalField::kFolderName);
  EXPECT_EQ(table, grown);
}

TEST(JournalTypesEdit, ControlCharactersAreRefusedInEveryField) {
  RecordingReporter reporter;
  const std::vector<JournalType> start = {kA};
  struct Case {
    std::string text;
    JournalField field;
  } cases[] = {
      {"mir\r", JournalField::kFolderName},                  // would split the row in two
      {std::string("m\0ir", 4), JournalField::kFolderName},  // would end the list early
      {"\\a\tb.htm", JournalField::kContentsPath},
      {"line\nbreak", JournalField::kDisplayName},
      {"del\x7F", JournalField::kDisplayName},
  };
  for (const Case& c : cases) {
    std::vector<JournalType> table = start;
    std::optional<JournalEditRefusal> refusal;
    if (c.field == JournalField::kFolderName) {
      refusal = AddJournalType(table, c.text, reporter);
    } else if (c.field == JournalField::kContentsPath) {
      refusal = ApplyJournalType(table, 0, c.text, "ok");
    } else {
      refusal = ApplyJournalType(table, 0, ".\\ok.htm", c.text);
    }
    ASSERT_TRUE(refusal) << c.text;
    EXPECT_EQ(refusal->kind, JournalEditRefusal::kControlCharacter);
    EXPECT_EQ(refusal->field, c.field);
    EXPECT_EQ(table, start) << c.text;
    EXPECT_NE(RefusalMessage(*refusal).find("управляющий символ"), std::string::npos);
  }
  // Windows-1251 letters and symbols are ordinary text.
  std::vector<JournalType> table = start;
  EXPECT_EQ(ApplyJournalType(table, 0, ".\\\xEE\xE3\xEB.htm", "\xCC\xE8\xF0 \xB9\x88"), std::nullopt);
  EXPECT_EQ(CheckJournalTypes(table), std::nullopt);
}

TEST(JournalTypesEdit, NoMoreRowsThanAreReadBack) {
  RecordingReporter reporter;
  std::vector<JournalType> table(kMaxJournalTypes, JournalType{"x", "", ""});
  const auto refusal = AddJournalType(table, "y", reporter);
  ASSERT_TRUE(refusal);
  EXPECT_EQ(refusal->kind, JournalEditRefusal::kTooManyRows);
  EXPECT_EQ(table.size(), kMaxJournalTypes);
  EXPECT_NE(RefusalMessage(*refusal).find("10000"), std::string::npos);
}

TEST(JournalTypesEdit, TypedContentsPathTakesTheTablesForm) {
  const struct {
    const char* typed;
    const char* stored;
  } cases[] = {
      {"index.html", ".\\index.html"},
      {"html/index.html", ".\\html\\index.html"},
      {"./html/index.html", ".\\html\\index.html"},
      {"html\\index.html", ".\\html\\index.html"},
      {".\\frame\\left.htm", ".\\frame\\left.htm"},  // the table's form stays
      {"\\index.htm", "\\index.htm"},                // a leading "\" separates it already
      {"/index.htm", "\\index.htm"},
      {"", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(NormalizeContentsPath(c.typed), c.stored) << c.typed;
  }
}

}  // namespace
}  // namespace periscans
