/*
 * Checks how window, font, journal-type and path settings are stored in the registry and read
 * back, including defaults, size limits and failed writes. Most tests plant raw values in a fake
 * registry, call a Load or Read function and compare, or call a Save or Write function and inspect
 * the stored bytes. LoadFrameSettings also writes: without a stored journal count it installs the
 * default journal types, so tests of other values plant a count first. Messages to the user are
 * captured by a recording reporter. The last tests use a real registry file, also with several
 * processes at once.
 */
#include "core/settings.h"

#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <set>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/fake/fakes.h"
#include "platform/temp_dir.h"

namespace periscans {
namespace {

using ::testing::ElementsAre;
using ::testing::UnorderedElementsAre;

// Takes an explicit size because the lists under test contain zero bytes, at which construction
// from a bare pointer would stop.
std::string Bytes(const char* data, size_t size) {
  return std::string(data, size);
}

// A LogFont_N record with distinct values in every field.
FontElement Unusual(int seed) {
  // The values are odd on purpose: negative numbers, 0xFF in a flag and bytes above 0x7F show up
  // sign, truncation or normalising errors. The seed makes elements differ, so a mix-up between
  // LogFont_ values is noticed too.
  FontElement e;
  e.font.height = -13 - seed;
  e.font.width = 7 + seed;
  e.font.escapement = 900;
  e.font.orientation = -900;
  e.font.weight = 100 * (seed + 1);
  e.font.italic = 1;
  e.font.underline = static_cast<uint8_t>(seed);
  e.font.strikeOut = 0xFF;
  e.font.charSet = 204;
  e.font.outPrecision = 3;
  e.font.clipPrecision = 0x80;
  e.font.quality = 5;
  e.font.pitchAndFamily = 0x31;
  e.font.faceName = "Face\xC0" + std::to_string(seed);  // a Cyrillic byte in Windows-1251
  e.colour = 0x00123456u + static_cast<uint32_t>(seed);
  return e;
}

class SettingsTest : public ::testing::Test {
 protected:
  // A failed ASSERT returns from this helper alone; the calling test carries on, though it is
  // marked as failed.
  void Set(std::string_view name, const RegValue& value) {
    ASSERT_TRUE(registry.SetValue(kSettingsKey, name, value).ok());
  }
  // Journal types present, so that loading does not install the defaults.
  void SetJournalCount(uint32_t n) { Set("NumNameJournals", RegValue::Dword(n)); }

  FakeRegistry registry;
  RecordingReporter reporter;
};

TEST_F(SettingsTest, FirstStartWithEmptyStoreUsesAndWritesDefaults) {
  // A look that writes nothing gives the same defaults and leaves the store empty.
  EXPECT_EQ(LoadFrameSettings(registry, false).journalTypes, DefaultJournalTypes());
  EXPECT_FALSE(registry.Get(kSettingsKey, "NumNameJournals").has_value());

  const FrameSettings s = LoadFrameSettings(registry);

  EXPECT_EQ(s.fontSet, DefaultFontSet());
  EXPECT_TRUE(s.toolBarVisible);
  EXPECT_TRUE(s.statusBarVisible);
  EXPECT_EQ(s.journalTypes, DefaultJournalTypes());
  EXPECT_EQ(ReadLeftShare(registry), 2.0);
  EXPECT_FALSE(ReadSize(registry).has_value());

  EXPECT_EQ(registry.Get(kSettingsKey, "NumNameJournals"), RegValue::Dword(5));
  // The length 39 counts the zero bytes: 37 for the five names with their terminators, then two
  // that close the list. It is passed explicitly so that those zeros take part in the comparison.
  const std::string names("release\0release\0gold\0izone\0ZuvavUziz\0\0\0", 39);
  EXPECT_EQ(registry.Get(kSettingsKey, "NameJournals"), RegValue::MultiSz(names));
  EXPECT_EQ(registry.Get(kSettingsKey, "NameContents")->data.size(), 96u);
  EXPECT_EQ(registry.Get(kSettingsKey, "NewName")->data.size(), 64u);
  EXPECT_EQ(registry.Get(kSettingsKey, "NewName")->type, RegType::kMultiSz);
  // Fonts are written only by the Fonts command.
  std::vector<std::string> subkeys, values;
  // Listing the whole key also proves that no other value, such as Size or Toolbar, was created by
  // loading.
  ASSERT_TRUE(registry.ListKey(kSettingsKey, &subkeys, &values).ok());
  EXPECT_THAT(values, UnorderedElementsAre("NumNameJournals", "NameJournals", "NameContents", "NewName"));

  // The next start reads back what the first one wrote.
  EXPECT_EQ(LoadFrameSettings(registry).journalTypes, DefaultJournalTypes());
}

TEST_F(SettingsTest, DefaultFontSetElements) {
  const FontSet set = DefaultFontSet();
  const int weights[5] = {700, 400, 700, 700, 700};
  const uint32_t colours[5] = {0xC40000, 0x000000, 0x00C400, 0xC40000, 0x0000C4};
  for (size_t i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    const LogFont& f = set.elements[i].font;
    EXPECT_EQ(f.height, 16);
    EXPECT_EQ(f.width, 0);
    EXPECT_EQ(f.weight, weights[i]);
    EXPECT_EQ(f.italic, i == 3 ? 1 : 0);
    EXPECT_EQ(f.underline, i == 3 ? 1 : 0);
    EXPECT_EQ(f.strikeOut, 0);
    EXPECT_EQ(f.charSet, 204);
    EXPECT_EQ(f.outPrecision, 0);
    EXPECT_EQ(f.clipPrecision, 0);
    EXPECT_EQ(f.quality, 2);
    EXPECT_EQ(f.pitchAndFamily, 0x22);
    EXPECT_EQ(f.faceName, "Ms Sans Serif");
    EXPECT_EQ(set.elements[i].colour, colours[i]);
  }
}

TEST_F(SettingsTest, ToolbarValue) {
  struct Case {
    std::optional<std::string> stored;
    bool toolBar, statusBar;
  };
  // Each character is judged by itself: "0" hides its bar, while another character or a missing
  // one leaves the bar visible. So "0" hides the toolbar alone, and "x0" hides just the status
  // bar.
  const Case cases[] = {
      {std::nullopt, true, true}, {"11", true, true}, {"01", false, true}, {"10", true, false},
      {"00", false, false},       {"0", false, true}, {"", true, true},    {"x0", true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored.value_or("<missing>"));
    FakeRegistry fresh;
    ASSERT_TRUE(fresh.SetValue(kSettingsKey, "NumNameJournals", RegValue::Dword(0)).ok());
    if (c.stored) {
      ASSERT_TRUE(fresh.SetValue(kSettingsKey, "Toolbar", RegValue::Sz(*c.stored)).ok());
    }
    const FrameSettings s = LoadFrameSettings(fresh);
    EXPECT_EQ(s.toolBarVisible, c.toolBar);
    EXPECT_EQ(s.statusBarVisible, c.statusBar);
  }
}

TEST_F(SettingsTest, ToolbarWrittenAsTwoCharacters) {
  WriteToolbar(registry, false, false);  // "01" after toggling the status bar off
  // The first character is the toolbar and the second the status bar, the order in which loading
  // reads them.
  EXPECT_EQ(registry.Get(kSettingsKey, "Toolbar"), RegValue::Sz("00"));
  WriteToolbar(registry, false, true);
  EXPECT_EQ(registry.Get(kSettingsKey, "Toolbar"), RegValue::Sz("01"));
}

TEST_F(SettingsTest, NameFontWithSixNamesIgnoresTheSixth) {
  SetJournalCount(0);
  // The size 14 is 12 bytes for six names with their terminators, one written zero, and the zero
  // that the compiler adds to the literal.
  Set("NameFont", RegValue::MultiSz(Bytes("A\0B\0C\0D\0E\0F\0\0", 14)));
  for (int n = 1; n <= 5; ++n) {
    Set("LogFont_" + std::to_string(n), RegValue::Binary(EncodeLogFont(Unusual(n))));
  }

  const FontSet set = LoadFrameSettings(registry).fontSet;
  const char* faces[5] = {"A", "B", "C", "D", "E"};
  for (size_t i = 0; i < 5; ++i) {
    FontElement expected = Unusual(static_cast<int>(i) + 1);
    // The 32-byte LogFont_ record carries attributes and colour but no face name. The name is
    // taken from NameFont by position, so the "Face..." name made by Unusual is not expected back.
    expected.font.faceName = faces[i];
    EXPECT_EQ(set.elements[i], expected) << "element " << i + 1;
  }
}

TEST_F(SettingsTest, NameFontWithThreeNamesLeavesLastFacesEmpty) {
  SetJournalCount(0);
  Set("NameFont", RegValue::MultiSz(Bytes("Arial\0Times\0Courier\0\0", 22)));
  for (int n = 1; n <= 5; ++n) {
    Set("LogFont_" + std::to_string(n), RegValue::Binary(EncodeLogFont(Unusual(n))));
  }

  const FontSet set = LoadFrameSettings(registry).fontSet;
  EXPECT_EQ(set.elements[2].font.faceName, "Courier");
  // Positions 4 and 5 have no name in the list but do have records, so their attributes and colour
  // are still loaded and just the face stays empty.
  for (size_t i : {3u, 4u}) {
    FontElement expected = Unusual(static_cast<int>(i) + 1);
    expected.font.faceName.clear();
    EXPECT_EQ(set.elements[i], expected) << "element " << i + 1;
  }
}

TEST_F(SettingsTest, FontValuesThatCannotBeReadBackFallBack) {
  SetJournalCount(0);
  // LogFont_2 missing, LogFont_3 longer than its 32-byte buffer: attributes and colour zero.
  Set("NameFont", RegValue::MultiSz(Bytes("A\0B\0C\0D\0E\0\0", 12)));
  for (int n : {1, 4, 5}) {
    Set("LogFont_" + std::to_string(n), RegValue::Binary(EncodeLogFont(Unusual(n))));
  }
  // One extra byte makes the record 33 bytes long. It is then rejected as a whole rather than cut
  // to the first 32.
  Set("LogFont_3", RegValue::Binary(EncodeLogFont(Unusual(3)) + "x"));
  FontSet set = LoadFrameSettings(registry).fontSet;
  // A default FontElement stands for the zeroed attributes and colour. The face is still expected,
  // because NameFont was read successfully and does not depend on the records.
  FontElement blank;
  blank.font.faceName = "B";
  EXPECT_EQ(set.elements[1], blank);
  blank.font.faceName = "C";
  EXPECT_EQ(set.elements[2], blank);

  // A "NameFont" that does not fit in 190 bytes is not read: the default set applies.
  Set("NameFont", RegValue::MultiSz(std::string(189, 'a') + std::string(2, '\0')));
  EXPECT_EQ(LoadFrameSettings(registry).fontSet, DefaultFontSet());
  // 188 letters and two zero bytes make exactly 190, so the list is read. The face is then cut to
  // 31 characters, the most a Windows LOGFONT holds beside its terminating zero.
  Set("NameFont", RegValue::MultiSz(std::string(188, 'a') + std::string(2, '\0')));
  EXPECT_EQ(LoadFrameSettings(registry).fontSet.elements[0].font.faceName, std::string(31, 'a'));
}

TEST_F(SettingsTest, FontSetRoundTripsByteForByte) {
  FontSet set;
  for (size_t i = 0; i < 5; ++i) {
    set.elements[i] = Unusual(static_cast<int>(i));
  }
  SaveFontSet(registry, set, reporter);
  EXPECT_TRUE(reporter.entries.empty());
  EXPECT_EQ(registry.Get(kSettingsKey, "NameFont")->type, RegType::kMultiSz);
  // Value names count from 1, so LogFont_2 is elements[1], made with seed 1. Its height is -13 - 1
  // = -14, or 0xFFFFFFF2, stored with the low byte first; the colour takes the last four of the 32
  // bytes.
  const RegValue record = *registry.Get(kSettingsKey, "LogFont_2");
  EXPECT_EQ(record.type, RegType::kBinary);
  ASSERT_EQ(record.data.size(), 32u);
  EXPECT_EQ(record.data.substr(0, 4), Bytes("\xF2\xFF\xFF\xFF", 4));   // height -14
  EXPECT_EQ(record.data.substr(28, 4), Bytes("\x57\x34\x12\x00", 4));  // colour 0x00123457

  SetJournalCount(0);
  const FontSet loaded = LoadFrameSettings(registry).fontSet;
  EXPECT_EQ(loaded, set);

  // Saving what was read writes the same bytes again.
  FakeRegistry again;
  // Comparing two stores catches a loss that comparing structures could miss, such as a field
  // changed in the same way by encoding and decoding.
  SaveFontSet(again, loaded, reporter);
  for (const char* name : {"NameFont", "LogFont_1", "LogFont_2", "LogFont_3", "LogFont_4", "LogFont_5"}) {
    EXPECT_EQ(again.Get(kSettingsKey, name), registry.Get(kSettingsKey, name)) << name;
  }
}

TEST_F(SettingsTest, JournalCountThreeWithTwoDisplayNames) {
  SetJournalCount(3);
  Set("NameJournals", RegValue::MultiSz(Bytes("a\0b\0c\0\0\0", 8)));
  Set("NameContents", RegValue::MultiSz(Bytes("1.htm\0"
                                              "2.htm\0"
                                              "3.htm\0\0\0",
                                              20)));
  // Two names for a count of 3. The count decides how many types are returned, and a list that
  // runs out leaves the remaining fields empty.
  Set("NewName", RegValue::MultiSz(Bytes("\xC0\xC1\0Two\0\0\0", 9)));
  const auto types = LoadFrameSettings(registry).journalTypes;
  EXPECT_THAT(types, ElementsAre(JournalType{"a", "1.htm", "\xC0\xC1"}, JournalType{"b", "2.htm", "Two"},
                                 JournalType{"c", "3.htm", ""}));
  // The four writes are the planted ones: the count and three lists. An incomplete set of lists is
  // therefore not replaced by the defaults.
  EXPECT_EQ(registry.writeCount, 4);  // nothing written back
}

TEST_F(SettingsTest, JournalListLongerThanItsBufferIsNotRead) {
  struct Case {
    size_t storedBytes;  // including the zero bytes
    bool read;
  };
  // n = 2: lists hold at most 160 bytes.
  for (const Case c : {Case{160, true}, Case{161, false}, Case{400, false}}) {
    SCOPED_TRACE(c.storedBytes);
    FakeRegistry fresh;
    ASSERT_TRUE(fresh.SetValue(kSettingsKey, "NumNameJournals", RegValue::Dword(2)).ok());
    std::string list = "first";
    list.push_back('\0');
    // Pads the second name to reach the wanted total. For 160 bytes: 6 for "first" and its zero,
    // 152 letters, and the 2 zeros appended below.
    list += std::string(c.storedBytes - list.size() - 2, 's');
    list.append(2, '\0');
    ASSERT_TRUE(fresh.SetValue(kSettingsKey, "NameJournals", RegValue::MultiSz(list)).ok());
    ASSERT_TRUE(fresh.SetValue(kSettingsKey, "NewName", RegValue::MultiSz(Bytes("x\0y\0\0\0", 6))).ok());
    const auto types = LoadFrameSettings(fresh).journalTypes;
    ASSERT_EQ(types.size(), 2u);
    EXPECT_EQ(types[0].folderName, c.read ? "first" : "");
    // An oversized list is dropped entirely, so even "first", which would have fitted, comes back
    // empty. The limit applies to each list separately: NewName is still read and gives "y".
    EXPECT_EQ(types[1].folderName.empty(), !c.read);
    EXPECT_EQ(types[1].displayName, "y");
  }
}

TEST_F(SettingsTest, AbsurdJournalCountIsCapped) {
  // 0xFFFFFFFF would ask for more than four billion entries. The count is cut to 10000, and
  // positions beyond the end of the lists are blank.
  SetJournalCount(0xFFFFFFFFu);
  Set("NameJournals", RegValue::MultiSz(Bytes("a\0\0\0", 4)));
  const auto types = LoadFrameSettings(registry).journalTypes;
  EXPECT_EQ(types.size(), 10000u);
  EXPECT_EQ(types[0].folderName, "a");
  EXPECT_EQ(types[9999], JournalType{});
}

TEST_F(SettingsTest, SaveJournalTypesWritesCountThenLists) {
  const std::vector<JournalType> types = {{"izone", ".\\frame\\left.htm", "\xC8\xE7"}, {"x", "", "y"}};
  SaveJournalTypes(registry, types);
  EXPECT_EQ(registry.Get(kSettingsKey, "NumNameJournals"), RegValue::Dword(2));
  // The 16-character path is followed by four zeros: its own terminator, the empty name of the
  // second type, and two that close the list. Reading relies on the count, because the empty name
  // alone would look like the end.
  EXPECT_EQ(registry.Get(kSettingsKey, "NameContents"),
            RegValue::MultiSz(Bytes(".\\frame\\left.htm\0\0\0\0", 20)));
  EXPECT_EQ(LoadFrameSettings(registry).journalTypes, types);

  // When the key cannot be opened, saving gives up before writing anything, the count included.
  FakeRegistry locked;
  locked.failKeys = true;
  SaveJournalTypes(locked, types);
  EXPECT_EQ(locked.writeCount, 0);
}

TEST(TextToMultiStringTest, Conversions) {
  struct Case {
    std::string in, out;
  };
  // A carriage return becomes a zero byte, a line feed is dropped like the other control
  // characters, and two zeros are appended. So "a\rb" gives a, 0, b, 0, 0, and empty text gives
  // just the two zeros.
  const Case cases[] = {
      {"a\r\nb\r\n", Bytes("a\0b\0\0\0", 6)},
      {"", Bytes("\0\0", 2)},
      {"t\tab\x7F\x01x\r\n", Bytes("tabx\0\0\0", 7)},        // control characters dropped
      {"\xC0\xFF\x80\r\n", Bytes("\xC0\xFF\x80\0\0\0", 6)},  // high bytes kept
      {Bytes("a\r\n\0b\r\n", 7), Bytes("a\0\0\0", 4)},       // stops at the zero
      {"a\rb", Bytes("a\0b\0\0", 5)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TextToMultiString(c.in), c.out) << c.in;
  }
}

TEST_F(SettingsTest, SizeValue) {
  struct Case {
    std::string stored;
    std::optional<ClientRect> expected;
  };
  // Four numbers are needed. The result is empty when one is missing, is not a number or exceeds
  // the int range, as 99999999999 does. Negative positions are valid, and trailing blanks or a
  // stored zero byte do no harm within the length limit.
  const Case cases[] = {
      {"100 50 640 480", ClientRect{100, 50, 640, 480}},
      {"-1920 -8 1024 768", ClientRect{-1920, -8, 1024, 768}},
      {"1 2 3 4" + std::string(21, ' '), ClientRect{1, 2, 3, 4}},  // 28 characters
      {"1 2 3 4" + std::string(22, ' '), std::nullopt},            // 29: does not fit
      {Bytes("5 6 7 8\0", 8), ClientRect{5, 6, 7, 8}},
      {"1 2 3", std::nullopt},
      {"a b c d", std::nullopt},
      {"1 2 3 99999999999", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    Set("Size", RegValue::Sz(c.stored));
    EXPECT_EQ(ReadSize(registry), c.expected);
  }
}

TEST_F(SettingsTest, SizeRoundTrip) {
  ASSERT_TRUE(WriteSize(registry, {-5, 10, 800, 600}, reporter));
  EXPECT_EQ(registry.Get(kSettingsKey, "Size"), RegValue::Sz("-5 10 800 600"));
  EXPECT_EQ(ReadSize(registry), (ClientRect{-5, 10, 800, 600}));
}

TEST_F(SettingsTest, LeftShareValue) {
  struct Case {
    std::string stored;
    double expected;
  };
  // In these cases a share is accepted when it is finite and greater than 1; 1.000000 itself falls
  // back to 2.0. Leading blanks and trailing text are ignored, so " 2.5xyz" is read as 2.5.
  const Case cases[] = {
      {"3.000000", 3.0},
      {"1.500000" + std::string(20, '0'), 1.5},  // 28 characters
      {"1.500000" + std::string(21, '0'), 2.0},  // 29: does not fit
      {"1.000000", 2.0},
      {"0.5", 2.0},
      {"-4", 2.0},
      {"abc", 2.0},
      {"nan", 2.0},
      {"inf", 2.0},
      {" 2.5xyz", 2.5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    Set("LeftShare", RegValue::Sz(c.stored));
    EXPECT_EQ(ReadLeftShare(registry), c.expected);
  }
}

TEST_F(SettingsTest, LeftShareWrittenWithSixDecimals) {
  // The results show that 2 is added to the second argument before dividing: 900 / (298 + 2) = 3
  // and 1000 / 300 = 3.333333.
  ASSERT_TRUE(WriteLeftShare(registry, 900, 298, reporter));
  EXPECT_EQ(registry.Get(kSettingsKey, "LeftShare"), RegValue::Sz("3.000000"));
  ASSERT_TRUE(WriteLeftShare(registry, 1000, 298, reporter));
  EXPECT_EQ(registry.Get(kSettingsKey, "LeftShare"), RegValue::Sz("3.333333"));
  // Six decimals are what is stored, so reading gives 3.333333 and not the exact quotient.
  EXPECT_DOUBLE_EQ(ReadLeftShare(registry), 3.333333);
}

TEST_F(SettingsTest, WriteFailureReports) {
  using Action = std::function<void(RegistryStore&, MessageReporter&)>;
  // Each case names the values the registry refuses, the write to try and the messages expected in
  // order. An empty list of texts means that the failure passes without telling the user, as for
  // Toolbar and the journal types, whose write functions take no reporter.
  struct Case {
    const char* name;
    std::set<std::string> failing;
    Action write;
    std::vector<std::string> texts;
  };
  const std::string registryError = "Ошибка записи в реестр!";
  const Case cases[] = {
      {"Size",
       {"Size"},
       [](auto& r, auto& m) {
         WriteSize(r, {1, 2, 3, 4}, m);
       },
       {"k.t.1"}},
      {"LeftShare", {"LeftShare"}, [](auto& r, auto& m) { WriteLeftShare(r, 10, 3, m); }, {"k.t.1"}},
      // The fonts are one transaction: one value refused, none written, each reported.
      {"NameFont",
       {"NameFont"},
       [](auto& r, auto& m) { SaveFontSet(r, DefaultFontSet(), m); },
       {"k.t.1", "k.t.2", "k.t.2", "k.t.2", "k.t.2", "k.t.2"}},
      {"LogFonts",
       {"LogFont_2", "logfont_4"},
       [](auto& r, auto& m) { SaveFontSet(r, DefaultFontSet(), m); },
       {"k.t.1", "k.t.2", "k.t.2", "k.t.2", "k.t.2", "k.t.2"}},
      {"Journals", {"Journals"}, [](auto& r, auto& m) { WriteJournals(r, "/j/*", m); }, {registryError}},
      {"Toolbar", {"Toolbar"}, [](auto& r, auto&) { WriteToolbar(r, true, false); }, {}},
      {"JournalTypes",
       {"NumNameJournals", "NameJournals", "NameContents", "NewName"},
       [](auto& r, auto&) { SaveJournalTypes(r, DefaultJournalTypes()); },
       {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeRegistry fresh;
    // A fresh registry and reporter per case keep refusals and messages from carrying over into
    // the next one.
    fresh.failingValues = c.failing;
    RecordingReporter rec;
    c.write(fresh, rec);
    std::vector<std::string> texts;
    for (const auto& e : rec.entries) {
      texts.push_back(e.text);
      // The Journals failure has its own caption and an error icon; the other messages share a
      // plain caption and have no icon.
      const bool journals = e.text == registryError;
      EXPECT_EQ(e.caption, journals ? "Ошибка" : "Periscans");
      EXPECT_EQ(e.icon, journals ? ReportIcon::kError : ReportIcon::kNone);
    }
    EXPECT_EQ(texts, c.texts);
  }
}

TEST_F(SettingsTest, EveryFontWriteFailingReportsEachValue) {
  registry.failAllWrites = true;
  SaveFontSet(registry, DefaultFontSet(), reporter);
  std::vector<std::string> texts;
  for (const auto& e : reporter.entries) {
    texts.push_back(e.text);
  }
  EXPECT_THAT(texts, ElementsAre("k.t.1", "k.t.2", "k.t.2", "k.t.2", "k.t.2", "k.t.2"));

  // Without the key, "NameFont" is not reported.
  FakeRegistry locked;
  // Here the key itself cannot be opened, which differs from refused values: five messages come
  // instead of six, one for each LogFont_ value.
  locked.failKeys = true;
  RecordingReporter told;
  SaveFontSet(locked, DefaultFontSet(), told);
  texts.clear();
  for (const auto& e : told.entries) {
    texts.push_back(e.text);
  }
  EXPECT_THAT(texts, ElementsAre("k.t.2", "k.t.2", "k.t.2", "k.t.2", "k.t.2"));
}

TEST_F(SettingsTest, FontsAndJournalTypesAreWrittenAllOrNothing) {
  // Establishes a known earlier state that differs from the defaults, so that a partly applied
  // save would be visible afterwards.
  FontSet fonts;
  fonts.elements[0] = Unusual(0);
  SaveFontSet(registry, fonts, reporter);
  SaveJournalTypes(registry, {{"a", "b", "c"}});
  const int before = registry.writeCount;
  // One refused value in each group, both being the last of their group by name or number, so that
  // a save writing value by value would already have replaced the earlier ones.
  registry.failingValues = {"LogFont_5", "NewName"};
  SaveFontSet(registry, DefaultFontSet(), reporter);
  SaveJournalTypes(registry, DefaultJournalTypes());
  // writeCount grows by one for a transaction even when it is refused, so this shows that the
  // values were not sent one at a time.
  EXPECT_EQ(registry.writeCount, before + 2);  // one transaction each
  const FrameSettings s = LoadFrameSettings(registry);
  EXPECT_EQ(s.fontSet, fonts);
  EXPECT_EQ(s.journalTypes, (std::vector<JournalType>{{"a", "b", "c"}}));
}

TEST_F(SettingsTest, JournalsHoldsLongPaths) {
  EXPECT_FALSE(ReadJournals(registry).has_value());
  // The pattern is 3010 bytes long, far above the limits on the other values, and has to come back
  // uncut.
  const std::string pattern = "/home/u/" + std::string(3000, 'd') + "/*";
  ASSERT_TRUE(WriteJournals(registry, pattern, reporter));
  EXPECT_EQ(registry.Get(kSettingsKey, "Journals"), RegValue::Sz(pattern));
  EXPECT_EQ(ReadJournals(registry), pattern);
}

TEST_F(SettingsTest, RecentFileList) {
  const std::string key = std::string(kProfileKey) + "\\Recent File List";
  // Five paths are given but four are kept, so "/e" is dropped and File5 is not created.
  WriteRecentFiles(registry, {"/a", "/b", "/c", "/d", "/e"});
  EXPECT_EQ(registry.Get(key, "File4"), RegValue::Sz("/d"));
  EXPECT_FALSE(registry.Get(key, "File5").has_value());
  EXPECT_THAT(ReadRecentFiles(registry), ElementsAre("/a", "/b", "/c", "/d"));

  // A shorter list must also delete the File2 to File4 left by the previous write, or old paths
  // would reappear on reading.
  WriteRecentFiles(registry, {"/x"});
  EXPECT_FALSE(registry.Get(key, "File2").has_value());
  EXPECT_THAT(ReadRecentFiles(registry), ElementsAre("/x"));
}

// The same settings through the registry file the program really uses.
TEST(SettingsInRegistryFile, FirstStartAndFontsSurviveTheFile) {
  periscans::testing::TempDir dir;
  const std::string path = dir / "registry.reg";
  FontSet fonts;
  for (size_t i = 0; i < 5; ++i) {
    fonts.elements[i] = Unusual(static_cast<int>(i));
  }
  RecordingReporter reporter;
  {
    // The inner scope destroys this registry before the file is examined and opened again, so the
    // later checks depend on what reached the disk.
    auto registry = OpenFileRegistry(path);
    EXPECT_EQ(LoadFrameSettings(*registry).journalTypes, DefaultJournalTypes());
    SaveFontSet(*registry, fonts, reporter);
    // This path is UTF-8 while the font faces hold a Windows-1251 byte. Both have to survive the
    // text file unchanged.
    ASSERT_TRUE(WriteJournals(*registry, "/home/u/\xD0\x96/*", reporter));
  }
  EXPECT_TRUE(reporter.entries.empty());
  const std::string text = periscans::testing::Slurp(path);
  EXPECT_THAT(text, ::testing::HasSubstr("[HKEY_CURRENT_USER\\Software\\Periscans\\Foliant\\Settings]"));
  EXPECT_THAT(text, ::testing::HasSubstr("\"NumNameJournals\"=dword:00000005"));

  auto registry = OpenFileRegistry(path);
  const FrameSettings s = LoadFrameSettings(*registry);
  EXPECT_EQ(s.fontSet, fonts);
  EXPECT_EQ(s.journalTypes, DefaultJournalTypes());
  EXPECT_EQ(ReadJournals(*registry), "/home/u/\xD0\x96/*");
}

// Several instances starting at once on a registry without journal types: each must see either
// no journal types (and install the defaults) or all of them, never a count without its lists.
TEST(SettingsInRegistryFile, InstancesStartingTogetherAllGetTheJournalTypes) {
  periscans::testing::TempDir dir;
  const std::string path = dir / "registry.reg";
  // A collision depends on timing, so the start is repeated, with the file removed before each
  // round to make it a first start again.
  constexpr int kRounds = 15;
  constexpr int kInstances = 3;
  for (int round = 0; round < kRounds; ++round) {
    ::unlink(path.c_str());
    // The pipe is a starting gate. Nothing is written to it; a child's read returns once the last
    // write end is closed. That is why each child first closes its own copy of go[1], without
    // which it would wait for itself forever.
    int go[2];
    ASSERT_EQ(::pipe(go), 0);
    std::vector<pid_t> children;
    for (int i = 0; i < kInstances; ++i) {
      const pid_t pid = ::fork();
      ASSERT_GE(pid, 0);
      if (pid == 0) {
        ::close(go[1]);
        char c = 0;
        (void)::read(go[0], &c, 1);  // released together when the pipe closes
        // Each child opens the file itself, as a separate program would. _exit then ends it at
        // once, without returning into the test or running the parent's destructors, and passes
        // the comparison result as the exit status.
        auto registry = OpenFileRegistry(path);
        ::_exit(LoadFrameSettings(*registry).journalTypes == DefaultJournalTypes() ? 0 : 1);
      }
      children.push_back(pid);
    }
    ::close(go[0]);
    ::close(go[1]);
    // Waiting for every child reaps it and also makes sure that none still uses the file when the
    // next round deletes it.
    for (const pid_t pid : children) {
      int status = 0;
      ASSERT_EQ(::waitpid(pid, &status, 0), pid);
      // WIFEXITED is checked first because the exit status has a meaning only for a child that
      // ended normally; one killed by a signal counts as a failure.
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "round " << round;
    }
  }
}

// A damaged settings file is replaced at the first start only with a copy kept, and the user is
// told once which file it was and where the copy is.
TEST(SettingsInRegistryFile, DamagedFileIsReportedOnceWithItsCopy) {
  // The first text is not in registry format at all. The second begins properly and even holds a
  // journal count of 2, but breaks off inside a list, so trusting the count would give types
  // without their names.
  const std::string cases[] = {
      "not a registry",
      // Cut off inside the journal types' list: the values after the cut are lost.
      "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Periscans\\Foliant\\Settings]\n"
      "\"NumNameJournals\"=dword:00000002\n\"NameJournals\"=hex(7):61,00,\\\n  62",
  };
  for (const std::string& damaged : cases) {
    SCOPED_TRACE(damaged);
    periscans::testing::TempDir dir;
    const std::string path = dir.Write("registry.reg", damaged);
    RecordingReporter reporter;
    // The callback keeps references to the reporter and is held by the registry, so the reporter
    // is declared first and outlives it.
    auto registry = OpenFileRegistry(path, [&](const std::string& file, const std::string& copy) {
      ReportDamagedSettings(reporter, file, copy);
    });
    EXPECT_EQ(LoadFrameSettings(*registry).journalTypes, DefaultJournalTypes());
    // The second load finds the defaults that the first one stored and must not repeat the
    // message, hence exactly one entry below.
    EXPECT_EQ(LoadFrameSettings(*registry).journalTypes, DefaultJournalTypes());
    ASSERT_EQ(reporter.entries.size(), 1u);
    EXPECT_THAT(reporter.entries[0].text, ::testing::HasSubstr("Файл настроек " + path + " повреждён"));
    EXPECT_THAT(reporter.entries[0].text, ::testing::HasSubstr(path + ".bad"));
    EXPECT_EQ(reporter.entries[0].caption, "Periscans");
    EXPECT_EQ(reporter.entries[0].icon, ReportIcon::kWarning);
    // The copy has to match the damaged text byte for byte, so that nothing the user had is lost
    // when the file is replaced.
    EXPECT_EQ(periscans::testing::Slurp(path + ".bad"), damaged);
  }
}

}  // namespace
}  // namespace periscans
