#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace motors {

class MotorStore;

// One of the store's lists. Callers read records as const; only the store
// changes them, and each change drops the record's cached JSON text so that
// the next save re-encodes exactly the records that changed.
template <class T>
class RecordList {
 public:
  using Text = std::shared_ptr<const std::string>;

  RecordList() = default;
  // Records per chunk of the saved text; 1 suits lists of large records.
  explicit RecordList(size_t chunkSize) : chunkSize_(chunkSize ? chunkSize : 1) {}

  const std::vector<T>& items() const { return items_; }
  size_t size() const { return items_.size(); }
  bool empty() const { return items_.empty(); }
  const T& operator[](size_t i) const { return items_[i]; }
  typename std::vector<T>::const_iterator begin() const { return items_.begin(); }
  typename std::vector<T>::const_iterator end() const { return items_.end(); }

  // Index of the first record with this id.
  std::optional<size_t> indexOf(int64_t id) const {
    for (size_t i = 0; i < items_.size(); ++i)
      if (items_[i].id == id) return i;
    return std::nullopt;
  }
  const T* byId(int64_t id) const {
    auto i = indexOf(id);
    return i ? &items_[*i] : nullptr;
  }
  // One more than the largest id, 1 for an empty list.
  int64_t nextId() const {
    int64_t m = 0;
    for (const auto& r : items_)
      if (r.id > m) m = r.id;
    return m + 1;
  }
  // Counts every change of the record at i; lets callers cache derived values.
  uint64_t revision(size_t i) const { return revisions_[i]; }

 private:
  friend class MotorStore;

  // dropBulk also drops the cached text of the record's large part (a
  // vehicle's photos), which plain edits leave alone.
  T& edit(size_t i, bool dropBulk = false) {
    texts_[i].reset();
    dropChunksFrom(i, i + 1);
    if (dropBulk) bulk_[i].reset();
    revisions_[i] = ++clock_;
    return items_[i];
  }
  T& append(T r) {
    dropChunksFrom(items_.size(), items_.size() + 1);
    items_.push_back(std::move(r));
    texts_.emplace_back();
    bulk_.emplace_back();
    revisions_.push_back(++clock_);
    return items_.back();
  }
  void removeAt(size_t i) {
    dropChunksFrom(i, items_.size());
    items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(i));
    texts_.erase(texts_.begin() + static_cast<std::ptrdiff_t>(i));
    bulk_.erase(bulk_.begin() + static_cast<std::ptrdiff_t>(i));
    revisions_.erase(revisions_.begin() + static_cast<std::ptrdiff_t>(i));
  }
  template <class Pred>
  size_t removeIf(Pred pred) {
    size_t out = 0, removed = 0;
    for (size_t i = 0; i < items_.size(); ++i) {
      if (pred(static_cast<const T&>(items_[i]))) {
        if (removed == 0) dropChunksFrom(i, items_.size());
        ++removed;
        continue;
      }
      if (out != i) {
        items_[out] = std::move(items_[i]);
        texts_[out] = std::move(texts_[i]);
        bulk_[out] = std::move(bulk_[i]);
        revisions_[out] = revisions_[i];
      }
      ++out;
    }
    items_.resize(out);
    texts_.resize(out);
    bulk_.resize(out);
    revisions_.resize(out);
    return removed;
  }
  void clear() {
    chunks_.clear();
    items_.clear();
    texts_.clear();
    bulk_.clear();
    revisions_.clear();
  }
  // texts, when given, are the records' JSON texts, already encoded.
  void replaceAll(std::vector<T> items, std::vector<Text> texts = {}) {
    chunks_.clear();
    items_ = std::move(items);
    if (texts.size() == items_.size()) texts_ = std::move(texts);
    else texts_.assign(items_.size(), Text());
    bulk_.assign(items_.size(), Text());
    revisions_.assign(items_.size(), 0);
    for (auto& r : revisions_) r = ++clock_;
  }

  // Drops the joined texts of the chunks that hold records first..last-1.
  void dropChunksFrom(size_t first, size_t last) {
    for (size_t k = first / chunkSize_; k < chunks_.size() && k * chunkSize_ < last; ++k) chunks_[k].reset();
  }

  // The list's records as JSON texts joined by commas, in chunks of
  // chunkSize_ records; encode(i) makes the text of record i. A save takes
  // one pointer per chunk, and a change re-joins only its own chunk.
  template <class Encode>
  void collectChunks(std::vector<Text>& out, size_t& bytes, Encode encode) {
    const size_t n = (items_.size() + chunkSize_ - 1) / chunkSize_;
    chunks_.resize(n);
    for (size_t k = 0; k < n; ++k) {
      if (!chunks_[k]) {
        const size_t first = k * chunkSize_;
        const size_t last = std::min(items_.size(), first + chunkSize_);
        size_t len = 0;
        for (size_t i = first; i < last; ++i) {
          if (!texts_[i]) texts_[i] = encode(i);
          len += texts_[i]->size() + 1;
        }
        if (last - first == 1) {
          chunks_[k] = texts_[first];
        } else {
          auto joined = std::make_shared<std::string>();
          joined->reserve(len);
          for (size_t i = first; i < last; ++i) {
            if (i != first) joined->push_back(',');
            joined->append(*texts_[i]);
          }
          chunks_[k] = std::move(joined);
        }
      }
      bytes += chunks_[k]->size();
      out.push_back(chunks_[k]);
    }
  }

  size_t chunkSize_ = 256;
  std::vector<Text> chunks_;
  std::vector<T> items_;
  std::vector<Text> texts_;
  std::vector<Text> bulk_;  // cached text of a large member, kept across plain edits
  std::vector<uint64_t> revisions_;
  uint64_t clock_ = 0;
};

}  // namespace motors
