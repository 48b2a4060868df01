/*
 * Tests the workshop rules from `workshop_rules.h` as plain functions: job numbers, status labels
 * and ranks, bill totals and the payment form, low stock, part-list order and stock value. It then
 * tests the store's job, job-line, part-movement, delivery, payment and showroom-order operations
 * through the `ShopTest` fixture, counting notifications in `commits`. The helpers `ids`,
 * `stockPart` and `jobFor` build inputs and flatten ordered results to id lists.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/workshop/workshop_rules.h"
#include "tests/core/shop_fixture.h"

namespace motors {
namespace {

// Collects the `id` of each pointed-to record, in order, so an ordering result can be compared
// with a plain id list. Every pointer must be non-null.
std::vector<int64_t> ids(const auto& ptrs) {
  std::vector<int64_t> out;
  for (const auto* p : ptrs) out.push_back(p->id);
  return out;
}

// Builds an unsaved part; reorder level, cost and selling price default to 0.
Part stockPart(const std::string& name, double stock, double reorder = 0, double cost = 0, double sell = 0) {
  Part p;
  p.name = name;
  p.stock = stock;
  p.reorderLevel = reorder;
  p.costPrice = cost;
  p.sellPrice = sell;
  return p;
}

// An unsaved job with a fixed contact, registration and in-date; the status defaults to `open`.
Job jobFor(const std::string& customer, const std::string& status = "open") {
  Job j;
  j.customerName = customer;
  j.contact = "9876543210";
  j.vehicleReg = "KA01AB1234";
  j.status = status;
  j.inDate = LocalDateTime::fromParts(2025, 1, 30);
  return j;
}

// ---- pure rules ----

TEST(JobNumber, PadsToFourDigitsAndNeverCuts) {
  const struct {
    int64_t id;
    const char* no;
  } cases[] = {{1, "JOB-0001"}, {7, "JOB-0007"}, {123, "JOB-0123"}, {9999, "JOB-9999"}, {12345, "JOB-12345"}};
  for (const auto& c : cases) EXPECT_EQ(jobNumber(c.id), c.no) << c.id;
}

TEST(JobStatus, LabelsAndServiceListRank) {
  const struct {
    const char* status;
    const char* label;
    int rank;
  } cases[] = {{"in_progress", "In progress", 0}, {"open", "Open", 1},           {"ready", "Ready", 2},
               {"delivered", "Delivered", 3},     {"cancelled", "Cancelled", 4}, {"waiting", "Waiting", 5},
               {"", "", 5}};
  for (const auto& c : cases) {
    EXPECT_EQ(jobStatusLabel(c.status), c.label) << c.status;
    EXPECT_EQ(jobStatusRank(c.status), c.rank) << c.status;
  }
}

TEST(JobStatus, ServiceListByStatusThenNewestFirst) {
  std::vector<Job> jobs;
  const std::pair<int64_t, const char*> rows[] = {{1, "delivered"}, {2, "open"},  {3, "in_progress"},
                                                  {4, "mystery"},   {5, "open"},  {6, "cancelled"},
                                                  {7, "ready"},     {8, "in_progress"}};
  for (auto [id, st] : rows) {
    Job j;
    j.id = id;
    j.status = st;
    jobs.push_back(j);
  }
  // Jobs are sorted by rank, then by higher id first: in_progress 8, 3; open 5, 2; ready 7;
  // delivered 1; cancelled 6; and the unknown `mystery` (4) last.
  EXPECT_EQ(ids(serviceListOrder(jobs)), (std::vector<int64_t>{8, 3, 5, 2, 7, 1, 6, 4}));
}

TEST(JobBill, TotalsProfitAndPaymentForm) {
  Job job;
  job.id = 1;
  job.labourCharge = 500;
  job.discount = 100;
  JobPart line;
  line.jobId = 1;
  line.qty = 2;
  line.rate = 150;
  line.cost = 100;
  JobPart otherJobs = line;
  otherJobs.jobId = 2;
  std::vector<JobPart> lines{line, otherJobs};
  // Only lines whose `jobId` is 1 count: 500 labour + 2×150 − 100 discount = 700. Profit subtracts
  // the line cost 2×100, giving 500.
  EXPECT_DOUBLE_EQ(jobTotalOf(job, lines), 700);
  EXPECT_DOUBLE_EQ(jobProfitOf(job, lines), 500);

  job.discount = 2000;  // a discount beyond the bill gives a negative total
  // 500 + 300 − 2000 = −1200; the total is not clamped at zero.
  EXPECT_DOUBLE_EQ(jobTotalOf(job, lines), -1200);

  const struct {
    double total, paid, prefill;
    bool balanceShown;
  } cases[] = {
      {700, 0, 700, true},       {700, 200, 500, true},       {700, 900, 0, false},
      {200.40, 200, 0.40, false},  // half a rupee or less is not shown
      {200.60, 200, 0.60, true},   {-50, 0, 0, false},          // form still opens, offering 0
      {-50, -100, 0, true},        {0, 0, 0, false},
  };
  for (const auto& c : cases) {
    // `EXPECT_NEAR` is used because 200.40 − 200 is not exactly 0.40 in a double.
    EXPECT_NEAR(jobPaymentPrefill(c.total, c.paid), c.prefill, 1e-9) << c.total << " " << c.paid;
    EXPECT_EQ(jobShowsBalanceDue(c.total, c.paid), c.balanceShown) << c.total << " " << c.paid;
  }
}

TEST(LowStock, OneRuleForBadgeCountAndOrder) {
  const struct {
    double stock, reorder;
    bool low;
  } cases[] = {{0, 0, false}, {-1, 0, false}, {5, 5, true}, {4, 5, true}, {5.5, 5, false}, {0, 0.5, true}};
  for (const auto& c : cases) EXPECT_EQ(isLowStock(stockPart("x", c.stock, c.reorder)), c.low) << c.stock << "/" << c.reorder;

  std::vector<Part> parts;
  const struct {
    int64_t id;
    const char* name;
    double stock, reorder, cost;
  } rows[] = {{1, "brake pad", 10, 2, 25},  {2, "Wiper", 1, 2, 100}, {3, "air filter", 0, 0, 50},
              {4, "Air filter", 3, 3, 10},  {5, "Zeta bulb", 9, 1, 1}, {6, "bolt", 1, 5, 0}};
  for (const auto& r : rows) {
    Part p = stockPart(r.name, r.stock, r.reorder, r.cost);
    p.id = r.id;
    parts.push_back(p);
  }
  // Low parts first; each group in character-code order, capitals first.
  EXPECT_EQ(ids(partsListOrder(parts)), (std::vector<int64_t>{4, 2, 6, 5, 3, 1}));
  EXPECT_EQ(lowStockCount(parts), 3u);
  // Stock value is stock times cost price, summed over all parts.
  EXPECT_DOUBLE_EQ(stockValue(parts), 10 * 25 + 100 + 0 + 30 + 9 + 0);
}

// ---- store operations ----

using WorkshopStore = ShopTest;

TEST_F(WorkshopStore, JobsAreNumberedFromTheirIdUnlessTheyHaveANumber) {
  Job first = s().addJob(jobFor("Asha"));
  EXPECT_EQ(first.id, 1);
  EXPECT_EQ(first.jobNo, "JOB-0001");
  // The store returns the job as it saved it, uid filled in, and numbers it from its new id.
  EXPECT_FALSE(first.uid.empty());  // returned as saved

  Job synced = jobFor("Ravi");
  synced.jobNo = "WEB-77";
  EXPECT_EQ(s().addJob(synced).jobNo, "WEB-77");

  // The newest job's id and number are given again after it is deleted.
  Job third = s().addJob(jobFor("Meena"));
  ASSERT_TRUE(s().deleteJob(third.id));
  Job again = s().addJob(jobFor("Kiran"));
  EXPECT_EQ(again.id, third.id);
  EXPECT_EQ(again.jobNo, third.jobNo);
  // Five operations in all: four adds and one delete.
  EXPECT_EQ(commits, 5);  // one per operation
}

TEST_F(WorkshopStore, FiveDigitIdKeepsAllDigits) {
  open(R"({"jobs":[{"id":12344,"job_no":"JOB-12344","status":"open"}]})");
  // The next id follows the highest loaded id, 12344, and the number keeps all five digits.
  EXPECT_EQ(s().addJob(jobFor("Asha")).jobNo, "JOB-12345");
}

TEST_F(WorkshopStore, StockLineIssuesFromStockInOneCommit) {
  Part pad = s().addPart(stockPart("Brake pad", 2, 0, 400, 650));
  Job job = s().addJob(jobFor("Asha"));
  commits = 0;

  JobPart line;
  line.jobId = job.id;
  line.partId = pad.id;
  line.name = "Brake pad";
  line.qty = 3;
  line.rate = 650;
  line.cost = 400;
  // The second argument names the part to issue stock from; without it no stock moves.
  JobPart added = s().addJobPart(line, pad.id);

  EXPECT_EQ(commits, 1);
  EXPECT_EQ(added.id, 1);
  // Issuing 3 from a stock of 2 clamps the stock at 0.
  EXPECT_DOUBLE_EQ(s().parts().byId(pad.id)->stock, 0);  // 3 issued from 2: clamped
  ASSERT_EQ(s().partMoves().size(), 1u);
  const PartMove& m = s().partMoves()[0];
  EXPECT_EQ(m.mtype, "issue");
  EXPECT_DOUBLE_EQ(m.qty, 3);
  EXPECT_DOUBLE_EQ(m.rate, 400);  // at cost
  EXPECT_EQ(m.note, "Job " + std::to_string(job.id));
  // The issue move names the job only in its note; its `jobId` field stays empty.
  EXPECT_FALSE(m.jobId.has_value());
  // No labour is set, so the total is the line alone: 3×650 = 1950.
  EXPECT_DOUBLE_EQ(s().jobTotal(*s().jobs().byId(job.id)), 1950);
}

TEST_F(WorkshopStore, AdHocLineOrMissingPartMovesNoStock) {
  Part pad = s().addPart(stockPart("Brake pad", 5));
  Job job = s().addJob(jobFor("Asha"));
  commits = 0;
  JobPart line;
  line.jobId = job.id;
  line.name = "Washing";
  s().addJobPart(line);
  // Both lines are kept, but neither finds a part, so there is no move and the stock stays 5.
  s().addJobPart(line, 999);  // the part was deleted meanwhile
  EXPECT_EQ(commits, 2);
  EXPECT_EQ(s().partsForJob(job.id).size(), 2u);
  EXPECT_TRUE(s().partMoves().empty());
  EXPECT_DOUBLE_EQ(s().parts().byId(pad.id)->stock, 5);
}

TEST_F(WorkshopStore, DeletingLinesAndJobsGivesNoStockBack) {
  Part oil = s().addPart(stockPart("Engine oil", 10));
  Job a = s().addJob(jobFor("Asha"));
  Job b = s().addJob(jobFor("Ravi"));
  JobPart line;
  line.jobId = a.id;
  line.partId = oil.id;
  line.name = "Engine oil";
  line.qty = 3;
  JobPart l1 = s().addJobPart(line, oil.id);
  s().addJobPart(line, oil.id);
  line.jobId = b.id;
  JobPart lb = s().addJobPart(line, oil.id);
  // Three lines of 3 each are issued from 10, leaving 1.
  ASSERT_DOUBLE_EQ(s().parts().byId(oil.id)->stock, 1);

  ASSERT_TRUE(s().deleteJobPart(l1.id));
  EXPECT_EQ(s().partsForJob(a.id).size(), 1u);
  // Deleting the job also removes its remaining line, while the stock and the three issue moves
  // stay as they were.
  ASSERT_TRUE(s().deleteJob(a.id));
  EXPECT_EQ(s().jobs().size(), 1u);
  // Only the other job's line is left; the issues stay recorded.
  ASSERT_EQ(s().jobParts().size(), 1u);
  EXPECT_EQ(s().jobParts()[0].id, lb.id);
  EXPECT_EQ(s().partMoves().size(), 3u);
  EXPECT_DOUBLE_EQ(s().parts().byId(oil.id)->stock, 1);

  commits = 0;
  // Unknown ids are refused with no notification.
  EXPECT_FALSE(s().deleteJobPart(999));
  EXPECT_FALSE(s().deleteJob(999));
  EXPECT_EQ(commits, 0);
}

TEST_F(WorkshopStore, MovementsAddOrTakeAndNeverGoBelowZero) {
  const struct {
    const char* mtype;
    double stock, qty, after;
  } cases[] = {{"receipt", 0, 5, 5}, {"return", 1, 2, 3},  {"sale", 2, 3, 0},
               {"issue", 4, 1.5, 2.5}, {"adjust", 4, 1, 3},  // any other type takes away
               {"sale", 0, 0, 0}};
  for (const auto& c : cases) {
    Part p = s().addPart(stockPart("Bulb", c.stock, 0, 30, 45));
    size_t moves = s().partMoves().size();
    // The movement rate of 32 is recorded on the move but leaves the part's cost and selling
    // prices unchanged.
    s().movePart(p.id, c.mtype, c.qty, 32, "Sharma Auto", "counter");
    const Part& after = *s().parts().byId(p.id);
    EXPECT_DOUBLE_EQ(after.stock, c.after) << c.mtype << " " << c.stock << " " << c.qty;
    EXPECT_DOUBLE_EQ(after.costPrice, 30);
    EXPECT_DOUBLE_EQ(after.sellPrice, 45);
    ASSERT_EQ(s().partMoves().size(), moves + 1);
    const PartMove& m = s().partMoves().items().back();
    EXPECT_EQ(m.partId, p.id);
    EXPECT_EQ(m.mtype, c.mtype);
    EXPECT_DOUBLE_EQ(m.qty, c.qty);  // the full quantity, even when stock ran out
    EXPECT_EQ(m.party, "Sharma Auto");
    EXPECT_EQ(m.note, "counter");
    // Moves are dated from the fixture clock.
    EXPECT_EQ(m.onDate, jan31());
  }
}

TEST_F(WorkshopStore, ReceiptUpToReorderLevelStaysLow) {
  Part p = s().addPart(stockPart("Spark plug", 0, 5));
  // A stock of 5 against a reorder level of 5 still counts as low. Party and note are left out and
  // stored as empty optionals.
  s().movePart(p.id, "receipt", 5, 80);
  EXPECT_TRUE(isLowStock(*s().parts().byId(p.id)));
  EXPECT_FALSE(s().partMoves()[0].party.has_value());
  EXPECT_FALSE(s().partMoves()[0].note.has_value());
}

TEST_F(WorkshopStore, MovementOfUnknownPartChangesNothing) {
  commits = 0;
  // A movement for a part that does not exist records nothing and sends no notification.
  s().movePart(42, "receipt", 5, 80);
  EXPECT_TRUE(s().partMoves().empty());
  EXPECT_EQ(commits, 0);
}

TEST_F(WorkshopStore, DeletingAPartLeavesWhatNamesIt) {
  Part p = s().addPart(stockPart("Clutch plate", 4));
  Part keep = s().addPart(stockPart("Chain", 1));
  Job job = s().addJob(jobFor("Asha"));
  JobPart line;
  line.jobId = job.id;
  line.partId = p.id;
  line.name = "Clutch plate";
  s().addJobPart(line, p.id);
  // Deleting a part leaves the job line and the move that name it, both still holding its id.
  ASSERT_TRUE(s().deletePart(p.id));
  ASSERT_EQ(s().parts().size(), 1u);
  EXPECT_EQ(s().parts()[0].id, keep.id);
  EXPECT_EQ(s().jobParts()[0].partId, p.id);
  EXPECT_EQ(s().partMoves()[0].partId, p.id);
  EXPECT_FALSE(s().deletePart(p.id));
}

TEST_F(WorkshopStore, DeliveryKeepsTheFirstOutDateAndFollowsTheVehicle) {
  Job job = s().addJob(jobFor("Asha", "ready"));
  // Delivery sets the status and the out-date from the clock, and adds one customer-care record.
  ASSERT_TRUE(s().deliverJob(job.id));
  const Job* d = s().jobs().byId(job.id);
  EXPECT_EQ(d->status, "delivered");
  EXPECT_EQ(d->outDate, jan31());
  EXPECT_EQ(s().cares().size(), 1u);

  // Set back to ready a week later; taking the payment delivers it again.
  setNow(jan31().addDays(7));
  ASSERT_TRUE(s().setJobStatus(job.id, "ready"));
  EXPECT_EQ(s().jobs().byId(job.id)->status, "ready");
  commits = 0;
  // Paying a ready job delivers it within one notification, but keeps the first out-date and
  // updates the existing care record rather than adding one.
  ASSERT_TRUE(s().recordJobPayment(job.id, 300));
  EXPECT_EQ(commits, 1);
  d = s().jobs().byId(job.id);
  EXPECT_EQ(d->status, "delivered");
  EXPECT_DOUBLE_EQ(d->paid, 300);
  EXPECT_EQ(d->outDate, jan31());
  EXPECT_EQ(s().cares().size(), 1u);  // the same customer vehicle, updated

  // Choosing "delivered" on a delivered job delivers it again, same date.
  ASSERT_TRUE(s().setJobStatus(job.id, "delivered"));
  EXPECT_EQ(s().jobs().byId(job.id)->outDate, jan31());
}

TEST_F(WorkshopStore, PaymentOnAnOpenJobOnlyAddsToPaid) {
  Job job = s().addJob(jobFor("Asha", "open"));
  ASSERT_TRUE(s().recordJobPayment(job.id, 250));
  // Payments on an open job add up (250 + 100 = 350) without delivery, an out-date or a care
  // record.
  ASSERT_TRUE(s().recordJobPayment(job.id, 100));
  const Job* j = s().jobs().byId(job.id);
  EXPECT_EQ(j->status, "open");
  EXPECT_DOUBLE_EQ(j->paid, 350);
  EXPECT_FALSE(j->outDate.has_value());
  EXPECT_TRUE(s().cares().empty());
  // Unknown job ids are refused for both payment and delivery.
  EXPECT_FALSE(s().recordJobPayment(999, 10));
  EXPECT_FALSE(s().deliverJob(999));
}

TEST_F(WorkshopStore, SavedEditsKeepIdentity) {
  Job job = s().addJob(jobFor("Asha"));
  Job edit = job;
  edit.labourCharge = 800;
  edit.discount = 50;
  edit.uid = "tampered";
  // The save takes the edited charges but keeps the stored uid, not the one in the edit.
  ASSERT_TRUE(s().saveJob(edit));
  const Job* j = s().jobs().byId(job.id);
  EXPECT_DOUBLE_EQ(j->labourCharge, 800);
  EXPECT_EQ(j->uid, job.uid);

  Part part = s().addPart(stockPart("Horn", 2));
  Part p2 = part;
  p2.stock = 9;  // the part form overwrites stock without a movement
  ASSERT_TRUE(s().savePart(p2));
  EXPECT_DOUBLE_EQ(s().parts().byId(part.id)->stock, 9);
  EXPECT_TRUE(s().partMoves().empty());

  edit.id = 999;
  // Saving a job under an id that is not stored fails.
  EXPECT_FALSE(s().saveJob(edit));
}

TEST_F(WorkshopStore, ShowroomPartOrderSellsOnce) {
  open(R"({"parts":[{"id":1,"name":"Mirror","stock":4,"cost_price":300,"sell_price":500}],
           "enquiries":[
             {"id":1,"vehicle_id":0,"part_id":1,"qty":2,"name":"Asha","contact":"98450","kind":"part_order","status":"new"},
             {"id":2,"vehicle_id":0,"part_id":1,"qty":1,"contact":"98451","kind":"part_order","status":"contacted"},
             {"id":3,"vehicle_id":0,"part_id":7,"qty":1,"name":"Ravi","kind":"part_order","status":"new"},
             {"id":4,"vehicle_id":3,"name":"Meena","kind":"enquiry","status":"new"}]})");

  // Order 1 is sold once: stock goes 4−2 = 2 and the order is closed. The move is a `sale` at the
  // selling price of 500, with the buyer's name as party. A second call fails because the order is
  // no longer open.
  ASSERT_TRUE(s().sellPartOrder(1));
  EXPECT_FALSE(s().sellPartOrder(1));
  EXPECT_DOUBLE_EQ(s().parts().byId(1)->stock, 2);
  EXPECT_EQ(s().enquiries().byId(1)->status, "closed");
  ASSERT_EQ(s().partMoves().size(), 1u);
  const PartMove& m = s().partMoves()[0];
  EXPECT_EQ(m.mtype, "sale");
  EXPECT_DOUBLE_EQ(m.qty, 2);
  EXPECT_DOUBLE_EQ(m.rate, 500);
  EXPECT_EQ(m.party, "Asha");
  EXPECT_EQ(m.note, "Showroom order");

  // Order 2 is still sellable with status `contacted`, not only `new`.
  ASSERT_TRUE(s().sellPartOrder(2));  // no name: the contact is the party
  EXPECT_EQ(s().partMoves()[1].party, "98451");

  commits = 0;
  // Part 7 does not exist, order 4 is a plain enquiry and 99 is unknown; all three fail without a
  // notification or a move.
  EXPECT_FALSE(s().sellPartOrder(3));  // its part is gone: the order stays open
  EXPECT_EQ(s().enquiries().byId(3)->status, "new");
  EXPECT_FALSE(s().sellPartOrder(4));  // not a part order
  EXPECT_FALSE(s().sellPartOrder(99));
  EXPECT_EQ(commits, 0);
  EXPECT_EQ(s().partMoves().size(), 2u);
}

TEST_F(WorkshopStore, ChangesSurviveARestart) {
  Part pad = s().addPart(stockPart("Brake pad", 6, 2, 400, 650));
  Job job = s().addJob(jobFor("Asha", "ready"));
  JobPart line;
  line.jobId = job.id;
  line.partId = pad.id;
  line.name = "Brake pad";
  line.qty = 2;
  line.rate = 650;
  s().addJobPart(line, pad.id);
  s().deliverJob(job.id);
  // After reloading, the delivery, the job line, stock 6−2 = 4 and the single issue move are all
  // read back from the saved document.
  reopen();
  EXPECT_EQ(s().jobs().byId(job.id)->status, "delivered");
  EXPECT_EQ(s().partsForJob(job.id).size(), 1u);
  EXPECT_DOUBLE_EQ(s().parts().byId(pad.id)->stock, 4);
  EXPECT_EQ(s().partMoves().size(), 1u);
}

}  // namespace
}  // namespace motors
