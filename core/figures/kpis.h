#pragma once

#include "core/records/vehicle.h"
#include "core/time/local_date_time.h"

namespace motors {

class MotorStore;

// The month's key figures of the shop, computed afresh from the store.
// Money in rupees, unrounded; counts as whole numbers.
struct MotorKpis {
  int inStock = 0;
  int onConsignment = 0;
  double stockValue = 0;
  int soldThisMonth = 0;
  double salesRevenue = 0;
  double vehicleProfit = 0;
  int openJobs = 0;
  int readyJobs = 0;
  double serviceRevenue = 0;
  double serviceProfit = 0;
  double partsValue = 0;
  int lowStock = 0;
  double monthExpenses = 0;
  double netProfit = 0;
  int pendingAppointments = 0;

  bool operator==(const MotorKpis&) const = default;
};

// True when d is present and falls in the calendar month (and year) of now.
bool thisMonth(const OptDate& d, const LocalDateTime& now);

// What the shop earned on one sale: a consignment vehicle earns the sale's
// commission, or its commission percentage of the price when none was kept;
// a bought vehicle earns the price less purchase and refurbishment (may be negative).
double vehicleSaleProfit(const Vehicle& vehicle, const Sale& sale);

// Every month test in one call compares against the same now.
MotorKpis computeKpis(const MotorStore& store, const LocalDateTime& now);

// The sales screen's all-time summary.
struct SalesTotals {
  int count = 0;
  double revenue = 0;
  // Over the sales whose vehicle is still in the store.
  double grossProfit = 0;

  bool operator==(const SalesTotals&) const = default;
};
SalesTotals salesTotals(const MotorStore& store);

// The profit shown on a sale's row: 0 when its vehicle is no longer in the store.
double saleProfit(const MotorStore& store, const Sale& sale);

}  // namespace motors
