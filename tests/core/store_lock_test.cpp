// The store's lock between real processes: who holds it is always told
// right, and a waiter can tell a working holder from a gone one.
#include <gtest/gtest.h>

// Two processes by fork; the Windows form of the lock is checked by the
// single-process lock tests.
#ifndef _WIN32

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/prefs/store_lock.h"

namespace motors {
namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;

std::string freshFolder(const std::string& name) {
  const std::string dir = ::testing::TempDir() + name + "-" + std::to_string(::getpid());
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

StoreLock::KeepWaiting never() {
  return [](const StoreLock::Holder&, milliseconds) { return false; };
}

TEST(StoreLockHolder, AWaiterNeverReadsAnEmptyOrWrongHolderWhileAnotherProgramTakesTurns) {
  const std::string dir = freshFolder("lock-turns");
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Another motorsctl taking the lock again and again, as fast as it can.
    bool told = false;
    for (;;) {
      auto lock = StoreLock::acquire(dir, "motorsctl", milliseconds(1000));
      if (lock && !told) {
        told = true;
        (void)!::write(ready[1], "x", 1);
      }
    }
  }
  char x;
  ASSERT_EQ(::read(ready[0], &x, 1), 1);
  int refusals = 0, wrong = 0;
  std::string lastWrong;
  const auto end = std::chrono::steady_clock::now() + milliseconds(2500);
  while (std::chrono::steady_clock::now() < end) {
    StoreLock::Holder who;
    auto lock = StoreLock::acquire(dir, "motorsctl", never(), &who);
    if (lock) continue;
    ++refusals;
    // Just after a change of holder the text may still name the last one:
    // always a motorsctl here, never nobody and never the app.
    if (who.name != "motorsctl") {
      ++wrong;
      lastWrong = who.name + " " + std::to_string(who.pid);
    }
  }
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
  ASSERT_GT(refusals, 100) << "the two processes hardly met";
  EXPECT_EQ(wrong, 0) << "of " << refusals << " refusals named the wrong holder, the last: \"" << lastWrong << "\"";
}

TEST(StoreLockHolder, TheHolderTextTellsTheProgramAndWhetherItStillRuns) {
  struct Case {
    std::string text;
    std::string name;
    bool withPid;
  };
  const std::string me = std::to_string(::getpid());
  const Case cases[] = {
      {"motorsctl " + me + std::string(40, ' ') + "\n", "motorsctl", true},
      {"app " + me, "app", true},
      {"app", "app", false},  // written by an older program
      {"", "", false},        // nothing written yet: another program, not the app
      {std::string(64, ' '), "", false},
      {"sqlite3 " + me, "", false},
      {"app 12abc", "app", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("\"" + c.text + "\"");
    const StoreLock::Holder h = StoreLock::parseHolder(c.text);
    EXPECT_EQ(h.name, c.name);
    EXPECT_EQ(h.pid != 0, c.withPid);
    EXPECT_EQ(h.alive(), c.withPid);
  }
  // A process that has ended is not alive.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) ::_exit(0);
  ::waitpid(child, nullptr, 0);
  EXPECT_FALSE(StoreLock::parseHolder("motorsctl " + std::to_string(child)).alive());
}

TEST(StoreLockHolder, AWaiterWaitsForAWorkingHolderPastAnyFixedTime) {
  const std::string dir = freshFolder("lock-wait");
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    auto lock = StoreLock::acquire(dir, "motorsctl", milliseconds(0));
    (void)!::write(ready[1], "x", 1);
    ::usleep(1500 * 1000);
    ::_exit(lock ? 0 : 1);
  }
  char x;
  ASSERT_EQ(::read(ready[0], &x, 1), 1);
  // Waits while the holder runs, the way motorsctl takes turns.
  int asked = 0;
  const auto start = std::chrono::steady_clock::now();
  auto lock = StoreLock::acquire(dir, "motorsctl", [&](const StoreLock::Holder& who, milliseconds) {
    ++asked;
    return who.name == "motorsctl" && who.alive();
  });
  const auto waited = std::chrono::steady_clock::now() - start;
  int status = 0;
  ::waitpid(child, &status, 0);
  EXPECT_TRUE(lock);
  EXPECT_GT(asked, 10);
  EXPECT_GE(waited, milliseconds(1000));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  // The file now names this process, in one record.
  std::ifstream in(StoreLock::pathFor(dir));
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(StoreLock::parseHolder(text).pid, ::getpid());
  EXPECT_EQ(text.size(), 64u);
}

}  // namespace
}  // namespace motors

#endif  // _WIN32
