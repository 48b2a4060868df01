#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/prefs/file_preferences.h"
#include "core/store/motor_store.h"

namespace motors::cli {

// What a command gets: its own arguments (after the command name) and the
// opened store. Commands print results on stdout and problems on stderr.
struct Context {
  std::vector<std::string> args;
  std::shared_ptr<FilePreferences> prefs;
  MotorStore* store = nullptr;
  bool yes = false;  // --yes was given
};

struct Command {
  std::string name;
  std::string usage;  // one line, shown by help
  std::function<int(Context&)> run;
};

// Adds a command; each source file registers its own at start-up.
bool registerCommand(Command c);

// Prints "motorsctl: <message>" on stderr and returns 1.
int fail(const std::string& message);
// Asks on the terminal; true only for an answer starting with y.
bool confirm(const std::string& question);
// Waits for the store's writes; false (with a message) when they failed.
bool finishWrites(MotorStore& store);

}  // namespace motors::cli
