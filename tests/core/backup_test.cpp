// Backup files: the envelope written on export, the name offered for it, and
// restores that either replace everything or change nothing.
#include <gtest/gtest.h>

#include "core/json/json_value.h"
#include "core/prefs/memory_preferences.h"
#include "core/store/motor_store.h"

namespace motors {
namespace {

using Kind = RestoreResult::Kind;

// Parses text and adds a test failure showing the parser's error when it does not parse, then
// returns a default JsonValue so the caller can go on with its own checks.
JsonValue parsed(std::string_view text) {
  JsonParseResult r = parseJson(text);
  EXPECT_TRUE(r.value.has_value()) << r.error;
  return r.value ? *r.value : JsonValue();
}

// Each test starts with a store whose clock reads 31 Jan 2025 10:00 and whose profile is already
// written to in-memory preferences; notified counts listener calls and hooked counts onLocalChange
// calls, which the restore tests tell apart.
class Backup : public ::testing::Test {
 protected:
  void SetUp() override {
    LocalDateTime::setClock([] { return LocalDateTime::fromParts(2025, 1, 31, 10, 0); });
    prefs = std::make_shared<MemoryPreferences>();
    store.init(prefs);
    store.saveProfile("Varlo Motors", std::nullopt, std::nullopt, std::nullopt, "bG9nbw==");
    ASSERT_TRUE(store.flush());
    // Both counters are attached after the profile save and flush, so the setup's own change is
    // counted in neither.
    store.addListener([this] { ++notified; });
    store.onLocalChange = [this] { ++hooked; };
  }
  void TearDown() override { LocalDateTime::setClock({}); }

  std::string stored() const { return prefs->getString(kStoreKey).value_or("<none>"); }

  std::shared_ptr<MemoryPreferences> prefs;
  MotorStore store;
  int notified = 0;
  int hooked = 0;
};

TEST_F(Backup, ExportWrapsTheDocumentInTheEnvelope) {
  std::string text = store.exportBackup();
  // The envelope text is fixed: app, an integer format of 1, exported_at from the clock with
  // milliseconds, then the store's own JSON as data.
  EXPECT_EQ(text, R"({"app":"motors","format":1,"exported_at":"2025-01-31T10:00:00.000","data":)" + store.toJson() +
                      "}");
  JsonValue v = parsed(text);
  std::vector<std::string> keys;
  for (const auto& m : v.asObject()) keys.push_back(m.first);
  // Reading the keys back from the parsed object also holds the envelope to this member order.
  EXPECT_EQ(keys, (std::vector<std::string>{"app", "format", "exported_at", "data"}));
  EXPECT_TRUE(v.find("format")->isInt());
  // Exporting is not a change.
  EXPECT_EQ(notified, 0);
  EXPECT_EQ(hooked, 0);
}

TEST_F(Backup, ExportNeitherSavesNorGivesUids) {
  // A document with an empty uid goes straight into preferences and a second store loads it; the
  // write count is taken after init, so only the export could raise it.
  prefs->setString(kStoreKey, R"({"vehicles":[{"id":1,"uid":""}]})");
  MotorStore s;
  s.init(prefs);
  int writes = prefs->writeCount();
  std::string text = s.exportBackup();
  EXPECT_EQ(prefs->writeCount(), writes);
  JsonValue v = parsed(text);
  // The empty uid is exported as it is, and the loading store did not fill it in either.
  EXPECT_EQ(v.find("data")->find("vehicles")->asArray()[0].find("uid")->asString(), "");
  EXPECT_EQ(s.vehicles()[0].uid, "");
}

TEST_F(Backup, FileNameFollowsTheLocalTimeOfTheExport) {
  struct Case {
    LocalDateTime at;
    const char* name;
  };
  // Only the local date, hours and minutes are used; seconds and microseconds are dropped, not
  // rounded, so 09:05:59.999999 still gives 0905.
  const Case cases[] = {
      {LocalDateTime::fromParts(2025, 1, 7, 9, 5), "motors-backup-20250107-0905.json"},
      {LocalDateTime::fromParts(2025, 1, 7, 9, 5, 59, 999999), "motors-backup-20250107-0905.json"},
      {LocalDateTime::fromParts(2024, 12, 31, 23, 59), "motors-backup-20241231-2359.json"},
      {LocalDateTime::fromParts(2026, 10, 1, 0, 0), "motors-backup-20261001-0000.json"},
      {LocalDateTime::fromParts(2025, 6, 15, 13, 0), "motors-backup-20250615-1300.json"},
  };
  for (const auto& c : cases) EXPECT_EQ(MotorStore::backupFileName(c.at), c.name);
}

TEST_F(Backup, RefusedRestoresChangeNothing) {
  struct Case {
    const char* text;
    Kind kind;
    const char* message;  // nullptr: the decoder's own message
  };
  // The first four texts fail in the decoder itself (bad syntax, empty text, an unclosed object,
  // string bytes it rejects), so their message is the decoder's; the next nine lack app equal to
  // "motors" in exactly that case or an object under data; the last five have a good envelope but
  // a table, record, list or profile of a JSON type the store cannot read.
  const Case cases[] = {
      {"this is not json", Kind::FormatError, nullptr},
      {"", Kind::FormatError, nullptr},
      {R"({"app":"motors","data":{})", Kind::FormatError, nullptr},
      {"{\"app\":\"motors\",\"data\":{\"profile\":{\"shopName\":\"\xff\xfe\"}}}", Kind::FormatError, nullptr},
      {"[]", Kind::FormatError, "not a motors backup"},
      {"\"motors\"", Kind::FormatError, "not a motors backup"},
      {R"({"app":"garage","data":{}})", Kind::FormatError, "not a motors backup"},
      {R"({"app":"Motors","data":{}})", Kind::FormatError, "not a motors backup"},
      {R"({"data":{}})", Kind::FormatError, "not a motors backup"},
      {R"({"app":"motors"})", Kind::FormatError, "not a motors backup"},
      {R"({"app":"motors","data":null})", Kind::FormatError, "not a motors backup"},
      {R"({"app":"motors","data":[]})", Kind::FormatError, "not a motors backup"},
      {R"({"app":"motors","data":"{}"})", Kind::FormatError, "not a motors backup"},
      {R"({"app":"motors","data":{"vehicles":{}}})", Kind::FormatError, "backup file is damaged"},
      {R"({"app":"motors","data":{"vehicles":[{"id":1}],"sales":[1]}})", Kind::FormatError,
       "backup file is damaged"},
      {R"({"app":"motors","data":{"vehicles":[{"papers":["RC"]}]}})", Kind::FormatError, "backup file is damaged"},
      {R"({"app":"motors","data":{"vehicles":[{"photo_uids":"x"}]}})", Kind::FormatError,
       "backup file is damaged"},
      {R"({"app":"motors","data":{"reminders":[{"id":1}],"profile":"Varlo"}})", Kind::FormatError,
       "backup file is damaged"},
  };
  const std::string before = store.toJson();
  const std::string storedBefore = stored();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    RestoreResult r = store.restoreBackup(c.text);
    EXPECT_FALSE(r.ok());
    EXPECT_EQ(r.kind, c.kind);
    if (c.message) {
      EXPECT_EQ(r.message, c.message);
    } else {
      EXPECT_FALSE(r.message.empty());
      EXPECT_NE(r.message, "not a motors backup");
      EXPECT_NE(r.message, "backup file is damaged");
    }
    EXPECT_EQ(store.toJson(), before);
    // Flushing before reading storage means a write left pending by a refused restore would show
    // here.
    ASSERT_TRUE(store.flush());
    EXPECT_EQ(stored(), storedBefore);
  }
  EXPECT_EQ(notified, 0);
  EXPECT_EQ(hooked, 0);
}

// Restores succeed whatever the format number, export time, member order, the types of those
// members or extra members, as long as app and data are right.
TEST_F(Backup, OnlyAppAndDataAreExamined) {
  const char* texts[] = {
      R"({"app":"motors","format":2,"exported_at":"2030-01-01T00:00:00.000","data":{"vehicles":[{"id":7}]}})",
      R"({"data":{"vehicles":[{"id":7}]},"app":"motors"})",
      R"({"app":"motors","format":"one","exported_at":5,"data":{"vehicles":[{"id":7}]},"extra":[1]})",
  };
  for (const char* t : texts) {
    SCOPED_TRACE(t);
    RestoreResult r = store.restoreBackup(t);
    EXPECT_TRUE(r.ok()) << r.message;
    ASSERT_EQ(store.vehicles().size(), 1u);
    EXPECT_EQ(store.vehicles()[0].id, 7);
    // Each restore replaces the whole document rather than merging, so after all three texts the
    // store holds only vehicle 7.
    EXPECT_EQ(store.sales().size(), 0u);
  }
}

// An empty data object clears the profile too: the shop name and logo saved in SetUp are gone, and
// the empty shop name is still written as a member.
TEST_F(Backup, AnEmptyDataObjectRestoresAnEmptyStore) {
  RestoreResult r = store.restoreBackup(R"({"app":"motors","data":{}})");
  ASSERT_TRUE(r.ok()) << r.message;
  EXPECT_EQ(store.vehicles().size(), 0u);
  EXPECT_EQ(store.cares().size(), 0u);
  EXPECT_EQ(store.shopName(), "");
  EXPECT_EQ(store.shopLogo(), "");
  ASSERT_TRUE(store.flush());
  EXPECT_EQ(stored(), store.toJson());
  EXPECT_NE(stored().find(R"("shopName":"")"), std::string::npos);
}

// A restore saves at once, gives a 16-character uid to each record whose uid is empty or missing,
// gives the photo a photo uid, and notifies listeners once while leaving the local-change hook
// alone.
TEST_F(Backup, RestoreSavesGivesMissingUidsAndNotifiesWithoutTheHook) {
  RestoreResult r = store.restoreBackup(
      R"({"app":"motors","data":{"vehicles":[{"id":3,"uid":"","photos":["AA"]}],"sales":[{"id":1,"vehicle_id":3}],)"
      R"("profile":{"shopName":"Restored"}}})");
  ASSERT_TRUE(r.ok()) << r.message;
  EXPECT_EQ(notified, 1);
  EXPECT_EQ(hooked, 0);
  EXPECT_EQ(store.shopName(), "Restored");
  EXPECT_EQ(store.vehicles()[0].uid.size(), 16u);
  EXPECT_EQ(store.sales()[0].uid.size(), 16u);
  EXPECT_EQ(store.vehicles()[0].photoUids.size(), 1u);
  // The restore waited for its own write.
  EXPECT_EQ(stored(), store.toJson());
}

// When the write fails the restore reports StorageError, yet the store keeps the restored records
// and tells listeners; preferences still hold the previous text.
TEST_F(Backup, StorageErrorKeepsTheRestoredDataForThisSession) {
  const std::string storedBefore = stored();
  prefs->setFailWrites(true);
  RestoreResult r = store.restoreBackup(R"({"app":"motors","data":{"vehicles":[{"id":42,"uid":"u42"}]}})");
  EXPECT_EQ(r.kind, Kind::StorageError);
  EXPECT_EQ(r.message, "storage full: restored for this session only");
  ASSERT_EQ(store.vehicles().size(), 1u);
  EXPECT_EQ(store.vehicles()[0].id, 42);
  EXPECT_EQ(notified, 1);
  EXPECT_EQ(stored(), storedBefore);

  // Once there is room again, the next change writes the restored data.
  prefs->setFailWrites(false);
  // The profile save writes the whole document, so the vehicle restored while writes failed
  // reaches storage with its uid.
  store.saveProfile("Again");
  ASSERT_TRUE(store.flush());
  EXPECT_NE(stored().find("\"uid\":\"u42\""), std::string::npos);
}

TEST_F(Backup, ExportedFileRestoresToTheSameRecordsIdsUidsAndProfile) {
  // Give the demo shop some variety first: gaps in ids and odd texts.
  ASSERT_TRUE(store
                  .restoreBackup(R"({"app":"motors","data":{"vehicles":[{"id":9,"make":"Tata \"Nexon\"",)"
                                 R"("photos":["QUJD"],"papers":[{"item":"RC","status":"done","x":1}]},{"id":4}],)"
                                 R"("cares":[{"id":2,"remind_on":false}],"enquiries":[{"id":5,"qty":0}],)"
                                 R"("profile":{"shopName":"हिन्दी Motors","shopLogo":"bG9nbw=="}}})")
                  .ok());
  const std::string exported = store.exportBackup();
  const std::string document = store.toJson();

  auto otherPrefs = std::make_shared<MemoryPreferences>();
  MotorStore other;
  other.init(otherPrefs);
  RestoreResult r = other.restoreBackup(exported);
  ASSERT_TRUE(r.ok()) << r.message;
  // A fresh store restored from the export yields the identical document text, which it also saves
  // to its own preferences.
  EXPECT_EQ(other.toJson(), document);
  EXPECT_EQ(other.vehicles()[0].id, 9);
  EXPECT_EQ(other.vehicles()[0].uid, store.vehicles()[0].uid);
  EXPECT_EQ(other.vehicles()[0].papers, store.vehicles()[0].papers);
  EXPECT_EQ(other.shopName(), "हिन्दी Motors");
  EXPECT_EQ(other.shopLogo(), "bG9nbw==");
  // nextId is one above the highest id, not the count or the last listed: the vehicles are 9 then
  // 4, giving 10.
  EXPECT_EQ(MotorStore::nextId(other.vehicles()), 10);
  EXPECT_EQ(otherPrefs->getString(kStoreKey), document);
}

}  // namespace
}  // namespace motors
