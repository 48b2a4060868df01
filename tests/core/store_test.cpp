// The store core: identities, loading and saving the document, commits and
// their notifications, clearing and resetting, and unreadable documents.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <regex>
#include <set>

#include "core/json/json_value.h"
#include "core/json/json_writer.h"
#include "core/prefs/file_preferences.h"
#include "core/prefs/memory_preferences.h"
#include "core/store/motor_store.h"
#include "temp_folder.h"

namespace motors {
namespace {

namespace fs = std::filesystem;

// The stored document's lists in their order: a file format, so spelled out
// here rather than taken from the store.
const char* const kDocumentOrder[] = {"vehicles", "sales",    "parts",          "partMoves", "jobs",
                                      "jobParts", "appointments", "expenses",   "vendors",   "purchaseOrders",
                                      "poLines",  "enquiries",    "payments",   "cares",     "reminders"};

// Walks the lists of an uninitialised store in the store's own order. It relies on forEachList
// passing each list's key.
std::vector<std::string> listKeys() {
  std::vector<std::string> keys;
  MotorStore().forEachList([&keys](const char* key, const auto&) { keys.push_back(key); });
  return keys;
}

// The exact bytes of a store with no records and an empty profile: every list present and empty,
// and the five profile fields as empty strings.
const char* const kEmptyDocument =
    R"({"vehicles":[],"sales":[],"parts":[],"partMoves":[],"jobs":[],"jobParts":[],"appointments":[],)"
    R"("expenses":[],"vendors":[],"purchaseOrders":[],"poLines":[],"enquiries":[],"payments":[],"cares":[],)"
    R"("reminders":[],"profile":{"shopName":"","shopTagline":"","shopPhone":"","shopAddress":"","shopLogo":""}})";

// On a parse failure it records a non-fatal failure with the parser's error and returns an empty
// JsonValue, so the test goes on.
JsonValue parsed(std::string_view text) {
  JsonParseResult r = parseJson(text);
  EXPECT_TRUE(r.value.has_value()) << r.error;
  return r.value ? *r.value : JsonValue();
}

// Counts records across every list. The profile does not count.
size_t recordCount(const MotorStore& s) {
  size_t n = 0;
  s.forEachList([&n](const char*, const auto& list) { n += list.size(); });
  return n;
}

// The document made afresh from the records themselves, bypassing whatever
// texts the store keeps cached.
std::string freshDocument(const MotorStore& s) {
  // Starts as "{", so the size check adds a comma only before the second list and the ones after
  // it.
  std::string out = "{";
  auto list = [&out](const char* key, const auto& records) {
    if (out.size() > 1) out += ",";
    out += std::string("\"") + key + "\":[";
    bool first = true;
    for (const auto& r : records) {
      if (!first) out += ",";
      first = false;
      // Each record writes its own text, so this result does not depend on any text the store has
      // cached.
      out += r.toJson();
    }
    out += "]";
  };
  s.forEachList(list);
  // The writer adds the profile after the comma, with the five fields in the same order as
  // kEmptyDocument.
  JsonWriter w(out);
  out += ",";
  w.key("profile");
  w.beginObject();
  w.field("shopName", s.shopName());
  w.field("shopTagline", s.shopTagline());
  w.field("shopPhone", s.shopPhone());
  w.field("shopAddress", s.shopAddress());
  w.field("shopLogo", s.shopLogo());
  w.endObject();
  out += "}";
  return out;
}

// regex_match must match the whole string, so longer or shorter strings and capital letters fail.
bool isUid(const std::string& s) { return std::regex_match(s, std::regex("[0-9a-f]{16}")); }

// The document with every uid blanked, to compare shops whose uids were
// given by different saves.
std::string withoutUids(const std::string& document) {
  JsonValue v = parsed(document);
  // Held in a std::function so that the lambda can call itself. It blanks "uid" and "photo_uids"
  // at any depth, so paper uids are blanked as well, and it replaces a photo_uids array with "".
  std::function<void(JsonValue&)> blank = [&](JsonValue& x) {
    if (x.isArray()) {
      for (auto& e : x.asArray()) blank(e);
    } else if (x.isObject()) {
      for (auto& [k, e] : x.asObject()) {
        if (k == "uid" || k == "photo_uids") e = JsonValue("");
        else blank(e);
      }
    }
  };
  blank(v);
  // Writes the value out again, so both documents compared are in the same writer's form.
  return toJsonText(v);
}

class Store : public ::testing::Test {
 protected:
  void SetUp() override {
    // Every test sees the same fixed time. TearDown puts back the default clock by passing an
    // empty function.
    LocalDateTime::setClock([] { return LocalDateTime::fromParts(2025, 1, 31, 10, 0); });
    prefs = std::make_shared<MemoryPreferences>();
  }
  void TearDown() override { LocalDateTime::setClock({}); }

  // A store loaded from the given document text.
  std::unique_ptr<MotorStore> loadedFrom(const std::string& text) {
    // Overwrites the document in the fixture's shared preferences. Tests that loop replace prefs
    // first when they need a fresh set.
    prefs->setString(kStoreKey, text);
    auto s = std::make_unique<MotorStore>();
    s->init(prefs);
    return s;
  }
  std::string stored() const { return prefs->getString(kStoreKey).value_or("<none>"); }

  std::shared_ptr<MemoryPreferences> prefs;
};

// ---- identities ----

TEST_F(Store, NextIdIsOneAboveTheLargestWhateverTheOrder) {
  struct Case {
    const char* vehicles;
    int64_t next;
  };
  // The cases cover order, duplicates (2,2 gives 3), negative ids only (gives 1, as if empty) and
  // an id given as the string "12", which counts as 12.
  const Case cases[] = {
      {"[]", 1},
      {R"([{"id":3},{"id":7}])", 8},
      {R"([{"id":7},{"id":3}])", 8},
      {R"([{"id":2},{"id":2}])", 3},
      {R"([{"id":-4}])", 1},
      {R"([{"id":"12"}])", 13},
  };
  for (const auto& c : cases) {
    auto s = loadedFrom(std::string(R"({"vehicles":)") + c.vehicles + "}");
    EXPECT_EQ(MotorStore::nextId(s->vehicles()), c.next) << c.vehicles;
    EXPECT_EQ(s->vehicles().nextId(), c.next) << c.vehicles;
    // The document has no sales, so their list starts at 1.
    EXPECT_EQ(MotorStore::nextId(s->sales()), 1);
  }
}

TEST_F(Store, NewUidIsSixteenLowercaseHexDigits) {
  // Thousands of bytes: a byte below 16 written without its leading zero
  // would show up as a short uid.
  std::set<std::string> seen;
  for (int i = 0; i < 4000; ++i) {
    std::string u = MotorStore::newUid();
    ASSERT_TRUE(isUid(u)) << u;
    seen.insert(u);
  }
  // Every one of the 4000 uids must differ from the others.
  EXPECT_EQ(seen.size(), 4000u);
}

TEST_F(Store, EnsureUidsFillsRecordsPapersAndPhotoUids) {
  // Vehicle 1 has two photos but no photo uids, and papers whose uid is missing, null, empty or
  // kept. Vehicle 2 has one photo and three uids. Vehicle 3 has no photos and one uid.
  std::string doc = R"({"vehicles":[)"
                    R"({"id":1,"uid":"keep-this-uid","photos":["A","B"],"photo_uids":[],"papers":[)"
                    R"({"item":"RC"},{"item":"Insurance","uid":null},{"item":"PUC","uid":""},)"
                    R"({"item":"Form 29","uid":"paper-kept"}]},)"
                    R"({"id":2,"uid":"","photos":["A"],"photo_uids":["u1","u2","u3"]},)"
                    R"({"id":3,"photos":[],"photo_uids":["x"]}])";
  const std::vector<std::string> keys = listKeys();
  // Starts at index 1, taking keys[0] to be vehicles, which is written out above. Every other list
  // gets one record with no uid and one with an empty uid.
  for (size_t i = 1; i < keys.size(); ++i) doc += ",\"" + keys[i] + "\":[{\"id\":1},{\"id\":2,\"uid\":\"\"}]";
  doc += "}";
  auto s = loadedFrom(doc);
  // With the 15 lists of kDocumentOrder this is 3 + 14*2 = 31 records.
  ASSERT_EQ(recordCount(*s), 3u + (keys.size() - 1) * 2);
  s->ensureUids();

  EXPECT_EQ(s->vehicles()[0].uid, "keep-this-uid");
  std::set<std::string> uids;
  JsonValue d = parsed(s->toJson());
  for (const std::string& key : keys) {
    for (const auto& r : d.find(key)->asArray()) {
      std::string uid = r.find("uid")->asString();
      EXPECT_FALSE(uid.empty()) << key;
      uids.insert(uid);
    }
  }
  // As many distinct uids as records, so no two records share a uid, in the same list or across
  // lists.
  EXPECT_EQ(uids.size(), 3u + (keys.size() - 1) * 2);

  const Vehicle& v1 = s->vehicles()[0];
  ASSERT_EQ(v1.papers.size(), 4u);
  // Null, empty and missing paper uids are all replaced with fresh ones. Only the non-empty uid is
  // kept.
  for (const auto& p : v1.papers) EXPECT_TRUE(isUid(paperText(p, "uid")) || paperText(p, "uid") == "paper-kept");
  EXPECT_EQ(paperText(v1.papers[3], "uid"), "paper-kept");
  EXPECT_EQ(paperText(v1.papers[0], "item"), "RC");
  // Photo uids are made up to the photo count: two photos give two distinct uids.
  ASSERT_EQ(v1.photoUids.size(), 2u);
  EXPECT_NE(v1.photoUids[0], v1.photoUids[1]);
  // Surplus photo uids go from the end.
  EXPECT_EQ(s->vehicles()[1].photoUids, (std::vector<std::string>{"u1"}));
  // No photos means no photo uids, so the surplus "x" is dropped.
  EXPECT_TRUE(s->vehicles()[2].photoUids.empty());

  // A second pass changes nothing.
  std::string once = s->toJson();
  s->ensureUids();
  EXPECT_EQ(s->toJson(), once);
}

TEST_F(Store, EverySaveGivesUidsAndWritesWhatIsInMemory) {
  // Sales come before vehicles in the text. The order of keys in a loaded document does not
  // matter.
  auto s = loadedFrom(R"({"sales":[{"id":1}],"vehicles":[{"id":4,"photos":["QQ"],"papers":[{"item":"RC"}]}]})");
  // Loading alone assigns nothing.
  EXPECT_EQ(s->sales()[0].uid, "");
  // The save after a commit gives uids to records, to papers and, one per photo, to photo uids.
  s->commitFromSync();
  ASSERT_TRUE(s->flush());
  EXPECT_TRUE(isUid(s->sales()[0].uid));
  EXPECT_TRUE(isUid(s->vehicles()[0].uid));
  EXPECT_TRUE(isUid(paperText(s->vehicles()[0].papers[0], "uid")));
  EXPECT_EQ(s->vehicles()[0].photoUids.size(), 1u);
  // What was written equals the in-memory document, new uids included.
  EXPECT_EQ(stored(), s->toJson());
}

// ---- loading and saving ----

TEST_F(Store, DocumentTextIsCompactInListOrderAndStable) {
  // "{}" loads as every list empty and an empty profile, and saves as exactly those bytes.
  auto s = loadedFrom("{}");
  EXPECT_EQ(s->toJson(), kEmptyDocument);
  s->commitFromSync();
  ASSERT_TRUE(s->flush());
  EXPECT_EQ(stored(), kEmptyDocument);

  // A saved document loads and saves to the very same bytes.
  MotorStore demo;
  auto demoPrefs = std::make_shared<MemoryPreferences>();
  demo.init(demoPrefs);
  ASSERT_TRUE(demo.flush());
  std::string saved = *demoPrefs->getString(kStoreKey);
  // Loading the saved text and saving again must give the same bytes.
  auto again = loadedFrom(saved);
  EXPECT_EQ(again->toJson(), saved);
  again->commitFromSync();
  ASSERT_TRUE(again->flush());
  EXPECT_EQ(stored(), saved);
  // Member names are taken in the order the parser gives them, and must match kDocumentOrder
  // followed by profile.
  std::vector<std::string> order;
  JsonValue savedDoc = parsed(saved);
  for (const auto& member : savedDoc.asObject()) order.push_back(member.first);
  std::vector<std::string> expected(std::begin(kDocumentOrder), std::end(kDocumentOrder));
  expected.push_back("profile");
  EXPECT_EQ(order, expected);
}

TEST_F(Store, MissingListsAndProfileLoadAsEmpty) {
  // Lists and profile fields that are absent load as empty without reporting a problem.
  auto s = loadedFrom(R"({"vehicles":[{"id":1,"uid":"a"}]})");
  EXPECT_TRUE(s->loaded());
  EXPECT_TRUE(s->problemText().empty());
  EXPECT_EQ(s->vehicles().size(), 1u);
  EXPECT_EQ(s->sales().size(), 0u);
  for (const std::string* f : {&s->shopName(), &s->shopTagline(), &s->shopPhone(), &s->shopAddress(), &s->shopLogo()})
    EXPECT_EQ(*f, "");

  // A null list is empty. The number 5 reads as "5", null reads as "", and the unknown "extra"
  // field is ignored without a problem.
  s = loadedFrom(R"({"sales":null,"profile":{"shopName":5,"shopTagline":null,"shopPhone":"+91 1","extra":"x"}})");
  EXPECT_TRUE(s->problemText().empty());
  EXPECT_EQ(s->shopName(), "5");
  EXPECT_EQ(s->shopTagline(), "");
  EXPECT_EQ(s->shopPhone(), "+91 1");
  EXPECT_EQ(s->shopLogo(), "");
}

TEST_F(Store, NoDocumentOrAnEmptyOneSeedsTheDemoAndSavesIt) {
  // Both no key at all and an empty text count as no document.
  for (bool emptyText : {false, true}) {
    SCOPED_TRACE(emptyText ? "empty text" : "no text");
    prefs = std::make_shared<MemoryPreferences>();
    if (emptyText) prefs->setString(kStoreKey, "");
    int notified = 0;
    MotorStore s;
    // Added before init, so it sees init's one notification.
    s.addListener([&] { ++notified; });
    EXPECT_FALSE(s.loaded());
    s.init(prefs);
    EXPECT_TRUE(s.loaded());
    EXPECT_EQ(notified, 1);
    EXPECT_EQ(s.vehicles().size(), 5u);
    EXPECT_EQ(s.shopName(), "Varlo Motors");
    // The seeded demo is written on flush, not kept only in memory.
    ASSERT_TRUE(s.flush());
    EXPECT_EQ(stored(), s.toJson());
  }
}

TEST_F(Store, SaveAndLoadThroughTheFolderStore) {
  TempFolder folder("motors-store-");
  const std::string& dir = folder.path();
  ASSERT_FALSE(dir.empty());
  std::string first;
  {
    auto filePrefs = std::make_shared<FilePreferences>(dir);
    ASSERT_TRUE(filePrefs->open());
    MotorStore a;
    a.init(filePrefs);
    // Quotes, a non-ASCII sign, a newline and a tab must survive the file round trip.
    a.saveProfile("Shop \"Q\" ₹", "line1\nline2", "+91 98", "Road\t5", "iVBORw0KGgo=");
    ASSERT_TRUE(a.flush());
    first = a.toJson();
    // The stored form is the same document marked as naming its photos' files.
    EXPECT_EQ(filePrefs->getString(kStoreKey), first.substr(0, first.size() - 1) + ",\"photoFiles\":1}");
  }
  // A new preferences object and store over the same folder must read back the same document.
  auto filePrefs = std::make_shared<FilePreferences>(dir);
  MotorStore b;
  b.init(filePrefs);
  EXPECT_TRUE(b.problemText().empty());
  EXPECT_EQ(b.toJson(), first);
  EXPECT_EQ(b.shopName(), "Shop \"Q\" ₹");
  EXPECT_EQ(b.shopTagline(), "line1\nline2");
  // A demo record's field comes back too, not only the profile.
  EXPECT_EQ(b.vehicles()[2].sourceName, "Meera (owner)");
}

TEST_F(Store, TheLastCommitIsOnDiskWhenTheStoreGoesAway) {
  {
    MotorStore s;
    s.init(prefs);
    // 200 commits and no flush. The store is destroyed at the closing brace.
    for (int i = 0; i < 200; ++i) s.saveProfile("Shop " + std::to_string(i));
  }
  MotorStore again;
  again.init(prefs);
  // Only "Shop 199" shows that destruction wrote the last commit.
  EXPECT_EQ(again.shopName(), "Shop 199");
}

TEST_F(Store, ManyQuickCommitsEndWithTheNewestDocumentStored) {
  MotorStore s;
  s.init(prefs);
  // i = 0 triggers both clearAll and resetAll. The final saveProfile at i = 299 is followed by
  // neither (299 % 50 = 49, 299 % 70 = 19), so "Shop 299" must be stored.
  for (int i = 0; i < 300; ++i) {
    s.saveProfile("Shop " + std::to_string(i));
    if (i % 50 == 0) s.clearAll();
    if (i % 70 == 0) s.resetAll();
  }
  ASSERT_TRUE(s.flush());
  EXPECT_EQ(stored(), s.toJson());
  EXPECT_NE(stored().find("\"shopName\":\"Shop 299\""), std::string::npos);
}

// A shop with many records of uneven shapes: papers with and without extra
// keys, missing uids, surplus photo uids, duplicate keys.
std::string unevenShop(int vehicles, int sales) {
  // Odd vehicles repeat "make" (A then B), and have one photo with two photo uids. Every third
  // vehicle lacks a uid. Vehicles with i % 4 == 0 have a paper with a nested extra key and a paper
  // without a uid.
  std::string doc = "{\"vehicles\":[";
  for (int i = 1; i <= vehicles; ++i) {
    if (i > 1) doc += ",";
    doc += "{\"id\":" + std::to_string(i);
    if (i % 3) doc += ",\"uid\":\"v" + std::to_string(i) + "\"";
    if (i % 2) doc += ",\"make\":\"A\",\"make\":\"B\",\"photos\":[\"QQ\"],\"photo_uids\":[\"p1\",\"p2\"]";
    if (i % 4 == 0) doc += ",\"papers\":[{\"item\":\"RC\",\"status\":\"done\",\"x\":[1,{\"y\":2}]},{\"item\":\"NOC\"}]";
    if (i % 4 == 1) doc += ",\"papers\":[{\"uid\":\"keep\",\"item\":\"RC\"}]";
    doc += "}";
  }
  doc += "],\"sales\":[";
  for (int i = 1; i <= sales; ++i) {
    if (i > 1) doc += ",";
    // vehicle_id is i % 7, so some sales point at 0. Every fifth sale lacks both uid and notes.
    doc += "{\"id\":" + std::to_string(i) + ",\"vehicle_id\":" + std::to_string(i % 7);
    if (i % 5) doc += ",\"uid\":\"s" + std::to_string(i) + "\",\"notes\":\"n\\n" + std::to_string(i) + "\"";
    doc += "}";
  }
  doc += "],\"cares\":[{\"id\":1,\"remind_on\":null},{\"id\":2,\"remind_on\":\"0\"}],";
  doc += "\"profile\":{\"shopName\":\"Uneven\",\"shopLogo\":\"bG9nbw==\"}}";
  return doc;
}

TEST_F(Store, EveryWayOfLoadingReadsTheSameShop) {
  const std::string doc = unevenShop(40, 600);
  auto plain = loadedFrom(doc);
  EXPECT_TRUE(plain->problemText().empty()) << plain->problemText();
  ASSERT_EQ(plain->vehicles().size(), 40u);
  // The repeated key takes its last value: vehicle 1 (odd) reads "B".
  EXPECT_EQ(plain->vehicles()[0].make, "B");
  EXPECT_EQ(plain->vehicles()[3].papers.size(), 2u);
  // Vehicle 8's second paper is {"item":"NOC"} and has no "x", so the text is empty.
  EXPECT_EQ(paperText(plain->vehicles()[7].papers[1], "x"), "");
  // The cached texts must equal the records' own texts.
  EXPECT_EQ(plain->toJson(), freshDocument(*plain));

  MotorStore encoded;
  encoded.finishInit(prefs, MotorStore::readDocument(prefs, true));
  EXPECT_EQ(encoded.toJson(), plain->toJson());

  MotorStore restored;
  restored.init(std::make_shared<MemoryPreferences>());
  // A backup wraps the document under "data" next to "app":"motors".
  ASSERT_TRUE(restored.restoreBackup("{\"app\":\"motors\",\"data\":" + doc + "}").ok());
  // The restore saved, which gave the uids; do the same for the others.
  plain->ensureUids();
  encoded.ensureUids();
  // Uids are blanked because each save gives its own random ones.
  EXPECT_EQ(withoutUids(restored.toJson()), withoutUids(plain->toJson()));
  EXPECT_EQ(withoutUids(encoded.toJson()), withoutUids(plain->toJson()));
}

TEST_F(Store, SavedTextFollowsEveryChangeOfALoadedShop) {
  for (bool encodeAll : {false, true}) {
    SCOPED_TRACE(encodeAll ? "texts encoded at load" : "texts encoded on save");
    prefs = std::make_shared<MemoryPreferences>();
    // 300 vehicles and 700 sales, so many record texts are cached at load.
    prefs->setString(kStoreKey, unevenShop(300, 700));
    MotorStore s;
    s.finishInit(prefs, MotorStore::readDocument(prefs, encodeAll));
    // The first save gives uids to records whose texts were cached at load.
    s.commitFromSync();
    ASSERT_TRUE(s.flush());
    EXPECT_EQ(stored(), freshDocument(s));
    // After the first save, no record is left with an empty uid.
    EXPECT_EQ(stored().find("\"uid\":\"\""), std::string::npos);

    s.saveProfile("Renamed");
    ASSERT_TRUE(s.flush());
    // Each later change (profile, restore, reset, clear) is checked against a document built from
    // the records, so no cached text may lag behind.
    EXPECT_EQ(stored(), freshDocument(s));

    ASSERT_TRUE(s.restoreBackup("{\"app\":\"motors\",\"data\":" + unevenShop(5, 300) + "}").ok());
    EXPECT_EQ(stored(), freshDocument(s));
    s.resetAll();
    ASSERT_TRUE(s.flush());
    EXPECT_EQ(stored(), freshDocument(s));
    s.clearAll();
    ASSERT_TRUE(s.flush());
    EXPECT_EQ(stored(), kEmptyDocument);
  }
}

// ---- commits, hooks and listeners ----

TEST_F(Store, LocalCommitsCallTheHookAfterTheListenersAndSyncCommitsDoNot) {
  MotorStore s;
  s.init(prefs);
  std::vector<std::string> events;
  s.addListener([&] { events.push_back("listener:" + s.shopName()); });
  s.onLocalChange = [&] { events.push_back("hook"); };

  s.saveProfile("A");
  // Listeners run first and see the new name. The hook runs after them.
  EXPECT_EQ(events, (std::vector<std::string>{"listener:A", "hook"}));
  events.clear();
  s.commitFromSync();
  // A sync commit notifies listeners but does not call the hook.
  EXPECT_EQ(events, (std::vector<std::string>{"listener:A"}));
  events.clear();
  s.clearAll();
  // Listeners run after the state has changed: the name is already empty after clearAll, and
  // already the demo's name after resetAll.
  EXPECT_EQ(events, (std::vector<std::string>{"listener:", "hook"}));
  events.clear();
  s.resetAll();
  EXPECT_EQ(events, (std::vector<std::string>{"listener:Varlo Motors", "hook"}));
}

TEST_F(Store, ListenersCanComeAndGoWhileBeingNotified) {
  MotorStore s;
  s.init(prefs);
  int a = 0, b = 0, c = 0;
  int handleA = 0;
  // handleA is read by reference, so the lambda sees the handle assigned here. It removes itself
  // during its first call.
  handleA = s.addListener([&] {
    ++a;
    s.removeListener(handleA);  // once only
  });
  int handleB = s.addListener([&] {
    ++b;
    // Adds a listener on every call. Whether one added during a notification runs in the same
    // round is not fixed, hence the check of at least one.
    s.addListener([&] { ++c; });
  });
  s.commitFromSync();
  s.commitFromSync();
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 2);
  EXPECT_GE(c, 1);
  // Once removed, b is not called by later commits.
  s.removeListener(handleB);
  int before = b;
  s.commitFromSync();
  EXPECT_EQ(b, before);
}

TEST_F(Store, AFailedSaveKeepsTheDataAndTheNextCommitWritesIt) {
  MotorStore s;
  s.init(prefs);
  ASSERT_TRUE(s.flush());
  const std::string before = stored();
  int notified = 0, hooked = 0;
  s.addListener([&] { ++notified; });
  s.onLocalChange = [&] { ++hooked; };

  // Writes fail from here on. The change stays in memory, listeners and hook still run, and the
  // stored text stays as before.
  prefs->setFailWrites(true);
  s.saveProfile("Offline");
  EXPECT_FALSE(s.flush());
  EXPECT_EQ(s.shopName(), "Offline");
  EXPECT_EQ(notified, 1);
  EXPECT_EQ(hooked, 1);
  EXPECT_EQ(stored(), before);

  prefs->setFailWrites(false);
  // Writes work again. The next commit writes the data that was kept, "Offline" included.
  s.commitFromSync();
  ASSERT_TRUE(s.flush());
  EXPECT_EQ(stored(), s.toJson());
  EXPECT_NE(stored().find("\"shopName\":\"Offline\""), std::string::npos);
}

// Before init, commits still notify listeners (twice here), but flush fails and nothing counts as
// loaded.
TEST_F(Store, CommitsBeforeInitAreHarmless) {
  MotorStore s;
  int notified = 0;
  s.addListener([&] { ++notified; });
  s.saveProfile("Early");
  s.clearAll();
  EXPECT_FALSE(s.flush());
  EXPECT_FALSE(s.loaded());
  EXPECT_EQ(notified, 2);
  // The empty document, as kEmptyDocument, is what an uninitialised store writes out.
  EXPECT_EQ(s.toJson(), kEmptyDocument);
}

// ---- clearing, resetting, profile, lookups ----

TEST_F(Store, ClearAllEmptiesEverythingAndSavesThat) {
  MotorStore s;
  s.init(prefs);
  s.saveProfile("X", "T", "P", "A", "logo");
  // Clears the profile as well as the records, while the store stays loaded.
  s.clearAll();
  EXPECT_EQ(recordCount(s), 0u);
  EXPECT_EQ(s.shopName(), "");
  EXPECT_EQ(s.shopLogo(), "");
  EXPECT_TRUE(s.loaded());
  ASSERT_TRUE(s.flush());
  EXPECT_EQ(stored(), kEmptyDocument);
  // New records start again at id 1.
  EXPECT_EQ(MotorStore::nextId(s.vehicles()), 1);
}

TEST_F(Store, ResetAllGivesExactlyTheDemoShop) {
  MotorStore s;
  s.init(prefs);
  // resetAll after a clear gives the demo again: 5 vehicles, 2 cares and the demo name.
  s.clearAll();
  s.resetAll();
  EXPECT_EQ(s.vehicles().size(), 5u);
  EXPECT_EQ(s.cares().size(), 2u);
  EXPECT_EQ(s.shopName(), "Varlo Motors");
  ASSERT_TRUE(s.flush());
  EXPECT_EQ(stored(), s.toJson());
}

TEST_F(Store, SaveProfileReplacesOnlyTheFieldsGiven) {
  MotorStore s;
  s.init(prefs);
  s.saveProfile("Name", "Tagline", "Phone", "Address", "Logo");
  // Fields left out keep their values.
  s.saveProfile("Name 2");
  EXPECT_EQ(s.shopName(), "Name 2");
  EXPECT_EQ(s.shopTagline(), "Tagline");
  EXPECT_EQ(s.shopPhone(), "Phone");
  EXPECT_EQ(s.shopAddress(), "Address");
  EXPECT_EQ(s.shopLogo(), "Logo");

  // std::nullopt keeps a field, and "" clears it.
  s.saveProfile("Name 2", std::nullopt, "", std::nullopt, "");
  EXPECT_EQ(s.shopPhone(), "");
  EXPECT_EQ(s.shopLogo(), "");
  EXPECT_EQ(s.shopAddress(), "Address");
  ASSERT_TRUE(s.flush());
  // The profile is the document's last member, with its fields in a fixed order.
  const std::string tail =
      R"(,"profile":{"shopName":"Name 2","shopTagline":"Tagline","shopPhone":"","shopAddress":"Address","shopLogo":""}})";
  ASSERT_GE(stored().size(), tail.size());
  EXPECT_EQ(stored().substr(stored().size() - tail.size()), tail);
}

TEST_F(Store, VehicleByIdFindsTheFirstWithThatId) {
  // Id 9 appears twice; the first record, "Honda", is the one returned.
  auto s = loadedFrom(R"({"vehicles":[{"id":4,"make":"Tata"},{"id":9,"make":"Honda"},{"id":9,"make":"Bajaj"}]})");
  ASSERT_NE(s->vehicleById(9), nullptr);
  EXPECT_EQ(s->vehicleById(9)->make, "Honda");
  EXPECT_EQ(s->vehicleById(4)->make, "Tata");
  EXPECT_EQ(s->vehicleById(5), nullptr);
  EXPECT_EQ(s->vehicleById(0), nullptr);
}

// ---- an unreadable stored document ----

TEST_F(Store, AnUnreadableDocumentIsKeptAsideOnceAndTheStoreStartsEmpty) {
  // A saved demo document, so that half of it can serve as a truncated document.
  std::string demoText;
  {
    MotorStore demo;
    auto p = std::make_shared<MemoryPreferences>();
    demo.init(p);
    demo.flush();
    demoText = *p->getString(kStoreKey);
  }
  // These are broken JSON, a truncated document, non-object tops, a list that is not an array, and
  // records, photos, papers or a profile of the wrong kind. Each must give an empty store and a
  // problem.
  const std::string bad[] = {
      "{not json",
      demoText.substr(0, demoText.size() / 2),
      "[]",
      "\"text\"",
      R"({"vehicles":{}})",
      R"({"vehicles":[1]})",
      R"({"sales":[{"id":1},"x"]})",
      R"({"vehicles":[{"photos":"abc"}]})",
      R"({"vehicles":[{"papers":[5]}]})",
      R"({"profile":["Varlo"]})",
  };
  for (const auto& text : bad) {
    SCOPED_TRACE(text.substr(0, 60));
    prefs = std::make_shared<MemoryPreferences>();
    auto s = loadedFrom(text);
    EXPECT_TRUE(s->loaded());
    EXPECT_EQ(recordCount(*s), 0u);
    EXPECT_EQ(s->shopName(), "");
    EXPECT_FALSE(s->problemText().empty());
    ASSERT_FALSE(s->problemKey().empty());
    EXPECT_NE(s->problemKey(), kStoreKey);
    EXPECT_NE(s->problemText().find(s->problemKey()), std::string::npos);
    // The unreadable text is kept aside byte for byte under a different key, which the problem
    // text names.
    EXPECT_EQ(prefs->getString(s->problemKey()), text);
    // Nothing is written over it until something changes.
    ASSERT_TRUE(s->flush());
    EXPECT_EQ(stored(), text);

    // Starting again keeps one copy, not one per start.
    std::string key = s->problemKey();
    s.reset();
    MotorStore second;
    second.init(prefs);
    EXPECT_EQ(second.problemKey(), key);
    // The store key and one kept-aside copy, however many starts there are.
    EXPECT_EQ(prefs->keys().size(), 2u);

    // The first change saves the store as it is now; the copy stays.
    second.clearAll();
    ASSERT_TRUE(second.flush());
    EXPECT_EQ(stored(), kEmptyDocument);
    EXPECT_EQ(prefs->getString(key), text);
    MotorStore third;
    third.init(prefs);
    // Once the store key holds a good document, a new start reports no problem.
    EXPECT_TRUE(third.problemText().empty());
  }
}

// A store whose document is there (listed among the keys) but cannot be read
// back, as when its file belongs to another user or the read fails.
class UnreadableDocumentPrefs : public MemoryPreferences {
 public:
  // Both read paths return nothing for the store key while readable is false. Other keys, writes
  // and key listing pass through.
  std::optional<std::string> getString(const std::string& key) const override {
    if (key == kStoreKey && !readable) return std::nullopt;
    return MemoryPreferences::getString(key);
  }
  std::optional<PaddedText> getPaddedString(const std::string& key) const override {
    if (key == kStoreKey && !readable) return std::nullopt;
    return MemoryPreferences::getPaddedString(key);
  }
  bool readable = false;
};

TEST_F(Store, ADocumentThatCannotBeReadBackIsNotReplacedByTheDemo) {
  auto p = std::make_shared<UnreadableDocumentPrefs>();
  p->setString(kStoreKey, R"({"vehicles":[{"id":1,"uid":"mine"}],"profile":{"shopName":"Real shop"}})");
  MotorStore s;
  // The key exists but cannot be read. The store starts empty and reports a problem, and does not
  // seed the demo.
  s.init(p);
  EXPECT_TRUE(s.loaded());
  EXPECT_EQ(recordCount(s), 0u);
  EXPECT_NE(s.shopName(), "Varlo Motors");
  EXPECT_FALSE(s.problemText().empty());
  s.saveProfile("Changed");
  s.resetAll();
  s.flush();
  p->readable = true;
  // Neither the later changes nor resetAll overwrote the document that could not be read.
  EXPECT_EQ(p->getString(kStoreKey), R"({"vehicles":[{"id":1,"uid":"mine"}],"profile":{"shopName":"Real shop"}})");

  // Readable again at the next start: the shop is back.
  MotorStore next;
  next.init(p);
  EXPECT_TRUE(next.problemText().empty());
  // Once it can be read, the next start loads the real shop.
  EXPECT_EQ(next.shopName(), "Real shop");
}

TEST_F(Store, AnUnreadableDocumentThatCannotBeKeptAsideIsNeverOverwritten) {
  prefs->setString(kStoreKey, "{broken");
  // Writes fail during init, so the text cannot be kept aside and problemKey stays empty.
  prefs->setFailWrites(true);
  MotorStore s;
  s.init(prefs);
  prefs->setFailWrites(false);
  EXPECT_TRUE(s.loaded());
  EXPECT_EQ(recordCount(s), 0u);
  EXPECT_FALSE(s.problemText().empty());
  EXPECT_TRUE(s.problemKey().empty());
  s.saveProfile("New shop");
  s.resetAll();
  s.flush();
  // With no copy kept aside, later commits and flushes leave the broken text in place. No other
  // key was written.
  EXPECT_EQ(stored(), "{broken");
  EXPECT_EQ(prefs->keys(), (std::vector<std::string>{kStoreKey}));
}

}  // namespace
}  // namespace motors
