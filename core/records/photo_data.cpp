#include "core/records/photo_data.h"

#include "core/json/json_writer.h"

namespace motors {

PhotoData::PhotoData(std::string text) {
  if (text.empty()) return;
  auto b = std::make_shared<Buffer>();
  for (unsigned char c : text)
    if (c < 0x20 || c == '"' || c == '\\') {
      b->plain = false;
      break;
    }
  if (!b->plain) {
    appendQuoted(b->escaped, text);
    b->escaped = b->escaped.substr(1, b->escaped.size() - 2);
  }
  b->text = std::move(text);
  buf_ = std::move(b);
}

const std::string& PhotoData::noText() {
  static const std::string kEmpty;
  return kEmpty;
}

}  // namespace motors
