#include "core/records/photo_data.h"

#include <cstdint>
#include <cstring>

#include "core/json/json_writer.h"
#include "core/text/sha256.h"

namespace motors {

namespace {

// Whether a JSON string of the text needs escapes. Looked at eight bytes at
// a time: photos are a third of a megabyte each, and every one is looked at
// as it is read.
bool needsEscaping(std::string_view text) {
  constexpr uint64_t kOnes = 0x0101010101010101ull, kHigh = 0x8080808080808080ull;
  // Nonzero when a byte of x is below n (n <= 128), exactly.
  auto below = [](uint64_t x, unsigned n) { return (x - kOnes * n) & ~x & kHigh; };
  size_t i = 0;
  for (; i + 8 <= text.size(); i += 8) {
    uint64_t x;
    std::memcpy(&x, text.data() + i, 8);
    if (below(x, 0x20) | below(x ^ (kOnes * '"'), 1) | below(x ^ (kOnes * '\\'), 1)) return true;
  }
  for (; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x20 || c == '"' || c == '\\') return true;
  }
  return false;
}

}  // namespace

PhotoData::PhotoData(std::string text) {
  if (text.empty()) return;
  auto b = std::make_shared<Buffer>();
  b->plain = !needsEscaping(text);
  if (!b->plain) {
    appendQuoted(b->escaped, text);
    b->escaped = b->escaped.substr(1, b->escaped.size() - 2);
  }
  b->text = std::move(text);
  buf_ = std::move(b);
}

PhotoData PhotoData::fromFile(std::string text, std::string key) {
  PhotoData p(std::move(text));
  if (p.buf_) std::call_once(p.buf_->keyOnce, [&] { p.buf_->key = std::move(key); });
  return p;
}

PhotoData PhotoData::missingFile(std::string key) {
  auto b = std::make_shared<Buffer>();
  b->missing = true;
  std::call_once(b->keyOnce, [&] { b->key = std::move(key); });
  PhotoData p;
  p.buf_ = std::move(b);
  return p;
}

const std::string& PhotoData::contentKey() const {
  if (!buf_) {
    static const std::string kEmptyKey = sha256Hex({});
    return kEmptyKey;
  }
  std::call_once(buf_->keyOnce, [this] { buf_->key = sha256Hex(buf_->text); });
  return buf_->key;
}

const std::string& PhotoData::noText() {
  static const std::string kEmpty;
  return kEmpty;
}

}  // namespace motors
