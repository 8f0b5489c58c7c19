#pragma once
// Well-formed UTF-8 as the program takes it in: no overlong forms, no surrogates, nothing above
// U+10FFFF. Pure functions; thread-safe.
#include <cstddef>
#include <string_view>

namespace periscans {

// Length (1 to 4) of the well-formed UTF-8 sequence that starts `s`, or 0 when `s` is empty or
// does not start with one.
size_t Utf8SequenceLength(std::string_view s);
// True when the whole of `s` is well-formed UTF-8 (an empty `s` is).
bool IsWellFormedUtf8(std::string_view s);

}  // namespace periscans
