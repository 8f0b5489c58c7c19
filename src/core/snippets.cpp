#include "core/snippets.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <utility>

#include "core/full_text_search.h"
#include "core/line_treatment.h"
#include "platform/fs.h"

namespace periscans {
namespace {

constexpr size_t kNone = std::string::npos;

inline unsigned char U(char c) {
  return static_cast<unsigned char>(c);
}

// Unicode of the Windows-1251 bytes 0x80 to 0xBF (0 for the one byte without a character).
constexpr std::array<char16_t, 64> kCp1251High = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, 0x20AC, 0x2030, 0x0409, 0x2039, 0x040A,
    0x040C, 0x040B, 0x040F, 0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x0000, 0x2122,
    0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F, 0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6,
    0x00A7, 0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407, 0x00B0, 0x00B1, 0x0406, 0x0456,
    0x0491, 0x00B5, 0x00B6, 0x00B7, 0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457};

// The Windows-1251 byte of a character; '?' for one the code page lacks.
unsigned char ToCp1251(char32_t c) {
  if (c < 0x80) {
    return static_cast<unsigned char>(c);
  }
  if (c >= 0x0410 && c <= 0x044F) {
    return static_cast<unsigned char>(0xC0 + (c - 0x0410));
  }
  for (size_t k = 0; k < kCp1251High.size(); ++k) {
    if (kCp1251High[k] != 0 && kCp1251High[k] == c) {
      return static_cast<unsigned char>(0x80 + k);
    }
  }
  return '?';
}

struct NamedReference {
  std::string_view name;
  char32_t code;
};
constexpr NamedReference kNamed[] = {
    {"amp", '&'},       {"lt", '<'},       {"gt", '>'},       {"quot", '"'},     {"apos", '\''},
    {"nbsp", 0xA0},     {"laquo", 0xAB},   {"raquo", 0xBB},   {"mdash", 0x2014}, {"ndash", 0x2013},
    {"hellip", 0x2026}, {"copy", 0xA9},    {"reg", 0xAE},     {"trade", 0x2122}, {"bull", 0x2022},
    {"middot", 0xB7},   {"ldquo", 0x201C}, {"rdquo", 0x201D}, {"bdquo", 0x201E}, {"lsquo", 0x2018},
    {"rsquo", 0x2019},  {"sbquo", 0x201A}, {"sect", 0xA7},    {"deg", 0xB0},     {"plusmn", 0xB1},
    {"para", 0xB6},     {"shy", 0xAD},     {"euro", 0x20AC},  {"times", 0xD7},   {"micro", 0xB5}};

// The character of the reference whose name (between "&" and ";") is `name`; nullopt when it is
// not one.
std::optional<char32_t> DecodeReference(std::string_view name) {
  if (name.size() >= 2 && name[0] == '#') {
    const bool hex = name[1] == 'x' || name[1] == 'X';
    const std::string_view digits = name.substr(hex ? 2 : 1);
    if (digits.empty() || digits.size() > 7) {
      return std::nullopt;
    }
    char32_t code = 0;
    for (const char c : digits) {
      int d = -1;
      if (c >= '0' && c <= '9') {
        d = c - '0';
      } else if (hex && c >= 'a' && c <= 'f') {
        d = c - 'a' + 10;
      } else if (hex && c >= 'A' && c <= 'F') {
        d = c - 'A' + 10;
      }
      if (d < 0) {
        return std::nullopt;
      }
      code = code * (hex ? 16 : 10) + static_cast<char32_t>(d);
    }
    return code;
  }
  for (const NamedReference& r : kNamed) {
    if (r.name == name) {
      return r.code;
    }
  }
  return std::nullopt;
}

bool IsBlank(unsigned char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v' || c == 0xA0;
}

// Tags that start a new line or block in the browser: in the text around a place they read as a
// space. (Inside the found phrase every tag is cut out without a gap, as the search cuts it.)
bool BreaksText(std::string_view name) {
  static constexpr std::string_view kBreaking[] = {
      "br", "p",  "div", "li", "ul", "ol", "tr", "td",  "th",         "table", "h1",     "h2",     "h3",
      "h4", "h5", "h6",  "hr", "dd", "dt", "dl", "pre", "blockquote", "title", "option", "caption"};
  return std::find(std::begin(kBreaking), std::end(kBreaking), name) != std::end(kBreaking);
}

// Writes the reader's view of HTML bytes, a stretch at a time, into `out`.
class ReaderWriter {
 public:
  ReaderWriter(std::string& out, bool inTag, bool lastBlank) : out_(out), inTag_(inTag), blank_(lastBlank) {}

  // Appends the view of [from, to); a character reference is decoded only when it lies wholly in
  // the stretch. `breaks`: tags that break the text read as a space.
  void Write(const char* bytes, size_t from, size_t to, bool breaks) {
    for (size_t i = from; i < to; ++i) {
      const char c = bytes[i];
      if (inTag_) {
        if (c == '>') {
          inTag_ = false;
          if (breaks && BreaksText(tagName_)) {
            Blank();
          }
        } else if (readingName_) {
          const unsigned char l = static_cast<unsigned char>(c | 0x20);
          if (((l >= 'a' && l <= 'z') || (c >= '0' && c <= '9')) && tagName_.size() < 16) {
            tagName_.push_back(static_cast<char>(l));
          } else if (!(c == '/' && tagName_.empty())) {
            readingName_ = false;
          }
        }
        continue;
      }
      if (c == '<') {
        inTag_ = true;
        readingName_ = true;
        tagName_.clear();
        continue;
      }
      if (c == '&') {
        const size_t limit = std::min(to, i + 12);
        const void* semi = std::memchr(bytes + i + 1, ';', limit > i + 1 ? limit - i - 1 : 0);
        if (semi != nullptr) {
          const size_t end = static_cast<size_t>(static_cast<const char*>(semi) - bytes);
          if (const std::optional<char32_t> code =
                  DecodeReference(std::string_view(bytes + i + 1, end - i - 1))) {
            Character(*code);
            i = end;
            continue;
          }
        }
      }
      Byte(U(c));
    }
  }

  bool blank() const { return blank_; }

 private:
  void Blank() {
    if (!blank_) {
      out_.push_back(' ');
      blank_ = true;
    }
  }
  void Byte(unsigned char c) {
    if (IsBlank(c)) {
      Blank();
    } else if (c >= 0x20 && c != 0x7F && c != 0xAD) {  // controls and the soft hyphen show nothing
      out_.push_back(static_cast<char>(c));
      blank_ = false;
    }
  }
  void Character(char32_t code) {
    if (code == 0xA0 || code == '\t' || code == '\n' || code == '\r') {
      Blank();
    } else if (code >= 0x20) {
      Byte(ToCp1251(code));
    }
  }

  std::string& out_;
  bool inTag_;
  bool blank_;
  bool readingName_ = false;
  std::string tagName_;
};

// Whether position `at` of the file lies inside a tag: what the nearest "<" or ">" before it says.
bool InsideTag(const char* bytes, size_t at) {
  constexpr size_t kLookBack = size_t{64} << 10;
  const size_t stop = at > kLookBack ? at - kLookBack : 0;
  for (size_t q = at; q > stop; --q) {
    if (bytes[q - 1] == '<' || bytes[q - 1] == '>') {
      return bytes[q - 1] == '<';
    }
  }
  return false;
}

// The text around a place is rendered from a window of the file around it, widened only where
// tags leave too little text in it: most pages need the first window alone.
constexpr size_t kFirstWindow = 160;
constexpr size_t kLastWindow = size_t{256} << 10;

// The reader's view of what comes before `at`, cut to about kSnippetContext characters at a word
// start.
std::string ViewBefore(const char* bytes, size_t at) {
  std::string out;
  size_t from = 0;
  for (size_t window = kFirstWindow;; window *= 4) {
    from = at > window ? at - window : 0;
    out.clear();
    out.reserve(at - from);  // the view is never longer than its bytes
    ReaderWriter writer(out, InsideTag(bytes, from), true);
    writer.Write(bytes, from, at, true);
    if (from == 0 || out.size() >= kSnippetContext + 20 || window >= kLastWindow) {
      break;
    }
  }
  if (from > 0) {
    // The window may have begun inside a word or a reference: start at the next word.
    const size_t space = out.find(' ');
    out.erase(0, space == kNone ? 0 : space + 1);
  }
  if (out.size() > kSnippetContext) {
    size_t cut = out.size() - kSnippetContext;
    if (out[cut - 1] != ' ') {
      const size_t space = out.find(' ', cut);
      if (space != kNone && space + 1 < out.size()) {
        cut = space + 1;
      }
    }
    out.erase(0, cut);
  }
  const size_t first = out.find_first_not_of(' ');
  out.erase(0, first == kNone ? out.size() : first);
  return out;
}

// The reader's view of what comes from `at` on, cut to about kSnippetContext characters at a word
// end. `lastBlank`: the text before it ends with a space.
std::string ViewAfter(const char* bytes, size_t at, size_t size, bool lastBlank) {
  std::string out;
  size_t to = size;
  for (size_t window = kFirstWindow;; window *= 4) {
    to = size - at > window ? at + window : size;
    out.clear();
    out.reserve(to - at);
    ReaderWriter writer(out, false, lastBlank);
    writer.Write(bytes, at, to, true);
    if (to == size || out.size() >= kSnippetContext + 20 || window >= kLastWindow) {
      break;
    }
  }
  if (to < size) {
    const size_t space = out.rfind(' ');
    out.erase(space == kNone ? out.size() : space);
  }
  if (out.size() > kSnippetContext) {
    size_t cut = kSnippetContext;
    if (out[cut] != ' ' && out[cut - 1] != ' ') {
      const size_t space = out.rfind(' ', cut);
      if (space != kNone && space > 0) {
        cut = space;
      }
    }
    out.erase(cut);
  }
  const size_t last = out.find_last_not_of(' ');
  out.erase(last == kNone ? 0 : last + 1);
  return out;
}

// Calls visit(q) with the file position q of each byte that the line treatment keeps of line
// [start, end), in order, when it keeps the line (TagStripState::EndLine): outside tags on a line
// with a "<", after the first ">" on a line with only ">", the whole line otherwise.
template <typename Visit>
void ForKeptPositions(const char* bytes, size_t start, size_t end, Visit visit) {
  const std::string_view line(bytes + start, end - start);
  if (line.find('<') == kNone) {
    const size_t gt = line.find('>');
    for (size_t q = gt == kNone ? 0 : gt + 1; q < line.size(); ++q) {
      visit(start + q);
    }
    return;
  }
  bool inTag = false;
  for (size_t q = 0; q < line.size(); ++q) {
    if (inTag) {
      inTag = line[q] != '>';
    } else if (line[q] == '<') {
      inTag = true;
    } else {
      visit(start + q);
    }
  }
}

}  // namespace

std::string ReaderText(std::string_view html) {
  std::string out;
  ReaderWriter writer(out, false, true);
  writer.Write(html.data(), 0, html.size(), true);
  while (!out.empty() && out.back() == ' ') {
    out.pop_back();
  }
  return out;
}

std::vector<Snippet> FindSnippets(std::string_view bytes, const SearchQuery& query, int maxSnippets) {
  std::vector<Snippet> snippets;
  const std::string& phrase = query.phrase;
  if (phrase.empty() || phrase.find_first_of("\r\n") != kNone || maxSnippets <= 0) {
    return snippets;
  }
  const char* data = bytes.data();
  const size_t size = bytes.size();
  std::vector<char> text(size_t{4} << 10);
  std::string line;
  size_t nextCr = kNone;  // the next line breaks at or after the line's start (size: none)
  size_t nextLf = kNone;
  TagStripState st;  // its in-tag flag carries from line to line, as in the search
  size_t pos = 0;
  for (;;) {
    // The next line break: the nearer of the next CR and the next LF, each looked for again only
    // once the walk has passed it.
    if (nextCr == kNone || nextCr < pos) {
      const void* cr = std::memchr(data + pos, '\r', size - pos);
      nextCr = cr != nullptr ? static_cast<size_t>(static_cast<const char*>(cr) - data) : size;
    }
    if (nextLf == kNone || nextLf < pos) {
      const void* lf = std::memchr(data + pos, '\n', size - pos);
      nextLf = lf != nullptr ? static_cast<size_t>(static_cast<const char*>(lf) - data) : size;
    }
    const size_t end = std::min(nextCr, nextLf);
    // The line as the search treats it.
    if (text.size() < end - pos + kStripSlack) {
      text.resize(end - pos + kStripSlack);
    }
    st.out = 0;
    st.lineStart = 0;
    StripTags(data + pos, data + end, text.data(), st);
    st.EndLine(text.data());
    if (st.lineStart > 0) {
      // The line without the "\n" that ends it; MatchPosition lower-cases its copy, `kept` stays.
      const std::string_view kept(text.data(), st.lineStart - 1);
      line.assign(kept);
      const size_t at = MatchPosition(line, phrase, query.matchCase, query.wholeWord);
      if (at != kNone) {
        // Where the found bytes stand in the file; the kept bytes must be the line's own.
        size_t k = 0;
        size_t first = kNone;
        size_t last = kNone;
        bool same = true;
        ForKeptPositions(data, pos, end, [&](size_t q) {
          if (k >= kept.size() || data[q] != kept[k]) {
            same = false;
          } else if (k == at) {
            first = q;
          }
          if (same && k == at + phrase.size() - 1) {
            last = q + 1;
          }
          ++k;
        });
        if (same && k == kept.size() && first != kNone && last != kNone) {
          Snippet s;
          s.text = ViewBefore(data, first);
          std::string match;
          match.reserve(last - first);
          ReaderWriter matchWriter(match, false, false);
          matchWriter.Write(data, first, last, false);
          if (!match.empty() && match.front() == ' ' && !s.text.empty() && s.text.back() == ' ') {
            s.text.pop_back();
          }
          s.matchStart = s.text.size();
          s.matchLength = match.size();
          s.text += match;
          s.text += ViewAfter(data, last, size, matchWriter.blank());
          snippets.push_back(std::move(s));
          if (static_cast<int>(snippets.size()) >= maxSnippets) {
            break;
          }
        }
      }
    }
    if (end >= size) {
      break;
    }
    pos = end + (data[end] == '\r' && end + 1 < size && data[end + 1] == '\n' ? 2 : 1);
  }
  return snippets;
}

std::vector<Snippet> FileSnippets(const std::string& path, const SearchQuery& query, int maxSnippets) {
  std::string bytes;
  if (!ReadFile(path, &bytes).ok()) {
    return {};
  }
  return FindSnippets(bytes, query, maxSnippets);
}

std::vector<Snippet> ArticleSnippets(const Catalogue& cat, int issue, int slot, const SearchQuery& query,
                                     int maxSnippets) {
  if (issue < 0 || issue >= SearchedIssueCount(cat) || slot < 0 || slot >= kArticleSlots) {
    return {};
  }
  const std::optional<std::string> path = ArticleFilePath(
      cat, issue, cat.issues[static_cast<size_t>(issue)].articles.Link(static_cast<size_t>(slot)));
  return path ? FileSnippets(*path, query, maxSnippets) : std::vector<Snippet>{};
}

void FoundTextCache::Reset(std::optional<SearchQuery> query) {
  query_ = std::move(query);
  kept_.clear();
}

const std::vector<Snippet>& FoundTextCache::Get(const Catalogue& cat, int issue, int slot) {
  if (!query_) {
    return none_;
  }
  const auto key = std::make_pair(issue, slot);
  auto it = kept_.find(key);
  if (it == kept_.end()) {
    it = kept_.emplace(key, ArticleSnippets(cat, issue, slot, *query_)).first;
  }
  return it->second;
}

}  // namespace periscans
