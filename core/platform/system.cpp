/*
 * Gives system.h's process, clock, environment and console services one meaning on both systems.
 * Each function has a Windows body built on wide-character Win32 calls and a POSIX body, chosen at
 * compile time by _WIN32; makeTempFolder is shared by both. Text enters Windows through toPath and
 * comes back through fromPath (narrow here), so callers always deal in UTF-8. EchoOff keeps the
 * console's earlier mode in a Saved record defined per system, and its destructor restores it only
 * when the constructor changed it.
 */
#include "core/platform/system.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <random>

#include "core/platform/files.h"

#ifdef _WIN32
#include <windows.h>
// After windows.h, which they need.
#include <bcrypt.h>
#include <knownfolders.h>
#include <shellapi.h>
#include <shlobj.h>
#else
#include <fcntl.h>
#include <signal.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>
#endif

namespace motors::platform {

// Returns an empty string when the system's temporary folder is unknown or when all 100 tries
// fail.
std::string makeTempFolder(const std::string& prefix) {
  std::error_code ec;
  const std::string base = fromPath(std::filesystem::temp_directory_path(ec));
  if (ec) return {};
  std::random_device rd;
  for (int attempt = 0; attempt < 100; ++attempt) {
    // The process id keeps the names of parallel processes apart, and the random number keeps one
    // process's names apart; on POSIX the new folder is then set to mode 0700, so only its owner
    // can use it.
    const std::string path = base + "/" + prefix + std::to_string(currentProcessId()) + "-" + std::to_string(rd());
    // create_directory is false for a folder that was already there: never share one.
    if (std::filesystem::create_directory(toPath(path), ec)) {
#ifndef _WIN32
      ::chmod(path.c_str(), 0700);
#endif
      return path;
    }
  }
  return {};
}

#ifdef _WIN32

namespace {

std::string narrow(const wchar_t* s) { return fromPath(std::filesystem::path(s)); }

}  // namespace

bool randomBytes(unsigned char* buf, size_t n) {
  while (n > 0) {
    // BCryptGenRandom takes a ULONG count, so requests go in pieces of at most 1 MiB; 3 MiB plus
    // one byte takes four calls.
    const ULONG chunk = static_cast<ULONG>(std::min<size_t>(n, 1u << 20));
    if (!BCRYPT_SUCCESS(BCryptGenRandom(nullptr, buf, chunk, BCRYPT_USE_SYSTEM_PREFERRED_RNG))) return false;
    buf += chunk;
    n -= chunk;
  }
  return true;
}

bool localTime(int64_t utcSeconds, std::tm& out) {
  const __time64_t t = static_cast<__time64_t>(utcSeconds);
  return _localtime64_s(&out, &t) == 0;
}

long currentProcessId() { return static_cast<long>(GetCurrentProcessId()); }

std::string computerName() {
  wchar_t name[256];
  DWORD n = 256;
  // On success n holds the length without the terminating null, so the wstring holds exactly the
  // name.
  if (!GetComputerNameExW(ComputerNameDnsHostname, name, &n)) return {};
  return fromPath(std::filesystem::path(std::wstring(name, n)));
}

bool processAlive(long pid) {
  HANDLE h = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(pid));
  if (!h) return GetLastError() == ERROR_ACCESS_DENIED;  // someone else's, and running
  DWORD code = 0;
  // A handle can outlive its process: only one still running counts.
  const bool running = GetExitCodeProcess(h, &code) && code == STILL_ACTIVE;
  CloseHandle(h);
  return running;
}

std::optional<std::string> envVar(const char* name) {
  const std::wstring wname = toPath(name).wstring();
  // The wide environment is read so that values outside the ANSI code page arrive intact.
  const wchar_t* v = _wgetenv(wname.c_str());
  if (!v || !*v) return std::nullopt;
  return narrow(v);
}

void setEnvVar(const char* name, const std::string& value) {
  // _wputenv_s removes the variable when given an empty value, so both bodies keep the same rule.
  _wputenv_s(toPath(name).wstring().c_str(), toPath(value).wstring().c_str());
}

std::string localDataFolder() {
  PWSTR path = nullptr;
  std::string out;
  if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_LocalAppData, KF_FLAG_DEFAULT, nullptr, &path)) && path) out = narrow(path);
  CoTaskMemFree(path);
  if (out.empty()) out = envVar("LOCALAPPDATA").value_or(std::string());
  return out;
}

bool stdinIsTerminal() {
  DWORD mode = 0;
  // GetConsoleMode fails when standard input is a pipe or a file, so only a console counts.
  return GetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), &mode) != 0;
}

struct EchoOff::Saved {
  DWORD mode = 0;
};

EchoOff::EchoOff() {
  HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
  DWORD mode = 0;
  // saved_ stays empty unless the mode was both read and changed, so the destructor undoes only a
  // change this object made.
  if (!GetConsoleMode(in, &mode)) return;
  if (!SetConsoleMode(in, mode & ~static_cast<DWORD>(ENABLE_ECHO_INPUT))) return;
  saved_ = std::make_unique<Saved>();
  saved_->mode = mode;
}

EchoOff::~EchoOff() {
  if (saved_) SetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), saved_->mode);
}

std::vector<std::string> commandLineArgs(int argc, char** argv) {
  int n = 0;
  // The wide command line is parsed again because argv holds the ANSI code page's form; when that
  // parse fails, argv is copied unchanged.
  wchar_t** wargs = CommandLineToArgvW(GetCommandLineW(), &n);
  std::vector<std::string> out;
  if (!wargs) {
    for (int i = 0; i < argc; ++i) out.emplace_back(argv[i]);
    return out;
  }
  for (int i = 0; i < n; ++i) out.push_back(narrow(wargs[i]));
  LocalFree(wargs);
  return out;
}

#else

bool randomBytes(unsigned char* buf, size_t n) {
  size_t got = 0;
  while (got < n) {
    // A call may return fewer bytes than asked or be interrupted by a signal, so the loop resumes
    // at got; any other error falls through to the device, which fills only the bytes still
    // missing.
    ssize_t r = ::getrandom(buf + got, n - got, 0);
    if (r < 0) {
      if (errno == EINTR) continue;
      break;
    }
    got += static_cast<size_t>(r);
  }
  if (got == n) return true;
  // Kernels without getrandom: the same source through its device.
  int fd = ::open("/dev/urandom", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  while (got < n) {
    ssize_t r = ::read(fd, buf + got, n - got);
    if (r <= 0) break;
    got += static_cast<size_t>(r);
  }
  ::close(fd);
  return got == n;
}

bool localTime(int64_t utcSeconds, std::tm& out) {
  const std::time_t t = static_cast<std::time_t>(utcSeconds);
  return ::localtime_r(&t, &out) != nullptr;
}

long currentProcessId() { return static_cast<long>(::getpid()); }

std::string computerName() {
  char name[256] = {};
  // The buffer is zeroed and offered one byte short, so a name cut at the limit still ends in a
  // null.
  if (::gethostname(name, sizeof name - 1) != 0) return {};
  return name;
}

bool processAlive(long pid) {
  // kill with 0 or a negative id addresses process groups rather than one process, so such ids
  // count as not running; signal 0 itself sends nothing and only checks the id.
  if (pid <= 0) return false;
  // EPERM: it runs, as another user.
  return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH;
}

std::optional<std::string> envVar(const char* name) {
  const char* v = std::getenv(name);
  if (!v || !*v) return std::nullopt;
  return std::string(v);
}

void setEnvVar(const char* name, const std::string& value) {
  if (value.empty()) ::unsetenv(name);
  else ::setenv(name, value.c_str(), 1);
}

std::string localDataFolder() {
  if (auto x = envVar("XDG_DATA_HOME")) return *x;
  if (auto home = envVar("HOME")) return *home + "/.local/share";
  return {};
}

bool stdinIsTerminal() { return ::isatty(STDIN_FILENO) != 0; }

struct EchoOff::Saved {
  termios mode{};
};

EchoOff::EchoOff() {
  termios mode{};
  if (::tcgetattr(STDIN_FILENO, &mode) != 0) return;
  termios quiet = mode;
  quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
  // TCSAFLUSH also discards input not yet read.
  if (::tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet) != 0) return;
  saved_ = std::make_unique<Saved>();
  saved_->mode = mode;
}

EchoOff::~EchoOff() {
  if (saved_) ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved_->mode);
}

std::vector<std::string> commandLineArgs(int argc, char** argv) { return std::vector<std::string>(argv, argv + argc); }

#endif

}  // namespace motors::platform
