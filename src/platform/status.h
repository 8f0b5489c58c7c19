#pragma once
// Result of an operation that touches the outside world. Keeps "not found", "corrupt" and
// "I/O error" apart so that callers can apply the program's defaults only where a value or file is
// simply missing.
#include <string>
#include <string_view>
#include <utility>

namespace periscans {

class Status {
 public:
  enum class Code { kOk, kNotFound, kCorrupt, kIOError, kInvalidArgument, kBufferTooSmall };

  Status() = default;
  static Status OK() { return Status(); }
  static Status NotFound(std::string_view msg = {}) { return Status(Code::kNotFound, msg); }
  static Status Corrupt(std::string_view msg = {}) { return Status(Code::kCorrupt, msg); }
  static Status IOError(std::string_view msg = {}) { return Status(Code::kIOError, msg); }
  static Status InvalidArgument(std::string_view msg = {}) { return Status(Code::kInvalidArgument, msg); }
  // A registry value exists but does not fit the caller's buffer.
  static Status BufferTooSmall(std::string_view msg = {}) { return Status(Code::kBufferTooSmall, msg); }

  bool ok() const { return code_ == Code::kOk; }
  bool IsNotFound() const { return code_ == Code::kNotFound; }
  bool IsCorrupt() const { return code_ == Code::kCorrupt; }
  bool IsIOError() const { return code_ == Code::kIOError; }
  bool IsInvalidArgument() const { return code_ == Code::kInvalidArgument; }
  bool IsBufferTooSmall() const { return code_ == Code::kBufferTooSmall; }
  Code code() const { return code_; }
  const std::string& message() const { return message_; }
  std::string ToString() const;

 private:
  Status(Code code, std::string_view msg) : code_(code), message_(msg) {}
  Code code_ = Code::kOk;
  std::string message_;
};

}  // namespace periscans
