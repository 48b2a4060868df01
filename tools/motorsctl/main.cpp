// motorsctl: the shop's books from the command line, on the same per-user
// store as the app.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <optional>
#include <map>

#include "motors_version.h"
#include "core/log/edit_log.h"
#include "core/platform/files.h"
#include "core/platform/system.h"
#include "core/prefs/store_lock.h"
#include "tools/motorsctl/cli.h"

namespace motors::cli {

namespace {
// A function-local static, so the static initializers of the other command files find the map
// constructed whatever order they run in.
std::map<std::string, Command>& registry() {
  static std::map<std::string, Command> r;
  return r;
}
}  // namespace

bool registerCommand(Command c) {
  std::string name = c.name;
  // A second command with the same name replaces the first. The constant true lets a registration
  // initialize a const bool.
  registry()[name] = std::move(c);
  return true;
}

// Always returns 1, so commands can write "return fail(...)".
int fail(const std::string& message) {
  std::fprintf(stderr, "motorsctl: %s\n", message.c_str());
  return 1;
}

int noIdLeft(const std::string& list) {
  return fail("the " + list + " list has used the largest id there is; nothing was added");
}

bool confirm(const std::string& question) {
  std::fprintf(stderr, "%s [y/N] ", question.c_str());
  std::fflush(stderr);
  std::string line;
  if (!std::getline(std::cin, line)) return false;
  // Only an answer starting with y or Y counts as yes. An empty line or end of input is no.
  return !line.empty() && (line[0] == 'y' || line[0] == 'Y');
}

namespace {
// Set once a failed save has been reported, so finishWrites does not report it again.
bool writeFailureReported = false;
}  // namespace

void writeFailureTold() { writeFailureReported = true; }

// Flushes the store's pending writes. On failure the message is printed at most once, and false is
// returned.
bool finishWrites(MotorStore& store) {
  if (store.flush()) return true;
  if (!writeFailureReported) fail("the data could not be saved (is the disk full or the folder read-only?)");
  writeFailureReported = true;
  return false;
}

namespace {

void usage() {
  std::fprintf(stderr,
               "usage: motorsctl [--prefs DIR] [--yes] [--wait SECONDS] COMMAND [ARGS]\n"
               "       motorsctl --version\n"
               "The store is the app's own per-user store; --prefs or MOTORS_PREFS point elsewhere.\n"
               "A command that changes data waits for another one to finish; --wait sets how long at most.\n"
               "commands:\n");
  // The map keeps names sorted, so commands are listed alphabetically.
  for (const auto& [name, c] : registry()) std::fprintf(stderr, "  %s\n", c.usage.c_str());
}

}  // namespace
}  // namespace motors::cli

int main(int argc, char** argv) {
  using namespace motors::cli;
  std::string prefsDir;
  bool yes = false;
  std::optional<std::chrono::seconds> wait;
  std::vector<std::string> rest;
  const std::vector<std::string> args = motors::platform::commandLineArgs(argc, argv);
  // Global options are taken wherever they stand. A command argument spelled like one, such as
  // "--yes" or "-h" after the command, is taken here and never reaches the command.
  for (size_t i = 1; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--prefs") {
      if (i + 1 >= args.size()) return fail("--prefs needs a folder");
      prefsDir = args[++i];
    } else if (a.rfind("--prefs=", 0) == 0) {
      prefsDir = a.substr(8);
    } else if (a == "--wait" || a.rfind("--wait=", 0) == 0) {
      std::string value;
      if (a == "--wait") {
        if (i + 1 >= args.size()) return fail("--wait needs a number of seconds");
        value = args[++i];
      } else {
        value = a.substr(7);
      }
      char* end = nullptr;
      const long long seconds = std::strtoll(value.c_str(), &end, 10);
      // "--wait 90" waits up to 90 s. "10s" is refused because end points at 's', and negative
      // values or values above 86400 are refused.
      if (value.empty() || *end != '\0' || seconds < 0 || seconds > 86400)
        return fail("--wait needs a number of seconds from 0 to 86400");
      wait = std::chrono::seconds(seconds);
    } else if (a == "--yes" || a == "-y") {
      yes = true;
    } else if (a == "--help" || a == "-h" || a == "help") {
      usage();
      return 0;
    } else if (a == "--version") {
      std::printf("motorsctl %s\n", MOTORS_VERSION_TEXT);
      return 0;
    } else {
      rest.push_back(a);
    }
  }
  if (rest.empty()) {
    usage();
    // Exit code 2 marks a usage error, as opposed to 1 for a command failure.
    return 2;
  }
  auto it = registry().find(rest[0]);
  if (it == registry().end()) {
    fail("unknown command \"" + rest[0] + "\"");
    usage();
    return 2;
  }
  if (prefsDir.empty()) prefsDir = motors::defaultPrefsDir();
  Context ctx;
  ctx.prefs = std::make_shared<motors::FilePreferences>(prefsDir);
  std::string error;
  if (!ctx.prefs->open(&error)) {
    // A folder that is there but cannot be written still reads: only a
    // change needs to write.
    std::error_code ec;
    // A folder that does not exist, or cannot be reached, stops every command with the open error.
    if (!std::filesystem::is_directory(motors::platform::toPath(prefsDir), ec)) return fail(error);
    if (!it->second.readOnly) return fail("the data folder " + prefsDir + " is read-only; nothing was changed");
  }
  // Held until the end, past the last write: the store is read, changed and
  // written by this process alone.
  std::unique_ptr<motors::StoreLock> lock;
  if (!it->second.readOnly) {
    std::string problem;
    // Waits for another writer's lock up to --wait when given. On timeout or error the reason is
    // printed and nothing runs.
    lock = takeStoreLock(ctx.prefs->dir(), wait, &problem);
    if (!lock) return fail(problem);
    // Temporary files of writers killed mid-save (their process is gone) go now.
    ctx.prefs->sweepStaleTemps();
    motors::rolling::sweepStaleTemps(motors::rolling::folderFor(ctx.prefs->dir()));
  }
  motors::MotorStore store;
  store.init(ctx.prefs);
  if (!it->second.readOnly) {
    // Changes made here are logged as the app's are; no log, no change.
    auto log = std::make_shared<motors::EditLog>(motors::editLogFolder(ctx.prefs->dir()),
                                                 motors::platform::computerName() + " (motorsctl)");
    std::string logError;
    // The log opens before the command runs, so a command never changes data without it.
    if (!log->open(&logError)) return fail(logError + "; nothing was changed");
    store.attachEditLog(std::move(log));
  }
  ctx.store = &store;
  ctx.yes = yes;
  // The command sees only its own arguments, without its name.
  ctx.args.assign(rest.begin() + 1, rest.end());
  int rc = it->second.run(ctx);
  // finishWrites runs even after a failed command. A save failure raises the exit code only when
  // it was 0, so the command's own code is kept.
  if (!it->second.readOnly && !finishWrites(store) && rc == 0) rc = 1;
  return rc;
}
