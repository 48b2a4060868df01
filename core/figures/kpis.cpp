#include "core/figures/kpis.h"

#include <vector>

#include "core/figures/accounts.h"
#include "core/figures/paise.h"
#include "core/store/motor_store.h"
#include "core/workshop/workshop_rules.h"

namespace motors {

namespace {

// The calendar month of now as a half-open range of wall-clock moments: the
// same test as thisMonth, without taking every date apart into its fields.
struct MonthRange {
  LocalDateTime begin, end;
  explicit MonthRange(const LocalDateTime& now)
      : begin(LocalDateTime::fromParts(now.year(), now.month(), 1)),
        end(LocalDateTime::fromParts(now.year(), now.month() + 1, 1)) {}
  bool contains(const OptDate& d) const { return d && begin <= *d && *d < end; }
};

}  // namespace

bool thisMonth(const OptDate& d, const LocalDateTime& now) {
  return d && d->year() == now.year() && d->month() == now.month();
}

double vehicleSaleProfit(const Vehicle& vehicle, const Sale& sale) {
  if (vehicle.isConsignment())
    return sale.commission > 0 ? sale.commission : sale.salePrice * vehicle.commissionPct / 100;
  return PaiseSum(sale.salePrice).subtract(vehicle.acqCost).subtract(vehicle.refurbCost).rupees();
}

MotorKpis computeKpis(const MotorStore& store, const LocalDateTime& now) {
  MotorKpis k;
  const MonthRange month(now);

  PaiseSum stock;
  for (const Vehicle& v : store.vehicles()) {
    if (!v.inStock()) continue;
    ++k.inStock;
    if (v.isConsignment()) ++k.onConsignment;
    else stock.add(v.acqCost).add(v.refurbCost);
  }
  k.stockValue = stock.rupees();

  PaiseSum revenue, vehicleProfit;
  for (const Sale& s : store.sales()) {
    if (!month.contains(s.saleDate)) continue;
    ++k.soldThisMonth;
    revenue.add(s.salePrice);
    // A sale can outlive its vehicle (deleted here, or arriving by sync
    // before it): it still counts as sold but earns nothing.
    if (const Vehicle* v = store.vehicleById(s.vehicleId)) vehicleProfit.add(vehicleSaleProfit(*v, s));
  }
  k.salesRevenue = revenue.rupees();
  k.vehicleProfit = vehicleProfit.rupees();

  // The month's jobs go by the day the vehicle came in, not the delivery day.
  PaiseSum serviceRevenue, serviceProfit;
  for (const Job& j : store.jobs()) {
    const JobStatus status = jobStatusOf(j.status);
    if (status == JobStatus::Open || status == JobStatus::InProgress) ++k.openJobs;
    else if (status == JobStatus::Ready) ++k.readyJobs;
    if (status == JobStatus::Cancelled || !month.contains(j.inDate)) continue;
    // The same bill the job card shows.
    const JobAccount bill = jobAccount(store, j);
    serviceRevenue.add(bill.total);
    serviceProfit.add(bill.profit);
  }
  k.serviceRevenue = serviceRevenue.rupees();
  k.serviceProfit = serviceProfit.rupees();

  k.partsValue = stockValue(store.parts().items());
  k.lowStock = static_cast<int>(lowStockCount(store.parts().items()));

  PaiseSum expenses;
  for (const Expense& e : store.expenses())
    if (month.contains(e.onDate)) expenses.add(e.amount);
  k.monthExpenses = expenses.rupees();

  k.netProfit = PaiseSum(k.vehicleProfit).add(k.serviceProfit).subtract(k.monthExpenses).rupees();

  for (const Appointment& a : store.appointments())
    if (a.status == "requested" || a.status == "confirmed") ++k.pendingAppointments;

  return k;
}

SalesTotals salesTotals(const MotorStore& store) {
  SalesTotals t;
  PaiseSum revenue, profit;
  for (const Sale& s : store.sales()) {
    ++t.count;
    revenue.add(s.salePrice);
    if (const Vehicle* v = store.vehicleById(s.vehicleId)) profit.add(vehicleSaleProfit(*v, s));
  }
  t.revenue = revenue.rupees();
  t.grossProfit = profit.rupees();
  return t;
}

double saleProfit(const MotorStore& store, const Sale& sale) {
  const Vehicle* v = store.vehicleById(sale.vehicleId);
  return v ? vehicleSaleProfit(*v, sale) : 0.0;
}

}  // namespace motors
