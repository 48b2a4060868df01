/*
 * Builds the tax invoice of a job, a vehicle sale or a counter sale from the store's records. Each
 * builder calls start for the header (place of supply, inter-state flag, composition) and billIn
 * for the bill options. It then assembles LineIn lines and hands them to computeBill, which yields
 * every amount. Part lines take their HSN, rate and cess through codeOf; labour and commission
 * lines take the shop's SAC and rate. No builder checks whether the invoice has a number yet.
 */
#include "core/gst/invoices.h"

#include "core/figures/kpis.h"
#include "core/figures/paise.h"
#include "core/gst/gstin.h"
#include "core/store/motor_store.h"

namespace motors::gst {

namespace {

Invoice start(const MotorStore& store, InvoiceKind kind, int64_t id, const GstInvoice& mark) {
  Invoice inv;
  inv.kind = kind;
  inv.recordId = id;
  inv.mark = mark;
  inv.placeOfSupply = placeOfSupply(store, mark);
  // An empty place of supply counts as intra-state.
  inv.interState = !inv.placeOfSupply.empty() && inv.placeOfSupply != shopState(store);
  inv.composition = store.gstSettings().composition;
  return inv;
}

BillIn billIn(const MotorStore& store, const Invoice& inv) {
  BillIn in;
  // Inclusive pricing is shop-wide; the inter-state and composition flags are copied from this
  // invoice's header.
  in.inclusive = store.gstSettings().inclusive;
  in.interState = inv.interState;
  in.composition = inv.composition;
  return in;
}

// A line's code and rates: its own, else its stock part's, else the shop's.
void codeOf(const MotorStore& store, const GstCode& own, std::optional<int64_t> partId, LineIn& line) {
  // A part id that no longer resolves behaves like a line with no stock part.
  const Part* part = partId ? store.parts().byId(*partId) : nullptr;
  const GstCode none;
  const GstCode& fromPart = part ? part->gst : none;
  line.hsn = !own.hsn.empty() ? own.hsn : fromPart.hsn;
  // Each field falls back separately. A line with its own HSN but no rate takes the part's rate,
  // and with neither its own nor a part rate takes the shop's partsRate (18 by default). Cess
  // falls back to 0, not to a shop setting.
  line.rate = own.rate ? *own.rate : fromPart.rate ? *fromPart.rate : store.gstSettings().partsRate;
  line.cess = own.cess ? *own.cess : fromPart.cess ? *fromPart.cess : 0;
}

}  // namespace

std::string shopState(const MotorStore& store) {
  const std::string& own = store.gstSettings().state;
  // The settings' state wins; otherwise the GSTIN's first two characters are used, or an empty
  // string when they are not digits.
  return own.empty() ? gstinState(store.shopGstin()) : own;
}

std::string placeOfSupply(const MotorStore& store, const GstInvoice& mark) {
  if (!mark.placeOfSupply.empty()) return mark.placeOfSupply;
  if (!mark.customerGstin.empty()) {
    // A customer GSTIN that does not start with two digits yields an empty string and falls
    // through to the shop's state.
    std::string s = gstinState(mark.customerGstin);
    if (!s.empty()) return s;
  }
  return shopState(store);
}

InvoiceBalance invoiceBalance(const Invoice& inv, double paid) {
  // Worked in paise. A total of 118000 paise with 1000 paid leaves 18000, a balance of 180; 1200
  // paid leaves -2000, overpaid 20; the exact amount gives both 0.
  const int64_t left = inv.bill.total - paiseOf(paid);
  InvoiceBalance b;
  if (left > 0) b.balance = rupeesOf(left);
  else b.overpaid = rupeesOf(-left);
  return b;
}

std::string vehicleHsn(const std::string& vtype) {
  if (vtype == "bike" || vtype == "scooter") return "8711";
  if (vtype == "truck") return "8704";
  if (vtype == "tractor") return "8701";
  if (vtype == "cycle") return "8712";
  // Any type not listed, including empty or unknown types, gets this code.
  return "8703";
}

std::optional<Invoice> jobInvoice(const MotorStore& store, const Job& job) {
  if (!store.gstActive()) return std::nullopt;
  Invoice inv = start(store, InvoiceKind::JobBill, job.id, job.gst);
  inv.customerName = job.customerName.value_or("");
  BillIn in = billIn(store, inv);
  if (const auto* idx = store.jobLineIndexes(job.id)) {
    // One slot more than the part lines, for a possible labour line.
    in.lines.reserve(idx->size() + 1);
    for (uint32_t i : *idx) {
      const JobPart& jp = store.jobParts()[i];
      LineIn line;
      line.description = jp.name;
      line.qty = jp.qty;
      line.unitPrice = jp.rate;
      codeOf(store, jp.gst, jp.partId, line);
      in.lines.push_back(std::move(line));
    }
  }
  // A zero labour charge adds no line.
  if (job.labourCharge != 0) {
    LineIn labour;
    labour.description = "Labour";
    labour.hsn = store.gstSettings().labourSac;
    labour.unitPrice = job.labourCharge;
    labour.rate = store.gstSettings().labourRate;
    // The service flag makes the returns count no quantity for this line and give it the "NA"
    // unit.
    labour.service = true;
    in.lines.push_back(std::move(labour));
  }
  in.discount = job.discount;
  inv.bill = computeBill(in);
  return inv;
}

std::optional<Invoice> saleInvoice(const MotorStore& store, const Sale& sale) {
  if (!store.gstActive()) return std::nullopt;
  const Vehicle* v = store.vehicleById(sale.vehicleId);
  if (v == nullptr) return std::nullopt;
  Invoice inv = start(store, InvoiceKind::VehicleSale, sale.id, sale.gst);
  inv.customerName = sale.buyerName.value_or("");
  BillIn in = billIn(store, inv);
  const GstSettings& s = store.gstSettings();
  LineIn line;
  // For a consigned vehicle the invoice names the vehicle's source when it is known, and only the
  // shop's profit on the sale is taxed, as a service.
  if (v->isConsignment()) {
    inv.consignment = true;
    inv.customerName = v->sourceName.value_or(inv.customerName);
    line.description = "Commission on the sale of " + v->title();
    line.hsn = s.commissionSac;
    line.unitPrice = vehicleSaleProfit(*v, sale);
    line.rate = s.commissionRate;
    line.service = true;
  } else {
    inv.margin = true;
    inv.sellingPrice = sale.salePrice;
    inv.purchasePrice = v->acqCost;
    const double margin = marginValue(sale.salePrice, v->acqCost);
    line.description = v->title() + (v->regNo ? " (" + *v->regNo + ")" : std::string());
    line.hsn = vehicleHsn(v->vtype);
    line.unitPrice = margin;
    // The untaxed part is the sale price less the margin, worked in paise so that the taxable and
    // untaxed parts add up to the sale price to the paisa.
    line.untaxed = rupeesOf(paiseOf(sale.salePrice) - paiseOf(margin));
    line.rate = s.marginRate;
  }
  in.lines.push_back(std::move(line));
  inv.bill = computeBill(in);
  return inv;
}

std::optional<Invoice> counterInvoice(const MotorStore& store, const PartMove& move) {
  // Any movement type other than "sale" gives no invoice.
  if (!store.gstActive() || move.mtype != "sale") return std::nullopt;
  const Part* part = store.parts().byId(move.partId);
  if (part == nullptr) return std::nullopt;
  Invoice inv = start(store, InvoiceKind::CounterSale, move.id, move.gst);
  inv.customerName = move.party.value_or("");
  BillIn in = billIn(store, inv);
  LineIn line;
  line.description = part->name;
  line.qty = move.qty;
  line.unitPrice = move.rate;
  // An empty own code, so HSN, rate and cess come from the part or, failing that, from the shop.
  codeOf(store, GstCode{}, part->id, line);
  in.lines.push_back(std::move(line));
  inv.bill = computeBill(in);
  return inv;
}

}  // namespace motors::gst
