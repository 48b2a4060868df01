#pragma once

// The checks a record's fields must pass before the shop's forms and commands
// hand it to the store. Each gives the first problem: the field it is at and an
// English text of the catalogue, which the form shows under that field.

#include <optional>
#include <string>
#include <string_view>

#include "core/records/records.h"

namespace motors {

struct FieldProblem {
  std::string_view field;    // the record's field, as the record names it
  std::string_view message;  // catalogue text
  bool operator==(const FieldProblem&) const = default;
};
using FieldCheck = std::optional<FieldProblem>;

// A vehicle needs a make or a registration number to be found again.
FieldCheck checkVehicle(const Vehicle& v);
FieldCheck checkSalePrice(double price);
FieldCheck checkPaymentAmount(double amount);
FieldCheck checkExpense(const Expense& e);
FieldCheck checkVendor(const Vendor& v);
FieldCheck checkPart(const Part& p);
// A stock receipt or counter sale moves a quantity above 0.
FieldCheck checkStockQuantity(double qty);
// A part taken off a vehicle needs its name.
FieldCheck checkHarvestedPart(std::string_view name);
FieldCheck checkJob(const Job& j);
FieldCheck checkJobLine(const JobPart& line);
FieldCheck checkPoLine(const POLine& line);
FieldCheck checkEnquiry(const Enquiry& e);

}  // namespace motors
