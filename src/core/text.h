#pragma once
// Byte-string helpers for Windows-1251 text. Pure functions, thread-safe.
#include <string>
#include <string_view>

namespace periscans {

// Maps every upper-case letter of Windows-1251 (Latin and Cyrillic, Ё, Ў, Є, І, Ї, Ґ, Ђ, Ѓ, Љ, Њ,
// Ћ, Ќ, Џ, Ј, Ѕ included) to its lower-case letter; every other byte stays.
unsigned char LowerCp1251(unsigned char c);
void LowerCp1251InPlace(std::string& text);
std::string LowerCp1251Copy(std::string_view text);

// Lower-cases ASCII letters only.
void LowerAsciiInPlace(std::string& text);
std::string LowerAsciiCopy(std::string_view text);

// Replaces every occurrence of `from` (non-empty) by `to`, left to right.
void ReplaceAll(std::string& text, std::string_view from, std::string_view to);

}  // namespace periscans
