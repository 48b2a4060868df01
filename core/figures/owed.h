#pragma once

// Money owed to the shop: every sale and job card with a balance, aged from
// its date, with each customer's total. The balances are the accounts' own
// (accounts.h); this only sorts and adds them, in whole paise.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/time/local_date_time.h"

namespace motors {

class MotorStore;

// Ageing columns: 0–30, 31–60, 61–90 and over 90 days.
inline constexpr int kOwedBuckets = 4;
// The column of a balance that many days old.
int owedBucket(int64_t ageDays);

struct OwedItem {
  enum class Kind { Sale, Job };
  Kind kind = Kind::Sale;
  int64_t id = 0;       // the sold vehicle's id, or the job's
  int64_t recordId = 0; // the sale's id, or the job's
  std::string bill;     // the sale's id, or the job card number
  std::string customer;
  std::string phone;
  std::string what;     // the vehicle's title, or the job's registration
  OptDate since;        // the sale date, or the job's delivery (else intake) date
  int64_t ageDays = 0;  // an undated balance counts as the oldest
  int bucket = 0;
  double balance = 0;
  size_t customerIndex = 0;  // into MoneyOwed::customers
};

struct OwedCustomer {
  std::string name;
  std::string phone;
  double total = 0;
  std::array<double, kOwedBuckets> buckets{};
  int64_t oldestDays = 0;
};

struct MoneyOwed {
  std::vector<OwedItem> items;          // oldest first
  std::vector<OwedCustomer> customers;  // the one owed longest first
  std::array<double, kOwedBuckets> buckets{};
  double total = 0;
};

// As of the day of today. Cancelled job cards owe nothing.
MoneyOwed moneyOwed(const MotorStore& store, const LocalDateTime& today);

// Only the sum and the number of bills, as moneyOwed counts them, without
// listing them: what the dashboard's tile shows on every change.
struct OwedTotal {
  double total = 0;
  size_t bills = 0;
};
OwedTotal owedTotal(const MotorStore& store);

}  // namespace motors
