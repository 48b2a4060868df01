#include "core/store/document_writer.h"

#include <algorithm>
#include <atomic>

#include "core/prefs/preferences.h"

namespace motors {

namespace {

// fn(i) for i in [0, n) on a few threads: the first save of a shop read
// with its photos inside hashes and writes hundreds of megabytes of them.
template <class Fn>
void inParallel(size_t n, Fn fn) {
  std::atomic<size_t> next{0};
  auto work = [&] {
    for (size_t i = next++; i < n; i = next++) fn(i);
  };
  std::vector<std::thread> pool;
  const size_t threads = std::min<size_t>(3, n / 16);
  for (size_t t = 0; t < threads; ++t) {
    try {
      pool.emplace_back(work);
    } catch (...) {
      break;  // no thread to be had: the rest is done here
    }
  }
  work();
  for (auto& t : pool) t.join();
}

bool isHex64(std::string_view s) {
  if (s.size() != 64) return false;
  for (char c : s)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

// Every quoted photo file name in a text, read or not: a document kept
// aside because it could not be read still owns the photos it names.
void namesIn(std::string_view text, std::unordered_set<std::string>& out) {
  for (size_t at = text.find('"'); at != std::string_view::npos && at + 65 < text.size();
       at = text.find('"', at + 1)) {
    if (text[at + 65] == '"' && isHex64(text.substr(at + 1, 64))) out.emplace(text.substr(at + 1, 64));
  }
}

}  // namespace

std::string DocumentSnapshot::join() const {
  std::string out;
  out.reserve(bytes);
  for (const auto& p : pieces) out.append(text(p));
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

void DocumentWriter::setKnownPhotoFiles(std::vector<std::string> names) {
  std::lock_guard lock(mu_);
  photoFiles_.clear();
  for (auto& n : names) photoFiles_.insert(std::move(n));
}

bool DocumentWriter::write(const DocumentSnapshot& snap) {
  // Photos first: a document on disk never names a file that is not.
  if (snap.photosApart && !writePhotoFiles(snap)) return false;
  // The pieces go to the store as they are: joining them first would hold a
  // second copy of the whole document for the length of the write.
  std::vector<std::string_view> parts;
  parts.reserve(snap.pieces.size());
  for (const auto& p : snap.pieces) parts.push_back(snap.text(p));
  if (!prefs_->setStringParts(key_, parts)) return false;
  if (snap.photosApart) sweepPhotoFiles(snap);
  return true;
}

bool DocumentWriter::writePhotoFiles(const DocumentSnapshot& snap) {
  std::vector<const PhotoData*> todo;
  {
    std::vector<const PhotoData*> unknown;
    for (const PhotoData& p : snap.photos)
      if (!p.missing()) unknown.push_back(&p);
    // The names of photos not seen before are worked out side by side.
    inParallel(unknown.size(), [&](size_t i) { unknown[i]->contentKey(); });
    std::unordered_set<std::string_view> queued;
    for (const PhotoData* p : unknown) {
      const std::string& name = p->contentKey();
      if (!photoFiles_.count(name) && queued.insert(name).second) todo.push_back(p);
    }
  }
  std::vector<char> written(todo.size(), 0);
  inParallel(todo.size(), [&](size_t i) { written[i] = prefs_->setBlob(todo[i]->contentKey(), todo[i]->str()); });
  bool ok = true;
  for (size_t i = 0; i < todo.size(); ++i) {
    if (written[i]) photoFiles_.insert(todo[i]->contentKey());
    else ok = false;
  }
  return ok;
}

void DocumentWriter::sweepPhotoFiles(const DocumentSnapshot& snap) {
  std::unordered_set<std::string> named;
  for (const PhotoData& p : snap.photos) named.insert(p.contentKey());
  std::vector<std::string> unnamed;
  if (!folderSwept_) {
    // Once per run, the whole folder: files of saves cut short by a crash
    // (written, then never named) go too. Never those of a document kept
    // aside, which may yet be mended and read.
    folderSwept_ = true;
    const std::string aside = key_ + ".";
    for (const std::string& k : prefs_->keys())
      if (k.rfind(aside, 0) == 0)
        if (auto text = prefs_->getString(k)) namesIn(*text, named);
    for (std::string& name : prefs_->blobNames())
      if (isHex64(name) && !named.count(name)) unnamed.push_back(std::move(name));
  } else {
    for (const std::string& name : photoFiles_)
      if (!named.count(name)) unnamed.push_back(name);
  }
  for (const std::string& name : unnamed) {
    // One that cannot be removed now is tried again at the next start.
    prefs_->removeBlob(name);
    photoFiles_.erase(name);
  }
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
      ok = prefs_ && (!before || before()) && write(*snap);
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
