#include "core/search.h"

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

#include "core/links.h"
#include "core/text.h"
#include "platform/fs.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#define PERISCANS_SSSE3_DISPATCH 1
#include <tmmintrin.h>
#endif

namespace periscans {
namespace {

constexpr size_t kNone = std::string::npos;
// Bytes below this one separate words.
constexpr unsigned char kWordByte = 0x30;
// Room past the text that the 16-byte stores and the closing line break may use.
constexpr size_t kSlack = 64;

std::array<unsigned char, 256> MakeFoldTable() {
  std::array<unsigned char, 256> t{};
  for (int c = 0; c < 256; ++c) {
    t[c] = LowerCp1251(static_cast<unsigned char>(c));
  }
  return t;
}
const std::array<unsigned char, 256> kFold = MakeFoldTable();

inline unsigned char U(char c) {
  return static_cast<unsigned char>(c);
}

int IssueLimit(const Catalogue& cat) {
  return std::min(cat.issueCount, static_cast<int>(cat.issues.size()));
}

bool SkippedLink(const std::string& link) {
  return link.empty() || link.find("http:") != kNone || link.find("file:") != kNone;
}

// What follows the issue folder's path in an article file's path (still in Windows form).
std::string FilePathTail(const std::string& folderName, const std::string& link) {
  std::string rest = link;
  const bool up = rest.find("../") != kNone;
  ReplaceAll(rest, "../", "\\");
  ReplaceAll(rest, "/", "\\");
  if (up) {
    return rest;
  }
  if (link == "main.htm") {
    return "\\frame\\" + rest;
  }
  // Tested on the folder's own name: a working directory such as /home/dmitry must not send
  // every article of every issue into a "boss" folder.
  if (folderName.find("mi") != kNone) {
    return "\\boss\\" + rest;
  }
  return "\\" + rest;
}

#if defined(PERISCANS_SSSE3_DISPATCH)
bool HasSsse3() {
  static const bool has = __builtin_cpu_supports("ssse3") != 0;
  return has;
}

// Looks through [i, end) 16 bytes at a time for a "<" whose previous byte belongs to the set given
// by `nibbles` (see TextScanner::cutNibbles_), tested for all 16 at once with byte shuffles; calls
// `joins` for each such "<" and returns the first it accepts. Leaves `i` where the 16-byte steps
// stopped (fewer than 16 bytes left) when none is accepted. `i` must be at least 1.
template <typename Joins>
__attribute__((target("ssse3"))) size_t ScanCutsSsse3(const char* bytes, size_t& i, size_t end,
                                                      const unsigned char* nibbles, Joins joins) {
  const __m128i lowA = _mm_loadu_si128(reinterpret_cast<const __m128i*>(nibbles));
  const __m128i lowB = _mm_loadu_si128(reinterpret_cast<const __m128i*>(nibbles + 16));
  const __m128i highBit = _mm_setr_epi8(1, 2, 4, 8, 16, 32, 64, -128, 1, 2, 4, 8, 16, 32, 64, -128);
  const __m128i nibble = _mm_set1_epi8(0x0F);
  const __m128i zero = _mm_setzero_si128();
  const __m128i lt = _mm_set1_epi8('<');
  // Without a branch on the "<" alone: they are in about every other block, too irregular to guess.
  while (i + 16 <= end) {
    const __m128i cur = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
    const __m128i prev = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i - 1));
    const __m128i lo = _mm_and_si128(prev, nibble);
    const __m128i hi = _mm_and_si128(_mm_srli_epi16(prev, 4), nibble);
    const __m128i high = _mm_cmplt_epi8(prev, zero);  // bytes from 0x80 up take the second table
    const __m128i bits = _mm_or_si128(_mm_and_si128(high, _mm_shuffle_epi8(lowB, lo)),
                                      _mm_andnot_si128(high, _mm_shuffle_epi8(lowA, lo)));
    const __m128i out = _mm_cmpeq_epi8(_mm_and_si128(bits, _mm_shuffle_epi8(highBit, hi)), zero);
    unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_andnot_si128(out, _mm_cmpeq_epi8(cur, lt))));
    while (mask != 0) {
      const size_t x = i + static_cast<size_t>(__builtin_ctz(mask));
      if (joins(x)) {
        return x;
      }
      mask &= mask - 1;
    }
    i += 16;
  }
  return kNone;
}
#endif

// The per-line state of the tag stripper. The text kept from each line whose remains would be
// matched is written to the output followed by "\n", so one search over the output finds the
// first occurrence of every such line in turn; a line break can never be part of a line.
struct LineState {
  size_t out = 0;         // bytes written
  size_t lineStart = 0;   // where the current line's text begins in the output
  size_t gtCut = kNone;   // just after the line's first ">" while no "<" has been seen
  bool seenLt = false;    // the line holds a "<"
  bool inTagNow = false;  // inside a tag opened on this line
  bool strayGt = false;   // a ">" outside any tag of this line
  bool inTag = false;     // the in-tag flag carried from line to line
  bool pendingCr = false;

  void Keep(char* text) {
    text[out++] = '\n';
    lineStart = out;
  }

  void EndLine(char* text) {
    if (!seenLt) {
      if (gtCut != kNone) {
        // No tag opens here: what follows the first ">" is matched as it stands.
        const size_t len = out - gtCut;
        if (len > 0) {
          std::memmove(text + lineStart, text + gtCut, len);
          out = lineStart + len;
          Keep(text);
        } else {
          out = lineStart;
        }
        inTag = false;
      } else if (out > lineStart && !inTag) {
        Keep(text);
      } else {
        out = lineStart;
      }
    } else {
      // Tags were cut out; the rest counts only when no ">" is left over and the last tag closed.
      if (!strayGt && !inTagNow && out > lineStart) {
        Keep(text);
      } else {
        out = lineStart;
      }
      inTag = inTagNow;
    }
    seenLt = inTagNow = strayGt = false;
    gtCut = kNone;
  }
};

inline bool Breaks(char c) {
  return c == '\r' || c == '\n';
}

// Strips [p, end) into `text`, which has room for st.out + (end - p) + kSlack bytes.
void Strip(const char* p, const char* const end, char* const text, LineState& st) {
#if defined(__SSE2__)
  const __m128i lt = _mm_set1_epi8('<');
  const __m128i gt = _mm_set1_epi8('>');
  const __m128i cr = _mm_set1_epi8('\r');
  const __m128i lf = _mm_set1_epi8('\n');
#endif
  while (p < end) {
    if (st.pendingCr) {
      st.pendingCr = false;
      if (*p == '\n') {
        ++p;
        continue;
      }
    }
    if (!st.inTagNow) {
      size_t o = st.out;
#if defined(__SSE2__)
      while (end - p >= 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i hit = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, lt), _mm_cmpeq_epi8(v, gt)),
                                         _mm_or_si128(_mm_cmpeq_epi8(v, cr), _mm_cmpeq_epi8(v, lf)));
        const unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(hit));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(text + o), v);
        if (mask == 0) {
          p += 16;
          o += 16;
          continue;
        }
        const unsigned k = static_cast<unsigned>(__builtin_ctz(mask));
        p += k;
        o += k;
        break;
      }
#endif
      while (p < end && *p != '<' && *p != '>' && !Breaks(*p)) {
        text[o++] = *p++;
      }
      st.out = o;
      if (p == end) {
        break;
      }
      const char c = *p++;
      if (c == '<') {
        st.seenLt = true;
        st.inTagNow = true;
      } else if (c == '>') {
        if (!st.seenLt && st.gtCut == kNone) {
          st.gtCut = st.out + 1;
        }
        st.strayGt = true;
        text[st.out++] = '>';
      } else {
        st.EndLine(text);
        st.pendingCr = c == '\r';
      }
    } else {
#if defined(__SSE2__)
      while (end - p >= 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i hit =
            _mm_or_si128(_mm_cmpeq_epi8(v, gt), _mm_or_si128(_mm_cmpeq_epi8(v, cr), _mm_cmpeq_epi8(v, lf)));
        const unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(hit));
        if (mask == 0) {
          p += 16;
          continue;
        }
        p += __builtin_ctz(mask);
        break;
      }
#endif
      while (p < end && *p != '>' && !Breaks(*p)) {
        ++p;
      }
      if (p == end) {
        break;
      }
      const char c = *p++;
      if (c == '>') {
        st.inTagNow = false;
      } else {
        st.EndLine(text);
        st.pendingCr = c == '\r';
      }
    }
  }
}

// The outcome of one issue, computed ahead of its turn and written into the catalogue in order.
struct IssueOutcome {
  std::array<bool, kArticleSlots> found{};
  int visited = 0;
  bool any = false;
  std::exception_ptr error;
};

// Issue folders are named in lower case in the catalogue, while a collection copied from Windows
// keeps mixed-case names on disk. The path mapping finds the real spelling once per issue, and
// lists the working directory once per search (ListingCacheScope), so that the article files are
// then found where the plain conversion puts them.
class FolderMapper {
 public:
  explicit FolderMapper(const Catalogue& cat) : cat_(cat) {}

  // The issue folder's path on the file system. Thread-safe.
  std::string Map(int i) { return MapPath(cat_.FolderPath(i)); }

 private:
  const Catalogue& cat_;
};

// Opens an article file given in Windows form. The file is first tried under the plain conversion
// of its path, which the file-system layer resolves itself (names in another case or spelt "?");
// only a file that is not found that way goes through the mapping (trailing dots).
std::FILE* OpenArticleFile(const std::string& windowsPath) {
  std::string plain = windowsPath;
  std::replace(plain.begin(), plain.end(), '\\', '/');
  bool dotted = false;  // a component ending in a dot, which the mapping would change
  for (size_t k = 0; k < plain.size(); ++k) {
    if (plain[k] == '.' && (k + 1 == plain.size() || plain[k + 1] == '/')) {
      dotted = true;
    }
  }
  if (!dotted) {
    if (std::FILE* f = OpenFileForReading(plain)) {
      return f;
    }
  }
  const std::string mapped = MapPath(windowsPath);
  if (!dotted && mapped == plain) {
    return nullptr;
  }
  return OpenFileForReading(mapped);
}

IssueOutcome SearchIssue(const Catalogue& cat, int i, FolderMapper& folders, const TextScanner& scanner,
                         TextScanner::Scratch& scratch, const std::atomic<bool>* abandon) {
  IssueOutcome outcome;
  const IssueRecord& issue = cat.issues[i];
  outcome.visited = issue.WalkCount();
  std::optional<std::string> folder;  // mapped once per issue, at its first file
  for (int j = 0; j < outcome.visited; ++j) {
    if (abandon != nullptr && abandon->load(std::memory_order_relaxed)) {
      break;
    }
    const std::string& link = issue.articles[j].link;
    if (SkippedLink(link)) {
      continue;
    }
    if (!folder) {
      folder = folders.Map(i);
    }
    const std::string tail = FilePathTail(cat.folderNames[i], link);
    std::FILE* file = OpenArticleFile(*folder + tail);
    if (file == nullptr) {
      // Links written as browsers read them ("page.html#part", "my%20page.htm").
      if (const std::optional<FileLocation> other = FindLinkedFileElsewhere(link, *folder, tail)) {
        file = OpenFileForReading(other->path);
      }
      if (file == nullptr) {
        continue;
      }
    }
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> closer(file, &std::fclose);
    if (scanner.FileMatches(file, scratch)) {
      outcome.found[j] = true;
      outcome.any = true;
    }
  }
  return outcome;
}

void Commit(IssueRecord& issue, const IssueOutcome& outcome) {
  for (int j = 0; j < outcome.visited; ++j) {
    issue.articles[j].state = outcome.found[j] ? Found : Plain;
  }
  if (outcome.any) {
    issue.hasHits = true;
  }
}

// Helper threads that search issues ahead of the one being reported, at most `window` ahead.
class AheadPool {
 public:
  AheadPool(const Catalogue& cat, FolderMapper& folders, const TextScanner& scanner, int count, int threads)
      : cat_(cat),
        folders_(folders),
        scanner_(scanner),
        count_(count),
        window_(threads * 4),
        outcomes_(count),
        ready_(count, 0) {
    workers_.reserve(threads);
    for (int t = 0; t < threads; ++t) {
      workers_.emplace_back([this] { Work(); });
    }
  }

  ~AheadPool() {
    {
      const std::lock_guard<std::mutex> lock(mu_);
      stop_ = true;
    }
    abandon_.store(true);
    cv_.notify_all();
    workers_.clear();  // joins
  }

  AheadPool(const AheadPool&) = delete;
  AheadPool& operator=(const AheadPool&) = delete;

  // Waits for issue i (which must be the next in order) and hands over its outcome.
  IssueOutcome Take(int i) {
    std::unique_lock<std::mutex> lock(mu_);
    cv_.wait(lock, [&] { return ready_[i] != 0; });
    IssueOutcome outcome = std::move(outcomes_[i]);
    taken_ = i + 1;
    lock.unlock();
    cv_.notify_all();
    if (outcome.error) {
      std::rethrow_exception(outcome.error);
    }
    return outcome;
  }

 private:
  void Work() {
    TextScanner::Scratch scratch;
    for (;;) {
      int i = 0;
      {
        std::unique_lock<std::mutex> lock(mu_);
        cv_.wait(lock, [&] { return stop_ || next_ >= count_ || next_ < taken_ + window_; });
        if (stop_ || next_ >= count_) {
          return;
        }
        i = next_++;
      }
      IssueOutcome outcome;
      try {
        outcome = SearchIssue(cat_, i, folders_, scanner_, scratch, &abandon_);
      } catch (...) {
        outcome.error = std::current_exception();
      }
      {
        const std::lock_guard<std::mutex> lock(mu_);
        outcomes_[i] = std::move(outcome);
        ready_[i] = 1;
      }
      cv_.notify_all();
    }
  }

  const Catalogue& cat_;
  FolderMapper& folders_;
  const TextScanner& scanner_;
  const int count_;
  const int window_;
  std::mutex mu_;
  std::condition_variable cv_;
  std::vector<IssueOutcome> outcomes_;
  std::vector<char> ready_;
  int next_ = 0;   // next issue to claim
  int taken_ = 0;  // issues handed over
  bool stop_ = false;
  std::atomic<bool> abandon_{false};
  std::vector<std::jthread> workers_;
};

int CollationKey(unsigned char c) {
  const unsigned char lower = LowerCp1251(c);
  if (lower == 0xB8) {
    return 0xE5 * 2 + 1;  // ё right after е
  }
  return lower * 2;
}

}  // namespace

bool MatchText(std::string& text, std::string_view phrase, IssueRecord& issue, bool matchCase, bool wholeWord,
               int article) {
  if (!matchCase) {
    LowerCp1251InPlace(text);
  }
  const size_t pos = text.find(phrase);
  if (pos == kNone) {
    return false;
  }
  if (wholeWord) {
    if (pos != 0 && U(text[pos - 1]) >= kWordByte) {
      return false;
    }
    const size_t after = pos + phrase.size();
    if (after < text.size() && U(text[after]) >= kWordByte) {
      return false;
    }
  }
  issue.hasHits = true;
  issue.articles.at(article).state = Found;
  return true;
}

std::string BeginSearch(Catalogue& cat, std::string_view words, bool matchCase) {
  for (auto& issue : cat.issues) {
    issue.hasHits = false;
  }
  cat.currentIndex = -1;
  std::string phrase(words);
  if (!matchCase) {
    LowerCp1251InPlace(phrase);
  }
  return phrase;
}

std::vector<int> SearchTitles(Catalogue& cat, const SearchQuery& query) {
  std::vector<int> found;
  std::string title;  // the working copy MatchText may change, reused for every slot
  const int count = IssueLimit(cat);
  for (int i = 0; i < count; ++i) {
    IssueRecord& issue = cat.issues[i];
    bool any = false;
    const int walk = issue.WalkCount();
    for (int j = 0; j < walk; ++j) {
      title.assign(issue.articles[j].title);
      const bool hit = MatchText(title, query.phrase, issue, query.matchCase, query.wholeWord, j);
      if (!hit) {
        issue.articles[j].state = Plain;
      }
      any = any || hit;
    }
    if (any) {
      found.push_back(i);
    }
  }
  return found;
}

bool SearchHistory::RowLess(const std::string& a, const std::string& b) {
  const size_t n = std::min(a.size(), b.size());
  for (size_t k = 0; k < n; ++k) {
    const int ka = CollationKey(U(a[k]));
    const int kb = CollationKey(U(b[k]));
    if (ka != kb) {
      return ka < kb;
    }
  }
  if (a.size() != b.size()) {
    return a.size() < b.size();
  }
  return a < b;
}

void SearchHistory::FillRows() {
  rows_.clear();
  for (const auto& entry : entries_) {
    if (entry.empty()) {
      continue;
    }
    rows_.insert(std::upper_bound(rows_.begin(), rows_.end(), entry, RowLess), entry);
  }
}

bool SearchHistory::Record(const std::string& words) {
  if (words.empty()) {
    return false;
  }
  size_t n = 0;
  for (; n < rows_.size() && n < static_cast<size_t>(kSize); ++n) {
    if (rows_[n] == words) {
      return false;
    }
  }
  if (n == static_cast<size_t>(kSize)) {
    rows_.erase(rows_.begin() + 4);
  }
  for (int k = kSize - 1; k > 0; --k) {
    entries_[k] = entries_[k - 1];
  }
  rows_.insert(rows_.begin(), words);
  entries_[0] = words;
  return true;
}

bool TreatLine(std::string& line, bool& inTag, const std::function<bool(std::string&)>& match) {
  bool any = false;
  const bool hasLt = line.find('<') != kNone;
  if (hasLt) {
    inTag = true;
  }
  if (line.find('>') != kNone) {
    inTag = false;
  }
  if (!hasLt) {
    const size_t gt = line.find('>');
    if (gt != kNone) {
      line.erase(0, gt + 1);
      if (!line.empty()) {
        any = match(line) || any;
      }
    } else if (!line.empty() && !inTag) {
      any = match(line) || any;
    }
  }
  for (size_t p = line.find('<'); p != kNone; p = line.find('<')) {
    inTag = true;
    const size_t q = line.find('>', p);
    if (q != kNone) {
      line.erase(p, q - p + 1);
      inTag = false;
    } else {
      line.erase(p);
    }
    if (line.empty()) {
      break;
    }
    if (line.find('<') == kNone && line.find('>') == kNone && !inTag) {
      any = match(line) || any;
    }
  }
  return any;
}

std::optional<std::string> ArticleFilePath(const Catalogue& cat, int issue, const std::string& link) {
  if (SkippedLink(link)) {
    return std::nullopt;
  }
  const std::optional<FileLocation> file =
      FindLinkedFile(link, cat.FolderPath(issue), FilePathTail(cat.folderNames.at(issue), link));
  return file ? std::optional<std::string>(file->path) : std::nullopt;
}

TextScanner::TextScanner(SearchQuery query, size_t pieceSize)
    : query_(std::move(query)), piece_(std::max<size_t>(pieceSize, 1)) {
  const std::string& p = query_.phrase;
  // No line holds a line break, and a lower-cased line holds no capital letter.
  if (p.find_first_of("\r\n") != kNone) {
    impossible_ = true;
  }
  if (!query_.matchCase) {
    for (char c : p) {
      if (kFold[U(c)] != U(c)) {
        impossible_ = true;
      }
    }
  }
  if (p.empty() || impossible_) {
    return;
  }
  auto reads = [this](int b, unsigned char c) { return query_.matchCase ? b == c : kFold[b] == c; };
  auto sources = [&](unsigned char c, unsigned char* out) {
    int n = 0;
    for (int b = 0; b < 256 && n < 2; ++b) {
      if (reads(b, c)) {
        out[n++] = static_cast<unsigned char>(b);
      }
    }
    if (n == 1) {
      out[1] = out[0];
    }
  };
  sources(U(p.front()), first_);
  sources(U(p.back()), last_);
  for (size_t k = 1; k < p.size(); ++k) {
    for (int b = 0; b < 256; ++b) {
      if (reads(b, U(p[k - 1]))) {
        prefixEnds_[b].push_back(static_cast<uint32_t>(k));
        endsPrefix_[b] = true;
        const int high = b >> 4;
        cutNibbles_[(high < 8 ? 0 : 16) + (b & 0x0F)] |= static_cast<unsigned char>(1u << (high & 7));
      }
    }
  }
}

size_t TextScanner::Find(const char* text, size_t from, size_t end) const {
  const std::string& p = query_.phrase;
  const size_t m = p.size();
  if (m == 0) {
    return from < end ? from : kNone;
  }
  if (from >= end || end - from < m) {
    return kNone;
  }
  const bool fold = !query_.matchCase;
  auto equal = [&](const char* at) {
    if (!fold) {
      return std::memcmp(at, p.data(), m) == 0;
    }
    for (size_t k = 0; k < m; ++k) {
      if (kFold[U(at[k])] != U(p[k])) {
        return false;
      }
    }
    return true;
  };
  size_t i = from;
#if defined(__SSE2__)
  // Candidates are the places where both the first and the last byte fit; only those are compared.
  const size_t lastOffset = m - 1;
  const __m128i f0 = _mm_set1_epi8(static_cast<char>(first_[0]));
  const __m128i f1 = _mm_set1_epi8(static_cast<char>(first_[1]));
  const __m128i l0 = _mm_set1_epi8(static_cast<char>(last_[0]));
  const __m128i l1 = _mm_set1_epi8(static_cast<char>(last_[1]));
  while (i + lastOffset + 16 <= end) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i + lastOffset));
    const __m128i hit = _mm_and_si128(_mm_or_si128(_mm_cmpeq_epi8(a, f0), _mm_cmpeq_epi8(a, f1)),
                                      _mm_or_si128(_mm_cmpeq_epi8(b, l0), _mm_cmpeq_epi8(b, l1)));
    unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(hit));
    while (mask != 0) {
      const size_t k = static_cast<size_t>(__builtin_ctz(mask));
      if (equal(text + i + k)) {
        return i + k;
      }
      mask &= mask - 1;
    }
    i += 16;
  }
#endif
  for (; i + m <= end; ++i) {
    const unsigned char c = U(text[i]);
    if ((c == first_[0] || c == first_[1]) && equal(text + i)) {
      return i;
    }
  }
  return kNone;
}

// [from, end) is a run of kept lines, each followed by "\n"; `from` is the start of one.
bool TextScanner::MatchSegments(const char* text, size_t from, size_t end) const {
  const size_t m = query_.phrase.size();
  while (from < end) {
    const size_t pos = Find(text, from, end);
    if (pos == kNone) {
      return false;
    }
    if (!query_.wholeWord) {
      return true;
    }
    // The "\n" around a line reads as a separator, as the edge of the line would.
    const bool before = pos == 0 || U(text[pos - 1]) < kWordByte;
    const bool after = U(text[pos + m]) < kWordByte;
    if (before && after) {
      return true;
    }
    // Only a line's first occurrence counts: go on with the next line.
    const void* lf = std::memchr(text + pos + m, '\n', end - (pos + m));
    if (lf == nullptr) {
      return false;
    }
    from = static_cast<size_t>(static_cast<const char*>(lf) - text) + 1;
  }
  return false;
}

class TextScanner::Stripper {
 public:
  Stripper(const TextScanner& scanner, Scratch& scratch) : scanner_(scanner), text_(scratch.text) {}

  // Strips the next piece of the file; true when a finished line matched.
  bool Feed(const char* p, size_t n) {
    if (text_.size() < st_.out + n + kSlack) {
      text_.resize(st_.out + n + kSlack);
    }
    Strip(p, p + n, text_.data(), st_);
    if (scanner_.MatchSegments(text_.data(), 0, st_.lineStart)) {
      return true;
    }
    // Keep only the unfinished line.
    const size_t keep = st_.out - st_.lineStart;
    std::memmove(text_.data(), text_.data() + st_.lineStart, keep);
    if (st_.gtCut != kNone) {
      st_.gtCut -= st_.lineStart;
    }
    st_.out = keep;
    st_.lineStart = 0;
    return false;
  }

  // The last line, which has no line break after it.
  bool Finish() {
    if (text_.size() < st_.out + kSlack) {
      text_.resize(st_.out + kSlack);
    }
    st_.EndLine(text_.data());
    return scanner_.MatchSegments(text_.data(), 0, st_.lineStart);
  }

 private:
  const TextScanner& scanner_;
  std::vector<char>& text_;
  LineState st_;
};

// The first "<" in [start, end) that has, right before it and after `from`, a beginning of the
// phrase (at least one byte, not all of it): a place where cutting its tag can join the phrase.
size_t TextScanner::NextCutCandidate(const char* bytes, size_t from, size_t start, size_t end) const {
  auto joins = [&](size_t x) {
    const unsigned char before = U(bytes[x - 1]);
    if (!endsPrefix_[before]) {
      return false;
    }
    for (const uint32_t k : prefixEnds_[before]) {
      if (k > x - from) {
        break;
      }
      const char* at = bytes + x - k;
      bool equal = true;
      for (size_t q = 0; q < k && equal; ++q) {
        equal = query_.matchCase ? at[q] == query_.phrase[q] : kFold[U(at[q])] == U(query_.phrase[q]);
      }
      if (equal) {
        return true;
      }
    }
    return false;
  };
  size_t i = std::max(start, from + 1);  // a "<" at `from` has nothing before it on its line
#if defined(PERISCANS_SSSE3_DISPATCH)
  if (HasSsse3()) {
    const size_t x = ScanCutsSsse3(bytes, i, end, cutNibbles_.data(), joins);
    if (x != kNone) {
      return x;
    }
  }
#endif
#if defined(__SSE2__)
  const __m128i lt = _mm_set1_epi8('<');
  while (i + 16 <= end) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
    unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, lt)));
    while (mask != 0) {
      const size_t x = i + static_cast<size_t>(__builtin_ctz(mask));
      if (joins(x)) {
        return x;
      }
      mask &= mask - 1;
    }
    i += 16;
  }
#endif
  for (; i < end; ++i) {
    if (bytes[i] == '<' && joins(i)) {
      return i;
    }
  }
  return kNone;
}

// A line can match only where the phrase stands in its bytes, or where a beginning of the phrase
// stands before a "<" (the rest may follow the cut tag). Only the lines with such a place are
// treated. The in-tag flag at a line's start is what the nearest "<" or ">" before it says: a line
// with tags leaves the flag telling whether its last tag is open, a line with only ">" clears it,
// and a line with neither keeps it.
bool TextScanner::WholeMatches(const char* bytes, size_t size, Scratch& scratch) const {
  size_t from = 0;
  size_t direct = kNone;  // next place where the phrase stands, once looked for
  bool directKnown = false;
  // The "<" places are looked for only up to the next direct place, which comes first anyway:
  // those before `cutScanned` are known, and `cut` is the one found there, if any.
  size_t cut = kNone;
  size_t cutScanned = 0;
  size_t knownAt = 0;  // a line start at which the in-tag flag is known
  bool knownInTag = false;
  while (from < size) {
    if (!directKnown || (direct != kNone && direct < from)) {
      direct = Find(bytes, from, size);
      directKnown = true;
    }
    if (cut != kNone && cut < from) {
      cut = kNone;
    }
    const size_t limit = direct == kNone ? size : direct;
    if (cut == kNone && cutScanned < limit) {
      cut = NextCutCandidate(bytes, from, std::max(from, cutScanned), limit);
      cutScanned = cut == kNone ? limit : cut + 1;
    }
    const size_t at = std::min(direct, cut);
    if (at == kNone) {
      return false;
    }
    size_t lineStart = at;
    while (lineStart > from && !Breaks(bytes[lineStart - 1])) {
      --lineStart;
    }
    size_t lineEnd = at;
    while (lineEnd < size && !Breaks(bytes[lineEnd])) {
      ++lineEnd;
    }
    bool inTag = knownInTag;
    for (size_t q = lineStart; q > knownAt; --q) {
      if (bytes[q - 1] == '<' || bytes[q - 1] == '>') {
        inTag = bytes[q - 1] == '<';
        break;
      }
    }
    knownAt = lineStart;
    knownInTag = inTag;
    const size_t len = lineEnd - lineStart;
    if (scratch.text.size() < len + kSlack) {
      scratch.text.resize(len + kSlack);
    }
    LineState st;
    st.inTag = inTag;
    Strip(bytes + lineStart, bytes + lineEnd, scratch.text.data(), st);
    st.EndLine(scratch.text.data());
    if (MatchSegments(scratch.text.data(), 0, st.lineStart)) {
      return true;
    }
    from = lineEnd;
  }
  return false;
}

bool TextScanner::BytesMatch(std::string_view bytes, Scratch& scratch) const {
  if (impossible_) {
    return false;
  }
  if (!query_.phrase.empty() && bytes.size() < piece_) {
    return WholeMatches(bytes.data(), bytes.size(), scratch);
  }
  Stripper stripper(*this, scratch);
  for (size_t at = 0; at < bytes.size(); at += piece_) {
    if (stripper.Feed(bytes.data() + at, std::min(piece_, bytes.size() - at))) {
      return true;
    }
  }
  return stripper.Finish();
}

bool TextScanner::FileMatches(const std::string& path, Scratch& scratch) const {
  const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(OpenFileForReading(path), &std::fclose);
  return file && FileMatches(file.get(), scratch);
}

bool TextScanner::FileMatches(std::FILE* file, Scratch& scratch) const {
  if (impossible_) {
    return false;
  }
  // Unbuffered: each read goes straight into our own buffer.
  std::setvbuf(file, nullptr, _IONBF, 0);
  if (scratch.input.size() < piece_) {
    scratch.input.resize(piece_);
  }
  size_t n = std::fread(scratch.input.data(), 1, piece_, file);
  if (n < piece_ && !query_.phrase.empty()) {
    // The whole file (or all of it that could be read).
    return WholeMatches(scratch.input.data(), n, scratch);
  }
  Stripper stripper(*this, scratch);
  for (;;) {
    if (n > 0 && stripper.Feed(scratch.input.data(), n)) {
      return true;
    }
    if (n < piece_) {
      break;  // end of file, or a read error: what was read counts
    }
    n = std::fread(scratch.input.data(), 1, piece_, file);
  }
  return stripper.Finish();
}

std::vector<int> FullTextSearch(Catalogue& cat, const SearchQuery& query, const std::atomic<bool>& cancel,
                                const FullTextCallbacks& callbacks, int threads) {
  // Every directory the article paths need listed is listed once for the whole search.
  const ListingCacheScope listings;
  const TextScanner scanner(query);
  FolderMapper folders(cat);
  const int count = IssueLimit(cat);
  if (threads <= 0) {
    threads = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  }
  threads = std::min(threads, count);
  std::vector<int> hits;
  auto report = [&](int i, const IssueOutcome& outcome) {
    Commit(cat.issues[i], outcome);
    if (outcome.any) {
      hits.push_back(i);
    }
    if (callbacks.issueDone) {
      callbacks.issueDone(i, outcome.any);
    }
  };
  if (threads <= 1) {
    TextScanner::Scratch scratch;
    for (int i = 0; i < count && !cancel.load(); ++i) {
      if (callbacks.issueBegins) {
        callbacks.issueBegins(i);
      }
      report(i, SearchIssue(cat, i, folders, scanner, scratch, nullptr));
    }
    return hits;
  }
  AheadPool pool(cat, folders, scanner, count, threads);
  for (int i = 0; i < count && !cancel.load(); ++i) {
    if (callbacks.issueBegins) {
      callbacks.issueBegins(i);
    }
    report(i, pool.Take(i));
  }
  return hits;
}

}  // namespace periscans
