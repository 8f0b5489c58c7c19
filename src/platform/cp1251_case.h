#pragma once
// The program's lower-casing of Windows-1251 text, shared by the core (folder names, phrases) and
// the file-system layer (listing order, name matching). Pure, thread-safe.
#include <array>
#include <string>
#include <string_view>

namespace periscans {
namespace cp1251_case_detail {

constexpr std::array<unsigned char, 256> MakeLowerTable() {
  std::array<unsigned char, 256> t{};
  for (int i = 0; i < 256; ++i) {
    t[i] = static_cast<unsigned char>(i);
  }
  for (int c = 'A'; c <= 'Z'; ++c) {
    t[c] = static_cast<unsigned char>(c + 32);
  }
  for (int c = 0xC0; c <= 0xDF; ++c) {
    t[c] = static_cast<unsigned char>(c + 32);  // А..Я
  }
  // The letters outside the main block: Ђ Ѓ Љ Њ Ќ Ћ Џ Ў Ј Ґ Ё Є Ї І Ѕ.
  constexpr unsigned char pairs[][2] = {{0x80, 0x90}, {0x81, 0x83}, {0x8A, 0x9A}, {0x8C, 0x9C}, {0x8D, 0x9D},
                                        {0x8E, 0x9E}, {0x8F, 0x9F}, {0xA1, 0xA2}, {0xA3, 0xBC}, {0xA5, 0xB4},
                                        {0xA8, 0xB8}, {0xAA, 0xBA}, {0xAF, 0xBF}, {0xB2, 0xB3}, {0xBD, 0xBE}};
  for (const auto& p : pairs) {
    t[p[0]] = p[1];
  }
  return t;
}

inline constexpr std::array<unsigned char, 256> kLowerTable = MakeLowerTable();

}  // namespace cp1251_case_detail

// Maps every upper-case letter of Windows-1251 (Latin and Cyrillic, Ё, Ў, Є, І, Ї, Ґ, Ђ, Ѓ, Љ, Њ,
// Ћ, Ќ, Џ, Ј, Ѕ included) to its lower-case letter; every other byte stays.
inline unsigned char LowerCp1251Byte(unsigned char c) {
  return cp1251_case_detail::kLowerTable[c];
}

inline std::string LowerCp1251String(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    c = static_cast<char>(LowerCp1251Byte(static_cast<unsigned char>(c)));
  }
  return out;
}

}  // namespace periscans
