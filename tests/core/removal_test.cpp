// Removals that can be undone: what comes back must be exactly what went,
// down to the stored text of the document.
#include <gtest/gtest.h>

#include <functional>

#include "core/export/csv_export.h"
#include "core/json/json_value.h"
#include "shop_fixture.h"

namespace motors {
namespace {

class RemovalTest : public ShopTest {
 protected:
  void SetUp() override {
    ShopTest::SetUp();
    Part p;
    p.name = "Brake pad";
    p.stock = 2;
    p.costPrice = 300;
    p.sellPrice = 450;
    pad = s().addPart(p).id;
    Job j;
    j.customerName = "Asha";
    j.vehicleReg = "KA01 AB 1";
    j.labourCharge = 500;
    job = s().addJob(j).id;
    JobPart issued;
    issued.jobId = job;
    issued.name = "Brake pad";
    issued.partId = pad;
    issued.qty = 3;  // one more than the shelf holds: the stock stops at 0
    issued.rate = 450;
    issued.cost = 300;
    issuedLine = s().addJobPart(issued, pad).id;
    JobPart washing;
    washing.jobId = job;
    washing.name = "Washing";
    washing.rate = 100;
    s().addJobPart(washing);
    s().recordJobPayment(job, 700, "upi");
    Vendor v;
    v.name = "Alpha";
    PurchaseOrder po;
    po.vendorId = s().addVendor(v).id;
    order = s().addPO(po).id;
    POLine line;
    line.poId = order;
    line.name = "Brake pad";
    line.qty = 4;
    line.rate = 290;
    s().addPOLine(line);
    Expense e;
    e.amount = 1250.5;
    e.note = "Tea";
    e.onDate = LocalDateTime::now();
    expense = s().addExpense(e).id;
    // A later record after each, so what comes back goes between.
    s().addJob(j);
    s().addPO(po);
    s().addExpense(e);
  }

 public:
  int64_t pad = 0, job = 0, issuedLine = 0, order = 0, expense = 0;
};

TEST_F(RemovalTest, UndoGivesBackTheSameDocument) {
  const struct {
    const char* what;
    std::function<Removal(MotorStore&, RemovalTest&)> remove;
  } cases[] = {
      {"job with lines and a payment", [](MotorStore& st, RemovalTest& f) { return st.removeJob(f.job); }},
      {"stock line", [](MotorStore& st, RemovalTest& f) { return st.removeJobLine(f.issuedLine); }},
      {"order with its line", [](MotorStore& st, RemovalTest& f) { return st.removePO(f.order); }},
      {"order line", [](MotorStore& st, RemovalTest&) { return st.removePOLine(st.poLines()[0].id); }},
      {"expense", [](MotorStore& st, RemovalTest& f) { return st.removeExpense(f.expense); }},
      {"part", [](MotorStore& st, RemovalTest& f) { return st.removePart(f.pad); }},
  };
  for (const auto& c : cases) {
    const std::string before = s().toJson();
    const Removal removal = c.remove(s(), *this);
    ASSERT_FALSE(removal.empty()) << c.what;
    EXPECT_NE(s().toJson(), before) << c.what;
    ASSERT_TRUE(s().undoRemoval(removal)) << c.what;
    EXPECT_EQ(s().toJson(), before) << c.what;
    // And so does the next start.
    reopen();
    EXPECT_EQ(s().toJson(), before) << c.what;
  }
}

TEST_F(RemovalTest, ALineGivesItsStockBackAndUndoTakesItAgain) {
  ASSERT_EQ(s().parts().byId(pad)->stock, 0);
  const size_t moves = s().partMoves().size();
  const Removal removal = s().removeJobLine(issuedLine);
  EXPECT_EQ(s().parts().byId(pad)->stock, 3);
  ASSERT_EQ(s().partMoves().size(), moves + 1);
  EXPECT_EQ(s().partMoves().items().back().mtype, "return");
  ASSERT_TRUE(s().undoRemoval(removal));
  EXPECT_EQ(s().parts().byId(pad)->stock, 0);
  EXPECT_EQ(s().partMoves().size(), moves);
  EXPECT_EQ(s().jobParts().byId(issuedLine)->jobId, job);

  // A job goes with its lines; what was issued to it stays issued.
  s().removeJob(job);
  EXPECT_EQ(s().parts().byId(pad)->stock, 0);
  EXPECT_EQ(s().jobParts().byId(issuedLine), nullptr);
}

TEST_F(RemovalTest, UndoIsRefusedWhenItsPlaceIsTaken) {
  // The newest expense removed, then another added: it takes the same id.
  const int64_t newest = s().expenses().items().back().id;
  const Removal gone = s().removeExpense(newest);
  Expense e;
  e.amount = 10;
  EXPECT_EQ(s().addExpense(e).id, newest);
  const std::string before = s().toJson();
  EXPECT_FALSE(s().undoRemoval(gone));
  EXPECT_EQ(s().toJson(), before);

  // A line whose job has gone meanwhile does not come back alone.
  const Removal line = s().removeJobLine(issuedLine);
  s().removeJob(job);
  const std::string without = s().toJson();
  EXPECT_FALSE(s().undoRemoval(line));
  EXPECT_EQ(s().toJson(), without);

  EXPECT_TRUE(s().removeExpense(9999).empty());
  EXPECT_FALSE(s().undoRemoval(Removal{}));
}

TEST_F(RemovalTest, DiscountNeverExceedsTheBill) {
  // Labour 500 + pads 3 × 450 + washing 100 = 1,950.
  const struct {
    double labour, discount;
    bool saved;
  } cases[] = {
      {500, 1950, true},    // the whole bill
      {500, 1950.01, false},
      {0, 1500, false},     // the labour taken off first
      {0, 1450, true},
      {500, -5, false},
      {-500, 0, false},
  };
  for (const auto& c : cases) {
    const Job before = *s().jobs().byId(job);
    EXPECT_EQ(s().setJobCharges(job, c.labour, c.discount), c.saved) << c.labour << " " << c.discount;
    const Job& after = *s().jobs().byId(job);
    if (c.saved) {
      EXPECT_EQ(after.discount, c.discount);
      EXPECT_GE(s().jobTotal(after), 0);
    } else {
      EXPECT_EQ(after, before);
    }
  }
  EXPECT_FALSE(s().setJobCharges(9999, 0, 0));
}

TEST_F(RemovalTest, JobPaymentsKeepTheirModeAndOldJobsReadAsBefore) {
  const Job& j = *s().jobs().byId(job);
  ASSERT_EQ(j.payments.size(), 1u);
  EXPECT_EQ(j.payments[0].mode, "upi");
  EXPECT_EQ(j.payments[0].amount, 700);
  EXPECT_EQ(j.paid, 700);
  // The stored text, taken before reopening replaces the record j refers to:
  // the payment's mode comes back from the file as it went in.
  const std::string before = j.toJson();
  reopen();
  EXPECT_EQ(s().jobs().byId(job)->toJson(), before);
  EXPECT_EQ(s().jobs().byId(job)->payments.at(0).mode, "upi");

  // A job stored before payments had modes keeps its text and its paid total.
  const std::string old =
      R"({"id":4,"uid":"u4","job_no":"JOB-0004","share_token":null,"customer_name":"Ravi","contact":null,)"
      R"("vehicle_reg":null,"vehicle_desc":null,"odometer":null,"complaints":null,"status":"delivered",)"
      R"("labour_charge":900.0,"discount":0.0,"paid":900.0,"in_date":null,"out_date":null,"notes":null})";
  const JsonParseResult parsed = parseJson(old);
  ASSERT_TRUE(parsed.value) << parsed.error;
  const auto read = Job::fromJson(*parsed.value);
  ASSERT_TRUE(read);
  EXPECT_TRUE(read->payments.empty());
  EXPECT_EQ(read->paid, 900);
  EXPECT_EQ(read->toJson(), old);

  // The accountant's payments file lists workshop payments with the mode's name.
  const auto files = csvExport(s(), CsvRange{});
  std::string payments;
  for (const CsvFile& f : files)
    if (f.name == "payments.csv") payments = f.text;
  EXPECT_NE(payments.find("KA01 AB 1,Asha,700,UPI,JOB-0001"), std::string::npos) << payments;
  std::string bills;
  for (const CsvFile& f : files)
    if (f.name == "job_bills.csv") bills = f.text;
  EXPECT_EQ(bills.find(",open,"), std::string::npos);
  EXPECT_NE(bills.find(",Open,"), std::string::npos);
  std::string parts;
  for (const CsvFile& f : files)
    if (f.name == "parts_stock.csv") parts = f.text;
  EXPECT_NE(parts.find(",Brake pad,,New,"), std::string::npos) << parts;
}

TEST_F(RemovalTest, ADeliveredPaidJobIsLockedUntilReopened) {
  const double total = s().jobTotal(*s().jobs().byId(job));
  s().recordJobPayment(job, total - 700, "cash");
  EXPECT_FALSE(s().jobLocked(*s().jobs().byId(job)));  // paid, not yet delivered
  ASSERT_TRUE(s().deliverJob(job));
  EXPECT_TRUE(s().jobLocked(*s().jobs().byId(job)));
  ASSERT_TRUE(s().reopenJob(job));
  EXPECT_EQ(s().jobs().byId(job)->status, "ready");
  EXPECT_FALSE(s().jobLocked(*s().jobs().byId(job)));
  EXPECT_FALSE(s().reopenJob(job));  // only a locked job is reopened
}

}  // namespace
}  // namespace motors
