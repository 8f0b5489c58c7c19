#pragma once
// Where the reader left off, kept in the settings key from one run to the next: the search
// history, the search options and mode, the tab, and the list last shown with its scroll offset.
// Values: "SearchHistory" (list value, newest first), "SearchOptions" (three characters "0"/"1":
// whole word, match case, search in the texts), "LeftTab" ("0".."2"), "LastList" ("I <offset>
// <issue folder>" or "F <offset> <favourites section>"). A value that is missing, too long or
// damaged gives the state of a first start for that value alone. Texts are Windows-1251. GUI
// thread only; every read and write goes to the store at once.
#include <string>
#include <vector>

#include "platform/registry.h"

namespace periscans {

struct ReaderSession {
  enum class List { kNone, kIssue, kSection };

  std::vector<std::string> searchHistory;  // newest first, at most five, none empty
  bool wholeWord = false;
  bool matchCase = false;
  bool inText = false;
  int tab = 0;  // 0 Contents, 1 Search, 2 Favourites
  List list = List::kNone;
  std::string listName;  // the issue's folder name or the section's name
  int scrollPos = 0;     // never negative

  bool operator==(const ReaderSession&) const = default;
};

// The longest text a session value is read with; a longer one counts as damaged.
inline constexpr size_t kSessionValueBuffer = 8192;

ReaderSession ReadSession(RegistryStore& registry);
// Writes the four values in one transaction. Failures are silent: the session is a convenience.
void WriteSession(RegistryStore& registry, const ReaderSession& session);

}  // namespace periscans
