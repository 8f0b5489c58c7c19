#include "platform/codepage.h"

namespace periscans {

std::optional<std::string> Utf8ToCp1251Exact(std::string_view utf8) {
  std::string cp1251 = Utf8ToCp1251(utf8);
  // Whatever did not convert became "?", which does not come back as it was.
  if (Cp1251ToUtf8(cp1251) != utf8) {
    return std::nullopt;
  }
  return cp1251;
}

}  // namespace periscans
