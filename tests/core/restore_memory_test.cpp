// A backup larger than the memory this computer can give the restore: the
// user hears that memory ran out (not that the file is damaged), and the
// store keeps what it held.
#include <gtest/gtest.h>

// The address-space limit that stands for a small computer is a POSIX one.
#ifndef _WIN32

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "core/prefs/memory_preferences.h"
#include "core/store/motor_store.h"

namespace motors {
namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

// The address space this process has taken so far.
size_t mappedBytes() {
  std::ifstream statm("/proc/self/statm");
  size_t pages = 0;
  statm >> pages;
  return pages * static_cast<size_t>(::sysconf(_SC_PAGESIZE));
}

TEST(RestoreMemory, ABackupTooLargeForMemoryIsToldAsSuchAndChangesNothing) {
  if (kSanitized) GTEST_SKIP() << "the address sanitizer reserves more address space than any limit set here";
  // A photo shop's backup: most of it one long photo text.
  std::string backup = R"({"app":"motors","format":1,"data":{"vehicles":[{"id":1,"uid":"v1","make":"Big","photos":[")";
  backup.append(48u << 20, 'A');
  backup += R"("]}],"profile":{"shopName":"Restored"}}})";

  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    auto prefs = std::make_shared<MemoryPreferences>();
    MotorStore store;
    store.init(prefs);
    store.saveProfile("Before");
    store.flush();
    // Room for the backup text once more, not for the copies a restore makes.
    rlimit limit{};
    limit.rlim_cur = limit.rlim_max = mappedBytes() + backup.size() + (24u << 20);
    if (::setrlimit(RLIMIT_AS, &limit) != 0) ::_exit(10);
    const RestoreResult r = store.restoreBackup(backup);
    if (r.kind == RestoreResult::Kind::Ok) ::_exit(11);  // the limit was not low enough to tell
    if (r.kind != RestoreResult::Kind::OutOfMemory) {
      std::fprintf(stderr, "restore said: %s\n", r.message.c_str());
      ::_exit(12);
    }
    if (store.shopName() != "Before" || store.vehicles().size() != 5) ::_exit(13);
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "the restore ended the process (signal " << WTERMSIG(status) << ")";
  switch (WEXITSTATUS(status)) {
    case 0: break;
    case 11: GTEST_SKIP() << "the restore fitted in the memory left"; break;
    case 12: FAIL() << "a backup too large for memory was reported as something else"; break;
    case 13: FAIL() << "the store changed after a restore that ran out of memory"; break;
    default: FAIL() << "the child could not set up the test (" << WEXITSTATUS(status) << ")";
  }
}

}  // namespace
}  // namespace motors

#endif  // _WIN32
