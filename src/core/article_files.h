#pragma once
// How the full-text search and the text index reach an article file from a link of an issue's
// contents page, so that both read the very file a search would read. Thread-safe.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/catalogue.h"
#include "platform/fs.h"

namespace periscans {

// Links the full-text search skips: empty ones, those holding "http:", "file:" or a NUL byte.
bool SkippedArticleLink(std::string_view link);

// The path below the issue folder at which the search first looks for the article file whose
// path after the folder is `tail` (LinkPathTail, Windows form): `tail` without its leading
// separators, "/"-separated. nullopt when the search does not look below the folder first (no
// separator first, nothing after it, a component ending in a dot).
std::optional<std::string> PathBelowIssueFolder(std::string_view tail);

// Reads the article file of `link` of issue `issue` as the full-text search does: below the
// issue folder `folderHandle` (`folder`, mapped) at PathBelowIssueFolder, else at the whole path
// plainly converted, else mapped (trailing dots), else as browsers read links
// (FindLinkedFileElsewhere). `stamp` (optional) receives the stamp of the file read. False when
// none can be read.
bool ReadArticle(const Catalogue& cat, int issue, std::string_view link, const std::string& folder,
                 const DirectoryHandle& folderHandle, std::vector<char>* buffer, size_t* size,
                 FileStamp* stamp = nullptr);

}  // namespace periscans
