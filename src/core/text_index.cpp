#include "core/text_index.h"

#include <algorithm>
#include <array>
#include <bit>
#include <chrono>
#include <cmath>
#include <cstring>
#include <mutex>
#include <new>
#include <optional>
#include <set>
#include <span>
#include <thread>
#include <utility>

#include "core/article_files.h"
#include "core/line_treatment.h"
#include "core/links.h"
#include "core/text.h"
#include "platform/file_lock.h"
#include "platform/memory.h"

namespace periscans {
namespace {

// The file's layout, every number little-endian:
//   header (kHeaderSize bytes): magic, version, length of the working directory's path, number of
//     records, number of signature words, checksum of the record table, checksum of the header's
//     first 40 bytes and the path;
//   the path, padded with zeros to a multiple of 8;
//   the records (kRecordSize bytes each), sorted by (device, inode): device, inode, size,
//     modification and change times, first signature word, number of words, signature checksum;
//   the signatures, 64-bit words.
constexpr char kMagic[8] = {'P', 'e', 'r', 'i', 'T', 'x', 'I', 'x'};
// The signatures' words are kept in the host's byte order (see Finish): a file made on a host of
// the other order reads as another version.
constexpr uint32_t kVersion = std::endian::native == std::endian::little ? 1 : 0x80000001;
constexpr size_t kHeaderSize = 48;
constexpr size_t kRecordSize = 56;
constexpr size_t kMaxDirLength = 1 << 16;
// Signatures are read 256 KiB at a time, once this many of a block's have been read alone.
constexpr uint64_t kBlockWords = 32768;
constexpr uint32_t kAloneBeforeBlock = 64;
// A file of kMaxReadFileSize bytes has fewer trigrams than bytes.
const uint64_t kMaxSignatureWords =
    static_cast<uint64_t>(std::ceil(static_cast<double>(kMaxReadFileSize) * kSignatureBitsPerTrigram / 64)) +
    1;
// A file whose modification time is this close to the moment it was read may change again
// within the same tick of the file system's clock (two seconds on FAT and some network shares):
// it is not recorded, and is read by every search until a later build records it.
constexpr int64_t kRacyNs = int64_t{2} * 1000 * 1000 * 1000;

void Put32(char* p, uint32_t v) {
  if constexpr (std::endian::native == std::endian::big) {
    v = __builtin_bswap32(v);
  }
  std::memcpy(p, &v, sizeof v);
}
void Put64(char* p, uint64_t v) {
  if constexpr (std::endian::native == std::endian::big) {
    v = __builtin_bswap64(v);
  }
  std::memcpy(p, &v, sizeof v);
}
// The table's numbers are read a record at a time as a search looks for one: a load each.
uint32_t Get32(const char* p) {
  uint32_t v = 0;
  std::memcpy(&v, p, sizeof v);
  if constexpr (std::endian::native == std::endian::big) {
    v = __builtin_bswap32(v);
  }
  return v;
}
uint64_t Get64(const char* p) {
  uint64_t v = 0;
  std::memcpy(&v, p, sizeof v);
  if constexpr (std::endian::native == std::endian::big) {
    v = __builtin_bswap64(v);
  }
  return v;
}

// A 64-bit checksum: catches truncation, zeroing and stray writes (not forgery).
uint64_t Checksum(const void* data, size_t n, uint64_t seed = 0) {
  constexpr uint64_t kMul1 = 0x9E3779B97F4A7C15ULL;
  constexpr uint64_t kMul2 = 0xC2B2AE3D27D4EB4FULL;
  const auto* p = static_cast<const unsigned char*>(data);
  uint64_t h = seed ^ (n * kMul1);
  size_t k = 0;
  for (; k + 8 <= n; k += 8) {
    uint64_t w = 0;
    std::memcpy(&w, p + k, 8);
    h ^= w * kMul2;
    h = ((h << 31) | (h >> 33)) * kMul1;
  }
  uint64_t tail = 0;
  for (size_t q = n; q > k; --q) {
    tail = (tail << 8) | p[q - 1];
  }
  h ^= tail * kMul2;
  h ^= h >> 29;
  h *= kMul1;
  h ^= h >> 32;
  return h;
}

// `bytes` rounded up to whole large pages (at least one).
size_t LargePieces(size_t bytes) {
  return std::max<size_t>(1, (bytes + kLargeBlockSize - 1) / kLargeBlockSize) * kLargeBlockSize;
}

uint32_t SignatureChecksum(const uint64_t* words, size_t n) {
  return static_cast<uint32_t>(Checksum(words, n * sizeof(uint64_t)));
}

uint32_t TrigramHash(uint32_t code) {
  return static_cast<uint32_t>((uint64_t{code} * 0x9E3779B97F4A7C15ULL) >> 32);
}

// The bit of a signature of `bits` bits that trigram hash `h` sets.
uint64_t BitOf(uint32_t h, uint64_t bits) {
  return (uint64_t{h} * bits) >> 32;
}

std::array<unsigned char, 256> MakeFold() {
  std::array<unsigned char, 256> t{};
  for (int c = 0; c < 256; ++c) {
    t[c] = LowerCp1251(static_cast<unsigned char>(c));
  }
  return t;
}
const std::array<unsigned char, 256> kFold = MakeFold();

bool IdentityLess(const FileStamp& a, const FileStamp& b) {
  return a.device != b.device ? a.device < b.device : a.inode < b.inode;
}

int64_t NowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

std::string Hex16(uint64_t v) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out(16, '0');
  for (int k = 15; k >= 0; --k) {
    out[static_cast<size_t>(k)] = kDigits[v & 0xF];
    v >>= 4;
  }
  return out;
}

std::string FolderOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? std::string(".")
         : slash == 0               ? std::string("/")
                                    : path.substr(0, slash);
}

// Per-thread space for making signatures, reused from file to file.
class SignatureMaker {
 public:
  SignatureMaker() : seen_(size_t{1} << 18) {}

  // The signature of the text the scanner matches in `bytes`: its kept lines (StripTags), each
  // trigram lower-cased; trigrams never span the end of a kept line.
  void Make(const char* bytes, size_t size, std::vector<uint64_t>* words, uint32_t* checksum) {
    if (text_.size() < size + kStripSlack) {
      text_.resize(size + kStripSlack);
    }
    TagStripState st;
    StripTags(bytes, bytes + size, text_.data(), st);
    st.EndLine(text_.data());
    const size_t kept = st.lineStart;
    codes_.clear();
    uint32_t code = 0;
    size_t run = 0;
    for (size_t i = 0; i < kept; ++i) {
      const auto c = static_cast<unsigned char>(text_[i]);
      if (c == '\n') {
        run = 0;
        continue;
      }
      code = ((code << 8) | kFold[c]) & 0xFFFFFF;
      if (++run >= 3) {
        uint64_t& w = seen_[code >> 6];
        const uint64_t bit = uint64_t{1} << (code & 63);
        if ((w & bit) == 0) {
          w |= bit;
          codes_.push_back(code);
        }
      }
    }
    // A text of many distinct trigrams (few repeats, as in tables of numbers) fills its bits more:
    // the signature stays within its share of the file's bytes.
    const auto wanted = static_cast<uint64_t>(
        std::min(std::ceil(static_cast<double>(codes_.size()) * kSignatureBitsPerTrigram),
                 8 * kSignatureShare * static_cast<double>(size)));
    const uint64_t n = std::max<uint64_t>(1, (wanted + 63) / 64);
    words->assign(n, 0);
    const uint64_t bits = n * 64;
    for (const uint32_t c : codes_) {
      const uint64_t b = BitOf(TrigramHash(c), bits);
      (*words)[b >> 6] |= uint64_t{1} << (b & 63);
      seen_[c >> 6] = 0;
    }
    *checksum = SignatureChecksum(words->data(), words->size());
  }

 private:
  std::vector<uint64_t> seen_;  // one bit per trigram code
  std::vector<char> text_;
  std::vector<uint32_t> codes_;
};

}  // namespace

uint64_t TextIndexChecksum(const void* data, size_t n, uint64_t seed) {
  return Checksum(data, n, seed);
}

std::string TextIndexPath(const CacheFolder& cache, const std::string& realDir) {
  return cache.NativePath() + "/text-index-" + Hex16(Checksum(realDir.data(), realDir.size())) + ".bin";
}

TextIndexFile TextIndexFileOf(const CacheFolder& cache, const std::string& dir) {
  TextIndexFile file;
  file.realDir = RealFolderPath(dir);
  if (!file.realDir.empty()) {
    file.path = TextIndexPath(cache, file.realDir);
  }
  return file;
}

// ---- Reading ----

TextIndex::Probe TextIndex::MakeProbe(const SearchQuery& query) {
  Probe probe;
  const std::string& p = query.phrase;
  if (p.size() < kIndexedPhraseMin) {
    return probe;
  }
  std::set<uint32_t> codes;
  for (size_t i = 0; i + 3 <= p.size(); ++i) {
    codes.insert((uint32_t{kFold[static_cast<unsigned char>(p[i])]} << 16) |
                 (uint32_t{kFold[static_cast<unsigned char>(p[i + 1])]} << 8) |
                 kFold[static_cast<unsigned char>(p[i + 2])]);
  }
  for (const uint32_t c : codes) {
    probe.hashes.push_back(TrigramHash(c));
  }
  return probe;
}

TextIndex::Record TextIndex::RecordAt(size_t k) const {
  const char* r = records_ + k * kRecordSize;
  Record rec;
  rec.stamp.device = Get64(r);
  rec.stamp.inode = Get64(r + 8);
  rec.stamp.size = Get64(r + 16);
  rec.stamp.mtimeNs = static_cast<int64_t>(Get64(r + 24));
  rec.stamp.ctimeNs = static_cast<int64_t>(Get64(r + 32));
  rec.offset = signaturesAt_ + Get64(r + 40) * 8;
  rec.words = Get32(r + 48);
  rec.checksum = Get32(r + 52);
  rec.index = k;
  return rec;
}

std::optional<TextIndex::Record> TextIndex::Find(const FileStamp& stamp) const {
  // The first record whose identity is not below the stamp's.
  size_t low = 0;
  size_t count = recordCount_;
  while (count > 0) {
    const size_t half = count / 2;
    const char* r = records_ + (low + half) * kRecordSize;
    const uint64_t device = Get64(r);
    if (device < stamp.device || (device == stamp.device && Get64(r + 8) < stamp.inode)) {
      low += half + 1;
      count -= half + 1;
    } else {
      count = half;
    }
  }
  if (low == recordCount_) {
    return std::nullopt;
  }
  Record record = RecordAt(low);
  if (!(record.stamp == stamp)) {
    return std::nullopt;
  }
  return record;
}

bool TextIndex::BlockReady(uint64_t k, bool whole) const {
  Block& b = blocks_[k];
  int state = b.state.load(std::memory_order_acquire);
  // A search that asks about few files (a phrase found nearly everywhere gives the index up
  // after a trial) reads their signatures alone: reading whole blocks for them, while every
  // thread reads article files too, costs more than it saves.
  if (state == Block::kEmpty &&
      (whole || b.asked.fetch_add(1, std::memory_order_relaxed) + 1 >= kAloneBeforeBlock) &&
      b.state.compare_exchange_strong(state, Block::kReading, std::memory_order_acquire)) {
    const uint64_t begin = k * kBlockWords;
    const uint64_t n = std::min(kBlockWords, signatureWords_ - begin);
    state = file_->ReadAt(signaturesAt_ + begin * 8, words_.get() + begin, n * sizeof(uint64_t))
                ? Block::kReady
                : Block::kFailed;
    b.state.store(state, std::memory_order_release);
    b.state.notify_all();
  }
  while (whole && state == Block::kReading) {
    b.state.wait(Block::kReading, std::memory_order_acquire);
    state = b.state.load(std::memory_order_acquire);
  }
  return state == Block::kReady;
}

const uint64_t* TextIndex::Words(const Record& record, std::vector<uint64_t>* scratch, bool whole) const {
  // The blocks hold the words at their places in the file: a signature over two is whole in them.
  const uint64_t first = (record.offset - signaturesAt_) / 8;
  bool ready = true;
  for (uint64_t k = first / kBlockWords; ready && k <= (first + record.words - 1) / kBlockWords; ++k) {
    ready = BlockReady(k, whole);
  }
  if (ready) {
    return words_.get() + first;
  }
  if (whole) {
    return nullptr;
  }
  scratch->resize(record.words);
  return file_->ReadAt(record.offset, scratch->data(), record.words * sizeof(uint64_t)) ? scratch->data()
                                                                                        : nullptr;
}

TextIndex::Verdict TextIndex::Check(const FileStamp& stamp, const Probe& probe) const {
  const std::optional<Record> record = Find(stamp);
  if (!record) {
    return Verdict::kNotIndexed;
  }
  thread_local std::vector<uint64_t> scratch;
  const uint64_t* words = Words(*record, &scratch);
  if (words == nullptr) {
    return Verdict::kNotIndexed;
  }
  const uint64_t bits = uint64_t{record->words} * 64;
  for (const uint32_t h : probe.hashes) {
    const uint64_t b = BitOf(h, bits);
    if (((words[b >> 6] >> (b & 63)) & 1) == 0) {
      // Only a signature that is what was written may keep a file from being read.
      return SignatureChecksum(words, record->words) == record->checksum ? Verdict::kAbsent
                                                                         : Verdict::kNotIndexed;
    }
  }
  return Verdict::kCandidate;
}

TextIndex::Signature TextIndex::KeptSignature(const FileStamp& stamp) const {
  const std::optional<Record> record = Find(stamp);
  if (!record) {
    return {};
  }
  const uint64_t* words = Words(*record, nullptr, true);
  if (words == nullptr || SignatureChecksum(words, record->words) != record->checksum) {
    return {};
  }
  return {words, record->words, record->checksum, record->index};
}

TextIndex::~TextIndex() = default;

std::shared_ptr<const TextIndex> LoadTextIndex(const std::string& path, const std::string& realDir,
                                               std::string* reason) {
  // A record table too large for the memory there is leaves the search without the index.
  try {
    const std::string damaged = "the text index is damaged";
    Status status;
    std::unique_ptr<RandomAccessFile> file = RandomAccessFile::Open(path, &status);
    if (file == nullptr) {
      *reason =
          status.IsNotFound() ? "no text index yet" : "the text index cannot be read: " + status.message();
      return nullptr;
    }
    const uint64_t size = file->size();
    std::array<char, kHeaderSize> header{};
    if (size < kHeaderSize || !file->ReadAt(0, header.data(), kHeaderSize)) {
      *reason = damaged + " (truncated)";
      return nullptr;
    }
    if (std::memcmp(header.data(), kMagic, sizeof kMagic) != 0) {
      const bool zeroed = std::all_of(header.begin(), header.end(), [](char c) { return c == 0; });
      *reason = damaged + (zeroed ? " (zeroed)" : " (not a text index)");
      return nullptr;
    }
    if (Get32(header.data() + 8) != kVersion) {
      *reason = "the text index was made by another version of the program";
      return nullptr;
    }
    const uint64_t dirLength = Get32(header.data() + 12);
    const uint64_t recordCount = Get64(header.data() + 16);
    const uint64_t signatureWords = Get64(header.data() + 24);
    const uint64_t recordsChecksum = Get64(header.data() + 32);
    const uint64_t headerChecksum = Get64(header.data() + 40);
    // Every count is bounded by the file's size before any product is taken.
    if (dirLength > kMaxDirLength || recordCount > size / kRecordSize || signatureWords > size / 8) {
      *reason = damaged + " (impossible counts)";
      return nullptr;
    }
    const uint64_t recordsAt = kHeaderSize + ((dirLength + 7) / 8) * 8;
    const uint64_t signaturesAt = recordsAt + recordCount * kRecordSize;
    if (signaturesAt + signatureWords * 8 != size) {
      *reason = damaged + (signaturesAt + signatureWords * 8 > size ? " (truncated)" : " (wrong size)");
      return nullptr;
    }
    // Taken in large pieces (platform/memory.h): the table is read while the search's first
    // contents pages are, and a fault for each of its pages held those threads up.
    const auto tableSize = static_cast<size_t>(signaturesAt - kHeaderSize);
    const LargeBlock block = MapLargeBlock(LargePieces(tableSize));
    if (block.data == nullptr) {
      throw std::bad_alloc();
    }
    std::shared_ptr<char> table(block.data, reinterpret_cast<char*>(block.data.get()));
    if (!file->ReadAt(kHeaderSize, table.get(), tableSize)) {
      *reason = damaged + " (truncated)";
      return nullptr;
    }
    const std::string_view dir(table.get(), static_cast<size_t>(dirLength));
    const std::string_view padding(table.get() + dirLength,
                                   static_cast<size_t>(recordsAt - kHeaderSize - dirLength));
    if (padding.find_first_not_of('\0') != std::string_view::npos) {
      *reason = damaged + " (bad padding)";
      return nullptr;
    }
    if (Checksum(dir.data(), dir.size(), Checksum(header.data(), 40)) != headerChecksum) {
      *reason = damaged + " (bad checksum)";
      return nullptr;
    }
    if (dir != realDir) {
      *reason = "the text index was made for another folder";
      return nullptr;
    }
    const char* records = table.get() + (recordsAt - kHeaderSize);
    if (Checksum(records, static_cast<size_t>(recordCount * kRecordSize)) != recordsChecksum) {
      *reason = damaged + " (bad checksum)";
      return nullptr;
    }
    // The records are used where they were read; each is checked here once.
    uint64_t lastDevice = 0;
    uint64_t lastInode = 0;
    for (uint64_t k = 0; k < recordCount; ++k) {
      const char* r = records + k * kRecordSize;
      const uint64_t device = Get64(r);
      const uint64_t inode = Get64(r + 8);
      const uint64_t first = Get64(r + 40);
      const uint32_t words = Get32(r + 48);
      if (words == 0 || words > kMaxSignatureWords || first > signatureWords ||
          words > signatureWords - first ||
          (k > 0 && !(lastDevice < device || (lastDevice == device && lastInode < inode)))) {
        *reason = damaged + " (bad record)";
        return nullptr;
      }
      lastDevice = device;
      lastInode = inode;
    }
    std::shared_ptr<TextIndex> index(new TextIndex());
    index->table_ = std::move(table);
    index->records_ = records;
    index->recordCount_ = static_cast<size_t>(recordCount);
    index->file_ = std::move(file);
    index->signaturesAt_ = signaturesAt;
    index->signatureWords_ = signatureWords;
    index->blocks_ = std::make_unique<TextIndex::Block[]>(
        static_cast<size_t>((signatureWords + kBlockWords - 1) / kBlockWords));
    const LargeBlock words = MapLargeBlock(LargePieces(static_cast<size_t>(signatureWords * 8)));
    if (words.data == nullptr) {
      throw std::bad_alloc();
    }
    index->words_ = std::shared_ptr<uint64_t>(words.data, reinterpret_cast<uint64_t*>(words.data.get()));
    reason->clear();
    return index;
  } catch (const std::bad_alloc&) {
    *reason = "the text index cannot be read: out of memory";
    return nullptr;
  }
}

// ---- Building ----

namespace {

// A file's record to be written: its signature either kept from the old index (`kept`, in memory
// the old index holds) or made now (`made`).
struct Entry {
  FileStamp stamp;
  const uint64_t* kept = nullptr;
  std::vector<uint64_t> made;
  uint32_t words = 0;
  uint32_t checksum = 0;
  bool stamped = false;  // of a file looked at before it was read (Task::stamped)
  bool dropped = false;  // a file another entry records already
  size_t oldRecord = 0;  // with `kept`: the index of its record in the old index
  const uint64_t* data() const { return kept != nullptr ? kept : made.data(); }
};

struct Identity {
  uint64_t device = 0;
  uint64_t inode = 0;
  auto operator<=>(const Identity&) const = default;
};
Identity IdentityOf(const FileStamp& stamp) {
  return {stamp.device, stamp.inode};
}
// A set of identities (open addressing, linear probing): a build adds a whole catalogue's at
// once, and a search tree's allocation per file cost more than the look at the file.
class IdentitySet {
 public:
  bool Contains(const Identity& id) const {
    if (used_.empty()) {
      return false;
    }
    for (size_t k = Slot(id);; k = (k + 1) & (used_.size() - 1)) {
      if (used_[k] == 0) {
        return false;
      }
      if (slots_[k] == id) {
        return true;
      }
    }
  }
  // True when `id` was not in the set (and now is).
  bool Insert(const Identity& id) {
    if (2 * (count_ + 1) > used_.size()) {
      Grow();
    }
    for (size_t k = Slot(id);; k = (k + 1) & (used_.size() - 1)) {
      if (used_[k] == 0) {
        used_[k] = 1;
        slots_[k] = id;
        ++count_;
        return true;
      }
      if (slots_[k] == id) {
        return false;
      }
    }
  }

 private:
  size_t Slot(const Identity& id) const {
    const uint64_t h = (id.inode * 0x9E3779B97F4A7C15ULL) ^ (id.device * 0xC2B2AE3D27D4EB4FULL);
    return static_cast<size_t>(h ^ (h >> 29)) & (used_.size() - 1);
  }
  void Grow() {
    std::vector<Identity> slots = std::move(slots_);
    std::vector<uint8_t> used = std::move(used_);
    const size_t size = std::max<size_t>(1024, 2 * used.size());
    slots_.assign(size, Identity{});
    used_.assign(size, 0);
    count_ = 0;
    for (size_t k = 0; k < used.size(); ++k) {
      if (used[k] != 0) {
        Insert(slots[k]);
      }
    }
  }

  std::vector<Identity> slots_;
  std::vector<uint8_t> used_;  // a power of two of them, or none
  size_t count_ = 0;
};

// One article file of one issue to index.
struct Task {
  int slot = 0;
  bool stamped = false;    // `stamp` is that of the file below the issue folder (Stat)
  bool duplicate = false;  // a file an earlier link names too: not indexed twice
  FileStamp stamp;
};

// Runs fn(k, t) for k in [0, count) on `threads` threads (the caller's among them), t telling
// which of them (0 the caller's), the caller calling `tick` after each item of its own.
template <typename Fn, typename Tick>
void Parallel(int count, int threads, const Fn& fn, const Tick& tick) {
  std::atomic<int> next{0};
  auto work = [&](int thread) {
    for (int k = next.fetch_add(1); k < count; k = next.fetch_add(1)) {
      fn(k, thread);
      if (thread == 0) {
        tick();
      }
    }
  };
  std::vector<std::jthread> helpers;
  for (int t = 1; t < threads; ++t) {
    helpers.emplace_back([&work, t] { work(t); });
  }
  work(0);
}

// What a thread that makes signatures works in, kept from one call of Add to the next (its
// threads are new each time): two megabytes cleared for each would cost an update more than
// the few files it reads.
struct Workspace {
  SignatureMaker maker;
  std::vector<char> input;
};

// Looks at the files below one issue folder, holding open the folder below it that the last one
// was in (article files of an issue mostly share one), so that each look walks one name.
class FolderStats {
 public:
  explicit FolderStats(const DirectoryHandle& folder) : folder_(folder) {}

  bool Stat(const std::string& relative, FileStamp* stamp) {
    const size_t slash = relative.rfind('/');
    if (slash == std::string::npos) {
      return folder_.Stat(relative, stamp).ok();
    }
    const std::string_view dir(relative.data(), slash);
    if (!sub_ || subName_ != dir) {
      subName_.assign(dir);
      sub_.emplace(folder_, subName_);
    }
    return sub_->Stat(relative.substr(slash + 1), stamp).ok();
  }

 private:
  const DirectoryHandle& folder_;
  std::string subName_;
  std::optional<DirectoryHandle> sub_;
};

}  // namespace

struct TextIndexBuilder::State {
  std::string path;
  std::string realDir;
  std::unique_ptr<FileLock> lock;
  std::shared_ptr<const TextIndex> old;  // kept until the new file is written: entries point into it
  TextIndexResult result;
  // The entries, as the calls of Add made them (an issue's each), those marked dropped aside.
  std::vector<std::vector<Entry>> entries;
  IdentitySet identities;                              // of the entries
  std::vector<std::unique_ptr<Workspace>> workspaces;  // one per thread of Add, made when needed
};

TextIndexBuilder::TextIndexBuilder(std::string path, std::string realDir)
    : state_(std::make_unique<State>()) {
  State& s = *state_;
  s.path = std::move(path);
  s.realDir = std::move(realDir);
  const std::string folder = FolderOf(s.path);
  if (!MakeCacheFolder(folder)) {
    s.result.code = TextIndexResult::Code::kIOError;
    s.result.message = "cannot create the cache folder " + folder;
    return;
  }
  s.lock = std::make_unique<FileLock>(s.path, FileLock::NoWait{});
  if (!s.lock->held()) {
    s.result.code = s.lock->busy() ? TextIndexResult::Code::kLocked : TextIndexResult::Code::kIOError;
    s.result.message = s.lock->busy() ? "the text index is being built by another process"
                                      : "cannot write the text index: " + s.lock->status().message();
    s.lock.reset();
    return;
  }
  std::string reason;
  s.old = LoadTextIndex(s.path, s.realDir, &reason);
}

TextIndexBuilder::~TextIndexBuilder() = default;

const TextIndexResult& TextIndexBuilder::result() const {
  return state_->result;
}

bool TextIndexBuilder::Add(const Catalogue& cat, const std::atomic<bool>& cancel,
                           const TextIndexProgressFn& progress, int threads) {
  State& s = *state_;
  if (!s.result.ok()) {
    return s.result.code != TextIndexResult::Code::kCancelled;
  }
  if (threads <= 0) {
    threads = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  }
  const ListingCacheScope listings;
  const int count = SearchedIssueCount(cat);
  std::vector<std::string> folders(static_cast<size_t>(count));
  std::vector<std::vector<Task>> tasks(static_cast<size_t>(count));

  // First every file is looked at without being read, so that the totals are known and files
  // unchanged since the last build are kept as they are.
  Parallel(
      count, threads,
      [&](int i, int /*thread*/) {
        if (cancel.load(std::memory_order_relaxed)) {
          return;
        }
        const IssueRecord& issue = cat.issues[static_cast<size_t>(i)];
        const int visited = issue.WalkCount();
        std::optional<DirectoryHandle> handle;  // opened at the issue's first file
        std::optional<FolderStats> stats;
        for (int j = 0; j < visited; ++j) {
          const std::string_view link = issue.articles.Link(static_cast<size_t>(j));
          if (SkippedArticleLink(link)) {
            continue;
          }
          if (!handle) {
            folders[static_cast<size_t>(i)] = MapPath(cat.FolderPath(i));
            handle.emplace(folders[static_cast<size_t>(i)]);
            stats.emplace(*handle);
          }
          Task task;
          task.slot = j;
          if (const std::optional<std::string> relative =
                  PathBelowIssueFolder(LinkPathTail(cat.folderNames[static_cast<size_t>(i)], link))) {
            task.stamped = handle->valid() && stats->Stat(*relative, &task.stamp);
          }
          tasks[static_cast<size_t>(i)].push_back(task);
        }
      },
      [] {});
  if (cancel.load()) {
    s.result.code = TextIndexResult::Code::kCancelled;
    s.result.message = "the text index build was cancelled";
    return false;
  }

  // Each file once, however many links name it: the first link in catalogue order reads it, and
  // none that names a file an earlier catalogue added.
  IdentitySet planned;  // of this call's stamped files
  for (auto& list : tasks) {
    for (Task& t : list) {
      if (t.stamped) {
        const Identity id = IdentityOf(t.stamp);
        t.duplicate = s.identities.Contains(id) || !planned.Insert(id);
      }
    }
  }
  TextIndexProgress totals;
  for (auto& list : tasks) {
    std::erase_if(list, [](const Task& t) { return t.duplicate; });
    totals.filesTotal += list.size();
    for (const Task& t : list) {
      totals.bytesTotal += t.stamped ? t.stamp.size : 0;
    }
  }

  std::atomic<uint64_t> filesDone{0};
  std::atomic<uint64_t> bytesDone{0};
  std::atomic<uint64_t> filesRead{0};
  std::atomic<uint64_t> filesKept{0};
  std::atomic<uint64_t> filesUnrecorded{0};
  std::atomic<uint64_t> bytesRead{0};
  std::vector<std::vector<Entry>> made(static_cast<size_t>(count));
  if (s.workspaces.size() < static_cast<size_t>(threads)) {
    s.workspaces.resize(static_cast<size_t>(threads));
  }
  auto report = [&] {
    if (progress) {
      TextIndexProgress now = totals;
      now.filesDone = filesDone.load();
      now.bytesDone = std::min(bytesDone.load(), totals.bytesTotal);
      progress(now);
    }
  };
  Parallel(
      count, threads,
      [&](int i, int thread) {
        std::vector<Task>& list = tasks[static_cast<size_t>(i)];
        if (list.empty()) {
          return;
        }
        std::unique_ptr<Workspace>& space = s.workspaces[static_cast<size_t>(thread)];
        const std::string& folder = folders[static_cast<size_t>(i)];
        std::optional<DirectoryHandle> handle;  // opened at the first file read
        const IssueRecord& issue = cat.issues[static_cast<size_t>(i)];
        std::vector<Entry>& out = made[static_cast<size_t>(i)];
        out.reserve(list.size());
        for (const Task& t : list) {
          if (cancel.load(std::memory_order_relaxed)) {
            return;
          }
          Entry e;
          e.stamped = t.stamped;
          TextIndex::Signature kept;
          if (t.stamped && s.old != nullptr) {
            kept = s.old->KeptSignature(t.stamp);
          }
          if (kept.words != nullptr) {
            e.stamp = t.stamp;
            e.kept = kept.words;
            e.words = kept.count;
            e.checksum = kept.checksum;
            e.oldRecord = kept.record;
            out.push_back(std::move(e));
            filesKept.fetch_add(1, std::memory_order_relaxed);
          } else {
            if (!handle) {
              handle.emplace(folder);
            }
            if (space == nullptr) {
              space = std::make_unique<Workspace>();
            }
            std::vector<char>& input = space->input;
            size_t size = 0;
            const bool read = ReadArticle(cat, i, issue.articles.Link(static_cast<size_t>(t.slot)), folder,
                                          *handle, &input, &size, &e.stamp);
            // Recorded only when the file read is the one looked at (or one no stamp was taken
            // of), and its times leave no doubt that a later change will show.
            if (!read || (t.stamped && !(e.stamp == t.stamp)) || NowNs() - kRacyNs < e.stamp.mtimeNs) {
              filesUnrecorded.fetch_add(1, std::memory_order_relaxed);
            } else {
              space->maker.Make(input.data(), size, &e.made, &e.checksum);
              e.words = static_cast<uint32_t>(e.made.size());
              out.push_back(std::move(e));
              filesRead.fetch_add(1, std::memory_order_relaxed);
            }
            bytesRead.fetch_add(size, std::memory_order_relaxed);
            if (input.size() > (size_t{4} << 20)) {
              input.clear();
              input.shrink_to_fit();
            }
          }
          bytesDone.fetch_add(t.stamped ? t.stamp.size : 0, std::memory_order_relaxed);
          filesDone.fetch_add(1, std::memory_order_relaxed);
        }
      },
      report);
  if (cancel.load()) {
    s.result.code = TextIndexResult::Code::kCancelled;
    s.result.message = "the text index build was cancelled";
    return false;
  }
  // The stamped files are each one file already; a file reached by another route (no stamp
  // taken first) may be one of them, or reached twice: the first in catalogue order is kept.
  IdentitySet loose;
  for (auto& list : made) {
    for (Entry& e : list) {
      if (!e.stamped) {
        const Identity id = IdentityOf(e.stamp);
        e.dropped = planned.Contains(id) || s.identities.Contains(id) || !loose.Insert(id);
      }
    }
  }
  for (auto& list : made) {
    for (const Entry& e : list) {
      if (!e.dropped) {
        s.identities.Insert(IdentityOf(e.stamp));
      }
    }
    s.entries.push_back(std::move(list));
  }
  s.result.filesRead += filesRead.load();
  s.result.filesKept += filesKept.load();
  s.result.filesUnrecorded += filesUnrecorded.load();
  s.result.bytesRead += bytesRead.load();
  report();
  return true;
}

TextIndexResult TextIndexBuilder::Finish(const std::atomic<bool>& cancel) {
  State& s = *state_;
  if (!s.result.ok()) {
    return s.result;
  }
  if (cancel.load()) {
    s.result.code = TextIndexResult::Code::kCancelled;
    s.result.message = "the text index build was cancelled";
    s.lock.reset();
    return s.result;
  }
  // In (device, inode) order: the kept ones are in the order of their old records already, the
  // others are sorted and merged in.
  std::vector<const Entry*> kept(s.old != nullptr ? s.old->fileCount() : 0, nullptr);
  std::vector<const Entry*> fresh;
  for (const auto& list : s.entries) {
    for (const Entry& e : list) {
      if (e.dropped) {
        continue;
      }
      if (e.kept != nullptr) {
        kept[e.oldRecord] = &e;
      } else {
        fresh.push_back(&e);
      }
    }
  }
  std::sort(fresh.begin(), fresh.end(),
            [](const Entry* a, const Entry* b) { return IdentityLess(a->stamp, b->stamp); });
  std::erase(kept, nullptr);
  std::vector<const Entry*> entries;
  entries.reserve(kept.size() + fresh.size());
  std::merge(kept.begin(), kept.end(), fresh.begin(), fresh.end(), std::back_inserter(entries),
             [](const Entry* a, const Entry* b) { return IdentityLess(a->stamp, b->stamp); });
  kept = {};
  fresh = {};
  uint64_t signatureWords = 0;
  for (const Entry* e : entries) {
    signatureWords += e->words;
  }
  // The header, path and records are made here; the signatures are written from where they are.
  const size_t dirLength = s.realDir.size();
  const size_t recordsAt = kHeaderSize + ((dirLength + 7) / 8) * 8;
  const size_t signaturesAt = recordsAt + entries.size() * kRecordSize;
  // In large pages, as the old index's table: a fault for each small page of it cost as much as
  // filling it.
  const LargeBlock headBlock = MapLargeBlock(LargePieces(signaturesAt));
  if (headBlock.data == nullptr) {
    s.result.code = TextIndexResult::Code::kIOError;
    s.result.message = "cannot write the text index: out of memory";
    s.lock.reset();
    return s.result;
  }
  const std::span<char> head(reinterpret_cast<char*>(headBlock.data.get()), signaturesAt);  // reads as zero
  std::memcpy(head.data() + kHeaderSize, s.realDir.data(), dirLength);
  std::vector<std::string_view> pieces;
  pieces.emplace_back(head.data(), head.size());
  uint64_t first = 0;
  for (size_t k = 0; k < entries.size(); ++k) {
    const Entry& e = *entries[k];
    char* r = head.data() + recordsAt + k * kRecordSize;
    Put64(r, e.stamp.device);
    Put64(r + 8, e.stamp.inode);
    Put64(r + 16, e.stamp.size);
    Put64(r + 24, static_cast<uint64_t>(e.stamp.mtimeNs));
    Put64(r + 32, static_cast<uint64_t>(e.stamp.ctimeNs));
    Put64(r + 40, first);
    Put32(r + 48, e.words);
    Put32(r + 52, e.checksum);
    // The words are kept in the host's order, as the checksum reads them. Signatures that follow
    // each other in memory (those kept from the old file, mostly) go out as one piece.
    const auto* bytes = reinterpret_cast<const char*>(e.data());
    const size_t size = size_t{e.words} * 8;
    if (pieces.size() > 1 && pieces.back().data() + pieces.back().size() == bytes) {
      pieces.back() = std::string_view(pieces.back().data(), pieces.back().size() + size);
    } else {
      pieces.emplace_back(bytes, size);
    }
    first += e.words;
  }
  char* h = head.data();
  std::memcpy(h, kMagic, sizeof kMagic);
  Put32(h + 8, kVersion);
  Put32(h + 12, static_cast<uint32_t>(dirLength));
  Put64(h + 16, entries.size());
  Put64(h + 24, signatureWords);
  Put64(h + 32, Checksum(head.data() + recordsAt, entries.size() * kRecordSize));
  Put64(h + 40, Checksum(s.realDir.data(), dirLength, Checksum(h, 40)));
  const Status written = WriteNativeCacheFileAtomic(s.path, pieces);
  s.entries.clear();
  s.old.reset();
  s.lock.reset();
  if (!written.ok()) {
    s.result.code = TextIndexResult::Code::kIOError;
    s.result.message = "cannot write the text index: " + written.message();
  }
  return s.result;
}

TextIndexResult BuildTextIndex(const Catalogue& cat, const std::string& path, const std::string& realDir,
                               const std::atomic<bool>& cancel, const TextIndexProgressFn& progress,
                               int threads) {
  TextIndexBuilder builder(path, realDir);
  if (!builder.result().ok()) {
    return builder.result();
  }
  builder.Add(cat, cancel, progress, threads);
  return builder.Finish(cancel);
}

}  // namespace periscans
