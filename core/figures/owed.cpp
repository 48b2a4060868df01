#include "core/figures/owed.h"

#include <algorithm>
#include <cctype>
#include <unordered_map>

#include "core/figures/accounts.h"
#include "core/figures/paise.h"
#include "core/store/motor_store.h"
#include "core/workshop/workshop_rules.h"

namespace motors {

int owedBucket(int64_t ageDays) {
  if (ageDays <= 30) return 0;
  if (ageDays <= 60) return 1;
  if (ageDays <= 90) return 2;
  return 3;
}

namespace {

// Undated balances sort and age as the oldest there are.
constexpr int64_t kUndatedAge = 1 << 30;

int64_t ageOf(const OptDate& since, const LocalDateTime& today) {
  if (!since) return kUndatedAge;
  const int64_t days = today.dayNumber() - since->dayNumber();
  return days < 0 ? 0 : days;
}

// The same customer on a sale and on a job card: by phone digits when there
// are any, else by the name in lower case.
std::string customerKey(const std::string& name, const std::string& phone) {
  std::string digits;
  for (char c : phone)
    if (c >= '0' && c <= '9') digits.push_back(c);
  if (digits.size() > 10) digits = digits.substr(digits.size() - 10);  // +91 and 0 prefixes
  if (!digits.empty()) return "#" + digits;
  std::string key = "@";
  for (char c : name) key.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
  return key;
}

// Calls sale(sale, vehicle, balance) for every sale and job(job, balance) for
// every job card with a balance; the one rule of what is owed.
template <class OnSale, class OnJob>
void eachBalance(const MotorStore& store, OnSale&& sale, OnJob&& job) {
  // Payments by vehicle in one pass, so each sale's account costs its own payments only.
  std::unordered_map<int64_t, std::vector<const Payment*>> paid;
  for (const Payment& p : store.payments()) paid[p.vehicleId].push_back(&p);
  static const std::vector<const Payment*> kNone;
  std::unordered_map<int64_t, bool> seenVehicle;
  for (const Sale& s : store.sales()) {
    // A vehicle's first sale is the one its account follows.
    if (!seenVehicle.emplace(s.vehicleId, true).second) continue;
    const Vehicle* v = store.vehicleById(s.vehicleId);
    if (!v) continue;
    auto it = paid.find(s.vehicleId);
    const SaleAccount a = saleAccountOf(*v, &s, it == paid.end() ? kNone : it->second);
    if (a.showsBalance) sale(s, *v, a.balance);
  }
  for (const Job& j : store.jobs()) {
    if (j.status == "cancelled") continue;
    const JobAccount a = jobAccount(store, j);
    if (a.showsBalance) job(j, a.balance);
  }
}

}  // namespace

OwedTotal owedTotal(const MotorStore& store) {
  OwedTotal out;
  PaiseSum sum;
  eachBalance(
      store,
      [&](const Sale&, const Vehicle&, double balance) {
        sum.add(balance);
        ++out.bills;
      },
      [&](const Job&, double balance) {
        sum.add(balance);
        ++out.bills;
      });
  out.total = sum.rupees();
  return out;
}

MoneyOwed moneyOwed(const MotorStore& store, const LocalDateTime& today) {
  MoneyOwed out;
  eachBalance(store, [&](const Sale& s, const Vehicle& vehicle, double balance) {
    const Vehicle* v = &vehicle;
    OwedItem item;
    item.kind = OwedItem::Kind::Sale;
    item.id = s.vehicleId;
    item.recordId = s.id;
    item.bill = std::to_string(s.id);
    item.customer = s.buyerName.value_or("");
    item.phone = s.buyerContact.value_or("");
    item.what = v->title();
    item.since = s.saleDate;
    item.balance = balance;
    out.items.push_back(std::move(item));
  }, [&](const Job& j, double balance) {
    OwedItem item;
    item.kind = OwedItem::Kind::Job;
    item.id = j.id;
    item.recordId = j.id;
    item.bill = j.jobNo ? *j.jobNo : jobNumber(j.id);
    item.customer = j.customerName.value_or("");
    item.phone = j.contact.value_or("");
    item.what = j.vehicleReg.value_or(j.vehicleDesc.value_or(""));
    item.since = j.outDate ? j.outDate : j.inDate;
    item.balance = balance;
    out.items.push_back(std::move(item));
  });
  for (OwedItem& item : out.items) {
    item.ageDays = ageOf(item.since, today);
    item.bucket = owedBucket(item.ageDays);
  }
  std::stable_sort(out.items.begin(), out.items.end(), [](const OwedItem& a, const OwedItem& b) {
    if (a.ageDays != b.ageDays) return a.ageDays > b.ageDays;
    return a.kind == OwedItem::Kind::Sale && b.kind == OwedItem::Kind::Job;
  });

  std::unordered_map<std::string, size_t> byKey;
  std::vector<std::array<PaiseSum, kOwedBuckets>> sums;
  std::array<PaiseSum, kOwedBuckets> all;
  for (OwedItem& item : out.items) {
    auto [it, fresh] = byKey.emplace(customerKey(item.customer, item.phone), out.customers.size());
    if (fresh) {
      // Items come oldest first, so the first one gives the oldest age.
      out.customers.push_back({item.customer, item.phone, 0, {}, item.ageDays});
      sums.emplace_back();
    }
    item.customerIndex = it->second;
    OwedCustomer& c = out.customers[it->second];
    if (c.name.empty()) c.name = item.customer;
    if (c.phone.empty()) c.phone = item.phone;
    sums[it->second][static_cast<size_t>(item.bucket)].add(item.balance);
    all[static_cast<size_t>(item.bucket)].add(item.balance);
  }
  for (size_t i = 0; i < out.customers.size(); ++i) {
    PaiseSum total;
    for (int b = 0; b < kOwedBuckets; ++b) {
      out.customers[i].buckets[static_cast<size_t>(b)] = sums[i][static_cast<size_t>(b)].rupees();
      total.add(sums[i][static_cast<size_t>(b)]);
    }
    out.customers[i].total = total.rupees();
  }
  PaiseSum total;
  for (int b = 0; b < kOwedBuckets; ++b) {
    out.buckets[static_cast<size_t>(b)] = all[static_cast<size_t>(b)].rupees();
    total.add(all[static_cast<size_t>(b)]);
  }
  out.total = total.rupees();
  return out;
}

}  // namespace motors
