// How the working directory's listing spells the issue folders that the catalogue keeps
// lower-cased.
#include <string>
#include <utility>
#include <vector>

#include "core/contents.h"
#include "core/text.h"
#include "platform/fs.h"

namespace periscans {

// A listed name that is already lower case overwrites the entry, while a mixed-case one is only
// added when its key is still free. So "ab12" wins over "AB12" in either listing order, and among
// mixed-case names the first listed stays.
void AddFolderSpelling(FolderSpellings& spellings, const std::string& name) {
  std::string lower = LowerCp1251Copy(name);
  if (lower == name) {
    spellings[lower] = name;
  } else {
    spellings.emplace(std::move(lower), name);
  }
}

void ParseContentsFiles(Catalogue& cat, const std::vector<JournalType>& types, MessageReporter& reporter,
                        std::vector<std::string>* unreadable) {
  FolderSpellings spellings;
  std::vector<DirEntry> entries;
  // When the directory cannot be listed, the map stays empty and parsing still goes ahead.
  if (ListDirectory(PatternDirectory(cat.pattern), &entries).ok()) {
    for (const DirEntry& entry : entries) {
      AddFolderSpelling(spellings, entry.name);
    }
  }
  ParseContentsFiles(cat, types, reporter, unreadable, spellings);
}

}  // namespace periscans
