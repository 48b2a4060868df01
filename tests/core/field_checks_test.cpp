// The checks the forms and the command line run before a record reaches the store.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/records/field_checks.h"

namespace motors {
namespace {

template <class R>
R named(const char* name) {
  R r;
  r.name = name;
  return r;
}

Expense costing(double amount) {
  Expense e;
  e.amount = amount;
  return e;
}

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

struct AmountCase {
  const char* what;
  double value;
  bool refused;
};

TEST(FieldChecks, AmountsMustBeAboveZero) {
  const AmountCase cases[] = {
      {"a price", 450000, false}, {"one paisa", 0.01, false}, {"zero", 0, true},
      {"negative", -100, true},   {"not a number", kNaN, true},
      {"minus infinity", -std::numeric_limits<double>::infinity(), true},
  };
  for (const AmountCase& c : cases) {
    SCOPED_TRACE(c.what);
    const FieldCheck sale = checkSalePrice(c.value);
    const FieldCheck payment = checkPaymentAmount(c.value);
    const FieldCheck expense = checkExpense(costing(c.value));
    const FieldCheck stock = checkStockQuantity(c.value);
    EXPECT_EQ(sale.has_value(), c.refused);
    EXPECT_EQ(payment.has_value(), c.refused);
    EXPECT_EQ(expense.has_value(), c.refused);
    EXPECT_EQ(stock.has_value(), c.refused);
    if (c.refused) {
      EXPECT_EQ(sale->field, "price");
      EXPECT_EQ(sale->message, "Enter a sale price above 0.");
      EXPECT_EQ(payment->field, "amount");
      EXPECT_EQ(stock->message, "Enter a quantity above 0.");
    }
  }
}

TEST(FieldChecks, NamesBlankAfterTrimmingAreRefusedAtTheirField) {
  for (const char* blank : {"", "   ", "\t \n"}) {
    SCOPED_TRACE(std::string("name '") + blank + "'");
    EXPECT_EQ(checkVendor(named<Vendor>(blank)), (FieldProblem{"name", "Enter the vendor's name."}));
    EXPECT_EQ(checkPart(named<Part>(blank)), (FieldProblem{"name", "Enter the part's name."}));
    EXPECT_EQ(checkJobLine(named<JobPart>(blank)), (FieldProblem{"name", "Enter an item name."}));
    EXPECT_EQ(checkPoLine(named<POLine>(blank)), (FieldProblem{"name", "Enter an item name."}));
    EXPECT_EQ(checkHarvestedPart(blank), (FieldProblem{"name", "Enter the part name."}));
  }
  EXPECT_FALSE(checkVendor(named<Vendor>(" Sri Auto Spares ")));
  EXPECT_FALSE(checkPart(named<Part>("Brake pad")));
  EXPECT_FALSE(checkHarvestedPart("Headlamp"));
}

// Records found again by either of two fields need one of them.
TEST(FieldChecks, EitherOfTwoFieldsIsEnough) {
  Vehicle v;
  EXPECT_EQ(checkVehicle(v), (FieldProblem{"make", "Enter a make or a registration number."}));
  v.regNo = "  ";
  EXPECT_TRUE(checkVehicle(v));
  v.regNo = "KA01AB1234";
  EXPECT_FALSE(checkVehicle(v));
  v.regNo.reset();
  v.make = "Honda";
  EXPECT_FALSE(checkVehicle(v));

  Job job;
  EXPECT_EQ(checkJob(job)->field, "customerName");
  job.vehicleReg = " ";
  EXPECT_TRUE(checkJob(job));
  job.vehicleReg = "TN09 X 1";
  EXPECT_FALSE(checkJob(job));

  Enquiry e;
  e.name = "";
  EXPECT_EQ(checkEnquiry(e), (FieldProblem{"name", "Enter the customer's name or contact."}));
  e.contact = "98450 00000";
  EXPECT_FALSE(checkEnquiry(e));
}

}  // namespace
}  // namespace motors
