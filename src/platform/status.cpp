/*
 * Turns a status into readable text: the name of its code, followed by its message, if any, as in
 * "Not found: message".
 */
#include "platform/status.h"

namespace periscans {

std::string Status::ToString() const {
  const char* name = "OK";
  switch (code_) {
    case Code::kOk:
      // Success returns here, so a message held with it is left out.
      return "OK";
    case Code::kNotFound:
      name = "Not found";
      break;
    case Code::kCorrupt:
      name = "Corrupt";
      break;
    case Code::kIOError:
      name = "I/O error";
      break;
    case Code::kInvalidArgument:
      name = "Invalid argument";
      break;
    case Code::kBufferTooSmall:
      name = "Buffer too small";
      break;
  }
  return message_.empty() ? std::string(name) : std::string(name) + ": " + message_;
}

}  // namespace periscans
