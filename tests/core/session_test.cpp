/*
 * Checks that a reader session survives being written to registry values and read back, and that
 * bad stored values do no wider harm. WriteSession spreads the session over SearchOptions,
 * LeftTab, LastList and SearchHistory, and ReadSession judges each of them separately. A fake
 * registry stands between the two calls, so the tests can inspect the stored text or replace one
 * value before reading.
 */
#include "core/session.h"

#include <gtest/gtest.h>

#include <string>

#include "core/settings.h"
#include "platform/fake/fakes.h"

namespace periscans {
namespace {

using std::string_literals::operator""s;

TEST(ReaderSession, WrittenThenReadComesBackWhole) {
  FakeRegistry registry;
  ReaderSession session;
  session.searchHistory = {"\xEF\xF0\xEE\xE3\xF0\xE0\xEC\xEC\xE0", "Windows XP", "a"};
  session.wholeWord = true;
  session.inText = true;
  session.tab = 2;
  session.list = ReaderSession::List::kSection;
  session.listName = "\xC8\xE7\xE1\xF0\xE0\xED\xED\xEE\xE5 2";
  session.scrollPos = 340;
  WriteSession(registry, session);
  EXPECT_EQ(ReadSession(registry), session);
  // One digit per search flag. The middle one is matchCase, the flag this session leaves off.
  EXPECT_EQ(registry.Get(kSettingsKey, "SearchOptions")->data, "101");
  EXPECT_EQ(registry.Get(kSettingsKey, "LeftTab")->data, "2");
  // A letter for the kind of list, then the scroll position, then the name. The name comes last
  // because it may contain spaces, as here.
  EXPECT_EQ(registry.Get(kSettingsKey, "LastList")->data, "F 340 \xC8\xE7\xE1\xF0\xE0\xED\xED\xEE\xE5 2");
  EXPECT_EQ(registry.Get(kSettingsKey, "SearchHistory")->type, RegType::kMultiSz);

  session.list = ReaderSession::List::kIssue;
  session.listName = "izone57";
  session.scrollPos = 0;
  session.searchHistory.clear();
  WriteSession(registry, session);
  EXPECT_EQ(ReadSession(registry), session);

  session.list = ReaderSession::List::kNone;
  session.listName.clear();
  WriteSession(registry, session);
  EXPECT_EQ(ReadSession(registry), session);
}

TEST(ReaderSession, MissingOrDamagedValuesGiveAFirstStartEachOnItsOwn) {
  const ReaderSession first;
  {
    FakeRegistry empty;
    EXPECT_EQ(ReadSession(empty), first);
  }
  const struct Case {
    const char* name;
    RegValue value;
  } damaged[] = {
      {"SearchOptions", RegValue::Sz("11")},
      {"SearchOptions", RegValue::Sz("1x1")},
      {"SearchOptions", RegValue::Dword(1)},
      {"LeftTab", RegValue::Sz("3")},
      {"LeftTab", RegValue::Sz("-1")},
      {"LeftTab", RegValue::Sz("")},
      {"LastList", RegValue::Sz("I izone57")},
      {"LastList", RegValue::Sz("I -5 izone57")},
      {"LastList", RegValue::Sz("X 10 izone57")},
      {"LastList", RegValue::Sz("I 10 ")},
      {"LastList", RegValue::Sz("I 99999999999999999999 izone57")},
      {"LastList", RegValue::Sz(std::string(kSessionValueBuffer + 10, 'a'))},
      {"SearchHistory", RegValue::Sz("not a list")},
      {"SearchHistory", RegValue::MultiSz(std::string(kSessionValueBuffer + 10, 'a'))},
  };
  for (const Case& c : damaged) {
    FakeRegistry registry;
    // The other values are sound and are read whatever the damaged one holds.
    ReaderSession sound;
    sound.searchHistory = {"word"};
    sound.matchCase = true;
    sound.tab = 1;
    sound.list = ReaderSession::List::kIssue;
    sound.listName = "izone57";
    sound.scrollPos = 12;
    WriteSession(registry, sound);
    // Overwrites one value after a complete, sound write, so a difference in what is read back
    // comes from that value alone.
    ASSERT_TRUE(registry.SetValue(kSettingsKey, c.name, c.value).ok());
    ReaderSession expected = sound;
    const std::string name = c.name;
    if (name == "SearchOptions") {
      expected.wholeWord = expected.matchCase = expected.inText = false;
    } else if (name == "LeftTab") {
      expected.tab = 0;
    } else if (name == "LastList") {
      // Kind, name and scroll position share one value, so damage to any part of it resets the
      // three together.
      expected.list = ReaderSession::List::kNone;
      expected.listName.clear();
      expected.scrollPos = 0;
    } else {
      expected.searchHistory.clear();
    }
    EXPECT_EQ(ReadSession(registry), expected) << c.name << " = " << c.value.data.substr(0, 40);
  }
}

TEST(ReaderSession, HistoryKeepsFiveRowsAndStopsAtTheFirstEmptyOne) {
  FakeRegistry registry;
  // The s suffix keeps the embedded zero bytes, where a plain literal would end at the first. In
  // the next list \0002 is a zero byte followed by the digit 2, because an octal escape takes at
  // most three digits.
  ASSERT_TRUE(registry.SetValue(kSettingsKey, "SearchHistory", RegValue::MultiSz("a\0b\0\0c\0\0"s)).ok());
  EXPECT_EQ(ReadSession(registry).searchHistory, (std::vector<std::string>{"a", "b"}));
  ASSERT_TRUE(
      registry.SetValue(kSettingsKey, "SearchHistory", RegValue::MultiSz("1\0002\0003\0004\0005\0006\0\0"s))
          .ok());
  EXPECT_EQ(ReadSession(registry).searchHistory, (std::vector<std::string>{"1", "2", "3", "4", "5"}));
  // Writing leaves out what would end the list early.
  ReaderSession session;
  // Stored as it stands, the empty string would look like the end of the list and y would be lost
  // on reading.
  session.searchHistory = {"x", "", "y"};
  WriteSession(registry, session);
  EXPECT_EQ(ReadSession(registry).searchHistory, (std::vector<std::string>{"x", "y"}));
}

}  // namespace
}  // namespace periscans
