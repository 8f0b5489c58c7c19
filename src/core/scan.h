#pragma once
// Building the catalogue from the working directory: finding the directory (registry value
// "Journals", else a folder prompt), unpacking .chm issues, recognising, sorting and naming the
// issue folders, then parsing each issue's contents page (core/contents.h). GUI thread only.
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/catalogue.h"
#include "core/contents.h"
#include "core/detect.h"
#include "core/types.h"
#include "platform/chm.h"
#include "platform/clipboard.h"
#include "platform/folder_prompt.h"
#include "platform/registry.h"
#include "platform/reports.h"
#include "platform/status.h"

namespace periscans {

// The services a scan uses; none is owned. `clipboard` may be null (no clipboard: the .chm step
// then skips the clipboard hand-over).
struct ScanEnvironment {
  RegistryStore* registry = nullptr;
  FolderPrompt* prompt = nullptr;
  Clipboard* clipboard = nullptr;
  ChmUnpacker* chm = nullptr;
  MessageReporter* reporter = nullptr;
  // May be null: journals that no row recognises are then not proposed.
  JournalTypesProposer* proposer = nullptr;
};

// Title of the folder prompt.
inline constexpr char kChooseFolderTitle[] = "Выберите папку с номерами журналов";
// The report of a .chm file that could not be unpacked, followed by its path.
inline constexpr char kChmFailedText[] =
    "Не удалось распаковать файл справки, номер журнала из него не добавлен: ";

// Why the working directory is asked for.
enum class PromptReason {
  kNotStored,   // none has been chosen yet
  kUserAsked,   // the working-directory command
  kMissing,     // the folder does not exist
  kUnreadable,  // it cannot be listed
  kNoIssue,     // it holds no issue folder
};

// Why the prompt comes after a scan of the working directory failed with `scanned`.
PromptReason ReasonFor(const Status& scanned);

// The prompt's title: kChooseFolderTitle, followed, when something is wrong with the working
// directory `folder` (as kept by the program), by what it is.
std::string ChooseFolderTitle(PromptReason reason, const std::string& folder);

// Where the prompt opens: the working directory of `pattern`, or its nearest folder above that
// exists; empty (the user's home folder) when none does or no directory has been chosen yet.
std::string ChooseFolderStart(PromptReason reason, const std::string& pattern);
// Prompts a run may show before it gives up (counted from start or from the last command 32776).
inline constexpr int kPromptLimit = 5;

// Holds the process-wide prompt counter; one per program run.
class CatalogueBuilder {
 public:
  explicit CatalogueBuilder(const ScanEnvironment& env) : env_(env) {}

  // Builds `cat` (which must not be built) from the working directory and `types` (whose stems
  // are lower-cased in place as they are compared). Returns false when the prompt limit was
  // reached: the caller then ends the program with exit code 1 (one line on stderr).
  bool BuildCatalogue(Catalogue& cat, std::vector<JournalType>& types);

  // BuildCatalogue in the steps between which the user may be asked, for a caller that lists the
  // directory and reads the contents pages on another thread (ScanDirectory on a copy of the
  // types). BeginBuild is the start: issueCount 0, `cat.pattern` from the
  // registry value "Journals", else from the folder prompt; false when the prompt limit was
  // reached. Then, until a scan finds issue folders: UnpackChmFiles(cat.pattern), the scan, and
  // after a failed scan ChooseWorkingDirectory(cat.pattern, false).
  // `types` is the table the folder prompt's rule looks at (ChooseWorkingDirectory).
  bool BeginBuild(Catalogue& cat, const std::vector<JournalType>* types = nullptr);

  // The folder prompt: updates `pattern` and stores it as "Journals". `restartCount` resets the
  // counter (the working-directory command). The prompt opens at `pattern`'s directory and says
  // what `reason` is (ChooseFolderTitle, ChooseFolderStart). The chosen folder becomes the
  // working directory when it holds an issue folder by `types` (null: the default journal types)
  // or one of a kind they do not know yet; otherwise a name with a digit or "-" makes it an issue
  // and its parent the working directory (WorkingDirectoryFor, core/detect.h). Returns false,
  // without prompting, when the limit was reached.
  bool ChooseWorkingDirectory(std::string& pattern, bool restartCount,
                              PromptReason reason = PromptReason::kNotStored,
                              const std::vector<JournalType>* types = nullptr);

  // The working-directory command: prompt (counter reset), then free the catalogue. The caller
  // re-creates the Contents page, whose initialisation calls BuildCatalogue again.
  void ChangeWorkingDirectory(Catalogue& cat, const std::vector<JournalType>* types = nullptr);

  // Unpacks every .chm of `pattern`'s directory that has no folder yet, each into a work folder
  // renamed to the issue folder only when complete. A file that cannot be unpacked is reported
  // once (kChmFailedText and its path, caption "Periscans") and not tried again by this builder.
  void UnpackChmFiles(const std::string& pattern);
  // False when this builder has no .chm unpacker: UnpackChmFiles then does nothing.
  bool UnpacksChmFiles() const { return env_.chm != nullptr; }

  // When a scan of `pattern`'s directory found no issue folder: offers `proposals` (rows for
  // the folders no row recognises, DetectJournalTypes) through the proposer, once per directory
  // and build. When the user takes some, `types` becomes the table with them and is stored as
  // the journal types dialog's OK stores it (only into an existing settings key); true then, and
  // the caller scans again.
  bool OfferJournalTypes(const std::string& pattern, const std::vector<ProposedJournalType>& proposals,
                         std::vector<JournalType>& types);

  int promptCount() const { return promptCount_; }

 private:
  ScanEnvironment env_;
  int promptCount_ = 0;
  std::set<std::string> failedChm_;  // .chm files of this run that could not be unpacked
  std::set<std::string> offered_;    // directories whose proposals this build has shown
};

// True when the lower-cased `name` contains the stem of any row; lower-cases each row's stem in
// place, in table order, up to the first row that matches.
bool IsIssueFolder(std::string_view lowerName, std::vector<JournalType>& types);
// The four exchange passes with the key words "release-gold", "release", "izone", "zuvavuziz".
void SortFolderNames(std::vector<std::string>& names);
// First matching row's display name followed by the part of `folder` after that row's stem.
std::string MakeDisplayName(std::string_view folder, const std::vector<JournalType>& types);

inline constexpr char kNoIssueFolder[] = "no issue folder";

// The scan half of ScanDirectory: lists, recognises, sorts and names the issue folders of
// `pattern`'s directory into `cat` (pattern, folderNames, displayNames, issueCount) and creates no
// issue record, so that the issues can be parsed a part at a time (ParseContentsFiles on a
// catalogue holding some of them). `spellings` (optional) receives how the listing spells the
// folders, for ParseContentsFiles. Failures as ScanDirectory.
Status ScanFolderNames(const std::string& pattern, std::vector<JournalType>& types, Catalogue* cat,
                       FolderSpellings* spellings = nullptr);

// Scans the directory of `pattern` without prompting or touching the registry (the CLI's DIR):
// lists, recognises, sorts and names the issue folders and parses their contents pages. NotFound
// or IOError when the directory cannot be listed; NotFound(kNoIssueFolder) when none is found.
// `unreadable` (optional) receives the path of every contents file that could not be opened.
// `threads`: how many threads read the contents pages (see ParseContentsFiles; 0 = automatic).
// `control` (optional): see ParseContentsFiles and BuildControl::stopAtChmFiles (which leaves `cat`
// with no issue and returns OK).
Status ScanDirectory(const std::string& pattern, std::vector<JournalType>& types, MessageReporter& reporter,
                     Catalogue* cat, std::vector<std::string>* unreadable = nullptr, int threads = 0,
                     BuildControl* control = nullptr);

}  // namespace periscans
