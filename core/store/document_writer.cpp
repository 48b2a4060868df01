#include "core/store/document_writer.h"

#include "core/prefs/preferences.h"

namespace motors {

std::string DocumentSnapshot::join() const {
  std::string out;
  out.reserve(bytes);
  for (const auto& p : pieces) out.append(p.text);
  return out;
}

DocumentWriter::DocumentWriter(std::shared_ptr<Preferences> prefs, std::string key, ResultFn onResult)
    : prefs_(std::move(prefs)), key_(std::move(key)), onResult_(std::move(onResult)), thread_([this] { run(); }) {}

DocumentWriter::~DocumentWriter() {
  {
    std::lock_guard lock(mu_);
    stop_ = true;
  }
  cv_.notify_all();
  thread_.join();
}

uint64_t DocumentWriter::submit(DocumentSnapshot snap) {
  uint64_t seq;
  {
    std::lock_guard lock(mu_);
    seq = ++submitted_;
    pending_ = std::make_unique<DocumentSnapshot>(std::move(snap));
    pendingSeq_ = seq;
  }
  cv_.notify_all();
  return seq;
}

bool DocumentWriter::waitFor(uint64_t seq) {
  std::unique_lock lock(mu_);
  cv_.wait(lock, [&] { return done_ >= seq; });
  return lastOk_;
}

bool DocumentWriter::flush() {
  std::unique_lock lock(mu_);
  uint64_t target = submitted_;
  cv_.wait(lock, [&] { return done_ >= target; });
  return lastOk_;
}

std::optional<bool> DocumentWriter::outcome(uint64_t seq) {
  std::lock_guard lock(mu_);
  if (done_ < seq) return std::nullopt;
  return lastOk_;
}

void DocumentWriter::setBeforeWrite(std::function<bool()> fn) {
  std::lock_guard lock(mu_);
  beforeWrite_ = std::move(fn);
}

void DocumentWriter::run() {
  std::unique_lock lock(mu_);
  for (;;) {
    cv_.wait(lock, [&] { return pending_ || stop_; });
    if (!pending_) return;  // stopping with nothing left
    std::unique_ptr<DocumentSnapshot> snap = std::move(pending_);
    uint64_t seq = pendingSeq_;
    std::function<bool()> before = beforeWrite_;
    lock.unlock();
    bool ok = false;
    try {
      // The pieces go to the store as they are: joining them first would
      // hold a second copy of the whole document (most of a gigabyte with
      // photos) for the length of the write.
      std::vector<std::string_view> parts;
      parts.reserve(snap->pieces.size());
      for (const auto& p : snap->pieces) parts.push_back(p.text);
      ok = prefs_ && (!before || before()) && prefs_->setStringParts(key_, parts);
    } catch (...) {
      // Out of memory on the way to the disk, or a store that throws: the
      // write did not happen, and it is reported so below.
      ok = false;
    }
    snap.reset();
    // Told before the waiters wake, so whoever waits for this write finds its
    // outcome already reported.
    if (onResult_) onResult_(ok);
    lock.lock();
    done_ = seq;
    lastOk_ = ok;
    cv_.notify_all();
  }
}

}  // namespace motors
