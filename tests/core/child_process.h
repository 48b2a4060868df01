#pragma once

// A second process for the faults that need one: a writer killed mid-save.
// On Linux it is a fork running the given body; on Windows, which cannot
// fork, this test program started again running only the test `childTest`,
// which finds `envName` set and runs the same body.
#include <functional>
#include <string>

#include "core/platform/system.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace motors {

class ChildProcess {
 public:
  ChildProcess(const std::function<void()>& body, const std::string& childTest, const char* envName,
               const std::string& envValue) {
#ifdef _WIN32
    (void)body;
    wchar_t exe[MAX_PATH * 4];
    const DWORD n = GetModuleFileNameW(nullptr, exe, MAX_PATH * 4);
    if (n == 0 || n >= MAX_PATH * 4) return;
    std::wstring cmd = L"\"" + std::wstring(exe, n) + L"\" --gtest_filter=" +
                       std::wstring(childTest.begin(), childTest.end());
    platform::setEnvVar(envName, envValue);  // inherited by the child
    // A sharded run must not hand the child's one test to another shard.
    const std::string shards = platform::envVar("GTEST_TOTAL_SHARDS").value_or("");
    const std::string shard = platform::envVar("GTEST_SHARD_INDEX").value_or("");
    platform::setEnvVar("GTEST_TOTAL_SHARDS", "");
    platform::setEnvVar("GTEST_SHARD_INDEX", "");
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    if (CreateProcessW(nullptr, cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
      CloseHandle(pi.hThread);
      process_ = pi.hProcess;
      pid_ = static_cast<long>(pi.dwProcessId);
    }
    platform::setEnvVar(envName, "");
    platform::setEnvVar("GTEST_TOTAL_SHARDS", shards);
    platform::setEnvVar("GTEST_SHARD_INDEX", shard);
#else
    (void)childTest;
    platform::setEnvVar(envName, envValue);
    const pid_t pid = ::fork();
    if (pid == 0) {
      body();
      ::_exit(0);
    }
    platform::setEnvVar(envName, "");
    pid_ = pid > 0 ? pid : 0;
#endif
  }
  ~ChildProcess() { kill(); }
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  bool started() const { return pid_ > 0; }
  long pid() const { return pid_; }

  // Ends it at once, as a power cut or the task manager would, and waits
  // until it is gone.
  void kill() {
    if (!started()) return;
#ifdef _WIN32
    TerminateProcess(process_, 9);
    WaitForSingleObject(process_, INFINITE);
    CloseHandle(process_);
    process_ = nullptr;
#else
    ::kill(static_cast<pid_t>(pid_), SIGKILL);
    int status = 0;
    ::waitpid(static_cast<pid_t>(pid_), &status, 0);
#endif
    pid_ = 0;
  }

 private:
  long pid_ = 0;
#ifdef _WIN32
  HANDLE process_ = nullptr;
#endif
};

}  // namespace motors
