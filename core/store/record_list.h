#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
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

  static constexpr size_t kDefaultChunk = 256;

  RecordList() = default;
  // Records per chunk of the saved text; 1 suits lists of large records.
  explicit RecordList(size_t chunkSize) : chunkSize_(chunkSize ? chunkSize : 1) {}

  const std::vector<T>& items() const { return items_; }
  size_t size() const { return items_.size(); }
  bool empty() const { return items_.empty(); }
  const T& operator[](size_t i) const { return items_[i]; }
  typename std::vector<T>::const_iterator begin() const { return items_.begin(); }
  typename std::vector<T>::const_iterator end() const { return items_.end(); }

  // Index of the first record with this id. Lists whose ids ascend (every
  // list the operations build) are searched by halves.
  std::optional<size_t> indexOf(int64_t id) const {
    if (ascending()) {
      auto it = std::lower_bound(items_.begin(), items_.end(), id, [](const T& r, int64_t v) { return r.id < v; });
      if (it != items_.end() && it->id == id) return static_cast<size_t>(it - items_.begin());
      return std::nullopt;
    }
    for (size_t i = 0; i < items_.size(); ++i)
      if (items_[i].id == id) return i;
    return std::nullopt;
  }
  const T* byId(int64_t id) const {
    auto i = indexOf(id);
    return i ? &items_[*i] : nullptr;
  }
  // One more than the largest id, 1 for an empty list; 0 when the largest id
  // is the largest integer, so no new id is left: the add must be refused
  // (an id past it would wrap round onto one in use).
  int64_t nextId() const {
    if (ascending()) return items_.empty() || items_.back().id < 0 ? 1 : idAfter(items_.back().id);
    int64_t m = 0;
    for (const auto& r : items_)
      if (r.id > m) m = r.id;
    return idAfter(m);
  }
  static int64_t idAfter(int64_t id) { return id == std::numeric_limits<int64_t>::max() ? 0 : id + 1; }
  // Whether n more records can each still get a new id.
  bool idsLeft(size_t n) const {
    if (n == 0) return true;
    const int64_t next = nextId();
    if (next == 0) return false;
    return next < 0 || static_cast<uint64_t>(std::numeric_limits<int64_t>::max() - next) >= n - 1;
  }
  // Counts every change of the record at i; lets callers cache derived values.
  uint64_t revision(size_t i) const { return revisions_[i]; }
  // Moves on with every change of the list, removals included.
  uint64_t version() const { return version_; }
  size_t chunkSize() const { return chunkSize_; }

 private:
  friend class MotorStore;

  T& edit(size_t i) {
    settle();
    texts_[i].reset();
    dropChunksFrom(i, i + 1);
    revisions_[i] = ++clock_;
    ++version_;
    // The caller may change anything, the id and the uid included.
    editedAt_ = i;
    editedId_ = items_[i].id;
    uidChecks_.push_back(i);
    return items_[i];
  }
  T& append(T r) {
    settle();
    dropChunksFrom(items_.size(), items_.size() + 1);
    if (!items_.empty() && r.id <= items_.back().id) ascending_ = false;
    if (r.uid.empty()) uidChecks_.push_back(items_.size());
    items_.push_back(std::move(r));
    texts_.emplace_back();
    revisions_.push_back(++clock_);
    ++version_;
    return items_.back();
  }
  // Puts a record back where its id belongs (an undone removal), keeping the
  // ids ascending when they were; at the end in a list without that order.
  T& insertById(T r) {
    settle();
    size_t at = items_.size();
    if (ascending_) {
      auto it = std::lower_bound(items_.begin(), items_.end(), r.id, [](const T& x, int64_t v) { return x.id < v; });
      at = static_cast<size_t>(it - items_.begin());
      if (at < items_.size() && items_[at].id == r.id) ascending_ = false;
    }
    if (at == items_.size()) return append(std::move(r));
    dropChunksFrom(at, items_.size() + 1);
    for (size_t& c : uidChecks_)
      if (c >= at) ++c;
    if (r.uid.empty()) uidChecks_.push_back(at);
    const auto pos = static_cast<std::ptrdiff_t>(at);
    items_.insert(items_.begin() + pos, std::move(r));
    texts_.insert(texts_.begin() + pos, Text());
    revisions_.insert(revisions_.begin() + pos, ++clock_);
    ++version_;
    return items_[at];
  }
  void removeAt(size_t i) {
    settle();
    dropChunksFrom(i, items_.size());
    items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(i));
    texts_.erase(texts_.begin() + static_cast<std::ptrdiff_t>(i));
    revisions_.erase(revisions_.begin() + static_cast<std::ptrdiff_t>(i));
    ++version_;
    std::vector<size_t> checks;
    for (size_t c : uidChecks_)
      if (c != i) checks.push_back(c > i ? c - 1 : c);
    uidChecks_ = std::move(checks);
  }
  template <class Pred>
  size_t removeIf(Pred pred) {
    settle();
    size_t out = 0, removed = 0;
    // Where each kept record moves to; only needed for pending uid checks.
    std::vector<size_t> moved(uidChecks_.empty() ? 0 : items_.size(), SIZE_MAX);
    for (size_t i = 0; i < items_.size(); ++i) {
      if (pred(static_cast<const T&>(items_[i]))) {
        if (removed == 0) dropChunksFrom(i, items_.size());
        ++removed;
        continue;
      }
      if (!moved.empty()) moved[i] = out;
      if (out != i) {
        items_[out] = std::move(items_[i]);
        texts_[out] = std::move(texts_[i]);
        revisions_[out] = revisions_[i];
      }
      ++out;
    }
    items_.resize(out);
    texts_.resize(out);
    revisions_.resize(out);
    if (removed) ++version_;
    if (!moved.empty()) {
      std::vector<size_t> checks;
      for (size_t c : uidChecks_)
        if (c < moved.size() && moved[c] != SIZE_MAX) checks.push_back(moved[c]);
      uidChecks_ = std::move(checks);
    }
    return removed;
  }
  void clear() {
    chunks_.clear();
    items_.clear();
    texts_.clear();
    revisions_.clear();
    uidChecks_.clear();
    editedAt_ = SIZE_MAX;
    ascending_ = true;
    ++version_;
  }
  // texts, when given, are the records' JSON texts, already encoded;
  // chunks, when given, those texts already joined as collectChunks joins them.
  void replaceAll(std::vector<T> items, std::vector<Text> texts = {}, std::vector<Text> chunks = {}) {
    items_ = std::move(items);
    if (texts.size() == items_.size()) texts_ = std::move(texts);
    else texts_.assign(items_.size(), Text());
    if (!chunks.empty() && chunks.size() == (items_.size() + chunkSize_ - 1) / chunkSize_)
      chunks_ = std::move(chunks);
    else chunks_.clear();
    revisions_.assign(items_.size(), 0);
    for (auto& r : revisions_) r = ++clock_;
    ++version_;
    editedAt_ = SIZE_MAX;
    uidChecks_.clear();
    ascending_ = true;
    for (size_t i = 0; i < items_.size(); ++i) {
      if (i && items_[i].id <= items_[i - 1].id) ascending_ = false;
      if (items_[i].uid.empty()) uidChecks_.push_back(i);
    }
  }

  // Records an edit's effect on the ids once the caller is done with it:
  // an id changed by an edit may break the ascending order.
  void settle() {
    if (editedAt_ == SIZE_MAX) return;
    const size_t i = editedAt_;
    editedAt_ = SIZE_MAX;
    if (i >= items_.size() || items_[i].id == editedId_ || !ascending_) return;
    if ((i > 0 && items_[i - 1].id >= items_[i].id) || (i + 1 < items_.size() && items_[i].id >= items_[i + 1].id))
      ascending_ = false;
  }
  // The ascending order as it stands, an edit still open included.
  bool ascending() const {
    if (!ascending_) return false;
    if (editedAt_ == SIZE_MAX || editedAt_ >= items_.size()) return true;
    const size_t i = editedAt_;
    if (items_[i].id == editedId_) return true;
    return !((i > 0 && items_[i - 1].id >= items_[i].id) || (i + 1 < items_.size() && items_[i].id >= items_[i + 1].id));
  }
  // The records made, received or edited since the last call that may lack
  // a uid (or, for vehicles, a paper or photo uid); emptied by the call.
  std::vector<size_t> takeUidChecks() {
    settle();
    std::vector<size_t> out = std::move(uidChecks_);
    uidChecks_.clear();
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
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

  size_t chunkSize_ = kDefaultChunk;
  std::vector<Text> chunks_;
  std::vector<T> items_;
  std::vector<Text> texts_;
  std::vector<uint64_t> revisions_;
  uint64_t clock_ = 0;
  uint64_t version_ = 0;
  bool ascending_ = true;          // ids strictly ascend in list order
  size_t editedAt_ = SIZE_MAX;     // the last edit, until settled
  int64_t editedId_ = 0;           // its id before the edit
  std::vector<size_t> uidChecks_;  // records to look at in the next ensureUids
};

}  // namespace motors
