/*
 * Converts a ReaderSession to registry values and back. Reading starts from a default session and
 * checks each value by itself, so a bad one leaves only its own fields at their defaults. Writing
 * adjusts or drops what reading would refuse, so the two sides must be changed together.
 */
#include "core/session.h"

#include <charconv>
#include <cstdint>

#include "core/search_history.h"
#include "core/settings.h"

namespace periscans {

namespace {

// Missing, unreadable and wrongly typed values all come back as an empty string, which every
// parser here takes as nothing stored. A list value keeps its zero bytes, since HistoryRows splits
// on them.
std::string Text(RegistryStore& registry, const char* name, RegType type) {
  RegValue value;
  if (!registry.QueryValue(kSettingsKey, name, kSessionValueBuffer, &value).ok() || value.type != type) {
    return {};
  }
  // A text ends at its first zero byte, as a C reader sees it.
  if (type == RegType::kSz) {
    const size_t end = value.data.find('\0');
    if (end != std::string::npos) {
      value.data.resize(end);
    }
  }
  return value.data;
}

std::vector<std::string> HistoryRows(const std::string& bytes) {
  std::vector<std::string> rows;
  size_t pos = 0;
  // The bytes "a", 0, "b", 0, 0 give rows a and b: the third search starts on the last zero and
  // finds an empty element. Rows past the fifth are ignored.
  while (pos < bytes.size() && rows.size() < static_cast<size_t>(SearchHistory::kSize)) {
    size_t end = bytes.find('\0', pos);
    if (end == std::string::npos) {
      end = bytes.size();
    }
    if (end == pos) {
      break;  // the empty element ends the list
    }
    rows.push_back(bytes.substr(pos, end - pos));
    pos = end + 1;
  }
  return rows;
}

// "<kind> <offset> <name>"; false when it is not of that form.
bool ParseLastList(const std::string& text, ReaderSession* session) {
  // The shortest valid text has five characters, such as "I 0 x".
  if (text.size() < 5 || (text[0] != 'I' && text[0] != 'F') || text[1] != ' ') {
    return false;
  }
  const char* first = text.data() + 2;
  const char* last = text.data() + text.size();
  int offset = 0;
  const auto [ptr, ec] = std::from_chars(first, last, offset);
  // A number too large for int sets ec; ptr == last means that no name follows.
  if (ec != std::errc() || ptr == first || ptr == last || *ptr != ' ' || offset < 0) {
    return false;
  }
  // Only the first space after the number separates, so "F 12 a b" gives offset 12 and the name "a
  // b".
  std::string name(ptr + 1, last);
  if (name.empty()) {
    return false;
  }
  // The session is touched only after all checks, so a damaged text never leaves a kind without
  // its name.
  session->list = text[0] == 'I' ? ReaderSession::List::kIssue : ReaderSession::List::kSection;
  session->scrollPos = offset;
  session->listName = std::move(name);
  return true;
}

}  // namespace

ReaderSession ReadSession(RegistryStore& registry) {
  ReaderSession session;
  session.searchHistory = HistoryRows(Text(registry, "SearchHistory", RegType::kMultiSz));

  const std::string options = Text(registry, "SearchOptions", RegType::kSz);
  const auto flag = [](char c) { return c == '0' || c == '1'; };
  // The three flags are accepted together or not at all.
  if (options.size() == 3 && flag(options[0]) && flag(options[1]) && flag(options[2])) {
    session.wholeWord = options[0] == '1';
    session.matchCase = options[1] == '1';
    session.inText = options[2] == '1';
  }

  const std::string tab = Text(registry, "LeftTab", RegType::kSz);
  if (tab.size() == 1 && tab[0] >= '0' && tab[0] <= '2') {
    session.tab = tab[0] - '0';
  }

  (void)ParseLastList(Text(registry, "LastList", RegType::kSz), &session);
  return session;
}

void WriteSession(RegistryStore& registry, const ReaderSession& session) {
  std::string history;
  for (const std::string& row : session.searchHistory) {
    // A row with a zero byte would end the list early; an empty one would end it at once.
    if (!row.empty() && row.find('\0') == std::string::npos) {
      history += row;
      history += '\0';
    }
  }
  history += '\0';
  // Text reads with this same limit, so a longer list would be lost at the next start anyway; an
  // empty one is stored instead.
  if (history.size() > kSessionValueBuffer) {
    history = std::string(2, '\0');
  }
  std::string options;
  options += session.wholeWord ? '1' : '0';
  options += session.matchCase ? '1' : '0';
  options += session.inText ? '1' : '0';
  std::string list;
  // The 32 bytes leave room for the kind, an offset of up to ten digits, two spaces and the ending
  // zero. Otherwise the text stays empty, which reads back as kNone.
  if (session.list != ReaderSession::List::kNone && !session.listName.empty() &&
      session.listName.size() < kSessionValueBuffer - 32) {
    // ParseLastList refuses a negative offset and would lose the name with it, so 0 is written.
    list = (session.list == ReaderSession::List::kIssue ? "I " : "F ") +
           std::to_string(session.scrollPos < 0 ? 0 : session.scrollPos) + " " + session.listName;
  }
  const int tab = session.tab >= 0 && session.tab <= 2 ? session.tab : 0;
  if (!registry.CreateKey(kSettingsKey).ok()) {
    return;
  }
  (void)registry.SetValues(kSettingsKey,
                           {{"SearchHistory", RegValue::MultiSz(history)},
                            {"SearchOptions", RegValue::Sz(options)},
                            {"LeftTab", RegValue::Sz(std::string(1, static_cast<char>('0' + tab)))},
                            {"LastList", RegValue::Sz(list)}});
}

}  // namespace periscans
