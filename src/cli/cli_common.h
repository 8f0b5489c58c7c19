#pragma once
// Set-up shared by the commands that work on a catalogue (catalogue, search, open-target): the
// user's settings from the registry file, then a scan of the DIR given on the command line in
// place of the working-directory look-up (no prompt, nothing stored).
#include <functional>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "core/catalogue.h"
#include "core/contents.h"
#include "core/types.h"
#include "platform/registry.h"

namespace periscans {

struct CliCatalogue {
  std::unique_ptr<RegistryStore> registry;  // the user's registry file; null when it cannot be used
  std::vector<JournalType> journalTypes;    // as the scan left them (compared stems lower-cased)
  Catalogue catalogue;                      // built, at least one issue
  std::vector<std::string> unreadable;      // contents files that could not be opened
  FolderSpellings spellings;                // how the listing spells the issue folders
};

// A DIR argument (the file system's bytes) as the program's Windows-1251 text. A DIR that exists
// as given but whose name has no exact Windows-1251 form is pinned (PinDirectory, platform/fs.h):
// its text then names exactly that folder for the rest of the process.
std::string CliDirectory(const std::string& dir);

// The pattern a DIR argument stands for: DIR followed by "/*" (trailing "/" of DIR dropped).
std::string CliPattern(const std::string& dir);

// Loads the journal types (installing and writing the defaults on first use, as the program's
// start does), optionally unpacks DIR's .chm files (no clipboard), and builds the catalogue of DIR.
// Returns 0 on success; otherwise prints one line to `err` and returns 1 (DIR cannot be listed or
// holds no issue folder). Contents files that cannot be opened are only collected, not printed.
int LoadCliCatalogue(const std::string& dir, bool unpackChm, std::ostream& err, CliCatalogue* out);

// LoadCliCatalogue without reading any contents file: `out->catalogue` holds the issues' folder
// names and display names but no records, for ForEachIssueWindow.
int LoadCliFolders(const std::string& dir, bool unpackChm, std::ostream& err, CliCatalogue* out);

// Reads and parses the issues of `loaded` (from LoadCliFolders) a few hundred at a time and calls
// fn(part, first) for each such window, in order, on the calling thread: `part` is a catalogue of
// the window's issues alone (the same pattern; folder names, display names and parsed records of
// issues first, first + 1, ...), freed after the call. The next window is read meanwhile on other
// threads, so memory follows the window, not the collection. Contents files that cannot be opened
// are appended to `loaded.unreadable`, in issue order.
void ForEachIssueWindow(CliCatalogue& loaded, const std::function<void(Catalogue& part, int first)>& fn);

// Where the text index of DIR (a command-line argument) is kept in the user's cache folder, and
// the real path of DIR it is made for (TextIndexFileOf, core/text_index.h).
struct TextIndexFile;
TextIndexFile CliTextIndexFile(const std::string& dir);

// Text for printing: Windows-1251 bytes decoded to UTF-8.
std::string CliText(const std::string& cp1251);
// A path (Windows-1251, like every path inside) for printing: decoded to UTF-8.
std::string CliPath(const std::string& path);
// An open target for printing as the desktop opener receives it: a URL decoded to UTF-8, a path as
// the file it resolves to is named on disk (byte for byte, so that the line names the file even
// when its name is not UTF-8 or has a character with no Windows-1251 byte), followed by "#" and
// the fragment (UTF-8) when it opens a place in the file (SplitFileLocation).
std::string CliTarget(const std::string& target);

// Dumps a JSON document as one line; bytes that are not UTF-8 never make it throw.
std::string CliDump(const nlohmann::json& doc);
std::string CliDump(const nlohmann::ordered_json& doc);  // keys in insertion order

}  // namespace periscans
