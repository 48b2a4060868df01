/*
 * Runs one form check per record kind, each returning the field and catalogue text of the first
 * problem, or nullopt when the record passes. Text checks go through the blank overloads, which
 * trim first; amount checks go through aboveZero.
 */
#include "core/records/field_checks.h"

#include "core/text/catalogue.h"
#include "core/text/text_util.h"

namespace motors {

namespace {

// Blank after trimming: what a form field left empty or full of spaces holds.
bool blank(std::string_view s) { return trim(s).empty(); }
bool blank(const std::string& s) { return blank(std::string_view(s)); }
// An unset optional counts as blank, so a missing text and one of spaces fail alike.
bool blank(const std::optional<std::string>& s) { return !s || blank(std::string_view(*s)); }
// NaN fails too: it compares false with everything.
bool aboveZero(double x) { return x > 0; }

}  // namespace

FieldCheck checkVehicle(const Vehicle& v) {
  // Fails only when both are blank: make "  " with regNo "KA01" passes. The problem is put at the
  // make field.
  if (blank(v.make) && blank(v.regNo)) return FieldProblem{"make", tr_noop("Enter a make or a registration number.")};
  return std::nullopt;
}

// Zero and negative prices fail: checkSalePrice(0) and checkSalePrice(-5) both give the problem at
// "price", while 0.01 passes.
FieldCheck checkSalePrice(double price) {
  if (!aboveZero(price)) return FieldProblem{"price", tr_noop("Enter a sale price above 0.")};
  return std::nullopt;
}

FieldCheck checkPaymentAmount(double amount) {
  if (!aboveZero(amount)) return FieldProblem{"amount", tr_noop("Enter an amount above 0.")};
  return std::nullopt;
}

FieldCheck checkExpense(const Expense& e) {
  // Only the amount is checked; the other members of the expense pass whatever they hold.
  if (!aboveZero(e.amount)) return FieldProblem{"amount", tr_noop("Enter an amount above 0.")};
  return std::nullopt;
}

FieldCheck checkVendor(const Vendor& v) {
  if (blank(v.name)) return FieldProblem{"name", tr_noop("Enter the vendor's name.")};
  return std::nullopt;
}

FieldCheck checkPart(const Part& p) {
  if (blank(p.name)) return FieldProblem{"name", tr_noop("Enter the part's name.")};
  return std::nullopt;
}

FieldCheck checkStockQuantity(double qty) {
  if (!aboveZero(qty)) return FieldProblem{"qty", tr_noop("Enter a quantity above 0.")};
  return std::nullopt;
}

FieldCheck checkHarvestedPart(std::string_view name) {
  if (blank(name)) return FieldProblem{"name", tr_noop("Enter the part name.")};
  return std::nullopt;
}

FieldCheck checkJob(const Job& j) {
  // The problem is placed under customerName though both fields are empty; filling either one
  // clears it.
  if (blank(j.customerName) && blank(j.vehicleReg))
    return FieldProblem{"customerName", tr_noop("Enter the customer's name or the vehicle registration.")};
  return std::nullopt;
}

FieldCheck checkJobLine(const JobPart& line) {
  if (blank(line.name)) return FieldProblem{"name", tr_noop("Enter an item name.")};
  return std::nullopt;
}

FieldCheck checkPoLine(const POLine& line) {
  if (blank(line.name)) return FieldProblem{"name", tr_noop("Enter an item name.")};
  return std::nullopt;
}

FieldCheck checkEnquiry(const Enquiry& e) {
  if (blank(e.name) && blank(e.contact)) return FieldProblem{"name", tr_noop("Enter the customer's name or contact.")};
  return std::nullopt;
}

}  // namespace motors
