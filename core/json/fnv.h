#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace motors {

// 32-bit FNV-1a over the bytes of s.
uint32_t fnv1a32(std::string_view s);
// The same in lowercase hexadecimal without leading zeros ("811c9dc5" for "").
std::string fnv1aHex(std::string_view s);

}  // namespace motors
