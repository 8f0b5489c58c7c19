#pragma once
// The program's settings in the registry key "Software\Periscans\Foliant\Settings": reading at
// frame construction, and one writer per value with its failure report. GUI thread only. Every
// read and write goes to the store at once; nothing is cached here.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/types.h"
#include "platform/registry.h"
#include "platform/reports.h"

namespace periscans {

inline constexpr char kSettingsKey[] = "Software\\Periscans\\Foliant\\Settings";
// The application's own profile (recent files) and the company key above both.
inline constexpr char kProfileKey[] = "Software\\Periscans\\Periscans";
inline constexpr char kCompanyKey[] = "Software\\Periscans";
inline constexpr char kProgramTitle[] = "Periscans";

// What the frame reads when it is constructed.
struct FrameSettings {
  FontSet fontSet;
  bool toolBarVisible = true;
  bool statusBarVisible = true;
  std::vector<JournalType> journalTypes;
};

FontSet DefaultFontSet();
std::vector<JournalType> DefaultJournalTypes();

// Reads "NameFont", "LogFont_1".."LogFont_5", "Toolbar", "NumNameJournals" and the three lists,
// all from one state of the store (another instance writing meanwhile is seen wholly or not at
// all), applying every default; when "NumNameJournals" is missing, installs the default journal types
// and writes them with SaveJournalTypes. Values that do not fit their read buffers count as
// missing: "NameFont" 190 bytes (default FontSet), LogFont_N 32 bytes (attributes and colour
// zero), each journal list n x 80 bytes (its fields empty). Face names are cut to 31 bytes.
// "NumNameJournals" above 10000 is taken as 10000, so that the table stays of a sane size.
// Without `writeDefaults` nothing is written: the default journal types are only returned.
FrameSettings LoadFrameSettings(RegistryStore& registry, bool writeDefaults = true);

// Elements each followed by CR LF -> list-value bytes: CR becomes 0, other control characters
// (1..31, 127) are dropped, two zero bytes end it. "a\r\nb\r\n" -> "a\0b\0\0\0".
std::string TextToMultiString(std::string_view text);

// Each stored journal-type list holds at most n x 80 bytes for n types, zero bytes included; a
// longer list is not read back.
inline constexpr size_t kJournalListBytesPerType = 80;
// "NumNameJournals" is only a number in a file the user may edit; a larger count is read as this,
// so that the table allocated from it stays of a sane size.
inline constexpr uint32_t kMaxJournalTypes = 10000;

// One journal-type list ("NameJournals": &JournalType::folderName, "NameContents":
// &JournalType::contentsPath, "NewName": &JournalType::displayName) as SaveJournalTypes stores it.
std::string JournalTypeList(const std::vector<JournalType>& types, std::string JournalType::*field);

// Writes "NumNameJournals" and the three lists in one transaction. Failures are not reported.
// Each list is read back only while it fits in n x 80 bytes; keeping the entries short enough is
// the caller's job.
void SaveJournalTypes(RegistryStore& registry, const std::vector<JournalType>& types);

// "Size": the frame's client rectangle.
struct ClientRect {
  int left = 0, top = 0, width = 0, height = 0;
  bool operator==(const ClientRect&) const = default;
};
// nullopt when missing, longer than 28 characters, or holding fewer than four numbers.
std::optional<ClientRect> ReadSize(RegistryStore& registry);
// Writes "%d %d %d %d"; reports "k.t.1" (caption "Periscans") on failure. True when written.
bool WriteSize(RegistryStore& registry, const ClientRect& rect, MessageReporter& reporter);

// "LeftShare": 2.0 when missing, longer than 28 characters, unparsable or not above 1.
double ReadLeftShare(RegistryStore& registry);
// Writes clientWidth / (leftWidth + 2) as "%.6f"; "k.t.1" on failure.
bool WriteLeftShare(RegistryStore& registry, int clientWidth, unsigned leftWidth, MessageReporter& reporter);

// "Toolbar": two characters, "1"/"0" for the toolbar then the status bar. Failures are silent.
void WriteToolbar(RegistryStore& registry, bool toolBarVisible, bool statusBarVisible);

// "NameFont" and "LogFont_1".."LogFont_5" in one transaction. When it fails: "k.t.1" for
// "NameFont" and "k.t.2" for each LogFont_N; when the key cannot be created, only the five
// "k.t.2". Face names are cut to 31 bytes.
void SaveFontSet(RegistryStore& registry, const FontSet& fonts, MessageReporter& reporter);
// The 32-byte LogFont_N record of an element, and back. Decoding leaves the face name alone; a
// shorter record leaves the missing bytes zero.
std::string EncodeLogFont(const FontElement& element);
void DecodeLogFont(std::string_view bytes, FontElement* element);

// Tells the user, once, that the settings file `file` could not be read and was replaced, and
// where its copy is kept (both file-system paths): the observer OpenFileRegistry takes.
void ReportDamagedSettings(MessageReporter& reporter, const std::string& file, const std::string& copy);

// "Journals": the working directory followed by "/*". nullopt when missing. Read with room for
// any path the platform allows.
std::optional<std::string> ReadJournals(RegistryStore& registry);
// Reports "Ошибка записи в реестр!" (caption "Ошибка", error icon) on failure.
bool WriteJournals(RegistryStore& registry, const std::string& pattern, MessageReporter& reporter);

// The recent-file list of the profile key ("Recent File List", "File1".."File4"), newest first.
// Reading skips missing and empty entries; writing stores the first four non-empty ones and
// deletes the remaining "FileN" values. Failures are silent.
std::vector<std::string> ReadRecentFiles(RegistryStore& registry);
void WriteRecentFiles(RegistryStore& registry, const std::vector<std::string>& files);

// "ShowFoundText": a DWORD, 0 when the article list shows no found text under the titles of a text
// search's articles. True (shown) when missing or not a DWORD.
bool ReadShowFoundText(RegistryStore& registry);
// Failures are silent.
void WriteShowFoundText(RegistryStore& registry, bool show);

}  // namespace periscans
