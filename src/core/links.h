#pragma once
// Links as real collections write them, beyond the plain path rules: character references in the
// contents pages ("&amp;" in a query, a "mailto:" address written as "&#37;&#52;&#48;"), anchors
// ("page.html#part") and "%XX" escapes ("my%20page.htm"). Pure functions of their arguments and
// the disk; thread-safe.
#include <optional>
#include <string>
#include <string_view>

#include "platform/desktop.h"

namespace periscans {

// A link value as a contents page writes it, with its character references decoded: "&amp;",
// "&lt;", "&gt;", "&quot;", "&apos;" and numeric references ("&#37;", "&#x25;") become their
// Windows-1251 byte. A reference to a character Windows-1251 lacks or to a control character
// (a link never holds a line break or a NUL), an unknown name and a reference without its ";"
// stay as written.
std::string DecodeLinkReferences(std::string_view link);

// What the link rules put after an issue folder's path for a link that names a file of the issue
// (`folderName` is the issue folder's name, `link` neither empty nor a URL), in "/" form:
//  - a link holding "../" is read from a contents page one folder down: a leading "../" stands for
//    the issue folder itself and becomes a separator, a later one climbs out of the name before
//    it ("art/../x.htm" is "/x.htm"), and the result starts with a separator;
//  - "main.htm" exactly is "/frame/main.htm";
//  - any other link goes below "/boss/" when the folder's name holds "mi", else below "/".
// The result is kept inside the issue folder (KeepInsideFolder).
std::string LinkPathTail(std::string_view folderName, std::string_view link);

// `tail`, the part of a path that follows an issue folder's path, with every "\" read as "/" and
// kept inside that folder: a ".." component climbs out of the name before it within `tail` (empty
// and "." components between them go with it), and one with no name of `tail` left to climb out
// of becomes an empty component, so that "../../x" and "..\..\x" both give "//x". Names made of
// dots only, such as "...", are names. Pure.
std::string KeepInsideFolder(std::string_view tail);

// Where the file of a link is, given the path the link rules build from it: `folder` (the issue
// folder's path) followed by `tail` (what the rules put after it, in Windows form).
//  - nullopt when `link` starts with a URL scheme (IsUrlLocation) and the path as built names no
//    existing entry: the link is a URL, to be opened as it is and never read;
//  - the path as built, mapped onto the file system (MapPath), when it names an existing entry,
//    so that every link that names a file as written keeps that file;
//  - otherwise the first of these that names an existing file (not a directory): the path up to
//    a "#" of `tail` (the first such "#" that gives a file), the fragment being what follows the
//    same "#" in `link` (the link rules change only separators); the path with the "%XX" escapes
//    of `tail` decoded (bytes; "%00" stays); the path up to such a "#" with the escapes before it
//    decoded, the fragment kept as written;
//  - when none of them does, the path as built, with no fragment.
// Only `tail` is read that way: a "#" or "%" of the folder's path belongs to a name. Every form of
// `tail` is kept inside the folder (KeepInsideFolder) after its escapes are decoded, so that no
// spelling of ".." ("..%2f", "%2e%2e/") leaves it.
std::optional<FileLocation> FindLinkedFile(std::string_view link, std::string_view folder,
                                           std::string_view tail);

// FindLinkedFile for a caller that could not open the path as built: the other file it finds, or
// nullopt when it finds none, when the path as built names an existing entry after all (it may
// be unreadable) or when the link is a URL.
std::optional<FileLocation> FindLinkedFileElsewhere(std::string_view link, std::string_view folder,
                                                    std::string_view tail);

}  // namespace periscans
