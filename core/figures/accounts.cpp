#include "core/figures/accounts.h"

#include "core/figures/kpis.h"
#include "core/figures/paise.h"
#include "core/gst/invoices.h"
#include "core/store/motor_store.h"

namespace motors {

namespace {

// Splits a difference into what is still owed and what was paid above it.
// Exact sums compare in paise, so a balance settled to the paisa is zero.
void settle(const PaiseSum& owed, const PaiseSum& paid, double* balance, double* overpaid) {
  PaiseSum diff = owed;
  diff.subtract(paid);
  const double d = diff.rupees();
  *balance = d > 0 ? d : 0;
  *overpaid = d < 0 ? -d : 0;
}

}  // namespace

bool showsAmount(double rupees) { return rupees > 0.5; }

bool SaleAccount::paymentWouldOverpay(double amount) const {
  if (!hasSale) return false;
  PaiseSum after(paid);
  after.add(amount).subtract(price);
  return after.rupees() > 0;
}

SaleAccount saleAccountOf(const Vehicle& vehicle, const Sale* sale, const std::vector<const Payment*>& payments) {
  SaleAccount a;
  a.canSell = vehicle.canBeSold();
  a.invested = vehicle.isConsignment() ? 0 : PaiseSum(vehicle.acqCost).add(vehicle.refurbCost).rupees();
  PaiseSum paid;
  for (const Payment* p : payments) paid.add(p->amount);
  a.paid = paid.rupees();
  a.payments = static_cast<int>(payments.size());
  if (!sale) return a;
  a.hasSale = true;
  a.canTakePayment = true;
  a.price = sale->salePrice;
  a.profit = vehicleSaleProfit(vehicle, *sale);
  settle(PaiseSum(sale->salePrice), paid, &a.balance, &a.overpaid);
  a.showsBalance = showsAmount(a.balance);
  a.showsOverpaid = showsAmount(a.overpaid);
  return a;
}

SaleAccount saleAccount(const MotorStore& store, int64_t vehicleId) {
  const Vehicle* v = store.vehicleById(vehicleId);
  if (!v) return {};
  std::vector<const Payment*> payments;
  for (const Payment& p : store.payments())
    if (p.vehicleId == vehicleId) payments.push_back(&p);
  SaleAccount a = saleAccountOf(*v, store.saleForVehicle(vehicleId), payments);
  // What a GST shop's buyer owes is the tax invoice. A consignment sale's
  // invoice is the commission, settled with the owner, not by the buyer.
  if (a.hasSale)
    if (auto inv = gst::saleInvoice(store, *store.saleForVehicle(vehicleId)); inv && !inv->consignment) {
      a.tax = rupeesOf(inv->bill.tax());
      a.price = rupeesOf(inv->bill.total);
      settle(PaiseSum(a.price), PaiseSum(a.paid), &a.balance, &a.overpaid);
      a.showsBalance = showsAmount(a.balance);
      a.showsOverpaid = showsAmount(a.overpaid);
    }
  return a;
}

bool paidNowOverpays(double price, double paidNow) {
  PaiseSum over(paidNow);
  over.subtract(price);
  return over.rupees() > 0;
}

double JobAccount::paymentPrefill() const {
  // A discount larger than the bill leaves nothing to ask for.
  const double v = balance < total ? balance : total;
  return v > 0 ? v : 0;
}

bool JobAccount::paymentWouldOverpay(double amount) const {
  PaiseSum after(paid);
  after.add(amount).subtract(total > 0 ? total : 0);
  return after.rupees() > 0;
}

namespace {

// eachLine(f) calls f with every line of the job, in list order.
template <typename EachLine>
JobAccount jobAccountFrom(const Job& job, EachLine&& eachLine) {
  JobAccount a;
  PaiseSum parts, cost;
  eachLine([&](const JobPart& l) {
    parts.add(lineAmount(l.qty, l.rate));
    cost.add(lineAmount(l.qty, l.cost));
  });
  a.parts = parts.rupees();
  a.labour = job.labourCharge;
  a.discount = job.discount;
  PaiseSum total(job.labourCharge);
  total.add(parts).subtract(job.discount);
  a.total = total.rupees();
  a.profit = PaiseSum(total).subtract(cost).rupees();
  a.paid = job.paid;
  // A bill pushed below 0 by its discount is owed nothing and owes nothing
  // back until something is paid.
  PaiseSum owed = a.total > 0 ? total : PaiseSum();
  settle(owed, PaiseSum(job.paid), &a.balance, &a.overpaid);
  a.showsBalance = showsAmount(a.balance);
  a.showsOverpaid = showsAmount(a.overpaid);
  return a;
}

}  // namespace

JobAccount jobAccountOf(const Job& job, const std::vector<JobPart>& lines) {
  return jobAccountFrom(job, [&](auto&& f) {
    for (const JobPart& l : lines)
      if (l.jobId == job.id) f(l);
  });
}

JobAccount jobAccount(const MotorStore& store, const Job& job) {
  // The store's index of the job's lines keeps a card's figures from scanning every line.
  JobAccount a = jobAccountFrom(job, [&](auto&& f) {
    if (const std::vector<uint32_t>* at = store.jobLineIndexes(job.id))
      for (uint32_t i : *at) f(store.jobParts()[i]);
  });
  // A GST shop's customer owes the tax invoice.
  if (a.total > 0)
    if (auto inv = gst::jobInvoice(store, job)) {
      a.tax = rupeesOf(inv->bill.tax());
      a.total = rupeesOf(inv->bill.total);
      settle(PaiseSum(a.total), PaiseSum(a.paid), &a.balance, &a.overpaid);
      a.showsBalance = showsAmount(a.balance);
      a.showsOverpaid = showsAmount(a.overpaid);
    }
  return a;
}

POAccount poAccountOf(const PurchaseOrder& po, const std::vector<POLine>& lines) {
  POAccount a;
  PaiseSum total;
  for (const POLine& l : lines) {
    if (l.poId != po.id) continue;
    total.add(lineAmount(l.qty, l.rate));
    ++a.lines;
  }
  a.total = total.rupees();
  return a;
}

POAccount poAccount(const MotorStore& store, const PurchaseOrder& po) {
  return poAccountOf(po, store.poLines().items());
}

}  // namespace motors
