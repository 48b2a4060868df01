// Input from outside the app (backups, the stored document, sync answers)
// that once got in and then did harm: nesting the website refuses, dates
// past the date type, repeated ids and uids, ids past the largest integer,
// cursors and uids the website never issues. Each is refused whole.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <limits>
#include <memory>
#include <string>

#include "core/json/json_value.h"
#include "core/json/read_rules.h"
#include "core/platform/system.h"
#include "core/prefs/memory_preferences.h"
#include "core/prefs/store_lock.h"
#include "core/store/motor_store.h"
#include "core/sync/sync_exchange.h"
#include "core/time/local_date_time.h"

namespace motors {
namespace {

// The largest int64_t, which is the last id a store can give. StoreIds expects the add after it to
// return 0 rather than wrap to a negative id.
constexpr int64_t kLargestId = std::numeric_limits<int64_t>::max();

// A JSON value nesting `levels` arrays deep around a number.
std::string nested(int levels) { return std::string(static_cast<size_t>(levels), '[') + "1" + std::string(static_cast<size_t>(levels), ']'); }

// Levels of nesting of a whole JSON text, counted as the website counts them.
int textDepth(const std::string& text) {
  // The text is measured with jsonDepth, which is the count that kMaxJsonDepth limits. Text that
  // fails to parse fails the calling test through EXPECT_TRUE, and the helper then returns -1
  // instead of a depth.
  JsonParseResult r = parseJson(text);
  EXPECT_TRUE(r.value) << r.error;
  return r.value ? jsonDepth(*r.value) : -1;
}

// A fresh MemoryPreferences is seeded with the document under kStoreKey before init, so init reads
// it as the stored document. Each call makes its own preferences, so stores built here share
// nothing.
std::unique_ptr<MotorStore> storeWith(const std::string& document) {
  auto prefs = std::make_shared<MemoryPreferences>();
  prefs->setString(kStoreKey, document);
  auto store = std::make_unique<MotorStore>();
  store->init(prefs);
  return store;
}

// Wraps a data object in the envelope that restoreBackup reads. The envelope is one more object
// level around data, and the depth arithmetic in the nesting tests counts it.
std::string backupOf(const std::string& data) { return R"({"app":"motors","format":1,"data":)" + data + "}"; }

// A vehicle whose one paper has a note nesting `levels` deep.
std::string vehicleWithDeepNote(int levels) {
  // Above the note's arrays sit the data object, vehicles, the vehicle, papers and the paper.
  // Inside backupOf's envelope that makes six containers, so the backup text nests six plus
  // `levels` deep.
  return R"({"vehicles":[{"id":1,"uid":"v1","make":"Tata","papers":[{"uid":"p1","item":"RC","note":)" +
         nested(levels) + "}]}]}";
}

// Parsing and reading are two stages. A parse failure and a refused answer both come back as
// nullopt, with the reason written to *error when a pointer is given, so tests can check a refusal
// without caring which stage refused.
std::optional<SyncAnswer> readAnswer(const std::string& text, std::string* error = nullptr) {
  JsonParseResult r = parseJson(text);
  if (!r.value) {
    if (error) *error = r.error;
    return std::nullopt;
  }
  return readSyncAnswer(std::move(*r.value), error);
}

// ---- nesting ----

TEST(JsonNesting, TheDeepestAcceptedIsWhatTheWebsiteTakes) {
  // The cases straddle the limit on both sides. The expected message names 64, so 63 and 64 must
  // parse while 65 and 200 must fail.
  for (int levels : {1, 63, 64, 65, 200}) {
    SCOPED_TRACE(levels);
    const bool fits = levels <= kMaxJsonDepth;
    JsonParseResult r = parseJson(nested(levels));
    EXPECT_EQ(r.value.has_value(), fits);
    if (!fits) {
      EXPECT_NE(r.error.find("nests deeper than 64 levels"), std::string::npos) << r.error;
    }
    // JsonDocumentReader gets the same total depth, spent as one wrapping object plus levels - 1
    // arrays. For levels 1 that is {"a":1}. Both parsers must therefore draw the line at the same
    // count.
    JsonDocumentReader reader;
    std::string error;
    EXPECT_EQ(reader.parse("{\"a\":" + nested(levels - 1) + "}", &error), fits) << error;
  }
}

TEST(JsonNesting, ABackupTooDeepForTheWebsiteIsRefusedAndTheStoreKept) {
  // A note 80 levels down restored once blocked every later sync.
  auto store = storeWith(R"({"vehicles":[{"id":1,"make":"Kept"}]})");
  // The store's text is taken before the restore, so the last check proves that a refused restore
  // changed nothing.
  const std::string before = store->toJson();
  // A note 80 arrays deep puts the whole backup text at 86 levels, past the limit.
  RestoreResult r = store->restoreBackup(backupOf(vehicleWithDeepNote(80)));
  EXPECT_EQ(r.kind, RestoreResult::Kind::FormatError);
  EXPECT_NE(r.message.find("nests deeper"), std::string::npos) << r.message;
  EXPECT_EQ(store->toJson(), before);
}

TEST(JsonNesting, WhatARestoreTakesCanBeSentExportedAndReadAgain) {
  // The note as deep as a backup can hold it: the backup text nests 64 levels.
  const int deepest = kMaxJsonDepth - 6;
  const std::string backup = backupOf(vehicleWithDeepNote(deepest));
  // The six containers above the note plus kMaxJsonDepth - 6 arrays make the text exactly the
  // limit. This assert pins that arithmetic, so a change to backupOf or to the vehicle shape shows
  // up here first.
  ASSERT_EQ(textDepth(backup), kMaxJsonDepth);
  auto store = storeWith("{}");
  ASSERT_TRUE(store->restoreBackup(backup).ok());

  SyncState state;
  WireCache cache;
  // prepareSync fills the sync state before buildSyncRequest builds the body from store, state and
  // cache. The check is that whatever a restore accepted still fits the limit once it is sent.
  prepareSync(*store, state, false);
  EXPECT_LE(textDepth(buildSyncRequest(*store, state, cache).body), kMaxJsonDepth);

  auto again = storeWith("{}");
  // The paper must survive an export into a second store unchanged. Reloading the stored document
  // must also report no problem, so every path a paper takes out of the store stays readable.
  EXPECT_TRUE(again->restoreBackup(store->exportBackup()).ok());
  EXPECT_EQ(again->vehicles()[0].papers, store->vehicles()[0].papers);
  auto reloaded = storeWith(store->toJson());
  EXPECT_TRUE(reloaded->problemText().empty()) << reloaded->problemText();
}

TEST(JsonNesting, ASyncAnswerPaperThatABackupCouldNotHoldIsRefused) {
  // A paper lies deeper in the store and a backup than in the answer: one
  // taken at the answer's limit would make the stored document unreadable.
  auto answerWithNote = [](int levels) {
    return R"({"records":{"paper":[{"uid":"p1","vehicle_uid":"v1","item":"RC","note":)" + nested(levels) +
           R"(}]},"cursor":"3"})";
  };
  const int fits = kMaxPaperDepth - 1;  // the paper object is one level itself
  std::string error;
  // fits + 1 is the first note depth past kMaxPaperDepth. The whole answer is refused, and the
  // message must name the nesting.
  EXPECT_FALSE(readAnswer(answerWithNote(fits + 1), &error));
  EXPECT_NE(error.find("nests too deeply"), std::string::npos) << error;

  auto answer = readAnswer(answerWithNote(fits), &error);
  ASSERT_TRUE(answer) << error;
  auto store = storeWith(R"({"vehicles":[{"id":1,"uid":"v1","make":"Tata"}]})");
  // The accepted paper is attached to vehicle v1 through its vehicle_uid. The export and reload
  // checks that follow are why an answer's paper limit is tighter than the backup's.
  applySyncRecords(*store, *answer);
  ASSERT_EQ(store->vehicles()[0].papers.size(), 1u);
  auto again = storeWith("{}");
  EXPECT_TRUE(again->restoreBackup(store->exportBackup()).ok());
  auto reloaded = storeWith(store->toJson());
  EXPECT_TRUE(reloaded->problemText().empty()) << reloaded->problemText();
}

// ---- dates ----

TEST(Dates, YearsTheDateTypeCannotHoldReadAsAbsent) {
  // Each case pairs a date text with the dateString it must read back as, or nullptr for absent.
  // Plus and minus 200000 both read back with sign and six digits, while one year past either end
  // reads as absent instead of wrapping.
  struct Case {
    const char* text;
    const char* readsAs;  // nullptr: absent
  } cases[] = {
      {"-999999-01-01", nullptr},  // once came back as +169109-02-06
      {"+999999-12-31", nullptr},
      {"+200001-01-01", nullptr},
      {"-200001-12-31T10:00:00", nullptr},
      {"+200000-01-01", "+200000-01-01"},
      {"-200000-01-01", "-200000-01-01"},
      {"+012024-03-05", "+012024-03-05"},
      {"2024-03-05", "2024-03-05"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const JsonValue v(c.text);
    auto d = asDate(&v);
    if (!c.readsAs) {
      // d is dereferenced only in the failure message, which gtest evaluates only when the
      // expectation fails, that is, when d does hold a value.
      EXPECT_FALSE(d) << d->dateString();
      continue;
    }
    ASSERT_TRUE(d);
    EXPECT_EQ(d->dateString(), c.readsAs);
  }
}

TEST(Dates, ABackupDateOutOfRangeRestoresAsNoDate) {
  auto store = storeWith("{}");
  ASSERT_TRUE(store
                  ->restoreBackup(backupOf(
                      R"({"vehicles":[{"id":1,"make":"Old","acq_date":"-999999-01-01","puc_expiry":"2025-03-01"}]})"))
                  .ok());
  // Only the out-of-range acq_date is dropped. The restore still succeeds, the vehicle's other
  // date keeps its value, and the export writes acq_date as null.
  EXPECT_FALSE(store->vehicles()[0].acqDate);
  ASSERT_TRUE(store->vehicles()[0].pucExpiry);
  EXPECT_EQ(store->vehicles()[0].pucExpiry->dateString(), "2025-03-01");
  EXPECT_NE(store->exportBackup().find(R"("acq_date":null)"), std::string::npos);
}

// ---- repeated ids and uids ----

TEST(BackupRestore, AListHoldingAnIdOrUidTwiceIsRefusedAndNamed) {
  // Each case is either refused with this exact message or restored. A record with no id counts as
  // id 0, so two id-less vehicles repeat, and a text id "7" equals the number 7.
  struct Case {
    const char* data;
    const char* message;  // nullptr: restores
  } cases[] = {
      {R"({"vehicles":[{"id":3,"make":"A"},{"id":4},{"id":3,"make":"B"}]})", R"(the list "vehicles" holds id 3 twice)"},
      {R"({"vehicles":[{"id":3},{"make":"no id"},{}]})", R"(the list "vehicles" holds id 0 twice)"},
      {R"({"vehicles":[{"id":1,"uid":"u"}],"sales":[{"id":1,"uid":"s1"},{"id":2,"uid":"s1"}]})",
       R"(the list "sales" holds uid "s1" twice)"},
      {R"({"reminders":[{"id":"7"},{"id":7}]})", R"(the list "reminders" holds id 7 twice)"},
      // Other lists may share ids and uids; empty uids are given on saving.
      {R"({"vehicles":[{"id":1,"uid":"x"}],"sales":[{"id":1,"uid":"x"}]})", nullptr},
      {R"({"payments":[{"id":1,"uid":""},{"id":2,"uid":""},{"id":3}]})", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.data);
    // Vehicle 9 is held before every restore, so a refusal can be checked to leave it and
    // everything else untouched.
    auto store = storeWith(R"({"vehicles":[{"id":9,"make":"Kept"}]})");
    const std::string before = store->toJson();
    RestoreResult r = store->restoreBackup(backupOf(c.data));
    if (!c.message) {
      EXPECT_TRUE(r.ok()) << r.message;
      continue;
    }
    EXPECT_EQ(r.kind, RestoreResult::Kind::FormatError);
    // The message is compared whole, so it must name both the list and the repeated id or uid.
    EXPECT_EQ(r.message, c.message);
    EXPECT_EQ(store->toJson(), before);
  }
}

// ---- sync answers ----

TEST(SyncAnswer, ACursorThatIsNotAWholeNumberRefusesTheAnswer) {
  // A cursor is taken only as a non-negative whole number within int64_t, written either as a JSON
  // integer or as a string of digits alone. 2.0 is refused although its value is whole, and so are
  // signs, spaces, NUL, empty text and this 10000-digit string.
  const std::string longText(10000, '7');
  struct Case {
    std::string cursor;                 // JSON text of "cursor"
    std::optional<std::string> taken;  // absent: refused
  } cases[] = {
      {"{}", std::nullopt},
      {"[]", std::nullopt},
      {"true", std::nullopt},
      {"-1", std::nullopt},
      {"1.5", std::nullopt},
      {"2.0", std::nullopt},
      {R"("")", std::nullopt},
      {R"("abc")", std::nullopt},
      {R"("-1")", std::nullopt},
      {R"(" 12")", std::nullopt},
      {R"("12\u0000")", std::nullopt},
      {"\"" + longText + "\"", std::nullopt},
      {R"("9999999999999999999")", std::nullopt},  // one more than fits
      {"9999999999999999999", std::nullopt},
      {R"("0")", "0"},
      {R"("42")", "42"},
      {"42", "42"},
      {R"("9223372036854775807")", "9223372036854775807"},
  };
  for (const auto& c : cases) {
    // The trace is cut to 40 characters so the 10000-character case does not flood the failure
    // output.
    SCOPED_TRACE(c.cursor.substr(0, 40));
    std::string error;
    // Every answer carries the same single vendor record, so only the cursor decides whether it is
    // refused.
    auto answer = readAnswer(R"({"records":{"vendor":[{"uid":"n1"}]},"cursor":)" + c.cursor + "}", &error);
    if (!c.taken) {
      EXPECT_FALSE(answer);
      continue;
    }
    ASSERT_TRUE(answer) << error;
    EXPECT_EQ(answer->cursor, c.taken);
  }
  // Without a cursor the one held stays.
  auto none = readAnswer(R"({"records":{},"cursor":null})");
  ASSERT_TRUE(none);
  // A null cursor leaves the answer valid with no cursor at all.
  EXPECT_FALSE(none->cursor);
}

TEST(SyncAnswer, UidsFromOutsideAreShortAndPlain) {
  // The accepted uids use letters, digits, ':', '_' and '-', up to 64 characters; 65 is refused. A
  // uid holding '/', '.', a quote, NUL, a space, a newline or a backslash is refused wherever it
  // sits: a record, a vehicle's photo_uids, a nested paper, or a deleted entry.
  const std::string longUid(100000, 'a');
  struct Case {
    std::string answer;
    bool taken;
  } cases[] = {
      {R"({"records":{"vendor":[{"uid":"0123456789abcdef"}]}})", true},
      {R"({"records":{"vendor":[{"uid":"shop7:vd1"}]}})", true},
      {R"({"records":{"vendor":[{"uid":"Web_Uid-9"}]}})", true},
      {R"({"records":{"vendor":[{"uid":")" + std::string(64, 'a') + R"("}]}})", true},
      {R"({"records":{"vendor":[{"uid":")" + std::string(65, 'a') + R"("}]}})", false},
      {R"({"records":{"vendor":[{"uid":")" + longUid + R"("}]}})", false},
      {R"({"records":{"vendor":[{"uid":"../x"}]}})", false},
      {R"({"records":{"vendor":[{"uid":"a\"b"}]}})", false},
      {R"({"records":{"vendor":[{"uid":"a\u0000b"}]}})", false},
      {R"({"records":{"vendor":[{"uid":"a b"}]}})", false},
      {R"({"records":{"paper":[{"uid":"p/1","vehicle_uid":"v1"}]}})", false},
      {R"({"records":{"photo":[{"uid":"ph\n1","vehicle_uid":"v1","url":"/x"}]}})", false},
      {R"({"records":{"vehicle":[{"uid":"v1","photo_uids":["ok1","../x"]}]}})", false},
      {R"({"records":{"vehicle":[{"uid":"v1","papers":[{"uid":"a\\b","item":"RC"}]}]}})", false},
      {R"({"records":{"vehicle":[{"uid":"v1","papers":[{"item":"RC"}]}]}})", true},
      {R"({"deleted":[{"kind":"sale","uid":"../../etc"}]})", false},
      {R"({"deleted":[{"kind":"sale","uid":"shop7:s1"}]})", true},
  };
  for (const auto& c : cases) {
    // The trace is cut to 100 characters because longUid alone is 100000.
    SCOPED_TRACE(c.answer.substr(0, 100));
    std::string error;
    EXPECT_EQ(readAnswer(c.answer, &error).has_value(), c.taken) << error;
  }
}

TEST(SyncAnswer, OneUidTwiceWithinAKindRefusesTheAnswer) {
  std::string error;
  // Two records of one kind with the same uid refuse the whole answer, whatever their other fields
  // hold.
  EXPECT_FALSE(readAnswer(R"({"records":{"vehicle":[{"uid":"v1","make":"A"},{"uid":"v1","make":"B"}]}})", &error));
  EXPECT_NE(error.find("repeats a uid"), std::string::npos) << error;
  EXPECT_FALSE(readAnswer(R"({"records":{"paper":[{"uid":"p1","vehicle_uid":"v1"},{"uid":"p1","vehicle_uid":"v2"}]}})"));
  // One uid in two kinds names two items.
  EXPECT_TRUE(readAnswer(R"({"records":{"vehicle":[{"uid":"x1"}],"sale":[{"uid":"x1"}]}})"));
}

// ---- ids past the largest integer ----

TEST(StoreIds, AnAddPastTheLargestIdIsRefusedNeverWrapped) {
  // Two adds after such a restore once shared the id -9223372036854775808.
  auto store = storeWith(R"({"vehicles":[{"id":9223372036854775807,"make":"Last"}],
      "sales":[{"id":9223372036854775807,"vehicle_id":1}],
      "partMoves":[{"id":9223372036854775806}],
      "parts":[{"id":1,"name":"Filter","stock":1}],
      "purchaseOrders":[{"id":1,"status":"sent"}],
      "poLines":[{"id":1,"po_id":1,"part_id":1,"qty":2},{"id":2,"po_id":1,"part_id":1,"qty":3}],
      "expenses":[{"id":9223372036854775806}]})");
  // The text is taken after the restore. Both refused adds and the refused receipt must leave it
  // exactly as it is.
  const std::string before = store->toJson();
  Vehicle v;
  v.make = "Next";
  // The vehicle list already holds the largest id. Each add returns id 0 to mean refused, and
  // doing it twice shows the refusal moves no counter.
  for (int round = 0; round < 2; ++round) EXPECT_EQ(store->addVehicle(v).id, 0);
  EXPECT_EQ(store->vehicles().size(), 1u);

  // Selling needs a sale id: the vehicle stays unsold.
  auto added = storeWith(R"({"vehicles":[{"id":5,"make":"In stock"}],"sales":[{"id":9223372036854775807}]})");
  // The sale list holds the largest id, so no sale id is left. sellVehicle returns false and the
  // vehicle keeps its status.
  EXPECT_FALSE(added->sellVehicle(5, Sale{}, 0));
  EXPECT_EQ(added->vehicles()[0].status, "available");

  // Receiving needs one movement id per line; only one is left.
  EXPECT_FALSE(store->receivePO(1));
  // The order has two lines but part moves leave only one id. The whole store text must match, so
  // not even the first line was received.
  EXPECT_EQ(store->toJson(), before);

  // The last id there is is still given.
  Expense e;
  // Expenses end one below the largest id, so the next add gets exactly kLargestId and the one
  // after returns 0. That leaves two expenses: the restored one and the new one.
  EXPECT_EQ(store->addExpense(e).id, kLargestId);
  EXPECT_EQ(store->addExpense(e).id, 0);
  EXPECT_EQ(store->expenses().size(), 2u);
}

TEST(StoreIds, ARecordFromTheWebsiteForAFullListWaitsForTheNextExchange) {
  auto store = storeWith(R"({"vendors":[{"id":9223372036854775807,"uid":"n0","name":"Last"}]})");
  auto answer = readAnswer(R"({"records":{"vendor":[{"uid":"n1","name":"New"},{"uid":"n0","name":"Renamed"}]}})");
  ASSERT_TRUE(answer);
  SyncState state;
  WireCache cache;
  // The vendor list already holds the largest id, so n1 cannot get one and is left out. n0's
  // rename needs no new id and applies.
  applySyncRecords(*store, *answer);
  finishSyncAnswer(*store, state, cache, *answer);
  ASSERT_EQ(store->vendors().size(), 1u);
  EXPECT_EQ(store->vendors()[0].name, "Renamed");  // an update needs no new id
  // prints are keyed kind:uid. finishSyncAnswer records n0, which the store holds, and not n1,
  // which it could not take.
  EXPECT_FALSE(state.prints.contains("vendor:n1"));
  EXPECT_TRUE(state.prints.contains("vendor:n0"));
}

// ---- the store's lock ----

TEST(StoreLock, ASecondHolderWaitsThenLearnsWhoHoldsIt) {
  // The folder name includes the process id, so separate test processes never share a lock.
  const std::string dir = ::testing::TempDir() + "store-lock-" + std::to_string(platform::currentProcessId());
  std::filesystem::create_directories(dir);
  // A zero wait means acquire succeeds at once or fails at once.
  auto app = StoreLock::acquire(dir, "app", std::chrono::milliseconds(0));
  ASSERT_TRUE(app);
  std::string heldBy;
  const auto start = std::chrono::steady_clock::now();
  // A second holder with another name waits the full 200 ms before failing, and reports the
  // current holder's name through heldBy.
  EXPECT_FALSE(StoreLock::acquire(dir, "motorsctl", std::chrono::milliseconds(200), &heldBy));
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(200));
  EXPECT_EQ(heldBy, "app");
  // Destroying the first holder releases the lock, so the tool then gets it without waiting.
  app.reset();
  auto tool = StoreLock::acquire(dir, "motorsctl", std::chrono::milliseconds(0));
  EXPECT_TRUE(tool);
  std::string error;
  // A lock in a folder that does not exist fails, and the error names the store.lock file.
  EXPECT_FALSE(StoreLock::acquire(dir + "/missing/folder", "app", std::chrono::milliseconds(0), nullptr, &error));
  EXPECT_NE(error.find("store.lock"), std::string::npos) << error;
}

}  // namespace
}  // namespace motors
