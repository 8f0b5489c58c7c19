#pragma once
// Editing the journal types table: the rules behind the journal types dialog, without a window.
// Every edit that succeeds leaves a table that the settings store writes and reads back
// unchanged: fields without control characters, each of the three stored lists within
// n x 80 bytes for n rows, at most kMaxJournalTypes rows. An edit that would break one of these is
// refused and leaves the table as it was. Texts are Windows-1251 bytes. GUI thread only.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/types.h"
#include "platform/reports.h"

namespace periscans {

// The three fields of a row, each stored as one list.
enum class JournalField { kFolderName, kContentsPath, kDisplayName };

// Why an edit was refused.
struct JournalEditRefusal {
  // kNotInCodePage is found where typed text is converted (the window); the others here.
  enum Kind { kControlCharacter, kListTooLong, kTooManyRows, kNotInCodePage };
  Kind kind = kListTooLong;
  JournalField field = JournalField::kFolderName;  // the field (and list) concerned
  size_t bytes = 0;                                // kListTooLong: the list's size after the edit
  size_t limit = 0;                                // kListTooLong: what n x 80 allows
  std::string character;                           // kNotInCodePage: the character (UTF-8)
  bool operator==(const JournalEditRefusal&) const = default;
};

// The size of `field`'s stored list for `table`, zero bytes included.
size_t JournalListSize(const std::vector<JournalType>& table, JournalField field);

// The first reason why `table` could not be stored and read back as it is; nullopt when it can.
std::optional<JournalEditRefusal> CheckJournalTypes(const std::vector<JournalType>& table);

// The refusal as a message for the user (UTF-8); shown with the caption "Periscans".
std::string RefusalMessage(const JournalEditRefusal& refusal);

// A new table of `newCount` rows: the first `newCount` - 1 rows of `table` (rows it does not
// have stay empty) and an empty last row; the old table is consumed. With no memory for the new
// table, reports "Ошибка   i = 0  n = <newCount - 1>" (caption "Periscans") and gives the old
// table back unchanged.
std::vector<JournalType> GrowJournalTypes(std::vector<JournalType> table, int newCount,
                                          MessageReporter& reporter);

// Add: appends a row whose folder name is `folderName`, the other two fields empty. An empty name
// changes nothing. On success the new row is the table's last; the caller compares the sizes.
std::optional<JournalEditRefusal> AddJournalType(std::vector<JournalType>& table, std::string_view folderName,
                                                 MessageReporter& reporter);

// Apply: row `sel` gets `contentsPath` and `displayName`, stored as given (empty texts and paths
// without the leading "\" included). A `sel` outside the table changes nothing.
std::optional<JournalEditRefusal> ApplyJournalType(std::vector<JournalType>& table, int sel,
                                                   std::string_view contentsPath,
                                                   std::string_view displayName);

// A contents path as typed in the dialog, in the table's form: every "/" becomes "\", and a path
// that starts with neither ".\" nor "\" gets ".\" in front ("index.html" -> ".\index.html",
// "html/index.html" -> ".\html\index.html"), since the path is put right after the issue
// folder's name. An empty path stays empty. For typed input only: stored rows are never rewritten.
std::string NormalizeContentsPath(std::string_view typed);

// Delete: removes row `sel`, the later rows move up. A `sel` outside the table changes nothing.
// Refused when the rows left would not fit their lists (a short row deleted next to long ones).
std::optional<JournalEditRefusal> DeleteJournalType(std::vector<JournalType>& table, int sel);

}  // namespace periscans
