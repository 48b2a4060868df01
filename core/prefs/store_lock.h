#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace motors {

// An exclusive advisory lock on a store folder (the file "store.lock" in
// it), so that only one process reads, changes and writes the store at a
// time: the app holds it for its whole run, a changing motorsctl command for
// its read, change and write. Writes stay atomic without it; the lock keeps
// one writer from replacing another's change with an older copy.
class StoreLock {
 public:
  // Who holds a lock, as its holder wrote it into the lock file. A text that
  // cannot be read (empty, or from an older program) gives an empty name:
  // "another program", never taken for the app.
  struct Holder {
    std::string name;  // "app", "motorsctl", or empty when unknown
    long long pid = 0;  // 0 when unknown
    // True while that process runs; false when it is unknown or gone.
    bool alive() const;
  };
  // Asked after each failed try: true to keep trying. waited counts from the first try.
  using KeepWaiting = std::function<bool(const Holder& heldBy, std::chrono::milliseconds waited)>;

  ~StoreLock();  // lets go of the lock
  StoreLock(const StoreLock&) = delete;
  StoreLock& operator=(const StoreLock&) = delete;

  // Takes the lock on dir, trying again while keepWaiting says so. holder
  // ("app", "motorsctl") is written into the lock file with this process's
  // id for those who must wait. Null when another process kept it (*heldBy:
  // that one) or the lock file cannot be opened (*error).
  static std::unique_ptr<StoreLock> acquire(const std::string& dir, std::string_view holder,
                                            const KeepWaiting& keepWaiting, Holder* heldBy = nullptr,
                                            std::string* error = nullptr);
  // The same, trying until wait has passed; *heldBy gets the holder's name.
  static std::unique_ptr<StoreLock> acquire(const std::string& dir, std::string_view holder,
                                            std::chrono::milliseconds wait, std::string* heldBy = nullptr,
                                            std::string* error = nullptr);

  // The lock file of a store folder.
  static std::string pathFor(const std::string& dir);
  // Reads a holder text as written into the lock file.
  static Holder parseHolder(std::string_view text);

 private:
  StoreLock() = default;
#ifdef _WIN32
  void* handle_ = nullptr;
#else
  int fd_ = -1;
#endif
};

}  // namespace motors
