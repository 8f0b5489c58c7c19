#include "core/text.h"

#include <gtest/gtest.h>

namespace periscans {
namespace {

TEST(LowerCp1251, MapsLatinAndEveryCyrillicCapital) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"ABCXYZ abc 019", "abcxyz abc 019"},
      {"\xC0\xC1\xDF", "\xE0\xE1\xFF"},                          // А Б Я
      {"\xA8\xA1\xAA\xB2\xAF\xA5", "\xB8\xA2\xBA\xB3\xBF\xB4"},  // Ё Ў Є І Ї Ґ
      {"\x80\x81\x8A\x8C\x8E\x8D\x8F\xA3\xBD", "\x90\x83\x9A\x9C\x9E\x9D\x9F\xBC\xBE"},
      {"\xE0\xFF\xB8\x98\xA0", "\xE0\xFF\xB8\x98\xA0"},  // lower case and other bytes stay
  };
  for (const auto& c : cases) EXPECT_EQ(LowerCp1251Copy(c.in), c.out) << c.in;
}

TEST(ReplaceAll, ReplacesLeftToRight) {
  std::string s = "../../art/a.htm";
  ReplaceAll(s, "../", "\\");
  EXPECT_EQ(s, "\\\\art/a.htm");
  ReplaceAll(s, "/", "\\");
  EXPECT_EQ(s, "\\\\art\\a.htm");
}

}  // namespace
}  // namespace periscans
