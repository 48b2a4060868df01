#include "core/prefs/file_preferences.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <algorithm>
#include <atomic>
#include <cstring>

#include "core/json/read_rules.h"

namespace motors {

namespace {

constexpr const char* kSuffix = ".val";

std::string encodeKey(const std::string& key) {
  static const char* kHex = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : key) {
    bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                 c == '-' || (c == '.' && !out.empty());
    if (plain) {
      out.push_back(static_cast<char>(c));
    } else {
      out.push_back('%');
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 15]);
    }
  }
  return out;
}

int hexVal(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

std::optional<std::string> decodeKey(std::string_view name) {
  std::string out;
  for (size_t i = 0; i < name.size(); ++i) {
    if (name[i] != '%') {
      out.push_back(name[i]);
      continue;
    }
    if (i + 2 >= name.size()) return std::nullopt;
    int a = hexVal(name[i + 1]), b = hexVal(name[i + 2]);
    if (a < 0 || b < 0) return std::nullopt;
    out.push_back(static_cast<char>(a * 16 + b));
    i += 2;
  }
  return out;
}

bool writeAll(int fd, std::string_view data) {
  while (!data.empty()) {
    ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data.remove_prefix(static_cast<size_t>(n));
  }
  return true;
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
      if (!parts[next].empty())
        iov.push_back({const_cast<char*>(parts[next].data()), parts[next].size()});
      ++next;
    }
    size_t at = 0;
    while (at < iov.size()) {
      ssize_t n = ::writev(fd, iov.data() + at, static_cast<int>(iov.size() - at));
      if (n < 0) {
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

bool makeDirs(const std::string& path) {
  std::string cur;
  for (size_t i = 0; i <= path.size(); ++i) {
    if (i == path.size() || (path[i] == '/' && i > 0)) {
      cur = path.substr(0, i);
      if (::mkdir(cur.c_str(), 0700) != 0 && errno != EEXIST) return false;
    }
  }
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Reads up to size bytes into data; how many came (fewer at the file's end),
// or nullopt when a read failed: part of a value is not the value.
std::optional<size_t> readUpTo(int fd, char* data, size_t size) {
  size_t got = 0;
  while (got < size) {
    ssize_t n = ::read(fd, data + got, size - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::nullopt;
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  return got;
}

}  // namespace

std::string defaultPrefsDir() {
  if (const char* env = std::getenv("MOTORS_PREFS"); env && *env) return env;
  std::string base;
  if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x) {
    base = x;
  } else if (const char* home = std::getenv("HOME"); home && *home) {
    base = std::string(home) + "/.local/share";
  } else {
    base = "/tmp";
  }
  return base + "/TOLVEN/motors";
}

FilePreferences::FilePreferences(std::string dir) : dir_(std::move(dir)) {
  while (dir_.size() > 1 && dir_.back() == '/') dir_.pop_back();
}

bool FilePreferences::open(std::string* error) {
  if (!makeDirs(dir_) || ::access(dir_.c_str(), W_OK) != 0) {
    if (error) *error = "cannot use the data folder " + dir_ + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

std::string FilePreferences::pathForKey(const std::string& key) const {
  return dir_ + "/" + encodeKey(key) + kSuffix;
}

std::optional<std::string> FilePreferences::readRaw(const std::string& key, char type) const {
  int fd = ::open(pathForKey(key).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    ::close(fd);
    return std::nullopt;
  }
  std::string data;
  data.resize(static_cast<size_t>(st.st_size));
  const std::optional<size_t> got = readUpTo(fd, data.data(), data.size());
  ::close(fd);
  if (!got) return std::nullopt;
  data.resize(*got);
  bool tagged = data.size() >= 2 && (data[0] == 'S' || data[0] == 'I') && data[1] == '\n';
  if (tagged) {
    if (data[0] != type) return std::nullopt;
    data.erase(0, 2);
    return data;
  }
  // A file without its tag was damaged or written by hand: hand it over as
  // text, so the caller sees (and keeps) what is there instead of nothing.
  if (type == 'S') return data;
  return std::nullopt;
}

std::optional<std::string> FilePreferences::getString(const std::string& key) const { return readRaw(key, 'S'); }

std::optional<PaddedText> FilePreferences::readFile(const std::string& key) const {
  int fd = ::open(pathForKey(key).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    ::close(fd);
    return std::nullopt;
  }
  // No memory for it is not the same as no value: the caller gets an
  // invalid text and says so, rather than taking the store for empty.
  PaddedText data(static_cast<size_t>(st.st_size));
  if (!data.valid()) {
    ::close(fd);
    return data;
  }
  const std::optional<size_t> got = readUpTo(fd, data.data(), data.size());
  ::close(fd);
  if (!got) return std::nullopt;
  data.truncate(*got);
  return data;
}

std::optional<PaddedText> FilePreferences::getPaddedString(const std::string& key) const {
  auto data = readFile(key);
  if (!data || !data->valid()) return data;
  std::string_view v = data->view();
  if (v.size() >= 2 && (v[0] == 'S' || v[0] == 'I') && v[1] == '\n') {
    if (v[0] != 'S') return std::nullopt;
    data->dropFront(2);
  }
  // Untagged: handed over as text, as getString does.
  return data;
}

std::optional<int64_t> FilePreferences::getInt(const std::string& key) const {
  auto raw = readRaw(key, 'I');
  if (!raw) return std::nullopt;
  return parseIntText(*raw);
}

bool FilePreferences::writeAtomic(const std::string& key, char type, const std::vector<std::string_view>& parts) {
  const std::string target = pathForKey(key);
  // The counter is shared by every handle in the process: two handles on the
  // same folder must never write through the same temporary file.
  static std::atomic<unsigned> counter{0};
  const std::string tmp = target + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  const char header[2] = {type, '\n'};
  bool ok = writeAll(fd, std::string_view(header, 2));
  if (ok) ok = parts.size() == 1 ? writeAll(fd, parts[0]) : writeAllParts(fd, parts);
  if (ok) ok = ::fsync(fd) == 0;
  ok = (::close(fd) == 0) && ok;
  if (ok) ok = ::rename(tmp.c_str(), target.c_str()) == 0;
  if (!ok) {
    ::unlink(tmp.c_str());
    return false;
  }
  // The rename itself is durable only once the folder is flushed.
  int dfd = ::open(dir_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    ::fsync(dfd);
    ::close(dfd);
  }
  return true;
}

bool FilePreferences::setString(const std::string& key, std::string_view value) {
  return writeAtomic(key, 'S', {value});
}

bool FilePreferences::setStringParts(const std::string& key, const std::vector<std::string_view>& parts) {
  return writeAtomic(key, 'S', parts);
}

bool FilePreferences::setInt(const std::string& key, int64_t value) {
  std::string s = std::to_string(value);
  return writeAtomic(key, 'I', {s});
}

bool FilePreferences::remove(const std::string& key) {
  if (::unlink(pathForKey(key).c_str()) != 0 && errno != ENOENT) return false;
  return true;
}

std::vector<std::string> FilePreferences::keys() const {
  std::vector<std::string> out;
  DIR* d = ::opendir(dir_.c_str());
  if (!d) return out;
  const size_t sl = std::strlen(kSuffix);
  while (dirent* e = ::readdir(d)) {
    std::string_view name(e->d_name);
    if (name.size() <= sl || name.substr(name.size() - sl) != kSuffix) continue;
    if (auto k = decodeKey(name.substr(0, name.size() - sl))) out.push_back(*k);
  }
  ::closedir(d);
  std::sort(out.begin(), out.end());
  return out;
}

}  // namespace motors
