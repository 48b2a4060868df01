/*
 * Checks the client side of syncing a shop's records with its website: the fingerprints and wire
 * forms of records, the request built from what changed since the last exchange, reading and
 * merging the website's answer, the sync state kept between runs, and two devices meeting through
 * one FakeWebsite. Most tests begin from kShop through linkedShop, after which the website is
 * taken to hold everything, so only later edits show in a request. Each exchange runs prepareSync,
 * buildSyncRequest, recordSent, readSyncAnswer, applySyncRecords with photo attaching,
 * finishSyncAnswer, photo uploads, completeSync, persist and commitFromSync in that order, as
 * Device and FakeWebsite::sync do. SyncTest fixes the clock so that every stamped time can be
 * compared exactly.
 */
#include <algorithm>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/sync/sync_kinds.h"
#include "tests/core/sync_fixture.h"

namespace motors {
namespace {

using sync_test::Device;
using sync_test::FakeWebsite;
using sync_test::parsed;

// A small shop with one record of every kind, references between them, two
// photos and two papers on the first vehicle.
const char* kShop = R"({
 "vehicles":[
  {"id":1,"uid":"v1","reg_no":"KA01AB1234","make":"Maruti","model":"Swift","year":2019,"ask_price":350000,
   "photos":["QUFB","QkJC"],"photo_uids":["ph1","ph2"],"public_token":"tok1","created_at":"2025-01-01T09:00:00.000",
   "papers":[{"uid":"pp1","item":"RC book","status":"done"},{"uid":"pp2","item":"Insurance"}]},
  {"id":2,"uid":"v2","make":"Honda","model":"City","ask_price":600000,"created_at":"2025-01-02T09:00:00.000"}],
 "sales":[{"id":1,"uid":"s1","vehicle_id":1,"buyer_name":"Ravi","sale_price":340000},
          {"id":2,"uid":"s2","vehicle_id":99,"buyer_name":"Nobody"}],
 "payments":[{"id":1,"uid":"pay1","vehicle_id":1,"amount":100000,"on_date":"2025-01-15"}],
 "vendors":[{"id":1,"uid":"vd1","name":"Auto Parts Co"}],
 "parts":[{"id":1,"uid":"pt1","name":"Brake pad","vendor_id":1,"source_vehicle_id":2,"stock":4}],
 "purchaseOrders":[{"id":1,"uid":"po1","vendor_id":1,"po_no":"PO-0001","date":"2025-01-20"}],
 "poLines":[{"id":1,"uid":"pl1","po_id":1,"part_id":1,"name":"Brake pad","qty":4,"rate":250}],
 "jobs":[{"id":1,"uid":"j1","job_no":"JOB-0001","share_token":"st1","customer_name":"Asha"}],
 "jobParts":[{"id":1,"uid":"jp1","job_id":1,"part_id":1,"name":"Brake pad","qty":2,"rate":300}],
 "partMoves":[{"id":1,"uid":"pm1","part_id":1,"mtype":"issue","qty":2,"job_id":1}],
 "enquiries":[{"id":1,"uid":"e1","vehicle_id":2,"name":"Kiran","created_at":"2025-01-10T10:00:00.000"},
              {"id":2,"uid":"e2","name":"Meena"}],
 "appointments":[{"id":1,"uid":"a1","vehicle_id":2,"name":"Kiran"}],
 "expenses":[{"id":1,"uid":"x1","category":"rent","amount":15000}],
 "cares":[{"id":1,"uid":"c1","customer_name":"Ravi","vehicle_id":1}],
 "reminders":[{"id":1,"uid":"r1","care_id":1,"what":"service"}],
 "profile":{"shopName":"Sai Motors","shopTagline":"","shopPhone":"9876543210","shopAddress":"Pune","shopLogo":"TE9HTw=="}
})";

// Fixture for tests that read or stamp times, such as completeSync's sync time or an enquiry's
// creation time.
class SyncTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Every LocalDateTime::now() during the test returns this fixed moment, so times written by an
    // exchange can be compared exactly.
    LocalDateTime::setClock([] { return LocalDateTime::fromParts(2025, 1, 31, 10, 0); });
  }
  // Passes an empty function to setClock after each test, so the moment fixed in SetUp is not left
  // in place.
  void TearDown() override { LocalDateTime::setClock({}); }

  // A shop linked with a website that holds every record and photo as it is.
  static std::unique_ptr<Device> linkedShop() {
    // Starts from kShop, whose records all carry uids that the wire forms and expected keys name.
    auto d = std::make_unique<Device>(kShop);
    // With a cursor already held, the request is not a first link: it carries "since" and
    // prepareSync does not replace local records.
    d->state.cursor = "10";
    // An answer with no records still makes finish record every sent item as held, so after this
    // the prints cover every record and paper and the cursor reads "11".
    d->exchange(R"({"cursor":"11"})");
    // Photos never travel in the exchange, so they are marked as uploaded directly; each gets the
    // print "p" and none is pushed later.
    for (const PhotoUpload& up : photosToPush(d->s(), d->state)) recordPhotoUpload(d->state, up.photoUid);
    return d;
  }
};

// Looks up one outgoing item by key; the "(no key)" text means a missing key shows in the failure
// message rather than matching anything.
std::string wireOf(const MotorStore& store, const std::string& key) {
  for (const auto& item : syncOutgoing(store))
    if (item.key == key) return item.wire;
  return "(no " + key + ")";
}

// (kind, uid) of every change in a request body, in order.
std::vector<std::string> changedKeys(const JsonValue& body) {
  // Kinds come in the member order of "changes" and items in array order, so the list shows the
  // exact order the request sends them in.
  std::vector<std::string> out;
  for (const auto& [kind, list] : body.find("changes")->asObject())
    for (const JsonValue& item : list.asArray()) out.push_back(kind + ":" + textForm(*item.find("uid")));
  return out;
}

// Joins kind and uid as "kind:uid", the same shape as print keys, so results compare directly with
// prints and outgoing keys.
std::vector<std::string> deletedKeys(const JsonValue& body) {
  std::vector<std::string> out;
  for (const JsonValue& d : body.find("deleted")->asArray())
    out.push_back(d.find("kind")->asString() + ":" + d.find("uid")->asString());
  return out;
}

// "(none)" can never equal a real print, so an absent print always fails a comparison against one.
std::string printOf(const SyncPrints& prints, const std::string& key) {
  const std::string* p = prints.find(key);
  return p ? *p : "(none)";
}

// The compact text of an object's member, "(missing)" without one.
std::string memberText(const JsonValue& object, const char* key) {
  // Compact JSON text keeps number formatting visible, e.g. an ask price of 350000 reads
  // "350000.0".
  const JsonValue* v = object.find(key);
  return v ? toJsonText(*v) : "(missing)";
}

// The i-th change of a kind in a request body; an empty object, and a
// failure, when there is none.
JsonValue changeOf(const JsonValue& body, const char* kind, size_t i = 0) {
  // Checks both a kind absent from "changes" and a list shorter than i, before indexing.
  const JsonValue* list = body.find("changes")->find(kind);
  if (!list || list->asArray().size() <= i) {
    // ADD_FAILURE marks the test failed but lets it run on; the empty object then makes memberText
    // give "(missing)".
    ADD_FAILURE() << "no change " << i << " of kind " << kind;
    return JsonValue(JsonValue::Object{});
  }
  return list->asArray()[i];
}

// Member names in the object's own order, so key order can be compared, not just the key set.
std::vector<std::string> keysOf(const JsonValue& object) {
  std::vector<std::string> out;
  for (const auto& [k, v] : object.asObject()) out.push_back(k);
  return out;
}

// ---- fingerprints and wire forms ----

TEST(SyncFingerprint, IsFnv1aOfTheTextInHex) {
  // fingerprint gives 32-bit FNV-1a as eight lower-case hex digits; the empty text yields the
  // algorithm's offset basis unchanged, since no byte is mixed in.
  const struct {
    const char* text;
    const char* print;
  } cases[] = {{"", "811c9dc5"}, {"abc", "1a47e90b"}, {"a", "e40c292c"}};
  for (const auto& c : cases) EXPECT_EQ(fingerprint(c.text), c.print) << c.text;
}

// Each case is the whole wire text, so key order, ".0" on numbers, nulls for absent text fields
// and default values all count; local ids such as vehicle_id travel as the uid of the record with
// that id.
TEST_F(SyncTest, WireFormsTurnReferencesIntoUidsAndLeaveLocalKeysBehind) {
  Device d(kShop);
  const struct {
    const char* key;
    const char* wire;
  } cases[] = {
      {"sale:s1",
       R"({"uid":"s1","vehicle_uid":"v1","buyer_name":"Ravi","buyer_contact":null,"sale_date":null,"sale_price":340000.0,)"
       R"("pay_mode":null,"commission":0.0,"owner_payout":0.0,"notes":null})"},
      // An id that no vehicle has travels as null.
      {"sale:s2",
       R"({"uid":"s2","vehicle_uid":null,"buyer_name":"Nobody","buyer_contact":null,"sale_date":null,"sale_price":0.0,)"
       R"("pay_mode":null,"commission":0.0,"owner_payout":0.0,"notes":null})"},
      {"part:pt1",
       R"({"uid":"pt1","name":"Brake pad","part_no":null,"condition":"new","category":null,"fits":null,"unit":"pcs",)"
       R"("stock":4.0,"reorder_level":0.0,"cost_price":0.0,"sell_price":0.0,"location":null,"vendor_uid":"vd1",)"
       R"("source_vehicle_uid":"v2","public_on":false,"online":false})"},
      // The order's date travels as on_date.
      {"po:po1",
       R"({"uid":"po1","vendor_uid":"vd1","po_no":"PO-0001","on_date":"2025-01-20","status":"draft","auto":false,"notes":null})"},
      {"po_line:pl1", R"({"uid":"pl1","po_uid":"po1","part_uid":"pt1","name":"Brake pad","qty":4.0,"rate":250.0})"},
      // The website's share token stays here.
      {"job:j1",
       R"({"uid":"j1","job_no":"JOB-0001","customer_name":"Asha","contact":null,"vehicle_reg":null,"vehicle_desc":null,)"
       R"("odometer":null,"complaints":null,"status":"open","labour_charge":0.0,"discount":0.0,"paid":0.0,"in_date":null,)"
       R"("out_date":null,"notes":null})"},
      {"part_move:pm1",
       R"({"uid":"pm1","part_uid":"pt1","mtype":"issue","qty":2.0,"rate":0.0,"party":null,"job_uid":"j1","on_date":null,"note":null})"},
      // No vehicle (id 0) and no creation time on the wire.
      {"enquiry:e2",
       R"({"uid":"e2","vehicle_uid":null,"part_uid":null,"qty":1.0,"name":"Meena","contact":null,"message":null,)"
       R"("kind":"enquiry","status":"new","lead_src":null,"deposit_amount":0.0,"deposit_paid":false,"pay_ref":null})"},
      {"reminder:r1",
       R"({"uid":"r1","care_uid":"c1","what":"service","due_date":null,"channel":"whatsapp","status":"sent","on_date":null,"note":null})"},
      {"paper:pp1", R"({"uid":"pp1","vehicle_uid":"v1","item":"RC book","status":"done","note":null,"sort_order":0})"},
      // A paper without a status is pending.
      {"paper:pp2", R"({"uid":"pp2","vehicle_uid":"v1","item":"Insurance","status":"pending","note":null,"sort_order":1})"},
  };
  // wireOf's "(no key)" text makes a missing item fail with its key in the message.
  for (const auto& c : cases) EXPECT_EQ(wireOf(d.s(), c.key), c.wire) << c.key;
}

TEST_F(SyncTest, VehicleWireKeepsTheRecordKeyOrderWithoutLocalOnlyKeys) {
  Device d(kShop);
  // Expected keys come from the vehicle's own saved JSON, so the wire must keep that key order
  // minus the local-only keys.
  std::vector<std::string> expected = keysOf(parsed(d.s().vehicles()[0].toJson()));
  for (const char* k : {"id", "created_at", "photos", "papers", "photo_uids", "public_token"})
    expected.erase(std::find(expected.begin(), expected.end(), k));
  JsonValue wire = parsed(wireOf(d.s(), "vehicle:v1"));
  EXPECT_EQ(keysOf(wire), expected);
  // The ask price stored from the integer 350000 travels in number form "350000.0".
  EXPECT_EQ(memberText(wire, "ask_price"), "350000.0");
}

TEST_F(SyncTest, OutgoingOrderIsKindsThenPapersWithRepeatedKeysMerged) {
  // Two sales under one uid: one key, in the first one's place, with the last one's form.
  Device d(R"({"vehicles":[{"id":1,"uid":"v1","papers":[{"uid":"pp1","item":"RC"}]}],
    "sales":[{"id":1,"uid":"dup","buyer_name":"First"},{"id":2,"uid":"s9"},{"id":3,"uid":"dup","buyer_name":"Last"}],
    "reminders":[{"id":1,"uid":"r1"}]})");
  std::vector<std::string> keys;
  for (const auto& item : syncOutgoing(d.s())) keys.push_back(item.key);
  // Kinds follow their sync order with papers after every record kind; "sale:dup" keeps the first
  // sale's place, before s9, though its form comes from the third sale.
  EXPECT_EQ(keys, (std::vector<std::string>{"vehicle:v1", "sale:dup", "sale:s9", "reminder:r1", "paper:pp1"}));
  EXPECT_NE(wireOf(d.s(), "sale:dup").find("\"Last\""), std::string::npos);

  // With a cursor set and no prints held yet, every outgoing item counts as changed.
  d.state.cursor = "1";
  JsonValue body = d.requestBody();
  EXPECT_EQ(changedKeys(body), keys);
  EXPECT_NE(toJsonText(body).find("\"Last\""), std::string::npos);
  // Only one form per key is sent, so the earlier buyer name must not appear anywhere in the body.
  EXPECT_EQ(toJsonText(body).find("\"First\""), std::string::npos);
}

// ---- the request ----

TEST_F(SyncTest, FirstLinkWithEmptyStoreSendsOnlyTheProfileAndTakesTheWebsitesRecords) {
  // "{}" is an empty store; "" would seed the demo shop instead.
  Device d("{}");
  // No cursor gives "since":null, and with no profile print the profile goes up even with empty
  // texts.
  EXPECT_EQ(d.request().body,
            R"({"since":null,"changes":{},"deleted":[],"profile":{"name":"","tagline":"","phone":"","address":""}})");

  d.exchange(R"({"records":{
      "vehicle":[{"uid":"wv1","make":"Tata","model":"Nexon","ask_price":900000,"updated_at":"2025-01-30T08:00:00"}],
      "sale":[{"uid":"ws1","vehicle_uid":"wv1","sale_price":880000}],
      "paper":[{"uid":"wp1","vehicle_uid":"wv1","item":"RC book","sort_order":0}]},
    "deleted":[],"cursor":"7","profile":{"name":"Web Motors","tagline":"","phone":"","address":""}})");

  ASSERT_EQ(d.s().vehicles().size(), 1u);
  // The incoming vehicle takes local id 1, the first free one in an empty list.
  EXPECT_EQ(d.s().vehicles()[0].id, 1);
  ASSERT_EQ(d.s().sales().size(), 1u);
  // The sale's vehicle_uid "wv1" resolves to that new local id 1.
  EXPECT_EQ(d.s().sales()[0].vehicleId, 1);
  EXPECT_EQ(d.s().vehicles()[0].papers.size(), 1u);
  // The answer's non-empty name replaces the local empty one.
  EXPECT_EQ(d.s().shopName(), "Web Motors");
  EXPECT_EQ(d.state.cursor, "7");
  std::vector<std::string> printed;
  for (const auto& [k, v] : d.state.prints.entries()) printed.push_back(k);
  // Every received record gets a print, so none counts as changed on the next request; entries
  // keep the order they were set in.
  EXPECT_EQ(printed, (std::vector<std::string>{"vehicle:wv1", "sale:ws1", "paper:wp1"}));

  // What came in does not go back.
  EXPECT_EQ(d.request().body, R"({"since":"7","changes":{},"deleted":[]})");
}

TEST_F(SyncTest, AddingThisPhonesRecordsSendsEveryRecordPaperAndTheProfile) {
  // No cursor is set, so this is the first exchange for kShop's records.
  Device d(kShop);
  JsonValue body = d.requestBody();
  EXPECT_TRUE(body.find("since")->isNull());
  std::vector<std::string> expected;
  for (const auto& item : syncOutgoing(d.s())) expected.push_back(item.key);
  EXPECT_EQ(changedKeys(body), expected);
  // kShop has 18 records across its 15 kinds plus two papers on the first vehicle; photos are not
  // part of the exchange.
  EXPECT_EQ(expected.size(), 20u);  // 18 records and 2 papers
  EXPECT_TRUE(body.find("deleted")->asArray().empty());
  // Four profile texts travel; the logo is not among them.
  EXPECT_EQ(memberText(body, "profile"), R"({"name":"Sai Motors","tagline":"","phone":"9876543210","address":"Pune"})");
}

TEST_F(SyncTest, OneEditedPriceSendsExactlyThatVehicle) {
  auto d = linkedShop();
  // Index 1 is the second vehicle, "v2"; the copy is edited and saved back.
  Vehicle v = d->s().vehicles()[1];
  v.askPrice = 575000;
  ASSERT_TRUE(d->s().saveVehicle(v));
  JsonValue body = d->requestBody();
  EXPECT_EQ(changedKeys(body), std::vector<std::string>{"vehicle:v2"});
  // Only the price differs, and it travels in number form as "575000.0".
  EXPECT_EQ(memberText(changeOf(body, "vehicle"), "ask_price"), "575000.0");
  EXPECT_TRUE(body.find("deleted")->asArray().empty());
  // Profile print still matches, so no profile member is written.
  EXPECT_EQ(body.find("profile"), nullptr);
}

TEST_F(SyncTest, DeletionsGoUpOnlyForItemsTheWebsiteHolds) {
  auto d = linkedShop();
  Expense fresh;
  fresh.amount = 500;
  // Added after linking, so it has no print.
  const int64_t freshId = d->s().addExpense(fresh).id;  // never sent
  // Deleting an item without a print sends nothing; the website never held it.
  ASSERT_TRUE(d->s().deleteExpense(freshId));
  // The payment had a print from linkedShop, so its deletion goes up.
  ASSERT_TRUE(d->s().deletePayment(1));
  EXPECT_EQ(deletedKeys(d->requestBody()), std::vector<std::string>{"payment:pay1"});
}

TEST_F(SyncTest, DeletionsFollowSyncOrderWithUnknownKindsFirst) {
  auto d = linkedShop();
  // A print key whose kind the app does not know; no outgoing item matches it, so it counts as
  // deleted.
  d->state.prints.set("gadget:g1", "abc");  // left by some older version
  d->s().deleteCare(1);                     // the care record and its reminder
  // Index 0 is "ph1"; the vehicle delete below then removes "ph2" and the rest.
  ASSERT_TRUE(d->s().removeVehiclePhoto(1, 0));
  ASSERT_TRUE(d->s().deleteVehicle(1));  // with its sale, payment and both papers
  // Deletions are sorted by the position of their kind in sync order, stable within a kind; the
  // unknown kind sorts first, and the sale with vehicle id 99 is untouched.
  EXPECT_EQ(deletedKeys(d->requestBody()),
            (std::vector<std::string>{"gadget:g1", "vehicle:v1", "photo:ph1", "photo:ph2", "sale:s1", "payment:pay1",
                                      "paper:pp1", "paper:pp2", "care:c1", "reminder:r1"}));
}

TEST_F(SyncTest, DeletedPhotoGoesUpAndANewOneIsUploadedWithItsIndex) {
  auto d = linkedShop();
  // linkedShop marked every photo uploaded, so nothing is pending.
  EXPECT_TRUE(photosToPush(d->s(), d->state).empty());
  ASSERT_TRUE(d->s().removeVehiclePhoto(1, 0));
  // After "ph1" goes, "ph2" moves to index 0 and the new photo lands at index 1 with a fresh uid.
  ASSERT_TRUE(d->s().addVehiclePhoto(1, "Q0ND"));
  const std::string newUid = d->s().vehicles()[0].photoUids[1];

  SyncRequest req = d->request();
  EXPECT_EQ(deletedKeys(parsed(req.body)), std::vector<std::string>{"photo:ph1"});
  EXPECT_TRUE(changedKeys(parsed(req.body)).empty());  // photos never travel in the exchange
  // Finishing the exchange drops the print of "ph1", whose deletion was sent.
  d->finish(req, R"({"cursor":"12"})");

  auto uploads = photosToPush(d->s(), d->state);
  ASSERT_EQ(uploads.size(), 1u);
  EXPECT_EQ(uploads[0].photoUid, newUid);
  // sortOrder is the photo's index within its vehicle, here 1.
  EXPECT_EQ(uploads[0].sortOrder, 1u);
  EXPECT_EQ(photoUploadBody(d->s(), uploads[0]),
            R"({"uid":")" + newUid + R"(","vehicle_uid":"v1","data":"Q0ND","sort_order":1})");
  // Recording the upload gives the photo the print "p"; photos are marked, not fingerprinted.
  recordPhotoUpload(d->state, newUid);
  EXPECT_TRUE(photosToPush(d->s(), d->state).empty());
  EXPECT_EQ(printOf(d->state.prints, "photo:" + newUid), "p");
  EXPECT_FALSE(d->state.prints.contains("photo:ph1"));
}

TEST_F(SyncTest, RecordsFollowTheUidsTheirReferencesLeadTo) {
  auto d = linkedShop();
  // The part's source vehicle goes (with its enquiry): the part and the
  // appointment now name no vehicle, though neither record changed.
  ASSERT_TRUE(d->s().deleteVehicle(2));
  JsonValue body = d->requestBody();
  // Their stored records did not change, yet their wire forms did, so their fingerprints differ
  // from the held prints.
  EXPECT_EQ(changedKeys(body), (std::vector<std::string>{"part:pt1", "appointment:a1"}));
  EXPECT_EQ(deletedKeys(body), (std::vector<std::string>{"vehicle:v2", "enquiry:e1"}));
  EXPECT_EQ(memberText(changeOf(body, "part"), "source_vehicle_uid"), "null");
  // The exchange stores prints of the null-reference forms.
  d->exchange(R"({"cursor":"12"})");

  // A new vehicle takes the freed id 2, so the part's id now leads to it.
  Vehicle v;
  v.make = "Kia";
  // With only vehicle 1 left, the next id is 2, the one the part and appointment still hold.
  ASSERT_EQ(d->s().addVehicle(v).id, 2);
  body = d->requestBody();
  const std::string uid = d->s().vehicles()[1].uid;
  // The new vehicle goes up, and both old records change again because their id 2 now leads to its
  // uid.
  EXPECT_EQ(changedKeys(body), (std::vector<std::string>{"vehicle:" + uid, "part:pt1", "appointment:a1"}));
  EXPECT_EQ(memberText(changeOf(body, "part"), "source_vehicle_uid"), "\"" + uid + "\"");
}

TEST_F(SyncTest, ProfileGoesUpOnlyWhenItChanged) {
  auto d = linkedShop();
  // Freshly linked: the profile print matches.
  EXPECT_EQ(d->requestBody().find("profile"), nullptr);
  // Only the logo changes; the profile wire has no logo, so its print still matches.
  d->s().saveProfile("Sai Motors", std::nullopt, std::nullopt, std::nullopt, "TkVXTE9HTw==");
  EXPECT_EQ(d->requestBody().find("profile"), nullptr);  // the logo stays on the device
  // Name change: all four texts go up, unchanged ones included.
  d->s().saveProfile("Sai Motors & Sons");
  EXPECT_EQ(memberText(d->requestBody(), "profile"),
            R"({"name":"Sai Motors & Sons","tagline":"","phone":"9876543210","address":"Pune"})");
}

// The cached comparison must always equal one made from scratch, whatever
// the store went through between exchanges.
TEST_F(SyncTest, CachedRequestsMatchFreshComparisonsThroughManyChanges) {
  // "" seeds the demo shop, so the ops have vehicles, parts, jobs and cares to act on.
  Device d("");  // the demo shop
  d.state.cursor = "1";
  // A fixed seed makes the sequence of ops and lost exchanges the same on every run.
  std::mt19937 rng(20250131);
  // pick(0) returns 0 without building a distribution, since n - 1 would wrap for size_t; callers
  // check for empty lists before using the index.
  auto pick = [&](size_t n) { return n == 0 ? size_t{0} : std::uniform_int_distribution<size_t>(0, n - 1)(rng); };
  MotorStore& s = d.s();
  // The ops include deletions of vehicles and vendors that parts name, photo and paper edits and
  // profile saves, so wire forms change both directly and through references.
  std::vector<std::function<void()>> ops = {
      [&] {
        Vehicle v;
        v.make = "Bajaj";
        s.addVehicle(v);
      },
      [&] {
        if (s.vehicles().empty()) return;
        Vehicle v = s.vehicles()[pick(s.vehicles().size())];
        v.askPrice += 1000;
        s.saveVehicle(v);
      },
      [&] {
        if (!s.vehicles().empty()) s.deleteVehicle(s.vehicles()[pick(s.vehicles().size())].id);
      },
      [&] {
        Part p;
        p.name = "Filter";
        if (!s.vehicles().empty()) p.sourceVehicleId = s.vehicles()[pick(s.vehicles().size())].id;
        if (!s.vendors().empty()) p.vendorId = s.vendors()[pick(s.vendors().size())].id;
        s.addPart(p);
      },
      [&] {
        if (!s.parts().empty()) s.deletePart(s.parts()[pick(s.parts().size())].id);
      },
      [&] {
        if (!s.parts().empty()) s.movePart(s.parts()[pick(s.parts().size())].id, "receipt", 2, 100);
      },
      [&] {
        Vendor v;
        v.name = "Supplier";
        s.addVendor(v);
      },
      [&] {
        if (!s.vendors().empty()) s.deleteVendor(s.vendors()[pick(s.vendors().size())].id);
      },
      [&] {
        if (!s.jobs().empty()) s.deleteJob(s.jobs()[pick(s.jobs().size())].id);
      },
      [&] {
        Job j;
        j.customerName = "Walk-in";
        s.addJob(j);
      },
      [&] {
        if (!s.vehicles().empty()) s.addVehiclePhoto(s.vehicles()[pick(s.vehicles().size())].id, "UEhPVE8=");
      },
      [&] {
        if (!s.vehicles().empty()) s.removeVehiclePhoto(s.vehicles()[pick(s.vehicles().size())].id, 0);
      },
      [&] {
        if (!s.vehicles().empty()) s.seedPapers(s.vehicles()[pick(s.vehicles().size())].id);
      },
      [&] {
        if (!s.vehicles().empty()) s.setPaperStatus(s.vehicles()[pick(s.vehicles().size())].id, 0, "done");
      },
      [&] {
        if (!s.cares().empty()) s.deleteCare(s.cares()[pick(s.cares().size())].id);
      },
      [&] { s.saveProfile("Shop " + std::to_string(pick(3))); },
  };
  for (int round = 0; round < 60; ++round) {
    // One to three random ops per round.
    for (int k = 0, n = 1 + static_cast<int>(pick(3)); k < n; ++k) ops[pick(ops.size())]();
    // Prepared first, as the client does, before the fresh comparison reads prints.
    prepareSync(s, d.state, false);

    // From scratch: every outgoing item against prints.
    std::vector<std::string> expectChanged, expectDeleted;
    std::set<std::string> present;
    // Changed means no held print or a print that differs from the fingerprint of the current wire
    // text.
    for (const auto& item : syncOutgoing(s)) {
      present.insert(item.key);
      const std::string* held = d.state.prints.find(item.key);
      if (!held || *held != fingerprint(item.wire)) expectChanged.push_back(item.key);
    }
    // Photo uids count as present, so their "p" prints are not expected as deletions.
    for (const Vehicle& v : s.vehicles())
      for (const auto& p : v.photoUids) present.insert("photo:" + p);
    std::vector<std::pair<int, std::string>> gone;
    for (const auto& [key, print] : d.state.prints.entries())
      if (!present.count(key)) gone.emplace_back(syncOrderPosition(key.substr(0, key.find(':'))), key);
    // Stable sort by kind position keeps the print order within each kind, matching the request's
    // deletion order.
    std::stable_sort(gone.begin(), gone.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& g : gone) expectDeleted.push_back(g.second);

    SyncRequest req = buildSyncRequest(s, d.state, d.cache);
    JsonValue body = parsed(req.body);
    ASSERT_EQ(changedKeys(body), expectChanged) << "round " << round;
    ASSERT_EQ(deletedKeys(body), expectDeleted) << "round " << round;
    // Each print recorded as sent must be the fingerprint of the item's current wire form, not of
    // a stale cached one.
    for (const auto& [key, print] : req.sent) ASSERT_EQ(print, fingerprint(wireOf(s, key))) << key;
    // Most exchanges succeed; now and then one is lost and must be sent again.
    if (pick(4) != 0) d.finish(req, R"({"cursor":"2"})");
    // Photos are marked uploaded every round, lost ones included, so photo prints follow the
    // store.
    for (const PhotoUpload& up : photosToPush(s, d.state)) recordPhotoUpload(d.state, up.photoUid);
  }
}

// Enough records that encoding is shared among threads.
TEST_F(SyncTest, LargeShopEncodedOnSeveralThreadsMatchesFreshForms) {
  // Two parts only; moves cycle part ids 1, 2, 3 by 1 + i % 3, so every third move names part 3,
  // which does not exist yet.
  std::string doc = R"({"parts":[{"id":1,"uid":"pt1","name":"Oil"},{"id":2,"uid":"pt2","name":"Filter"}],"partMoves":[)";
  for (int i = 1; i <= 6000; ++i) {
    if (i > 1) doc += ",";
    // Each note holds escaped quotes, so encoding on several threads must also get escaping right.
    doc += R"({"id":)" + std::to_string(i) + R"(,"uid":"pm)" + std::to_string(i) + R"(","part_id":)" +
           std::to_string(1 + i % 3) + R"(,"qty":)" + std::to_string(i) + R"(,"note":"line \")" + std::to_string(i) +
           R"(\" ok"})";
  }
  doc += "]}";
  Device d(doc);
  // problemText shows why the document failed to load if the count is off.
  ASSERT_EQ(d.s().partMoves().size(), 6000u) << d.s().problemText();
  d.state.cursor = "1";
  auto expectFresh = [&](const SyncRequest& req) {
    std::map<std::string, std::string> fresh;
    for (const auto& item : syncOutgoing(d.s())) fresh[item.key] = fingerprint(item.wire);
    size_t wrong = 0;
    for (const auto& [key, print] : req.sent)
      if (print != fresh[key]) ++wrong;
    EXPECT_EQ(wrong, 0u);
    return req.sent.size();
  };
  SyncRequest first = d.request();
  // 2 parts plus 6000 moves, all new.
  EXPECT_EQ(expectFresh(first), 6002u);
  d.finish(first, R"({"cursor":"2"})");

  // Part 3 appears: a third of the movements now name it.
  Part p;
  p.name = "Belt";
  // Part 3 now exists, so the moves with i % 3 == 2 resolve to its uid.
  ASSERT_EQ(d.s().addPart(p).id, 3);
  // Dropping the cache forces every wire form to be built again, as after a restart.
  d.cache.reset();  // as after a restart
  SyncRequest again = d.request();
  // 1 new part plus the 2000 moves with i from 2 to 5999 in steps of 3.
  EXPECT_EQ(expectFresh(again), 2001u);
  // Parts come before part moves in sync order, so the new part leads the list.
  EXPECT_EQ(changedKeys(parsed(again.body))[0], "part:" + d.s().parts()[2].uid);
}

// ---- reading the answer ----

TEST(SyncAnswerShape, AnswersThatCannotBeAppliedWholeAreRefused) {
  // In order: not an object, records not an object, a kind not an array, an item not an object,
  // then an item with no, null or empty uid, vehicle photos or photo_uids not arrays, a paper that
  // is not an object, a photo without uid, deleted not an array, and a deletion that is not an
  // object.
  const char* cases[] = {
      R"([])",
      R"({"records":[]})",
      R"({"records":{"sale":{"uid":"s1"}}})",
      R"({"records":{"sale":[{"uid":"s1"},"s2"]}})",
      R"({"records":{"sale":[{"vehicle_uid":"v1"}]}})",
      R"({"records":{"sale":[{"uid":null}]}})",
      R"({"records":{"sale":[{"uid":""}]}})",
      R"({"records":{"vehicle":[{"uid":"v1","photos":"QUFB"}]}})",
      R"({"records":{"vehicle":[{"uid":"v1","photo_uids":7}]}})",
      R"({"records":{"vehicle":[{"uid":"v1","papers":[{"uid":"p"},"RC"]}]}})",
      R"({"records":{"photo":[{"url":"/p/1"}]}})",
      R"({"deleted":{"kind":"sale","uid":"s1"}})",
      R"({"deleted":["sale:s1"]})",
  };
  for (const char* text : cases) {
    std::string error;
    EXPECT_FALSE(readSyncAnswer(parsed(text), &error)) << text;
    // A refusal always comes with an error text the caller can show.
    EXPECT_FALSE(error.empty()) << text;
  }
}

TEST(SyncAnswerShape, WhatTheAppDoesNotUseIsLeftAlone) {
  std::string error;
  // Unknown kinds are skipped whatever their shape, a null list reads as empty, entries in
  // "deleted" lacking kind or uid are dropped, and a numeric uid or cursor is read as its text.
  auto a = readSyncAnswer(parsed(R"({"records":{"gadget":"anything","sale":null,"job":[{"uid":5}]},
      "deleted":[{"kind":"sale"},{"uid":"x"},{"kind":"sale","uid":3}],"cursor":42,
      "profile":"Sai","showroom":{"on":true},"care":[1]})"),
                          &error);
  ASSERT_TRUE(a) << error;
  // Only "sale" and "job" are kept; "gadget" is skipped, so "sale" comes first.
  ASSERT_EQ(a->records.size(), 2u);
  EXPECT_EQ(a->records[0].first, "sale");
  EXPECT_TRUE(a->records[0].second.empty());
  EXPECT_EQ(a->deleted, (std::vector<std::pair<std::string, std::string>>{{"sale", "3"}}));
  EXPECT_EQ(a->cursor, "42");
  // A profile that is a text and a care member that is an array are not taken, while the showroom
  // object is.
  EXPECT_FALSE(a->profile);
  EXPECT_TRUE(a->showroom);
  EXPECT_FALSE(a->care);

  // An empty object is a valid answer that changes nothing and carries no cursor.
  auto bare = readSyncAnswer(parsed("{}"), &error);
  ASSERT_TRUE(bare);
  EXPECT_FALSE(bare->cursor);
}

TEST_F(SyncTest, AnAnswerWithoutACursorLeavesTheHeldOneInPlace) {
  auto d = linkedShop();
  ASSERT_EQ(d->state.cursor, "11");
  // The answer has no cursor, so completeSync keeps the held one.
  d->exchange(R"({"records":{}})");
  EXPECT_EQ(d->state.cursor, "11");
}

// ---- applying the answer ----

TEST_F(SyncTest, WebsiteWinsForEveryKeyItSendsAndOmittedKeysKeepLocalValues) {
  auto d = linkedShop();
  // The answer's id 77 and url are not taken: the local id stays, while price, status and public
  // token are replaced.
  d->exchange(R"({"records":{"vehicle":[{"uid":"v1","ask_price":330000,"status":"reserved","public_token":"tok2",
      "id":77,"url":"/motors/v/tok2","updated_at":"2025-01-30T08:00:00"}],
      "job":[{"uid":"j1","status":"ready","share_token":"st2"}]},"cursor":"12"})");
  const Vehicle& v = d->s().vehicles()[0];
  EXPECT_EQ(v.id, 1);
  EXPECT_EQ(v.askPrice, 330000);
  EXPECT_EQ(v.status, "reserved");
  EXPECT_EQ(v.publicToken, "tok2");
  // Not sent, so as they were: other fields, the photos, papers and creation time.
  EXPECT_EQ(v.make, "Maruti");
  EXPECT_EQ(v.year, 2019);
  EXPECT_EQ(v.photos, (std::vector<PhotoData>{"QUFB", "QkJC"}));
  EXPECT_EQ(v.photoUids, (std::vector<std::string>{"ph1", "ph2"}));
  EXPECT_EQ(v.papers.size(), 2u);
  EXPECT_EQ(v.createdAt, LocalDateTime::fromParts(2025, 1, 1, 9, 0));
  EXPECT_EQ(d->s().jobs()[0].status, "ready");
  EXPECT_EQ(d->s().jobs()[0].shareToken, "st2");
  EXPECT_EQ(d->s().jobs()[0].customerName, "Asha");

  // Merged records are held by the website as they now are here.
  EXPECT_TRUE(changedKeys(d->requestBody()).empty());
  // And the saved document has them (the store's cached texts followed).
  JsonValue doc = parsed(d->s().toJson());
  // The saved document follows the merge and keeps both photos.
  EXPECT_EQ(doc.find("vehicles")->asArray()[0].find("ask_price")->asNumber(), 330000);
  EXPECT_EQ(doc.find("vehicles")->asArray()[0].find("photos")->asArray().size(), 2u);
}

TEST_F(SyncTest, IncomingReferencesMapToLocalIds) {
  auto d = linkedShop();
  // "ws1" names a vehicle arriving in the same answer, "ws2" names none, and the held sale "s1" is
  // told it has no vehicle.
  d->exchange(R"({"records":{
      "vehicle":[{"uid":"wv9","make":"Tata"}],
      "sale":[{"uid":"ws1","vehicle_uid":"wv9","sale_price":1},{"uid":"ws2","vehicle_uid":"nowhere"},
              {"uid":"s1","vehicle_uid":null}],
      "care":[{"uid":"wc1","customer_name":"Lata"}],
      "reminder":[{"uid":"wr1","care_uid":"wc1","what":"puc"},{"uid":"wr2","care_uid":"c1"}],
      "part_move":[{"uid":"wm1","part_uid":"pt1","job_uid":"j1","qty":1}]},"cursor":"12"})");
  const MotorStore& s = d->s();
  ASSERT_EQ(s.vehicles().size(), 3u);
  ASSERT_EQ(s.sales().size(), 4u);
  ASSERT_EQ(s.cares().size(), 2u);
  ASSERT_EQ(s.reminders().size(), 3u);
  ASSERT_EQ(s.partMoves().size(), 2u);
  // New vehicle appended with id 3 after ids 1 and 2.
  EXPECT_EQ(s.vehicles()[2].id, 3);
  const struct {
    const char* uid;
    int64_t vehicleId;
  } sales[] = {{"ws1", 3}, {"ws2", 0}, {"s1", 0}};
  for (const auto& c : sales) {
    auto it = std::find_if(s.sales().begin(), s.sales().end(), [&](const Sale& x) { return x.uid == c.uid; });
    ASSERT_NE(it, s.sales().end()) << c.uid;
    EXPECT_EQ(it->vehicleId, c.vehicleId) << c.uid;
  }
  // Sales held ids 1 and 2, so the first new sale, appended at index 2, gets 3.
  EXPECT_EQ(s.sales()[2].id, 3);  // next id of the sales list
  // "wr1" names a care that arrived in the same answer and takes its new local id.
  EXPECT_EQ(s.reminders()[1].careId, s.cares()[1].id);
  EXPECT_EQ(s.reminders()[2].careId, 1);
  EXPECT_EQ(s.partMoves()[1].partId, 1);
  EXPECT_EQ(s.partMoves()[1].jobId, 1);
}

TEST_F(SyncTest, PurchaseOrderTravelsWithOnDateAndIsStoredUnderDate) {
  auto d = linkedShop();
  // The held order changes date and keeps its vendor; "wpo" is new.
  d->exchange(R"({"records":{"po":[{"uid":"po1","on_date":"2025-02-03","vendor_uid":"vd1"},
      {"uid":"wpo","on_date":"2025-02-04","po_no":"PO-0100"}]},"cursor":"12"})");
  ASSERT_EQ(d->s().purchaseOrders().size(), 2u);
  EXPECT_EQ(d->s().purchaseOrders()[0].date, LocalDateTime::fromParts(2025, 2, 3));
  EXPECT_EQ(d->s().purchaseOrders()[0].vendorId, 1);
  EXPECT_EQ(d->s().purchaseOrders()[1].date, LocalDateTime::fromParts(2025, 2, 4));
  // The new order's wire form still uses on_date and has no date key.
  JsonValue wire = parsed(wireOf(d->s(), "po:wpo"));
  EXPECT_EQ(memberText(wire, "on_date"), "\"2025-02-04\"");
  EXPECT_EQ(wire.find("date"), nullptr);
}

TEST_F(SyncTest, EnquiryWithoutCreationTimeTakesItsUpdateTime) {
  auto d = linkedShop();
  // "we1" is new and has no creation time, "e1" keeps the one it had, and "e2", held without one,
  // takes its update time.
  d->exchange(R"({"records":{"enquiry":[
      {"uid":"we1","name":"Online buyer","updated_at":"2025-01-29T18:30:00"},
      {"uid":"e1","status":"contacted","updated_at":"2025-01-30T09:00:00"},
      {"uid":"e2","updated_at":"2025-01-30T11:00:00"}]},"cursor":"12"})");
  const auto& e = d->s().enquiries();
  ASSERT_EQ(e.size(), 3u);
  // The new enquiry is appended after the two held ones, at index 2.
  EXPECT_EQ(e[2].createdAt, LocalDateTime::fromParts(2025, 1, 29, 18, 30));
  EXPECT_EQ(e[0].createdAt, LocalDateTime::fromParts(2025, 1, 10, 10, 0));  // had one
  EXPECT_EQ(e[0].status, "contacted");
  EXPECT_EQ(e[1].createdAt, LocalDateTime::fromParts(2025, 1, 30, 11, 0));
}

TEST_F(SyncTest, PapersAreReplacedInsertedAtTheirPlaceAndMovedBetweenVehicles) {
  auto d = linkedShop();
  // pp2 is replaced in place, wp1 inserted at position 0, wp2's 99 is past the end, and pp1 moves
  // to v2 with a negative order.
  d->exchange(R"({"records":{"paper":[
      {"uid":"pp2","vehicle_uid":"v1","item":"Insurance copy","status":"done","note":"renewed","sort_order":1},
      {"uid":"wp1","vehicle_uid":"v1","item":"PUC","sort_order":0},
      {"uid":"wp2","vehicle_uid":"v1","item":"Form 29","sort_order":99},
      {"uid":"pp1","vehicle_uid":"v2","item":"RC book","status":"done","sort_order":-3}]},"cursor":"12"})");
  auto summary = [](const Vehicle& v) {
    std::vector<std::string> out;
    for (const auto& p : v.papers)
      out.push_back(paperText(p, "uid") + "/" + paperText(p, "item") + "/" + paperText(p, "status") + "/" +
                    paperText(p, "note"));
    return out;
  };
  EXPECT_EQ(summary(d->s().vehicles()[0]),
            (std::vector<std::string>{"wp1/PUC/pending/", "pp2/Insurance copy/done/renewed", "wp2/Form 29/pending/"}));
  EXPECT_EQ(summary(d->s().vehicles()[1]), std::vector<std::string>{"pp1/RC book/done/"});
  // Prints come from the merged papers with their actual positions, not the answer's sort orders,
  // so nothing goes back.
  EXPECT_TRUE(changedKeys(d->requestBody()).empty());
}

TEST_F(SyncTest, PaperForAVehicleThisPhoneLacksStaysWhereItIs) {
  auto d = linkedShop();
  // pp1 names a vehicle unknown here and pp2 names none; both stay on the first vehicle.
  d->exchange(R"({"records":{"paper":[{"uid":"pp1","vehicle_uid":"unknown","item":"RC book"},
      {"uid":"pp2","item":"Insurance"}]},"cursor":"12"})");
  ASSERT_EQ(d->s().vehicles()[0].papers.size(), 2u);
  // Position unchanged as well.
  EXPECT_EQ(paperText(d->s().vehicles()[0].papers[0], "uid"), "pp1");
  // Taking it off its vehicle would have told the website to delete it.
  EXPECT_TRUE(deletedKeys(d->requestBody()).empty());
}

TEST_F(SyncTest, IncomingDeletionsRemoveItemsAndTheirPrints) {
  auto d = linkedShop();
  // The unknown kind and the reminder uid no record has are passed over without error.
  d->exchange(R"({"deleted":[{"kind":"sale","uid":"s1"},{"kind":"paper","uid":"pp1"},{"kind":"photo","uid":"ph1"},
      {"kind":"gadget","uid":"g1"},{"kind":"reminder","uid":"nothing"}],"cursor":"12"})");
  const MotorStore& s = d->s();
  ASSERT_EQ(s.sales().size(), 1u);
  EXPECT_EQ(s.sales()[0].uid, "s2");
  EXPECT_EQ(s.vehicles()[0].papers.size(), 1u);
  // Removing photo index 0 keeps the data and uid lists aligned, leaving the second photo alone.
  EXPECT_EQ(s.vehicles()[0].photos, std::vector<PhotoData>{"QkJC"});
  EXPECT_EQ(s.vehicles()[0].photoUids, std::vector<std::string>{"ph2"});
  for (const char* k : {"sale:s1", "paper:pp1", "photo:ph1"}) EXPECT_FALSE(d->state.prints.contains(k)) << k;
  // Prints of items not deleted stay.
  EXPECT_TRUE(d->state.prints.contains("photo:ph2"));
  // Nothing is sent back for them either way.
  JsonValue body = d->requestBody();
  EXPECT_TRUE(deletedKeys(body).empty());
  EXPECT_EQ(changedKeys(body), std::vector<std::string>{"paper:pp2"});  // its index moved to 0
}

TEST_F(SyncTest, ReceivedPhotosAreHeldOnlyWhenDownloaded) {
  auto d = linkedShop();
  // The steps are run by hand here so that attaching can be tried between applySyncRecords and
  // finishSyncAnswer.
  SyncRequest req = d->request();
  recordSent(d->state, req);
  auto answer = readSyncAnswer(parsed(R"({"records":{"photo":[
      {"uid":"wph1","vehicle_uid":"v2","url":"/p/1"},{"uid":"wph2","vehicle_uid":"v2","url":"/p/2"},
      {"uid":"ph1","vehicle_uid":"v1","url":"/p/3"},{"uid":"wph3","vehicle_uid":"gone","url":"/p/4"}]},
      "cursor":"12"})"));
  ASSERT_TRUE(answer);
  std::vector<PhotoDownload> downloads = applySyncRecords(d->s(), *answer);
  ASSERT_EQ(downloads.size(), 2u);  // v1 holds ph1 already; "gone" is no vehicle here
  EXPECT_EQ(downloads[0].url, "/p/1");
  EXPECT_EQ(downloads[1].photoUid, "wph2");
  // The first downloads, the second does not.
  EXPECT_TRUE(d->s().syncAttachPhoto("v2", "wph1", "SU1H"));
  EXPECT_FALSE(d->s().syncAttachPhoto("v2", "wph1", "SU1H"));
  // Only the attached photo gets the "p" print; "wph2" gets none because its data never arrived.
  finishSyncAnswer(d->s(), d->state, d->cache, *answer);

  EXPECT_EQ(d->s().vehicles()[1].photos, std::vector<PhotoData>{"SU1H"});
  EXPECT_EQ(printOf(d->state.prints, "photo:wph1"), "p");
  EXPECT_FALSE(d->state.prints.contains("photo:wph2"));
  // Neither goes back up, and the missing one is not deleted on the website.
  EXPECT_TRUE(photosToPush(d->s(), d->state).empty());
  EXPECT_TRUE(deletedKeys(d->requestBody()).empty());
  // Attached photo data is in the saved document.
  EXPECT_NE(d->s().toJson().find("SU1H"), std::string::npos);
}

TEST_F(SyncTest, ProfileFromTheAnswerKeepsLocalTextsWhereItsAreEmpty) {
  auto d = linkedShop();
  // An empty phone and a null address do not overwrite the local values.
  d->exchange(R"({"profile":{"name":"Sai Motors Pune","tagline":"Trusted cars","phone":"","address":null},
      "cursor":"12"})");
  EXPECT_EQ(d->s().shopName(), "Sai Motors Pune");
  EXPECT_EQ(d->s().shopTagline(), "Trusted cars");
  EXPECT_EQ(d->s().shopPhone(), "9876543210");
  EXPECT_EQ(d->s().shopAddress(), "Pune");
  // The logo is not part of the profile exchange and stays.
  EXPECT_EQ(d->s().shopLogo(), "TE9HTw==");
  // Print of the merged profile, so the next request leaves the profile out.
  EXPECT_EQ(d->state.profilePrint, fingerprint(profileJson(d->s())));
  EXPECT_EQ(d->requestBody().find("profile"), nullptr);
}

TEST_F(SyncTest, ReplacingLocalRecordsHappensOnlyBeforeTheFirstExchange) {
  Device d(kShop);
  d.state.prints.set("sale:old", "1");
  d.state.cursor = "5";
  // A cursor is held, so the replace request is ignored and prints stay.
  prepareSync(d.s(), d.state, true);
  EXPECT_EQ(d.s().vehicles().size(), 2u);
  EXPECT_TRUE(d.state.prints.contains("sale:old"));

  // No cursor now: this counts as before the first exchange.
  d.state.cursor.reset();
  prepareSync(d.s(), d.state, true);
  // The replace clears every record list, the profile texts and all prints.
  EXPECT_TRUE(d.s().vehicles().empty());
  EXPECT_TRUE(d.s().reminders().empty());
  EXPECT_EQ(d.s().shopName(), "");
  EXPECT_TRUE(d.state.prints.empty());
  // In memory only: the saved document is the old one until the exchange ends.
  EXPECT_NE(d.prefs->getString(kStoreKey)->find("Maruti"), std::string::npos);
}

// ---- state kept between runs ----

TEST(SyncStateStore, PersistsAndLoadsBack) {
  // Every field of SyncState is set, so persist and load are checked for each.
  MemoryPreferences prefs;
  SyncState s;
  s.prints.set("vehicle:v1", "1a2b");
  s.prints.set("photo:ph1", "p");
  s.cursor = "c-42";
  s.profilePrint = "9f";
  s.lastSyncAt = LocalDateTime::fromParts(2025, 1, 31, 10, 5, 7);
  ASSERT_TRUE(s.persist(prefs));
  // Prints are saved as a JSON object in the order they were set.
  EXPECT_EQ(prefs.getString(kSyncPrintsKey), R"({"vehicle:v1":"1a2b","photo:ph1":"p"})");
  // Time saved with milliseconds.
  EXPECT_EQ(prefs.getString(kSyncAtKey), "2025-01-31T10:05:07.000");

  SyncState back = SyncState::load(prefs);
  EXPECT_EQ(back.prints.entries(), s.prints.entries());
  EXPECT_EQ(back.cursor, "c-42");
  EXPECT_EQ(back.profilePrint, "9f");
  EXPECT_EQ(back.lastSyncAt, s.lastSyncAt);
}

// Each case is a prints text and a time text; entries counts the prints load must keep.
TEST(SyncStateStore, UnreadableValuesCountAsNeverWritten) {
  const struct {
    const char* prints;
    const char* at;
    size_t entries;
  } cases[] = {
      {"not json", "yesterday", 0},
      {"[\"vehicle:v1\"]", "", 0},
      {"{\"sale:s1\":7,\"sale:s2\":\"ab\"}", "31/01/2025", 2},  // values kept as text
  };
  for (const auto& c : cases) {
    MemoryPreferences prefs;
    prefs.setString(kSyncPrintsKey, c.prints);
    prefs.setString(kSyncAtKey, c.at);
    SyncState s = SyncState::load(prefs);
    // Not JSON or not an object gives no prints; an object keeps every entry, numbers included.
    EXPECT_EQ(s.prints.size(), c.entries) << c.prints;
    // An unreadable time reads as none.
    EXPECT_FALSE(s.lastSyncAt) << c.at;
    // Never written in these preferences, so no cursor and an empty profile print.
    EXPECT_FALSE(s.cursor);
    EXPECT_EQ(s.profilePrint, "");
  }
  MemoryPreferences prefs;
  prefs.setString(kSyncPrintsKey, R"({"sale:s1":7})");
  // The number 7 is read back as the text "7".
  EXPECT_EQ(printOf(SyncState::load(prefs).prints, "sale:s1"), "7");
}

// ---- two phones, one website ----

std::map<std::string, std::string> shopView(const MotorStore& s) {
  // Every outgoing wire form, each photo as vehicle uid, index and data, and the profile text:
  // comparing two of these compares all synced content, photo order included.
  std::map<std::string, std::string> out;
  for (const auto& item : syncOutgoing(s)) out[item.key] = item.wire;
  for (const Vehicle& v : s.vehicles())
    for (size_t i = 0; i < v.photos.size() && i < v.photoUids.size(); ++i)
      out["photo:" + v.photoUids[i]] = v.uid + "#" + std::to_string(i) + ":" + v.photos[i].str();
  out["profile"] = profileJson(s);
  return out;
}

TEST_F(SyncTest, TwoPhonesExchangingThroughTheWebsiteEndWithTheSameBooks) {
  // One website shared by both devices, keeping the last form of each item and a sequence number
  // for cursors.
  FakeWebsite web;
  Device a(kShop);
  Device b("");  // a new install with the demo shop, taking the website's records
  // Phone a sends everything and uploads its photos.
  web.sync(a);
  // Phone b has no cursor, so replaceLocal clears its demo shop before taking the website's
  // records.
  web.sync(b, true);
  ASSERT_EQ(shopView(b.s()), shopView(a.s()));
  EXPECT_EQ(b.s().vehicles()[0].photos, a.s().vehicles()[0].photos);

  // Both change things between exchanges.
  Vehicle v = a.s().vehicles()[0];
  v.askPrice = 345000;
  a.s().saveVehicle(v);
  a.s().addVehiclePhoto(2, "TkVX");
  a.s().deletePayment(1);
  a.s().setPaperStatus(1, 1, "in_progress");
  Expense e;
  e.category = "utilities";
  e.amount = 2300;
  b.s().addExpense(e);
  b.s().setJobStatus(b.s().jobs()[0].id, "ready");
  // Removes the second photo of b's first vehicle.
  b.s().removeVehiclePhoto(b.s().vehicles()[0].id, 1);
  b.s().saveProfile("Sai Motors", std::string("Since 1998"));

  // a sends its edits, b sends its own and receives a's, then a receives b's; two syncs alone
  // would leave a without b's changes.
  web.sync(a);
  web.sync(b);
  web.sync(a);
  EXPECT_EQ(shopView(b.s()), shopView(a.s()));
  EXPECT_EQ(a.s().expenses().size(), 2u);
  // a's payment deletion reached b.
  EXPECT_EQ(b.s().payments().size(), 0u);
  EXPECT_EQ(b.s().vehicles()[1].photos, std::vector<PhotoData>{"TkVX"});
  // b's photo removal reached a, leaving one photo.
  EXPECT_EQ(a.s().vehicles()[0].photos, std::vector<PhotoData>{"QUFB"});
  EXPECT_EQ(a.s().shopTagline(), "Since 1998");

  // Settled: neither has anything left to send.
  for (Device* d : {&a, &b}) {
    SyncRequest req = d->request();
    EXPECT_EQ(req.body, R"({"since":")" + *d->state.cursor + R"(","changes":{},"deleted":[]})");
    EXPECT_TRUE(photosToPush(d->s(), d->state).empty());
  }
  // And a restart changes nothing of that.
  SyncState reloaded = SyncState::load(*b.prefs);
  WireCache fresh;
  EXPECT_EQ(buildSyncRequest(b.s(), reloaded, fresh).body,
            R"({"since":")" + *b.state.cursor + R"(","changes":{},"deleted":[]})");
}

}  // namespace
}  // namespace motors
