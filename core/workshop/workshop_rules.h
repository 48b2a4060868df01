#pragma once

// Rules of the workshop: job statuses and numbers, job bills, the low-stock
// rule and the orders the service and parts lists are shown in. Pure
// functions over records; nothing here changes the store.
//
// Texts returned here are English and are the translation catalogue's keys:
// the UI passes them through t() where it shows them.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/records/records.h"

namespace motors {

// Job statuses in the order the job card offers them.
inline constexpr std::array<const char*, 5> kJobStatuses = {"open", "in_progress", "ready", "delivered",
                                                            "cancelled"};

// Part conditions and categories in the order the part form offers them.
inline constexpr std::array<const char*, 2> kPartConditions = {"new", "used"};
inline constexpr std::array<const char*, 11> kPartCategories = {
    "engine", "brakes", "electrical", "tyres", "suspension", "body", "filters", "consumables", "accessories",
    "tools", "other"};

// Place of a job status in the service list: in progress first, unknown
// statuses last.
int jobStatusRank(std::string_view status);
// "In progress" for "in_progress", otherwise the value with its first letter
// capitalised.
std::string jobStatusLabel(std::string_view status);

// "JOB-0007": the id padded to at least four digits.
std::string jobNumber(int64_t id);

// Bill of a job from its lines (the lines of other jobs are ignored), unrounded.
double jobTotalOf(const Job& job, const std::vector<JobPart>& lines);
// The bill less the shop's cost of the lines.
double jobProfitOf(const Job& job, const std::vector<JobPart>& lines);
// What the payment form offers: the balance, never below 0 nor above the bill
// (0 when a discount has pushed the bill below 0).
double jobPaymentPrefill(double total, double paid);
// The card shows a balance due only above half a rupee, since amounts are
// shown in whole rupees.
bool jobShowsBalanceDue(double total, double paid);

// Low stock: a reorder level above 0 and the stock at or below it.
bool isLowStock(const Part& part);
size_t lowStockCount(const std::vector<Part>& parts);
// Stock valued at cost.
double stockValue(const std::vector<Part>& parts);

// Movement types that add to stock; every other type takes away.
bool moveAddsStock(std::string_view mtype);

// Service list: by status rank, then newest (highest id) first.
std::vector<const Job*> serviceListOrder(const std::vector<Job>& jobs);
// Parts list: low parts first, then by name in character-code order.
std::vector<const Part*> partsListOrder(const std::vector<Part>& parts);

}  // namespace motors
