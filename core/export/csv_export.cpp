/*
 * Builds the accountant's CSV export from the store and writes it to a folder. csvExport walks the
 * sales, payments, job cards, expenses, purchase orders and parts. It keeps dated records only
 * when CsvRange::contains accepts their date, and writes each row through a Table that passes
 * every text through csvField and every amount through csvNumber. Sale and job money comes from
 * saleAccountOf and jobAccountOf, so each row agrees with the screens. writeCsvFiles then replaces
 * the files one at a time and stops at the first that fails.
 */
#include "core/export/csv_export.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <system_error>

#include "core/format/format.h"
#include "core/platform/files.h"
#include "core/figures/accounts.h"
#include "core/figures/paise.h"
#include "core/store/motor_store.h"
#include "core/workshop/buying.h"
#include "core/workshop/workshop_rules.h"

namespace motors {

namespace {

// The UTF-8 byte order mark; Table's constructor puts it before the header row, so it leads every
// file's text exactly once.
constexpr std::string_view kBom = "\xEF\xBB\xBF";

// An absent date becomes an empty cell, never a placeholder text.
std::string dateText(const OptDate& d) { return d ? d->dateString() : std::string(); }

std::string opt(const std::optional<std::string>& s) { return s ? *s : std::string(); }

// Builds one file a row at a time.
class Table {
 public:
  // The header row is written at construction, so every later cell and num call lands in data rows
  // below it.
  explicit Table(std::initializer_list<std::string_view> header) {
    text_ = kBom;
    for (std::string_view h : header) cell(h);
    endRow();
  }
  // first_ is true until the row has a cell, so a comma goes only between cells; endRow sets it
  // back for the next row.
  Table& cell(std::string_view text) {
    if (!first_) text_.push_back(',');
    first_ = false;
    text_ += csvField(text);
    return *this;
  }
  Table& num(double value) {
    if (!first_) text_.push_back(',');
    first_ = false;
    text_ += csvNumber(value);
    return *this;
  }
  void endRow() {
    text_ += "\r\n";
    first_ = true;
  }
  // Moves the text out, leaving the table's text unspecified, so this is called once, after the
  // last row.
  std::string take() { return std::move(text_); }

 private:
  std::string text_;
  bool first_ = true;
};

// The accountant reads names, not the codes the records keep.
std::string modeName(const std::optional<std::string>& mode) {
  // An absent mode gives an empty cell, and a code outside the four known ones is written as
  // stored.
  if (!mode) return {};
  if (*mode == "cash") return "Cash";
  if (*mode == "upi") return "UPI";
  if (*mode == "bank") return "Bank transfer";
  if (*mode == "finance") return "Finance";
  return *mode;
}

// Empty when the vehicle is gone, so rows that refer to a deleted vehicle still appear, with blank
// vehicle columns.
std::string vehicleTitle(const MotorStore& store, int64_t vehicleId) {
  const Vehicle* v = store.vehicles().byId(vehicleId);
  return v ? v->title() : std::string();
}

std::string vehicleReg(const MotorStore& store, int64_t vehicleId) {
  const Vehicle* v = store.vehicles().byId(vehicleId);
  return v ? opt(v->regNo) : std::string();
}

}  // namespace

// With both ends open every record passes, even an undated one; with either end set, an undated
// record is left out. Only day numbers are compared: from day 100 to day 130 keeps day 130 and
// drops day 131.
bool CsvRange::contains(const OptDate& day) const {
  if (!from && !to) return true;
  if (!day) return false;
  const int64_t n = day->dayNumber();
  if (from && n < from->dayNumber()) return false;
  if (to && n > to->dayNumber()) return false;
  return true;
}

std::string csvField(std::string_view text) {
  std::string value(text);
  // The apostrophe goes in before quoting is decided, so "-5" is written as '-5 and "=A1,B1" ends
  // up as "'=A1,B1" inside quotes.
  if (!value.empty() && (value[0] == '=' || value[0] == '+' || value[0] == '-' || value[0] == '@' ||
                         value[0] == '\t' || value[0] == '\r')) {
    value.insert(value.begin(), '\'');
  }
  // Quoted when the text holds a comma, a double quote, CR or LF, or begins or ends with a space;
  // each inner quote is doubled, so a"b becomes "a""b".
  const bool quote = value.find_first_of(",\"\r\n") != std::string::npos ||
                     (!value.empty() && (value.front() == ' ' || value.back() == ' '));
  if (!quote) return value;
  std::string out = "\"";
  for (char c : value) {
    if (c == '"') out.push_back('"');
    out.push_back(c);
  }
  out.push_back('"');
  return out;
}

std::string csvNumber(double value) {
  // NaN or infinity gives an empty cell rather than a text a spreadsheet cannot sum.
  if (!std::isfinite(value)) return {};
  // Paise at most; whole amounts without decimals.
  const double rounded = std::round(value * 100.0) / 100.0;
  char buf[64];
  // 1500.004 rounds to 1500 and prints "1500"; 1234.5 is not whole and prints "1234.50". A whole
  // value of 1e15 or more takes the two-decimal branch.
  if (rounded == std::floor(rounded) && std::fabs(rounded) < 1e15) {
    std::snprintf(buf, sizeof buf, "%.0f", rounded);
  } else {
    std::snprintf(buf, sizeof buf, "%.2f", rounded);
  }
  std::string s = buf;
  // A small negative such as -0.001 rounds to -0 and would print "-0".
  if (s == "-0") s = "0";
  return s;
}

std::vector<CsvFile> csvExport(const MotorStore& store, const CsvRange& range) {
  std::vector<CsvFile> files;

  // The payments of each vehicle, for its sale's account.
  std::map<int64_t, std::vector<const Payment*>> paymentsByVehicle;
  // Pointers into the store's payments, which stay valid because the store is only read during the
  // export.
  for (const Payment& p : store.payments()) paymentsByVehicle[p.vehicleId].push_back(&p);

  {
    Table t({"Sale date", "Vehicle", "Registration", "Buyer", "Buyer phone", "Sale price", "Commission",
             "Owner payout", "Paid", "Balance", "Overpaid", "Payment mode", "Notes"});
    for (const Sale& s : store.sales()) {
      if (!range.contains(s.saleDate)) continue;
      // A sale whose vehicle is gone still shows what it was sold for.
      const Vehicle* v = store.vehicles().byId(s.vehicleId);
      // For a gone vehicle the empty Vehicle stands in, so balance and overpaid still come from
      // the sale price and that vehicle id's payments.
      const SaleAccount a = saleAccountOf(v ? *v : Vehicle{}, &s, paymentsByVehicle[s.vehicleId]);
      t.cell(dateText(s.saleDate)).cell(vehicleTitle(store, s.vehicleId)).cell(vehicleReg(store, s.vehicleId));
      t.cell(opt(s.buyerName)).cell(opt(s.buyerContact)).num(s.salePrice).num(s.commission).num(s.ownerPayout);
      t.num(a.paid).num(a.balance).num(a.overpaid).cell(modeName(s.payMode)).cell(opt(s.notes));
      t.endRow();
    }
    files.push_back({"sales.csv", t.take()});
  }
  {
    // emplace does not replace an existing key, so a vehicle with more than one sale keeps its
    // first in store order.
    std::map<int64_t, const Sale*> saleByVehicle;
    // The first sale of a vehicle, as the store's own look-up gives it.
    for (const Sale& s : store.sales()) saleByVehicle.emplace(s.vehicleId, &s);
    Table t({"Date", "Vehicle", "Registration", "Buyer", "Amount", "Mode", "Note"});
    for (const Payment& p : store.payments()) {
      if (!range.contains(p.onDate)) continue;
      const auto sale = saleByVehicle.find(p.vehicleId);
      t.cell(dateText(p.onDate)).cell(vehicleTitle(store, p.vehicleId)).cell(vehicleReg(store, p.vehicleId));
      // A payment whose vehicle has no sale gets a blank buyer.
      t.cell(sale != saleByVehicle.end() ? opt(sale->second->buyerName) : std::string());
      t.num(p.amount).cell(modeName(p.mode)).cell(opt(p.note));
      t.endRow();
    }
    // Payments taken at the workshop, named by their job card.
    for (const Job& j : store.jobs())
      for (const JobPayment& p : j.payments) {
        if (!range.contains(p.onDate)) continue;
        t.cell(dateText(p.onDate)).cell(opt(j.vehicleDesc)).cell(opt(j.vehicleReg)).cell(opt(j.customerName));
        // The note column carries the job number: the stored one, else the one jobNumber builds
        // from the id.
        t.num(p.amount).cell(modeName(p.mode)).cell(j.jobNo ? *j.jobNo : jobNumber(j.id));
        t.endRow();
      }
    files.push_back({"payments.csv", t.take()});
  }
  {
    // Each job's lines are grouped once here, so a job's bill does not scan every line of the
    // store.
    std::map<int64_t, std::vector<JobPart>> linesByJob;
    for (const JobPart& l : store.jobParts()) linesByJob[l.jobId].push_back(l);
    Table t({"Job no", "In date", "Out date", "Status", "Customer", "Phone", "Registration", "Vehicle",
             "Parts", "Labour", "Discount", "Total", "Paid", "Balance", "Overpaid"});
    for (const Job& j : store.jobs()) {
      // A job falls in the range by the day it came in, not the day it went out.
      if (!range.contains(j.inDate)) continue;
      const std::vector<JobPart>& lines = linesByJob[j.id];
      const JobAccount a = jobAccountOf(j, lines);
      t.cell(j.jobNo ? *j.jobNo : jobNumber(j.id)).cell(dateText(j.inDate)).cell(dateText(j.outDate));
      t.cell(jobStatusLabel(j.status)).cell(opt(j.customerName)).cell(opt(j.contact)).cell(opt(j.vehicleReg));
      t.cell(opt(j.vehicleDesc)).num(a.parts).num(a.labour).num(a.discount).num(a.total).num(a.paid);
      t.num(a.balance).num(a.overpaid);
      t.endRow();
    }
    files.push_back({"job_bills.csv", t.take()});
  }
  {
    Table t({"Date", "Category", "Amount", "Note"});
    for (const Expense& e : store.expenses()) {
      if (!range.contains(e.onDate)) continue;
      t.cell(dateText(e.onDate)).cell(capWord(e.category)).num(e.amount).cell(opt(e.note));
      t.endRow();
    }
    files.push_back({"expenses.csv", t.take()});
  }
  {
    // One row per order line: an order in range with no lines writes no row at all.
    std::map<int64_t, std::vector<const POLine*>> linesByPo;
    for (const POLine& l : store.poLines()) linesByPo[l.poId].push_back(&l);
    Table t({"PO no", "Date", "Vendor", "Status", "Item", "Quantity", "Rate", "Amount"});
    for (const PurchaseOrder& po : store.purchaseOrders()) {
      if (!range.contains(po.date)) continue;
      const Vendor* vendor = po.vendorId ? store.vendors().byId(*po.vendorId) : nullptr;
      const std::string number = po.poNo ? *po.poNo : poNumber(po.id);
      for (const POLine* l : linesByPo[po.id]) {
        t.cell(number).cell(dateText(po.date)).cell(vendor ? vendor->name : std::string()).cell(capWord(po.status));
        // The amount uses lineAmount, the same as poAccountOf's total, so a sheet's sum matches
        // the order's total.
        t.cell(l->name).num(l->qty).num(l->rate).num(lineAmount(l->qty, l->rate));
        t.endRow();
      }
    }
    files.push_back({"purchase_orders.csv", t.take()});
  }
  {
    Table t({"Part no", "Name", "Category", "Condition", "Unit", "Stock", "Reorder level", "Cost price",
             "Sell price", "Stock value", "Location", "Low stock"});
    // Parts are not filtered by the range: the sheet is the stock as it stands at export time.
    for (const Part& p : store.parts()) {
      t.cell(opt(p.partNo)).cell(p.name).cell(p.category ? capWord(*p.category) : std::string());
      t.cell(capWord(p.condition)).cell(p.unit);
      t.num(p.stock).num(p.reorderLevel).num(p.costPrice).num(p.sellPrice).num(lineAmount(p.stock, p.costPrice));
      t.cell(opt(p.location)).cell(isLowStock(p) ? "yes" : "no");
      t.endRow();
    }
    files.push_back({"parts_stock.csv", t.take()});
  }
  return files;
}

// error may be null; then a failure is only reported by the false result.
bool writeCsvFiles(const std::vector<CsvFile>& files, const std::string& dir, std::string* error) {
  std::error_code ec;
  std::filesystem::create_directories(platform::toPath(dir), ec);
  if (ec) {
    if (error) *error = "could not make the folder " + dir + ": " + ec.message();
    return false;
  }
  // Each file replaces the one of an earlier export whole, or not at all.
  for (const CsvFile& f : files) {
    const std::string target = dir + "/" + f.name;
    // The temporary file is named from a dot-led name in the same folder as its target, and its
    // text replaces the target only when all of it is written.
    if (!platform::replaceDurably(target, platform::tempNameFor(dir + "/." + f.name), {f.text})) {
      if (error) *error = "could not write " + target + " (is the disk full or the folder read-only?)";
      return false;
    }
  }
  return true;
}

}  // namespace motors
