#pragma once

#include <cstddef>
#include <string_view>

namespace motors {

// A text followed by the zeroed slack the JSON parser reads past its end, in
// memory of its own. Files are read straight into it, so a large document is
// in memory once while it is parsed, and the pages of long strings (photos)
// go back to the system as soon as they have been copied out.
class PaddedText {
 public:
  static constexpr size_t kPadding = 64;  // at least the parser's

  PaddedText() = default;
  // Room for size bytes; empty (valid() false) when there is no memory.
  explicit PaddedText(size_t size);
  explicit PaddedText(std::string_view text);
  ~PaddedText();
  PaddedText(PaddedText&& o) noexcept;
  PaddedText& operator=(PaddedText&& o) noexcept;
  PaddedText(const PaddedText&) = delete;
  PaddedText& operator=(const PaddedText&) = delete;

  bool valid() const { return base_ != nullptr; }
  // Writable room for the text, size() bytes.
  char* data() { return base_ ? base_ + skip_ : nullptr; }
  const char* data() const { return base_ ? base_ + skip_ : nullptr; }
  size_t size() const { return size_; }
  // Room from data() to the end of the memory, padding included.
  size_t capacity() const { return capacity_ - skip_; }
  std::string_view view() const { return {data(), size_}; }

  // Shortens the text to n bytes (n <= size()); zeroes what follows.
  void truncate(size_t n);
  // Drops the first n bytes (a file's tag, say) without moving the rest.
  void dropFront(size_t n);
  // Hands back the whole pages inside [from, to), which must lie in the text;
  // they read as zeros afterwards. Nothing happens where that is not possible.
  void release(const char* from, const char* to);

 private:
  void free();

  char* base_ = nullptr;
  size_t capacity_ = 0;  // bytes allocated at base_
  size_t skip_ = 0;
  size_t size_ = 0;
};

}  // namespace motors
