#include "core/figures/kpis.h"

#include <unordered_map>
#include <vector>

#include "core/store/motor_store.h"
#include "core/workshop/workshop.h"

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
  if (!monthJobs.empty()) {
    // Only the month's lines, gathered in one pass, so each bill reads its own
    // few lines instead of every line the shop ever wrote.
    std::unordered_map<int64_t, std::vector<JobPart>> lines;
    for (const Job* j : monthJobs) lines.try_emplace(j->id);
    for (const JobPart& l : store.jobParts())
      if (auto it = lines.find(l.jobId); it != lines.end()) it->second.push_back(l);
    for (const Job* j : monthJobs) {
      const auto& own = lines.at(j->id);
      k.serviceRevenue += jobTotalOf(*j, own);
      k.serviceProfit += jobProfitOf(*j, own);
    }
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
