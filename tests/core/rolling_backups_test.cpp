/*
 * Tests the rolling backups folder kept beside a shop store, where rolling::write puts daily and
 * before-reset copies, rolling::list returns them newest first, and rolling::readCounts counts a
 * backup's lists. Each test works in a temporary directory named after the process, and the text
 * written is the fixture store's exportBackup. Daily copies are held to rolling::kKeep by dropping
 * the oldest, while safety copies sit beside them uncounted. readCounts is tried on odd, wrong and
 * rewritten files, so its counts must always follow what the file holds now.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <vector>

#include "core/backup/rolling_backups.h"
#include "core/platform/files.h"
#include "core/platform/system.h"
#include "shop_fixture.h"

namespace motors {
namespace {

namespace fs = std::filesystem;

class RollingBackupsTest : public ShopTest {
 protected:
  void SetUp() override {
    ShopTest::SetUp();
    // The process id keeps runs in parallel processes out of each other's directory, and
    // remove_all clears one that an earlier run left behind.
    dir = fs::temp_directory_path() / ("rolling-" + std::to_string(platform::currentProcessId()));
    fs::remove_all(dir);
    // Only the folder's path is derived here; nothing is created, so a test that needs the folder
    // present makes it itself.
    folder = rolling::folderFor(platform::fromPath(dir));
  }
  void TearDown() override {
    fs::remove_all(dir);
    ShopTest::TearDown();
  }

  static std::string readFile(const std::string& path) {
    // A missing or unreadable file reads as empty text, so a comparison fails rather than
    // throwing.
    return platform::readWholeFile(path).value_or("");
  }

  fs::path dir;
  std::string folder;
};

TEST_F(RollingBackupsTest, OneDailyBackupADayAndTheOldestBeyondThirtyGoes) {
  const LocalDateTime first = LocalDateTime::fromParts(2025, 1, 1, 9, 0);
  std::string error;
  // Thirty-one days are written, so the first of January is the one copy expected to be pushed
  // out.
  for (int day = 0; day < 31; ++day) {
    const LocalDateTime at = first.addDays(day);
    EXPECT_FALSE(rolling::hasDaily(folder, at));
    ASSERT_TRUE(rolling::write(folder, rolling::Kind::Daily, at, s().exportBackup(), &error)) << error;
    // An hour after the write the date is unchanged, so hasDaily goes by the day and not by the
    // exact time.
    EXPECT_TRUE(rolling::hasDaily(folder, at.addMicros(3600LL * 1000000)));  // later that day: done
  }
  const auto entries = rolling::list(folder);
  ASSERT_EQ(entries.size(), rolling::kKeep);
  EXPECT_EQ(entries.front().name, "motors-daily-2025-01-31.json");
  EXPECT_EQ(entries.back().name, "motors-daily-2025-01-02.json");  // the 31st oldest, Jan 1, is gone
  EXPECT_FALSE(rolling::hasDaily(folder, first));

  // Safety copies are kept apart: they never push a daily backup out.
  for (int i = 0; i < 3; ++i) {
    // A second between safety copies gives three distinct times on the same day.
    ASSERT_TRUE(rolling::write(folder, rolling::Kind::BeforeReset, first.addDays(40).addMicros(i * 1000000LL),
                               "{}", &error));
  }
  // The safety copies come on top of the kKeep daily ones.
  EXPECT_EQ(rolling::list(folder).size(), rolling::kKeep + 3);
}

TEST_F(RollingBackupsTest, ASafetyCopyBeforeAResetRestoresTheDataAsItWas) {
  Vehicle v;
  v.make = "Honda";
  v.model = "City";
  s().addVehicle(v);
  const std::string before = s().toJson();
  const LocalDateTime now = LocalDateTime::now();
  std::string error;
  ASSERT_TRUE(rolling::write(folder, rolling::Kind::BeforeReset, now, s().exportBackup(), &error)) << error;
  s().resetAll();
  ASSERT_NE(s().toJson(), before);

  const auto entries = rolling::list(folder);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].kind, rolling::Kind::BeforeReset);
  // Only the hour, minute and second are compared: the listed time is checked to the second and no
  // finer.
  EXPECT_EQ(entries[0].at.hour(), now.hour());
  EXPECT_EQ(entries[0].at.minute(), now.minute());
  EXPECT_EQ(entries[0].at.second(), now.second());
  auto counts = rolling::readCounts(entries[0].path, &error);
  ASSERT_TRUE(counts) << error;
  EXPECT_EQ(counts->vehicles, 1u);

  // Restoring the safety copy's text must bring back exactly what the reset wiped.
  ASSERT_TRUE(s().restoreBackup(readFile(entries[0].path)).ok());
  EXPECT_EQ(s().toJson(), before);
}

TEST_F(RollingBackupsTest, AFolderThatCannotBeWrittenReportsAndLeavesTheRestAlone) {
  fs::create_directories(dir);
  // A plain file where the folder belongs makes creating the folder fail, and that file must come
  // through unchanged.
  std::ofstream(platform::toPath(folder)) << "a file where the folder should be";
  std::string error;
  EXPECT_FALSE(rolling::write(folder, rolling::Kind::Daily, LocalDateTime::now(), s().exportBackup(), &error));
  EXPECT_NE(error.find("could not make the backups folder"), std::string::npos) << error;
  EXPECT_TRUE(rolling::list(folder).empty());
  EXPECT_EQ(readFile(folder), "a file where the folder should be");
}

TEST_F(RollingBackupsTest, OtherFilesAndBadNamesAreNotBackups) {
  fs::create_directories(platform::toPath(folder));
  // None of these names is taken as a backup; the single entry listed below is the file written
  // next.
  for (const char* name : {"notes.txt", "motors-daily-2025-13-01.json", "motors-daily-2025-01-01.json.tmp",
                           "motors-before-reset-2025-01-01.json", "motors-daily-2025-01-01x.json"}) {
    std::ofstream(platform::toPath(folder) / name) << "{}";
  }
  // A well-named file is listed whatever it holds; only readCounts turns down its contents.
  std::ofstream(platform::toPath(folder) / "motors-daily-2025-01-02.json") << "not json";
  const auto entries = rolling::list(folder);
  ASSERT_EQ(entries.size(), 1u);
  std::string error;
  EXPECT_FALSE(rolling::readCounts(entries[0].path, &error));
  EXPECT_EQ(error, "not a motors backup");
  // Pruning leaves alone anything that list does not take as a backup.
  rolling::prune(folder);
  EXPECT_TRUE(fs::exists(platform::toPath(folder) / "notes.txt"));
}

TEST_F(RollingBackupsTest, CountsAreReadFromTheListsWithoutTakingAnythingElseForThem) {
  struct Case {
    const char* name;
    std::string text;
    std::optional<std::vector<size_t>> counts;  // vehicles, sales, jobs, parts, customers, expenses
  };
  // A 300 KB photo inside the vehicles list must not change what is counted.
  const std::string photo = std::string(300 * 1024, 'Q');
  // Customers are counted from the "cares" list, brackets inside a string count for nothing, a
  // list given as an object counts zero, and a repeated key gives its last list.
  const std::vector<Case> cases = {
      {"lists of every kind",
       R"({"app":"motors","format":1,"data":{"vehicles":[{"id":1,"photos":[")" + photo + R"("]},{"id":2}],)"
       R"("sales":[{}],"jobs":[{},{},{}],"parts":[],"cares":[{"notes":"[1,2]"}],"expenses":[{},{}]}})",
       std::vector<size_t>{2, 1, 3, 0, 1, 2}},
      {"members in another order, a list missing and one that is no list",
       R"({"data":{"jobs":{"a":[1]},"vehicles":[[],{}],"profile":{}},"exported_at":"x","app":"motors"})",
       std::vector<size_t>{2, 0, 0, 0, 0, 0}},
      {"the last of a repeated list", R"({"app":"motors","data":{"sales":[{}],"sales":[{},{}]}})",
       std::vector<size_t>{0, 2, 0, 0, 0, 0}},
      {"another app", R"({"app":"other","data":{"vehicles":[{}]}})", std::nullopt},
      {"data that is no object", R"({"app":"motors","data":[]})", std::nullopt},
      {"no data", R"({"app":"motors"})", std::nullopt},
      {"not JSON", "{\"app\":\"motors\",\"data\":{\"vehicles\":[{}", std::nullopt},
      {"empty", "", std::nullopt},
  };
  fs::create_directories(dir);
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = platform::fromPath(dir / ("case-" + std::to_string(n++) + ".json"));
    std::ofstream(platform::toPath(path), std::ios::binary) << c.text;
    std::string error;
    const auto counts = rolling::readCounts(path, &error);
    ASSERT_EQ(counts.has_value(), c.counts.has_value()) << error;
    if (!counts) {
      // Every rejected case gives the same message, whatever the fault.
      EXPECT_EQ(error, "not a motors backup");
      continue;
    }
    EXPECT_EQ((std::vector<size_t>{counts->vehicles, counts->sales, counts->jobs, counts->parts, counts->customers,
                                   counts->expenses}),
              *c.counts);
  }
}

TEST_F(RollingBackupsTest, AFileWrittenAgainIsCountedAgain) {
  fs::create_directories(dir);
  const std::string path = platform::fromPath(dir / "motors-daily-2025-01-01.json");
  std::ofstream(platform::toPath(path), std::ios::binary) << R"({"app":"motors","data":{"vehicles":[{},{}]}})";
  std::string error;
  ASSERT_EQ(rolling::readCounts(path, &error).value().vehicles, 2u);
  // Same size, another time: read again, not taken from what was known.
  std::ofstream(platform::toPath(path), std::ios::binary) << R"({"app":"motors","data":{"vehicles":[1,2,3]}})";
  // Pushing the modified time an hour on means the unchanged size alone cannot hide the rewrite.
  fs::last_write_time(platform::toPath(path), fs::last_write_time(platform::toPath(path)) + std::chrono::hours(1));
  ASSERT_EQ(rolling::readCounts(path, &error).value().vehicles, 3u);
  // This time the clock is left alone but the size differs, and the file must still be read again.
  std::ofstream(platform::toPath(path), std::ios::binary) << R"({"app":"motors","data":{"vehicles":[{},{},{},{}]}})";
  EXPECT_EQ(rolling::readCounts(path, &error).value().vehicles, 4u);
  // Damaged contents after a good read must fail, not give back the count read before.
  std::ofstream(platform::toPath(path), std::ios::binary) << "damaged";
  EXPECT_FALSE(rolling::readCounts(path, &error));
}

}  // namespace
}  // namespace motors
