// Commands over the whole store: counts, backups, reset and clear.
#include <cstdio>
#include <cstdint>
#include <iostream>

#include "core/platform/files.h"
#include "tools/motorsctl/cli.h"

namespace motors::cli {

std::unique_ptr<StoreLock> takeStoreLock(const std::string& dir, std::optional<std::chrono::seconds> wait,
                                         std::string* problem) {
  using std::chrono::milliseconds;
  // The app holds the store for as long as it is open: waiting on it only
  // helps when someone is about to close it.
  constexpr milliseconds kAppGrace{5000};
  // Whoever else holds it (an older motorsctl, a program we cannot name)
  // gets a little longer before we give up.
  constexpr milliseconds kUnknownGrace{10000};
  constexpr milliseconds kSayAfter{3000};
  bool said = false;
  auto keepWaiting = [&](const StoreLock::Holder& who, milliseconds waited) {
    const bool turnTaker = who.name == "motorsctl" && who.alive();
    if (waited >= kSayAfter && !said) {
      said = true;
      std::fprintf(stderr, "%s\n",
                   turnTaker            ? "Waiting for another motorsctl command to finish..."
                   : who.name == "app" ? "Waiting for the app to close this store..."
                                        : "Waiting for another program to finish with this store...");
    }
    if (wait) return waited < *wait;
    if (turnTaker) return true;  // it is working and will let go
    return waited < (who.name == "app" ? kAppGrace : kUnknownGrace);
  };
  StoreLock::Holder who;
  std::string error;
  auto lock = StoreLock::acquire(dir, "motorsctl", keepWaiting, &who, &error);
  if (lock) return lock;
  if (!error.empty()) *problem = error;
  else if (who.name == "app") *problem = "The app has this store open; close it first.";
  else if (who.name == "motorsctl" && who.alive())
    *problem = "Another motorsctl command is changing this store; try again when it has finished.";
  else *problem = "Another program is changing this store; try again when it has finished.";
  return nullptr;
}

namespace {

int show(Context& c) {
  const MotorStore& s = *c.store;
  if (!s.problemText().empty()) std::printf("problem: %s\n", s.problemText().c_str());
  s.forEachList([](const char* key, const auto& list) { std::printf("%s: %zu\n", key, list.size()); });
  std::printf("shopName: %s\nshopTagline: %s\nshopPhone: %s\nshopAddress: %s\nshopLogo: %s\n", s.shopName().c_str(),
              s.shopTagline().c_str(), s.shopPhone().c_str(), s.shopAddress().c_str(),
              s.shopLogo().empty() ? "(none)" : ("set, " + std::to_string(s.shopLogo().size()) + " characters").c_str());
  return 0;
}

int exportBackup(Context& c) {
  if (c.args.size() > 1) return fail("usage: export-backup [FILE]");
  std::string text = c.store->exportBackup();
  if (c.args.empty()) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fputc('\n', stdout);
    return std::fflush(stdout) == 0 ? 0 : fail("could not write the backup to standard output");
  }
  // Written beside the target and put in its place in one step: a failed
  // export never leaves half a file, and an older backup of that name is replaced.
  const std::string& path = c.args[0];
  if (!platform::replaceDurably(path, platform::tempNameFor(path), {text}))
    return fail("could not save the backup: cannot write " + path);
  std::fprintf(stderr, "Backup saved: %s\n", path.c_str());
  return 0;
}

int restoreBackup(Context& c) {
  if (c.args.size() != 1) return fail("usage: restore-backup FILE");
  // Read straight into memory the restore takes over: a backup with photos
  // is never held twice.
  platform::InputFile in(c.args[0]);
  const std::optional<uint64_t> size = in.size();
  if (!in.isOpen() || !size) return fail("could not open the file: " + c.args[0]);
  PaddedText text(*size > SIZE_MAX ? SIZE_MAX : static_cast<size_t>(*size));
  if (text.valid()) {
    const std::optional<size_t> got = in.read(text.data(), text.size());
    if (!got) return fail("could not open the file: " + c.args[0]);
    text.truncate(*got);
  }
  if (!c.yes && !confirm("This replaces ALL data with the backup " + c.args[0] + ". Continue?")) {
    std::fprintf(stderr, "Nothing changed.\n");
    return 1;
  }
  takeSafetyCopy(c, rolling::Kind::BeforeRestore);
  RestoreResult r = c.store->restoreBackup(std::move(text));
  switch (r.kind) {
    case RestoreResult::Kind::Ok:
      std::fprintf(stderr, "Backup restored.\n");
      return 0;
    case RestoreResult::Kind::FormatError:
      return fail("this is not a valid backup file for this app (" + r.message + "); nothing changed");
    case RestoreResult::Kind::StorageError:
      // One message for the one failure: the failed write is not told again at the end.
      writeFailureTold();
      return fail("the backup could not be saved (storage full); the stored data was not replaced");
    case RestoreResult::Kind::OutOfMemory:
      return fail("there is not enough memory to read this backup; nothing changed");
  }
  return 1;
}

int resetDemo(Context& c) {
  if (!c.args.empty()) return fail("usage: reset-demo");
  takeSafetyCopy(c, rolling::Kind::BeforeReset);
  c.store->resetAll();
  if (!finishWrites(*c.store)) return 1;
  std::fprintf(stderr, "Demo data restored.\n");
  return 0;
}

int clearAll(Context& c) {
  if (!c.args.empty()) return fail("usage: clear");
  if (!c.yes && !confirm("This deletes ALL records and the shop profile. Continue?")) {
    std::fprintf(stderr, "Nothing changed.\n");
    return 1;
  }
  takeSafetyCopy(c, rolling::Kind::BeforeClear);
  c.store->clearAll();
  if (!finishWrites(*c.store)) return 1;
  std::fprintf(stderr, "All data cleared.\n");
  return 0;
}

const bool registered = registerCommand({"show", "show                  counts of every list and the profile", show, kReadOnly}) &&
                        registerCommand({"export-backup", "export-backup [FILE]  write a backup (stdout without FILE)",
                                         exportBackup, kReadOnly}) &&
                        registerCommand({"restore-backup", "restore-backup FILE   replace all data (asks unless --yes)",
                                         restoreBackup}) &&
                        registerCommand({"reset-demo", "reset-demo            replace all data with the demo shop",
                                         resetDemo}) &&
                        registerCommand({"clear", "clear                 delete all data (asks unless --yes)", clearAll});

}  // namespace
}  // namespace motors::cli
