/*
 * Pins down conversion between Windows-1251 and UTF-8: exact pairs both ways, what replaces input
 * without a counterpart, which texts come through unchanged, and use from several threads.
 * Expected values are written out as bytes or taken from the converter, against which the
 * table-driven appender is compared. Loss looks different in each direction: an unassigned byte
 * becomes U+FFFD in UTF-8, while a character with no Windows-1251 byte becomes "?".
 */
#include "platform/codepage.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace periscans {
namespace {

TEST(Codepage, ConvertsBothWays) {
  struct Case {
    std::string cp1251, utf8;
  } cases[] = {
      {"", ""},
      {"Foliant 3.1", "Foliant 3.1"},
      {"\xD0\xE0\xE1\xEE\xF2\xE0 \xF1 \xEE\xE3\xEB\xE0\xE2\xEB\xE5\xED\xE8\xE5\xEC",
       "\xD0\xA0\xD0\xB0\xD0\xB1\xD0\xBE\xD1\x82\xD0\xB0 \xD1\x81 \xD0\xBE\xD0\xB3\xD0\xBB\xD0\xB0\xD0\xB2"
       "\xD0\xBB\xD0\xB5\xD0\xBD\xD0\xB8\xD0\xB5\xD0\xBC"},  // Работа с оглавлением
      {"\xA8\xB8", "\xD0\x81\xD1\x91"},                      // Ё ё
      {"\xC0\xFF", "\xD0\x90\xD1\x8F"},                      // А я
      {"\x88\xB9\x96\x97", "\xE2\x82\xAC\xE2\x84\x96\xE2\x80\x93\xE2\x80\x94"},  // € № – —
      {std::string("a\0b", 3), std::string("a\0b", 3)},
  };
  // The pair holding a NUL is built with an explicit length; a conversion that stopped at a
  // terminator would return just "a".
  for (const auto& c : cases) {
    EXPECT_EQ(Cp1251ToUtf8(c.cp1251), c.utf8);
    EXPECT_EQ(Utf8ToCp1251(c.utf8), c.cp1251);
  }
}

// The table agrees with the converter on every byte and on whole texts.
TEST(Codepage, TableGivesWhatTheConverterGives) {
  std::string all;
  for (int b = 0; b < 256; ++b) {
    all += static_cast<char>(b);
    const std::string one(1, static_cast<char>(b));
    // Starts non-empty to show that the function appends and does not overwrite.
    std::string viaTable = "x";
    AppendCp1251AsUtf8(one, &viaTable);
    EXPECT_EQ(viaTable, "x" + Cp1251ToUtf8(one)) << b;
  }
  std::string viaTable;
  // 512 bytes in one call, mixing characters that take one, two and three bytes in UTF-8.
  AppendCp1251AsUtf8(all + all, &viaTable);
  EXPECT_EQ(viaTable, Cp1251ToUtf8(all + all));
}

TEST(Codepage, EveryByteButOneRoundTrips) {
  std::string all;
  for (int b = 0; b < 256; ++b) {
    // 0x98 has no character in Windows-1251; it would become U+FFFD and come back as "?".
    if (b != 0x98) {
      all += static_cast<char>(b);
    }
  }
  EXPECT_EQ(Utf8ToCp1251(Cp1251ToUtf8(all)), all);
}

TEST(Codepage, UnassignedByteBecomesReplacementCharacter) {
  EXPECT_EQ(Cp1251ToUtf8("a\x98z"), "a\xEF\xBF\xBDz");
  EXPECT_EQ(Cp1251ToUtf8("\x98\x98"), "\xEF\xBF\xBD\xEF\xBF\xBD");
}

TEST(Codepage, UnrepresentableAndInvalidUtf8BecomeQuestionMarks) {
  // A well-formed character gives one "?" whatever its length, so the four-byte emoji gives one,
  // while malformed input gives one for each bad byte, so the three-byte surrogate gives three.
  // After a bad byte, reading resumes at the next: in D0 D0 90 the first D0 gives "?" and the
  // remaining pair gives C0.
  struct Case {
    std::string utf8, cp1251;
  } cases[] = {
      {"\xE4\xB8\xAD", "?"},          // a CJK character
      {"x\xF0\x9F\x98\x80y", "x?y"},  // an emoji
      {"\xEF\xBF\xBD", "?"},          // U+FFFD itself
      {"a\xFF"
       "b",
       "a?b"},                    // not UTF-8 at all
      {"\xC0\xAF", "??"},         // overlong "/"
      {"\xED\xA0\x80", "???"},    // surrogate
      {"\xD0", "?"},              // cut short at the end
      {"\xD0\xD0\x90", "?\xC0"},  // cut short before a good character
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Utf8ToCp1251(c.utf8), c.cp1251) << c.utf8;
  }
}

TEST(Codepage, FitsOnlyWhatComesThroughExactly) {
  // Looking for "?" in the converted text would not do, since a real question mark fits.
  struct Case {
    std::string utf8;
    bool fits;
  } cases[] = {
      {"", true},
      {"?", true},                                                                   // a real question mark
      {"\xD0\x9D\xD0\xBE\xD0\xB2\xD1\x8B\xD0\xB5 \xE2\x84\x96 \xE2\x82\xAC", true},  // Новые № €
      {"x\xE4\xB8\xADy", false},                                                     // a CJK character
      {"\xF0\x9F\x98\x80", false},                                                   // an emoji
      {"\xEF\xBF\xBD", false},                                                       // U+FFFD
      {"a\xFF", false},                                                              // not UTF-8
      {"\xC3\xA9", false},  // é: not in Windows-1251
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FitsCp1251(c.utf8), c.fits) << c.utf8;
  }
}

TEST(Codepage, IsUsableFromSeveralThreads) {
  // Ends in the unassigned byte, so the threads go through the replacement case as well.
  const std::string text = "\xD0\xE0\xE1\xEE\xF2\xE0 \xA8\x98";
  const std::string expected = Cp1251ToUtf8(text);
  std::vector<std::thread> threads;
  threads.reserve(4);
  // One slot for each thread, so the counts need no lock; they are read after the joins.
  std::vector<int> failures(4, 0);
  for (int i = 0; i < 4; ++i) {
    // The index is captured by value because the loop goes on changing it; the rest is by
    // reference and outlives the threads, which are joined below.
    threads.emplace_back([&, i] {
      for (int n = 0; n < 500; ++n) {
        if (Cp1251ToUtf8(text) != expected) {
          ++failures[i];
        }
      }
    });
  }
  for (auto& th : threads) {
    th.join();
  }
  for (int f : failures) {
    EXPECT_EQ(f, 0);
  }
}

}  // namespace
}  // namespace periscans
