/*
 * Works out the money side of a vehicle sale: saleSplit divides a consignment's price into
 * commission and owner payout, and makeSale fills a Sale with the vehicle id, trimmed buyer texts,
 * date, price, pay mode and that split.
 */
#include "core/vehicles/sale_figures.h"

#include "core/text/text_util.h"

namespace motors {

const std::vector<std::string> kSalePayModes = {"cash", "upi", "bank", "finance"};

SaleSplit saleSplit(const Vehicle& vehicle, double salePrice) {
  if (!vehicle.isConsignment()) return {};
  SaleSplit s;
  // For example, 500000 at 5 percent gives 25000 commission and 475000 to the owner.
  s.commission = salePrice * vehicle.commissionPct / 100;
  s.ownerPayout = salePrice - s.commission;
  return s;
}

double initialPayment(double salePrice, std::optional<double> paidNow) { return paidNow ? *paidNow : salePrice; }

Sale makeSale(const Vehicle& vehicle, double salePrice, std::string_view buyerName,
              std::string_view buyerContact, const std::string& payMode, const LocalDateTime& now) {
  Sale s;
  s.vehicleId = vehicle.id;
  s.buyerName = trimOrNone(buyerName);
  s.buyerContact = trimOrNone(buyerContact);
  s.saleDate = now;
  s.salePrice = salePrice;
  s.payMode = payMode;
  SaleSplit split = saleSplit(vehicle, salePrice);
  s.commission = split.commission;
  s.ownerPayout = split.ownerPayout;
  return s;
}

}  // namespace motors
