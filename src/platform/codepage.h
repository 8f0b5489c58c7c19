#pragma once
// Conversion between the Windows-1251 bytes the program keeps and UTF-8, for the places where text
// is shown or typed (Qt, the command-line front end). Thread-safe.
#include <optional>
#include <string>
#include <string_view>

namespace periscans {

// Every byte has a meaning in Windows-1251 except 0x98, which becomes U+FFFD.
std::string Cp1251ToUtf8(std::string_view cp1251);
// Characters that Windows-1251 cannot hold become "?"; invalid UTF-8 bytes become "?" too.
std::string Utf8ToCp1251(std::string_view utf8);
// The Windows-1251 form of `utf8` when every character has a Windows-1251 byte; nullopt when one
// has none or `utf8` is not valid UTF-8 (for text that must name something exactly: a path).
std::optional<std::string> Utf8ToCp1251Exact(std::string_view utf8);

}  // namespace periscans
