/*
 * Works out a month's GST figures and turns them into the return tool's CSV files and a text
 * summary. monthFigures gathers every numbered document dated in the month and rebuilds the live
 * ones through the invoice builders, sorting them by series and number. It then totals them by
 * rate, by B2C place and rate, and by HSN and rate, and counts each series' documents, cancelled
 * ones included. Input credit comes from received purchase orders of vendors with a GSTIN and is
 * set off against output tax. returnCsvFiles and monthSummaryText only read the resulting
 * MonthFigures.
 */
#include "core/gst/returns.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <string_view>
#include <tuple>

#include "core/figures/paise.h"
#include "core/gst/gstin.h"
#include "core/gst/series.h"
#include "core/store/motor_store.h"

namespace motors::gst {

Heads& Heads::operator+=(const Heads& o) {
  taxable += o.taxable;
  igst += o.igst;
  cgst += o.cgst;
  sgst += o.sgst;
  cess += o.cess;
  return *this;
}

namespace {

// A missing date is never in any month.
bool inMonth(const OptDate& d, int year, int month) { return d && d->year() == year && d->month() == month; }

std::string rupees(int64_t paise) {
  char buf[48];
  // The sign is printed on its own and the magnitude is split into rupees and paise, so -1505
  // paise gives "-15.05".
  const int64_t a = paise < 0 ? -paise : paise;
  std::snprintf(buf, sizeof buf, "%s%lld.%02lld", paise < 0 ? "-" : "", static_cast<long long>(a / 100),
                static_cast<long long>(a % 100));
  return buf;
}

std::string rateText(double r) {
  char buf[32];
  // %g drops trailing zeros: 18 prints as "18" and 2.5 as "2.5".
  std::snprintf(buf, sizeof buf, "%g", r);
  return buf;
}

std::string uqcOf(const LineIn& l) { return l.service ? "NA" : "NOS-NUMBERS"; }

// The series an invoice number belongs to (all before its last "/").
std::string seriesOf(const std::string& number) {
  // "A/2026/0012" belongs to "A/2026"; a number without a slash has the empty series.
  const size_t slash = number.rfind('/');
  return slash == std::string::npos ? std::string() : number.substr(0, slash);
}
// "A/0012" gives 12; a number with no slash, an empty tail or any non-digit after the last slash
// gives 0.
int64_t seqOf(const std::string& number) {
  const size_t slash = number.rfind('/');
  if (slash == std::string::npos) return 0;
  int64_t n = 0;
  for (char c : number.substr(slash + 1)) {
    if (c < '0' || c > '9') return 0;
    n = n * 10 + (c - '0');
  }
  return n;
}

// Input credit set off against output tax: IGST credit against IGST, then
// CGST, then SGST; CGST credit against CGST then IGST; SGST credit against
// SGST then IGST. Cess only against cess.
void setOff(const Heads& out, const Heads& in, Heads& payable, Heads& carried) {
  int64_t igst = out.igst, cgst = out.cgst, sgst = out.sgst;
  auto take = [](int64_t& credit, int64_t& due) {
    const int64_t used = std::min(credit, due);
    credit -= used;
    due -= used;
  };
  int64_t ci = in.igst, cc = in.cgst, cs = in.sgst, ce = in.cess;
  // For output IGST 100, CGST 50 and SGST 50 against IGST credit 120 and CGST credit 10: the IGST
  // credit clears IGST and 20 of CGST, and the CGST credit covers 10 more. That leaves CGST 20 and
  // SGST 50 payable and nothing carried.
  take(ci, igst);
  take(ci, cgst);
  take(ci, sgst);
  take(cc, cgst);
  take(cc, igst);
  take(cs, sgst);
  take(cs, igst);
  int64_t cess = out.cess;
  take(ce, cess);
  // The taxable member is 0 in both results; only the tax heads carry meaning here.
  payable = Heads{0, igst, cgst, sgst, cess};
  carried = Heads{0, ci, cc, cs, ce};
}

}  // namespace

std::string toolDate(const OptDate& d) {
  if (!d) return {};
  static const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  char buf[32];
  // Two-digit day, three-letter English month and four-digit year, joined by hyphens; a missing
  // date gives an empty string.
  std::snprintf(buf, sizeof buf, "%02d-%s-%04d", d->day(), kMonths[d->month() - 1], d->year());
  return buf;
}

MonthFigures monthFigures(const MotorStore& store, int year, int month) {
  MonthFigures f;
  f.year = year;
  f.month = month;
  f.active = store.gstActive();
  // Without a GSTIN only the year, the month and the inactive flag are filled, and every total
  // stays zero.
  if (!f.active) return f;
  f.composition = store.gstSettings().composition;

  // Each series collects a (sequence, live) pair for every numbered document of the month. This
  // includes cancelled ones and those for which a builder returns no invoice.
  std::map<std::string, std::vector<std::pair<int64_t, bool>>> series;  // series -> (seq, live)
  auto note = [&](const GstInvoice& g, bool live) {
    if (g.number.empty()) return;
    series[seriesOf(g.number)].push_back({seqOf(g.number), live});
  };
  for (const Job& j : store.jobs()) {
    if (j.gst.number.empty() || !inMonth(j.gst.date, year, month)) continue;
    note(j.gst, !j.gst.cancelled);
    // A cancelled number goes only into the document count, never into the invoice totals.
    if (!j.gst.cancelled)
      if (auto inv = jobInvoice(store, j)) f.invoices.push_back(std::move(*inv));
  }
  for (const Sale& s : store.sales()) {
    if (s.gst.number.empty() || !inMonth(s.gst.date, year, month)) continue;
    note(s.gst, !s.gst.cancelled);
    if (!s.gst.cancelled)
      if (auto inv = saleInvoice(store, s)) f.invoices.push_back(std::move(*inv));
  }
  for (const PartMove& m : store.partMoves()) {
    if (m.gst.number.empty() || !inMonth(m.gst.date, year, month)) continue;
    note(m.gst, !m.gst.cancelled);
    if (!m.gst.cancelled)
      if (auto inv = counterInvoice(store, m)) f.invoices.push_back(std::move(*inv));
  }
  // Numbers retired in the settings count as cancelled documents of the month their date falls in;
  // a date that parseIso cannot read falls in no month.
  for (const CancelledInvoice& c : store.gstSettings().cancelled) {
    GstInvoice g;
    g.number = c.number;
    g.date = parseIso(c.date);
    if (inMonth(g.date, year, month)) note(g, false);
  }
  // Number order within each series; the keys are made once, not per comparison.
  {
    // Each key is (series, sequence, position), and the position breaks ties. The views point into
    // invoice numbers that are read only by the sort, before any invoice is moved out.
    std::vector<std::tuple<std::string_view, int64_t, size_t>> keys;
    keys.reserve(f.invoices.size());
    for (size_t i = 0; i < f.invoices.size(); ++i) {
      const std::string& n = f.invoices[i].mark.number;
      const size_t slash = n.rfind('/');
      keys.emplace_back(std::string_view(n).substr(0, slash == std::string::npos ? 0 : slash), seqOf(n), i);
    }
    std::sort(keys.begin(), keys.end());
    std::vector<Invoice> ordered;
    ordered.reserve(f.invoices.size());
    for (const auto& k : keys) ordered.push_back(std::move(f.invoices[std::get<2>(k)]));
    f.invoices = std::move(ordered);
  }

  // Documents issued: each series' first to last number; the numbers in
  // between without a live invoice count as cancelled.
  for (auto& [name, seqs] : series) {
    // Sorting puts each series' lowest and highest numbers at the ends; a number listed twice
    // counts at most once as live.
    std::sort(seqs.begin(), seqs.end());
    const int64_t lo = seqs.front().first, hi = seqs.back().first;
    int64_t live = 0;
    for (size_t i = 0; i < seqs.size(); ++i)
      if (seqs[i].second && (i == 0 || seqs[i].first != seqs[i - 1].first)) ++live;
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04lld", static_cast<long long>(lo));
    std::string from = name + "/" + buf;
    std::snprintf(buf, sizeof buf, "%04lld", static_cast<long long>(hi));
    std::string to = name + "/" + buf;
    // Every number from first to last is counted. Live 1 and 4 with cancelled 2 give a total of 4
    // and 2 cancelled, because the missing 3 also counts as cancelled. Numbers are padded to four
    // digits, so sequence 12 of series A shows as "A/0012".
    f.docs.push_back({from, to, hi - lo + 1, hi - lo + 1 - live});
  }

  std::map<int64_t, RateTotals> byRate;
  std::map<std::pair<std::string, int64_t>, B2csRow> b2cs;
  std::map<std::pair<std::string, int64_t>, HsnRow> hsn;
  for (const Invoice& inv : f.invoices) {
    f.turnover += inv.bill.total;
    for (const LineOut& l : inv.bill.lines) {
      // Rates are keyed in hundredths so that no doubles are compared: 18 becomes 1800 and 2.5
      // becomes 250. Under composition every line keys at 0 and so counts as nil-rated.
      const int64_t rateKey = std::llround((inv.composition ? 0 : l.in.rate) * 100);
      const Heads h{l.taxable, l.igst, l.cgst, l.sgst, l.cessAmount};
      RateTotals& rt = byRate[rateKey];
      rt.rate = static_cast<double>(rateKey) / 100;
      rt.heads += h;
      // Zero-rate taxable value goes to nilRated and stays out of output tax, but it still appears
      // in the rate, B2C and HSN tables.
      if (rateKey == 0) f.nilRated += l.taxable;
      else f.output += h;
      // B2C rows collect only invoices without a customer GSTIN, one row per place of supply and
      // rate; B2B invoices are listed one by one in b2b.csv.
      if (!inv.b2b()) {
        B2csRow& b = b2cs[{inv.placeOfSupply, rateKey}];
        b.placeOfSupply = inv.placeOfSupply;
        b.rate = rt.rate;
        b.taxable += l.taxable;
        b.cess += l.cessAmount;
      }
      HsnRow& hr = hsn[{l.in.hsn, rateKey}];
      // The first line seen for an HSN and rate names the row, and later descriptions are ignored.
      if (hr.description.empty()) hr.description = l.in.description;
      hr.hsn = l.in.hsn;
      hr.uqc = uqcOf(l.in);
      hr.rate = rt.rate;
      // Service lines add value but no quantity.
      if (!l.in.service) hr.qty += l.in.qty;
      hr.value += l.taxable + l.tax();
      hr.heads += h;
    }
    if (inv.margin) {
      MarginRow m;
      m.number = inv.mark.number;
      m.vehicle = inv.bill.lines.empty() ? std::string() : inv.bill.lines.front().in.description;
      m.sellingPrice = inv.sellingPrice;
      m.purchasePrice = inv.purchasePrice;
      m.margin = paiseOf(marginValue(inv.sellingPrice, inv.purchasePrice));
      m.tax = inv.bill.tax();
      f.margins.push_back(std::move(m));
    }
  }
  // The maps keep their keys sorted, so the tables come out by rate, by place then rate, and by
  // HSN then rate.
  for (auto& [k, v] : byRate) f.outputByRate.push_back(v);
  for (auto& [k, v] : b2cs) f.b2cs.push_back(v);
  for (auto& [k, v] : hsn) f.hsn.push_back(v);

  // Input credit: received orders from vendors with a GSTIN, at the parts' rates.
  if (!f.composition) {
    const std::string own = shopState(store);
    for (const PurchaseOrder& po : store.purchaseOrders()) {
      // Only received orders dated in the month from a vendor on record count.
      if (po.status != "received" || !inMonth(po.date, year, month) || !po.vendorId) continue;
      const Vendor* v = store.vendors().byId(*po.vendorId);
      if (v == nullptr || !v->gstin || v->gstin->empty()) continue;
      BillIn in;
      // The vendor's GSTIN is normalised before its state is read; a state that differs from the
      // shop's own makes the order inter-state.
      in.interState = gstinState(normalGstin(*v->gstin)) != own;
      // Every PO line is scanned for each order, and only the lines of this order are taken.
      for (const POLine& l : store.poLines()) {
        if (l.poId != po.id) continue;
        LineIn line;
        line.qty = l.qty;
        line.unitPrice = l.rate;
        const Part* p = l.partId ? store.parts().byId(*l.partId) : nullptr;
        // The rate comes from the part, else the shop's parts rate; cess comes from the part, else
        // 0. The shop's inclusive setting is not set on this BillIn.
        line.rate = p && p->gst.rate ? *p->gst.rate : store.gstSettings().partsRate;
        line.cess = p && p->gst.cess ? *p->gst.cess : 0;
        in.lines.push_back(line);
      }
      const Bill b = computeBill(in);
      f.input += Heads{b.taxable, b.igst, b.cgst, b.sgst, b.cess};
    }
  }
  // Output tax less credit gives payable; any credit left over is carried.
  setOff(f.output, f.input, f.payable, f.carried);
  return f;
}

namespace {

// Fields are CSV-quoted through csvField unless quote is false, joined by commas and ended with
// CRLF.
std::string row(std::initializer_list<std::string> fields, bool quote = true) {
  std::string out;
  bool first = true;
  for (const std::string& s : fields) {
    if (!first) out += ',';
    out += quote ? csvField(s) : s;
    first = false;
  }
  return out + "\r\n";
}

}  // namespace

std::vector<CsvFile> returnCsvFiles(const MonthFigures& f) {
  std::vector<CsvFile> files;
  std::string b2b = row({"GSTIN/UIN of Recipient", "Receiver Name", "Invoice Number", "Invoice date", "Invoice Value",
                         "Place Of Supply", "Reverse Charge", "Applicable % of Tax Rate", "Invoice Type",
                         "E-Commerce GSTIN", "Rate", "Taxable Value", "Cess Amount"});
  for (const Invoice& inv : f.invoices) {
    if (!inv.b2b()) continue;
    // A B2B invoice gives one row per tax rate it carries, and each row repeats the invoice's
    // number, date and total value; stateLabel is empty for an unknown code, which leaves that
    // column blank.
    for (const RateRow& r : inv.bill.rates)
      b2b += row({inv.mark.customerGstin, inv.customerName, inv.mark.number, toolDate(inv.mark.date),
                  rupees(inv.bill.total), stateLabel(inv.placeOfSupply), "N", "", "Regular B2B", "", rateText(r.rate),
                  rupees(r.taxable), rupees(r.cessAmount)});
  }
  files.push_back({"b2b.csv", b2b});
  std::string b2cs = row({"Type", "Place Of Supply", "Applicable % of Tax Rate", "Rate", "Taxable Value", "Cess Amount",
                          "E-Commerce GSTIN"});
  // These B2C rows come already totalled by place and rate from monthFigures.
  for (const B2csRow& r : f.b2cs)
    b2cs += row({"OE", stateLabel(r.placeOfSupply), "", rateText(r.rate), rupees(r.taxable), rupees(r.cess), ""});
  files.push_back({"b2cs.csv", b2cs});
  std::string hsn = row({"HSN", "Description", "UQC", "Total Quantity", "Total Value", "Rate", "Taxable Value",
                         "Integrated Tax Amount", "Central Tax Amount", "State/UT Tax Amount", "Cess Amount"});
  for (const HsnRow& r : f.hsn)
    hsn += row({r.hsn, r.description, r.uqc, csvNumber(r.qty), rupees(r.value), rateText(r.rate),
                rupees(r.heads.taxable), rupees(r.heads.igst), rupees(r.heads.cgst), rupees(r.heads.sgst),
                rupees(r.heads.cess)});
  files.push_back({"hsn.csv", hsn});
  std::string docs = row({"Nature of Document", "Sr. No. From", "Sr. No. To", "Total Number", "Cancelled"});
  for (const DocRow& d : f.docs)
    docs += row({"Invoices for outward supply", d.from, d.to, std::to_string(d.total), std::to_string(d.cancelled)});
  files.push_back({"docs.csv", docs});
  std::string g3b = row({"Section", "Description", "Taxable Value", "Integrated Tax", "Central Tax", "State/UT Tax", "Cess"});
  // The input and payable rows leave the taxable value blank.
  auto heads = [&](const char* sec, const char* what, const Heads& h, bool withValue) {
    g3b += row({sec, what, withValue ? rupees(h.taxable) : "", rupees(h.igst), rupees(h.cgst), rupees(h.sgst),
                rupees(h.cess)});
  };
  heads("3.1(a)", "Outward taxable supplies (other than zero rated, nil rated and exempted)", f.output, true);
  // Nil-rated supplies carry their value with every tax head at zero.
  heads("3.1(c)", "Other outward supplies (nil rated, exempted)", Heads{f.nilRated, 0, 0, 0, 0}, true);
  heads("4(A)(5)", "All other ITC", f.input, false);
  heads("6.1", "Tax payable after input credit", f.payable, false);
  files.push_back({"gstr3b.csv", g3b});
  return files;
}

std::string monthSummaryText(const MonthFigures& f) {
  char head[64];
  std::snprintf(head, sizeof head, "GST %04d-%02d\n", f.year, f.month);
  std::string out = head;
  // A shop without a GSTIN gets only the heading and this line.
  if (!f.active) return out + "The shop has no GSTIN: nothing to file.\n";
  if (f.composition) out += "Composition scheme: bills of supply, no tax collected.\n";
  auto line = [&](const std::string& label, const std::string& value) { out += label + ": " + value + "\n"; };
  line("Invoices", std::to_string(f.invoices.size()));
  line("Turnover", rupees(f.turnover));
  for (const RateTotals& r : f.outputByRate)
    out += "  " + rateText(r.rate) + "%: taxable " + rupees(r.heads.taxable) + ", IGST " + rupees(r.heads.igst) +
           ", CGST " + rupees(r.heads.cgst) + ", SGST " + rupees(r.heads.sgst) + ", cess " + rupees(r.heads.cess) + "\n";
  line("Output tax", rupees(f.output.tax()));
  line("Input credit", rupees(f.input.tax()));
  line("Net payable", rupees(f.payable.tax()));
  // Carried credit is shown only when some remains.
  if (f.carried.tax() > 0) line("Credit carried forward", rupees(f.carried.tax()));
  for (const MarginRow& m : f.margins)
    out += "  Margin " + m.number + " " + m.vehicle + ": margin " + rupees(m.margin) + ", tax " + rupees(m.tax) + "\n";
  for (const DocRow& d : f.docs)
    out += "  Invoices " + d.from + " to " + d.to + ": " + std::to_string(d.total) + ", cancelled " +
           std::to_string(d.cancelled) + "\n";
  return out;
}

}  // namespace motors::gst
