#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// Process, clock, environment and console services with the same meaning on
// Linux and Windows. Texts are UTF-8.
namespace motors::platform {

// Bytes from the system's secure random source; false when there is none.
bool randomBytes(unsigned char* buf, size_t n);

// The local calendar time of a UTC second count; false when it has none.
bool localTime(int64_t utcSeconds, std::tm& out);

// This computer's name as its owner set it; empty when it has none.
std::string computerName();

long currentProcessId();
// False only when no process of that id is running any more.
bool processAlive(long pid);

// An environment variable; none when unset or empty.
std::optional<std::string> envVar(const char* name);
// Sets (or, with an empty value, removes) an environment variable.
void setEnvVar(const char* name, const std::string& value);

// The user's own folder for application data that stays on this machine
// (%LOCALAPPDATA% on Windows, $XDG_DATA_HOME or ~/.local/share elsewhere);
// empty when it cannot be found.
std::string localDataFolder();

// A fresh, empty folder of this user under the system's temporary folder.
std::string makeTempFolder(const std::string& prefix);

bool stdinIsTerminal();

// Turns the terminal's echo off while it lives, for typing a password.
class EchoOff {
 public:
  EchoOff();
  ~EchoOff();
  EchoOff(const EchoOff&) = delete;
  EchoOff& operator=(const EchoOff&) = delete;

 private:
  struct Saved;
  std::unique_ptr<Saved> saved_;  // the terminal's settings before; none when echo was not changed
};

// The program's arguments as UTF-8 (Windows hands main() the ANSI code page's
// form, where a name in Hindi or Tamil letters cannot be written).
std::vector<std::string> commandLineArgs(int argc, char** argv);

}  // namespace motors::platform
