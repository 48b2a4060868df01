// Money owed: which bills owe, their ageing columns, each customer's total and
// the authorisation reminder's days.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/figures/owed.h"
#include "core/prefs/memory_preferences.h"
#include "core/store/motor_store.h"
#include "core/trips/authorisation.h"

namespace motors {
namespace {

// Ages count whole calendar days to this date: a sale on 2025-06-20 is 10 days old.
const LocalDateTime kToday = LocalDateTime::fromParts(2025, 6, 30, 18, 0);

// Sales and jobs of different ages, one customer on both a sale and a job
// (the phone written two ways), an undated job, a paid-up job, a cancelled
// one and a second sale of the same vehicle that must not count twice.
const char* kBooks = R"({
 "vehicles":[{"id":1,"make":"Maruti","model":"Swift","status":"sold"},
             {"id":2,"make":"Honda","model":"City","status":"sold"},
             {"id":3,"make":"Tata","model":"Nexon","status":"sold"}],
 "sales":[{"id":1,"vehicle_id":1,"buyer_name":"Ravi","buyer_contact":"98450 12345","sale_date":"2025-06-20","sale_price":300000},
          {"id":2,"vehicle_id":2,"buyer_name":"Asha","buyer_contact":"","sale_date":"2025-03-01","sale_price":500000.5},
          {"id":3,"vehicle_id":3,"buyer_name":"Kiran","sale_date":"2025-05-01","sale_price":100},
          {"id":4,"vehicle_id":1,"buyer_name":"Ravi again","sale_date":"2025-06-21","sale_price":999999}],
 "payments":[{"id":1,"vehicle_id":1,"amount":250000,"on_date":"2025-06-20"},
             {"id":2,"vehicle_id":2,"amount":0.5},
             {"id":3,"vehicle_id":3,"amount":100}],
 "jobs":[{"id":1,"job_no":"JOB-0001","customer_name":"Ravi K","contact":"+91 9845012345","status":"delivered",
          "labour_charge":1200.25,"paid":0,"in_date":"2025-04-25","out_date":"2025-05-15"},
         {"id":2,"job_no":"JOB-0002","customer_name":"Meena","status":"ready","labour_charge":800},
         {"id":3,"job_no":"JOB-0003","customer_name":"Paid Up","status":"delivered","labour_charge":500,"paid":500,
          "in_date":"2025-06-01"},
         {"id":4,"job_no":"JOB-0004","customer_name":"Gone","status":"cancelled","labour_charge":900,"in_date":"2025-06-01"}],
 "jobParts":[{"id":1,"job_id":1,"name":"Oil","qty":2,"rate":450}],
 "profile":{"shopName":"Sai Motors"}})";

class OwedTest : public ::testing::Test {
 protected:
  // A malformed kBooks fails here, before any test reads figures from a half-loaded store.
  void SetUp() override {
    auto prefs = std::make_shared<MemoryPreferences>();
    prefs->setString(kStoreKey, kBooks);
    store.init(prefs);
    ASSERT_TRUE(store.problemText().empty()) << store.problemText();
  }
  MotorStore store;
};

TEST(OwedBuckets, TheColumnsBreakAfter30_60And90Days) {
  const struct {
    int64_t days;
    int bucket;
  } cases[] = {{0, 0}, {30, 0}, {31, 1}, {60, 1}, {61, 2}, {90, 2}, {91, 3}, {4000, 3}};
  for (const auto& c : cases) EXPECT_EQ(owedBucket(c.days), c.bucket) << c.days;
}

TEST_F(OwedTest, EveryBillWithABalanceOldestFirstInItsAgeingColumn) {
  const MoneyOwed owed = moneyOwed(store, kToday);
  struct Row {
    std::string bill;
    int64_t age;
    int bucket;
    double balance;
  };
  std::vector<Row> rows;
  for (const OwedItem& i : owed.items) rows.push_back({i.bill, i.ageDays, i.bucket, i.balance});
  // Sale 2 owes 500000.5 - 0.5 = 500000 and is 121 days old, from March 1. JOB-0001 owes labour
  // 1200.25 plus 2 × 450 in parts = 2100.25. It is 46 days old from its out date of May 15. Sale 1
  // owes 300000 - 250000 = 50000.
  ASSERT_EQ(rows.size(), 4u);
  // The undated job first, as the oldest; the settled sale, the paid-up and
  // the cancelled job and the vehicle's second sale do not appear.
  EXPECT_EQ(rows[0].bill, "JOB-0002");
  EXPECT_EQ(rows[0].bucket, 3);
  EXPECT_EQ(rows[0].balance, 800);
  EXPECT_EQ(rows[1].bill, "2");
  EXPECT_EQ(rows[1].age, 121);
  EXPECT_EQ(rows[1].bucket, 3);
  EXPECT_EQ(rows[1].balance, 500000);
  EXPECT_EQ(rows[2].bill, "JOB-0001");  // aged from its delivery, not its intake
  EXPECT_EQ(rows[2].age, 46);
  EXPECT_EQ(rows[2].bucket, 1);
  EXPECT_EQ(rows[2].balance, 2100.25);
  EXPECT_EQ(rows[3].bill, "1");
  EXPECT_EQ(rows[3].age, 10);
  EXPECT_EQ(rows[3].balance, 50000);
  // Column 3 holds sale 2 and the undated JOB-0002: 500000 + 800 = 500800. The total 50000 +
  // 2100.25 + 500800 = 552900.25.
  EXPECT_EQ(owed.buckets, (std::array<double, 4>{50000, 2100.25, 0, 500800}));
  EXPECT_EQ(owed.total, 552900.25);
  // The dashboard's sum agrees.
  const OwedTotal sum = owedTotal(store);
  EXPECT_EQ(sum.total, owed.total);
  EXPECT_EQ(sum.bills, owed.items.size());
}

TEST_F(OwedTest, OneCustomerOnASaleAndAJobHasOneTotal) {
  const MoneyOwed owed = moneyOwed(store, kToday);
  // Three customers: Meena, Asha, and Ravi, whose sale and job merge although the phone is written
  // two ways. Either spelling may be the one kept, so both are accepted.
  ASSERT_EQ(owed.customers.size(), 3u);
  const OwedCustomer* ravi = nullptr;
  for (const OwedCustomer& c : owed.customers)
    if (c.phone == "+91 9845012345" || c.phone == "98450 12345") ravi = &c;
  ASSERT_NE(ravi, nullptr);
  // 50000 from the sale plus 2100.25 from the job. The oldest of Ravi's bills is the 46-day-old
  // job.
  EXPECT_EQ(ravi->total, 52100.25);
  EXPECT_EQ(ravi->buckets, (std::array<double, 4>{50000, 2100.25, 0, 0}));
  EXPECT_EQ(ravi->oldestDays, 46);
  // The one owed longest comes first.
  EXPECT_EQ(owed.customers[0].name, "Meena");
  // Each bill's customerIndex must point at a customer whose total is above zero.
  for (const OwedItem& i : owed.items) EXPECT_EQ(owed.customers[i.customerIndex].total > 0, true);
}

TEST_F(OwedTest, APaymentTakenClearsTheBillFromTheList) {
  // Paying job 1 in full and 50000 against vehicle 1 clears both of Ravi's bills, leaving JOB-0002
  // and sale 2: 800 + 500000.
  ASSERT_TRUE(store.recordJobPayment(1, 2100.25, "upi"));
  Payment p;
  p.vehicleId = 1;
  p.amount = 50000;
  store.addPayment(p);
  const MoneyOwed owed = moneyOwed(store, kToday);
  ASSERT_EQ(owed.items.size(), 2u);
  EXPECT_EQ(owed.total, 500800);
}

TEST(AuthorisationReminder, ComesFrom60DaysBeforeAndGrowsMoreUrgent) {
  const LocalDateTime till = LocalDateTime::fromParts(2026, 3, 31);
  using S = AuthReminder::Stage;
  const struct {
    LocalDateTime today;
    std::optional<S> stage;
    int64_t left;
  } cases[] = {
      {LocalDateTime::fromParts(2026, 1, 29), std::nullopt, 0},
      {LocalDateTime::fromParts(2026, 1, 30, 23, 59), S::Days60, 60},
      {LocalDateTime::fromParts(2026, 3, 1), S::Days30, 30},
      {LocalDateTime::fromParts(2026, 3, 24), S::Days7, 7},
      {LocalDateTime::fromParts(2026, 3, 31, 20, 0), S::Days7, 0},
      {LocalDateTime::fromParts(2026, 4, 1), S::Lapsed, -1},
  };
  for (const auto& c : cases) {
    auto r = authReminder(till, c.today);
    ASSERT_EQ(r.has_value(), c.stage.has_value()) << c.today.isoString();
    if (!r) continue;
    EXPECT_EQ(r->stage, *c.stage) << c.today.isoString();
    EXPECT_EQ(r->daysLeft, c.left) << c.today.isoString();
  }
  // A vehicle with no authorisation date never gets a reminder.
  EXPECT_FALSE(authReminder(std::nullopt, till).has_value());
}

}  // namespace
}  // namespace motors
