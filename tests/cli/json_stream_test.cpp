#include "cli/json_stream.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <nlohmann/json.hpp>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "cli/cli_common.h"

namespace periscans {
namespace {

using nlohmann::ordered_json;

// One document built both ways: as a document dumped by CliDump, and streamed.
class BothForms {
 public:
  BothForms() : json_(out_) {}

  void BeginObject() {
    json_.BeginObject();
    Open(ordered_json::object());
  }
  void BeginArray() {
    json_.BeginArray();
    Open(ordered_json::array());
  }
  void End(bool object) {
    object ? json_.EndObject() : json_.EndArray();
    ordered_json done = std::move(stack_.back());
    stack_.pop_back();
    keys_.pop_back();
    Add(std::move(done));
  }
  void Key(const std::string& utf8) {
    json_.Key(utf8);
    keys_.back() = utf8;
  }
  void String(const std::string& utf8) {
    json_.String(utf8);
    Add(utf8);
  }
  void StringCp1251(const std::string& cp1251) {
    json_.StringCp1251(cp1251);
    Add(CliText(cp1251));
  }
  void Number(int64_t value) {
    json_.Number(value);
    Add(value);
  }

  // The streamed text and the dumped document, each with its line end.
  std::pair<std::string, std::string> Finish() {
    json_.EndLine();
    return {out_.str(), CliDump(root_) + "\n"};
  }

 private:
  void Open(ordered_json value) {
    stack_.push_back(std::move(value));
    keys_.emplace_back();
  }
  void Add(ordered_json value) {
    if (stack_.empty()) {
      root_ = std::move(value);
    } else if (stack_.back().is_object()) {
      stack_.back()[keys_.back()] = std::move(value);
    } else {
      stack_.back().push_back(std::move(value));
    }
  }

  std::ostringstream out_;
  JsonStream json_;
  std::vector<ordered_json> stack_;
  std::vector<std::string> keys_;
  ordered_json root_;
};

// Strings that test the escaping and the handling of bytes that are not UTF-8.
std::vector<std::string> HardUtf8() {
  std::vector<std::string> strings = {"",
                                      "plain",
                                      "quote \" backslash \\ slash /",
                                      std::string("nul \0 byte", 10),
                                      "\b\f\n\r\t\x01\x1F\x7F",
                                      "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82",  // Привет
                                      "\xE2\x82\xAC \xF0\x9F\x98\x80",                     // € 😀
                                      "\xEF\xBF\xBD",
                                      "lone \x80 continuation",
                                      "cut \xD0",
                                      "cut \xE2\x82",
                                      "overlong \xC0\x80 \xE0\x80\x80",
                                      "surrogate \xED\xA0\x80",
                                      "too high \xF4\x90\x80\x80 \xF5\x80",
                                      "\xFF\xFE",
                                      "mixed \xD0\x9F\x80\xD1"};
  for (int b = 0; b < 256; ++b) {
    strings.emplace_back(1, static_cast<char>(b));
  }
  return strings;
}

TEST(JsonStream, StreamsWhatTheDocumentDumps) {
  BothForms both;
  both.BeginObject();
  both.Key("utf8");
  both.BeginArray();
  for (const std::string& s : HardUtf8()) {
    both.String(s);
  }
  both.End(false);
  both.Key("cp1251");
  both.BeginArray();
  std::string all;
  for (int b = 0; b < 256; ++b) {
    all += static_cast<char>(b);
    both.StringCp1251(std::string(1, static_cast<char>(b)));
  }
  both.StringCp1251(all);
  both.End(false);
  both.Key("keys \"\\\n\xD0\x9A");
  both.BeginObject();
  both.End(true);
  both.Key("numbers");
  both.BeginArray();
  for (const int64_t n : {int64_t{0}, int64_t{7}, int64_t{-1}, int64_t{99}, int64_t{1} << 40}) {
    both.Number(n);
  }
  both.BeginArray();
  both.End(false);
  both.BeginObject();
  both.End(true);
  both.End(false);
  both.End(true);
  const auto [streamed, dumped] = both.Finish();
  EXPECT_EQ(streamed, dumped);
}

// Texts of Cyrillic and Latin words, which are printed 8 bytes at a time, with a byte of another
// kind (a quote, a backslash, a control, a letter from 0x80 to 0xBF) at every place of a block.
TEST(JsonStream, StreamsWordsWithEveryKindOfByteAtEveryPlace) {
  std::string letters;
  for (int b = 0xC0; b <= 0xFF; ++b) {
    letters += static_cast<char>(b);
    letters += b % 7 == 0 ? " " : "";
  }
  letters += " Latin words ~ and 0x7F \x7F ";
  BothForms both;
  both.BeginArray();
  both.StringCp1251(letters + letters + letters);
  for (const char odd : {'"', '\\', '\n', '\x01', '\x80', '\xA8', '\xB8', '\xBF', '\xAB'}) {
    for (size_t at = 0; at < 20; ++at) {
      std::string s = letters.substr(0, 3 * at % letters.size() + 16);
      s.insert(std::min(at, s.size()), 1, odd);
      both.StringCp1251(s);
      both.StringCp1251(s.substr(at % 8));
    }
  }
  both.End(false);
  const auto [streamed, dumped] = both.Finish();
  EXPECT_EQ(streamed, dumped);
}

// Catalogue-shaped documents with random Windows-1251 texts, large enough to be written out in
// several pieces.
TEST(JsonStream, StreamsLargeCatalogueShapedDocuments) {
  std::mt19937 rng(3);
  const auto text = [&rng] {
    std::string s(rng() % 60, ' ');
    for (char& c : s) {
      c = static_cast<char>(rng() % 4 == 0 ? rng() % 256 : 'a' + rng() % 26);
    }
    return s;
  };
  BothForms both;
  both.BeginObject();
  both.Key("pattern");
  both.String("/tmp/x/*");
  both.Key("issues");
  both.BeginArray();
  for (int i = 0; i < 400; ++i) {
    both.BeginObject();
    both.Key("folder");
    both.String("izone" + std::to_string(i));
    both.Key("displayName");
    both.StringCp1251(text());
    both.Key("articles");
    both.BeginArray();
    const int articles = static_cast<int>(rng() % 101);
    for (int k = 0; k < articles; ++k) {
      both.BeginObject();
      both.Key("title");
      both.StringCp1251("     " + text());
      both.Key("link");
      both.StringCp1251(text());
      both.End(true);
    }
    both.End(false);
    both.End(true);
  }
  both.End(false);
  both.Key("unreadable");
  both.BeginArray();
  both.End(false);
  both.End(true);
  const auto [streamed, dumped] = both.Finish();
  EXPECT_GT(streamed.size(), size_t{1} << 20);
  EXPECT_EQ(streamed, dumped);
}

// Values printed into strings (each as another thread prints an issue, with more or less room
// reserved than it needs, into an empty string or after other text; every tenth large enough that
// Raw writes it out as it is, past the buffer) and put into a streamed document with Raw: the
// document is what one stream printing every value gives.
TEST(JsonStream, PrintsValuesIntoStringsThatRawPutsInPlace) {
  std::mt19937 rng(5);
  const auto value = [&rng](JsonStream& json, int i) {
    json.BeginObject();
    json.Key("index");
    json.Number(i);
    json.Key("texts");
    json.BeginArray();
    for (int k = static_cast<int>(rng() % (i % 10 == 0 ? 400 : 40)); k > 0; --k) {
      std::string s(rng() % 200, ' ');
      for (char& c : s) {
        c = static_cast<char>(rng() % 256);
      }
      json.StringCp1251(s);
    }
    json.EndArray();
    json.EndObject();
  };
  std::ostringstream whole;
  std::ostringstream pieced;
  {
    JsonStream one(whole);
    JsonStream document(pieced);
    one.BeginArray();
    document.BeginArray();
    for (int i = 0; i < 200; ++i) {
      const std::mt19937 before = rng;
      value(one, i);
      rng = before;
      const std::string prefix = i % 3 == 0 ? "text before " : "";
      std::string printed = prefix;
      printed.reserve(static_cast<size_t>(i % 4) * 300);  // none, too little, about enough
      {
        JsonStream piece(printed);
        value(piece, i);
      }
      ASSERT_TRUE(printed.starts_with(prefix));
      document.Raw(std::string_view(printed).substr(prefix.size()));
    }
    one.EndArray();
    document.EndArray();
    one.EndLine();
    document.EndLine();
  }
  EXPECT_EQ(pieced.str(), whole.str());
  EXPECT_TRUE(nlohmann::json::accept(pieced.str()));
}

}  // namespace
}  // namespace periscans
