#pragma once
// Favourite articles in named sections, kept in the file "SelFold.dat". GUI thread only.
//
// File layout (integers 32-bit little-endian, texts as their bytes, no length or terminator):
//   S; S times { n(i); name(i); 0D 0A }; then for each section, n(i) times
//   { title; 0D 0A 00 0D 0A; link; 0D 0A }.
// A title may hold a summary after its first CR LF; it is written as several lines.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/catalogue.h"
#include "platform/reports.h"
#include "platform/status.h"

namespace periscans {

inline constexpr char kFavoritesFileName[] = "SelFold.dat";

struct FavoritesItem {
  std::string title;  // first line the title; text after the first CR LF the summary
  std::string link;   // complete path or URL, opened as it is
  int32_t state = Plain;
  Rect rect;  // where the article view last drew the title; never stored
};

struct FavoritesSection {
  std::string name;
  std::vector<FavoritesItem> items;
};

// The message (UTF-8) that tells the user why the favourites could not be written to `path`
// (made absolute): the file, the reason (`failure`'s message) and that the old file stays whole.
std::string FavoritesSaveFailedText(const std::string& path, const Status& failure);

class FavoritesStore {
 public:
  std::vector<FavoritesSection> sections;

  int sectionCount() const { return static_cast<int>(sections.size()); }

  // What Load does when the file does not exist.
  enum class MissingFile {
    kCreate,  // create it empty (never truncating an existing one), as the program does at start
    kLeave,   // touch nothing: for readers such as periscans-cli
  };

  // Replaces the store with the contents of `path`, all or nothing. A missing file gives an empty
  // store (and is created empty with kCreate); a file shorter than 4 bytes gives an empty store.
  // Corrupt, with the store left empty and the file counted as unreadable, for a negative count,
  // counts the file's size cannot hold, or a file that ends before everything its counts promise
  // (every line, the last link's line end included); IOError, likewise, when it cannot be read.
  // Bytes after the last item are ignored. Nothing is allocated from a count before it is checked
  // against the file's size.
  Status Load(const std::string& path, MissingFile missing = MissingFile::kCreate);

  // Load as the program does at start. A file that is there but damaged (Corrupt) is first kept
  // under the first free name of `path`.bad, .bad.1, ... and `reporter` tells the user once, in
  // Russian, which file it was and where the copy is; the next Save may then replace the file,
  // even with an empty store, so that the damage is not met again at every start. When no copy
  // can be made, nothing is reported and the file is left to Save's own safeguard.
  Status LoadReportingDamage(const std::string& path, MessageReporter& reporter);

  // Fills the store from the bytes of a file, with the rules of Load (no file access).
  Status Parse(std::string_view bytes);

  // Writes this store's changes since the last Load or Save into the file, so that another
  // program window working on the same file loses nothing. A store that changed nothing never
  // writes (except to replace a damaged file reported by LoadReportingDamage). Otherwise, under
  // the file's lock (FileLock), the file is read again and this store's additions and deletions
  // are applied to what it holds now: sections found by name, items by title; an added item whose
  // title its section already holds is not added twice; a section left without items goes; new
  // sections and items go to the end. A file that cannot be read then takes this store as it is.
  // The result is written atomically (temporary file, fsync, rename): on any failure the old file
  // stays whole and the error is returned (its message names the file and the reason). Never
  // replaces a file that cannot be read without first keeping a copy of it under the first free
  // name of `path`.bad, .bad.1, ... (when that copy cannot be made, nothing is written and IOError
  // returned). Deleting the last favourite writes an empty store (S = 0). The store is kept as it
  // is; its changes count from here on.
  Status Save(const std::string& path);

  // True when the store differs from what the last Load read or the last Save wrote.
  bool modified() const;

  // The bytes Save writes for the current store. An item with an empty title (which the editing
  // operations never make, but a file may hold) is written so that it reads back empty.
  std::string Serialize() const;

  // True when the last Load found the file unreadable (corrupt or I/O error).
  bool loadFailed() const { return loadFailed_; }

 private:
  bool loadFailed_ = false;
  bool copyKept_ = false;  // the unreadable file of the last Load has a copy already
  // The sections as the last Load read them or the last Save wrote them: Save tells this store's
  // own changes from them.
  std::vector<FavoritesSection> baseline_;
};

}  // namespace periscans
