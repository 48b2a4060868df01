#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_set>
#include <vector>

#include "core/records/photo_data.h"

namespace motors {

class Preferences;

// The store document as a sequence of immutable pieces (list headers, cached
// record texts, photos). A piece is a view kept valid by its owner, so a
// photo goes to the file from the buffer the records hold, and taking a
// snapshot costs a pointer copy per piece.
//
// With photosApart the document names its photos instead of holding them:
// a photo's piece is its file's name, worked out by whoever writes the
// snapshot (hashing a shop's photos is no work for the UI thread).
struct DocumentSnapshot {
  struct Piece {
    std::shared_ptr<const void> owner;
    std::string_view text;
    int64_t photo = -1;  // >= 0: the piece is the name of photos[photo]
  };
  std::vector<Piece> pieces;
  // The photos the document names; their files are written before it.
  std::vector<PhotoData> photos;
  bool photosApart = false;
  size_t bytes = 0;
  // A photo named in place.
  void addPhotoName(PhotoData photo) {
    pieces.push_back({nullptr, {}, static_cast<int64_t>(photos.size())});
    photos.push_back(std::move(photo));
    bytes += 64;
  }
  // A piece's text, with a photo's name worked out when it is one.
  std::string_view text(const Piece& p) const {
    return p.photo >= 0 ? std::string_view(photos[static_cast<size_t>(p.photo)].contentKey()) : p.text;
  }
  void add(std::shared_ptr<const std::string> p) {
    std::string_view text = *p;
    add(std::move(p), text);
  }
  void add(std::shared_ptr<const void> owner, std::string_view text) {
    if (text.empty()) return;
    bytes += text.size();
    pieces.push_back({std::move(owner), text});
  }
  std::string join() const;
};

// Makes store documents durable on a background thread. Only the newest
// submitted snapshot is written: a snapshot superseded before its turn is
// skipped, since the newer one carries all of its changes.
class DocumentWriter {
 public:
  // Told the outcome of every write, on the writer's thread, one at a time
  // and in order.
  using ResultFn = std::function<void(bool ok)>;
  DocumentWriter(std::shared_ptr<Preferences> prefs, std::string key, ResultFn onResult = {});
  ~DocumentWriter();  // writes what is pending, then stops
  DocumentWriter(const DocumentWriter&) = delete;
  DocumentWriter& operator=(const DocumentWriter&) = delete;

  // The number the next submit() will return (the store's thread only).
  uint64_t nextSeq() {
    std::lock_guard lock(mu_);
    return submitted_ + 1;
  }
  // Queues a snapshot; returns its sequence number.
  uint64_t submit(DocumentSnapshot snap);
  // Waits until the snapshot seq (or a newer one) has been written; true when
  // that write was confirmed.
  bool waitFor(uint64_t seq);
  // Waits for every submitted snapshot.
  bool flush();
  // The outcome of snapshot seq without waiting: absent while it (or a newer
  // one, which carries all of its changes) is still to be written.
  std::optional<bool> outcome(uint64_t seq);
  // The photo files known to be on disk (those the store was read with).
  // Call before the first submit.
  void setKnownPhotoFiles(std::vector<std::string> names);
  // Runs on the writer's thread before each write; when it fails, the
  // document is not written and the write counts as failed (the edit log
  // must be on disk before the changes it records).
  void setBeforeWrite(std::function<bool()> fn);

 private:
  void run();
  bool write(const DocumentSnapshot& snap);
  // Writes the files of the snapshot's photos that are not on disk yet.
  bool writePhotoFiles(const DocumentSnapshot& snap);
  // After a document is on disk: removes the photo files it does not name.
  void sweepPhotoFiles(const DocumentSnapshot& snap);

  std::shared_ptr<Preferences> prefs_;
  std::string key_;
  ResultFn onResult_;
  std::function<bool()> beforeWrite_;  // guarded by mu_
  std::mutex mu_;
  std::condition_variable cv_;
  std::unique_ptr<DocumentSnapshot> pending_;
  uint64_t pendingSeq_ = 0;
  uint64_t submitted_ = 0;
  uint64_t done_ = 0;
  bool lastOk_ = true;
  bool stop_ = false;
  // Writer thread only (and before it starts on its first snapshot).
  std::unordered_set<std::string> photoFiles_;
  bool folderSwept_ = false;
  std::thread thread_;
};

}  // namespace motors
