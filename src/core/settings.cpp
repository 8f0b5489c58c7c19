#include "core/settings.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace periscans {
namespace {

// Read buffers, in bytes including the terminating zero. They decide which stored values are
// still accepted, so they are part of the stored format.
constexpr size_t kNameFontBuffer = 190;
constexpr size_t kLogFontBuffer = 32;
constexpr size_t kShortTextBuffer = 29;  // "Size", "LeftShare": at most 28 characters
constexpr size_t kToolbarBuffer = 29;
constexpr size_t kDwordBuffer = 4;
// A working directory of the longest path the system allows, followed by "/*" and a zero.
constexpr size_t kJournalsBuffer = PATH_MAX + 3;
constexpr size_t kRecentFileBuffer = PATH_MAX + 1;
constexpr size_t kFaceNameMax = 31;
constexpr size_t kRecentFileCount = 4;

constexpr char kKtOne[] = "k.t.1";
constexpr char kKtTwo[] = "k.t.2";
constexpr char kRegistryWriteError[] = "Ошибка записи в реестр!";  // UTF-8, for the message box
constexpr char kErrorCaption[] = "Ошибка";

// Reads a value as the program's fixed buffers do: nullopt when the key or value is missing or the
// value does not fit in `buffer_size` bytes.
std::optional<RegValue> Query(RegistryStore& registry, std::string_view key, std::string_view name,
                              size_t buffer_size) {
  RegValue value;
  if (!registry.QueryValue(key, name, buffer_size, &value).ok()) {
    return std::nullopt;
  }
  return value;
}

// A text value as a C reader sees it: up to the first zero byte.
std::string TextOf(const RegValue& value) {
  const auto end = value.data.find('\0');
  return end == std::string::npos ? value.data : value.data.substr(0, end);
}

// The first `count` elements of a list value, taken one after the other; elements the value does
// not hold are empty, as in the zeroed buffer the value is read into.
std::vector<std::string> ListElements(const std::string& bytes, size_t count) {
  std::vector<std::string> out(count);
  size_t pos = 0;
  for (size_t i = 0; i < count && pos < bytes.size(); ++i) {
    const auto end = bytes.find('\0', pos);
    if (end == std::string::npos) {
      out[i] = bytes.substr(pos);
      break;
    }
    out[i] = bytes.substr(pos, end - pos);
    pos = end + 1;
  }
  return out;
}

// An integer as atoi/strtol reads one: leading blanks, an optional sign, at least one digit.
std::optional<int> ParseInt(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) {
    ++i;
  }
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
    negative = text[i++] == '-';
  }
  int64_t value = 0;
  size_t digits = 0;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
    value = value * 10 + (text[i++] - '0');
    if (value > int64_t{INT_MAX} + 1) {
      return std::nullopt;
    }
    ++digits;
  }
  if (digits == 0) {
    return std::nullopt;
  }
  if (negative) {
    value = -value;
  }
  if (value < INT_MIN || value > INT_MAX) {
    return std::nullopt;
  }
  return static_cast<int>(value);
}

void PutLe32(std::string* out, size_t offset, uint32_t v) {
  for (int i = 0; i < 4; ++i) {
    (*out)[offset + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
  }
}

uint32_t GetLe32(std::string_view bytes, size_t offset) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) {
    v = (v << 8) | static_cast<unsigned char>(bytes[offset + i]);
  }
  return v;
}

// Writes one value the way every writer of the program does: create the key, then set the value.
bool Write(RegistryStore& registry, std::string_view key, std::string_view name, const RegValue& value) {
  if (!registry.CreateKey(key).ok()) {
    return false;
  }
  return registry.SetValue(key, name, value).ok();
}

// The three journal-type lists and the field each holds, in the order they are written.
const std::pair<const char*, std::string JournalType::*> kJournalLists[] = {
    {"NameJournals", &JournalType::folderName},
    {"NameContents", &JournalType::contentsPath},
    {"NewName", &JournalType::displayName},
};

std::string FaceName(std::string_view name) {
  return std::string(name.substr(0, std::min(name.size(), kFaceNameMax)));
}

}  // namespace

FontSet DefaultFontSet() {
  struct Row {
    int32_t weight;
    uint8_t italic, underline;
    uint32_t colour;
  };
  static constexpr Row kRows[5] = {
      {700, 0, 0, 0xC40000}, {400, 0, 0, 0x000000}, {700, 0, 0, 0x00C400},
      {700, 1, 1, 0xC40000}, {700, 0, 0, 0x0000C4},
  };
  FontSet set;
  for (size_t i = 0; i < 5; ++i) {
    LogFont& f = set.elements[i].font;
    f.height = 16;
    f.weight = kRows[i].weight;
    f.italic = kRows[i].italic;
    f.underline = kRows[i].underline;
    f.charSet = 204;
    f.quality = 2;
    f.pitchAndFamily = 0x22;
    f.faceName = "Ms Sans Serif";
    set.elements[i].colour = kRows[i].colour;
  }
  return set;
}

std::vector<JournalType> DefaultJournalTypes() {
  return {
      {"release", ".\\pages\\materials.htm", "InternetZone"},
      {"release", ".\\frame\\left.htm", "InternetZone"},
      {"gold", ".\\frame\\left.htm", "InternetZone"},
      {"izone", ".\\frame\\left.htm", "InternetZone"},
      {"ZuvavUziz", ".\\mainbody\\menu.html", "ZuvavUziz"},
  };
}

std::string EncodeLogFont(const FontElement& element) {
  const LogFont& f = element.font;
  std::string out(kLogFontBuffer, '\0');
  PutLe32(&out, 0, static_cast<uint32_t>(f.height));
  PutLe32(&out, 4, static_cast<uint32_t>(f.width));
  PutLe32(&out, 8, static_cast<uint32_t>(f.escapement));
  PutLe32(&out, 12, static_cast<uint32_t>(f.orientation));
  PutLe32(&out, 16, static_cast<uint32_t>(f.weight));
  const uint8_t bytes[8] = {f.italic,       f.underline,     f.strikeOut, f.charSet,
                            f.outPrecision, f.clipPrecision, f.quality,   f.pitchAndFamily};
  for (size_t i = 0; i < 8; ++i) {
    out[20 + i] = static_cast<char>(bytes[i]);
  }
  PutLe32(&out, 28, element.colour);
  return out;
}

void DecodeLogFont(std::string_view bytes, FontElement* element) {
  // A shorter record leaves the rest as zero, as the zeroed buffer it is read into would.
  std::string record(kLogFontBuffer, '\0');
  std::memcpy(record.data(), bytes.data(), std::min(bytes.size(), kLogFontBuffer));
  LogFont& f = element->font;
  f.height = static_cast<int32_t>(GetLe32(record, 0));
  f.width = static_cast<int32_t>(GetLe32(record, 4));
  f.escapement = static_cast<int32_t>(GetLe32(record, 8));
  f.orientation = static_cast<int32_t>(GetLe32(record, 12));
  f.weight = static_cast<int32_t>(GetLe32(record, 16));
  auto byte = [&](size_t i) { return static_cast<uint8_t>(record[i]); };
  f.italic = byte(20);
  f.underline = byte(21);
  f.strikeOut = byte(22);
  f.charSet = byte(23);
  f.outPrecision = byte(24);
  f.clipPrecision = byte(25);
  f.quality = byte(26);
  f.pitchAndFamily = byte(27);
  element->colour = GetLe32(record, 28);
}

std::string JournalTypeList(const std::vector<JournalType>& types, std::string JournalType::*field) {
  std::string text;
  for (const auto& type : types) {
    text += type.*field;
    text += "\r\n";
  }
  return TextToMultiString(text);
}

std::string TextToMultiString(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 2);
  for (const char c : text) {
    const auto b = static_cast<unsigned char>(c);
    if (b == 0) {
      break;
    }
    if (b == 13) {
      out.push_back('\0');
    } else if (b < 32 || b == 127) {
      continue;
    } else {
      out.push_back(c);
    }
  }
  out.append(2, '\0');
  return out;
}

void SaveJournalTypes(RegistryStore& registry, const std::vector<JournalType>& types) {
  if (!registry.CreateKey(kSettingsKey).ok()) {
    return;
  }
  // One transaction: a reader (another instance starting at the same time) sees the count
  // together with its lists, never one without the other.
  std::vector<RegNamedValue> values = {
      {"NumNameJournals", RegValue::Dword(static_cast<uint32_t>(types.size()))}};
  for (const auto& [name, field] : kJournalLists) {
    values.push_back({name, RegValue::MultiSz(JournalTypeList(types, field))});
  }
  registry.SetValues(kSettingsKey, values);
}

FrameSettings LoadFrameSettings(RegistryStore& registry, bool writeDefaults) {
  FrameSettings settings;
  // Every value is read from one state of the store; the buffer limits are applied afterwards.
  // With no key every value counts as missing; the journal types step creates it.
  std::vector<RegQuery> queries;
  auto ask = [&queries](std::string name) {
    RegQuery q;
    q.name = std::move(name);
    q.bufferSize = SIZE_MAX;
    queries.push_back(std::move(q));
  };
  ask("NameFont");
  for (size_t i = 0; i < 5; ++i) {
    ask("LogFont_" + std::to_string(i + 1));
  }
  ask("Toolbar");
  ask("NumNameJournals");
  for (const auto& list : kJournalLists) {
    ask(list.first);
  }
  const bool haveKey = registry.QueryValues(kSettingsKey, &queries).ok();
  auto read = [&](std::string_view name, size_t buffer) -> std::optional<RegValue> {
    if (!haveKey) {
      return std::nullopt;
    }
    for (const RegQuery& q : queries) {
      if (q.name == name) {
        if (!q.status.ok() || RegValueBufferSize(q.value) > buffer) {
          return std::nullopt;
        }
        return q.value;
      }
    }
    return std::nullopt;
  };

  // Fonts. Without "NameFont" the defaults apply and the LogFont_N values are not looked at.
  if (const auto names = read("NameFont", kNameFontBuffer)) {
    const auto faces = ListElements(names->data, 5);
    for (size_t i = 0; i < 5; ++i) {
      FontElement& element = settings.fontSet.elements[i];
      element = FontElement{};
      element.font.faceName = FaceName(faces[i]);
      if (const auto record = read("LogFont_" + std::to_string(i + 1), kLogFontBuffer)) {
        DecodeLogFont(record->data, &element);
      }
    }
  } else {
    settings.fontSet = DefaultFontSet();
  }

  if (const auto bars = read("Toolbar", kToolbarBuffer)) {
    const std::string text = TextOf(*bars);
    settings.toolBarVisible = text.empty() || text[0] != '0';
    settings.statusBarVisible = text.size() < 2 || text[1] != '0';
  }

  const auto count = read("NumNameJournals", kDwordBuffer);
  if (!count) {
    settings.journalTypes = DefaultJournalTypes();
    if (writeDefaults) {
      SaveJournalTypes(registry, settings.journalTypes);
    }
    return settings;
  }
  // A value shorter than four bytes fills the low bytes of a zeroed number.
  std::string number = count->data;
  number.resize(4, '\0');
  const uint32_t n = std::min(GetLe32(number, 0), kMaxJournalTypes);
  settings.journalTypes.resize(n);
  for (const auto& [name, field] : kJournalLists) {
    // A list that does not fit in n x 80 bytes is not read: its fields stay empty.
    const auto list = read(name, size_t{n} * kJournalListBytesPerType);
    if (!list) {
      continue;
    }
    const auto elements = ListElements(list->data, n);
    for (size_t i = 0; i < n; ++i) {
      settings.journalTypes[i].*field = elements[i];
    }
  }
  return settings;
}

std::optional<ClientRect> ReadSize(RegistryStore& registry) {
  const auto value = Query(registry, kSettingsKey, "Size", kShortTextBuffer);
  if (!value) {
    return std::nullopt;
  }
  const std::string text = TextOf(*value);
  // Each number follows the next space: left at the start, then top, width and height.
  int numbers[4] = {};
  size_t pos = 0;
  for (int i = 0; i < 4; ++i) {
    if (i > 0) {
      pos = text.find(' ', pos);
      if (pos == std::string::npos) {
        return std::nullopt;
      }
      ++pos;
    }
    const auto number = ParseInt(std::string_view(text).substr(pos));
    if (!number) {
      return std::nullopt;
    }
    numbers[i] = *number;
  }
  return ClientRect{numbers[0], numbers[1], numbers[2], numbers[3]};
}

bool WriteSize(RegistryStore& registry, const ClientRect& rect, MessageReporter& reporter) {
  const std::string text = std::to_string(rect.left) + " " + std::to_string(rect.top) + " " +
                           std::to_string(rect.width) + " " + std::to_string(rect.height);
  if (Write(registry, kSettingsKey, "Size", RegValue::Sz(text))) {
    return true;
  }
  reporter.Report(kKtOne, kProgramTitle, ReportIcon::kNone);
  return false;
}

double ReadLeftShare(RegistryStore& registry) {
  constexpr double kDefault = 2.0;
  const auto value = Query(registry, kSettingsKey, "LeftShare", kShortTextBuffer);
  if (!value) {
    return kDefault;
  }
  const std::string text = TextOf(*value);
  size_t start = 0;
  while (start < text.size() && std::isspace(static_cast<unsigned char>(text[start]))) {
    ++start;
  }
  if (start < text.size() && text[start] == '+') {
    ++start;
  }
  // from_chars ignores the locale: Qt sets the user's, which may use a decimal comma.
  double share = 0;
  const auto [ptr, ec] = std::from_chars(text.data() + start, text.data() + text.size(), share);
  (void)ptr;
  if (ec != std::errc() || !std::isfinite(share) || share <= 1.0) {
    return kDefault;
  }
  return share;
}

bool WriteLeftShare(RegistryStore& registry, int clientWidth, unsigned leftWidth, MessageReporter& reporter) {
  const double share = static_cast<double>(clientWidth) / (static_cast<double>(leftWidth) + 2.0);
  char buffer[64];
  const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, share, std::chars_format::fixed, 6);
  const std::string text = ec == std::errc() ? std::string(buffer, end) : std::string("2.000000");
  if (Write(registry, kSettingsKey, "LeftShare", RegValue::Sz(text))) {
    return true;
  }
  reporter.Report(kKtOne, kProgramTitle, ReportIcon::kNone);
  return false;
}

void WriteToolbar(RegistryStore& registry, bool toolBarVisible, bool statusBarVisible) {
  std::string text;
  text += toolBarVisible ? '1' : '0';
  text += statusBarVisible ? '1' : '0';
  Write(registry, kSettingsKey, "Toolbar", RegValue::Sz(text));
}

void SaveFontSet(RegistryStore& registry, const FontSet& fonts, MessageReporter& reporter) {
  std::string names;
  for (const auto& element : fonts.elements) {
    names += FaceName(element.font.faceName);
    names += "\r\n";
  }
  // The five fonts belong together: one transaction, so that no reader sees the new face names
  // with the old attributes. When it fails, every value failed and each is reported as its own
  // write would be; without the key only the LogFont_N values are (as "k.t.2").
  const bool haveKey = registry.CreateKey(kSettingsKey).ok();
  if (haveKey) {
    std::vector<RegNamedValue> values = {{"NameFont", RegValue::MultiSz(TextToMultiString(names))}};
    for (size_t i = 0; i < fonts.elements.size(); ++i) {
      values.push_back(
          {"LogFont_" + std::to_string(i + 1), RegValue::Binary(EncodeLogFont(fonts.elements[i]))});
    }
    if (registry.SetValues(kSettingsKey, values).ok()) {
      return;
    }
    reporter.Report(kKtOne, kProgramTitle, ReportIcon::kNone);
  }
  for (size_t i = 0; i < fonts.elements.size(); ++i) {
    reporter.Report(kKtTwo, kProgramTitle, ReportIcon::kNone);
  }
}

void ReportDamagedSettings(MessageReporter& reporter, const std::string& file, const std::string& copy) {
  reporter.Report("Файл настроек " + file +
                      " повреждён и не может быть прочитан. Настройки, которые в нём были, заменены "
                      "значениями по умолчанию. Копия повреждённого файла сохранена: " +
                      copy,
                  kProgramTitle, ReportIcon::kWarning);
}

std::optional<std::string> ReadJournals(RegistryStore& registry) {
  const auto value = Query(registry, kSettingsKey, "Journals", kJournalsBuffer);
  if (!value) {
    return std::nullopt;
  }
  return TextOf(*value);
}

bool WriteJournals(RegistryStore& registry, const std::string& pattern, MessageReporter& reporter) {
  if (Write(registry, kSettingsKey, "Journals", RegValue::Sz(pattern))) {
    return true;
  }
  reporter.Report(kRegistryWriteError, kErrorCaption, ReportIcon::kError);
  return false;
}

namespace {
std::string RecentFilesKey() {
  return std::string(kProfileKey) + "\\Recent File List";
}
}  // namespace

std::vector<std::string> ReadRecentFiles(RegistryStore& registry) {
  std::vector<std::string> files;
  const std::string key = RecentFilesKey();
  for (size_t i = 1; i <= kRecentFileCount; ++i) {
    const auto value = Query(registry, key, "File" + std::to_string(i), kRecentFileBuffer);
    if (!value) {
      continue;
    }
    std::string path = TextOf(*value);
    if (!path.empty()) {
      files.push_back(std::move(path));
    }
  }
  return files;
}

void WriteRecentFiles(RegistryStore& registry, const std::vector<std::string>& files) {
  const std::string key = RecentFilesKey();
  if (!registry.CreateKey(key).ok()) {
    return;
  }
  std::vector<std::string> kept;
  for (const auto& file : files) {
    if (!file.empty() && kept.size() < kRecentFileCount) {
      kept.push_back(file);
    }
  }
  for (size_t i = 0; i < kRecentFileCount; ++i) {
    const std::string name = "File" + std::to_string(i + 1);
    if (i < kept.size()) {
      registry.SetValue(key, name, RegValue::Sz(kept[i]));
    } else {
      registry.DeleteValue(key, name);
    }
  }
}

bool ReadShowFoundText(RegistryStore& registry) {
  const auto value = Query(registry, kSettingsKey, "ShowFoundText", kDwordBuffer);
  uint32_t show = 1;
  return !value || !value->AsDword(&show) || show != 0;
}

void WriteShowFoundText(RegistryStore& registry, bool show) {
  Write(registry, kSettingsKey, "ShowFoundText", RegValue::Dword(show ? 1 : 0));
}

}  // namespace periscans
