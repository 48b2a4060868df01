#include "core/json/fnv.h"

namespace motors {

uint32_t fnv1a32(std::string_view s) {
  uint32_t h = 0x811c9dc5u;
  for (unsigned char c : s) {
    h ^= c;
    h *= 0x01000193u;
  }
  return h;
}

std::string fnv1aHex(std::string_view s) {
  static const char* kHex = "0123456789abcdef";
  uint32_t h = fnv1a32(s);
  std::string out(8, '0');
  for (int i = 7; i >= 0; --i) {
    out[static_cast<size_t>(i)] = kHex[h & 15];
    h >>= 4;
  }
  return out;
}

}  // namespace motors
