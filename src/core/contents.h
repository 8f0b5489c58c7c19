#pragma once
// The contents-page parser: turns an issue's table-of-contents HTML (Windows-1251 bytes, no HTML
// understanding beyond a few fixed tag texts) into up to 100 article lines.
#include <atomic>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/catalogue.h"
#include "core/types.h"
#include "platform/reports.h"

namespace periscans {

// The contentsPath for an issue folder: the last matching row's, except that names from
// "release-gold" (inclusive) to "release24" (exclusive) take row 0's. Empty when no row matches.
std::string ContentsPathFor(std::string_view folderName, const std::vector<JournalType>& types);

// Fills `issue`'s slots from a contents file's bytes; never more than 100. Links keep their
// value as written except for character references, which are decoded (DecodeLinkReferences).
// With `arena`, the slots are stored in it when they fit (see SlotArena).
void ParseContents(std::string_view bytes, IssueRecord* issue, SlotArena* arena = nullptr);

// Up to this many contents pages that cannot be opened are reported one box each.
inline constexpr size_t kSeparateOpenErrors = 10;

// The first line of the one box that reports more than kSeparateOpenErrors unopenable contents
// pages (`count` of them); the first kSeparateOpenErrors paths follow, a line each, then "...".
std::string OpenErrorsSummary(size_t count);

// Parses every issue's contents file. A file that cannot be opened is reported (text: the path,
// caption "Ошибка открытия файла", error icon; when more than kSeparateOpenErrors cannot be
// opened, one box with OpenErrorsSummary instead) and its path added to `unreadable` (optional).
// The files are read and parsed on several threads (see the overload below); the reports and
// `unreadable` come afterwards, on the calling thread, in issue order. Rethrows on the calling
// thread what a reading thread threw (std::bad_alloc).
void ParseContentsFiles(Catalogue& cat, const std::vector<JournalType>& types, MessageReporter& reporter,
                        std::vector<std::string>* unreadable = nullptr);

// How the working directory's listing spells its entries, by lower-cased (LowerCp1251) name: the
// exact name when there is one, else the first in byte order (the choice the path mapping makes).
using FolderSpellings = std::unordered_map<std::string, std::string>;
// Adds one directory entry; call in listing order.
void AddFolderSpelling(FolderSpellings& spellings, const std::string& name);
// Shared between a catalogue build that runs on a worker thread and the thread that waits for it.
struct BuildControl {
  std::atomic<bool> cancel{false};  // once set, no further contents page is read
  std::atomic<int> issues{0};       // the issues whose pages are to be read, once known
  std::atomic<int> parsed{0};       // contents pages read (or found unreadable) so far
  // Set before the build: a listing of the working directory that holds a .chm file ends the
  // build before anything is read, with `chmFound` set (read it once the build has ended), so that
  // the caller can unpack those files first and build again.
  bool stopAtChmFiles = false;
  bool chmFound = false;
};

// ParseContentsFiles with the spellings already known from a listing of the working directory.
// `threads` is how many threads read and parse (the calling one included): 0 = one per core, at
// most 4; fewer when there are few issues. Each thread writes only the records of the issues it
// takes; the result is the same whatever the number. `control` (optional) counts the pages read
// and can stop the reading early: the issues not reached keep empty article lists and are not
// reported.
// `orderAlongside` (optional) runs on the calling thread while the other threads read (it may read
// cat.folderNames); the issues, with their folder names, are then put in the order it gives (the
// issue at place k is the one that was at order[k], see FolderSortOrder) before anything is
// reported.
void ParseContentsFiles(Catalogue& cat, const std::vector<JournalType>& types, MessageReporter& reporter,
                        std::vector<std::string>* unreadable, const FolderSpellings& spellings,
                        int threads = 0, BuildControl* control = nullptr,
                        const std::function<std::vector<uint32_t>()>& orderAlongside = {});

// Leading spaces and tabs removed, runs of spaces collapsed, "&...;" references dropped.
std::string CleanTitle(const std::string& text);

}  // namespace periscans
