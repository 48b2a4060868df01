// The one account of a sale, a job bill and a purchase order that every
// screen, paper and command shows, and the status and availability rules.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "core/figures/accounts.h"
#include "core/figures/kpis.h"
#include "core/figures/paise.h"
#include "core/records/statuses.h"
#include "core/workshop/buying.h"
#include "core/workshop/workshop_rules.h"
#include "tests/core/vehicle_fixture.h"

namespace motors {
namespace {

// Adds soldWith to the vehicle store fixture; each call sells a new bought vehicle.
class AccountsTest : public VehicleStoreTest {
 protected:
  // A bought vehicle sold for price with the given payments (the first one
  // taken with the sale, the rest recorded later).
  int64_t soldWith(double price, const std::vector<double>& payments) {
    const int64_t id = s().addVehicle(bought()).id;
    Sale sale;
    sale.salePrice = price;
    sale.saleDate = now();
    sale.payMode = "cash";
    // Only the first payment is taken together with the sale, or 0 when the list is empty.
    EXPECT_TRUE(s().sellVehicle(id, sale, payments.empty() ? 0 : payments.front()));
    // Every later payment is stored as its own Payment against the same vehicle.
    for (size_t i = 1; i < payments.size(); ++i) {
      Payment p;
      p.vehicleId = id;
      p.amount = payments[i];
      s().addPayment(p);
    }
    return id;
  }
};

TEST_F(AccountsTest, SaleAccountSplitsWhatIsOwedFromWhatWasPaidAbove) {
  struct Case {
    const char* name;
    double price;
    std::vector<double> payments;
    double paid, balance, overpaid;
    bool showsBalance, showsOverpaid;
  };
  // Whatever is paid splits into balance and overpaid, and at most one of the two is nonzero. The
  // paise case splits 91100.71 into pieces whose double sum drifts, yet it must settle exactly. A
  // shortfall of 0.01 keeps balance 0.01 but hides it, while 0.60 short shows it.
  const Case cases[] = {
      {"no payment", 800, {}, 0, 800, 0, true, false},
      {"part payment", 800, {300}, 300, 500, 0, true, false},
      {"exact payment", 800, {300, 500}, 800, 0, 0, false, false},
      {"overpayment", 800, {800, 100}, 900, 0, 100, false, true},
      {"paise split paid in full", 91100.71, {42834.31, 5088.11, 43178.29}, 91100.71, 0, 0, false, false},
      {"a paisa short", 91100.71, {42834.31, 5088.11, 43178.28}, 91100.70, 0.01, 0, false, false},
      {"sixty paise short shows", 1000, {999.40}, 999.40, 0.60, 0, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int64_t id = soldWith(c.price, c.payments);
    const SaleAccount a = saleAccount(s(), id);
    EXPECT_TRUE(a.hasSale);
    EXPECT_TRUE(a.canTakePayment);
    EXPECT_FALSE(a.canSell);
    // Exact double equality: each figure must come out as the plain rounded rupee value, not a
    // near one.
    EXPECT_EQ(a.price, c.price);
    EXPECT_EQ(a.paid, c.paid);
    EXPECT_EQ(a.balance, c.balance);
    EXPECT_EQ(a.overpaid, c.overpaid);
    EXPECT_EQ(a.showsBalance, c.showsBalance);
    EXPECT_EQ(a.showsOverpaid, c.showsOverpaid);
    EXPECT_EQ(a.payments, static_cast<int>(c.payments.size()));
    // The store's own total is the same figure.
    EXPECT_EQ(s().paidFor(id), a.paid);
  }
}

TEST_F(AccountsTest, PaiseSplitsOfAThousandPricesSettleToExactlyZero) {
  // The fixed seed makes the thousand rounds the same on every run.
  std::mt19937_64 rng(20261217);
  // 5,000,000,000 paise is ₹5 crore.
  std::uniform_int_distribution<int64_t> pricePaise(1, 5'000'000'000);  // up to ₹5 crore
  std::uniform_int_distribution<int> parts(1, 5);
  for (int round = 0; round < 1000; ++round) {
    const int64_t total = pricePaise(rng);
    const int n = parts(rng);
    // n - 1 cut points in paise; the payments are the pieces between them.
    std::vector<int64_t> cuts{0, total};
    for (int i = 1; i < n; ++i) cuts.push_back(std::uniform_int_distribution<int64_t>(0, total)(rng));
    std::sort(cuts.begin(), cuts.end());
    std::vector<double> payments;
    // Dividing by 100 brings back the rupee fractions that doubles cannot hold exactly, which the
    // account must absorb.
    for (size_t i = 1; i < cuts.size(); ++i) payments.push_back(static_cast<double>(cuts[i] - cuts[i - 1]) / 100);
    const double price = static_cast<double>(total) / 100;

    std::vector<Payment> stored;
    std::vector<const Payment*> given;
    stored.reserve(payments.size());
    for (double amount : payments) stored.push_back(Payment{.amount = amount});
    // given points into stored, so stored must not change after this line.
    for (const Payment& p : stored) given.push_back(&p);
    Vehicle v = bought();
    // The status is set by hand and saleAccountOf is called directly, so no store is involved.
    v.status = "sold";
    Sale sale;
    sale.salePrice = price;
    const SaleAccount a = saleAccountOf(v, &sale, given);
    // ASSERT stops at the first failing round and reports its price and number of parts.
    ASSERT_EQ(a.balance, 0.0) << "price " << price << " in " << n << " payments";
    ASSERT_EQ(a.overpaid, 0.0) << "price " << price << " in " << n << " payments";
    ASSERT_EQ(a.paid, price);
    ASSERT_FALSE(a.showsBalance);
  }
}

// A bought vehicle with no sale yet: nothing owed, no payments possible, still for sale.
TEST_F(AccountsTest, AVehicleWithoutASaleOwesNothingAndCanStillBeSold) {
  const int64_t id = s().addVehicle(bought()).id;
  const SaleAccount a = saleAccount(s(), id);
  EXPECT_FALSE(a.hasSale);
  EXPECT_FALSE(a.canTakePayment);
  EXPECT_TRUE(a.canSell);
  EXPECT_EQ(a.balance, 0);
  EXPECT_FALSE(a.showsBalance);
  // 300000 is what bought() cost, the same cost that KeyFiguresAddExpensesAndSalesInPaise
  // subtracts.
  EXPECT_EQ(a.invested, 300000);
  // An id with no vehicle gives an account without a sale and does not fail.
  EXPECT_EQ(saleAccount(s(), id + 1).hasSale, false);  // no such vehicle
}

TEST_F(AccountsTest, OverpayingQuestionsAskOnlyAbovePriceOrBalance) {
  // paidNowOverpays(price, paid) is true only when paid is above the price. The paise split equal
  // to the price does not count, but one paisa more does.
  EXPECT_TRUE(paidNowOverpays(1045000, 1200000));
  EXPECT_FALSE(paidNowOverpays(1045000, 1045000));
  EXPECT_FALSE(paidNowOverpays(91100.71, 42834.31 + 5088.11 + 43178.29));
  EXPECT_TRUE(paidNowOverpays(91100.71, 91100.72));

  const SaleAccount part = saleAccount(s(), soldWith(800, {300}));
  // The balance is 500: exactly 500 fits, 500.01 overpays, and the prefill offers the balance.
  EXPECT_FALSE(part.paymentWouldOverpay(500));
  EXPECT_TRUE(part.paymentWouldOverpay(500.01));
  EXPECT_EQ(part.paymentPrefill(), 500);
  const SaleAccount paid = saleAccount(s(), soldWith(800, {800}));
  // When fully paid, any payment overpays and the prefill is 0.
  EXPECT_TRUE(paid.paymentWouldOverpay(1));
  EXPECT_EQ(paid.paymentPrefill(), 0);
}

TEST(PaiseSumTest, RoundsEachAmountAndFallsBackWhenPaiseCannotHoldIt) {
  // Each amount is rounded to paise before adding, so 0.1 + 0.2 gives exactly 0.3.
  EXPECT_EQ(PaiseSum().add(0.1).add(0.2).rupees(), 0.3);
  EXPECT_EQ(PaiseSum().add(0.005).rupees(), 0.01);  // halves away from zero
  EXPECT_EQ(PaiseSum().add(-0.005).rupees(), -0.01);
  // 3 × 33.333 = 99.999, rounded to 100.00.
  EXPECT_EQ(lineAmount(3, 33.333), 100.0);
  // Beyond paise: the plain sum, as the figure showed before.
  PaiseSum huge;
  // 1e300 does not fit as paise, so exact() turns false and rupees() gives the plain double sum.
  // NaN passes through unchanged.
  huge.add(1e300).add(1);
  EXPECT_FALSE(huge.exact());
  EXPECT_EQ(huge.rupees(), 1e300);
  PaiseSum nan;
  nan.add(std::nan(""));
  EXPECT_TRUE(std::isnan(nan.rupees()));
}

TEST(JobAccountTest, BillsBalancesAndOverpayments) {
  struct Case {
    const char* name;
    double labour, discount, paid;
    std::vector<std::pair<double, double>> lines;  // qty, rate
    double total, balance, overpaid, prefill;
    bool showsBalance;
  };
  // total = labour + Σ qty × rate − discount, e.g. 500 + 2 × 150 − 100 = 700. A discount above the
  // bill gives −200, yet the balance is 0. Each line rounds on its own: 3 × 33.333 → 100, twice,
  // makes 200.
  const Case cases[] = {
      {"labour and a line less discount", 500, 100, 0, {{2, 150}}, 700, 700, 0, 700, true},
      {"part paid", 500, 100, 300, {{2, 150}}, 700, 400, 0, 400, true},
      {"paid exactly", 500, 100, 700, {{2, 150}}, 700, 0, 0, 0, false},
      {"overpaid", 500, 100, 800, {{2, 150}}, 700, 0, 100, 0, false},
      {"discount above the bill", 100, 300, 0, {}, -200, 0, 0, 0, false},
      {"paise lines paid in paise", 0, 0, 99.99 + 0.02, {{3, 33.33}, {1, 0.02}}, 100.01, 0, 0, 0, false},
      {"fraction of a paisa per line rounds per line", 0, 0, 0, {{3, 33.333}, {3, 33.333}}, 200, 200, 0, 200, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Job job;
    job.id = 4;
    job.labourCharge = c.labour;
    job.discount = c.discount;
    job.paid = c.paid;
    std::vector<JobPart> lines;
    for (const auto& [qty, rate] : c.lines) lines.push_back(JobPart{.jobId = 4, .qty = qty, .rate = rate});
    // A line for job 5 must be left out of job 4's figures.
    lines.push_back(JobPart{.jobId = 5, .qty = 1, .rate = 1000});  // another job's line
    const JobAccount a = jobAccountOf(job, lines);
    EXPECT_EQ(a.total, c.total);
    EXPECT_EQ(a.balance, c.balance);
    EXPECT_EQ(a.overpaid, c.overpaid);
    EXPECT_EQ(a.paymentPrefill(), c.prefill);
    EXPECT_EQ(a.showsBalance, c.showsBalance);
    // The older rules give the same answers.
    EXPECT_EQ(jobTotalOf(job, lines), a.total);
    EXPECT_EQ(jobPaymentPrefill(a.total, job.paid), c.prefill);
    EXPECT_EQ(jobShowsBalanceDue(a.total, job.paid), c.showsBalance);
  }
}

TEST(POAccountTest, TotalsOwnLinesInPaise) {
  PurchaseOrder po;
  po.id = 2;
  // Only the poId 2 lines count: 3 × 0.1 + 0.2 = 0.5 exactly in paise, from two lines. The 99 line
  // belongs to order 3.
  const std::vector<POLine> lines{POLine{.poId = 2, .qty = 3, .rate = 0.1}, POLine{.poId = 2, .qty = 1, .rate = 0.2},
                                  POLine{.poId = 3, .qty = 1, .rate = 99}};
  const POAccount a = poAccountOf(po, lines);
  EXPECT_EQ(a.total, 0.5);
  EXPECT_EQ(a.lines, 2);
  EXPECT_EQ(poTotalOf(po, lines), 0.5);
}

// Each known text reads back to itself. Matching is case-sensitive, so "Sold" or "New" reads as
// Other, and so do empty or unlisted texts.
TEST(StatusTableTest, EveryStoredTextReadsBackToItselfAndUnknownTextsReadAsOther) {
  for (const char* text : {"available", "reserved", "sold", "returned", "dismantled"})
    EXPECT_STREQ(statusText(vehicleStatusOf(text)), text);
  for (const char* text : {"open", "in_progress", "ready", "delivered", "cancelled"})
    EXPECT_STREQ(statusText(jobStatusOf(text)), text);
  for (const char* text : {"draft", "sent", "received", "cancelled"}) EXPECT_STREQ(statusText(poStatusOf(text)), text);
  for (const char* text : {"purchase", "consignment"}) EXPECT_STREQ(statusText(acqModeOf(text)), text);
  for (const char* text : {"requested", "confirmed", "done", "cancelled"})
    EXPECT_STREQ(statusText(appointmentStatusOf(text)), text);
  for (const char* text : {"new", "contacted", "booked", "closed"}) EXPECT_STREQ(statusText(enquiryStatusOf(text)), text);
  for (const char* text : {"sent", "queued"}) EXPECT_STREQ(statusText(reminderStatusOf(text)), text);
  for (const char* text : {"cash", "upi", "bank", "finance"}) EXPECT_STREQ(statusText(payModeOf(text)), text);
  EXPECT_EQ(vehicleStatusOf("Sold"), VehicleStatus::Other);
  EXPECT_EQ(payModeOf("cheque"), PayMode::Other);
  EXPECT_EQ(enquiryStatusOf("New"), EnquiryStatus::Other);
  EXPECT_EQ(jobStatusOf(""), JobStatus::Other);
  EXPECT_EQ(poStatusOf("closed"), POStatus::Other);
  EXPECT_EQ(acqModeOf("lease"), AcqMode::Other);
}

TEST(AvailabilityTest, WhatEachStatusAndModeAllows) {
  struct Case {
    const char* status;
    const char* mode;
    bool inStock, canSell, canDismantle, canReturn;
  };
  // Consignment vehicles can be returned but not dismantled, and purchased ones the opposite. Only
  // available or reserved counts as in stock.
  const Case cases[] = {
      {"available", "purchase", true, true, true, false},
      {"reserved", "purchase", true, true, true, false},
      {"available", "consignment", true, true, false, true},
      {"reserved", "consignment", true, true, false, true},
      {"sold", "purchase", false, false, false, false},
      {"returned", "consignment", false, false, false, false},
      {"dismantled", "purchase", false, false, false, false},
      // An unknown status from sync is not in stock, yet may still be sold.
      {"on_hold", "purchase", false, true, false, false},
      // An unknown mode is neither bought nor left by an owner.
      {"available", "lease", true, true, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.status) + " " + c.mode);
    Vehicle v;
    v.status = c.status;
    v.acqMode = c.mode;
    EXPECT_EQ(v.inStock(), c.inStock);
    EXPECT_EQ(v.canBeSold(), c.canSell);
    EXPECT_EQ(v.canBeDismantled(), c.canDismantle);
    EXPECT_EQ(v.canBeReturned(), c.canReturn);
  }
}

TEST_F(AccountsTest, AnUnknownStatusIsWrittenBackByteForByte) {
  // A synced record whose status and mode match none of the known values.
  open(R"({"vehicles":[{"id":1,"make":"Tata","status":"on_hold","acq_mode":"lease"}]})");
  const std::string before = vehicle(1).toJson();
  EXPECT_EQ(vehicle(1).state(), VehicleStatus::Other);
  EXPECT_EQ(vehicle(1).mode(), AcqMode::Other);
  // After reopening, the record must serialise to the same JSON, keeping "on_hold" and "lease"
  // even though they read as Other.
  reopen();
  EXPECT_EQ(vehicle(1).toJson(), before);
  EXPECT_NE(before.find(R"("status":"on_hold")"), std::string::npos);
  EXPECT_NE(before.find(R"("acq_mode":"lease")"), std::string::npos);
}

TEST_F(AccountsTest, KeyFiguresAddExpensesAndSalesInPaise) {
  // 0.1 + 0.2 in floating point is 0.30000000000000004.
  for (double amount : {0.1, 0.2}) {
    Expense e;
    e.amount = amount;
    e.onDate = now();
    s().addExpense(e);
  }
  soldWith(91100.71, {91100.71});
  const MotorKpis k = computeKpis(s(), now());
  EXPECT_EQ(k.monthExpenses, 0.3);
  EXPECT_EQ(k.salesRevenue, 91100.71);
  // 91100.71 − 300000 = −208899.29.
  EXPECT_EQ(k.vehicleProfit, -208899.29);  // less the 3,00,000 it cost
}

}  // namespace
}  // namespace motors
