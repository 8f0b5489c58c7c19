#pragma once
// Turning a link into the location handed to the desktop.
#include <optional>
#include <string>

#include "core/catalogue.h"
#include "platform/desktop.h"

namespace periscans {

// The location for `link`: with `inCatalogue`, built from issue `cat.currentIndex`'s folder by the
// link rules and mapped onto the file system, or the file and fragment FindLinkedFile finds for
// it (a FileLocation's text; URLs unchanged); without it, `link` as it is (a complete location).
// nullopt when `cat.currentIndex` is negative, and for a link holding a NUL byte, which names no
// file.
std::optional<std::string> ArticleTarget(const Catalogue& cat, const std::string& link, bool inCatalogue);

// ArticleTarget, then the opener; the opener's result is ignored.
void OpenArticle(const Catalogue& cat, const std::string& link, bool inCatalogue, DesktopOpener& opener);

}  // namespace periscans
