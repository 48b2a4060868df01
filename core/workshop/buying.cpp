/*
 * Derives purchase-order numbers, status ranks and permissions, auto-order quantities and the
 * display orders of the purchase, vendor and expense lists from plain records. The permission
 * checks go through poStatusOf, while poStatusRank looks the text up in kPOStatuses directly. The
 * list orders and autoPOGroups return pointers into the vectors they are given, so those vectors
 * must stay alive and unchanged while the results are used.
 */
#include "core/workshop/buying.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/figures/accounts.h"
#include "core/figures/paise.h"
#include "core/workshop/workshop_rules.h"

namespace motors {

std::string poNumber(int64_t id) {
  char buf[32];
  // %04lld pads to four digits but widens for bigger ids: 7 gives PO-0007 and 12345 gives
  // PO-12345.
  std::snprintf(buf, sizeof buf, "PO-%04lld", static_cast<long long>(id));
  return buf;
}

int poStatusRank(std::string_view status) {
  for (int i = 0; i < static_cast<int>(kPOStatuses.size()); ++i)
    if (status == kPOStatuses[static_cast<size_t>(i)]) return i;
  // Unknown statuses rank after every listed one, at 4 with the four listed statuses.
  return static_cast<int>(kPOStatuses.size());
}

bool poLinesEditable(std::string_view status) {
  const POStatus s = poStatusOf(status);
  return s == POStatus::Draft || s == POStatus::Sent;
}
bool poCanSend(std::string_view status) { return poStatusOf(status) == POStatus::Draft; }
bool poCanReceive(std::string_view status) {
  const POStatus s = poStatusOf(status);
  return s != POStatus::Received && s != POStatus::Cancelled;
}
bool poCanCancel(std::string_view status) { return poStatusOf(status) != POStatus::Received; }

double poTotalOf(const PurchaseOrder& po, const std::vector<POLine>& lines) { return poAccountOf(po, lines).total; }

double autoPOQty(const Part& part) {
  // Example: reorder level 5 and stock 3 give 2 x 5 - 3 = 7 units.
  double q = 2 * part.reorderLevel - part.stock;
  // Decimal stock levels leave binary noise (2 x 2.2 - 1.4 is 3.0000000000000004);
  // that noise must not order a whole extra unit.
  return std::ceil(q - 1e-9);
}

std::vector<AutoPOGroup> autoPOGroups(const std::vector<Part>& parts) {
  std::vector<AutoPOGroup> groups;
  for (const auto& p : parts) {
    if (!isLowStock(p)) continue;
    // This is a linear search over the groups found so far; two absent vendorIds compare equal,
    // which is how parts without a vendor end up in one group.
    auto g = std::find_if(groups.begin(), groups.end(),
                          [&](const AutoPOGroup& x) { return x.vendorId == p.vendorId; });
    if (g == groups.end()) {
      groups.push_back({p.vendorId, {}});
      g = groups.end() - 1;
    }
    g->parts.push_back(&p);
  }
  return groups;
}

std::vector<const PurchaseOrder*> purchaseListOrder(const std::vector<PurchaseOrder>& orders) {
  std::vector<const PurchaseOrder*> out;
  out.reserve(orders.size());
  for (const auto& o : orders) out.push_back(&o);
  std::stable_sort(out.begin(), out.end(), [](const PurchaseOrder* a, const PurchaseOrder* b) {
    int ra = poStatusRank(a->status), rb = poStatusRank(b->status);
    if (ra != rb) return ra < rb;
    // Within one status the higher id comes first.
    return a->id > b->id;
  });
  return out;
}

std::vector<const Vendor*> vendorsListOrder(const std::vector<Vendor>& vendors) {
  std::vector<const Vendor*> out;
  out.reserve(vendors.size());
  for (const auto& v : vendors) out.push_back(&v);
  std::stable_sort(out.begin(), out.end(), [](const Vendor* a, const Vendor* b) { return a->name < b->name; });
  return out;
}

std::vector<const Expense*> expensesListOrder(const std::vector<Expense>& expenses) {
  static const LocalDateTime kUndated = LocalDateTime::fromParts(2000, 1, 1);
  std::vector<const Expense*> out;
  out.reserve(expenses.size());
  for (const auto& e : expenses) out.push_back(&e);
  std::stable_sort(out.begin(), out.end(), [](const Expense* a, const Expense* b) {
    // The sort is stable, so expenses on the same date, or undated ones, keep their input order.
    return a->onDate.value_or(kUndated) > b->onDate.value_or(kUndated);
  });
  return out;
}

}  // namespace motors
