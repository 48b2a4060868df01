// What the store keeps so that a change costs what changed: look-ups by id
// on lists in any order, uids given to exactly the records that lack them,
// the sync comparison that looks again only where something moved, and the
// agenda's care dates read without copying every customer vehicle.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/care/agenda.h"
#include "core/care/care.h"
#include "core/prefs/memory_preferences.h"
#include "core/store/motor_store.h"
#include "core/sync/sync_exchange.h"

namespace motors {
namespace {

// Builds a store over its own new in-memory preferences holding the given text. Unlike the
// fixture, it does not check the load's problem text, so a document that fails to load shows up
// only in later expectations.
std::unique_ptr<MotorStore> storeFrom(const std::string& doc) {
  auto prefs = std::make_shared<MemoryPreferences>();
  prefs->setString(kStoreKey, doc);
  auto s = std::make_unique<MotorStore>();
  s->init(prefs);
  return s;
}

// The first vehicle with the id, found the slow way.
const Vehicle* scan(const MotorStore& s, int64_t id) {
  // A linear walk that returns the earliest match. With the list holding id 3 twice, the expected
  // answer for 3 is the first of the two records.
  for (const Vehicle& v : s.vehicles())
    if (v.id == id) return &v;
  return nullptr;
}

// Pointers are compared, so vehicleById must return the record inside the list itself. indexOf
// must agree with the scan on whether an id is present at all.
void expectLookupsMatchAScan(const MotorStore& s, const std::string& when) {
  // The range -3..14 covers the negative id -2, the duplicated 3, absent ids such as 0 and 6, and
  // ids above every largest id in the cases, including those the adds give.
  for (int64_t id = -3; id <= 14; ++id) {
    EXPECT_EQ(s.vehicleById(id), scan(s, id)) << when << ", id " << id;
    EXPECT_EQ(s.vehicles().indexOf(id).has_value(), scan(s, id) != nullptr) << when << ", id " << id;
  }
  // Starts at 0, so a list that is empty or holds only negative ids expects 1. For example [-2,4]
  // expects 5, and [] expects 1.
  int64_t largest = 0;
  for (const Vehicle& v : s.vehicles()) largest = std::max(largest, v.id);
  EXPECT_EQ(s.vehicles().nextId(), largest + 1) << when;
}

TEST(StoreIndex, LookUpsByIdFindTheFirstRecordWhateverTheOrderAndAfterChanges) {
  // The cases are ascending, descending, a duplicated id, a negative id and an empty list. The
  // index must answer the same way as the scan for each of them.
  const char* cases[] = {
      R"([{"id":1,"uid":"a"},{"id":2,"uid":"b"},{"id":5,"uid":"c"},{"id":9,"uid":"d"}])",
      R"([{"id":9,"uid":"a"},{"id":5,"uid":"b"},{"id":2,"uid":"c"}])",
      R"([{"id":3,"uid":"a"},{"id":3,"uid":"b"},{"id":1,"uid":"c"},{"id":7,"uid":"d"}])",
      R"([{"id":-2,"uid":"a"},{"id":4,"uid":"b"}])",
      R"([])",
  };
  for (const char* vehicles : cases) {
    SCOPED_TRACE(vehicles);
    auto s = storeFrom(std::string(R"({"vehicles":)") + vehicles + "}");
    expectLookupsMatchAScan(*s, "loaded");
    // The returned copy carries the id the store gave, which must then be found by lookup.
    Vehicle added = s->addVehicle(Vehicle{});
    expectLookupsMatchAScan(*s, "after an add");
    ASSERT_TRUE(s->vehicleById(added.id));
    if (!s->vehicles().empty()) {
      // Removing by the first record's id checks removal at the front. In the empty case this
      // leaves the list empty again after the add.
      ASSERT_TRUE(s->deleteVehicle(s->vehicles()[0].id));
      expectLookupsMatchAScan(*s, "after removing the first");
    }
    // Adding and then removing the newest checks that nextId comes back down. For example 1,2,5,9
    // becomes 2,5,9,10 after the first add and removal, then 11 is added and removed, and nextId
    // must again be 11.
    s->addVehicle(Vehicle{});
    ASSERT_TRUE(s->deleteVehicle(s->vehicles().items().back().id));
    expectLookupsMatchAScan(*s, "after removing the last");
  }
}

TEST(StoreIndex, UidsReachWhatWasMadeReceivedOrEditedAndNothingElse) {
  auto s = storeFrom(
      R"({"vehicles":[{"id":1,"uid":"keep-1"},{"id":2,"uid":"keep-2","photos":["QQ"],"photo_uids":["ph"]}],)"
      R"("sales":[{"id":1,"uid":"sale-1","vehicle_id":1}]})");
  // A record made through the store has its 16-character uid at once, before any ensureUids pass.
  Vehicle made = s->addVehicle(Vehicle{});
  EXPECT_EQ(made.uid.size(), 16u);
  ASSERT_TRUE(s->seedPapers(1));
  // Vehicle 2 already has one photo with uid "ph". After the add it must hold two photo uids, with
  // "ph" still first.
  ASSERT_TRUE(s->addVehiclePhoto(2, "Ug=="));
  Sale received;
  received.id = 2;
  received.vehicleId = 2;
  s->syncPut(received, std::nullopt);  // arrives without a uid
  // One pass after all the changes. Uids that were already there stay as they are, and only the
  // received sale, at index 1, gets a new one.
  s->ensureUids();

  EXPECT_EQ(s->vehicles()[0].uid, "keep-1");
  EXPECT_EQ(s->vehicles()[1].uid, "keep-2");
  EXPECT_EQ(s->sales()[0].uid, "sale-1");
  EXPECT_EQ(s->sales()[1].uid.size(), 16u);
  ASSERT_FALSE(s->vehicles()[0].papers.empty());
  for (const auto& p : s->vehicles()[0].papers) EXPECT_EQ(paperText(p, "uid").size(), 16u);
  EXPECT_EQ(s->vehicles()[1].photoUids.size(), 2u);
  EXPECT_EQ(s->vehicles()[1].photoUids[0], "ph");

  // A pass with nothing new changes nothing.
  const std::string once = s->toJson();
  // Nothing is left without a uid, so the document text must stay the same byte for byte.
  s->ensureUids();
  EXPECT_EQ(s->toJson(), once);
}

TEST(StoreIndex, SyncRequestFollowsWhatTheWebsiteHoldsEvenWhenNoRecordChanged) {
  auto s = storeFrom(
      R"({"vehicles":[{"id":1,"uid":"v1"},{"id":2,"uid":"v2"}],)"
      R"("sales":[{"id":1,"uid":"s1","vehicle_id":2}],"expenses":[{"id":1,"uid":"e1","amount":5.0}]})");
  SyncState state;
  state.cursor = "c1";
  WireCache cache;
  // The first round sends everything, and recordSent records it. The steps then edit state.prints
  // under "kind:uid" keys to stand for what the website holds.
  prepareSync(*s, state, false);
  recordSent(state, buildSyncRequest(*s, state, cache));

  // Each step holds a change, made before its round, and the keys that round is expected to send
  // and delete.
  struct Step {
    const char* what;
    std::function<void()> change;
    std::vector<std::string> sent;
    std::vector<std::string> deleted;
  };
  // Steps run in order on the same state. Because each round ends with recordSent, a step expects
  // only what its own change moved.
  const std::vector<Step> steps = {
      {"nothing changed", [] {}, {}, {}},
      {"the website lost a vehicle", [&] { state.prints.erase("vehicle:v1"); }, {"vehicle:v1"}, {}},
      {"the website holds a sale this phone never had", [&] { state.prints.set("sale:elsewhere", "1"); },
       {}, {"sale:elsewhere"}},
      {"the website holds an old form of an expense", [&] { state.prints.set("expense:e1", "0"); },
       {"expense:e1"}, {}},
      {"a vehicle and its sale deleted here", [&] { ASSERT_TRUE(s->deleteVehicle(2)); }, {},
       {"vehicle:v2", "sale:s1"}},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    // Deleting vehicle 2 also takes sale s1, whose vehicle_id is 2, so both keys are expected
    // among the deletions.
    step.change();
    prepareSync(*s, state, false);
    SyncRequest req = buildSyncRequest(*s, state, cache);
    std::vector<std::string> sent;
    // Only the keys are compared. Vector equality also fixes their order.
    for (const auto& [key, fp] : req.sent) sent.push_back(key);
    EXPECT_EQ(sent, step.sent);
    EXPECT_EQ(req.deleted, step.deleted);
    // Records this round as sent, so the next round starts from what the website now holds.
    recordSent(state, req);
  }
}

TEST(StoreIndex, AgendaListsTheCareDatesDueItemsFindsInTheSameOrder) {
  // The care fields are set through startOfDay, so each date is a whole number of days from today.
  const LocalDateTime now = LocalDateTime::fromParts(2025, 6, 15, 10, 30);
  const LocalDateTime today = now.startOfDay();
  std::vector<CareVehicle> cares;
  // Each row gives the days from today for next service, insurance and tax. Negative values lie in
  // the past.
  const int offsets[][3] = {{-40, 2, 31}, {-30, 0, 30}, {5, 5, -1}, {-1, 12, 29}, {0, -31, 3}};
  int64_t id = 7;
  for (const auto& o : offsets) {
    CareVehicle c;
    // Ids run 7 down to 3, in the opposite order to the list.
    c.id = id--;  // ids against the list order, to show the ordering by id
    c.customerName = "Owner " + std::to_string(c.id);
    c.regNo = "KA01 " + std::to_string(c.id);
    c.nextServiceDate = today.addDays(o[0]);
    c.insuranceTill = today.addDays(o[1]);
    c.taxTill = today.addDays(o[2]);
    cares.push_back(c);
  }
  // Turns reminding off for id 5. Both sides receive the same list, so agenda must treat it the
  // way dueItems does.
  cares[2].remindOn = false;

  std::vector<std::string> expected;
  const std::vector<Reminder> none;
  // dueItems, given no reminders and the agenda's overdue window, gives the expected entries. Each
  // entry is written as id, label and "overdue" when its days are negative.
  for (const DueItem& d : dueItems(cares, none, now, kAgendaOverdueDays))
    expected.push_back(std::to_string(d.care->id) + " " + careWhatLabel(d.what) + (d.days < 0 ? " overdue" : ""));
  std::vector<std::string> listed;
  // The agenda gets only the care list; all other sources are empty. Only Care entries are
  // collected, in day and entry order.
  for (const AgendaDay& day : agenda({}, cares, {}, {}, now))
    for (const AgendaEntry& e : day.entries)
      if (e.source == AgendaEntry::Source::Care)
        listed.push_back(std::to_string(e.recordId) + " " + e.label + (e.overdue ? " overdue" : ""));
  // Keeps the comparison from passing on two empty lists.
  ASSERT_FALSE(expected.empty());
  EXPECT_EQ(listed, expected);
}

}  // namespace
}  // namespace motors
