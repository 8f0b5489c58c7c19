#pragma once
// Records shared by the settings, the catalogue and the windows.
#include <array>
#include <atomic>
#include <cstdint>
#include <string>

namespace periscans {

// One row of the journal types table. Windows-1251 bytes.
struct JournalType {
  std::string folderName;    // folder-name stem without the issue number, e.g. "izone"
  std::string contentsPath;  // contents file inside an issue folder, e.g. ".\frame\left.htm"
  std::string displayName;   // the journal's title in the issue list
  bool operator==(const JournalType&) const = default;
};

// A Windows LOGFONT: the 28 attribute bytes kept exactly, plus the face name (at most 31 bytes).
struct LogFont {
  int32_t height = 0;
  int32_t width = 0;
  int32_t escapement = 0;
  int32_t orientation = 0;
  int32_t weight = 0;
  uint8_t italic = 0;
  uint8_t underline = 0;
  uint8_t strikeOut = 0;
  uint8_t charSet = 0;
  uint8_t outPrecision = 0;
  uint8_t clipPrecision = 0;
  uint8_t quality = 0;
  uint8_t pitchAndFamily = 0;
  std::string faceName;
  bool operator==(const LogFont&) const = default;
};

struct FontElement {
  LogFont font;
  uint32_t colour = 0;  // COLORREF, 0x00BBGGRR
  bool operator==(const FontElement&) const = default;
};

// The five fonts and colours of the article list. Index 0..4 holds elements 1..5.
struct FontSet {
  enum Element { kArticleTitle = 0, kSummary = 1, kSelectedTitle = 2, kSectionTitle = 3, kFoundTitle = 4 };
  std::array<FontElement, 5> elements;
  bool operator==(const FontSet&) const = default;
};

// A value that one thread writes while another reads it (search marks painted during a search):
// each load and store is a single relaxed atomic access. Copies take a snapshot.
template <typename T>
class Relaxed {
 public:
  Relaxed(T v = T()) : v_(v) {}  // NOLINT(google-explicit-constructor)
  Relaxed(const Relaxed& other) noexcept : v_(other.load()) {}
  Relaxed& operator=(const Relaxed& other) {
    store(other.load());
    return *this;
  }
  Relaxed& operator=(T v) {
    store(v);
    return *this;
  }
  operator T() const { return load(); }  // NOLINT(google-explicit-constructor)
  T load() const { return v_.load(std::memory_order_relaxed); }
  void store(T v) { v_.store(v, std::memory_order_relaxed); }

 private:
  std::atomic<T> v_;
};

}  // namespace periscans
