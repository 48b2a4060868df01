#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace motors {

// A photo's text (Base64, as stored and sent), held once. Copies of a
// vehicle, the store's records and the document being written all share the
// same buffer, which never changes once made: a photo of a large shop is a
// third of a megabyte, and a copy per holder would multiply the shop's size.
class PhotoData {
 public:
  PhotoData() = default;
  PhotoData(std::string text);  // NOLINT: a photo is its text
  PhotoData(const char* text) : PhotoData(std::string(text)) {}  // NOLINT
  PhotoData(std::string_view text) : PhotoData(std::string(text)) {}  // NOLINT

  const std::string& str() const { return buf_ ? buf_->text : noText(); }
  operator const std::string&() const { return str(); }  // NOLINT
  std::string_view view() const { return str(); }
  size_t size() const { return str().size(); }
  bool empty() const { return str().empty(); }

  // The text as it goes between the quotes of a JSON string: the text itself
  // unless it holds characters that need escaping (Base64 never does).
  std::string_view jsonBody() const {
    if (!buf_) return {};
    return buf_->plain ? std::string_view(buf_->text) : std::string_view(buf_->escaped);
  }
  // Keeps the buffer alive for whoever holds a view of it.
  std::shared_ptr<const void> owner() const { return buf_; }
  // Whether two photos share one buffer.
  bool sameBuffer(const PhotoData& o) const { return buf_ == o.buf_; }

  friend bool operator==(const PhotoData& a, const PhotoData& b) {
    return a.buf_ == b.buf_ || a.str() == b.str();
  }

 private:
  struct Buffer {
    std::string text;
    std::string escaped;  // only when plain is false
    bool plain = true;
  };
  static const std::string& noText();

  std::shared_ptr<const Buffer> buf_;
};

}  // namespace motors
