/*
 * Gives the rest of the program one set of file calls on Windows and POSIX: whole-file reads,
 * durable appends and truncations, and whole-file replacement through a temporary file that is
 * flushed and then renamed over the target. Paths are UTF-8 std::strings throughout, and on
 * Windows they are widened through std::filesystem::path. Temporary names carry the writing
 * process's id, so sweepStaleTemps can later delete the leftovers of writers that are no longer
 * running. On Windows, replaces and deletes that fail because another handle holds the file are
 * retried for up to three seconds; on POSIX, a new or renamed name is made durable by flushing its
 * folder.
 */
#include "core/platform/files.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <thread>

#include "core/platform/system.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>
#endif

namespace motors::platform {

std::filesystem::path toPath(std::string_view utf8) {
  // The bytes are reinterpreted as char8_t, so the path is built from UTF-8 rather than from the
  // system's narrow code page.
  return std::filesystem::path(std::u8string(reinterpret_cast<const char8_t*>(utf8.data()), utf8.size()));
}

std::string fromPath(const std::filesystem::path& path) {
  const std::u8string s = path.u8string();
  return std::string(reinterpret_cast<const char*>(s.data()), s.size());
}

namespace {

// "<target>.tmp-<pid>-<n>": the writer's process id, or none for other names.
std::optional<long> tempWriter(std::string_view name) {
  // The last ".tmp-" is used, so a target whose own name contains ".tmp-" still parses:
  // "a.tmp-x.json.tmp-4321-7" gives 4321.
  const size_t at = name.rfind(".tmp-");
  if (at == std::string_view::npos) return std::nullopt;
  std::string_view rest = name.substr(at + 5);
  const size_t dash = rest.find('-');
  // Both numbers must be non-empty, and the process id at most 18 digits: "a.tmp--3" and
  // "a.tmp-12-" give none.
  if (dash == 0 || dash == std::string_view::npos || dash + 1 == rest.size() || dash > 18) return std::nullopt;
  auto digits = [](std::string_view s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
  };
  if (!digits(rest.substr(0, dash)) || !digits(rest.substr(dash + 1))) return std::nullopt;
  return std::stol(std::string(rest.substr(0, dash)));
}

}  // namespace

std::string tempNameFor(const std::string& target) {
  // Shared by every writer in the process: two handles on the same folder
  // must never write through the same temporary file.
  static std::atomic<unsigned> counter{0};
  // The atomic counter gives each call its own number, even across threads, and the process id
  // keeps two processes apart.
  return target + ".tmp-" + std::to_string(currentProcessId()) + "-" + std::to_string(counter++);
}

void sweepStaleTemps(const std::string& folder) {
  const long self = currentProcessId();
  for (const std::string& name : listFolder(folder)) {
    const std::optional<long> writer = tempWriter(name);
    // Only temps whose writer is another process that is no longer running are removed; those of
    // this process or of a live one may still be in use.
    if (!writer || *writer == self || processAlive(*writer)) continue;
    removeFile(folder + "/" + name);
  }
}

std::optional<std::string> readWholeFile(const std::string& path) {
  InputFile in(path);
  if (!in.isOpen()) return std::nullopt;
  const std::optional<uint64_t> size = in.size();
  // A size that cannot be read, or one above half of SIZE_MAX, gives nullopt; an empty file gives
  // an empty string.
  if (!size || *size > SIZE_MAX / 2) return std::nullopt;
  std::string data;
  data.resize(static_cast<size_t>(*size));
  const std::optional<size_t> got = in.read(data.data(), data.size());
  if (!got) return std::nullopt;
  // Trims to what was read, so a file that shrank after its size was taken yields only the bytes
  // it still had.
  data.resize(*got);
  return data;
}

#ifdef _WIN32

namespace {

std::wstring wide(const std::string& path) { return toPath(path).wstring(); }

// A reader or a virus scanner holding the file makes a replace or a delete
// fail for a moment; anything else is final.
bool isTransient(DWORD error) {
  return error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION;
}
constexpr auto kRetryFor = std::chrono::seconds(3);
constexpr auto kRetryPause = std::chrono::milliseconds(5);

bool writeAll(HANDLE h, std::string_view data) {
  while (!data.empty()) {
    // WriteFile takes a DWORD count, so data goes in pieces of at most 1 GiB; a write of zero
    // bytes counts as failure, so the loop cannot spin forever.
    const DWORD chunk = static_cast<DWORD>(std::min<size_t>(data.size(), 1u << 30));
    DWORD written = 0;
    if (!WriteFile(h, data.data(), chunk, &written, nullptr) || written == 0) return false;
    data.remove_prefix(written);
  }
  return true;
}

}  // namespace

InputFile::InputFile(const std::string& path) {
  // Other handles may still write, rename or delete the file while it is being read.
  HANDLE h = CreateFileW(wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                         nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (h != INVALID_HANDLE_VALUE) handle_ = h;
}

InputFile::~InputFile() {
  if (handle_) CloseHandle(static_cast<HANDLE>(handle_));
}

bool InputFile::isOpen() const { return handle_ != nullptr; }

std::optional<uint64_t> InputFile::size() const {
  LARGE_INTEGER n{};
  if (!handle_ || !GetFileSizeEx(static_cast<HANDLE>(handle_), &n) || n.QuadPart < 0) return std::nullopt;
  return static_cast<uint64_t>(n.QuadPart);
}

std::optional<size_t> InputFile::read(char* data, size_t size) {
  if (!handle_) return std::nullopt;
  size_t got = 0;
  while (got < size) {
    const DWORD chunk = static_cast<DWORD>(std::min<size_t>(size - got, 1u << 30));
    DWORD n = 0;
    if (!ReadFile(static_cast<HANDLE>(handle_), data + got, chunk, &n, nullptr)) return std::nullopt;
    // A zero-byte read means end of file, and what was read so far is returned.
    if (n == 0) break;
    got += n;
  }
  return got;
}

bool replaceDurably(const std::string& target, const std::string& temp, const std::vector<std::string_view>& parts) {
  const std::wstring wtemp = wide(temp), wtarget = wide(target);
  // Opened with no sharing and CREATE_ALWAYS, so any old contents of the temp file are discarded.
  HANDLE h = CreateFileW(wtemp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  bool ok = true;
  for (std::string_view p : parts)
    if (ok) ok = writeAll(h, p);
  if (ok) ok = FlushFileBuffers(h) != 0;
  // CloseHandle is called first, so the handle is closed even after a failed write or flush.
  ok = CloseHandle(h) != 0 && ok;
  if (ok) {
    const auto deadline = std::chrono::steady_clock::now() + kRetryFor;
    for (;;) {
      // With MOVEFILE_WRITE_THROUGH the call returns only once the move has been flushed to disk.
      if (MoveFileExW(wtemp.c_str(), wtarget.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) break;
      // A transient error is retried every 5 ms until 3 s have passed; any other error ends the
      // attempt at once.
      if (!isTransient(GetLastError()) || std::chrono::steady_clock::now() >= deadline) {
        ok = false;
        break;
      }
      std::this_thread::sleep_for(kRetryPause);
    }
  }
  // On any failure the temp file is deleted, and the target is not replaced.
  if (!ok) DeleteFileW(wtemp.c_str());
  return ok;
}

bool makeFolders(const std::string& path) {
  std::error_code ec;
  const std::filesystem::path p = toPath(path);
  std::filesystem::create_directories(p, ec);
  // Success is judged by the folder existing afterwards, so one that was already there counts, and
  // creation errors are never thrown.
  return std::filesystem::is_directory(p, ec);
}

bool isWritableFolder(const std::string& path) {
  // Folder permissions are access lists here: the one sure answer is a file.
  const std::wstring probe = wide(path + "/.motors-probe-" + std::to_string(currentProcessId()));
  // FILE_FLAG_DELETE_ON_CLOSE removes the probe as soon as it is closed, and the process id in its
  // name keeps two processes' probes apart.
  HANDLE h = CreateFileW(probe.c_str(), GENERIC_WRITE, FILE_SHARE_DELETE, nullptr, CREATE_ALWAYS,
                         FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  CloseHandle(h);
  return true;
}

std::vector<std::string> listFolder(const std::string& path) {
  std::vector<std::string> out;
  WIN32_FIND_DATAW e;
  HANDLE h = FindFirstFileExW(wide(path + "/*").c_str(), FindExInfoBasic, &e, FindExSearchNameMatch, nullptr,
                              FIND_FIRST_EX_LARGE_FETCH);
  if (h == INVALID_HANDLE_VALUE) return out;
  do {
    const std::wstring_view name(e.cFileName);
    // Names come back as UTF-16 and are turned into UTF-8 through std::filesystem::path.
    if (name != L"." && name != L"..") out.push_back(fromPath(std::filesystem::path(e.cFileName)));
  } while (FindNextFileW(h, &e));
  FindClose(h);
  return out;
}

bool removeFile(const std::string& path) {
  const std::wstring w = wide(path);
  const auto deadline = std::chrono::steady_clock::now() + kRetryFor;
  for (;;) {
    if (DeleteFileW(w.c_str())) return true;
    const DWORD error = GetLastError();
    // A file that is already gone counts as removed.
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return true;
    if (!isTransient(error) || std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(kRetryPause);
  }
}

bool appendDurably(const std::string& path, std::string_view data) {
  // FILE_APPEND_DATA makes every write land at the current end, and OPEN_ALWAYS creates the file
  // when it is missing.
  HANDLE h = CreateFileW(wide(path).c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                         OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  bool ok = writeAll(h, data) && FlushFileBuffers(h) != 0;
  return CloseHandle(h) != 0 && ok;
}

bool truncateDurably(const std::string& path, uint64_t size) {
  HANDLE h = CreateFileW(wide(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  LARGE_INTEGER at{};
  at.QuadPart = static_cast<LONGLONG>(size);
  // Moves the file pointer to size, ends the file there, then flushes.
  bool ok = SetFilePointerEx(h, at, nullptr, FILE_BEGIN) && SetEndOfFile(h) && FlushFileBuffers(h);
  return CloseHandle(h) != 0 && ok;
}

// Does nothing on Windows; replaceDurably's move asks for write-through instead.
void flushFolder(const std::string&) {}

#else

namespace {

std::string parentOf(const std::string& path) {
  const size_t cut = path.rfind('/');
  // For "/a/b" this gives "/a", for "/a" it gives "/", and for a bare name ".".
  if (cut == std::string::npos) return ".";
  return cut == 0 ? std::string("/") : path.substr(0, cut);
}

// Hands many pieces to the file in few calls; a short write resumes where
// it stopped.
bool writeAllParts(int fd, const std::vector<std::string_view>& parts) {
  constexpr size_t kBatch = 512;  // well under any system's IOV_MAX
  std::vector<iovec> iov;
  iov.reserve(std::min(parts.size(), kBatch));
  size_t next = 0;
  while (next < parts.size()) {
    iov.clear();
    while (next < parts.size() && iov.size() < kBatch) {
      // Empty parts are left out of the batch.
      if (!parts[next].empty()) iov.push_back({const_cast<char*>(parts[next].data()), parts[next].size()});
      ++next;
    }
    size_t at = 0;
    while (at < iov.size()) {
      ssize_t n = ::writev(fd, iov.data() + at, static_cast<int>(iov.size() - at));
      if (n < 0) {
        // An interrupted call is retried; any other error fails the whole write.
        if (errno == EINTR) continue;
        return false;
      }
      auto done = static_cast<size_t>(n);
      while (at < iov.size() && done >= iov[at].iov_len) done -= iov[at++].iov_len;
      if (at < iov.size() && done > 0) {
        iov[at].iov_base = static_cast<char*>(iov[at].iov_base) + done;
        iov[at].iov_len -= done;
      }
    }
  }
  return true;
}

}  // namespace

// fd_ is -1 when the open fails, and isOpen, size and read check for that.
InputFile::InputFile(const std::string& path) : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {}

InputFile::~InputFile() {
  if (fd_ >= 0) ::close(fd_);
}

bool InputFile::isOpen() const { return fd_ >= 0; }

std::optional<uint64_t> InputFile::size() const {
  struct stat st {};
  if (fd_ < 0 || ::fstat(fd_, &st) != 0 || st.st_size < 0) return std::nullopt;
  return static_cast<uint64_t>(st.st_size);
}

std::optional<size_t> InputFile::read(char* data, size_t size) {
  if (fd_ < 0) return std::nullopt;
  size_t got = 0;
  while (got < size) {
    ssize_t n = ::read(fd_, data + got, size - got);
    // An interrupted read is retried from the same place.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::nullopt;
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  return got;
}

bool replaceDurably(const std::string& target, const std::string& temp, const std::vector<std::string_view>& parts) {
  // Mode 0600 keeps a new temp private to its owner, and O_TRUNC clears a leftover temp of the
  // same name.
  int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  bool ok = writeAllParts(fd, parts);
  if (ok) ok = ::fsync(fd) == 0;
  // close is always called, even when writing or fsync failed.
  ok = (::close(fd) == 0) && ok;
  // rename replaces the target atomically, so readers see either the old file or the whole new
  // one.
  if (ok) ok = ::rename(temp.c_str(), target.c_str()) == 0;
  if (!ok) {
    ::unlink(temp.c_str());
    return false;
  }
  // The rename itself is durable only once the folder is flushed.
  flushFolder(parentOf(target));
  return true;
}

bool appendDurably(const std::string& path, std::string_view data) {
  struct stat st {};
  // Checked before the open, since O_CREAT would hide whether the file was new.
  const bool existed = ::stat(path.c_str(), &st) == 0;
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  bool ok = writeAllParts(fd, {data});
  if (ok) ok = ::fsync(fd) == 0;
  ok = (::close(fd) == 0) && ok;
  // A new file's name is durable only once its folder is flushed.
  if (ok && !existed) flushFolder(parentOf(path));
  return ok;
}

bool truncateDurably(const std::string& path, uint64_t size) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
  if (fd < 0) return false;
  // fsync runs only when ftruncate succeeded; close runs either way.
  bool ok = ::ftruncate(fd, static_cast<off_t>(size)) == 0 && ::fsync(fd) == 0;
  return (::close(fd) == 0) && ok;
}

bool makeFolders(const std::string& path) {
  std::string cur;
  for (size_t i = 0; i <= path.size(); ++i) {
    // Each prefix ending before a '/' (a leading one aside) is made in turn: "/a/b" makes "/a" and
    // then "/a/b".
    if (i == path.size() || (path[i] == '/' && i > 0)) {
      cur = path.substr(0, i);
      // EEXIST is accepted for prefixes that are already there; the final stat then checks that
      // the path really is a folder, since a plain file also gives EEXIST.
      if (::mkdir(cur.c_str(), 0700) != 0 && errno != EEXIST) return false;
    }
  }
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool isWritableFolder(const std::string& path) {
  struct stat st {};
  // access checks permission with the process's real user and group ids.
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && ::access(path.c_str(), W_OK) == 0;
}

std::vector<std::string> listFolder(const std::string& path) {
  std::vector<std::string> out;
  DIR* d = ::opendir(path.c_str());
  if (!d) return out;
  while (dirent* e = ::readdir(d)) {
    const std::string_view name(e->d_name);
    if (name == "." || name == "..") continue;
    out.emplace_back(name);
  }
  ::closedir(d);
  return out;
}

// errno is read only when unlink failed, and a missing file counts as removed.
bool removeFile(const std::string& path) { return ::unlink(path.c_str()) == 0 || errno == ENOENT; }

void flushFolder(const std::string& path) {
  // Errors here are ignored, so callers' results never depend on the folder flush.
  int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    ::fsync(fd);
    ::close(fd);
  }
}

#endif

}  // namespace motors::platform
