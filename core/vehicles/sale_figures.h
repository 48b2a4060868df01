#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/records/vehicle.h"

namespace motors {

// The payment modes the sale and payment forms offer, in their order.
extern const std::vector<std::string> kSalePayModes;

// How a sale price splits between the shop's commission and the owner.
struct SaleSplit {
  double commission = 0;
  double ownerPayout = 0;

  bool operator==(const SaleSplit&) const = default;
};

// A consignment vehicle earns its commission percentage of the price and the
// owner gets the rest, both unrounded; a bought vehicle's sale has neither.
SaleSplit saleSplit(const Vehicle& vehicle, double salePrice);

// The first payment recorded with a sale: the amount paid now, or the whole
// price when that field was left blank (absent). Nothing is recorded for 0.
double initialPayment(double salePrice, std::optional<double> paidNow);

// The sale as the sale form hands it to sellVehicle: buyer texts trimmed
// (absent when blank), dated now, with the split of the price.
Sale makeSale(const Vehicle& vehicle, double salePrice, std::string_view buyerName,
              std::string_view buyerContact, const std::string& payMode, const LocalDateTime& now);

}  // namespace motors
