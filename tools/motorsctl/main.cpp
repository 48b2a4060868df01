// motorsctl: the shop's books from the command line, on the same per-user
// store as the app.
#include <cstdio>
#include <cstring>
#include <iostream>
#include <map>

#include "tools/motorsctl/cli.h"

namespace motors::cli {

namespace {
std::map<std::string, Command>& registry() {
  static std::map<std::string, Command> r;
  return r;
}
}  // namespace

bool registerCommand(Command c) {
  std::string name = c.name;
  registry()[name] = std::move(c);
  return true;
}

int fail(const std::string& message) {
  std::fprintf(stderr, "motorsctl: %s\n", message.c_str());
  return 1;
}

bool confirm(const std::string& question) {
  std::fprintf(stderr, "%s [y/N] ", question.c_str());
  std::fflush(stderr);
  std::string line;
  if (!std::getline(std::cin, line)) return false;
  return !line.empty() && (line[0] == 'y' || line[0] == 'Y');
}

bool finishWrites(MotorStore& store) {
  if (store.flush()) return true;
  fail("the data could not be saved (is the disk full or the folder read-only?)");
  return false;
}

namespace {

void usage() {
  std::fprintf(stderr,
               "usage: motorsctl [--prefs DIR] [--yes] COMMAND [ARGS]\n"
               "The store is the app's own per-user store; --prefs or MOTORS_PREFS point elsewhere.\n"
               "commands:\n");
  for (const auto& [name, c] : registry()) std::fprintf(stderr, "  %s\n", c.usage.c_str());
}

}  // namespace
}  // namespace motors::cli

int main(int argc, char** argv) {
  using namespace motors::cli;
  std::string prefsDir;
  bool yes = false;
  std::vector<std::string> rest;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--prefs") {
      if (i + 1 >= argc) return fail("--prefs needs a folder");
      prefsDir = argv[++i];
    } else if (a.rfind("--prefs=", 0) == 0) {
      prefsDir = a.substr(8);
    } else if (a == "--yes" || a == "-y") {
      yes = true;
    } else if (a == "--help" || a == "-h" || a == "help") {
      usage();
      return 0;
    } else {
      rest.push_back(a);
    }
  }
  if (rest.empty()) {
    usage();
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
  if (!ctx.prefs->open(&error)) return fail(error);
  motors::MotorStore store;
  store.init(ctx.prefs);
  ctx.store = &store;
  ctx.yes = yes;
  ctx.args.assign(rest.begin() + 1, rest.end());
  int rc = it->second.run(ctx);
  if (!finishWrites(store) && rc == 0) rc = 1;
  return rc;
}
