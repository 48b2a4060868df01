// The demo shop a first start (or "Reset to demo data") fills the store with.
#include <gtest/gtest.h>

#include <functional>

#include "core/json/json_value.h"
#include "core/prefs/memory_preferences.h"
#include "core/store/motor_store.h"

namespace motors {
namespace {

using LDT = LocalDateTime;

// Builds a calendar date with no time of day, so the seeded dates below can be compared with one
// call.
LDT date(int y, int m, int d) { return LDT::fromParts(y, m, d); }

// The store document with every uid blanked, to compare two seedings.
std::string withoutUids(const std::string& document) {
  JsonParseResult r = parseJson(document);
  EXPECT_TRUE(r.value);
  // A std::function lets the lambda call itself for nested arrays and objects, which a plain auto
  // lambda cannot do.
  std::function<void(JsonValue&)> blank = [&](JsonValue& v) {
    if (v.isArray()) {
      for (auto& e : v.asArray()) blank(e);
    } else if (v.isObject()) {
      for (auto& [k, e] : v.asObject()) {
        // The key stays with an empty value, so two documents that differ only in their uids print
        // to the same text.
        if (k == "uid") e = JsonValue("");
        else blank(e);
      }
    }
  };
  blank(*r.value);
  return toJsonText(*r.value);
}

class Demo : public ::testing::Test {
 protected:
  // Every test seeds at this fixed moment unless it calls setNow before start(), because the
  // demo's dates are counted from "now" at seeding time.
  void SetUp() override { setNow(LDT::fromParts(2025, 1, 3, 10, 30)); }
  // Handing back an empty clock function stops the fixed time from carrying over into later tests.
  void TearDown() override { LDT::setClock({}); }
  void setNow(LDT now) {
    // The instant is captured by value, so every read of the clock returns exactly this moment.
    LDT::setClock([now] { return now; });
  }
  void start() {
    // Empty preferences hold no saved document, so init() treats this as a first start and seeds
    // the demo shop.
    prefs = std::make_shared<MemoryPreferences>();
    store = std::make_unique<MotorStore>();
    store->init(prefs);
  }

  std::shared_ptr<MemoryPreferences> prefs;
  std::unique_ptr<MotorStore> store;
};

TEST_F(Demo, FirstStartFillsAndSavesTheDemoShop) {
  start();
  // Holding a const reference means only the read-only accessors are exercised here.
  const MotorStore& s = *store;
  EXPECT_EQ(s.vehicles().size(), 5u);
  EXPECT_EQ(s.sales().size(), 1u);
  EXPECT_EQ(s.parts().size(), 5u);
  EXPECT_EQ(s.vendors().size(), 2u);
  EXPECT_EQ(s.jobs().size(), 3u);
  EXPECT_EQ(s.jobParts().size(), 3u);
  EXPECT_EQ(s.appointments().size(), 3u);
  EXPECT_EQ(s.cares().size(), 2u);
  EXPECT_EQ(s.expenses().size(), 4u);
  // The demo's one sale comes with no payment records, and stock, purchase orders, enquiries and
  // reminders all start empty.
  EXPECT_EQ(s.payments().size(), 0u);
  EXPECT_EQ(s.partMoves().size(), 0u);
  EXPECT_EQ(s.purchaseOrders().size(), 0u);
  EXPECT_EQ(s.poLines().size(), 0u);
  EXPECT_EQ(s.enquiries().size(), 0u);
  EXPECT_EQ(s.reminders().size(), 0u);

  // The seeded shop is written to preferences as one document under kStoreKey, byte for byte what
  // toJson() returns.
  ASSERT_TRUE(store->flush());
  EXPECT_EQ(prefs->getString(kStoreKey), store->toJson());
  // Every record got its uid from that save.
  JsonParseResult doc = parseJson(store->toJson());
  ASSERT_TRUE(doc.value);
  for (const auto& [key, list] : doc.value->asObject()) {
    // Only top-level arrays hold records; the profile object and any other non-array member have
    // no uid to check.
    if (!list.isArray()) continue;
    for (const auto& r : list.asArray()) EXPECT_EQ(r.find("uid")->asString().size(), 16u) << key;
  }

  EXPECT_EQ(s.shopName(), "Varlo Motors");
  EXPECT_EQ(s.shopTagline(), "Trusted used cars & service");
  EXPECT_EQ(s.shopPhone(), "+91 98xxxxxx00");
  EXPECT_EQ(s.shopAddress(), "Pataudi Road, Haryana");
  // The demo sets no logo, so the empty string is its "no logo" state.
  EXPECT_EQ(s.shopLogo(), "");
}

TEST_F(Demo, DatesCountBackAcrossTheYearFromTheDayOfSeeding) {
  start();
  const MotorStore& s = *store;
  struct Case {
    const char* what;
    OptDate actual;
    LDT expected;
  };
  // With seeding on 3 January 2025, vehicle 1 is dated 25 days back (9 December 2024), the sale 8
  // days back (26 December), and job 3 on the seeding day itself.
  const Case cases[] = {
      {"vehicle 1 bought", s.vehicles()[0].acqDate, date(2024, 12, 9)},
      {"vehicle 2 bought", s.vehicles()[1].acqDate, date(2024, 12, 16)},
      {"vehicle 3 taken in", s.vehicles()[2].acqDate, date(2024, 12, 24)},
      {"vehicle 4 bought", s.vehicles()[3].acqDate, date(2024, 11, 24)},
      {"vehicle 5 bought", s.vehicles()[4].acqDate, date(2024, 11, 9)},
      {"sale", s.sales()[0].saleDate, date(2024, 12, 26)},
      {"job 1 in", s.jobs()[0].inDate, date(2025, 1, 1)},
      {"job 2 in", s.jobs()[1].inDate, date(2025, 1, 2)},
      {"job 3 in", s.jobs()[2].inDate, date(2025, 1, 3)},
      {"appointment 1", s.appointments()[0].prefDate, date(2025, 1, 4)},
      {"appointment 2", s.appointments()[1].prefDate, date(2025, 1, 5)},
      {"appointment 3", s.appointments()[2].prefDate, date(2025, 1, 6)},
      {"care 1 last service", s.cares()[0].lastServiceDate, date(2024, 12, 26)},
      {"care 1 next service", s.cares()[0].nextServiceDate, date(2025, 6, 26)},
      {"care 1 insurance", s.cares()[0].insuranceTill, date(2025, 1, 15)},
      {"care 1 PUC", s.cares()[0].pucTill, date(2024, 12, 31)},
      {"care 2 last service", s.cares()[1].lastServiceDate, date(2024, 7, 12)},
      {"care 2 next service", s.cares()[1].nextServiceDate, date(2025, 1, 12)},
      {"expense 1", s.expenses()[0].onDate, date(2024, 12, 29)},
      {"expense 2", s.expenses()[1].onDate, date(2024, 12, 29)},
      {"expense 3", s.expenses()[2].onDate, date(2024, 12, 22)},
      {"expense 4", s.expenses()[3].onDate, date(2024, 12, 25)},
  };
  for (const auto& c : cases) EXPECT_EQ(c.actual, c.expected) << c.what;
  // The creation stamp keeps the clock's exact minute (10:30), not just the date.
  for (const auto& v : s.vehicles()) EXPECT_EQ(v.createdAt, LDT::fromParts(2025, 1, 3, 10, 30));
  // Job 1 has no out date, so it is still open in the shop.
  EXPECT_EQ(s.jobs()[0].outDate, std::nullopt);
  EXPECT_EQ(s.cares()[1].insuranceTill, std::nullopt);
}

TEST_F(Demo, NextServiceIsClampedToTheEndOfAShortMonth) {
  // Sale on 31 August (8 days before 8 September): six months on is the
  // last day of February.
  setNow(LDT::fromParts(2025, 9, 8, 9, 0));
  start();
  // As in the default seeding, care 1's last service falls on the sale date; there, 26 December
  // 2024 leads to a next service on 26 June 2025.
  EXPECT_EQ(store->cares()[0].lastServiceDate, date(2025, 8, 31));
  // 31 August plus six months would be 31 February. 2026 is not a leap year, so the date clamps to
  // the 28th.
  EXPECT_EQ(store->cares()[0].nextServiceDate, date(2026, 2, 28));
}

TEST_F(Demo, VehiclesAsListed) {
  start();
  const auto& v = store->vehicles();
  struct Row {
    int64_t id;
    const char* vtype;
    const char* reg;
    const char* title;
    const char* fuel;
    int64_t km;
    const char* mode;
    double cost, refurb, ask;
    const char* status;
  };
  const Row rows[] = {
      {1, "car", "HR26 AB 1234", "2019 Maruti Swift VXi", "petrol", 42000, "purchase", 480000, 22000, 565000,
       "available"},
      {2, "car", "HR26 CD 5678", "2020 Hyundai i20 Sportz", "petrol", 31000, "purchase", 620000, 15000, 715000,
       "available"},
      {3, "bike", "HR26 EF 9012", "2021 Honda Activa 6G", "petrol", 12000, "consignment", 0, 1500, 78000,
       "available"},
      {4, "car", "HR26 GH 3456", "2021 Tata Nexon XZ+", "diesel", 28000, "purchase", 890000, 18000, 1020000,
       "available"},
      {5, "car", "HR26 JK 7788", "2018 Maruti Baleno Delta", "petrol", 55000, "purchase", 520000, 28000, 610000,
       "sold"},
  };
  ASSERT_EQ(v.size(), 5u);
  for (size_t i = 0; i < 5; ++i) {
    SCOPED_TRACE(rows[i].title);
    EXPECT_EQ(v[i].id, rows[i].id);
    EXPECT_EQ(v[i].vtype, rows[i].vtype);
    EXPECT_EQ(v[i].regNo, rows[i].reg);
    EXPECT_EQ(v[i].title(), rows[i].title);
    EXPECT_EQ(v[i].fuel, rows[i].fuel);
    EXPECT_EQ(v[i].km, rows[i].km);
    EXPECT_EQ(v[i].acqMode, rows[i].mode);
    EXPECT_EQ(v[i].acqCost, rows[i].cost);
    EXPECT_EQ(v[i].refurbCost, rows[i].refurb);
    EXPECT_EQ(v[i].askPrice, rows[i].ask);
    EXPECT_EQ(v[i].status, rows[i].status);
    // Vehicle 3 is the one consignment; it alone lacks a transmission and RC papers.
    bool consignment = rows[i].id == 3;
    EXPECT_EQ(v[i].transmission, consignment ? std::nullopt : std::optional<std::string>("manual"));
    EXPECT_EQ(v[i].rcOk, !consignment);
    // Only vehicles 1, 2 and 4 are seeded as accident-free.
    EXPECT_EQ(v[i].accidentFree, rows[i].id == 1 || rows[i].id == 2 || rows[i].id == 4);
    EXPECT_TRUE(v[i].photos.empty());
    EXPECT_TRUE(v[i].papers.empty());
  }
  EXPECT_EQ(v[2].variant, std::nullopt);
  EXPECT_EQ(v[4].ownersCount, 2);
  EXPECT_EQ(v[0].sourceName, "Tarak");
  EXPECT_EQ(v[2].commissionPct, 5);
  EXPECT_EQ(v[2].priceFloor, 72000);
  EXPECT_EQ(v[2].sourceName, "Meera (owner)");
  EXPECT_EQ(v[2].sourceContact, "98xxxxxx01");

  const Sale& sale = store->sales()[0];
  EXPECT_EQ(sale.vehicleId, 5);
  EXPECT_EQ(sale.buyerName, "Karan Batra");
  EXPECT_EQ(sale.salePrice, 598000);
  EXPECT_EQ(sale.payMode, "finance");
  EXPECT_EQ(sale.notes, "Delivered");
}

TEST_F(Demo, PartsComeFromTheRightVendorAndOneIsLow) {
  start();
  const auto& p = store->parts();
  ASSERT_EQ(p.size(), 5u);
  // Each entry is the expected vendor id for the part at the same position.
  const int64_t vendors[] = {2, 1, 1, 2, 2};
  for (size_t i = 0; i < 5; ++i) EXPECT_EQ(p[i].vendorId, vendors[i]) << p[i].name;
  EXPECT_EQ(p[3].name, "Wiper Blade 24\"");
  EXPECT_EQ(p[3].partNo, std::nullopt);
  EXPECT_EQ(p[3].location, std::nullopt);
  EXPECT_EQ(p[4].condition, "used");
  EXPECT_EQ(p[1].unit, "set");
  std::vector<int64_t> low;
  for (const auto& part : p)
    if (part.reorderLevel > 0 && part.stock <= part.reorderLevel) low.push_back(part.id);
  EXPECT_EQ(low, (std::vector<int64_t>{3}));
  EXPECT_EQ(store->vendors()[0].gstin, "06ABCDE1234F1Z5");
  EXPECT_EQ(store->vendors()[1].gstin, std::nullopt);
  // Job lines do not take from stock.
  EXPECT_EQ(p[0].stock, 24);
  EXPECT_EQ(store->jobParts()[0].qty, 3);
}

TEST_F(Demo, ResetAfterChangesGivesAFirstStartOfTheNewDayAndDropsTheLogo) {
  start();
  // The profile is customised first, so the test can show that reset throws away every profile
  // field, logo included.
  store->saveProfile("My Garage", "tag", "1", "here", "bG9nbw==");
  store->clearAll();
  // Moving the clock before the reset checks that the new seeding counts from the new day, not the
  // first one.
  setNow(LDT::fromParts(2025, 3, 1, 8, 0));
  store->resetAll();
  EXPECT_EQ(store->shopLogo(), "");
  EXPECT_EQ(store->shopName(), "Varlo Motors");
  // 1 March 2025 minus 25 days is 4 February, the same offset that gave 9 December from 3 January.
  EXPECT_EQ(store->vehicles()[0].acqDate, date(2025, 2, 4));

  auto fresh = std::make_shared<MemoryPreferences>();
  MotorStore first;
  first.init(fresh);
  // A second store seeded fresh at the same clock must produce the same document once uids are
  // blanked, since uids differ from one seeding to the next.
  EXPECT_EQ(withoutUids(store->toJson()), withoutUids(first.toJson()));
  ASSERT_TRUE(store->flush());
  // The reset is saved like a first start: the stored text equals the in-memory document.
  EXPECT_EQ(prefs->getString(kStoreKey), store->toJson());
}

}  // namespace
}  // namespace motors
