#pragma once
// The favourites as a bookmarks file in the Netscape bookmark format, which Firefox, Chromium and
// most other browsers import: one folder per section in store order, one bookmark per item.
// Any thread; only a link holding a "#" makes them look at the disk (SplitFileLocation).
#include <string>
#include <string_view>

#include "core/favorites.h"

namespace periscans {

// The URL a favourite's link (Windows-1251: a file path or a URL) stands for, as UTF-8:
// - a link that starts with a scheme of two letters or more ("http:", "file:", "mailto:") is a URL
//   and is kept as it is (IsUrlLocation);
// - anything else is a file location (SplitFileLocation): every "\" of its path is a separator; a
//   relative path is taken from `currentDirectory` (file-system bytes), as opening it would; the
//   result is a file:// URL whose path is percent-encoded ("D:\a b.htm" gives
//   "file:///D:/a%20b.htm"), followed by "#" and the fragment (its "%XX" escapes kept) when the
//   location opens a place in the file.
std::string FavoriteLinkUrl(std::string_view link, std::string_view currentDirectory);

// The whole bookmarks file (UTF-8). Each bookmark's text is the first line of the item's title
// without its leading and trailing spaces (the link when that leaves nothing); texts and URLs are
// HTML-escaped. An empty store gives a file with no folders. An item whose link is a script
// (IsScriptLocation: "javascript:", "vbscript:", "data:") is left out.
std::string FavoritesBookmarksHtml(const FavoritesStore& store, std::string_view currentDirectory);

}  // namespace periscans
