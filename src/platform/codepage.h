#pragma once
// Conversion between the Windows-1251 bytes the program keeps and UTF-8, for the places where text
// is shown or typed (Qt, the command-line front end). Thread-safe.
#include <array>
#include <string>
#include <string_view>

namespace periscans {

// Every byte has a meaning in Windows-1251 except 0x98, which becomes U+FFFD.
std::string Cp1251ToUtf8(std::string_view cp1251);
// Characters that Windows-1251 cannot hold become "?"; invalid UTF-8 bytes become "?" too.
std::string Utf8ToCp1251(std::string_view utf8);
// True when `utf8` is valid UTF-8 and Windows-1251 holds every character of it, so that
// Utf8ToCp1251 keeps it exactly (no "?" put in).
bool FitsCp1251(std::string_view utf8);

// The UTF-8 form of every Windows-1251 byte, exactly what Cp1251ToUtf8 gives for it, for code that
// converts a great many texts (the command-line front end prints whole catalogues). Made on first
// use; thread-safe.
struct Cp1251Utf8Table {
  std::array<std::array<char, 4>, 256> bytes;  // the first size[b] are the character's UTF-8 bytes
  std::array<unsigned char, 256> size;         // 1 to 3
};
const Cp1251Utf8Table& Cp1251ToUtf8Table();
// Appends the UTF-8 form of `cp1251` to `out`, through the table.
void AppendCp1251AsUtf8(std::string_view cp1251, std::string* out);

}  // namespace periscans
