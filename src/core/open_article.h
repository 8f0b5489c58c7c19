#pragma once
// Turning a link into the location handed to the desktop.
#include <optional>
#include <string>
#include <string_view>

#include "core/catalogue.h"
#include "platform/desktop.h"
#include "platform/reports.h"

namespace periscans {

// The location for `link`: with `inCatalogue`, built from issue `issue`'s folder by the
// link rules and mapped onto the file system, or the file and fragment FindLinkedFile finds for
// it (a FileLocation's text; URLs unchanged); without it, `link` as it is (a complete location).
// nullopt when `issue` is negative (no issue is shown), and for a link holding a NUL byte, which
// names no file.
std::optional<std::string> ArticleTarget(const Catalogue& cat, int issue, const std::string& link,
                                         bool inCatalogue);

// ArticleTarget, then the opener; the opener's result is ignored. A target that is a script
// (IsScriptLocation) is never handed on: `reporter` (optional) tells the user (ScriptRefusedText,
// caption "Periscans", warning icon).
void OpenArticle(const Catalogue& cat, int issue, const std::string& link, bool inCatalogue,
                 DesktopOpener& opener, MessageReporter* reporter = nullptr);

// True for a location that runs code or carries a page of its own instead of naming one: the
// schemes "javascript:", "vbscript:" and "data:", in any case, also after leading spaces and
// control characters and with tabs and line breaks inside the scheme (a browser skips them). A
// contents page or a favourites file can hold such a link; it is never opened nor exported.
bool IsScriptLocation(std::string_view location);

// The message (UTF-8) that refuses to open `location` (Windows-1251), a script.
std::string ScriptRefusedText(std::string_view location);

}  // namespace periscans
