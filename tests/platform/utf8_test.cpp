#include "platform/utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace periscans {
namespace {

TEST(Utf8, SequenceLengthAtTheEdgesOfEachForm) {
  struct Case {
    std::string bytes;
    size_t length;
  };
  const Case cases[] = {
      {"", 0},
      {"a", 1},
      {std::string(1, '\0'), 1},
      {"\xC2\x80", 2},          // U+0080, the first two-byte character
      {"\xC1\xBF", 0},          // overlong form of U+007F
      {"\xDF\xBF", 2},          // U+07FF
      {"\xE0\x9F\xBF", 0},      // overlong form of U+07FF
      {"\xE0\xA0\x80", 3},      // U+0800
      {"\xED\x9F\xBF", 3},      // U+D7FF, just below the surrogates
      {"\xED\xA0\x80", 0},      // U+D800, a surrogate
      {"\xEF\xBF\xBD", 3},      // U+FFFD
      {"\xF0\x8F\xBF\xBF", 0},  // overlong form of U+FFFF
      {"\xF0\x9F\x98\x80", 4},  // U+1F600
      {"\xF4\x8F\xBF\xBF", 4},  // U+10FFFF
      {"\xF4\x90\x80\x80", 0},  // above U+10FFFF
      {"\xF5\x80\x80\x80", 0},  // no lead byte
      {"\x80", 0},              // a continuation byte alone
      {"\xD0", 0},              // cut off
      {"\xE2\x82", 0},          // cut off
      {"\xD0\x41", 0},          // the continuation is not one
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Utf8SequenceLength(c.bytes), c.length) << testing::PrintToString(c.bytes);
    EXPECT_EQ(IsWellFormedUtf8(c.bytes), c.bytes.empty() || c.length == c.bytes.size())
        << testing::PrintToString(c.bytes);
  }
}

TEST(Utf8, WholeTextMustBeWellFormed) {
  EXPECT_EQ(Utf8SequenceLength("\xD0\x9F\xD1\x80"), 2u);  // only the first sequence counts
  EXPECT_TRUE(IsWellFormedUtf8("Привет, мир \xF0\x9F\x98\x80"));
  EXPECT_FALSE(IsWellFormedUtf8("Привет\xFF"));
  EXPECT_FALSE(IsWellFormedUtf8("\xCF\xF0\xE8\xE2\xE5\xF2"));  // Windows-1251 bytes
  EXPECT_FALSE(IsWellFormedUtf8("ok\xE2\x82"));                // cut off at the end
}

}  // namespace
}  // namespace periscans
