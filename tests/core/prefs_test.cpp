// The per-user key-value store: the in-memory one used by tests and the
// durable one in a folder, which the app and motorsctl share.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/resource.h>
#endif

#include <csignal>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>

#include "core/prefs/file_preferences.h"
#include "core/prefs/memory_preferences.h"
#include "core/platform/files.h"
#include "core/platform/system.h"
#include "child_process.h"
#include "temp_folder.h"

namespace motors {
namespace {

namespace fs = std::filesystem;

// A fresh folder under the system's temporary folder, removed afterwards.
class TempDir : public TempFolder {
 public:
  TempDir() : TempFolder("motors-prefs-") {}
  // The folder listing comes back in no order the code relies on, so sorting lets tests compare it
  // against a fixed, sorted list of file names.
  std::vector<std::string> files() const {
    std::vector<std::string> out = platform::listFolder(path());
    std::sort(out.begin(), out.end());
    return out;
  }
};

// ---- behaviour both stores share ----

struct PrefsFactory {
  const char* name;
  // Receives the per-test temporary folder; the memory store ignores it, while the file store
  // builds its folder beneath it.
  std::function<std::shared_ptr<Preferences>(const std::string& dir)> make;
};

// Every TEST_P below runs once per factory, each time on a fresh store made in SetUp; dir_ is a
// member, so its folder exists before SetUp calls the factory.
class PrefsContract : public ::testing::TestWithParam<PrefsFactory> {
 protected:
  void SetUp() override {
    // An empty path ends the test here, before any store is built on it.
    ASSERT_FALSE(dir_.path().empty());
    // For the file store this also runs open(), whose failure is only a non-fatal EXPECT inside
    // the factory, so the test body still runs and reports its own failures.
    prefs_ = GetParam().make(dir_.path());
  }
  TempDir dir_;
  std::shared_ptr<Preferences> prefs_;
};

TEST_P(PrefsContract, TextsAndIntegersKeepTheirTypes) {
  Preferences& p = *prefs_;
  // A key never written reads as absent, not as a default string or zero.
  EXPECT_EQ(p.getString("app_lang"), std::nullopt);
  EXPECT_EQ(p.getInt("count"), std::nullopt);

  EXPECT_TRUE(p.setString("app_lang", "hi"));
  EXPECT_TRUE(p.setInt("count", -42));
  // INT64_MAX checks that the full 64-bit range comes back, not a value cut to 32 bits.
  EXPECT_TRUE(p.setInt("big", INT64_MAX));
  // An empty text is a stored value and reads as "", which is distinct from the absent keys above.
  EXPECT_TRUE(p.setString("empty", ""));
  EXPECT_EQ(p.getString("app_lang"), "hi");
  EXPECT_EQ(p.getInt("count"), -42);
  EXPECT_EQ(p.getInt("big"), INT64_MAX);
  EXPECT_EQ(p.getString("empty"), "");

  // A text is not an integer and an integer is not a text, even "42".
  EXPECT_TRUE(p.setString("digits", "42"));
  // A text of digits is never parsed into a number; each getter returns a value only when the
  // stored kind matches.
  EXPECT_EQ(p.getInt("digits"), std::nullopt);
  EXPECT_EQ(p.getString("count"), std::nullopt);

  // A key changes type when written with the other kind.
  EXPECT_TRUE(p.setInt("app_lang", 7));
  EXPECT_EQ(p.getString("app_lang"), std::nullopt);
  EXPECT_EQ(p.getInt("app_lang"), 7);
}

TEST_P(PrefsContract, ValuesAreStoredByteForByte) {
  // A leading S and newline that looks like a tag, an embedded NUL (the length 10 is given because
  // a C string would stop at the NUL), multibyte UTF-8, a 300000-byte value and a trailing newline
  // must all come back unchanged.
  const std::string values[] = {
      std::string("S\nlooks like a tag"),
      std::string("nul\0inside", 10),
      "₹ 5,65,000 — हिन्दी",
      std::string(300000, 'x'),
      "{\"vehicles\":[]}\n",
  };
  // Each value overwrites the same key "k", so every loop step also checks a replacement of the
  // previous value.
  for (const auto& v : values) {
    ASSERT_TRUE(prefs_->setString("k", v));
    EXPECT_EQ(prefs_->getString("k"), v);
  }
  // The parts are joined in order with no separator: "{\"a\":" + "[1,2]" + "}" reads back as
  // {"a":[1,2]}.
  EXPECT_TRUE(prefs_->setStringParts("parts", {"{\"a\":", "[1,2]", "}"}));
  EXPECT_EQ(prefs_->getString("parts"), "{\"a\":[1,2]}");
  // An empty list of parts still stores a key whose value is the empty text, not an absent key.
  EXPECT_TRUE(prefs_->setStringParts("none", {}));
  EXPECT_EQ(prefs_->getString("none"), "");
}

TEST_P(PrefsContract, KeysListsEveryKeyAndRemoveForgetsOne) {
  Preferences& p = *prefs_;
  // A fresh store lists no keys.
  EXPECT_TRUE(p.keys().empty());
  p.setString("motor_store_v1", "{}");
  p.setInt("vesk.zoom", 110);
  p.setString("motors_sync_token", "t");
  // keys() promises no order, so the list is sorted before it is compared.
  std::vector<std::string> keys = p.keys();
  std::sort(keys.begin(), keys.end());
  EXPECT_EQ(keys, (std::vector<std::string>{"motor_store_v1", "motors_sync_token", "vesk.zoom"}));

  // After removal the key reads as absent and drops out of keys().
  EXPECT_TRUE(p.remove("vesk.zoom"));
  EXPECT_EQ(p.getInt("vesk.zoom"), std::nullopt);
  EXPECT_TRUE(p.remove("never-set"));  // removing what is not there is fine
  keys = p.keys();
  std::sort(keys.begin(), keys.end());
  EXPECT_EQ(keys, (std::vector<std::string>{"motor_store_v1", "motors_sync_token"}));
}

// The names hold path separators, dot-only names, text shaped like percent escapes, non-Latin
// letters, names differing only in case, a tab, and names resembling the file store's own value
// and temporary-file names. Each must stay a separate key and come back unchanged from keys().
TEST_P(PrefsContract, OddKeyNamesRoundTripThroughKeys) {
  const std::vector<std::string> names = {
      "vesk.profile.name", ".hidden", "..", ".", "a/b/c", "../escape", "with space", "100%", "%41",
      "ключ", "चाबी", "UPPER", "upper", "tab\tkey", "trailing.", "a.val", "x.val.tmp-1-2",
  };
  for (size_t i = 0; i < names.size(); ++i)
    ASSERT_TRUE(prefs_->setString(names[i], "v" + std::to_string(i))) << names[i];
  for (size_t i = 0; i < names.size(); ++i) EXPECT_EQ(prefs_->getString(names[i]), "v" + std::to_string(i)) << names[i];
  std::vector<std::string> keys = prefs_->keys();
  std::sort(keys.begin(), keys.end());
  std::vector<std::string> expected = names;
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(keys, expected);
  // Removing every key must leave keys() empty, so none of these names may leave a value behind.
  for (const auto& n : names) EXPECT_TRUE(prefs_->remove(n)) << n;
  EXPECT_TRUE(prefs_->keys().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Stores, PrefsContract,
    ::testing::Values(PrefsFactory{"memory", [](const std::string&) { return std::make_shared<MemoryPreferences>(); }},
                      PrefsFactory{"file",
                                   [](const std::string& dir) {
                                     // The store sits two folders below the temporary folder, so
                                     // open() has to create missing parent folders before any test
                                     // body runs.
                                     auto p = std::make_shared<FilePreferences>(dir + "/TOLVEN/motors");
                                     EXPECT_TRUE(p->open());
                                     return p;
                                   }}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- the in-memory store ----

TEST(MemoryPrefs, FailedWritesChangeNothing) {
  // This store can be told to fail writes and counts the writes that succeed, letting callers test
  // their own failure paths.
  MemoryPreferences p;
  p.setString("k", "old");
  // Snapshot of the successful-write count, compared again after the failed writes.
  int before = p.writeCount();
  // From here on every set and remove returns false.
  p.setFailWrites(true);
  EXPECT_FALSE(p.setString("k", "new"));
  EXPECT_FALSE(p.setInt("n", 1));
  // Even a remove fails in this mode, so "k" keeps its old value.
  EXPECT_FALSE(p.remove("k"));
  EXPECT_EQ(p.getString("k"), "old");
  EXPECT_EQ(p.getInt("n"), std::nullopt);
  // Refused writes are not counted.
  EXPECT_EQ(p.writeCount(), before);
  p.setFailWrites(false);
  EXPECT_TRUE(p.setString("k", "new"));
  // Exactly one successful write adds exactly one to the count.
  EXPECT_EQ(p.writeCount(), before + 1);
}

// ---- the folder store ----

TEST(FilePrefs, OpenCreatesTheFolderAndTrailingSlashesDoNotMatter) {
  TempDir t;
  // The trailing slashes are stripped, as dir() shows on the next line.
  FilePreferences p(t.path() + "/a/b/c///");
  EXPECT_EQ(p.dir(), t.path() + "/a/b/c");
  // open() creates all three missing levels a/b/c.
  ASSERT_TRUE(p.open());
  EXPECT_TRUE(fs::is_directory(platform::toPath(t.path() + "/a/b/c")));
  EXPECT_TRUE(p.setString("k", "v"));
  // pathForKey() names the file the value lands in, which exists once the write succeeds.
  EXPECT_TRUE(fs::exists(platform::toPath(p.pathForKey("k"))));
}

TEST(FilePrefs, OpenFailsWhenTheFolderIsAFile) {
  TempDir t;
  // A plain file takes the place of a parent folder, so the store's folder can never be created.
  std::ofstream(platform::toPath(t.path() + "/file")) << "x";
  FilePreferences p(t.path() + "/file/sub");
  std::string error;
  // The optional out-parameter receives a message on failure; the next line requires it to name
  // the folder that could not be made.
  EXPECT_FALSE(p.open(&error));
  EXPECT_NE(error.find(t.path() + "/file/sub"), std::string::npos) << error;
  // Writes into a folder that cannot exist report failure instead of succeeding.
  EXPECT_FALSE(p.setString("k", "v"));
  // A failed open leaves the store readable but empty rather than in an error state.
  EXPECT_EQ(p.getString("k"), std::nullopt);
  EXPECT_TRUE(p.keys().empty());
}

TEST(FilePrefs, ReplacingAValueLeavesNoTemporaryFiles) {
  TempDir t;
  FilePreferences p(t.path());
  ASSERT_TRUE(p.open());
  // Fifty rounds replace two keys with values of changing size, so any temporary file left by a
  // replacement would pile up in the folder.
  for (int i = 0; i < 50; ++i) {
    ASSERT_TRUE(p.setString("motor_store_v1", std::string(1000 + i, 'a' + i % 26)));
    ASSERT_TRUE(p.setInt("counter", i));
  }
  // The last round has i = 49: length 1000 + 49 = 1049, letter 'a' + 49 % 26 = 'a' + 23 = 'x'.
  EXPECT_EQ(p.getString("motor_store_v1"), std::string(1049, 'a' + 49 % 26));
  // Each key is one file named key + ".val", and no temporary files remain.
  EXPECT_EQ(t.files(), (std::vector<std::string>{"counter.val", "motor_store_v1.val"}));
}

TEST(FilePrefs, AnotherInstanceOnTheSameFolderSeesTheValues) {
  TempDir t;
  // Two handles on one folder share nothing but the files on disk.
  FilePreferences a(t.path()), b(t.path());
  ASSERT_TRUE(a.open());
  ASSERT_TRUE(b.open());
  a.setString("motor_store_v1", "{\"from\":\"a\"}");
  EXPECT_EQ(b.getString("motor_store_v1"), "{\"from\":\"a\"}");
  b.remove("motor_store_v1");
  EXPECT_EQ(a.getString("motor_store_v1"), std::nullopt);
}

TEST(FilePrefs, AFileWrittenByHandIsReadAsText) {
  TempDir t;
  FilePreferences p(t.path());
  ASSERT_TRUE(p.open());
  // A raw file written with no bytes of the store's own in front of the value.
  std::ofstream(platform::toPath(p.pathForKey("motor_store_v1")), std::ios::binary) << "{\"vehicles\":[]}";
  // Such a file reads as text and never as an integer, and keys() lists it because its name has
  // the value-file form.
  EXPECT_EQ(p.getString("motor_store_v1"), "{\"vehicles\":[]}");
  EXPECT_EQ(p.getInt("motor_store_v1"), std::nullopt);
  EXPECT_EQ(p.keys(), (std::vector<std::string>{"motor_store_v1"}));
}

TEST(FilePrefs, AValueThatCannotBeReadIsAbsentNotEmpty) {
  TempDir t;
  FilePreferences p(t.path());
  ASSERT_TRUE(p.open());
  // A folder where the value file should be: opening works, reading fails.
  fs::create_directory(platform::toPath(p.pathForKey("motor_store_v1")));
  // An unreadable value reads as absent on both getters, not as empty text or zero.
  EXPECT_EQ(p.getString("motor_store_v1"), std::nullopt);
  EXPECT_EQ(p.getInt("motor_store_v1"), std::nullopt);
  // keys() goes by file names, so the unreadable key is still listed.
  EXPECT_EQ(p.keys(), (std::vector<std::string>{"motor_store_v1"}));
  // The write fails because the folder cannot be replaced by a file.
  EXPECT_FALSE(p.setString("motor_store_v1", "{}"));
}

TEST(FilePrefs, StrayFilesInTheFolderAreNotKeys) {
  TempDir t;
  FilePreferences p(t.path());
  ASSERT_TRUE(p.open());
  p.setString("real", "1");
  // Only names ending in .val with a non-empty key part are keys. notes.txt lacks the suffix, the
  // .tmp- name is a temporary file, and ".val" has an empty key.
  std::ofstream(platform::toPath(t.path() + "/notes.txt")) << "x";
  std::ofstream(platform::toPath(t.path() + "/real.val.tmp-99-0")) << "half";
  std::ofstream(platform::toPath(t.path() + "/.val")) << "x";
  EXPECT_EQ(p.keys(), (std::vector<std::string>{"real"}));
}

#ifndef _WIN32
// Stands in for a full disk: files may not grow beyond a few bytes while it lives.
class FileSizeLimit {
 public:
  // SIGXFSZ is ignored first so that crossing RLIMIT_FSIZE makes the write fail with an error
  // instead of ending the test process. Only the soft limit is lowered; the hard limit stays, so
  // the old limit can be set back.
  explicit FileSizeLimit(rlim_t bytes) {
    oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
    ::getrlimit(RLIMIT_FSIZE, &old_);
    rlimit lim = old_;
    lim.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &lim);
  }
  // The limit is restored before the old handler, so the handler is never put back while the small
  // limit is still in force.
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &old_);
    std::signal(SIGXFSZ, oldHandler_);
  }

 private:
  // The limits as they were, written by getrlimit in the constructor.
  rlimit old_{};
  // The SIGXFSZ handler that std::signal replaced, put back by the destructor.
  void (*oldHandler_)(int) = nullptr;
};

#endif

TEST(FilePrefs, AWriteThatDoesNotFitKeepsTheOldValueAndNoTemporaryFile) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows has no per-process file size limit to stand in for a full disk";
#else
  TempDir t;
  FilePreferences p(t.path());
  ASSERT_TRUE(p.open());
  // A small value that must survive the failed writes below.
  ASSERT_TRUE(p.setString("motor_store_v1", "{\"old\":true}"));
  {
    // Files may not grow past 4096 bytes while full is in scope.
    FileSizeLimit full(4096);
    EXPECT_FALSE(p.setString("motor_store_v1", std::string(100000, 'x')));
    // The parts total 3000 + 3000 = 6000 bytes, more than 4096, so the parts path must fail in the
    // same way.
    EXPECT_FALSE(p.setStringParts("motor_store_v1", {std::string(3000, 'a'), std::string(3000, 'b')}));
  }
  // With the limit lifted, the old value is still there.
  EXPECT_EQ(p.getString("motor_store_v1"), "{\"old\":true}");
  // The failed writes left no partial temporary file beside the value.
  EXPECT_EQ(t.files(), (std::vector<std::string>{"motor_store_v1.val"}));
  // The same 100000-byte write succeeds once there is room, so the earlier failures came from the
  // limit.
  EXPECT_TRUE(p.setString("motor_store_v1", std::string(100000, 'x')));
#endif
}

TEST(FilePrefs, TooLongAKeyIsAFailedWriteNotACrash) {
  TempDir t;
  FilePreferences p(t.path());
  ASSERT_TRUE(p.open());
  // A 400-character key yields a file name longer than common file systems accept for one name, so
  // the write has to fail and report it.
  std::string key(400, 'k');
  EXPECT_FALSE(p.setString(key, "v"));
  EXPECT_EQ(p.getString(key), std::nullopt);
}

// Sets an environment variable for the length of a test.
class EnvVar {
 public:
  // The previous value is saved first, as "" if the variable was unset, and is set back by the
  // destructor.
  EnvVar(const char* name, const std::string& value) : name_(name), old_(platform::envVar(name).value_or("")) {
    platform::setEnvVar(name, value);
  }
  ~EnvVar() { platform::setEnvVar(name_, old_); }

 private:
  const char* name_;
  std::string old_;
};

TEST(FilePrefs, DefaultFolderFollowsMotorsPrefs) {
  {
    EnvVar prefs("MOTORS_PREFS", "/tmp/somewhere/motors");
    // A non-empty MOTORS_PREFS is used as the folder exactly as given.
    EXPECT_EQ(defaultPrefsDir(), "/tmp/somewhere/motors");
  }
  {
    // A user name in Indian letters reaches the folder unchanged.
    EnvVar prefs("MOTORS_PREFS", "C:\\Users\\Rāj Kumār\\தரவு");
    // Non-ASCII letters, spaces and backslashes pass through without any conversion.
    EXPECT_EQ(defaultPrefsDir(), "C:\\Users\\Rāj Kumār\\தரவு");
  }
  // An empty MOTORS_PREFS is treated like an unset one for the rest of the test, so the default
  // below comes from the platform.
  EnvVar prefs("MOTORS_PREFS", "");
  const std::string own = platform::localDataFolder();
  ASSERT_NE(own, "");
  // This user's own folder, never a shared one.
  EXPECT_EQ(defaultPrefsDir(), own + "/TOLVEN/motors");
#ifdef _WIN32
  EXPECT_NE(own.find("AppData\\Local"), std::string::npos) << own;
#else
  {
    // On non-Windows systems a set XDG_DATA_HOME is the local data folder.
    EnvVar xdg("XDG_DATA_HOME", "/srv/data");
    EXPECT_EQ(defaultPrefsDir(), "/srv/data/TOLVEN/motors");
  }
  {
    // When XDG_DATA_HOME is empty, HOME + "/.local/share" is used, as the XDG base directory rule
    // gives.
    EnvVar xdg("XDG_DATA_HOME", "");
    EnvVar home("HOME", "/home/raj");
    EXPECT_EQ(defaultPrefsDir(), "/home/raj/.local/share/TOLVEN/motors");
  }
#endif
}

// The names stored folders already hold stay what they are; where names
// ignore case (Windows), keys that differ only in case still get a file each.
TEST(FilePrefs, KeyFileNamesAreStableAndDistinctWhereCaseIsIgnored) {
  TempDir t;
  FilePreferences p(t.path());
  ASSERT_TRUE(p.open());
  // Each key with the file name expected on each platform.
  struct Case {
    const char* key;
    const char* linux;
    const char* windows;
  };
  // A "/" becomes %2F and a leading dot %2E on both platforms. Upper-case letters are escaped only
  // on Windows ("Shop" becomes %53hop.val), so names that differ only in case get separate files
  // there, while lower-case names stay as they are.
  const Case cases[] = {
      {"motor_store_v1", "motor_store_v1.val", "motor_store_v1.val"},
      {"vesk.profile.name", "vesk.profile.name.val", "vesk.profile.name.val"},
      {"a/b", "a%2Fb.val", "a%2Fb.val"},
      {".hidden", "%2Ehidden.val", "%2Ehidden.val"},
      {"Shop", "Shop.val", "%53hop.val"},
      {"UPPER", "UPPER.val", "%55%50%50%45%52.val"},
  };
  for (const Case& c : cases) {
#ifdef _WIN32
    const std::string expected = c.windows;
#else
    const std::string expected = c.linux;
#endif
    // The file name is compiled in per platform, so each build checks only its own column.
    EXPECT_EQ(p.pathForKey(c.key), t.path() + "/" + expected) << c.key;
  }
  // Four keys that differ only in case must not overwrite one another on any platform.
  const char* sameButCase[] = {"shop", "Shop", "SHOP", "sHoP"};
  for (const char* k : sameButCase) ASSERT_TRUE(p.setString(k, k));
  for (const char* k : sameButCase) EXPECT_EQ(p.getString(k), k);
  // This exact list holds the keys in byte order, with capitals before lower case.
  EXPECT_EQ(p.keys(), (std::vector<std::string>{"SHOP", "Shop", "sHoP", "shop"}));
  // Four keys need four separate files in the folder.
  EXPECT_EQ(t.files().size(), 4u);
}

TEST(FilePrefs, AFolderWithSpacesAndIndianLettersHoldsTheStore) {
  TempDir t;
#ifdef _WIN32
  // A trailing separator and backslashes on Windows, forward slashes elsewhere, with spaces and
  // non-Latin letters in both.
  const std::string dir = t.path() + "\\Rāj Kumār\\दुकान डेटा\\";
#else
  const std::string dir = t.path() + "/Rāj Kumār/दुकान डेटा/";
#endif
  FilePreferences p(dir);
  std::string error;
  // The error text from open() is printed if the folder cannot be made.
  ASSERT_TRUE(p.open(&error)) << error;
  ASSERT_TRUE(p.setString("motor_store_v1", "{\"shop\":\"சென்னை\"}"));
  ASSERT_TRUE(p.setString("motor_store_v1", "{\"shop\":\"மதுரை\"}"));  // replaces
  // A second instance that was never opened still reads the replaced value from the same folder.
  EXPECT_EQ(FilePreferences(dir).getString("motor_store_v1"), "{\"shop\":\"மதுரை\"}");
  EXPECT_EQ(p.keys(), (std::vector<std::string>{"motor_store_v1"}));
  // The file is looked up with forward slashes; toPath() turns the string into a path on either
  // platform.
  EXPECT_TRUE(fs::is_regular_file(platform::toPath(t.path() + "/Rāj Kumār/दुकान डेटा/motor_store_v1.val")));
  EXPECT_TRUE(p.remove("motor_store_v1"));
  EXPECT_TRUE(p.keys().empty());
}

// The app reads the store while motorsctl (or its own writer) replaces it: a
// reader that holds the file must not make the save fail, and it keeps
// reading the value it opened.
TEST(FilePrefs, AReaderHoldingTheFileDoesNotMakeASaveFail) {
  TempDir t;
  FilePreferences p(t.path());
  ASSERT_TRUE(p.open());
  // The old value is 100000 bytes, large enough that the reader is still holding the file while
  // the writer runs.
  const std::string before(100000, 'o');
  for (int round = 0; round < 5; ++round) {
    ASSERT_TRUE(p.setString("motor_store_v1", before));
    std::optional<platform::InputFile> reader;
    // The reader opens the value file directly and keeps it open across the save.
    reader.emplace(p.pathForKey("motor_store_v1"));
    ASSERT_TRUE(reader->isOpen());
    char tag[2];
    ASSERT_EQ(reader->read(tag, 2), 2u);
    std::atomic<bool> saved{false};
    // The save runs on another thread while the reader still holds the old file open.
    std::thread writer([&] { saved = p.setString("motor_store_v1", std::string(50000 + round, 'n')); });
    // Gives the writer time to run, or to block, before the reader continues.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::string rest(before.size(), '\0');
    // The open handle must still give the whole old value even though the file has been replaced
    // in the meantime.
    EXPECT_EQ(reader->read(rest.data(), rest.size()), before.size());  // past the type tag
    EXPECT_TRUE(rest == before) << "the reader saw another value";
    // The reader is closed before the join, so a writer that waits on the file can finish.
    reader.reset();
    writer.join();
    EXPECT_TRUE(saved) << "round " << round;
    // The new length 50000 + round differs each round, so each round checks its own save.
    EXPECT_TRUE(p.getString("motor_store_v1") == std::string(50000 + round, 'n'));
  }
}

// Set in the environment of the child processes so that SweepTestChild runs there and is skipped
// everywhere else.
constexpr const char* kSleeper = "MOTORS_TEST_SLEEPER";
void sleepForAnHour() { std::this_thread::sleep_for(std::chrono::hours(1)); }

// The processes of the next test on Windows: this program again, running only this.
TEST(SweepTestChild, SleepsUntilKilled) {
  // In an ordinary test run the variable is unset, so this test is skipped.
  if (!platform::envVar(kSleeper)) GTEST_SKIP() << "a process of the sweep test; runs only when it starts it";
  sleepForAnHour();
}

// Writers killed mid-save leave their temporary file, as large as the value;
// the next open with the lock removes those whose process is gone, and
// nothing a live writer still needs.
TEST(FilePrefs, TemporaryFilesOfKilledWritersAreSweptThoseOfLiveOnesStay) {
  TempDir t;
  FilePreferences p(t.path());
  ASSERT_TRUE(p.open());
  ASSERT_TRUE(p.setString("motor_store_v1", "{\"kept\":true}"));
  const std::string target = p.pathForKey("motor_store_v1");
  auto writeTemp = [](const std::string& name) {
    std::ofstream(platform::toPath(name), std::ios::binary) << std::string(4096, 'h');
  };
  // The child processes supply real process ids: dead is killed before the sweep, while alive
  // keeps running.
  ChildProcess dead(sleepForAnHour, "SweepTestChild.SleepsUntilKilled", kSleeper, "1");
  ChildProcess alive(sleepForAnHour, "SweepTestChild.SleepsUntilKilled", kSleeper, "1");
  ASSERT_TRUE(dead.started());
  ASSERT_TRUE(alive.started());
  // Temporary names have the form target.tmp-<pid>-<n>; the pid tells the sweep whose file it is.
  const std::string ofDead = target + ".tmp-" + std::to_string(dead.pid()) + "-3";
  const std::string ofAlive = target + ".tmp-" + std::to_string(alive.pid()) + "-0";
  // The name this process itself would use, which must survive because this process is alive.
  const std::string ofThis = platform::tempNameFor(target);
  // A temporary file of the dead writer under a different base name in the same folder, which the
  // sweep must also remove.
  const std::string backupOfDead = t.path() + "/.motors-daily-2026-12-17.json.tmp-" + std::to_string(dead.pid()) + "-1";
  for (const std::string& f : {ofDead, ofAlive, ofThis, backupOfDead}) writeTemp(f);
  // The kill happens before the sweep, so the dead pid no longer names a live process.
  dead.kill();

  p.sweepStaleTemps();
  // Only the value file and the temporary files of the two live processes remain; both files of
  // the dead writer are gone.
  std::vector<std::string> expected = {"motor_store_v1.val", fs::path(ofAlive).filename().string(),
                                       fs::path(ofThis).filename().string()};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(t.files(), expected);
  // The sweep does not touch the stored value.
  EXPECT_EQ(p.getString("motor_store_v1"), "{\"kept\":true}");
}

// Two handles on the same folder in one process (say the store's and the
// sync client's) writing the same key at once: a reader must only ever see
// one whole value, never a mix of both.
TEST(FilePrefs, ConcurrentWritersFromTwoHandlesNeverMixValues) {
  TempDir t;
  auto a = std::make_shared<FilePreferences>(t.path());
  auto b = std::make_shared<FilePreferences>(t.path());
  ASSERT_TRUE(a->open());
  ASSERT_TRUE(b->open());
  // The two values differ in both letter and length, so a mix of them can never equal either.
  const std::string va(200000, 'a');
  const std::string vb(150000, 'b');
  ASSERT_TRUE(a->setString("motor_store_v1", va));
  std::atomic<bool> stop{false};
  std::atomic<int> bad{0}, failedWrites{0};
  // Each writer makes 150 saves through its own handle and counts any that fail.
  auto writer = [&](std::shared_ptr<FilePreferences> p, const std::string& v) {
    for (int i = 0; i < 150; ++i)
      if (!p->setString("motor_store_v1", v)) ++failedWrites;
  };
  // The reader spins until both writers finish; a missing value or anything other than va or vb
  // counts as bad.
  std::thread reader([&] {
    while (!stop) {
      auto got = a->getString("motor_store_v1");
      // A read that finds the key missing while a value is being replaced counts as a failure too.
      if (!got || (*got != va && *got != vb)) ++bad;
    }
  });
  std::thread wa(writer, a, va), wb(writer, b, vb);
  wa.join();
  wb.join();
  // stop is set only after both writers have joined, so the reader watches the whole contest.
  stop = true;
  reader.join();
  EXPECT_EQ(bad.load(), 0);
  EXPECT_EQ(failedWrites.load(), 0);
  auto last = a->getString("motor_store_v1");
  ASSERT_TRUE(last);
  EXPECT_TRUE(*last == va || *last == vb);
  // However the saves interleaved, no temporary files are left behind.
  EXPECT_EQ(t.files(), (std::vector<std::string>{"motor_store_v1.val"}));
}

}  // namespace
}  // namespace motors
