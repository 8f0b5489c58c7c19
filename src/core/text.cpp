#include "core/text.h"

#include <array>

#include "platform/ascii.h"

namespace periscans {
namespace {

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

constexpr std::array<unsigned char, 256> kLower = MakeLowerTable();

}  // namespace

unsigned char LowerCp1251(unsigned char c) {
  return kLower[c];
}

void LowerCp1251InPlace(std::string& text) {
  for (char& c : text) {
    c = static_cast<char>(kLower[static_cast<unsigned char>(c)]);
  }
}

std::string LowerCp1251Copy(std::string_view text) {
  std::string out(text);
  LowerCp1251InPlace(out);
  return out;
}

void LowerAsciiInPlace(std::string& text) {
  for (char& c : text) {
    c = LowerAsciiChar(c);
  }
}

std::string LowerAsciiCopy(std::string_view text) {
  return LowerAsciiString(text);
}

void ReplaceAll(std::string& text, std::string_view from, std::string_view to) {
  if (from.empty()) {
    return;
  }
  std::string out;
  size_t start = 0;
  for (size_t pos = text.find(from); pos != std::string::npos; pos = text.find(from, start)) {
    out.append(text, start, pos - start);
    out.append(to);
    start = pos + from.size();
  }
  if (start == 0) {
    return;
  }
  out.append(text, start, std::string::npos);
  text.swap(out);
}

}  // namespace periscans
