#pragma once
// Writes one JSON document to a stream a piece at a time, byte for byte as nlohmann::json's
// compact dump (no indentation, invalid UTF-8 replaced; see CliDump) prints the same document,
// without holding the document: the catalogue of a large collection is printed issue by issue.
//
// The caller nests the calls as the document nests (a Key before every member's value). Output is
// kept in a buffer and written to the stream whenever the buffer is full, and by Flush(),
// EndLine() and the destructor (and before a long piece given to Raw). A stream may instead append to a
// string (a value printed apart, on another thread, and put into the document with Raw). Not thread-safe: one
// thread a stream.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

namespace periscans {

// Called by every JsonStream before each value it prints; a std::bad_alloc it throws stands for an
// allocation failing while a command prints its document (tests end a command that way at a
// chosen place). Null, the default: nothing is called. Not for use while a command runs.
using JsonAllocationProbe = void (*)();
void SetJsonAllocationProbe(JsonAllocationProbe probe);

class JsonStream {
 public:
  explicit JsonStream(std::ostream& out);
  // Appends to `text`, which holds what was written once Flush() has run or the stream is
  // destroyed (its length is undefined before that); its reserved capacity is used first.
  explicit JsonStream(std::string& text);
  ~JsonStream();
  JsonStream(const JsonStream&) = delete;
  JsonStream& operator=(const JsonStream&) = delete;

  void BeginObject();
  void EndObject();
  void BeginArray();
  void EndArray();
  // A member's name (UTF-8).
  void Key(std::string_view utf8);
  // A name given as a literal: one of ASCII letters, digits and "_" is written without a look at
  // its bytes.
  template <size_t N>
  void Key(const char (&name)[N]) {
    static_assert(N >= 1);
    // Folded away for a literal.
    for (size_t k = 0; k + 1 < N; ++k) {
      const char c = name[k];
      if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_')) {
        Key(std::string_view(name, N - 1));
        return;
      }
    }
    BeforeValue();
    char* p = Room(N + 2);
    p[0] = '"';
    std::memcpy(p + 1, name, N - 1);
    p[N] = '"';
    p[N + 1] = ':';
    used_ += N + 2;
    afterKey_ = true;
  }
  // A string value given in UTF-8.
  void String(std::string_view utf8);
  // A string value given in Windows-1251, printed in UTF-8 (as CliText converts it).
  void StringCp1251(std::string_view cp1251);
  void Number(int64_t value);
  // A value given as the bytes of its JSON, as a JsonStream printed it (for instance into a
  // string), written as it is; a long one to the stream straight away, after what the buffer
  // holds, not copied into the buffer.
  void Raw(std::string_view json);
  // Ends the document's line ("\n") and writes everything out.
  void EndLine();
  void Flush();

 private:
  // The "," before a value that is not the first of its array or object.
  void BeforeValue();
  // An array or object begins or ends.
  void Open(char bracket);
  void Close(char bracket);
  // Where `bytes` more bytes can be written (flushing first when the buffer is full).
  char* Room(size_t bytes) {
    if (used_ + bytes > capacity_) {
      MakeRoom(bytes);
    }
    return data_ + used_;
  }
  void MakeRoom(size_t bytes);
  void Put(char c);

  std::ostream* out_ = nullptr;  // null: writing to `text_`
  std::string* text_ = nullptr;
  std::vector<char> buf_;  // the stream's buffer
  // Where the output goes before it is written out (`buf_`'s bytes, or the string's own), its
  // size and how much of it is used.
  char* data_ = nullptr;
  size_t capacity_ = 0;
  size_t used_ = 0;
  // For each open array or object: nothing in it yet (not vector<bool>: asked for every value).
  std::vector<char> empty_;
  bool afterKey_ = false;
};

}  // namespace periscans
