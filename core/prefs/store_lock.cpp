#include "core/prefs/store_lock.h"

#include <cstdlib>
#include <thread>

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#endif

namespace motors {

namespace {

constexpr std::chrono::milliseconds kRetry{25};

// Every holder text has this length, so writing a new one over an old one
// in one write never leaves the file empty or holding a mix that reads as
// a shorter name: a reader sees the old text or the new one.
constexpr size_t kRecordSize = 64;

std::string holderRecord(std::string_view holder, long long pid) {
  std::string text(holder.substr(0, 40));
  text += ' ';
  text += std::to_string(pid);
  text.resize(kRecordSize - 1, ' ');
  text += '\n';
  return text;
}

long long ownPid() {
#ifdef _WIN32
  return static_cast<long long>(GetCurrentProcessId());
#else
  return static_cast<long long>(::getpid());
#endif
}

}  // namespace

std::string StoreLock::pathFor(const std::string& dir) { return dir + "/store.lock"; }

StoreLock::Holder StoreLock::parseHolder(std::string_view text) {
  Holder h;
  const size_t end = text.find_last_not_of(std::string_view(" \n\r\t\0", 5));
  if (end == std::string_view::npos) return h;
  text = text.substr(0, end + 1);
  const size_t space = text.find(' ');
  const std::string_view name = text.substr(0, space);
  // Only names this product writes count; anything else is "another program".
  if (name != "app" && name != "motorsctl") return h;
  h.name = std::string(name);
  if (space != std::string_view::npos) {
    const std::string pid(text.substr(space + 1));
    char* stop = nullptr;
    const long long value = std::strtoll(pid.c_str(), &stop, 10);
    if (stop && *stop == '\0' && value > 0) h.pid = value;
  }
  return h;
}

std::unique_ptr<StoreLock> StoreLock::acquire(const std::string& dir, std::string_view holder,
                                              std::chrono::milliseconds wait, std::string* heldBy,
                                              std::string* error) {
  Holder who;
  auto lock = acquire(
      dir, holder, [wait](const Holder&, std::chrono::milliseconds waited) { return waited < wait; }, &who, error);
  if (!lock && heldBy) *heldBy = who.name;
  return lock;
}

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

std::string readHolder(HANDLE h) {
  char buf[kRecordSize];
  DWORD got = 0;
  OVERLAPPED at{};
  if (!ReadFile(h, buf, sizeof buf, &got, &at)) return {};
  return std::string(buf, got);
}

}  // namespace

bool StoreLock::Holder::alive() const {
  if (pid <= 0) return false;
  HANDLE p = OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(pid));
  if (!p) return GetLastError() == ERROR_ACCESS_DENIED;  // there, but another user's
  const bool running = WaitForSingleObject(p, 0) == WAIT_TIMEOUT;
  CloseHandle(p);
  return running;
}

StoreLock::~StoreLock() {
  if (!handle_) return;
  OVERLAPPED ov{};
  ov.OffsetHigh = kLockOffsetHigh;
  UnlockFileEx(handle_, 0, 1, 0, &ov);
  CloseHandle(handle_);
}

std::unique_ptr<StoreLock> StoreLock::acquire(const std::string& dir, std::string_view holder,
                                              const KeepWaiting& keepWaiting, Holder* heldBy, std::string* error) {
  HANDLE h = CreateFileW(widen(pathFor(dir)).c_str(), GENERIC_READ | GENERIC_WRITE,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    if (error) *error = "cannot open the lock file " + pathFor(dir);
    return nullptr;
  }
  const auto start = std::chrono::steady_clock::now();
  for (;;) {
    OVERLAPPED ov{};
    ov.OffsetHigh = kLockOffsetHigh;
    if (LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &ov)) break;
    const Holder who = parseHolder(readHolder(h));
    const auto waited =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    if (!keepWaiting || !keepWaiting(who, waited)) {
      if (heldBy) *heldBy = who;
      CloseHandle(h);
      return nullptr;
    }
    std::this_thread::sleep_for(kRetry);
  }
  // One write of a whole record at the start, then the end cut to its length.
  const std::string record = holderRecord(holder, ownPid());
  DWORD written = 0;
  OVERLAPPED at{};
  WriteFile(h, record.data(), static_cast<DWORD>(record.size()), &written, &at);
  SetFilePointer(h, static_cast<LONG>(record.size()), nullptr, FILE_BEGIN);
  SetEndOfFile(h);
  std::unique_ptr<StoreLock> lock(new StoreLock());
  lock->handle_ = h;
  return lock;
}

#else

bool StoreLock::Holder::alive() const {
  if (pid <= 0) return false;
  return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

StoreLock::~StoreLock() {
  // Closing the descriptor lets go of the lock.
  if (fd_ >= 0) ::close(fd_);
}

std::unique_ptr<StoreLock> StoreLock::acquire(const std::string& dir, std::string_view holder,
                                              const KeepWaiting& keepWaiting, Holder* heldBy, std::string* error) {
  // Close-on-exec: a program the app starts must not hold the store's lock.
  int fd = ::open(pathFor(dir).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) {
    if (error) *error = "cannot open the lock file " + pathFor(dir) + ": " + std::strerror(errno);
    return nullptr;
  }
  const auto start = std::chrono::steady_clock::now();
  for (;;) {
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) break;
    if (errno != EWOULDBLOCK && errno != EINTR) {
      if (error) *error = "cannot lock " + pathFor(dir) + ": " + std::strerror(errno);
      ::close(fd);
      return nullptr;
    }
    char buf[kRecordSize];
    const ssize_t got = ::pread(fd, buf, sizeof buf, 0);
    const Holder who = parseHolder(got > 0 ? std::string_view(buf, static_cast<size_t>(got)) : std::string_view());
    const auto waited =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    if (!keepWaiting || !keepWaiting(who, waited)) {
      if (heldBy) *heldBy = who;
      ::close(fd);
      return nullptr;
    }
    std::this_thread::sleep_for(kRetry);
  }
  // Only for messages: a holder that cannot be written is still the holder.
  // One write of a whole record at the start, then the end cut to its length
  // (a longer text from an older program): never an empty file in between.
  const std::string record = holderRecord(holder, ownPid());
  if (::pwrite(fd, record.data(), record.size(), 0) == static_cast<ssize_t>(record.size()))
    (void)!::ftruncate(fd, static_cast<off_t>(record.size()));
  std::unique_ptr<StoreLock> lock(new StoreLock());
  lock->fd_ = fd;
  return lock;
}

#endif

}  // namespace motors
