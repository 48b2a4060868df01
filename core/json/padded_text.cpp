#include "core/json/padded_text.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <utility>

#ifndef _WIN32
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace motors {

namespace {

#ifndef _WIN32
size_t pageSize() {
  static const size_t kPage = [] {
    long p = ::sysconf(_SC_PAGESIZE);
    return p > 0 ? static_cast<size_t>(p) : size_t{4096};
  }();
  return kPage;
}
#endif

}  // namespace

PaddedText::PaddedText(size_t size) {
  if (size > SIZE_MAX - 2 * kPadding) return;
  // From the allocator, which reuses memory between documents (fresh pages
  // are slow to touch); only the padding needs zeroing.
  base_ = static_cast<char*>(std::malloc(size + kPadding));
  if (!base_) return;
  std::memset(base_ + size, 0, kPadding);
  capacity_ = size + kPadding;
  size_ = size;
}

PaddedText::PaddedText(std::string_view text) : PaddedText(text.size()) {
  if (base_ && !text.empty()) std::memcpy(base_, text.data(), text.size());
}

PaddedText::~PaddedText() { free(); }

PaddedText::PaddedText(PaddedText&& o) noexcept
    : base_(std::exchange(o.base_, nullptr)),
      capacity_(std::exchange(o.capacity_, 0)),
      skip_(std::exchange(o.skip_, 0)),
      size_(std::exchange(o.size_, 0)) {}

PaddedText& PaddedText::operator=(PaddedText&& o) noexcept {
  if (this != &o) {
    free();
    base_ = std::exchange(o.base_, nullptr);
    capacity_ = std::exchange(o.capacity_, 0);
    skip_ = std::exchange(o.skip_, 0);
    size_ = std::exchange(o.size_, 0);
  }
  return *this;
}

void PaddedText::free() {
  std::free(base_);
  base_ = nullptr;
  capacity_ = skip_ = size_ = 0;
}

void PaddedText::truncate(size_t n) {
  if (!base_ || n >= size_) return;
  std::memset(data() + n, 0, size_ - n);
  size_ = n;
}

void PaddedText::dropFront(size_t n) {
  if (n > size_) n = size_;
  skip_ += n;
  size_ -= n;
}

void PaddedText::release(const char* from, const char* to) {
#ifndef _WIN32
  if (!base_ || from < data() || to > data() + size_ || from >= to) return;
  const size_t page = pageSize();
  auto first = (reinterpret_cast<uintptr_t>(from) + page - 1) / page * page;
  auto last = reinterpret_cast<uintptr_t>(to) / page * page;
  if (first >= last) return;
  // The pages stay ours (the allocator's to reuse once the text is freed);
  // handed back, they only read as zeros the next time they are touched.
  ::madvise(reinterpret_cast<void*>(first), last - first, MADV_DONTNEED);
#else
  (void)from;
  (void)to;
#endif
}

}  // namespace motors
