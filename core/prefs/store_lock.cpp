#include "core/prefs/store_lock.h"

#include <thread>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#endif

namespace motors {

namespace {

constexpr std::chrono::milliseconds kRetry{25};

// The holder text is short; anything longer is not ours.
constexpr size_t kHolderMax = 64;

}  // namespace

std::string StoreLock::pathFor(const std::string& dir) { return dir + "/store.lock"; }

#ifdef _WIN32

namespace {

std::wstring widen(const std::string& s) {
  if (s.empty()) return {};
  int n = MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
  std::wstring out(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), out.data(), n);
  return out;
}

// The locked byte lies far past the holder text, so others can still read it.
constexpr DWORD kLockOffsetHigh = 1;

}  // namespace

StoreLock::~StoreLock() {
  if (!handle_) return;
  OVERLAPPED ov{};
  ov.OffsetHigh = kLockOffsetHigh;
  UnlockFileEx(handle_, 0, 1, 0, &ov);
  CloseHandle(handle_);
}

std::unique_ptr<StoreLock> StoreLock::acquire(const std::string& dir, std::string_view holder,
                                              std::chrono::milliseconds wait, std::string* heldBy,
                                              std::string* error) {
  HANDLE h = CreateFileW(widen(pathFor(dir)).c_str(), GENERIC_READ | GENERIC_WRITE,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    if (error) *error = "cannot open the lock file " + pathFor(dir);
    return nullptr;
  }
  const auto deadline = std::chrono::steady_clock::now() + wait;
  for (;;) {
    OVERLAPPED ov{};
    ov.OffsetHigh = kLockOffsetHigh;
    if (LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &ov)) break;
    if (std::chrono::steady_clock::now() >= deadline) {
      if (heldBy) {
        char buf[kHolderMax];
        DWORD got = 0;
        SetFilePointer(h, 0, nullptr, FILE_BEGIN);
        heldBy->assign(ReadFile(h, buf, sizeof buf, &got, nullptr) ? std::string(buf, got) : std::string());
      }
      CloseHandle(h);
      return nullptr;
    }
    std::this_thread::sleep_for(kRetry);
  }
  SetFilePointer(h, 0, nullptr, FILE_BEGIN);
  SetEndOfFile(h);
  DWORD written = 0;
  WriteFile(h, holder.data(), static_cast<DWORD>(holder.size()), &written, nullptr);
  std::unique_ptr<StoreLock> lock(new StoreLock());
  lock->handle_ = h;
  return lock;
}

#else

StoreLock::~StoreLock() {
  // Closing the descriptor lets go of the lock.
  if (fd_ >= 0) ::close(fd_);
}

std::unique_ptr<StoreLock> StoreLock::acquire(const std::string& dir, std::string_view holder,
                                              std::chrono::milliseconds wait, std::string* heldBy,
                                              std::string* error) {
  // Close-on-exec: a program the app starts must not hold the store's lock.
  int fd = ::open(pathFor(dir).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) {
    if (error) *error = "cannot open the lock file " + pathFor(dir) + ": " + std::strerror(errno);
    return nullptr;
  }
  const auto deadline = std::chrono::steady_clock::now() + wait;
  for (;;) {
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) break;
    if (errno != EWOULDBLOCK && errno != EINTR) {
      if (error) *error = "cannot lock " + pathFor(dir) + ": " + std::strerror(errno);
      ::close(fd);
      return nullptr;
    }
    if (std::chrono::steady_clock::now() >= deadline) {
      if (heldBy) {
        char buf[kHolderMax];
        ssize_t got = ::pread(fd, buf, sizeof buf, 0);
        heldBy->assign(got > 0 ? std::string(buf, static_cast<size_t>(got)) : std::string());
      }
      ::close(fd);
      return nullptr;
    }
    std::this_thread::sleep_for(kRetry);
  }
  // Only for messages: a holder that cannot be written is still the holder.
  if (::ftruncate(fd, 0) == 0) (void)!::pwrite(fd, holder.data(), holder.size(), 0);
  std::unique_ptr<StoreLock> lock(new StoreLock());
  lock->fd_ = fd;
  return lock;
}

#endif

}  // namespace motors
