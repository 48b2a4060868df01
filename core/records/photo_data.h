#pragma once

#include <cstddef>
#include <memory>
#include <mutex>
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
  // A photo read from its file: the file's name is its content key, so it is
  // not worked out again.
  static PhotoData fromFile(std::string text, std::string key);
  // A photo whose file could not be found: it has no text, and keeps its key
  // so the document goes on naming the file (put back, it is found again).
  static PhotoData missingFile(std::string key);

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
  // The SHA-256 of the text in hex: the name of the photo's file beside the
  // store. Worked out once per buffer, on whichever thread asks first.
  const std::string& contentKey() const;
  bool missing() const { return buf_ && buf_->missing; }
  // Whether two photos share one buffer.
  bool sameBuffer(const PhotoData& o) const { return buf_ == o.buf_; }

  friend bool operator==(const PhotoData& a, const PhotoData& b) {
    if (a.buf_ == b.buf_) return true;
    if (a.missing() || b.missing()) return a.missing() == b.missing() && a.contentKey() == b.contentKey();
    return a.str() == b.str();
  }

 private:
  struct Buffer {
    std::string text;
    std::string escaped;  // only when plain is false
    bool plain = true;
    bool missing = false;
    mutable std::once_flag keyOnce;
    mutable std::string key;
  };
  static const std::string& noText();

  std::shared_ptr<const Buffer> buf_;
};

}  // namespace motors
