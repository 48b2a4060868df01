#include "core/figures/kpis.h"

#include <vector>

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
  return sale.salePrice - (vehicle.acqCost + vehicle.refurbCost);
}

MotorKpis computeKpis(const MotorStore& store, const LocalDateTime& now) {
  MotorKpis k;
  const MonthRange month(now);

  for (const Vehicle& v : store.vehicles()) {
    if (!v.inStock()) continue;
    ++k.inStock;
    if (v.isConsignment()) ++k.onConsignment;
    else k.stockValue += v.acqCost + v.refurbCost;
  }

  for (const Sale& s : store.sales()) {
    if (!month.contains(s.saleDate)) continue;
    ++k.soldThisMonth;
    k.salesRevenue += s.salePrice;
    // A sale can outlive its vehicle (deleted here, or arriving by sync
    // before it): it still counts as sold but earns nothing.
    if (const Vehicle* v = store.vehicleById(s.vehicleId)) k.vehicleProfit += vehicleSaleProfit(*v, s);
  }

  // The month's jobs go by the day the vehicle came in, not the delivery day.
  std::vector<const Job*> monthJobs;
  for (const Job& j : store.jobs()) {
    if (j.status == "open" || j.status == "in_progress") ++k.openJobs;
    else if (j.status == "ready") ++k.readyJobs;
    if (j.status != "cancelled" && month.contains(j.inDate)) monthJobs.push_back(&j);
  }
  // Each bill reads its own few lines through the store's index, summed in
  // list order as the job card sums them.
  for (const Job* j : monthJobs) {
    double sales = 0, cost = 0;
    if (const std::vector<uint32_t>* own = store.jobLineIndexes(j->id)) {
      for (uint32_t i : *own) {
        const JobPart& l = store.jobParts()[i];
        sales += l.qty * l.rate;
        cost += l.qty * l.cost;
      }
    }
    k.serviceRevenue += j->labourCharge + sales - j->discount;
    k.serviceProfit += j->labourCharge + sales - cost - j->discount;
  }

  k.partsValue = stockValue(store.parts().items());
  k.lowStock = static_cast<int>(lowStockCount(store.parts().items()));

  for (const Expense& e : store.expenses())
    if (month.contains(e.onDate)) k.monthExpenses += e.amount;

  k.netProfit = k.vehicleProfit + k.serviceProfit - k.monthExpenses;

  for (const Appointment& a : store.appointments())
    if (a.status == "requested" || a.status == "confirmed") ++k.pendingAppointments;

  return k;
}

SalesTotals salesTotals(const MotorStore& store) {
  SalesTotals t;
  for (const Sale& s : store.sales()) {
    ++t.count;
    t.revenue += s.salePrice;
    if (const Vehicle* v = store.vehicleById(s.vehicleId)) t.grossProfit += vehicleSaleProfit(*v, s);
  }
  return t;
}

double saleProfit(const MotorStore& store, const Sale& sale) {
  const Vehicle* v = store.vehicleById(sale.vehicleId);
  return v ? vehicleSaleProfit(*v, sale) : 0.0;
}

}  // namespace motors
