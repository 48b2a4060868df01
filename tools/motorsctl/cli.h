#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/backup/rolling_backups.h"
#include "core/prefs/file_preferences.h"
#include "core/prefs/store_lock.h"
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
  // A command that only reads runs while the app has the store open; any
  // other first takes the store's lock, so no change is lost to another writer.
  bool readOnly = false;
};

inline constexpr bool kReadOnly = true;

// Adds a command; each source file registers its own at start-up.
bool registerCommand(Command c);

// Prints "motorsctl: <message>" on stderr and returns 1.
int fail(const std::string& message);
// Asks on the terminal; true only for an answer starting with y.
bool confirm(const std::string& question);
// Waits for the store's writes; false when they failed, with a message the
// first time only.
bool finishWrites(MotorStore& store);
// The command has told the user of a failed write itself: finishWrites says nothing more.
void writeFailureTold();
// Writes the store as it is now into the backups folder beside it, before a
// restore, reset or clear replaces it; a failure is told but does not stop the
// command (the user asked for it, and may have no room for a copy).
bool takeSafetyCopy(Context& c, rolling::Kind kind);
// Takes the store's lock for a command that changes data. Another motorsctl
// command is waited for as long as it runs, the app or an unknown holder a
// few seconds; wait (--wait SECONDS) sets how long instead. Says once when
// the wait gets long. Null, with the message in *problem, when not taken.
std::unique_ptr<StoreLock> takeStoreLock(const std::string& dir, std::optional<std::chrono::seconds> wait,
                                         std::string* problem);
// The message for an add refused because the list's largest id is the
// largest integer, so that a new id would wrap onto one in use.
int noIdLeft(const std::string& list);

}  // namespace motors::cli
