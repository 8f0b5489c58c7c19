#pragma once
// Recognising a collection of a journal that no journal type names yet: proposals of journal
// types rows for the folders of a working directory that no row recognises, and the folder rule
// of the folder prompt that depends on them. Reads the disk through platform/fs.h only; any
// thread; texts are Windows-1251.
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "core/journal_types.h"
#include "core/types.h"
#include "platform/reports.h"

namespace periscans {

// One proposed row of the journal types table.
struct ProposedJournalType {
  // folderName: the stem (the folder name without its trailing digits), lower-cased;
  // contentsPath: in the table's form (".\index.html", ".\frame\left.htm");
  // displayName: the stem as the first of its folders spells it.
  JournalType row;
  int issues = 0;                    // how many of the directory's folders it would add
  std::vector<std::string> folders;  // those folders, as the listing spells them, in listing order
  bool operator==(const ProposedJournalType&) const = default;
};

// Proposes rows for the folders of `dir` that no row of `types` recognises. A candidate is a
// folder (no "." in its name) whose name ends in digits after a non-empty stem and that holds a
// contents page: the first regular file that links (by the article link rules) to another
// existing file of the folder, tried in this order: the default journal types' contents paths;
// at the folder's top level index.htm, index.html, index.*.htm(l) (shortest name first),
// default, contents, toc and main (.htm, then .html); the only .htm/.html file there when there
// is just one. A page that links to no file but holds frames is replaced by the first of its
// frames that does. One row per stem and contents path (the path compared case-insensitively),
// in the order of their first folder in the listing. With `limit`, stops after that many
// candidate folders. Nothing when `dir` cannot be listed. Changes nothing on disk.
std::vector<ProposedJournalType> DetectJournalTypes(const std::string& dir,
                                                    const std::vector<JournalType>& types,
                                                    size_t limit = static_cast<size_t>(-1));

// Adds `rows` to `table` as the journal types dialog adds a row and applies its fields, one after
// the other, under the same limits and refusals; all or nothing: on a refusal `table` is left as
// it was.
std::optional<JournalEditRefusal> AddProposedJournalTypes(std::vector<JournalType>& table,
                                                          const std::vector<JournalType>& rows,
                                                          MessageReporter& reporter);

// Shows the proposals to the user. GUI thread only.
class JournalTypesProposer {
 public:
  virtual ~JournalTypesProposer() = default;
  // Offers `proposals` for the working directory `dir` (Windows-1251). Returns `table` with the
  // rows the user chose added (AddProposedJournalTypes), or nullopt when the user declined.
  virtual std::optional<std::vector<JournalType>> Propose(const std::string& dir,
                                                          const std::vector<ProposedJournalType>& proposals,
                                                          const std::vector<JournalType>& table) = 0;
};

// True when `dir` holds at least one issue folder: one that a row of `types` recognises (the
// scan's issue-folder rule), or one DetectJournalTypes would propose a row for.
bool HoldsIssueFolder(const std::string& dir, const std::vector<JournalType>& types);

// The working directory for a folder chosen in the folder prompt (a path without a trailing "/",
// "/" itself allowed): the folder itself when it holds an issue folder (HoldsIssueFolder);
// otherwise, when its name holds a digit or "-" (it is taken for an issue: izone57,
// release-gold2), its parent; otherwise the folder itself.
std::string WorkingDirectoryFor(const std::string& chosen, const std::vector<JournalType>& types);

}  // namespace periscans
