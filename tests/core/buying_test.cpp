/*
 * Covers the purchasing rules and store calls: order numbers, what each order status allows, how
 * much an automatic order asks for, the orderings of the order, vendor and expense lists, and how
 * the store drafts, receives, cancels and deletes orders, their lines, vendors and expenses. Pure
 * rules are tested on plain records; store tests build on ShopTest, loading a JSON document with
 * open, reloading with reopen and checking how the commits counter moves.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/workshop/buying.h"
#include "tests/core/shop_fixture.h"

namespace motors {
namespace {

// Reduces a list of record pointers to their ids, so list orderings compare as plain id sequences.
std::vector<int64_t> ids(const auto& ptrs) {
  std::vector<int64_t> out;
  for (const auto* p : ptrs) out.push_back(p->id);
  return out;
}

// ---- pure rules ----

TEST(PONumber, PadsToFourDigits) {
  // Ids pad to four digits, and longer ids are written in full rather than cut.
  EXPECT_EQ(poNumber(1), "PO-0001");
  EXPECT_EQ(poNumber(3), "PO-0003");
  EXPECT_EQ(poNumber(2024), "PO-2024");
  EXPECT_EQ(poNumber(10001), "PO-10001");
}

// Rank sets the list order; received allows nothing further, cancelled only cancelling again, and
// an unknown status such as "lost" ranks after the four known ones yet still allows receiving and
// cancelling.
TEST(POStatus, WhatTheOrderCardAllows) {
  const struct {
    const char* status;
    int rank;
    bool lines, send, receive, cancel;
  } cases[] = {
      {"draft", 0, true, true, true, true},       {"sent", 1, true, false, true, true},
      {"received", 2, false, false, false, false}, {"cancelled", 3, false, false, false, true},
      {"lost", 4, false, false, true, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(poStatusRank(c.status), c.rank) << c.status;
    EXPECT_EQ(poLinesEditable(c.status), c.lines) << c.status;
    EXPECT_EQ(poCanSend(c.status), c.send) << c.status;
    EXPECT_EQ(poCanReceive(c.status), c.receive) << c.status;
    EXPECT_EQ(poCanCancel(c.status), c.cancel) << c.status;
  }
}

// The quantity is twice the reorder level less the stock, rounded up to a whole unit: level 3 and
// stock 0.5 give 6 − 0.5 = 5.5, ordered as 6, while level 4 and stock 4 give exactly 4.
TEST(AutoPO, QuantityTopsUpToTwiceTheReorderLevel) {
  const struct {
    double reorder, stock, qty;
  } cases[] = {
      {5, 3, 7}, {4, 4, 4}, {2.5, 0, 5}, {3, 0.5, 6},
      // Decimal levels must not order an extra unit through rounding noise.
      {2.2, 1.4, 3}, {4.4, 2.8, 6}, {0.7, 0.4, 1},
  };
  // With level 2.2 and stock 1.4 the difference in doubles can land a hair above 3, which a plain
  // round-up would make 4; the expected 3 holds the rule to the decimal answer.
  for (const auto& c : cases) {
    Part p;
    p.reorderLevel = c.reorder;
    p.stock = c.stock;
    EXPECT_DOUBLE_EQ(autoPOQty(p), c.qty) << c.reorder << "/" << c.stock;
  }
}

// Expected order: drafts 5 then 2, sent 3, received 7 then 1, cancelled 4, and the unknown status
// "odd" last; within one status the higher id comes first.
TEST(BuyingLists, OrdersByStatusThenNewest) {
  std::vector<PurchaseOrder> orders;
  const std::pair<int64_t, const char*> rows[] = {{1, "received"}, {2, "draft"}, {3, "sent"},     {4, "cancelled"},
                                                  {5, "draft"},    {6, "odd"},   {7, "received"}};
  for (auto [id, st] : rows) {
    PurchaseOrder o;
    o.id = id;
    o.status = st;
    orders.push_back(o);
  }
  EXPECT_EQ(ids(purchaseListOrder(orders)), (std::vector<int64_t>{5, 2, 3, 7, 1, 4, 6}));
}

TEST(BuyingLists, VendorsByCharacterCode) {
  std::vector<Vendor> vendors;
  // "Apex" and "apex" differ only in case, yet "Zen Parts" sorts between them.
  const char* names[] = {"bosch dealer", "Zen Parts", "Apex", "apex", "Ácme"};
  int64_t id = 1;
  for (const char* n : names) {
    Vendor v;
    v.id = id++;
    v.name = n;
    vendors.push_back(v);
  }
  // Capitals before small letters; letters beyond ASCII after both.
  EXPECT_EQ(ids(vendorsListOrder(vendors)), (std::vector<int64_t>{3, 2, 4, 1, 5}));
}

TEST(BuyingLists, ExpensesNewestFirstUndatedAsYear2000) {
  std::vector<Expense> expenses;
  const struct {
    int64_t id;
    OptDate on;
  } rows[] = {
      {1, LocalDateTime::fromParts(2025, 1, 5)},   {2, std::nullopt},
      {3, LocalDateTime::fromParts(2025, 1, 20)},  {4, LocalDateTime::fromParts(1999, 12, 31)},
      {5, LocalDateTime::fromParts(2000, 1, 1)},   {6, LocalDateTime::fromParts(2025, 1, 20)},
  };
  for (const auto& r : rows) {
    Expense e;
    e.id = r.id;
    e.onDate = r.on;
    expenses.push_back(e);
  }
  // Equal dates keep their list order; an undated expense ties with 1 Jan 2000.
  EXPECT_EQ(ids(expensesListOrder(expenses)), (std::vector<int64_t>{3, 6, 1, 2, 5, 4}));
}

// ---- store operations ----

class BuyingStore : public ShopTest {
 protected:
  // Vendors 1 (Sharma Auto) and 2 (Kumar Spares); parts in list order:
  // 1 low of vendor 1, 2 not low, 3 low without vendor, 4 low of vendor 1,
  // 5 low of vendor 2, 6 never low (reorder level 0).
  void SetUp() override {
    ShopTest::SetUp();
    // Stock equal to the reorder level still counts as low, as parts 4 and 5 show; part 3's level
    // is fractional.
    open(R"({"vendors":[{"id":1,"name":"Sharma Auto"},{"id":2,"name":"Kumar Spares"}],
             "parts":[
               {"id":1,"name":"Brake pad","stock":3,"reorder_level":5,"cost_price":400,"vendor_id":1},
               {"id":2,"name":"Chain","stock":9,"reorder_level":2,"cost_price":700,"vendor_id":1},
               {"id":3,"name":"Bulb","stock":0,"reorder_level":2.5,"cost_price":40},
               {"id":4,"name":"Oil filter","stock":4,"reorder_level":4,"cost_price":120,"vendor_id":1},
               {"id":5,"name":"Clutch cable","stock":1,"reorder_level":1,"cost_price":150,"vendor_id":2},
               {"id":6,"name":"Horn","stock":0,"reorder_level":0,"cost_price":250,"vendor_id":2}]})");
  }
};

// On an empty shop the first order gets id 1, number PO-0001, today's date and draft status; a
// number or date already set on the input is kept.
TEST_F(BuyingStore, OrdersAreNumberedAndDated) {
  open(R"({})");
  PurchaseOrder po;
  po.vendorId = 1;
  PurchaseOrder first = s().addPO(po);
  EXPECT_EQ(first.id, 1);
  EXPECT_EQ(first.poNo, "PO-0001");
  EXPECT_EQ(first.date, jan31());
  EXPECT_EQ(first.status, "draft");
  EXPECT_FALSE(first.isAuto);

  po.poNo = "PO-WEB-9";
  po.date = LocalDateTime::fromParts(2024, 12, 1);
  PurchaseOrder kept = s().addPO(po);
  EXPECT_EQ(kept.poNo, "PO-WEB-9");
  EXPECT_EQ(kept.date, LocalDateTime::fromParts(2024, 12, 1));
}

// One run drafts one order per vendor, in the order vendors are first met in the part list (vendor
// 1 at part 1, no vendor at part 3, vendor 2 at part 5), returns how many it made and commits
// once. Quantities follow autoPOQty: part 1 is 2×5 − 3 = 7, part 4 is 8 − 4 = 4, part 3 is 5, part
// 5 is 2 − 1 = 1; each rate is the part's cost price, so order one totals 2800 + 480.
TEST_F(BuyingStore, AutoPODraftsOneOrderPerVendorInFirstMetOrder) {
  EXPECT_EQ(s().generateAutoPO(), 3);
  EXPECT_EQ(commits, 1);

  const auto& orders = s().purchaseOrders();
  ASSERT_EQ(orders.size(), 3u);
  const struct {
    std::optional<int64_t> vendor;
    std::vector<int64_t> parts;
    std::vector<double> qty;
  } want[] = {{1, {1, 4}, {7, 4}}, {std::nullopt, {3}, {5}}, {2, {5}, {1}}};
  for (size_t i = 0; i < 3; ++i) {
    const PurchaseOrder& o = orders[i];
    EXPECT_EQ(o.vendorId, want[i].vendor) << i;
    EXPECT_EQ(o.status, "draft");
    EXPECT_TRUE(o.isAuto);
    EXPECT_EQ(o.poNo, poNumber(o.id));
    EXPECT_EQ(o.date, jan31());
    auto lines = s().linesForPO(o.id);
    ASSERT_EQ(lines.size(), want[i].parts.size()) << i;
    for (size_t k = 0; k < lines.size(); ++k) {
      const Part* part = s().parts().byId(want[i].parts[k]);
      EXPECT_EQ(lines[k].partId, part->id);
      EXPECT_EQ(lines[k].name, part->name);
      EXPECT_DOUBLE_EQ(lines[k].qty, want[i].qty[k]);
      EXPECT_DOUBLE_EQ(lines[k].rate, part->costPrice);
    }
  }
  EXPECT_DOUBLE_EQ(s().poTotal(orders[0]), 7 * 400 + 4 * 120);

  // Nothing checks for earlier drafts: a second run orders the same again.
  EXPECT_EQ(s().generateAutoPO(), 3);
  EXPECT_EQ(s().purchaseOrders().size(), 6u);

  reopen();
  EXPECT_EQ(s().purchaseOrders().size(), 6u);
  EXPECT_EQ(s().poLines().size(), 8u);
}

// With no low part nothing is created and no commit happens; part 2, with no reorder level, is
// never low.
TEST_F(BuyingStore, AutoPOWithNothingLowCreatesNothing) {
  open(R"({"parts":[{"id":1,"name":"Chain","stock":9,"reorder_level":2},{"id":2,"name":"Horn","stock":0}]})");
  EXPECT_EQ(s().generateAutoPO(), 0);
  EXPECT_TRUE(s().purchaseOrders().empty());
  EXPECT_EQ(commits, 0);
}

// Receiving adds each line's quantity to its part's stock and records a receipt movement with the
// line's rate, the vendor name as party, the order number as note and today's date, all in one
// commit. The ad-hoc line and the line for deleted part 6 are passed over, so only two movements
// appear; Chain goes 9 + 3 = 12 and the brake pad 3 + 1.5 = 4.5.
TEST_F(BuyingStore, ReceivingSkipsLinesWithoutALivePart) {
  PurchaseOrder po = s().addPO([] {
    PurchaseOrder o;
    o.vendorId = 1;
    return o;
  }());
  auto line = [&](std::optional<int64_t> part, const char* name, double qty, double rate) {
    POLine l;
    l.poId = po.id;
    l.partId = part;
    l.name = name;
    l.qty = qty;
    l.rate = rate;
    s().addPOLine(l);
  };
  line(2, "Chain", 3, 650);
  line(std::nullopt, "Grease tin", 1, 90);  // ad-hoc: bought, never stocked
  line(6, "Horn", 2, 240);
  line(1, "Brake pad", 1.5, 390);
  ASSERT_TRUE(s().deletePart(6));
  commits = 0;

  ASSERT_TRUE(s().receivePO(po.id));
  EXPECT_EQ(commits, 1);
  EXPECT_EQ(s().purchaseOrders().byId(po.id)->status, "received");
  EXPECT_DOUBLE_EQ(s().parts().byId(2)->stock, 12);
  EXPECT_DOUBLE_EQ(s().parts().byId(1)->stock, 4.5);
  EXPECT_DOUBLE_EQ(s().parts().byId(2)->costPrice, 700);  // cost price untouched
  ASSERT_EQ(s().partMoves().size(), 2u);
  const PartMove& m = s().partMoves()[0];
  EXPECT_EQ(m.partId, 2);
  EXPECT_EQ(m.mtype, "receipt");
  EXPECT_DOUBLE_EQ(m.qty, 3);
  EXPECT_DOUBLE_EQ(m.rate, 650);
  EXPECT_EQ(m.party, "Sharma Auto");
  EXPECT_EQ(m.note, po.poNo);
  EXPECT_EQ(m.onDate, jan31());

  // Received is final: receiving again would count the stock twice.
  commits = 0;
  EXPECT_FALSE(s().receivePO(po.id));
  EXPECT_DOUBLE_EQ(s().parts().byId(2)->stock, 12);
  EXPECT_EQ(s().partMoves().size(), 2u);
  EXPECT_EQ(commits, 0);

  // Deleting the received order leaves its stock and movements.
  ASSERT_TRUE(s().deletePO(po.id));
  EXPECT_TRUE(s().linesForPO(po.id).empty());
  EXPECT_TRUE(s().poLines().empty());
  EXPECT_DOUBLE_EQ(s().parts().byId(2)->stock, 12);
  EXPECT_EQ(s().partMoves().size(), 2u);
}

// A cancelled order refuses receipt, leaving Chain at 9 and the status unchanged.
TEST_F(BuyingStore, CancelledOrderIsNeverReceived) {
  PurchaseOrder po = s().addPO(PurchaseOrder{});
  POLine l;
  l.poId = po.id;
  l.partId = 2;
  l.name = "Chain";
  l.qty = 1;
  s().addPOLine(l);
  po = *s().purchaseOrders().byId(po.id);
  po.status = "cancelled";
  ASSERT_TRUE(s().savePO(po));
  EXPECT_FALSE(s().receivePO(po.id));
  EXPECT_DOUBLE_EQ(s().parts().byId(2)->stock, 9);
  EXPECT_EQ(s().purchaseOrders().byId(po.id)->status, "cancelled");
}

// Deleting a vendor clears vendorId on its parts (1, 2 and 4) but leaves orders pointing at the
// old id; vendorName then gives an empty string, as it does for no id, so the receipt's party is
// empty. A second delete of the same vendor fails.
TEST_F(BuyingStore, DeletedVendorLeavesPartsWithoutAndOrdersNameless) {
  PurchaseOrder po;
  po.vendorId = 1;
  po = s().addPO(po);
  POLine l;
  l.poId = po.id;
  l.partId = 2;
  l.name = "Chain";
  l.qty = 2;
  s().addPOLine(l);
  EXPECT_EQ(s().partsForVendor(1), 3u);
  EXPECT_EQ(s().vendorName(1), "Sharma Auto");

  ASSERT_TRUE(s().deleteVendor(1));
  EXPECT_EQ(s().partsForVendor(1), 0u);
  EXPECT_FALSE(s().parts().byId(1)->vendorId.has_value());
  EXPECT_EQ(s().parts().byId(5)->vendorId, 2);
  EXPECT_EQ(s().purchaseOrders().byId(po.id)->vendorId, 1);
  EXPECT_EQ(s().vendorName(1), "");
  EXPECT_EQ(s().vendorName(std::nullopt), "");

  ASSERT_TRUE(s().receivePO(po.id));
  EXPECT_EQ(s().partMoves()[0].party, "");
  EXPECT_FALSE(s().deleteVendor(1));
}

// linesForPO filters by order and keeps insertion order; order a totals 2 × 10.5 + 0.5 × 3 = 22.5.
// Deleting a line already gone returns false.
TEST_F(BuyingStore, LinesBelongToTheirOrderInTheOrderAdded) {
  PurchaseOrder a = s().addPO(PurchaseOrder{});
  PurchaseOrder b = s().addPO(PurchaseOrder{});
  for (auto [po, name, qty, rate] : std::vector<std::tuple<int64_t, std::string, double, double>>{
           {a.id, "first", 2, 10.5}, {b.id, "other", 1, 1000}, {a.id, "second", 0.5, 3}}) {
    POLine l;
    l.poId = po;
    l.name = name;
    l.qty = qty;
    l.rate = rate;
    s().addPOLine(l);
  }
  auto lines = s().linesForPO(a.id);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].name, "first");
  EXPECT_EQ(lines[1].name, "second");
  EXPECT_DOUBLE_EQ(s().poTotal(*s().purchaseOrders().byId(a.id)), 22.5);

  ASSERT_TRUE(s().deletePOLine(lines[0].id));
  EXPECT_EQ(s().linesForPO(a.id).size(), 1u);
  EXPECT_EQ(s().linesForPO(b.id).size(), 1u);
  EXPECT_FALSE(s().deletePOLine(lines[0].id));
}

// The new vendor takes id 3 after the two fixture vendors, and the expense gets id 1 and a uid
// when added. The failed second delete of the expense adds no commit, so the count stays at one.
TEST_F(BuyingStore, VendorsAndExpensesAddEditDelete) {
  Vendor v;
  v.name = "Patel Tyres";
  Vendor added = s().addVendor(v);
  EXPECT_EQ(added.id, 3);
  added.phone = "98860";
  ASSERT_TRUE(s().saveVendor(added));
  EXPECT_EQ(s().vendors().byId(3)->phone, "98860");

  Expense e;
  e.category = "rent";
  e.amount = 15000;
  e.onDate = jan31();
  Expense ex = s().addExpense(e);
  EXPECT_EQ(ex.id, 1);
  EXPECT_FALSE(ex.uid.empty());
  reopen();
  EXPECT_EQ(s().vendors().byId(3)->phone, "98860");
  ASSERT_EQ(s().expenses().size(), 1u);
  EXPECT_DOUBLE_EQ(s().expenses()[0].amount, 15000);
  commits = 0;
  EXPECT_TRUE(s().deleteExpense(ex.id));
  EXPECT_FALSE(s().deleteExpense(ex.id));
  EXPECT_TRUE(s().expenses().empty());
  EXPECT_EQ(commits, 1);
}

}  // namespace
}  // namespace motors
