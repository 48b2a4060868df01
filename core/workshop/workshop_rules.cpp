/*
 * Turns job and part records into what the service and parts screens show: status ranks and
 * labels, job numbers, bill totals, payment prefill, the low-stock rule, stock value and list
 * orders. Money is summed in PaiseSum and read back with rupees(), and job bills come from
 * jobAccountOf. The list orders return pointers into the given vectors, which must outlive the
 * result.
 */
#include "core/workshop/workshop_rules.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "core/figures/accounts.h"
#include "core/figures/paise.h"
#include "core/format/format.h"

namespace motors {

int jobStatusRank(std::string_view status) {
  // This order differs from kJobStatuses: in_progress ranks before open, and any status not listed
  // gets 5.
  static constexpr std::string_view kOrder[] = {"in_progress", "open", "ready", "delivered", "cancelled"};
  for (int i = 0; i < 5; ++i)
    if (status == kOrder[i]) return i;
  return 5;
}

std::string jobStatusLabel(std::string_view status) {
  // Kept as literals so the translation catalogue has them as keys.
  static constexpr std::pair<std::string_view, const char*> kLabels[] = {
      {"open", "Open"},           {"in_progress", "In progress"}, {"ready", "Ready"},
      {"delivered", "Delivered"}, {"cancelled", "Cancelled"}};
  for (const auto& [value, label] : kLabels)
    if (status == value) return label;
  // Statuses outside the table fall back to capWord.
  return capWord(status);
}

std::string jobNumber(int64_t id) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "JOB-%04lld", static_cast<long long>(id));
  return buf;
}

double jobTotalOf(const Job& job, const std::vector<JobPart>& lines) { return jobAccountOf(job, lines).total; }

double jobProfitOf(const Job& job, const std::vector<JobPart>& lines) { return jobAccountOf(job, lines).profit; }

double jobPaymentPrefill(double total, double paid) {
  // Not std::clamp: with a negative bill the bounds would be reversed.
  double v = std::min(PaiseSum(total).subtract(paid).rupees(), total);
  return v > 0 ? v : 0;
}

bool jobShowsBalanceDue(double total, double paid) { return showsAmount(PaiseSum(total).subtract(paid).rupees()); }

// A reorder level of 0 turns the rule off, so a part with level 0 and no stock is not low.
bool isLowStock(const Part& part) { return part.reorderLevel > 0 && part.stock <= part.reorderLevel; }

size_t lowStockCount(const std::vector<Part>& parts) {
  return static_cast<size_t>(std::count_if(parts.begin(), parts.end(), isLowStock));
}

double stockValue(const std::vector<Part>& parts) {
  PaiseSum sum;
  // Each part's stock times cost goes through lineAmount before it is added to the PaiseSum.
  for (const auto& p : parts) sum.add(lineAmount(p.stock, p.costPrice));
  return sum.rupees();
}

bool moveAddsStock(std::string_view mtype) { return mtype == "receipt" || mtype == "return"; }

std::vector<const Job*> serviceListOrder(const std::vector<Job>& jobs) {
  std::vector<const Job*> out;
  out.reserve(jobs.size());
  for (const auto& j : jobs) out.push_back(&j);
  std::stable_sort(out.begin(), out.end(), [](const Job* a, const Job* b) {
    int ra = jobStatusRank(a->status), rb = jobStatusRank(b->status);
    if (ra != rb) return ra < rb;
    // Ties within a status put the higher id first.
    return a->id > b->id;
  });
  return out;
}

std::vector<const Part*> partsListOrder(const std::vector<Part>& parts) {
  std::vector<const Part*> out;
  out.reserve(parts.size());
  for (const auto& p : parts) out.push_back(&p);
  // std::string compares bytes as unsigned, which for UTF-8 is code-point order.
  std::stable_sort(out.begin(), out.end(), [](const Part* a, const Part* b) {
    bool la = isLowStock(*a), lb = isLowStock(*b);
    // Returning la when the flags differ puts a low part before one that is not low.
    if (la != lb) return la;
    return a->name < b->name;
  });
  return out;
}

}  // namespace motors
