#pragma once
// The text index of a working directory: for each article file in the state it was indexed in, a
// summary of the three-byte sequences (trigrams) of the text the full-text scanner matches in it
// (core/text_scanner.h: lines with their tags cut out as the line treatment leaves them,
// lower-cased in Windows-1251). It is a pre-filter only: it can tell that a phrase is not in a
// file, never that it is, so a search with it reads every file that may hold the phrase and lets
// the scanner decide, and finds exactly what the search without it finds.
//
// Each file is recorded with its stamp (platform/fs.h FileStamp: device, inode, size,
// modification and change times); a file whose stamp differs from its record, or that has none,
// is scanned as without the index. A file modified shortly before it was indexed is not
// recorded (its next change could keep the same times).
//
// The index of a working directory is one file in the user's cache folder (TextIndexPath). It is
// written whole, to a temporary file renamed over the old one, by one writer at a time (a lock
// file beside it, taken without waiting); readers take no lock and never wait. Everything read
// from it is checked (magic, version, the working directory it was made for, counts, bounds,
// checksums) and an index that fails is ignored, never trusted.
//
// Storage: a table of file records sorted by identity, then one signature per file: a bit array
// of kSignatureBitsPerTrigram bits per distinct trigram of the file (rounded up to whole 64-bit
// words, at most kSignatureShare of the file's bytes), each trigram setting one bit chosen by a
// hash, with a checksum of its own. A phrase rules a file out when one of its trigrams' bits is
// clear: with about half the bits set, a phrase of n bytes whose trigrams a file lacks passes it
// with a chance of about 2^-(n-2).
// (SQLite's FTS5 with its trigram tokenizer was measured against this and left: with positions
// it is larger than the articles, without them it cannot match phrases, and it builds at a
// fraction of the speed.)
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/catalogue.h"
#include "core/match_text.h"
#include "platform/cache_folder.h"
#include "platform/fs.h"

namespace periscans {

// Phrases shorter than this (bytes) hold no trigram: a search for them reads every file.
inline constexpr size_t kIndexedPhraseMin = 3;

// Signature bits per distinct trigram of a file (see above): the index's size against how many
// files a phrase that is not in them still lets through.
inline constexpr double kSignatureBitsPerTrigram = 1.5;
// The most a signature takes of its file's bytes (more trigrams then share the bits it has).
inline constexpr double kSignatureShare = 0.1;

// The index file of the working directory whose real path (RealFolderPath) is `realDir`, in
// `cache`: "<cache>/text-index-<16 hex digits>.bin", the digits a hash of `realDir`, so that one
// working directory has one file whatever it is called by. Deleting the file (or the whole cache
// folder) is always safe: the next build makes it again.
std::string TextIndexPath(const CacheFolder& cache, const std::string& realDir);

// The index file of the working directory `dir` (Windows-1251, resolved like every path handed
// to the file-system layer; for a catalogue, PatternDirectory(cat.pattern)) and the real path it
// is made for. Both empty when `dir` is no folder.
struct TextIndexFile {
  std::string path;
  std::string realDir;
};
TextIndexFile TextIndexFileOf(const CacheFolder& cache, const std::string& dir);

// A loaded index. Any thread may use it at once: the signatures are read from the index file,
// which stays open while the object lives, each alone when first needed, and a block at a time,
// kept, once a block has been asked about often enough.
class TextIndex {
 public:
  // A phrase prepared for look-ups: the hashes of its trigrams (lower-cased, for either case
  // option, as lower-case text holds every phrase its original case holds).
  struct Probe {
    std::vector<uint32_t> hashes;
    bool usable() const { return !hashes.empty(); }
  };
  // Empty (not usable) for phrases shorter than kIndexedPhraseMin.
  static Probe MakeProbe(const SearchQuery& query);

  enum class Verdict {
    kNotIndexed,  // no record with this stamp (new, changed, renamed file) or a damaged signature
    kAbsent,      // the file in this state cannot hold the phrase
    kCandidate,   // it may: scan it
  };
  // What the index says of the file whose current stamp is `stamp`. Never throws; a signature
  // that cannot be read or fails its checksum gives kNotIndexed.
  Verdict Check(const FileStamp& stamp, const Probe& probe) const;

  size_t fileCount() const { return recordCount_; }

  // The signature recorded for the file whose stamp is `stamp`, for a builder that keeps the
  // records of unchanged files and writes them out as they are: its words, in memory this object
  // keeps while it lives (the blocks it lies in are read whole, waiting for a read another thread
  // has begun). Words null when there is no such record, it cannot be read or it fails its
  // checksum.
  struct Signature {
    const uint64_t* words = nullptr;
    uint32_t count = 0;
    uint32_t checksum = 0;
    size_t record = 0;  // the index of its record: records are in (device, inode) order
  };
  Signature KeptSignature(const FileStamp& stamp) const;

  struct Record {
    FileStamp stamp;
    uint64_t offset = 0;  // of the signature in the index file, in bytes
    uint32_t words = 0;   // 64-bit words of the signature
    uint32_t checksum = 0;
    size_t index = 0;  // of the record in the table, which is in (device, inode) order
  };

  TextIndex(const TextIndex&) = delete;
  TextIndex& operator=(const TextIndex&) = delete;
  ~TextIndex();

 private:
  friend std::shared_ptr<const TextIndex> LoadTextIndex(const std::string& path, const std::string& realDir,
                                                        std::string* reason);
  TextIndex() = default;
  Record RecordAt(size_t k) const;
  // The record of the file whose stamp is `stamp`: its identity looked for, the rest compared.
  std::optional<Record> Find(const FileStamp& stamp) const;
  // The words of `record`'s signature: in the blocks of the file it lies in when those have been
  // read whole, else read alone into `scratch`. A block is read whole by the first thread to ask
  // about it once it has been asked about often enough (the signatures of files of one folder lie
  // near each other), and then kept; no thread ever waits for another's read. With `whole`, the
  // blocks are always read (waiting for a read another thread has begun) and `scratch` is not
  // used. Null when they cannot be read.
  const uint64_t* Words(const Record& record, std::vector<uint64_t>* scratch, bool whole = false) const;
  // Whether block `k` is read (reading it when asked often enough, or always with `whole`).
  bool BlockReady(uint64_t k, bool whole) const;

  struct Block {
    enum State : int { kEmpty, kReading, kReady, kFailed };
    std::atomic<int> state{kEmpty};
    std::atomic<uint32_t> asked{0};  // signatures read alone from it
  };

  std::unique_ptr<RandomAccessFile> file_;
  // The path and record table as read from the file: `recordCount_` records of the file's
  // layout at `records_`, sorted by (device, inode), no two alike.
  std::shared_ptr<char> table_;
  const char* records_ = nullptr;
  size_t recordCount_ = 0;
  uint64_t signaturesAt_ = 0;
  uint64_t signatureWords_ = 0;
  std::unique_ptr<Block[]> blocks_;
  // Room for every signature word at its place in the file, taken at once and given pages as
  // blocks are read into it; a block's words are written before its state turns kReady, and
  // read only after.
  std::shared_ptr<uint64_t> words_;
};

// The checksum the index file's parts carry (header and path: seeded with the checksum of the
// header's first 40 bytes; record table: seed 0): 64 bits that catch truncation, zeroing and
// stray writes, not forgery. For tests and tools that make index files by hand.
uint64_t TextIndexChecksum(const void* data, size_t n, uint64_t seed = 0);

// The reason LoadTextIndex gives for an index file that does not exist (nothing to tell).
inline constexpr char kNoTextIndexYet[] = "no text index yet";

// Loads the index file `path` made for the working directory `realDir`. Returns null, with a
// one-line reason (English, for a status line or stderr, e.g. "no text index yet", "the text
// index is damaged", "the text index was made by another version"), when it is missing, of
// another format version, made for another folder, truncated, zeroed, foreign or otherwise
// damaged. Reads only the header and the record table; never waits on a lock (a builder
// replaces the file whole), never throws.
std::shared_ptr<const TextIndex> LoadTextIndex(const std::string& path, const std::string& realDir,
                                               std::string* reason);

// How far a build has come: files and bytes of article text done, of the total known so far (a
// build fed several catalogues in turn knows each one's files when it begins it).
struct TextIndexProgress {
  uint64_t filesDone = 0;
  uint64_t filesTotal = 0;
  uint64_t bytesDone = 0;
  uint64_t bytesTotal = 0;
};
using TextIndexProgressFn = std::function<void(const TextIndexProgress&)>;

// The outcome of a build or update.
struct TextIndexResult {
  enum class Code {
    kOk,
    kLocked,     // another process (or another builder of this one) is writing this index
    kCancelled,  // the cancel flag was set: nothing written, the old index left as it was
    kIOError,    // the cache folder or the index file could not be made or written
  };
  Code code = Code::kOk;
  std::string message;           // one line when not kOk
  uint64_t filesRead = 0;        // indexed from their bytes now
  uint64_t filesKept = 0;        // unchanged since the last build: their records kept, not read
  uint64_t filesUnrecorded = 0;  // unreadable, or modified too shortly before they were read
  uint64_t bytesRead = 0;
  bool ok() const { return code == Code::kOk; }
};

// Builds or updates one index file. Meant for a worker thread; one object is used by one thread
// (it may start helper threads of its own, all ended before each call returns). The catalogues
// it is given must not change while it reads them.
class TextIndexBuilder {
 public:
  // Creates the cache folder when missing and takes the index's lock without waiting, then reads
  // the index there is (when valid) to keep the records of unchanged files. `result()` tells
  // kLocked or kIOError when the builder cannot go on; then Add and Finish do nothing.
  TextIndexBuilder(std::string path, std::string realDir);
  ~TextIndexBuilder();
  TextIndexBuilder(const TextIndexBuilder&) = delete;
  TextIndexBuilder& operator=(const TextIndexBuilder&) = delete;

  // Adds the article files of every issue of `cat` (found as the full-text search finds them;
  // each file once, however many links name it): a file whose stamp matches the old index's
  // record keeps it, any other is read and indexed. `cancel` is read between files; `progress`
  // (optional) is called on this thread every few files and at the end. False when cancelled.
  // `threads` (0: one per processor) read and index files at once.
  bool Add(const Catalogue& cat, const std::atomic<bool>& cancel, const TextIndexProgressFn& progress = {},
           int threads = 1);

  // Writes the index of the files added (those of the old index that were not added are
  // dropped) atomically, and releases the lock. Returns the outcome of the whole build.
  TextIndexResult Finish(const std::atomic<bool>& cancel);

  const TextIndexResult& result() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// A build or update of the index of `cat` in one call (TextIndexBuilder, Add, Finish).
TextIndexResult BuildTextIndex(const Catalogue& cat, const std::string& path, const std::string& realDir,
                               const std::atomic<bool>& cancel, const TextIndexProgressFn& progress = {},
                               int threads = 1);

}  // namespace periscans
