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
  // Lower-case hex without leading zeros: stored fingerprints are compared as text.
  static const char* kHex = "0123456789abcdef";
  uint32_t h = fnv1a32(s);
  char buf[8];
  int n = 0;
  do {
    buf[n++] = kHex[h & 15];
    h >>= 4;
  } while (h != 0);
  std::string out;
  while (n > 0) out.push_back(buf[--n]);
  return out;
}

}  // namespace motors
