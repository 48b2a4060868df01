/*
 * Checks the shop's figures (computeKpis, thisMonth, vehicleSaleProfit, salesTotals and
 * saleProfit) against hand-worked sums. Fixture stores are filled by Shop, which builds a backup
 * document from record objects and restores it, so records enter the way a backup's do. KpisTest
 * pins LocalDateTime's clock before init and clears it afterwards, and every computeKpis call also
 * gets an explicit now. A store initialised from empty preferences already holds records, which
 * DemoShopAtTheEndOfItsMonth checks and EmptyStoreIsAllZero clears. Monthly figures are tested at
 * the edges of months and across a year's turn.
 */
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/figures/kpis.h"
#include "core/prefs/memory_preferences.h"
#include "core/store/motor_store.h"

namespace motors {
namespace {

// Shorthand for building a moment; the time fields default to midnight.
LocalDateTime at(int y, int m, int d, int h = 0, int min = 0, int s = 0, int us = 0) {
  return LocalDateTime::fromParts(y, m, d, h, min, s, us);
}

// A store holding exactly the records a test lists, loaded the way a backup is.
struct Shop {
  std::vector<Vehicle> vehicles;
  std::vector<Sale> sales;
  std::vector<Part> parts;
  std::vector<Job> jobs;
  std::vector<JobPart> jobParts;
  std::vector<Appointment> appointments;
  std::vector<Expense> expenses;

  // Each list starts with a comma, which relies on the profile entry that loadInto writes first.
  // Items are written with their own toJson and separated by commas.
  template <class T>
  static void list(std::string& out, const char* key, const std::vector<T>& items) {
    out.append(",\"").append(key).append("\":[");
    for (size_t i = 0; i < items.size(); ++i) {
      if (i) out.push_back(',');
      out.append(items[i].toJson());
    }
    out.push_back(']');
  }

  // Restoring replaces what the store held, which MonthEdgesAgreeWithThisMonth relies on when it
  // loads into one store repeatedly. ASSERT_TRUE returns only from this function, so a refused
  // restore fails the test while the caller runs on.
  void loadInto(MotorStore& store) const {
    std::string doc = "{\"app\":\"motors\",\"format\":1,\"data\":{\"profile\":{}";
    list(doc, "vehicles", vehicles);
    list(doc, "sales", sales);
    list(doc, "parts", parts);
    list(doc, "jobs", jobs);
    list(doc, "jobParts", jobParts);
    list(doc, "appointments", appointments);
    list(doc, "expenses", expenses);
    doc.append("}}");
    ASSERT_TRUE(store.restoreBackup(doc).ok());
  }
};

// pct matters only for consignment vehicles; purchase profit uses cost and refurb.
Vehicle vehicle(int64_t id, const std::string& status, const std::string& mode, double cost, double refurb,
                double pct = 0) {
  Vehicle v;
  v.id = id;
  v.status = status;
  v.acqMode = mode;
  v.acqCost = cost;
  v.refurbCost = refurb;
  v.commissionPct = pct;
  return v;
}

Sale sale(int64_t id, int64_t vehicleId, OptDate when, double price, double commission = 0) {
  Sale s;
  s.id = id;
  s.vehicleId = vehicleId;
  s.saleDate = when;
  s.salePrice = price;
  s.commission = commission;
  return s;
}

class KpisTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The clock is pinned before init, so anything init dates uses the fixed moment. TearDown sets
    // an empty function to clear the pin for later tests.
    LocalDateTime::setClock([] { return at(2025, 1, 31, 10, 0); });
    store.init(prefs);
  }
  void TearDown() override { LocalDateTime::setClock({}); }

  std::shared_ptr<MemoryPreferences> prefs = std::make_shared<MemoryPreferences>();
  MotorStore store;
};

TEST(KpisRules, ThisMonthComparesYearAndMonthOfNow) {
  const LocalDateTime now = at(2025, 3, 15, 12, 0);
  struct Case {
    OptDate d;
    bool in;
  } cases[] = {
      {std::nullopt, false},
      {at(2025, 3, 1), true},
      {at(2025, 3, 31, 23, 59, 59, 999999), true},
      {at(2025, 2, 28, 23, 59, 59, 999999), false},
      {at(2025, 4, 1), false},
      {at(2024, 3, 15), false},  // same month, another year
      {at(2026, 3, 15), false},
  };
  // Only year and month are compared. Every instant of the month is in, down to its last
  // microsecond, while the same month of another year and an absent date are out.
  for (const auto& c : cases)
    EXPECT_EQ(thisMonth(c.d, now), c.in) << (c.d ? c.d->isoString() : "none");
}

TEST(KpisRules, VehicleSaleProfit) {
  struct Case {
    const char* what;
    Vehicle v;
    Sale s;
    double profit;
  } cases[] = {
      {"consignment, no commission kept: the percentage", vehicle(1, "sold", "consignment", 0, 0, 10),
       sale(1, 1, at(2025, 1, 5), 500000, 0), 50000},
      {"consignment with a commission: the commission whatever the percentage",
       vehicle(1, "sold", "consignment", 0, 0, 10), sale(1, 1, at(2025, 1, 5), 500000, 20000), 20000},
      {"consignment, fractional percentage", vehicle(1, "sold", "consignment", 0, 0, 2.5),
       sale(1, 1, at(2025, 1, 5), 80000, 0), 2000},
      {"bought, sold at a loss", vehicle(1, "sold", "purchase", 300000, 20000),
       sale(1, 1, at(2025, 1, 5), 310000), -10000},
      {"bought: a commission on the sale is ignored", vehicle(1, "sold", "purchase", 300000, 20000),
       sale(1, 1, at(2025, 1, 5), 400000, 5000), 80000},
  };
  // Consignment earns the sale's commission when it is not zero, and otherwise price times
  // pct/100: 500000 at 10 % gives 50000, 80000 at 2.5 % gives 2000. A bought vehicle earns price
  // minus cost minus refurb, so 310000 - 320000 gives -10000, and any commission is ignored.
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(vehicleSaleProfit(c.v, c.s), c.profit) << c.what;
}

TEST_F(KpisTest, DemoShopAtTheEndOfItsMonth) {
  MotorKpis want;
  want.inStock = 4;
  want.onConsignment = 1;
  want.stockValue = 502000 + 635000 + 908000;
  want.soldThisMonth = 1;
  want.salesRevenue = 598000;
  // The figures of the store init provides at the pinned moment. Vehicle profit is 598000 - 548000
  // = 50000 and service profit is 2230 + 610 = 2840, so the net is 50000 + 2840 - 93200 = -40360.
  want.vehicleProfit = 598000 - (520000 + 28000);
  want.openJobs = 2;
  want.readyJobs = 1;
  want.serviceRevenue = (1200 + 3 * 480 + 1450) + (450 + 480);
  want.serviceProfit = (1200 + 3 * 480 + 1450 - 3 * 320 - 900) + (450 + 480 - 320);
  want.partsValue = 24 * 320 + 6 * 900 + 3 * 260 + 15 * 180 + 2 * 1200;
  want.lowStock = 1;
  want.monthExpenses = 35000 + 48000 + 6000 + 4200;
  want.netProfit = want.vehicleProfit + want.serviceProfit - want.monthExpenses;
  want.pendingAppointments = 3;
  EXPECT_EQ(computeKpis(store, at(2025, 1, 31, 10, 0)), want);
  EXPECT_DOUBLE_EQ(want.netProfit, -40360);

  // The first moment of the next month starts every monthly figure again;
  // stock, jobs in hand, parts and appointments stay.
  MotorKpis next = want;
  next.soldThisMonth = 0;
  next.salesRevenue = next.vehicleProfit = next.serviceRevenue = next.serviceProfit = 0;
  next.monthExpenses = next.netProfit = 0;
  // One instant into the next month, every monthly field is zero while the counts of things in
  // hand stay.
  EXPECT_EQ(computeKpis(store, at(2025, 2, 1)), next);
  // So does the same month of another year.
  EXPECT_EQ(computeKpis(store, at(2024, 1, 31, 10, 0)), next);
}

TEST_F(KpisTest, EmptyStoreIsAllZero) {
  // clearAll removes the records init provided, and a default MotorKpis is all zero.
  store.clearAll();
  EXPECT_EQ(computeKpis(store, at(2025, 1, 31)), MotorKpis{});
  EXPECT_EQ(salesTotals(store), SalesTotals{});
}

TEST_F(KpisTest, StockCountsOnlyVehiclesInHand) {
  Shop shop;
  shop.vehicles = {
      vehicle(1, "available", "purchase", 300000, 20000),
      vehicle(2, "reserved", "purchase", 100000, 5000),
      vehicle(3, "available", "consignment", 0, 1500, 5),
      vehicle(4, "reserved", "consignment", 0, 0, 5),
      vehicle(5, "sold", "purchase", 999999, 0),
      vehicle(6, "returned", "consignment", 0, 0, 5),
      vehicle(7, "dismantled", "purchase", 50000, 0),
  };
  // Only available and reserved vehicles count, ids 1 to 4, of which two are consignment. Sold,
  // returned and dismantled vehicles are out.
  shop.loadInto(store);
  MotorKpis k = computeKpis(store, at(2025, 1, 31));
  EXPECT_EQ(k.inStock, 4);
  EXPECT_EQ(k.onConsignment, 2);
  // Consignment vehicles belong to their owners: their refurbishment is not stock value.
  EXPECT_DOUBLE_EQ(k.stockValue, 320000 + 105000);
}

TEST_F(KpisTest, SalesOfTheMonth) {
  Shop shop;
  shop.vehicles = {
      vehicle(1, "sold", "purchase", 300000, 20000),
      vehicle(2, "sold", "consignment", 0, 0, 10),
      vehicle(3, "sold", "purchase", 100000, 0),
      vehicle(4, "sold", "purchase", 100000, 0),
  };
  shop.sales = {
      sale(1, 1, at(2025, 1, 1), 310000),          // first moment of the month: counts, at a loss
      sale(2, 2, at(2025, 1, 20, 18, 30), 500000),  // consignment: 10 %
      sale(3, 3, at(2024, 12, 31, 23, 59), 150000),  // last month
      sale(4, 4, std::nullopt, 150000),             // undated never counts
      sale(5, 99, at(2025, 1, 10), 70000),          // its vehicle is gone
  };
  shop.loadInto(store);
  MotorKpis k = computeKpis(store, at(2025, 1, 31, 10, 0));
  // Sale 5's vehicle is missing: the sale still counts and adds its revenue, but earns no profit.
  EXPECT_EQ(k.soldThisMonth, 3);
  EXPECT_DOUBLE_EQ(k.salesRevenue, 310000 + 500000 + 70000);
  EXPECT_DOUBLE_EQ(k.vehicleProfit, -10000 + 50000);
  // Revenue never enters the net, only profit.
  EXPECT_DOUBLE_EQ(k.netProfit, 40000);

  // The sales screen's all-time figures: every sale counts, only those with
  // a vehicle earn.
  SalesTotals t = salesTotals(store);
  // salesTotals ignores dates, so all five sales count. Sales 3 and 4 each earn 150000 - 100000 =
  // 50000, while sale 5, with no vehicle, earns 0 as saleProfit shows.
  EXPECT_EQ(t.count, 5);
  EXPECT_DOUBLE_EQ(t.revenue, 310000 + 500000 + 150000 + 150000 + 70000);
  EXPECT_DOUBLE_EQ(t.grossProfit, -10000 + 50000 + 50000 + 50000);
  EXPECT_DOUBLE_EQ(saleProfit(store, store.sales()[4]), 0);
  EXPECT_DOUBLE_EQ(saleProfit(store, store.sales()[1]), 50000);
}

TEST_F(KpisTest, ServiceFiguresFollowTheDayTheVehicleCameIn) {
  Shop shop;
  auto job = [](int64_t id, const std::string& status, OptDate in, OptDate out, double labour, double discount) {
    Job j;
    j.id = id;
    j.status = status;
    j.inDate = in;
    j.outDate = out;
    j.labourCharge = labour;
    j.discount = discount;
    return j;
  };
  auto line = [](int64_t id, int64_t jobId, double qty, double rate, double cost) {
    JobPart l;
    l.id = id;
    l.jobId = jobId;
    l.qty = qty;
    l.rate = rate;
    l.cost = cost;
    return l;
  };
  // A job counts toward the month by its in date, and cancelled jobs are left out. Revenue is
  // labour plus qty × rate minus discount: job 1 is 500 + 300 - 100 = 700, job 4 is 200, and job 6
  // is 1000 - 1500 = -500, because the discount is not capped.
  shop.jobs = {
      job(1, "delivered", at(2025, 1, 3), at(2025, 1, 4), 500, 100),
      job(2, "delivered", at(2024, 12, 28), at(2025, 1, 2), 9000, 0),  // came in last month
      job(3, "cancelled", at(2025, 1, 10), std::nullopt, 7000, 0),
      job(4, "open", at(2025, 1, 30), std::nullopt, 0, 0),
      job(5, "in_progress", std::nullopt, std::nullopt, 300, 0),  // no date: not the month's
      job(6, "ready", at(2025, 1, 15), std::nullopt, 1000, 1500),  // discount above the bill
  };
  shop.jobParts = {
      line(1, 1, 2, 150, 100), line(2, 2, 5, 1000, 500), line(3, 3, 1, 800, 400),
      line(4, 4, 1, 200, 120), line(5, 99, 1, 5000, 1000),  // a line of no job
  };
  shop.loadInto(store);
  // Profit subtracts qty × cost: job 1 is 700 - 200 = 500, job 4 is 200 - 120 = 80, and job 6 is
  // -500. open and in_progress make the two open jobs. The line of job 99 belongs to no job and is
  // ignored.
  MotorKpis k = computeKpis(store, at(2025, 1, 31));
  EXPECT_EQ(k.openJobs, 2);
  EXPECT_EQ(k.readyJobs, 1);
  EXPECT_DOUBLE_EQ(k.serviceRevenue, 700 + 200 + -500);
  EXPECT_DOUBLE_EQ(k.serviceProfit, 500 + 80 + -500);
  EXPECT_DOUBLE_EQ(k.netProfit, 80);
}

// Every monthly figure uses the same month test, at both ends of the month
// and across the turn of the year.
TEST_F(KpisTest, MonthEdgesAgreeWithThisMonth) {
  // The nows are the last minute of a year, the first instant of the next year, and a leap day.
  // The dates fall on both sides of each.
  const LocalDateTime nows[] = {at(2024, 12, 31, 23, 59), at(2025, 1, 1), at(2024, 2, 29, 12, 0)};
  const OptDate dates[] = {at(2024, 12, 1),
                           at(2024, 12, 31, 23, 59, 59, 999999),
                           at(2025, 1, 1),
                           at(2024, 11, 30, 23, 59, 59, 999999),
                           at(2024, 2, 1),
                           at(2024, 2, 29, 23, 59, 59, 999999),
                           at(2024, 3, 1),
                           at(2023, 12, 15)};
  for (const OptDate& d : dates) {
    Shop shop;
    shop.vehicles = {vehicle(1, "sold", "purchase", 100, 0)};
    shop.sales = {sale(1, 1, d, 1000)};
    Job j;
    j.id = 1;
    j.status = "delivered";
    j.inDate = d;
    j.labourCharge = 300;
    shop.jobs = {j};
    Expense e;
    e.id = 1;
    e.onDate = d;
    e.amount = 50;
    shop.expenses = {e};
    // Each round restores one sale, one job and one expense on date d into the same store. The
    // sale earns 1000 - 100 = 900.
    shop.loadInto(store);
    for (const LocalDateTime& now : nows) {
      const bool in = thisMonth(d, now);
      MotorKpis k = computeKpis(store, now);
      SCOPED_TRACE(d->isoString() + " in the month of " + now.isoString());
      EXPECT_EQ(k.soldThisMonth, in ? 1 : 0);
      EXPECT_DOUBLE_EQ(k.serviceRevenue, in ? 300 : 0);
      EXPECT_DOUBLE_EQ(k.monthExpenses, in ? 50 : 0);
      EXPECT_DOUBLE_EQ(k.netProfit, in ? 900 + 300 - 50 : 0);
    }
  }
}

TEST_F(KpisTest, PartsExpensesAndAppointments) {
  Shop shop;
  auto part = [](int64_t id, double stock, double reorder, double cost) {
    Part p;
    p.id = id;
    p.name = "P" + std::to_string(id);
    p.stock = stock;
    p.reorderLevel = reorder;
    p.costPrice = cost;
    return p;
  };
  // A part is low when its reorder level is above 0 and its stock is at or below that level: parts
  // 2 and 4. Stock value is stock times cost: 0 + 200 + 50 + 100.
  shop.parts = {part(1, 0, 0, 100), part(2, 4, 4, 50), part(3, 5, 4, 10), part(4, 0.5, 1, 200)};
  auto expense = [](int64_t id, OptDate on, double amount) {
    Expense e;
    e.id = id;
    e.onDate = on;
    e.amount = amount;
    return e;
  };
  // Only expenses dated this month count, 1000 + 250.5. The undated one and last month's are left
  // out.
  shop.expenses = {expense(1, at(2025, 1, 1), 1000), expense(2, std::nullopt, 5000),
                   expense(3, at(2024, 12, 31, 23, 0), 700), expense(4, at(2025, 1, 31, 23, 59), 250.5)};
  // Requested and confirmed count as pending: three of the six.
  for (const char* status : {"requested", "confirmed", "done", "cancelled", "no_show", "requested"}) {
    Appointment a;
    a.id = static_cast<int64_t>(shop.appointments.size() + 1);
    a.status = status;
    shop.appointments.push_back(a);
  }
  shop.loadInto(store);
  MotorKpis k = computeKpis(store, at(2025, 1, 20));
  // Reorder level 0 is never low, even out of stock; stock equal to the level is low.
  EXPECT_EQ(k.lowStock, 2);
  EXPECT_DOUBLE_EQ(k.partsValue, 200 + 50 + 100);
  EXPECT_DOUBLE_EQ(k.monthExpenses, 1250.5);
  EXPECT_DOUBLE_EQ(k.netProfit, -1250.5);
  EXPECT_EQ(k.pendingAppointments, 3);
}

}  // namespace
}  // namespace motors
