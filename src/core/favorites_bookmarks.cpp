/*
 * Turns the favourites store into one HTML string, walking the sections and their items in a
 * single pass and changing nothing in the store. Stored texts are Windows-1251, so each is
 * converted to UTF-8 before it is escaped. A link passes through two layers: percent-encoding when
 * it is a file location, then HTML escaping as an attribute value.
 */
#include "core/favorites_bookmarks.h"

#include "core/open_article.h"
#include "platform/codepage.h"
#include "platform/desktop.h"

namespace periscans {
namespace {

bool IsAsciiLetter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool IsAsciiDigit(char c) {
  return c >= '0' && c <= '9';
}

// Bytes a URL path may hold as they are (RFC 3986 "pchar" and "/"); everything else is
// percent-encoded, the UTF-8 bytes of non-ASCII letters included.
bool IsPathByte(char c) {
  if (IsAsciiLetter(c) || IsAsciiDigit(c)) {
    return true;
  }
  // "%", "?" and "#" are absent, so in a file name they become %25, %3F and %23 and cannot be read
  // as an escape, a query or a fragment.
  constexpr std::string_view kAllowed = "-._~!$&'()*+,;=:@/";
  return kAllowed.find(c) != std::string_view::npos;
}

// `alsoKept`: further bytes kept as they are.
std::string PercentEncodePath(std::string_view path, std::string_view alsoKept = {}) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(path.size());
  for (const char c : path) {
    if (IsPathByte(c) || alsoKept.find(c) != std::string_view::npos) {
      out.push_back(c);
    } else {
      // Unsigned, because a negative char would index outside kHex; byte D0 gives "%D0".
      const auto b = static_cast<unsigned char>(c);
      out.push_back('%');
      out.push_back(kHex[b >> 4]);
      out.push_back(kHex[b & 0x0F]);
    }
  }
  return out;
}

// One pass over the input, so the "&" of an entity just written is not escaped again.
std::string EscapeHtml(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        out.push_back(c);
        break;
    }
  }
  return out;
}

// The result is a view into `text` and lives no longer than its bytes.
std::string_view TrimSpaces(std::string_view text) {
  constexpr std::string_view kSpaces = " \t";
  const size_t first = text.find_first_not_of(kSpaces);
  if (first == std::string_view::npos) {
    return {};
  }
  return text.substr(first, text.find_last_not_of(kSpaces) - first + 1);
}

}  // namespace

std::string FavoriteLinkUrl(std::string_view link, std::string_view currentDirectory) {
  if (IsUrlLocation(link)) {
    return Cp1251ToUtf8(link);
  }
  const FileLocation file = SplitFileLocation(link);
  // The fragment is written as in the article's link, already in URL form: its escapes stay.
  const std::string fragment =
      file.fragment ? "#" + PercentEncodePath(Cp1251ToUtf8(*file.fragment), "?%") : std::string();
  // Converted before the separators are replaced: UTF-8 bytes of non-ASCII letters are all above
  // 7F, so none can match the backslash.
  std::string path = Cp1251ToUtf8(file.path);
  for (char& c : path) {
    if (c == '\\') {
      c = '/';
    }
  }
  const bool drive = path.size() >= 2 && IsAsciiLetter(path[0]) && path[1] == ':';
  if (path.starts_with("//")) {
    return "file:" + PercentEncodePath(path) + fragment;  // a network share: its server is the URL's host
  }
  if (drive) {
    return "file:///" + PercentEncodePath(path) + fragment;
  }
  if (!path.starts_with('/')) {
    std::string dir(currentDirectory);
    if (!dir.ends_with('/')) {
      dir.push_back('/');
    }
    path.insert(0, dir);
  }
  return "file://" + PercentEncodePath(path) + fragment;
}

std::string FavoritesBookmarksHtml(const FavoritesStore& store, std::string_view currentDirectory) {
  std::string out =
      "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n"
      "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=UTF-8\">\n"
      "<TITLE>Bookmarks</TITLE>\n"
      "<H1>Bookmarks</H1>\n"
      "<DL><p>\n";
  for (const FavoritesSection& section : store.sections) {
    out += "    <DT><H3>" + EscapeHtml(Cp1251ToUtf8(section.name)) + "</H3>\n";
    out += "    <DL><p>\n";
    for (const FavoritesItem& item : section.items) {
      // A browser would run it on a click of the bookmark.
      if (IsScriptLocation(item.link)) {
        continue;
      }
      const std::string_view title = item.title;
      // Without a CR LF, find gives npos and substr takes the whole title.
      std::string_view text = TrimSpaces(title.substr(0, title.find("\r\n")));
      if (text.empty()) {
        text = item.link;
      }
      // Percent-encoding leaves "&" and "'" alone, so the URL still needs HTML escaping.
      out += "        <DT><A HREF=\"" + EscapeHtml(FavoriteLinkUrl(item.link, currentDirectory)) + "\">" +
             EscapeHtml(Cp1251ToUtf8(text)) + "</A>\n";
    }
    out += "    </DL><p>\n";
  }
  out += "</DL><p>\n";
  return out;
}

}  // namespace periscans
