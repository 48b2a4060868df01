#pragma once

#include <string>
#include <string_view>

namespace motors {

// SHA-256 of the bytes, as 64 lowercase hexadecimal digits. Names the
// store's photo files by their content, so a file name can never stand for
// two different photos.
std::string sha256Hex(std::string_view data);

}  // namespace motors
