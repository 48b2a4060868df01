#include "app/papers/shop_papers.h"
#include "app/papers/upi_qr.h"

#include <QBuffer>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QSaveFile>
#include <QAbstractTextDocumentLayout>
#include <QTextDocument>
#include <QUrl>

#include <algorithm>
#include <map>
#include <vector>

#include "app/i18n/i18n.h"
#include "core/figures/accounts.h"
#include "core/figures/paise.h"
#include "core/format/amount_words.h"
#include "core/format/format.h"
#include "core/gst/gstin.h"
#include "core/gst/invoices.h"
#include "core/store/motor_store.h"
#include "core/vehicles/custody.h"
#include "core/workshop/buying.h"
#include "core/workshop/workshop_rules.h"
#include "core/records/statuses.h"

namespace motors {

namespace {

// Image names shared by the img tags in the HTML and the addResource calls in buildPaperDocument;
// they serve only as resource keys.
const QUrl kLogoUrl(QStringLiteral("paper://shop-logo"));
const QUrl kUpiQrUrl(QStringLiteral("paper://upi-qr"));

QString q(const std::string& s) { return QString::fromStdString(s); }
// Every record text goes through esc before it enters the HTML, so characters such as < or & in a
// name print as typed instead of becoming markup.
QString esc(const QString& s) { return s.toHtmlEscaped(); }
QString esc(const std::string& s) { return esc(q(s)); }
QString esc(const std::optional<std::string>& s) { return s ? esc(*s) : QString(); }
// m, d and qty format a value and escape it, so their results can go straight into cells.
QString m(double rupees) { return esc(money(rupees)); }
QString d(const OptDate& day) { return esc(dateShort(day)); }
QString qty(double n) { return esc(num0(n)); }

// Narrow means the 80 mm roll: smaller point sizes here, and elsewhere one fact per row, no number
// column and no logo.
struct Layout {
  bool narrow = false;
  QString base() const { return narrow ? QStringLiteral("8pt") : QStringLiteral("10pt"); }
  QString title() const { return narrow ? QStringLiteral("11pt") : QStringLiteral("15pt"); }
  QString shop() const { return narrow ? QStringLiteral("12pt") : QStringLiteral("18pt"); }
};

// What a bill still asks for, when the shop takes UPI and a code can be drawn.
struct UpiDue {
  double balance = 0;
  QString link;
};

// A QR code is drawn only when QR support is available, the shop has a UPI id, the record exists,
// its account shows a balance and upiLinkFor gives a link; any miss returns nothing and the paper
// has no QR block. Custody notes and purchase orders never get one.
std::optional<UpiDue> upiDue(const MotorStore& store, PaperKind kind, int64_t id) {
  if (!qrCodesAvailable() || store.shopUpiId().empty()) return std::nullopt;
  UpiDue due;
  QString bill;
  if (kind == PaperKind::JobBill) {
    const Job* job = store.jobs().byId(id);
    if (!job) return std::nullopt;
    const JobAccount a = jobAccount(store, *job);
    if (!a.showsBalance) return std::nullopt;
    due.balance = a.balance;
    bill = q(job->jobNo ? *job->jobNo : jobNumber(job->id));
  } else if (kind == PaperKind::SaleReceipt) {
    const Sale* sale = store.sales().byId(id);
    if (!sale) return std::nullopt;
    const SaleAccount a = saleAccount(store, sale->vehicleId);
    if (!a.showsBalance) return std::nullopt;
    due.balance = a.balance;
    // A sale has no bill number of its own, so the payment reference is the translated "Sale
    // <id>", as in the receipt header.
    bill = t("Sale %1").arg(id);
  } else {
    return std::nullopt;
  }
  due.link = upiLinkFor(store, due.balance, bill);
  if (due.link.isEmpty()) return std::nullopt;
  return due;
}

// Collects one paper's HTML piece by piece; each call appends, so the builder's call order is the
// order on the page, and html() wraps the whole once at the end.
class Paper {
 public:
  Paper(const MotorStore& store, Layout layout) : store_(store), layout_(layout) {}

  void header(const QString& title, const QString& number, const OptDate& date) {
    html_ += QStringLiteral("<table width=\"100%\" cellspacing=\"0\" cellpadding=\"0\"><tr>");
    // The logo cell is left out on a roll and when the shop has no logo; buildPaperDocument adds
    // the image under kLogoUrl.
    if (!store_.shopLogo().empty() && !layout_.narrow) {
      html_ += QStringLiteral("<td width=\"72\" valign=\"top\"><img src=\"%1\" width=\"64\" height=\"64\"></td>")
                   .arg(kLogoUrl.toString());
    }
    const std::string& name = store_.shopName();
    html_ += QStringLiteral("<td valign=\"top\"><div style=\"font-size:%1; font-weight:700\">%2</div>")
                 .arg(layout_.shop(), name.empty() ? esc(t("Vehicles")) : esc(name));
    if (!store_.shopTagline().empty()) html_ += QStringLiteral("<div>%1</div>").arg(esc(store_.shopTagline()));
    if (!store_.shopAddress().empty()) html_ += QStringLiteral("<div>%1</div>").arg(esc(store_.shopAddress()));
    if (!store_.shopPhone().empty())
      html_ += QStringLiteral("<div>%1: %2</div>").arg(esc(t("Phone")), esc(store_.shopPhone()));
    if (!store_.shopGstin().empty())
      html_ += QStringLiteral("<div>%1: %2</div>").arg(esc(t("GSTIN")), esc(store_.shopGstin()));
    html_ += QStringLiteral("</td></tr></table><hr>");
    html_ += QStringLiteral("<table width=\"100%\"><tr><td style=\"font-size:%1; font-weight:700\">%2</td>")
                 .arg(layout_.title(), esc(title));
    html_ += QStringLiteral("<td align=\"right\">%1<br>%2: %3</td></tr></table>").arg(esc(number), esc(t("Date")), d(date));
  }

  // Label: value pairs, two a row on A4, one a row on a roll.
  void facts(const std::vector<std::pair<QString, QString>>& pairs) {
    html_ += QStringLiteral("<table width=\"100%\" cellpadding=\"2\">");
    // Pairs fill rows perRow at a time; an odd count on A4 ends with an empty cell, e.g. five
    // pairs give rows of 2, 2 and 1 plus a blank.
    const size_t perRow = layout_.narrow ? 1 : 2;
    for (size_t i = 0; i < pairs.size(); i += perRow) {
      html_ += QStringLiteral("<tr>");
      for (size_t j = i; j < i + perRow; ++j) {
        if (j < pairs.size()) {
          html_ += QStringLiteral("<td><span style=\"color:#555\">%1:</span> <b>%2</b></td>")
                       .arg(esc(pairs[j].first), pairs[j].second.isEmpty() ? QStringLiteral("—") : pairs[j].second);
        } else {
          html_ += QStringLiteral("<td></td>");
        }
      }
      html_ += QStringLiteral("</tr>");
    }
    html_ += QStringLiteral("</table>");
  }

  // A table of lines: the header row and rows of cells, numbers right-aligned.
  // The first column numbers the lines (left out on a roll), the second names them.
  void lines(const QStringList& head, const std::vector<QStringList>& rows) {
    // On a roll the loops start at column 1, dropping the # column from both head and rows;
    // callers still put it first in every row.
    const int first = layout_.narrow ? 1 : 0;
    auto cell = [](const char* tag, int i, const QString& text) {
      // Column 0 gets 5% of the width and column 1 gets 45%, the rest share what is left; only
      // column 1, the name, is left-aligned.
      const QString width = i == 0 ? QStringLiteral(" width=\"5%\"") : i == 1 ? QStringLiteral(" width=\"45%\"") : QString();
      return QStringLiteral("<%1 align=\"%2\"%3>%4</%1>")
          .arg(QLatin1String(tag), i == 1 ? QStringLiteral("left") : QStringLiteral("right"), width, text);
    };
    html_ += QStringLiteral("<table width=\"100%\" cellspacing=\"0\" cellpadding=\"3\" border=\"0.5\" "
                            "style=\"border-color:#999; border-style:solid\"><tr style=\"background:#eee\">");
    // Head texts are escaped here but row cells are not: rows arrive as HTML, which lets
    // taxInvoice wrap figures in nobr.
    for (int i = first; i < head.size(); ++i) html_ += cell("th", i, esc(head[i]));
    html_ += QStringLiteral("</tr>");
    for (const QStringList& row : rows) {
      html_ += QStringLiteral("<tr>");
      for (int i = first; i < row.size(); ++i) html_ += cell("td", i, row[i]);
      html_ += QStringLiteral("</tr>");
    }
    html_ += QStringLiteral("</table>");
  }

  // Label and amount rows under a table; bold ones stand out.
  void totals(const std::vector<std::tuple<QString, QString, bool>>& rows) {
    html_ += QStringLiteral("<table width=\"100%\" cellpadding=\"2\">");
    for (const auto& [label, amount, bold] : rows) {
      const QString weight = bold ? QStringLiteral("font-weight:700") : QString();
      // Both cells are right-aligned so each label sits against its amount; the amount column is
      // 22% wide on A4 and 40% on a roll, and the amount goes in as given, already formatted and
      // escaped.
      html_ += QStringLiteral("<tr><td align=\"right\" style=\"%1\">%2</td><td align=\"right\" width=\"%3\" style=\"%1\">%4</td></tr>")
                   .arg(weight, esc(label), layout_.narrow ? QStringLiteral("40%") : QStringLiteral("22%"), amount);
    }
    html_ += QStringLiteral("</table>");
  }

  // The shop's UPI QR code for the balance, with "Scan to pay".
  void upiQr(const std::optional<UpiDue>& due) {
    if (!due) return;
    // The QR side in pixels of the img tag: 110 on a roll, 130 on A4.
    const int side = layout_.narrow ? 110 : 130;
    html_ += QStringLiteral("<table width=\"100%\"><tr><td align=\"right\"><img src=\"%1\" width=\"%2\" height=\"%2\"><br>"
                            "<b>%3</b></td></tr></table>")
                 .arg(kUpiQrUrl.toString())
                 .arg(side)
                 .arg(esc(scanToPayText(due->balance)));
  }

  void words(double amount) {
    const std::string w = amountInWords(amount);
    // amountInWords may give an empty string, and then no words line is added.
    if (w.empty()) return;
    html_ += QStringLiteral("<p><span style=\"color:#555\">%1:</span> <i>%2</i></p>").arg(esc(t("Amount in words")), esc(w));
  }

  void paragraph(const QString& text) { html_ += QStringLiteral("<p>%1</p>").arg(esc(text)); }
  void rawLine(const QString& text) {
    // An empty line becomes a bare break, so blank lines in the note keep their spacing.
    html_ += text.isEmpty() ? QStringLiteral("<br>") : QStringLiteral("<div>%1</div>").arg(esc(text));
  }

  void signatures(const QString& left, const QString& right) {
    html_ += QStringLiteral("<br><br><table width=\"100%\"><tr><td>______________________<br>%1</td>"
                            "<td align=\"right\">______________________<br>%2</td></tr></table>")
                 .arg(esc(left), esc(right));
  }

  QString html() const {
    // The script family, when the language has one, comes first in the font list ahead of the
    // Latin families, since scriptFamily returns it with its trailing comma.
    return QStringLiteral("<html><body style=\"font-family:%1'Noto Sans','DejaVu Sans',sans-serif; font-size:%2\">%3</body></html>")
        .arg(scriptFamily(), layout_.base(), html_);
  }

  // The paper's own script first: the Latin families would be tried for it
  // and found without its shaping tables, which Qt reports on every print.
  static QString scriptFamily() {
    static const std::map<QString, const char*> kFamilies{
        {"hi", "Noto Sans Devanagari"}, {"mr", "Noto Sans Devanagari"}, {"ne", "Noto Sans Devanagari"},
        {"sa", "Noto Sans Devanagari"}, {"mai", "Noto Sans Devanagari"}, {"kok", "Noto Sans Devanagari"},
        {"doi", "Noto Sans Devanagari"}, {"bn", "Noto Sans Bengali"},     {"as", "Noto Sans Bengali"},
        {"te", "Noto Sans Telugu"},      {"ta", "Noto Sans Tamil"},       {"gu", "Noto Sans Gujarati"},
        {"kn", "Noto Sans Kannada"},     {"ml", "Noto Sans Malayalam"},   {"pa", "Noto Sans Gurmukhi"},
        {"or", "Noto Sans Oriya"},
    };
    // Keyed by the current app language code; any code not listed, English included, gives an
    // empty string and the font list starts with the Latin families.
    const auto it = kFamilies.find(appLang().code());
    return it == kFamilies.end() ? QString() : QStringLiteral("'%1',").arg(QLatin1String(it->second));
  }

 private:
  const MotorStore& store_;
  Layout layout_;
  QString html_;
};

// The text signed under: the shop's name, or the translated "Vehicles" when the name is unset.
QString forShop(const MotorStore& store) {
  return t("For %1").arg(q(store.shopName().empty() ? t("Vehicles").toStdString() : store.shopName()));
}

// ---- GST: the tax invoice (a bill of supply for a composition shop) ----

QString paise(int64_t p) { return esc(moneyExact(rupeesOf(p))); }
// The rate as a number and a percent sign, e.g. 18 gives "18 %" and 2.5 gives "2.5 %", since arg
// prints a double in its short form.
QString rateText(double r) { return QStringLiteral("%1 %").arg(r); }
QString stateText(const std::string& code) { return esc(gst::stateLabel(code)); }

// The invoice in place of a GST shop's bill: every field the rules ask for.
QString taxInvoice(const MotorStore& store, const gst::Invoice& inv, Layout layout, const OptDate& fallbackDate,
                   const std::vector<std::pair<QString, QString>>& recordFacts, std::optional<double> paid) {
  Paper p(store, layout);
  // An invoice without a number prints a dash in both the header and the facts.
  const QString number = inv.mark.number.empty() ? QStringLiteral("—") : q(inv.mark.number);
  // A composition shop issues a bill of supply, any other a tax invoice; the invoice's own date
  // wins over the record's fallback date.
  p.header(inv.composition ? t("Bill of supply") : t("Tax invoice"), number, inv.mark.date ? inv.mark.date : fallbackDate);
  std::vector<std::pair<QString, QString>> facts{{t("Invoice no."), esc(number)},
                                                 {t("State"), stateText(gst::shopState(store))},
                                                 {t("Customer"), esc(inv.customerName)},
                                                 {t("Customer GSTIN"), esc(inv.mark.customerGstin)},
                                                 {t("Place of supply"), stateText(inv.placeOfSupply)}};
  // The record's own facts, job card or buyer details, follow the GST facts in the same grid.
  facts.insert(facts.end(), recordFacts.begin(), recordFacts.end());
  p.facts(facts);
  std::vector<QStringList> rows;
  int n = 0;
  for (const gst::LineOut& l : inv.bill.lines) {
    QString name = esc(l.in.description);
    // On a job bill each service line is named "Labour", and on a consignment each line is named
    // as the commission, whatever description it carries.
    if (inv.kind == gst::InvoiceKind::JobBill && l.in.service) name = esc(t("Labour"));
    if (inv.consignment) name = esc(t("Commission on the sale"));
    // Eight columns share the page: figures keep to one line each.
    auto nobr = [](const QString& cell) { return QStringLiteral("<nobr>%1</nobr>").arg(cell); };
    // Eight cells a row; the rate prints as 0 % for a composition shop, which collects no tax on
    // supplies.
    rows.push_back({QString::number(++n), name, esc(l.in.hsn), qty(l.in.qty), nobr(esc(moneyExact(l.in.unitPrice))),
                    nobr(paise(l.taxable)), nobr(esc(rateText(inv.composition ? 0 : l.in.rate))), nobr(paise(l.tax()))});
  }
  p.lines({QStringLiteral("#"), t("Item"), t("HSN/SAC"), t("Qty"), t("Rate"), t("Taxable value"), t("GST"), t("Tax")},
          rows);
  // The per-rate summary exists only for a shop that charges GST; its first cell is blank so the #
  // column stays empty on A4, and an inter-state supply shows IGST where an intra-state one shows
  // CGST and SGST.
  if (!inv.composition) {
    std::vector<QStringList> rates;
    for (const gst::RateRow& r : inv.bill.rates) {
      QStringList row{QString(), esc(rateText(r.rate)), paise(r.taxable)};
      if (inv.interState) row << paise(r.igst);
      else row << paise(r.cgst) << paise(r.sgst);
      row << paise(r.cessAmount);
      rates.push_back(row);
    }
    QStringList head{QString(), t("GST"), t("Taxable value")};
    if (inv.interState) head << t("IGST");
    else head << t("CGST") << t("SGST");
    head << t("Cess");
    p.lines(head, rates);
  }
  std::vector<std::tuple<QString, QString, bool>> sums;
  // On a margin-scheme sale the selling and purchase prices are listed before the taxable value.
  if (inv.margin) {
    sums.push_back({t("Selling price"), m(inv.sellingPrice), false});
    sums.push_back({t("Purchase price"), m(inv.purchasePrice), false});
  }
  sums.push_back({t("Taxable value"), paise(inv.bill.taxable), false});
  if (!inv.composition) {
    if (inv.interState) {
      sums.push_back({t("IGST"), paise(inv.bill.igst), false});
    } else {
      sums.push_back({t("CGST"), paise(inv.bill.cgst), false});
      sums.push_back({t("SGST"), paise(inv.bill.sgst), false});
    }
    // Cess is listed only when it is non-zero, and so is round-off below.
    if (inv.bill.cess != 0) sums.push_back({t("Cess"), paise(inv.bill.cess), false});
  }
  if (inv.bill.roundOff != 0) sums.push_back({t("Round-off"), paise(inv.bill.roundOff), false});
  const double total = rupeesOf(inv.bill.total);
  sums.push_back({t("Total"), m(total), true});
  // A consignment's commission is settled with the owner, not paid on this paper.
  if (paid) {
    // Balance and overpaid come from gst::invoiceBalance given the invoice and the paid amount; an
    // Overpaid row is added only when that overpaid is positive.
    const gst::InvoiceBalance due = gst::invoiceBalance(inv, *paid);
    sums.push_back({t("Paid"), m(*paid), false});
    sums.push_back({t("Balance"), m(due.balance), true});
    if (due.overpaid > 0) sums.push_back({t("Overpaid"), m(due.overpaid), true});
  }
  p.totals(sums);
  // The words give the invoice total converted from paise.
  p.words(total);
  if (inv.margin) p.paragraph(t("Tax on the margin — input credit not taken"));
  if (inv.composition) p.paragraph(t("Composition taxable person, not eligible to collect tax on supplies"));
  p.signatures(t("Customer's signature"), forShop(store) + QStringLiteral(" — ") + t("Authorised signatory"));
  return p.html();
}

std::optional<QString> jobBill(const MotorStore& store, int64_t id, Layout layout, QString* error) {
  const Job* job = store.jobs().byId(id);
  if (!job) {
    if (error) *error = t("There is no job card %1.").arg(id);
    return std::nullopt;
  }
  // A job for which gst::jobInvoice gives an invoice prints as a tax invoice, with the job's own
  // details as extra facts and job->paid as the paid amount; otherwise the plain job card bill
  // below is built.
  if (auto inv = gst::jobInvoice(store, *job))
    return taxInvoice(store, *inv, layout, job->outDate ? job->outDate : job->inDate,
                      {{t("Job card"), esc(job->jobNo)},
                       {t("Phone"), esc(job->contact)},
                       {t("Reg. no."), esc(job->vehicleReg)},
                       {t("Vehicle"), esc(job->vehicleDesc)}},
                      job->paid);
  // The job's parts are collected once and used both for the rows and for jobAccountOf, so the
  // printed lines and the totals come from the same list.
  std::vector<JobPart> jobLines;
  for (const JobPart& l : store.jobParts())
    if (l.jobId == id) jobLines.push_back(l);
  Paper p(store, layout);
  p.header(t("Job card bill"), q(job->jobNo ? *job->jobNo : jobNumber(job->id)), job->outDate ? job->outDate : job->inDate);
  std::vector<std::pair<QString, QString>> facts{
      {t("Customer"), esc(job->customerName)}, {t("Phone"), esc(job->contact)},
      {t("Reg. no."), esc(job->vehicleReg)},   {t("Vehicle"), esc(job->vehicleDesc)},
      {t("In"), d(job->inDate)},               {t("Delivered"), job->outDate ? d(job->outDate) : QString()}};
  // The odometer appears only when recorded, with " km" after the figure.
  if (job->odometer) facts.push_back({t("Odometer"), esc(num0(static_cast<double>(*job->odometer)) + " km")});
  p.facts(facts);
  if (job->complaints && !job->complaints->empty()) p.facts({{t("Complaints"), esc(job->complaints)}});
  std::vector<QStringList> rows;
  int n = 0;
  for (const JobPart& l : jobLines)
    rows.push_back({QString::number(++n), esc(l.name), qty(l.qty), m(l.rate), m(lineAmount(l.qty, l.rate))});
  p.lines({QStringLiteral("#"), t("Item"), t("Qty"), t("Rate"), t("Amount")}, rows);
  const JobAccount bill = jobAccountOf(*job, jobLines);
  std::vector<std::tuple<QString, QString, bool>> sums{{t("Parts"), m(bill.parts), false},
                                                       {t("Labour"), m(bill.labour), false}};
  // A discount shows as a negative amount, and only when it is non-zero.
  if (bill.discount != 0) sums.push_back({t("Discount"), m(-bill.discount), false});
  sums.push_back({t("Total"), m(bill.total), true});
  sums.push_back({t("Paid"), m(bill.paid), false});
  sums.push_back({t("Balance"), m(bill.balance), true});
  // Paid above the bill is the shop's to give back, not a negative balance.
  if (bill.showsOverpaid) sums.push_back({t("Overpaid"), m(bill.overpaid), true});
  p.totals(sums);
  // The QR block sits under the totals; it stays empty unless upiDue finds a balance to pay.
  p.upiQr(upiDue(store, PaperKind::JobBill, id));
  p.words(bill.total);
  p.signatures(t("Customer's signature"), forShop(store));
  return p.html();
}

std::optional<QString> saleReceipt(const MotorStore& store, int64_t id, Layout layout, QString* error) {
  const Sale* sale = store.sales().byId(id);
  const Vehicle* v = sale ? store.vehicles().byId(sale->vehicleId) : nullptr;
  if (!sale || !v) {
    if (error) *error = t("There is no sale %1.").arg(id);
    return std::nullopt;
  }
  // A consignment invoice gets no paid amount, so its totals end at Total; any other GST sale
  // takes the paid amount from store.paidFor on the vehicle.
  if (auto inv = gst::saleInvoice(store, *sale))
    return taxInvoice(store, *inv, layout, sale->saleDate,
                      {{t("Buyer"), esc(sale->buyerName)},
                       {t("Phone"), esc(sale->buyerContact)},
                       {t("Vehicle"), esc(v->title())},
                       {t("Reg. no."), esc(v->regNo)}},
                      inv->consignment ? std::nullopt : std::optional<double>(store.paidFor(v->id)));
  Paper p(store, layout);
  p.header(t("Sale receipt and delivery note"), t("Sale %1").arg(id), sale->saleDate);
  p.facts({{t("Buyer"), esc(sale->buyerName)}, {t("Phone"), esc(sale->buyerContact)}});
  std::vector<std::pair<QString, QString>> vehicle{
      {t("Vehicle"), esc(v->title())},
      {t("Reg. no."), esc(v->regNo)},
      {t("Year"), v->year ? QString::number(*v->year) : QString()},
      {t("Fuel"), v->fuel ? esc(t(capWord(*v->fuel))) : QString()},
      {t("KM driven"), v->km ? esc(num0(static_cast<double>(*v->km))) : QString()},
      {t("Colour"), esc(v->color)},
      // The records keep no chassis or engine number: the paper leaves room to write them.
      {t("Chassis no."), QStringLiteral("________________")},
      {t("Engine no."), QStringLiteral("________________")}};
  p.facts(vehicle);
  std::vector<QStringList> rows;
  int n = 0;
  // Each payment on the sale's vehicle becomes a row; its text is the mode's name, then the note
  // after a dash when there is one.
  for (const Payment& pay : store.payments()) {
    if (pay.vehicleId != v->id) continue;
    rows.push_back({QString::number(++n), (pay.mode ? payModeText(*pay.mode).toHtmlEscaped() : QString()) +
                                              (pay.note && !pay.note->empty() ? QStringLiteral(" — ") + esc(pay.note) : QString()),
                    d(pay.onDate), m(pay.amount)});
  }
  p.lines({QStringLiteral("#"), t("Payment"), t("Date"), t("Amount")}, rows);
  const SaleAccount account = saleAccount(store, v->id);
  std::vector<std::tuple<QString, QString, bool>> sums{{t("Sale price"), m(account.price), true},
                                                       {t("Paid"), m(account.paid), false},
                                                       {t("Balance"), m(account.balance), true}};
  if (account.showsOverpaid) sums.push_back({t("Overpaid"), m(account.overpaid), true});
  p.totals(sums);
  p.upiQr(upiDue(store, PaperKind::SaleReceipt, id));
  // The words give the sale price, not the balance.
  p.words(account.price);
  p.paragraph(t("Delivery note: the buyer has received the vehicle above with its keys and the papers listed by the dealer, in the condition seen and accepted at the time of delivery."));
  p.signatures(t("Buyer's signature"), forShop(store));
  return p.html();
}

std::optional<QString> custodyNote(const MotorStore& store, int64_t id, Layout layout, QString* error) {
  const Vehicle* v = store.vehicles().byId(id);
  // Only a consignment vehicle has a custody note; any other id, or a missing vehicle, fails with
  // the same message.
  if (!v || !v->isConsignment()) {
    if (error) *error = t("There is no consignment vehicle %1.").arg(id);
    return std::nullopt;
  }
  const LocalDateTime today = LocalDateTime::now();
  // The note's text is built with t passed in, so its lines come out in the current language.
  const std::string text =
      custodyNoteText(store, *v, today, [](const std::string& s) { return t(s).toStdString(); });
  Paper p(store, layout);
  // Today's date goes in the header, so the same note printed on different days differs.
  p.header(t("Custody note"), esc(v->regNo ? *v->regNo : v->title()), today);
  // The note opens with the shop's name and phone, which the header above already shows.
  QStringList noteLines = q(text).split(QLatin1Char('\n'));
  int skip = 0;
  // At most the first two lines are dropped, and only while each equals the shop name or starts
  // with the phone sign; with no shop name the first line is dropped whatever it holds.
  while (skip < noteLines.size() && skip < 2 &&
         (noteLines[skip] == q(store.shopName()) || noteLines[skip].startsWith(QStringLiteral("📞")) ||
          (store.shopName().empty() && skip == 0)))
    ++skip;
  for (int i = skip; i < noteLines.size(); ++i) p.rawLine(noteLines[i]);
  return p.html();
}

std::optional<QString> purchaseOrder(const MotorStore& store, int64_t id, Layout layout, QString* error) {
  const PurchaseOrder* po = store.purchaseOrders().byId(id);
  if (!po) {
    if (error) *error = t("There is no purchase order %1.").arg(id);
    return std::nullopt;
  }
  // A purchase order may have no vendor; then only the Vendor fact is shown, as a dash.
  const Vendor* vendor = po->vendorId ? store.vendors().byId(*po->vendorId) : nullptr;
  Paper p(store, layout);
  p.header(t("Purchase order"), q(po->poNo ? *po->poNo : poNumber(po->id)), po->date);
  std::vector<std::pair<QString, QString>> facts{{t("Vendor"), vendor ? esc(vendor->name) : QString()}};
  if (vendor) {
    facts.push_back({t("Phone"), esc(vendor->phone)});
    facts.push_back({t("Address"), esc(vendor->address)});
    if (vendor->gstin) facts.push_back({t("GSTIN"), esc(vendor->gstin)});
  }
  p.facts(facts);
  std::vector<QStringList> rows;
  int n = 0;
  for (const POLine& l : store.poLines()) {
    if (l.poId != id) continue;
    rows.push_back({QString::number(++n), esc(l.name), qty(l.qty), m(l.rate), m(lineAmount(l.qty, l.rate))});
  }
  p.lines({QStringLiteral("#"), t("Item"), t("Qty"), t("Rate"), t("Amount")}, rows);
  // The total comes from poAccount, not from a sum of the printed rows.
  const double total = poAccount(store, *po).total;
  p.totals({{t("Total"), m(total), true}});
  p.words(total);
  if (po->notes && !po->notes->empty()) p.paragraph(q(*po->notes));
  // The left signature line has no caption.
  p.signatures(QString(), t("Authorised signature"));
  return p.html();
}

}  // namespace

// The document of the paper, with the logo as its image resource.
bool buildPaperDocument(const MotorStore& store, PaperKind kind, int64_t id, PaperWidth width, QTextDocument& doc,
                        QString* error) {
  // Any error text has already been set by the builder; the document is left untouched when the
  // record is missing.
  std::optional<QString> html = paperHtml(store, kind, id, width, error);
  if (!html) return false;
  if (!store.shopLogo().empty()) {
    // The logo is kept in the store as base64 text; an image that does not decode is skipped.
    QImage logo = QImage::fromData(QByteArray::fromBase64(QByteArray::fromStdString(store.shopLogo())));
    if (!logo.isNull()) doc.addResource(QTextDocument::ImageResource, kLogoUrl, logo);
  }
  // upiDue runs again with the same arguments, so the QR image is added for the same records whose
  // HTML has the QR img tag, unless qrImage gives no image.
  if (auto due = upiDue(store, kind, id))
    if (auto code = qrImage(due->link, 8)) doc.addResource(QTextDocument::ImageResource, kUpiQrUrl, *code);
  // No margin of the document's own: the page layout's margins are the only ones.
  doc.setDocumentMargin(0);
  doc.setHtml(*html);
  return true;
}

void layOutForDevice(QTextDocument& doc, QPagedPaintDevice& device) {
  // Laid out in the device's own units and pages, so that it prints as laid out:
  // an unpaged document would be given margins of its own on top of the page's.
  doc.documentLayout()->setPaintDevice(&device);
  // The page size is the printable rectangle in device pixels, e.g. A4 at 300 dpi with 15 mm
  // margins leaves 180 by 267 mm, about 2126 by 3154 pixels.
  doc.setPageSize(device.pageLayout().paintRectPixels(device.logicalDpiX()).size());
}

QPageLayout paperPageLayout(PaperWidth width) {
  // Roll pages are 80 mm wide with 4 mm margins and A4 pages have 15 mm; writePaperPdf later
  // shortens a roll page to its text.
  if (width == PaperWidth::Roll80mm) {
    // A receipt roll: 80 mm wide, cut at the length of an A4 sheet per page.
    return QPageLayout(QPageSize(QSizeF(80, 297), QPageSize::Millimeter, QStringLiteral("80 mm roll")),
                       QPageLayout::Portrait, QMarginsF(4, 4, 4, 4), QPageLayout::Millimeter);
  }
  return QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(15, 15, 15, 15),
                     QPageLayout::Millimeter);
}

// Maps the short names job, sale, custody and po to kinds; any other name, including another case,
// gives nothing.
std::optional<PaperKind> paperKindFromName(const QString& name) {
  if (name == QLatin1String("job")) return PaperKind::JobBill;
  if (name == QLatin1String("sale")) return PaperKind::SaleReceipt;
  if (name == QLatin1String("custody")) return PaperKind::CustodyNote;
  if (name == QLatin1String("po")) return PaperKind::PurchaseOrder;
  return std::nullopt;
}

std::optional<QString> paperHtml(const MotorStore& store, PaperKind kind, int64_t id, PaperWidth width,
                                 QString* error) {
  // Only the roll width gives the narrow layout.
  const Layout layout{width == PaperWidth::Roll80mm};
  switch (kind) {
    case PaperKind::JobBill: return jobBill(store, id, layout, error);
    case PaperKind::SaleReceipt: return saleReceipt(store, id, layout, error);
    case PaperKind::CustodyNote: return custodyNote(store, id, layout, error);
    case PaperKind::PurchaseOrder: return purchaseOrder(store, id, layout, error);
  }
  // Reached only for a kind value outside the enum; no error text is set then.
  return std::nullopt;
}

bool writePaperPdf(const MotorStore& store, PaperKind kind, int64_t id, PaperWidth width, const QString& path,
                        QString* error) {
  QTextDocument doc;
  if (!buildPaperDocument(store, kind, id, width, doc, error)) return false;
  // Written beside the target and renamed: a failed write leaves no half paper.
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) {
    if (error) *error = t("Could not write %1: %2").arg(path, file.errorString());
    return false;
  }
  {
    // The writer is destroyed at the end of this block, before commit(), so it no longer uses the
    // file when that is renamed.
    QPdfWriter pdf(&file);
    pdf.setPageLayout(paperPageLayout(width));
    // At 300 dpi, so layOutForDevice sizes the text in 300-dpi pixels.
    pdf.setResolution(300);
    pdf.setCreator(QStringLiteral("Vehicles"));
    pdf.setTitle(paperFileName(store, kind, id));
    layOutForDevice(doc, pdf);
    if (width == PaperWidth::Roll80mm) {
      // A roll is cut where the paper ends: one page as long as the text.
      const QPageLayout roll = pdf.pageLayout();
      // The text height turned from device pixels into millimetres, e.g. 1800 pixels at 300 dpi
      // give 1800 / 300 * 25.4 = 152.4 mm.
      const qreal textMm = doc.documentLayout()->documentSize().height() / pdf.logicalDpiY() * 25.4;
      const QMarginsF margins = roll.margins(QPageLayout::Millimeter);
      // The page is the text plus the top and bottom margins plus 2 mm, at least 80 mm: 152.4 + 4
      // + 4 + 2 = 162.4 mm.
      const qreal lengthMm = std::max<qreal>(80, textMm + margins.top() + margins.bottom() + 2);
      pdf.setPageLayout(QPageLayout(QPageSize(QSizeF(80, lengthMm), QPageSize::Millimeter, QStringLiteral("80 mm roll")),
                                    QPageLayout::Portrait, margins, QPageLayout::Millimeter));
      // Laid out again because the page size changed.
      layOutForDevice(doc, pdf);
    }
    doc.print(&pdf);
  }
  // commit() replaces the target only now; on failure the temporary file is dropped and any
  // earlier file at the path stays.
  if (!file.commit()) {
    if (error) *error = t("Could not write %1: %2").arg(path, file.errorString());
    return false;
  }
  return true;
}

QString payModeText(const std::string& mode) {
  // A known mode gets a translated name; an unknown one prints as stored.
  switch (payModeOf(mode)) {
    case PayMode::Cash: return t("Cash");
    case PayMode::Upi: return t("UPI");
    case PayMode::Bank: return t("Bank transfer");
    case PayMode::Finance: return t("Finance");
    case PayMode::Other: break;
  }
  return QString::fromStdString(mode);
}

// Names use the record's own number when it has one, else the generated jobNumber or poNumber;
// they are not translated, so they stay the same in every language.
QString paperFileName(const MotorStore& store, PaperKind kind, int64_t id) {
  switch (kind) {
    case PaperKind::JobBill: {
      const Job* job = store.jobs().byId(id);
      return q(job && job->jobNo ? *job->jobNo : jobNumber(id)) + QStringLiteral("-bill.pdf");
    }
    case PaperKind::SaleReceipt: return QStringLiteral("sale-%1-receipt.pdf").arg(id);
    case PaperKind::CustodyNote: return QStringLiteral("vehicle-%1-custody-note.pdf").arg(id);
    case PaperKind::PurchaseOrder: {
      const PurchaseOrder* po = store.purchaseOrders().byId(id);
      return q(po && po->poNo ? *po->poNo : poNumber(id)) + QStringLiteral(".pdf");
    }
  }
  // Reached only for a kind value outside the enum.
  return QStringLiteral("paper.pdf");
}

}  // namespace motors
