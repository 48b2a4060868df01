// The edit log: one entry per changed record with old and new values for
// every store operation, a chain that shows any edited byte, entries whose
// document never reached the disk dropped at the next open, and backups that
// carry the log.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "core/json/json_writer.h"
#include "core/log/edit_log.h"
#include "core/text/sha256.h"
#include "core/platform/files.h"
#include "core/prefs/file_preferences.h"
#include "core/prefs/memory_preferences.h"
#include "core/store/motor_store.h"
#include "child_process.h"
#include "temp_folder.h"

namespace motors {
namespace {

std::vector<LogEntry> readAll(const std::string& folder) {
  std::vector<LogEntry> out;
  for (const std::string& name : EditLog::filesIn(folder)) {
    std::string text = platform::readWholeFile(folder + "/" + name).value_or("");
    size_t from = 0;
    while (from < text.size()) {
      size_t nl = text.find('\n', from);
      if (nl == std::string::npos) nl = text.size();
      auto e = parseLogLine(std::string_view(text).substr(from, nl - from));
      EXPECT_TRUE(e) << "unreadable line in " << name;
      if (e) out.push_back(*e);
      from = nl + 1;
    }
  }
  return out;
}

const FieldChange* fieldOf(const LogEntry& e, const std::string& field) {
  for (const FieldChange& f : e.changes)
    if (f.field == field) return &f;
  return nullptr;
}

TEST(Sha256, KnownDigests) {
  EXPECT_EQ(sha256Hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(sha256Hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  // Two blocks, and a length that fills the first block's padding.
  // Two blocks: the padding does not fit after the 56 bytes.
  EXPECT_EQ(sha256Hex("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
            "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
  EXPECT_EQ(sha256Hex(std::string(1000000, 'a')), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
}

// A store over memory preferences with a log in a temporary folder, at a fixed clock.
class EditLogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    LocalDateTime::setClock([] { return LocalDateTime::fromParts(2026, 12, 17, 10, 30); });
    prefs = std::make_shared<MemoryPreferences>();
    prefs->setString(kStoreKey, "{}");
    start();
  }
  void TearDown() override {
    store.reset();
    LocalDateTime::setClock({});
  }
  void start() {
    store = std::make_unique<MotorStore>();
    store->init(prefs);
    log = std::make_shared<EditLog>(dir.path() + "/editlog", "counter-pc");
    ASSERT_TRUE(log->open());
    store->attachEditLog(log);
  }
  void restart() {
    ASSERT_TRUE(store->flush());
    store.reset();
    start();
  }
  // The entries written since the last call.
  std::vector<LogEntry> fresh() {
    EXPECT_TRUE(store->flush());
    auto all = readAll(dir.path() + "/editlog");
    std::vector<LogEntry> out(all.begin() + static_cast<std::ptrdiff_t>(std::min(seen, all.size())), all.end());
    seen = all.size();
    return out;
  }

  TempFolder dir;
  std::shared_ptr<MemoryPreferences> prefs;
  std::unique_ptr<MotorStore> store;
  std::shared_ptr<EditLog> log;
  size_t seen = 0;
};

Vehicle car(const char* make, double price) {
  Vehicle v;
  v.make = make;
  v.regNo = "KA01AB1234";
  v.askPrice = price;
  return v;
}

// Each operation leaves exactly one entry per record it changed, saying
// how, with the changed fields' old and new values.
TEST_F(EditLogTest, EveryOperationLeavesOneEntryPerChangedRecord) {
  struct Expected {
    std::string op, kind, field, oldJson, newJson;  // field "" = not checked
  };
  struct Case {
    const char* name;
    std::function<void(MotorStore&)> run;
    std::string via;
    std::vector<Expected> entries;  // in any order
  };
  const std::vector<Case> cases = {
      {"add a vehicle", [](MotorStore& s) { s.addVehicle(car("Maruti", 350000)); }, "",
       {{"add", "vehicles", "make", "", "\"Maruti\""}}},
      {"edit its price", [](MotorStore& s) {
         Vehicle v = s.vehicles()[0];
         v.askPrice = 340000;
         s.saveVehicle(v);
       }, "", {{"edit", "vehicles", "ask_price", "350000.0", "340000.0"}}},
      {"an edit that changes nothing", [](MotorStore& s) { s.saveVehicle(s.vehicles()[0]); }, "", {}},
      {"a photo, by size and hash", [](MotorStore& s) { s.addVehiclePhoto(1, std::string(3000, 'Q')); }, "",
       {{"edit", "vehicles", "", "", ""}}},
      {"sell it", [](MotorStore& s) {
         Sale sale;
         sale.buyerName = "Ravi";
         sale.buyerContact = "9876543210";
         sale.salePrice = 330000;
         s.sellVehicle(1, sale, 50000);
       }, "",
       {{"add", "sales", "sale_price", "", "330000.0"},
        {"add", "payments", "", "", ""},
        {"edit", "vehicles", "status", "\"available\"", "\"sold\""},
        {"add", "cares", "", "", ""}}},
      {"the shop's name", [](MotorStore& s) { s.saveProfile("Ravi Motors"); }, "",
       {{"edit", "profile", "shopName", "\"\"", "\"Ravi Motors\""}}},
      {"the logo, by size and hash", [](MotorStore& s) { s.saveProfile("Ravi Motors", {}, {}, {}, std::string(500, 'L')); },
       "", {{"edit", "profile", "shopLogo", "\"\"", ""}}},
      {"delete the vehicle with its sale and payment", [](MotorStore& s) { s.deleteVehicle(1); }, "",
       {{"delete", "vehicles", "make", "\"Maruti\"", ""}, {"delete", "sales", "", "", ""}, {"delete", "payments", "", "", ""}}},
      {"a part and a movement", [](MotorStore& s) {
         Part p;
         p.name = "Brake pad";
         p.stock = 4;
         s.addPart(p);
       }, "", {{"add", "parts", "name", "", "\"Brake pad\""}}},
      {"stock moved", [](MotorStore& s) { s.movePart(1, "receipt", 6, 250); }, "",
       {{"add", "partMoves", "", "", ""}, {"edit", "parts", "stock", "4.0", "10.0"}}},
      {"a removal undone", [](MotorStore& s) {
         Removal r = s.removePart(1);
         s.undoRemoval(r);
       }, "", {}},
      {"received from the website", [](MotorStore& s) {
         Vendor v;
         v.id = 7;
         v.uid = "ab12cd34ef560789";
         v.name = "Sharma Spares";
         s.syncPut(v, std::nullopt);
         s.commitFromSync();
       }, "sync", {{"add", "vendors", "name", "", "\"Sharma Spares\""}}},
      {"clear everything", [](MotorStore& s) { s.clearAll(); }, "clear",
       {{"delete", "parts", "", "", ""}, {"delete", "partMoves", "", "", ""}, {"delete", "cares", "", "", ""},
        {"delete", "vendors", "", "", ""}, {"edit", "profile", "shopName", "\"Ravi Motors\"", "\"\""}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.run(*store);
    std::vector<LogEntry> got = fresh();
    // The removal and its undo are two commits that cancel out record by
    // record: one delete, then one add of the same record.
    if (std::string(c.name) == "a removal undone") {
      ASSERT_EQ(got.size(), 2u);
      EXPECT_EQ(got[0].op, "delete");
      EXPECT_EQ(got[1].op, "add");
      EXPECT_EQ(got[0].uid, got[1].uid);
      EXPECT_NE(got[0].commit, got[1].commit);
      continue;
    }
    ASSERT_EQ(got.size(), c.entries.size());
    std::set<std::string> records;
    for (const LogEntry& e : got) {
      EXPECT_EQ(e.via, c.via);
      EXPECT_EQ(e.device, "counter-pc");
      EXPECT_EQ(e.at, "2026-12-17T10:30:00.000");
      EXPECT_EQ(e.commit, got[0].commit) << "one commit, one number";
      EXPECT_TRUE(records.insert(e.kind + "/" + e.uid).second) << "two entries for " << e.kind << " " << e.uid;
      EXPECT_FALSE(e.changes.empty());
      if (e.kind != "profile") {
        EXPECT_EQ(e.uid.size(), 16u);
      }
    }
    for (const Expected& x : c.entries) {
      auto it = std::find_if(got.begin(), got.end(), [&](const LogEntry& e) { return e.op == x.op && e.kind == x.kind; });
      ASSERT_NE(it, got.end()) << x.op << " " << x.kind;
      EXPECT_EQ(it->before.empty(), x.op == "add");
      EXPECT_EQ(it->after.empty(), x.op == "delete");
      if (x.field.empty()) continue;
      const FieldChange* f = fieldOf(*it, x.field);
      ASSERT_TRUE(f) << x.field;
      EXPECT_EQ(f->oldJson, x.oldJson);
      if (!x.newJson.empty() || x.op == "delete") {
        EXPECT_EQ(f->newJson, x.newJson);
      }
    }
  }
}

TEST_F(EditLogTest, PhotosAndTheLogoAreLoggedBySizeAndHashNeverTheirBytes) {
  store->addVehicle(car("Honda", 500000));
  const std::string photo(40000, 'P');
  store->addVehiclePhoto(1, photo);
  store->saveProfile("Shop", {}, {}, {}, std::string(20000, 'G'));
  ASSERT_TRUE(store->flush());
  for (const std::string& name : log->files()) {
    const std::string text = platform::readWholeFile(log->folder() + "/" + name).value_or("");
    EXPECT_EQ(text.find("PPPPPPPPPP"), std::string::npos);
    EXPECT_EQ(text.find("GGGGGGGGGG"), std::string::npos);
  }
  auto all = fresh();
  const LogEntry& photoEntry = all[1];
  const FieldChange* f = fieldOf(photoEntry, "photos");
  ASSERT_TRUE(f);
  EXPECT_EQ(f->oldJson, "[]");
  EXPECT_NE(f->newJson.find("\"size\":40000"), std::string::npos) << f->newJson;
  EXPECT_NE(f->newJson.find("\"hash\":\"" + textHash(photo) + "\""), std::string::npos) << f->newJson;
  const FieldChange* logo = fieldOf(all[2], "shopLogo");
  ASSERT_TRUE(logo);
  EXPECT_NE(logo->newJson.find("\"size\":20000"), std::string::npos);
}

TEST_F(EditLogTest, RestoreAndResetAreLoggedAsSuch) {
  store->addVehicle(car("Tata", 200000));
  const std::string backup = store->exportBackup();
  store->resetAll();
  auto reset = fresh();
  ASSERT_FALSE(reset.empty());
  for (const LogEntry& e : reset)
    if (e.commit == reset.back().commit) {
      EXPECT_EQ(e.via, "reset");
    }
  ASSERT_TRUE(store->restoreBackup(backup).ok());
  auto restored = fresh();
  ASSERT_FALSE(restored.empty());
  for (const LogEntry& e : restored) EXPECT_EQ(e.via, "restore");
  // The demo's records go, the Tata comes back.
  EXPECT_TRUE(std::any_of(restored.begin(), restored.end(),
                          [](const LogEntry& e) { return e.op == "add" && e.kind == "vehicles"; }));
  EXPECT_TRUE(EditLog::verify(log->folder()).ok);
}

TEST_F(EditLogTest, TheChainContinuesAcrossRestartsAndMonths) {
  store->addVehicle(car("Tata", 200000));
  restart();
  LocalDateTime::setClock([] { return LocalDateTime::fromParts(2027, 1, 2, 9, 0); });
  store->addVehicle(car("Mahindra", 600000));
  ASSERT_TRUE(store->flush());
  EXPECT_EQ(log->files(), (std::vector<std::string>{"editlog-2026-12.jsonl", "editlog-2027-01.jsonl"}));
  ChainReport r = EditLog::verify(log->folder());
  EXPECT_TRUE(r.ok) << r.problem;
  EXPECT_EQ(r.entries, 2u);
  auto all = readAll(log->folder());
  EXPECT_EQ(all[1].prev, all[0].hash);
  EXPECT_EQ(all[1].seq, 2u);
  EXPECT_GT(all[1].commit, all[0].commit);
}

// Any change to a written log shows at the next check, at the line where
// the chain first fails.
TEST_F(EditLogTest, AnyChangedByteBreaksTheChain) {
  for (int i = 0; i < 4; ++i) store->addVehicle(car("Maruti", 100000 + i));
  ASSERT_TRUE(store->flush());
  const std::string path = log->folder() + "/" + log->files().at(0);
  const std::string good = platform::readWholeFile(path).value();
  auto lineStart = [&](int n) {
    size_t at = 0;
    for (int k = 0; k < n; ++k) at = good.find('\n', at) + 1;
    return at;
  };
  struct Case {
    const char* name;
    std::function<std::string(std::string)> tamper;
    uint64_t brokenLine;
  };
  const std::vector<Case> cases = {
      {"one digit of a price", [&](std::string t) {
         const size_t at = t.find("100002");
         t[at + 5] = '9';
         return t;
       }, 3},
      {"one byte of a hash", [&](std::string t) {
         const size_t at = t.find("\"hash\":\"", lineStart(1)) + 8;
         t[at] = t[at] == 'a' ? 'b' : 'a';
         return t;
       }, 2},
      {"a line removed", [&](std::string t) { return t.erase(lineStart(1), lineStart(2) - lineStart(1)); }, 2},
      {"two lines swapped", [&](std::string t) {
         const std::string a = t.substr(lineStart(1), lineStart(2) - lineStart(1));
         const std::string b = t.substr(lineStart(2), lineStart(3) - lineStart(2));
         return t.replace(lineStart(1), a.size() + b.size(), b + a);
       }, 2},
      {"a line rewritten whole with a fresh hash", [&](std::string t) {
         // Whoever edits a line and hashes it again still breaks the link
         // from the line after it.
         const size_t s = lineStart(1), e = lineStart(2) - 1;
         std::string line = t.substr(s, e - s);
         const size_t at = line.find("100001");
         line[at] = '9';
         const size_t h = line.rfind(",\"hash\":\"");
         line = line.substr(0, h) + ",\"hash\":\"" + sha256Hex(line.substr(0, h)) + "\"}";
         return t.replace(s, e - s, line);
       }, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(platform::replaceDurably(path, path + ".tmp", {c.tamper(good)}));
    ChainReport r = EditLog::verify(log->folder());
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.line, c.brokenLine) << r.problem;
    EXPECT_EQ(r.file, "editlog-2026-12.jsonl");
  }
  ASSERT_TRUE(platform::replaceDurably(path, path + ".tmp", {good}));
  EXPECT_TRUE(EditLog::verify(log->folder()).ok);
}

// Preferences that refuse every write, as a full disk would.
class FullDisk : public MemoryPreferences {
 public:
  bool full = false;
  bool setStringParts(const std::string& key, const std::vector<std::string_view>& parts) override {
    return !full && MemoryPreferences::setStringParts(key, parts);
  }
};

// The log is written before the document: a change whose document never
// landed is dropped from the log at the next open, and a later commit that
// does land logs it again with the state before it.
TEST_F(EditLogTest, EntriesWhoseDocumentNeverLandedAreDroppedAtTheNextOpen) {
  auto disk = std::make_shared<FullDisk>();
  disk->setString(kStoreKey, "{}");
  prefs = disk;
  store.reset();
  start();
  store->addVehicle(car("Tata", 200000));
  ASSERT_TRUE(store->flush());
  disk->full = true;
  Vehicle v = store->vehicles()[0];
  v.askPrice = 1;
  store->saveVehicle(v);
  store->saveProfile("Never saved");
  EXPECT_FALSE(store->flush());
  EXPECT_EQ(readAll(log->folder()).size(), 3u) << "logged before the document's write";
  disk->full = false;
  store.reset();
  start();
  auto left = readAll(log->folder());
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(left[0].op, "add");
  EXPECT_FALSE(store->editLogMismatch());
  EXPECT_TRUE(EditLog::verify(log->folder()).ok);
  // The chain goes on from the entry kept.
  store->saveProfile("Landed");
  ASSERT_TRUE(store->flush());
  left = readAll(log->folder());
  ASSERT_EQ(left.size(), 2u);
  EXPECT_EQ(left[1].prev, left[0].hash);
  EXPECT_EQ(fieldOf(left[1], "shopName")->oldJson, "\"\"");
}

TEST_F(EditLogTest, ATornLastLineIsCutAtOpen) {
  store->addVehicle(car("Tata", 200000));
  restart();
  const std::string path = log->folder() + "/" + log->files().at(0);
  const std::string whole = platform::readWholeFile(path).value();
  ASSERT_TRUE(platform::appendDurably(path, "{\"seq\":2,\"prev\":\"00"));
  store.reset();
  start();
  EXPECT_EQ(platform::readWholeFile(path).value(), whole);
  store->addVehicle(car("Kia", 900000));
  ASSERT_TRUE(store->flush());
  EXPECT_TRUE(EditLog::verify(log->folder()).ok);
}

// A document that cannot be read says nothing about which entries landed:
// none is dropped, and an append under way is not taken for a changed line.
TEST_F(EditLogTest, AnUnreadableStoreAndAnAppendUnderWayLeaveTheLogAlone) {
  store->addVehicle(car("Tata", 200000));
  ASSERT_TRUE(store->flush());
  store.reset();
  prefs->setString(kStoreKey, "{not json");
  start();
  EXPECT_FALSE(store->problemText().empty());
  EXPECT_EQ(readAll(log->folder()).size(), 1u);
  const std::string path = log->folder() + "/" + log->files().at(0);
  ASSERT_TRUE(platform::appendDurably(path, "{\"seq\":2,\"prev\":\""));
  EXPECT_TRUE(EditLog::verify(log->folder()).ok);
}

TEST_F(EditLogTest, AStoreReplacedFromOutsideIsReportedNotRewritten) {
  store->addVehicle(car("Tata", 200000));
  ASSERT_TRUE(store->flush());
  store->saveProfile("Landed");
  ASSERT_TRUE(store->flush());
  store.reset();
  // Commits known to be on disk are never taken for ones that did not land.
  prefs->setString(kStoreKey, R"({"vehicles":[{"id":1,"uid":"ffffffffffffffff","make":"Other"}]})");
  start();
  EXPECT_TRUE(store->editLogMismatch());
  EXPECT_EQ(readAll(log->folder()).size(), 2u);
}

// Backups carry the log; a device with no log takes it over, one with its
// own keeps both; backups without a log restore as always.
TEST_F(EditLogTest, BackupsCarryTheLog) {
  store->addVehicle(car("Tata", 200000));
  store->saveProfile("Ravi Motors");
  const std::string backup = store->exportBackup();
  EXPECT_NE(backup.find(",\"editlog\":{\"editlog-2026-12.jsonl\":\""), std::string::npos);
  auto parsed = parseJson(backup);
  ASSERT_TRUE(parsed.value);
  EXPECT_EQ(parsed.value->asObject()[3].first, "data") << "the older members keep their places";

  // A new device: its log starts with the shop's history.
  TempFolder other;
  auto otherPrefs = std::make_shared<MemoryPreferences>();
  otherPrefs->setString(kStoreKey, "{}");
  MotorStore fresh;
  fresh.init(otherPrefs);
  auto otherLog = std::make_shared<EditLog>(other.path() + "/editlog", "phone");
  ASSERT_TRUE(otherLog->open());
  fresh.attachEditLog(otherLog);
  ASSERT_TRUE(fresh.restoreBackup(backup).ok());
  ASSERT_TRUE(fresh.flush());
  EXPECT_EQ(fresh.shopName(), "Ravi Motors");
  auto taken = readAll(otherLog->folder());
  // The backup's history, then this device's restore of it.
  ASSERT_EQ(taken.size(), 4u);
  EXPECT_EQ(taken[0].device, "counter-pc");
  EXPECT_EQ(taken[1].device, "counter-pc");
  EXPECT_EQ(taken[2].device, "phone");
  EXPECT_EQ(taken[2].via, "restore");
  EXPECT_EQ(taken[2].prev, taken[1].hash);
  EXPECT_TRUE(EditLog::verify(otherLog->folder()).ok);

  // A device with a log of its own keeps it, and the backup's beside it.
  store->addVehicle(car("Kia", 900000));
  ASSERT_TRUE(store->restoreBackup(backup).ok());
  ASSERT_TRUE(store->flush());
  EXPECT_TRUE(EditLog::verify(log->folder()).ok);
  bool aside = false;
  for (const std::string& name : platform::listFolder(log->folder()))
    if (name.rfind("from-backup-", 0) == 0) aside = !EditLog::filesIn(log->folder() + "/" + name).empty();
  EXPECT_TRUE(aside);

  // No log, or a log with a name that is not a month file's: restored all the same.
  for (const char* extra : {"", ",\"editlog\":{\"../../evil.val\":\"x\"}", ",\"editlog\":7"}) {
    SCOPED_TRACE(extra);
    const std::string text =
        std::string(R"({"app":"motors","format":1,"data":{"profile":{"shopName":"Plain"}})") + extra + "}";
    ASSERT_TRUE(store->restoreBackup(text).ok());
    EXPECT_EQ(store->shopName(), "Plain");
  }
  EXPECT_FALSE(platform::readWholeFile(dir.path() + "/evil.val"));
  EXPECT_TRUE(EditLog::verify(log->folder()).ok);
}

// ---- a writer killed at any moment ----

constexpr const char* kLogWriterFolder = "MOTORS_TEST_LOG_WRITER_FOLDER";

// Random commits until killed (or 1,000 of them): adds, edits and removals
// across several lists and the profile, most without waiting for the disk.
[[noreturn]] void commitUntilKilled(const std::string& dir) {
  auto prefs = std::make_shared<FilePreferences>(dir);
  MotorStore s;
  s.init(prefs);
  auto log = std::make_shared<EditLog>(editLogFolder(dir), "writer");
  if (!log->open()) std::_Exit(3);
  s.attachEditLog(log);
  std::mt19937 rng(static_cast<unsigned>(platform::currentProcessId()));
  for (int n = 1; n <= 1000; ++n) {
    const int pick = static_cast<int>(rng() % 8);
    if (pick == 0 || s.vehicles().empty()) {
      s.addVehicle(car("Car", n));
    } else if (pick == 1) {
      Vehicle v = s.vehicles()[rng() % s.vehicles().size()];
      v.askPrice = n;
      s.saveVehicle(v);
    } else if (pick == 2 && s.vehicles().size() > 3) {
      s.deleteVehicle(s.vehicles()[rng() % s.vehicles().size()].id);
    } else if (pick == 3 || s.parts().empty()) {
      Part p;
      p.name = "Part " + std::to_string(n);
      s.addPart(p);
    } else if (pick == 4) {
      s.movePart(s.parts()[rng() % s.parts().size()].id, "receipt", 1 + n % 5, 10);
    } else if (pick == 5) {
      s.removePart(s.parts()[rng() % s.parts().size()].id);
    } else if (pick == 6) {
      Expense e;
      e.amount = n;
      s.addExpense(e);
    } else {
      s.saveProfile("Shop " + std::to_string(n));
    }
    if (n % 25 == 0) s.flush();
  }
  s.flush();
  for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));
}

TEST(EditLogWriter, CommitsUntilKilled) {
  const auto dir = platform::envVar(kLogWriterFolder);
  if (!dir) GTEST_SKIP() << "the writer process of EditLogKill; runs only when it starts it";
  commitUntilKilled(*dir);
}

template <class T>
std::string recordHash(const T& r) {
  std::string s;
  JsonWriter w(s);
  r.writeJson(w);
  return textHash(s);
}

// After the kill the log and the store agree: replaying the log's entries
// gives every record the store holds, as it holds it, and no other.
void expectAgreement(const std::string& dir) {
  auto prefs = std::make_shared<FilePreferences>(dir);
  MotorStore s;
  s.init(prefs);
  ASSERT_EQ(s.problemText(), "");
  auto log = std::make_shared<EditLog>(editLogFolder(dir), "checker");
  ASSERT_TRUE(log->open());
  s.attachEditLog(log);
  EXPECT_FALSE(s.editLogMismatch());
  ChainReport chain = EditLog::verify(log->folder());
  ASSERT_TRUE(chain.ok) << chain.file << ":" << chain.line << " " << chain.problem;

  std::map<std::string, LogEntry> last;  // kind/uid -> its last entry
  std::string name;
  for (const LogEntry& e : readAll(log->folder())) {
    last[e.kind + "/" + e.uid] = e;
    if (e.kind == "profile")
      if (const FieldChange* f = fieldOf(e, "shopName")) name = f->newJson;
  }
  std::set<std::string> present;
  s.forEachList([&](const char* key, const auto& list) {
    for (const auto& r : list) {
      const std::string k = std::string(key) + "/" + r.uid;
      present.insert(k);
      auto it = last.find(k);
      ASSERT_NE(it, last.end()) << "unlogged: " << k;
      EXPECT_EQ(it->second.after, recordHash(r)) << "the log's last state of " << k << " is not the store's";
    }
  });
  for (const auto& [k, e] : last) {
    if (e.kind == "profile") continue;
    if (e.op == "delete") {
      EXPECT_FALSE(present.count(k)) << k;
    } else {
      EXPECT_TRUE(present.count(k)) << "logged but not in the store: " << k;
    }
  }
  std::string shown;
  appendQuoted(shown, s.shopName());
  if (!s.shopName().empty()) {
    EXPECT_EQ(name, shown);
  }
}

TEST(EditLogKill, KilledAtAnyMomentTheLogAndTheStoreAgree) {
  TempFolder dir("motors-editlog-kill-");
  ASSERT_FALSE(dir.path().empty());
  {
    FilePreferences seed(dir.path());
    ASSERT_TRUE(seed.open());
    ASSERT_TRUE(seed.setString(kStoreKey, "{}"));
  }
  for (int delayMs : {0, 2, 7, 15, 30, 55, 90, 140, 220, 400}) {
    SCOPED_TRACE("killed after " + std::to_string(delayMs) + " ms");
    const size_t before = EditLog::verify(editLogFolder(dir.path())).entries;
    ChildProcess writer([&] { commitUntilKilled(dir.path()); }, "EditLogWriter.CommitsUntilKilled",
                        kLogWriterFolder, dir.path());
    ASSERT_TRUE(writer.started());
    if (delayMs > 0) {
      // A new process can take seconds to start (under Wine): past the first
      // case, the delay counts from the writer's first logged commit.
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
      while (EditLog::verify(editLogFolder(dir.path())).entries <= before &&
             std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
    writer.kill();
    expectAgreement(dir.path());
    if (HasFatalFailure()) return;
  }
  // Something was written at all.
  EXPECT_GT(EditLog::verify(editLogFolder(dir.path())).entries, 10u);
}

}  // namespace
}  // namespace motors
