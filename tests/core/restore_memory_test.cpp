// A backup larger than the memory this computer can give the restore: the
// user hears that memory ran out (not that the file is damaged), and the
// store keeps what it held.
#include <gtest/gtest.h>

// The address-space limit that stands for a small computer is a POSIX one.
#ifndef _WIN32

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <malloc.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/platform/files.h"
#include "core/prefs/file_preferences.h"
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

// Resident memory now and at its highest, from the kernel's own account.
size_t statusKb(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  const std::string prefix = std::string(field) + ":";
  while (std::getline(status, line))
    if (line.rfind(prefix, 0) == 0) return std::stoul(line.substr(prefix.size()));
  return 0;
}

// A photo shop's backup file of about 150 MB, its photos in the vehicles.
std::string writePhotoBackup(const std::string& path) {
  std::string data = R"({"app":"motors","format":1,"exported_at":"2025-06-15T10:30:00.000","data":{"vehicles":[)";
  for (int v = 1; v <= 60; ++v) {
    if (v > 1) data += ',';
    data += R"({"id":)" + std::to_string(v) + R"(,"uid":"v)" + std::to_string(v) + R"(","make":"Make","photos":[)";
    for (int p = 0; p < 5; ++p) {
      if (p) data += ',';
      data += '"' + std::string(500 * 1024, static_cast<char>('A' + (v + p) % 26)) + std::to_string(p) + '"';
    }
    data += R"(],"photo_uids":["a)" + std::to_string(v) + R"(","b","c","d","e"]})";
  }
  data += R"(],"profile":{"shopName":"Restored"}}})";
  std::ofstream(path, std::ios::binary) << data;
  return data;
}

TEST(RestoreMemory, ALargeBackupIsNeverHeldTwiceAndItsBuffersGoAfterwards) {
  if (kSanitized) GTEST_SKIP() << "the address sanitizer keeps freed memory";
  char folder[] = "/tmp/motors-restore-XXXXXX";
  ASSERT_TRUE(::mkdtemp(folder));
  const std::string dir = folder;
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // In a process of its own, so that nothing else moves its memory.
    size_t backupBytes = 0;
    {
      backupBytes = writePhotoBackup(dir + "/backup.json").size();
    }
    ::malloc_trim(0);
    auto prefs = std::make_shared<FilePreferences>(dir + "/store");
    if (!prefs->open()) ::_exit(10);
    MotorStore store;
    store.init(prefs);
    store.flush();
    std::ofstream("/proc/self/clear_refs") << "5";  // the peak starts again from here
    const size_t baseKb = statusKb("VmRSS");
    if (statusKb("VmHWM") > baseKb + 4096) ::_exit(10);  // the peak could not be reset
    RestoreResult r;
    {
      platform::InputFile in(dir + "/backup.json");
      PaddedText text(static_cast<size_t>(in.size().value_or(0)));
      if (!text.valid() || in.read(text.data(), text.size()) != text.size()) ::_exit(10);
      r = store.restoreBackup(std::move(text));
    }
    store.flush();
    if (!r.ok() || store.vehicles().size() != 60 || store.vehicles()[59].photos[4].size() != 500 * 1024 + 1) {
      std::fprintf(stderr, "restore said: %s\n", r.message.c_str());
      ::_exit(12);
    }
    ::malloc_trim(0);
    const double peak = static_cast<double>(statusKb("VmHWM") - baseKb) * 1024 / static_cast<double>(backupBytes);
    const double after = static_cast<double>(statusKb("VmRSS") - baseKb) * 1024 / static_cast<double>(backupBytes);
    std::fprintf(stderr, "peak %.2fx, after %.2fx the backup\n", peak, after);
    // The restored shop itself is the backup's size; the text it came from
    // and the reader's buffers are gone.
    if (peak > 1.5) ::_exit(13);
    if (after > 1.15) ::_exit(14);
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
  ASSERT_TRUE(WIFEXITED(status)) << "the restore ended the process (signal " << WTERMSIG(status) << ")";
  switch (WEXITSTATUS(status)) {
    case 0: break;
    case 12: FAIL() << "the backup did not restore"; break;
    case 13: FAIL() << "the restore's peak passed 1.5 times the backup"; break;
    case 14: FAIL() << "the restore kept memory beyond the restored shop"; break;
    default: GTEST_SKIP() << "the child could not set up the measurement (" << WEXITSTATUS(status) << ")";
  }
}

}  // namespace
}  // namespace motors

#endif  // _WIN32
