#pragma once

#include <chrono>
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
  ~StoreLock();  // lets go of the lock
  StoreLock(const StoreLock&) = delete;
  StoreLock& operator=(const StoreLock&) = delete;

  // Takes the lock on dir, trying again until wait has passed. holder ("app",
  // "motorsctl") is written into the lock file for those who must wait.
  // Null when another process kept it (*heldBy: that one's holder text,
  // empty when unknown) or the lock file cannot be opened (*error).
  static std::unique_ptr<StoreLock> acquire(const std::string& dir, std::string_view holder,
                                            std::chrono::milliseconds wait, std::string* heldBy = nullptr,
                                            std::string* error = nullptr);

  // The lock file of a store folder.
  static std::string pathFor(const std::string& dir);

 private:
  StoreLock() = default;
#ifdef _WIN32
  void* handle_ = nullptr;
#else
  int fd_ = -1;
#endif
};

}  // namespace motors
