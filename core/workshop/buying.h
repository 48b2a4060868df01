#pragma once

// Rules of buying: purchase-order statuses and numbers, drafting orders from
// low stock, and the orders the purchase, vendors and books lists are shown
// in. Pure functions over records; nothing here changes the store.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/records/records.h"

namespace motors {

// Purchase-order statuses in list order.
inline constexpr std::array<const char*, 4> kPOStatuses = {"draft", "sent", "received", "cancelled"};
// Expense categories in the order the expense form offers them; a new
// expense starts at the first.
inline constexpr std::array<const char*, 7> kExpenseCategories = {"rent",      "salaries", "advertising", "utilities",
                                                                  "transport", "tools",    "other"};

// "PO-0003": the id padded to at least four digits.
std::string poNumber(int64_t id);
// Place of an order status in the purchase list; unknown statuses last.
int poStatusRank(std::string_view status);

// What the order card allows in each status. "received" is final and a
// cancelled order is never received.
bool poLinesEditable(std::string_view status);  // draft or sent
bool poCanSend(std::string_view status);        // draft
bool poCanReceive(std::string_view status);     // neither received nor cancelled
bool poCanCancel(std::string_view status);      // not received

// Sum of qty x rate over the order's lines (other orders' lines ignored).
double poTotalOf(const PurchaseOrder& po, const std::vector<POLine>& lines);

// Quantity that tops a low part up to twice its reorder level, rounded up
// to a whole number.
double autoPOQty(const Part& part);

// Low parts grouped by preferred vendor, groups in the order their first part
// appears; parts without a vendor share one group.
struct AutoPOGroup {
  std::optional<int64_t> vendorId;
  std::vector<const Part*> parts;
};
std::vector<AutoPOGroup> autoPOGroups(const std::vector<Part>& parts);

// Purchase list: by status rank, then newest (highest id) first.
std::vector<const PurchaseOrder*> purchaseListOrder(const std::vector<PurchaseOrder>& orders);
// Vendors by name in character-code order (capitals before small letters).
std::vector<const Vendor*> vendorsListOrder(const std::vector<Vendor>& vendors);
// Expenses newest first by date; an undated one counts as 1 January 2000.
std::vector<const Expense*> expensesListOrder(const std::vector<Expense>& expenses);

}  // namespace motors
