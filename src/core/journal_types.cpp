/*
 * Keeps edits to the journal types table storable. New text is first tested for control
 * characters, then CheckFits measures the table as it would be after the edit; a refusal travels
 * back as a JournalEditRefusal, which RefusalMessage turns into text for the user. Adding and
 * deleting try the change on a copy, while applying swaps the row in and swaps it back on refusal.
 * The checks loop over kFields, which ties a JournalField to its member and wording.
 */
#include "core/journal_types.h"

#include <algorithm>
#include <new>
#include <utility>

#include "core/settings.h"

namespace periscans {
namespace {

// What belongs to each field, in the order of JournalField.
struct FieldInfo {
  JournalField field;
  // Lets one loop read any of the fields from a row, as row.*member.
  std::string JournalType::*member;
  const char* caption;  // the field's caption in the dialog
  const char* list;     // its stored list, as a message names it
};
constexpr FieldInfo kFields[] = {
    {JournalField::kFolderName, &JournalType::folderName, "Имя папки с номером журнала", "список имён папок"},
    {JournalField::kContentsPath, &JournalType::contentsPath, "Путь к файлу с оглавлением журнала",
     "список путей к файлам с оглавлением"},
    {JournalField::kDisplayName, &JournalType::displayName, "Название журнала в оглавлении",
     "список названий журналов"},
};

// Info indexes kFields by the enum's value, so an entry out of place would pair a field with
// another's member and caption; this stops the build instead.
static_assert(kFields[0].field == JournalField::kFolderName &&
              kFields[1].field == JournalField::kContentsPath &&
              kFields[2].field == JournalField::kDisplayName);

const FieldInfo& Info(JournalField field) {
  return kFields[static_cast<size_t>(field)];
}

// A byte the stored list cannot keep: a zero would end the list, a carriage return would split
// the row in two (shifting every later row), and the other control characters are dropped.
bool HasControlCharacter(std::string_view text) {
  for (const char c : text) {
    // Where char is signed, bytes from 0x80 up are negative: 0xC0 would be -64, count as below 32
    // and get Cyrillic text refused.
    const auto b = static_cast<unsigned char>(c);
    if (b < 32 || b == 127) {
      return true;
    }
  }
  return false;
}

std::optional<JournalEditRefusal> CheckText(std::string_view text, JournalField field) {
  if (HasControlCharacter(text)) {
    return JournalEditRefusal{JournalEditRefusal::kControlCharacter, field, 0, 0, {}};
  }
  return std::nullopt;
}

// The row count and the three list sizes: what decides whether the table reads back.
std::optional<JournalEditRefusal> CheckFits(const std::vector<JournalType>& table) {
  // Tested before any list is built. The field given here is a filler: the message for this kind
  // doesn't read it.
  if (table.size() > kMaxJournalTypes) {
    return JournalEditRefusal{JournalEditRefusal::kTooManyRows, JournalField::kFolderName, 0, 0, {}};
  }
  // With no rows nothing is read back, so nothing can be lost.
  if (table.empty()) {
    return std::nullopt;
  }
  // The limit is shared by the rows of a list, not set per row: at 80 bytes a type, 3 rows allow
  // 240, so one long text passes when the others are short. Exactly 240 still fits.
  const size_t limit = table.size() * kJournalListBytesPerType;
  for (const FieldInfo& info : kFields) {
    const size_t bytes = JournalListSize(table, info.field);
    if (bytes > limit) {
      return JournalEditRefusal{JournalEditRefusal::kListTooLong, info.field, bytes, limit, {}};
    }
  }
  return std::nullopt;
}

// "байт" after a number, in the case a number in the accusative asks for.
const char* Bytes(size_t n) {
  const size_t last = n % 10;
  const size_t lastTwo = n % 100;
  // Goes by the last digit, except for 12 to 14: 22 gives "байта", 21 and 25 give "байт", and 112
  // gives "байт" because its last two digits are 12.
  if (last >= 2 && last <= 4 && (lastTwo < 12 || lastTwo > 14)) {
    return "байта";
  }
  return "байт";
}

}  // namespace

size_t JournalListSize(const std::vector<JournalType>& table, JournalField field) {
  // Builds the list and measures it, so the result follows whatever JournalTypeList puts between
  // the texts.
  return JournalTypeList(table, Info(field).member).size();
}

std::optional<JournalEditRefusal> CheckJournalTypes(const std::vector<JournalType>& table) {
  // Goes row by row, so the refusal names the first bad field of the earliest bad row; sizes are
  // looked at only once the texts have passed.
  for (const JournalType& row : table) {
    for (const FieldInfo& info : kFields) {
      if (auto refusal = CheckText(row.*info.member, info.field)) {
        return refusal;
      }
    }
  }
  return CheckFits(table);
}

std::string RefusalMessage(const JournalEditRefusal& refusal) {
  std::string text = "Изменение не принято: ";
  switch (refusal.kind) {
    case JournalEditRefusal::kControlCharacter:
      text += "в поле «";
      text += Info(refusal.field).caption;
      text +=
          "» есть управляющий символ (например, табуляция или перевод строки). В списке журналов такие "
          "символы не сохраняются; уберите его.";
      break;
    case JournalEditRefusal::kListTooLong: {
      // Recovers the row count from the limit, which CheckFits made by multiplying the two: 240 /
      // 80 = 3.
      const size_t rows = refusal.limit / kJournalListBytesPerType;
      text += Info(refusal.field).list;
      text += " занял бы " + std::to_string(refusal.bytes) + " " + Bytes(refusal.bytes) +
              ", а при числе журналов " + std::to_string(rows) + " в реестре для него есть место только на " +
              std::to_string(refusal.limit) + " " + Bytes(refusal.limit) + " (по " +
              std::to_string(kJournalListBytesPerType) +
              " байт на журнал, считая разделители). Сократите слишком длинные строки.";
      break;
    }
    case JournalEditRefusal::kTooManyRows:
      text += "программа хранит не больше " + std::to_string(kMaxJournalTypes) + " видов журналов.";
      break;
    case JournalEditRefusal::kNotInCodePage:
      text += "в поле «";
      text += Info(refusal.field).caption;
      text += "» есть символ «" + refusal.character +
              "», которого нет в кодировке Windows-1251, а список журналов хранится в этой кодировке. "
              "Замените его.";
      break;
  }
  return text;
}

std::vector<JournalType> GrowJournalTypes(std::vector<JournalType> table, int newCount,
                                          MessageReporter& reporter) {
  // With a count of 0, grown.size() - 1 below would wrap around; a negative count would turn into
  // a huge size.
  if (newCount < 1) {
    newCount = 1;
  }
  std::vector<JournalType> grown;
  try {
    // Allocates before any row is moved, so the catch can hand back the old table intact.
    grown.resize(static_cast<size_t>(newCount));
  } catch (const std::bad_alloc&) {
    reporter.Report("Ошибка   i = 0  n = " + std::to_string(newCount - 1), kProgramTitle, ReportIcon::kNone);
    return table;
  }
  // Moving a row cannot fail, so once the new table exists every kept row arrives.
  const size_t keep = std::min(table.size(), grown.size() - 1);
  // Stops one short of the new size so that the last row stays empty: 5 rows resized to 3 keep
  // rows 0 and 1; 2 rows resized to 5 keep both and leave three empty.
  for (size_t i = 0; i < keep; ++i) {
    grown[i] = std::move(table[i]);
  }
  return grown;
}

std::optional<JournalEditRefusal> AddJournalType(std::vector<JournalType>& table, std::string_view folderName,
                                                 MessageReporter& reporter) {
  if (folderName.empty()) {
    return std::nullopt;
  }
  if (auto refusal = CheckText(folderName, JournalField::kFolderName)) {
    return refusal;
  }
  // The grown table is tried on a copy: a refusal must leave the caller's table untouched.
  std::vector<JournalType> candidate = table;
  // The new row raises the limit of each list too, so the check has to run with it included.
  candidate.push_back(JournalType{std::string(folderName), {}, {}});
  if (auto refusal = CheckFits(candidate)) {
    return refusal;
  }
  // Taken before the move, after which the size of table can't be relied on.
  const size_t count = table.size() + 1;
  std::vector<JournalType> grown = GrowJournalTypes(std::move(table), static_cast<int>(count), reporter);
  // Another size means memory ran out and the old table came back; its last row is then an
  // existing one, whose name must stay.
  if (grown.size() == count) {
    grown.back().folderName = std::string(folderName);
  }
  table = std::move(grown);
  return std::nullopt;
}

std::optional<JournalEditRefusal> ApplyJournalType(std::vector<JournalType>& table, int sel,
                                                   std::string_view contentsPath,
                                                   std::string_view displayName) {
  if (sel < 0 || static_cast<size_t>(sel) >= table.size()) {
    return std::nullopt;
  }
  if (auto refusal = CheckText(contentsPath, JournalField::kContentsPath)) {
    return refusal;
  }
  if (auto refusal = CheckText(displayName, JournalField::kDisplayName)) {
    return refusal;
  }
  JournalType& row = table[static_cast<size_t>(sel)];
  // Copies the texts before the row changes, so views into this very row would still be read
  // correctly.
  JournalType edited{row.folderName, std::string(contentsPath), std::string(displayName)};
  std::swap(row, edited);
  if (auto refusal = CheckFits(table)) {
    // After the first swap edited holds the old row, so swapping again restores it without
    // allocating.
    std::swap(row, edited);
    return refusal;
  }
  return std::nullopt;
}

std::string NormalizeContentsPath(std::string_view typed) {
  std::string path(typed);
  // Runs before the prefix tests so that "./a.htm" counts as having its prefix. "../a.htm" becomes
  // "..\a.htm", matches neither prefix and ends as ".\..\a.htm".
  std::replace(path.begin(), path.end(), '/', '\\');
  if (path.empty() || path.starts_with(".\\") || path.starts_with("\\")) {
    return path;
  }
  return ".\\" + path;
}

std::optional<JournalEditRefusal> DeleteJournalType(std::vector<JournalType>& table, int sel) {
  if (sel < 0 || static_cast<size_t>(sel) >= table.size()) {
    return std::nullopt;
  }
  std::vector<JournalType> candidate = table;
  candidate.erase(candidate.begin() + sel);
  // One row fewer lowers the limit: at 80 bytes a type, a list of 110 bytes fits two rows, but if
  // 100 remain after the deletion they exceed 80. Deleting the only row passes.
  if (auto refusal = CheckFits(candidate)) {
    return refusal;
  }
  table = std::move(candidate);
  return std::nullopt;
}

}  // namespace periscans
