/*
 * Converts DWORD values to and from their four stored bytes and works out the buffer a value
 * needs.
 */
#include "platform/registry.h"

namespace periscans {

RegValue RegValue::Dword(uint32_t v) {
  std::string bytes(4, '\0');
  for (int i = 0; i < 4; ++i) {
    // The lowest byte goes first on any machine: 0x12345678 is stored as 78 56 34 12.
    bytes[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
  }
  return {RegType::kDword, bytes};
}

bool RegValue::AsDword(uint32_t* out) const {
  if (type != RegType::kDword || data.size() != 4) {
    return false;
  }
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) {
    // The unsigned cast keeps bytes from 0x80 up from sign-extending over the higher bits.
    v = (v << 8) | static_cast<unsigned char>(data[i]);
  }
  *out = v;
  return true;
}

size_t RegValueBufferSize(const RegValue& value) {
  const bool text = value.type == RegType::kSz || value.type == RegType::kMultiSz;
  if (text && (value.data.empty() || value.data.back() != '\0')) {
    return value.data.size() + 1;
  }
  return value.data.size();
}

}  // namespace periscans
