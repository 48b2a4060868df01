// Purchase orders and their lines, receiving into stock, draft orders from
// low stock, vendors and business expenses.
#include <utility>

#include "core/store/motor_store.h"
#include "core/store/stored_copy.h"
#include "core/workshop/buying.h"

namespace motors {

PurchaseOrder MotorStore::addPO(PurchaseOrder po) {
  po.id = purchaseOrders_.nextId();
  po.uid.clear();
  if (po.id == 0) return po;  // no id left: nothing added
  // An order that arrived with a number or a date keeps it.
  if (!po.poNo || po.poNo->empty()) po.poNo = poNumber(po.id);
  if (!po.date) po.date = LocalDateTime::now();
  PurchaseOrder added = purchaseOrders_.append(std::move(po));
  commit();
  return storedCopy(purchaseOrders_, added.id, added);
}

bool MotorStore::savePO(const PurchaseOrder& po) {
  auto i = purchaseOrders_.indexOf(po.id);
  if (!i) return false;
  PurchaseOrder& stored = purchaseOrders_.edit(*i);
  std::string uid = std::move(stored.uid);
  stored = po;
  stored.uid = std::move(uid);
  commit();
  return true;
}

POLine MotorStore::addPOLine(POLine line) {
  line.id = poLines_.nextId();
  line.uid.clear();
  if (line.id == 0) return line;  // no id left: nothing added
  POLine added = poLines_.append(std::move(line));
  commit();
  return storedCopy(poLines_, added.id, added);
}

bool MotorStore::deletePOLine(int64_t lineId) {
  if (poLines_.removeIf([&](const POLine& l) { return l.id == lineId; }) == 0) return false;
  commit();
  return true;
}

bool MotorStore::deletePO(int64_t poId) {
  // Stock already received, and its movements, stay.
  size_t removed = purchaseOrders_.removeIf([&](const PurchaseOrder& o) { return o.id == poId; });
  removed += poLines_.removeIf([&](const POLine& l) { return l.poId == poId; });
  if (removed == 0) return false;
  commit();
  return true;
}

std::vector<POLine> MotorStore::linesForPO(int64_t poId) const {
  std::vector<POLine> out;
  for (const auto& l : poLines_)
    if (l.poId == poId) out.push_back(l);
  return out;
}

double MotorStore::poTotal(const PurchaseOrder& po) const { return poTotalOf(po, poLines_.items()); }

std::string MotorStore::vendorName(std::optional<int64_t> vendorId) const {
  if (!vendorId) return {};
  const Vendor* v = vendors_.byId(*vendorId);
  return v ? v->name : std::string();
}

bool MotorStore::receivePO(int64_t poId) {
  auto i = purchaseOrders_.indexOf(poId);
  if (!i) return false;
  // Receiving twice would count the stock twice.
  if (!poCanReceive(purchaseOrders_[*i].status)) return false;
  const PurchaseOrder& po = purchaseOrders_[*i];
  size_t moves = 0;
  for (const auto& line : poLines_)
    if (line.poId == poId && line.partId && parts_.indexOf(*line.partId)) ++moves;
  if (!partMoves_.idsLeft(moves)) return false;  // no ids left for its movements: nothing received
  const std::string party = vendorName(po.vendorId);
  const LocalDateTime now = LocalDateTime::now();
  for (const auto& line : poLines_) {
    if (line.poId != poId || !line.partId) continue;
    auto p = parts_.indexOf(*line.partId);
    if (!p) continue;  // the part was deleted since the line was written
    PartMove move;
    move.id = partMoves_.nextId();
    move.partId = *line.partId;
    move.mtype = "receipt";
    move.qty = line.qty;
    move.rate = line.rate;
    move.party = party;
    move.onDate = now;
    move.note = po.poNo;
    partMoves_.append(std::move(move));
    // The part's cost price is left as it is.
    parts_.edit(*p).stock += line.qty;
  }
  purchaseOrders_.edit(*i).status = statusText(POStatus::Received);
  commit();
  return true;
}

int MotorStore::generateAutoPO() {
  std::vector<AutoPOGroup> groups = autoPOGroups(parts_.items());
  if (groups.empty()) return 0;
  size_t lines = 0;
  for (const auto& g : groups) lines += g.parts.size();
  if (!purchaseOrders_.idsLeft(groups.size()) || !poLines_.idsLeft(lines)) return 0;  // no ids left: none drafted
  const LocalDateTime now = LocalDateTime::now();
  for (const auto& g : groups) {
    PurchaseOrder po;
    po.id = purchaseOrders_.nextId();
    po.vendorId = g.vendorId;
    po.poNo = poNumber(po.id);
    po.date = now;
    po.status = statusText(POStatus::Draft);
    po.isAuto = true;
    purchaseOrders_.append(po);
    for (const Part* part : g.parts) {
      POLine line;
      line.id = poLines_.nextId();
      line.poId = po.id;
      line.partId = part->id;
      line.name = part->name;
      line.qty = autoPOQty(*part);
      line.rate = part->costPrice;
      poLines_.append(std::move(line));
    }
  }
  // One save for the whole batch: the orders are drafted together.
  commit();
  return static_cast<int>(groups.size());
}

Vendor MotorStore::addVendor(Vendor vendor) {
  vendor.id = vendors_.nextId();
  vendor.uid.clear();
  if (vendor.id == 0) return vendor;  // no id left: nothing added
  Vendor added = vendors_.append(std::move(vendor));
  commit();
  return storedCopy(vendors_, added.id, added);
}

bool MotorStore::saveVendor(const Vendor& vendor) {
  auto i = vendors_.indexOf(vendor.id);
  if (!i) return false;
  Vendor& stored = vendors_.edit(*i);
  std::string uid = std::move(stored.uid);
  stored = vendor;
  stored.uid = std::move(uid);
  commit();
  return true;
}

bool MotorStore::deleteVendor(int64_t vendorId) {
  size_t changed = vendors_.removeIf([&](const Vendor& v) { return v.id == vendorId; });
  // Parts lose their preferred vendor; orders keep theirs and show none.
  for (size_t i = 0; i < parts_.size(); ++i) {
    if (parts_[i].vendorId != vendorId) continue;
    parts_.edit(i).vendorId.reset();
    ++changed;
  }
  if (changed == 0) return false;
  commit();
  return true;
}

size_t MotorStore::partsForVendor(int64_t vendorId) const {
  size_t n = 0;
  for (const auto& p : parts_)
    if (p.vendorId == vendorId) ++n;
  return n;
}

Expense MotorStore::addExpense(Expense expense) {
  expense.id = expenses_.nextId();
  expense.uid.clear();
  if (expense.id == 0) return expense;  // no id left: nothing added
  Expense added = expenses_.append(std::move(expense));
  commit();
  return storedCopy(expenses_, added.id, added);
}

bool MotorStore::deleteExpense(int64_t expenseId) {
  if (expenses_.removeIf([&](const Expense& e) { return e.id == expenseId; }) == 0) return false;
  commit();
  return true;
}

}  // namespace motors
