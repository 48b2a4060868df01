#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace motors {

// SHA-256: it names the store's photo files by their content (a name can
// never stand for two photos) and chains the edit log (a cheaper checksum
// could be forged by anyone who can edit the file).
class Sha256 {
 public:
  Sha256();
  void update(std::string_view data);
  std::array<uint8_t, 32> finish();

 private:
  void block(const uint8_t* p);
  uint32_t h_[8];
  uint8_t buf_[64];
  size_t used_ = 0;
  uint64_t total_ = 0;
};

// Lowercase hexadecimal digest of data.
std::string sha256Hex(std::string_view data);

}  // namespace motors
