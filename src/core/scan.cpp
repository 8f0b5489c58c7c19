#include "core/scan.h"

#include <algorithm>
#include <optional>
#include <string_view>
#include <utility>

#include "core/contents.h"
#include "core/detect.h"
#include "core/folder_sort.h"
#include "core/settings.h"
#include "core/text.h"
#include "platform/codepage.h"
#include "platform/fs.h"

namespace periscans {
namespace {

bool Contains(std::string_view text, std::string_view word) {
  return text.find(word) != std::string_view::npos;
}

// The three issue-folder conditions, in this order, stopping at the first that fails: the stems
// are lower-cased (in the table) only for the entries that pass the first two.
bool IsIssueEntry(const DirEntry& entry, std::string* lowerName, std::vector<JournalType>& types) {
  if (entry.size != 0) {
    return false;
  }
  *lowerName = LowerCp1251Copy(entry.name);
  if (Contains(*lowerName, ".")) {
    return false;
  }
  return IsIssueFolder(*lowerName, types);
}

// True when `name` holds ".chm" in any case: the .chm step's test of a listing's entries. Only
// ASCII letters can lower-case to "chm", so a byte-wise comparison gives what lower-casing the
// whole name and searching it would, without a copy of every name.
bool NamesChmFile(std::string_view name) {
  for (size_t dot = name.find('.'); dot != std::string_view::npos && name.size() - dot >= 4;
       dot = name.find('.', dot + 1)) {
    const auto lower = [&](size_t k) { return static_cast<char>(name[dot + k] | 0x20); };
    if (lower(1) == 'c' && lower(2) == 'h' && lower(3) == 'm') {
      return true;
    }
  }
  return false;
}

// Whether the listing gives `entry`'s name on disk exactly, so that the name reaches it and no
// other entry: its Windows-1251 form converts back to its name on disk.
bool HasExactForm(const DirEntry& entry) {
  // An ASCII name is the same on both sides (most names): no converter for it.
  const bool ascii = std::all_of(entry.native.begin(), entry.native.end(),
                                 [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  return ascii ? entry.name == entry.native : Cp1251ToUtf8(entry.name) == entry.native;
}

std::string AsciiLowerCopy(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') {
      c = static_cast<char>(c - 'A' + 'a');
    }
  }
  return lower;
}

// Whether the .chm `file` is unpacked already: a dot-less folder of `entries` has a name that
// occurs inside the file's name. When either name shares its Windows-1251 form with others, the
// names on disk must agree too (letter case aside), so that "izone11\xfe.chm" is not taken for
// unpacked by the folder of "izone11\xff.chm".
bool IsUnpacked(const DirEntry& file, const std::vector<DirEntry>& entries) {
  const std::string lowerFile = LowerCp1251Copy(file.name);
  const bool fileExact = HasExactForm(file);
  for (const DirEntry& entry : entries) {
    const std::string lower = LowerCp1251Copy(entry.name);
    if (entry.size != 0 || Contains(lower, ".") || !Contains(lowerFile, lower)) {
      continue;
    }
    if ((fileExact && HasExactForm(entry)) ||
        Contains(AsciiLowerCopy(file.native), AsciiLowerCopy(entry.native))) {
      return true;
    }
  }
  return false;
}

// The listing and the issue folders in it: `cat.folderNames` (lower-cased, in listing order), their
// names on disk (`cat.folderDiskNames`) and `cat.issueCount`. `spellings` (optional) receives the issue
// folders' names as they are on disk. With `chmFound`, a listing that holds a .chm file ends the scan there,
// with *chmFound set and `cat` untouched.
Status CollectIssueFolders(const std::string& pattern, std::vector<JournalType>& types, Catalogue& cat,
                           FolderSpellings* spellings, bool* chmFound = nullptr) {
  std::vector<DirEntry> entries;
  const std::string dir = PatternDirectory(pattern);
  Status status = ListDirectory(dir, &entries);
  if (!status.ok()) {
    return status;
  }
  if (chmFound != nullptr) {
    *chmFound = std::any_of(entries.begin(), entries.end(),
                            [](const DirEntry& entry) { return NamesChmFile(entry.name); });
    if (*chmFound) {
      return Status::OK();
    }
  }
  // One listing gives both the count and the names: what a count followed by a second listing
  // gives when nothing changes in between.
  std::vector<std::string> names;
  std::vector<std::string> onDisk;
  std::string lower;
  for (const DirEntry& entry : entries) {
    if (IsIssueEntry(entry, &lower, types)) {
      if (spellings != nullptr) {
        AddFolderSpelling(*spellings, entry.name);
      }
      names.push_back(std::move(lower));
      onDisk.push_back(entry.native);
    }
  }
  if (names.empty()) {
    return Status::NotFound(kNoIssueFolder);
  }
  cat.folderNames = std::move(names);
  cat.folderDiskNames = std::move(onDisk);
  cat.issueCount = static_cast<int>(cat.folderNames.size());
  return Status::OK();
}

// The display names of the (sorted) folders, in `cat.displayNames` and, when `cat` has its
// records, in them too.
void NameIssues(Catalogue& cat, const std::vector<JournalType>& types) {
  cat.displayNames.resize(cat.folderNames.size());
  for (size_t i = 0; i < cat.folderNames.size(); ++i) {
    cat.displayNames[i] = MakeDisplayName(cat.folderNames[i], types);
  }
  for (size_t i = 0; i < cat.issues.size(); ++i) {
    cat.issues[i].displayName = cat.displayNames[i];
  }
}

// Scan steps from the listing on: collect, sort, name the issues; with `records`, also the issues'
// (empty) records. Arguments as CollectIssueFolders.
Status ScanIssueFolders(const std::string& pattern, std::vector<JournalType>& types, Catalogue& cat,
                        FolderSpellings* spellings, bool records = true) {
  Status status = CollectIssueFolders(pattern, types, cat, spellings);
  if (!status.ok()) {
    return status;
  }
  // The names on disk go with their folders.
  const std::vector<uint32_t> order = FolderSortOrder(cat.folderNames);
  ReorderFolders(cat, order);
  if (records) {
    cat.issues = std::vector<IssueRecord>(cat.folderNames.size());
  }
  NameIssues(cat, types);
  return Status::OK();
}

// Earlier versions stored "Journals" in the file system's own bytes (UTF-8). Such a value names no
// folder when read as Windows-1251; its converted form, when that names one, is the value meant.
std::optional<std::string> PatternFromUtf8(const std::string& pattern) {
  if (IsDirectory(PatternDirectory(pattern))) {
    return std::nullopt;
  }
  if (!FitsCp1251(pattern)) {
    return std::nullopt;
  }
  std::string converted = Utf8ToCp1251(pattern);
  if (converted == pattern || !IsDirectory(PatternDirectory(converted))) {
    return std::nullopt;
  }
  return converted;
}

// Reports nothing: the headless scan collects the paths instead.
class SilentReporter : public MessageReporter {
 public:
  void Report(const std::string& /*text*/, const std::string& /*caption*/, ReportIcon /*icon*/) override {}
};

}  // namespace

bool IsIssueFolder(std::string_view lowerName, std::vector<JournalType>& types) {
  for (JournalType& row : types) {
    LowerCp1251InPlace(row.folderName);
    if (Contains(lowerName, row.folderName)) {
      return true;
    }
  }
  return false;
}

std::string MakeDisplayName(std::string_view folder, const std::vector<JournalType>& types) {
  for (const JournalType& row : types) {
    const size_t c = folder.find(row.folderName);
    if (c == std::string_view::npos) {
      continue;
    }
    std::string name = row.displayName;
    name.append(folder.substr(c + row.folderName.size()));
    return name;
  }
  return {};
}

PromptReason ReasonFor(const Status& status) {
  if (status.IsNotFound()) {
    return status.message() == kNoIssueFolder ? PromptReason::kNoIssue : PromptReason::kMissing;
  }
  return PromptReason::kUnreadable;
}

std::string ChooseFolderTitle(PromptReason reason, const std::string& folder) {
  // Paths are Windows-1251 text inside the program, like every other text.
  const std::string shown = "«" + Cp1251ToUtf8(folder) + "»";
  std::string why;
  switch (reason) {
    case PromptReason::kNotStored:
    case PromptReason::kUserAsked:
      return kChooseFolderTitle;
    case PromptReason::kMissing:
      why = "папка " + shown + " не найдена";
      break;
    case PromptReason::kUnreadable:
      why = "папку " + shown + " не удалось прочитать";
      break;
    case PromptReason::kNoIssue:
      why = "в папке " + shown + " нет номеров журналов";
      break;
  }
  return std::string(kChooseFolderTitle) + " (" + why + ")";
}

std::string ChooseFolderStart(PromptReason reason, const std::string& pattern) {
  // Before the first choice the pattern names the current directory, which is no collection.
  if (reason == PromptReason::kNotStored) {
    return {};
  }
  // A collection on a disk that is not mounted: open where the disk would be.
  std::string dir = PatternDirectory(pattern);
  while (!dir.empty() && dir != "/" && !IsDirectory(dir)) {
    const size_t slash = dir.rfind('/');
    dir = slash == std::string::npos ? std::string() : dir.substr(0, slash);
  }
  if (dir.empty() || dir == "/") {
    return {};
  }
  return dir;
}

bool CatalogueBuilder::BuildCatalogue(Catalogue& cat, std::vector<JournalType>& types) {
  if (!BeginBuild(cat, &types)) {
    return false;
  }
  FolderSpellings spellings;
  while (true) {
    UnpackChmFiles(cat.pattern);
    spellings.clear();
    const Status scanned = ScanIssueFolders(cat.pattern, types, cat, &spellings);
    if (scanned.ok()) {
      break;
    }
    if (ReasonFor(scanned) == PromptReason::kNoIssue && env_.proposer != nullptr &&
        OfferJournalTypes(cat.pattern, DetectJournalTypes(PatternDirectory(cat.pattern), types), types)) {
      continue;
    }
    if (!ChooseWorkingDirectory(cat.pattern, false, ReasonFor(scanned), &types)) {
      return false;
    }
  }
  SilentReporter silent;
  ParseContentsFiles(cat, types, env_.reporter != nullptr ? *env_.reporter : silent, nullptr, spellings);
  return true;
}

bool CatalogueBuilder::BeginBuild(Catalogue& cat, const std::vector<JournalType>* types) {
  offered_.clear();
  cat.issueCount = 0;
  const std::string cwd = CurrentDirectory();
  cat.pattern = (cwd == "/" ? std::string() : cwd) + "/*";

  const bool haveKey = env_.registry != nullptr && env_.registry->CreateKey(kSettingsKey).ok();
  if (haveKey) {
    if (std::optional<std::string> stored = ReadJournals(*env_.registry)) {
      cat.pattern = *stored;
      if (std::optional<std::string> converted = PatternFromUtf8(*stored)) {
        cat.pattern = std::move(*converted);
        SilentReporter silent;
        WriteJournals(*env_.registry, cat.pattern, env_.reporter != nullptr ? *env_.reporter : silent);
      }
    } else if (!ChooseWorkingDirectory(cat.pattern, false, PromptReason::kNotStored, types)) {
      return false;
    }
  }
  return true;
}

bool CatalogueBuilder::ChooseWorkingDirectory(std::string& pattern, bool restartCount, PromptReason reason,
                                              const std::vector<JournalType>* types) {
  if (restartCount) {
    promptCount_ = 1;
  } else if (promptCount_ >= kPromptLimit) {
    return false;
  } else {
    ++promptCount_;
  }

  std::optional<std::string> chosen;
  if (env_.prompt != nullptr) {
    chosen = env_.prompt->ChooseFolder(ChooseFolderTitle(reason, PatternDirectory(pattern)),
                                       ChooseFolderStart(reason, pattern));
  }
  if (chosen && !chosen->empty()) {
    std::string path = *chosen;
    while (path.size() > 1 && path.back() == '/') {
      path.pop_back();
    }
    // A collection kept in "Journals 2004" is the working directory, not an issue of its parent.
    const std::string dir = WorkingDirectoryFor(path, types != nullptr ? *types : DefaultJournalTypes());
    pattern = (dir == "/" ? std::string() : dir) + "/*";
  }
  // A cancelled prompt stores the previous pattern again.
  if (env_.registry != nullptr) {
    SilentReporter silent;
    WriteJournals(*env_.registry, pattern, env_.reporter != nullptr ? *env_.reporter : silent);
  }
  return true;
}

bool CatalogueBuilder::OfferJournalTypes(const std::string& pattern,
                                         const std::vector<ProposedJournalType>& proposals,
                                         std::vector<JournalType>& types) {
  if (env_.proposer == nullptr || proposals.empty() || !offered_.insert(pattern).second) {
    return false;
  }
  std::optional<std::vector<JournalType>> chosen =
      env_.proposer->Propose(PatternDirectory(pattern), proposals, types);
  if (!chosen || *chosen == types) {
    return false;
  }
  types = std::move(*chosen);
  // Only into an existing key: a key removed meanwhile (the uninstaller) stays removed.
  if (env_.registry != nullptr && env_.registry->OpenKey(kSettingsKey).ok()) {
    SaveJournalTypes(*env_.registry, types);
  }
  return true;
}

void CatalogueBuilder::ChangeWorkingDirectory(Catalogue& cat, const std::vector<JournalType>* types) {
  if (env_.registry != nullptr && env_.registry->CreateKey(kSettingsKey).ok()) {
    ChooseWorkingDirectory(cat.pattern, true, PromptReason::kUserAsked, types);
  }
  cat.Free();
  cat.issueCount = 0;
}

void CatalogueBuilder::UnpackChmFiles(const std::string& pattern) {
  if (env_.chm == nullptr) {
    return;
  }
  const std::string dir = PatternDirectory(pattern);
  std::vector<DirEntry> entries;
  if (!ListDirectory(dir, &entries).ok()) {
    return;
  }
  std::vector<DirEntry> chmFiles;
  for (const DirEntry& entry : entries) {
    if (NamesChmFile(entry.name)) {
      chmFiles.push_back(entry);
    }
  }
  if (chmFiles.empty()) {
    return;
  }
  RemoveStaleWorkDirectories(dir);
  // Each file is reached through its name on disk: several may share one Windows-1251 form
  // ("izone11\xff.chm" and "izone11\xfe.chm" are both "izone11?.chm").
  const ResolvedPath dirOnDisk = ResolvePath(dir);

  for (const DirEntry& file : chmFiles) {
    const ResolvedPath chm = EntryPath(dirOnDisk, file);
    if (failedChm_.count(chm.native) != 0) {
      continue;
    }
    entries.clear();
    if (!ListDirectory(dir, &entries).ok()) {
      continue;
    }
    if (IsUnpacked(file, entries)) {
      continue;
    }

    const size_t dot = file.name.rfind('.');
    const std::string stem = file.name.substr(0, dot);
    // A nameless stem would make the working directory itself the target; something already
    // where the folder would go is not ours to fill or remove.
    if (stem.empty()) {
      continue;
    }
    // The folder is named as the file is on disk, without its extension, so that files sharing a
    // Windows-1251 form unpack into folders of their own (each listed under that form again).
    const std::string folder = PatternWith(pattern, stem);
    const bool exact = HasExactForm(file);
    const std::string folderOnDisk =
        exact ? ResolvePath(folder).native
              : dirOnDisk.native + "/" + file.native.substr(0, file.native.rfind('.'));
    if (exact ? PathExists(folder) : NativePathExists(folderOnDisk)) {
      continue;
    }
    // The issue is unpacked into a work folder and renamed into place only when complete: a
    // failure, a crash or a kill never leaves a half-made issue behind.
    std::string partial;
    if (!MakeNativeWorkDirectory(folderOnDisk, &partial).ok()) {
      continue;
    }

    // The user sees where the issue goes before unpacking starts.
    if (env_.clipboard != nullptr && !env_.clipboard->SetText(folder)) {
      RemoveNativeTree(partial);
      return;
    }
    if (env_.chm->UnpackNative(chm.native, partial).ok() &&
        RenameNativeNoReplace(partial, folderOnDisk).ok()) {
      continue;
    }
    RemoveNativeTree(partial);
    // Reported once; later scans of this run leave the file alone.
    failedChm_.insert(chm.native);
    const std::string& chmPath = chm.program;
    if (env_.reporter != nullptr) {
      env_.reporter->Report(kChmFailedText + Cp1251ToUtf8(chmPath), kProgramTitle, ReportIcon::kWarning);
    }
  }
}

Status ScanFolderNames(const std::string& pattern, std::vector<JournalType>& types, Catalogue* cat,
                       FolderSpellings* spellings) {
  cat->Free();
  cat->issueCount = 0;
  cat->pattern = pattern;
  return ScanIssueFolders(pattern, types, *cat, spellings, false);
}

Status ScanDirectory(const std::string& pattern, std::vector<JournalType>& types, MessageReporter& reporter,
                     Catalogue* cat, std::vector<std::string>* unreadable, int threads,
                     BuildControl* control) {
  cat->Free();
  cat->issueCount = 0;
  cat->pattern = pattern;
  FolderSpellings spellings;
  bool* chmFound = control != nullptr && control->stopAtChmFiles ? &control->chmFound : nullptr;
  Status status = CollectIssueFolders(pattern, types, *cat, &spellings, chmFound);
  if (!status.ok() || (chmFound != nullptr && *chmFound)) {
    return status;
  }
  // The contents pages are read in listing order while this thread sorts the folders; the
  // issues are put in sorted order before they are named and anything is reported.
  cat->issues = std::vector<IssueRecord>(cat->folderNames.size());
  ParseContentsFiles(*cat, types, reporter, unreadable, spellings, threads, control,
                     [cat] { return FolderSortOrder(cat->folderNames); });
  NameIssues(*cat, types);
  return Status::OK();
}

}  // namespace periscans
