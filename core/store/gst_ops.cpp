// The shop's GST settings and its invoice series.
#include <algorithm>

#include "core/gst/gstin.h"
#include "core/gst/series.h"
#include "core/prefs/preferences.h"
#include "core/store/motor_store.h"

namespace motors {

namespace {

// The device remembers the highest number it issued per prefix and year, out
// of the document: a restored older backup cannot take it back.
std::string seriesKey(const std::string& prefix, const std::string& year) {
  // Each prefix byte becomes two hex digits, so any prefix gives a key of plain characters: prefix
  // "A" (0x41) gives "gst_series_" + year + "_41". The year is used as it stands.
  static const char* kHex = "0123456789abcdef";
  std::string key = "gst_series_" + year + "_";
  for (unsigned char c : prefix) {
    key += kHex[c >> 4];
    key += kHex[c & 15];
  }
  return key;
}

// An empty GSTIN and an empty state both pass. The GSTIN is checked before the state.
gst::Check checkParty(const std::string& gstin, const std::string& state) {
  if (!gstin.empty())
    if (gst::Check c = gst::validateGstin(gstin); !c) return c;
  if (!state.empty() && !gst::knownState(state)) return gst::Check::fail("Choose the state of supply from the list.");
  return {};
}

}  // namespace

// A stored GSTIN that fails validation counts as no GSTIN, so issueIfDue numbers nothing.
bool MotorStore::gstActive() const { return !shopGstin_.empty() && gst::validateGstin(shopGstin_).ok; }

// Every check runs before anything is changed, so a failure leaves the GSTIN and the settings as
// they were.
gst::Check MotorStore::saveGstProfile(const std::string& gstinText, GstSettings s) {
  const std::string gstin = gst::normalGstin(gstinText);
  if (!gstin.empty()) {
    if (gst::Check c = gst::validateGstin(gstin); !c) return c;
    // The GSTIN names the state the shop is registered in.
    s.state = gst::gstinState(gstin);
  } else if (!s.state.empty() && !gst::knownState(s.state)) {
    return gst::Check::fail("Choose the state of supply from the list.");
  }
  for (double r : {s.partsRate, s.labourRate, s.marginRate, s.commissionRate})
    if (gst::Check c = gst::validateRate(r); !c) return c;
  for (const std::string* sac : {&s.labourSac, &s.commissionSac})
    if (gst::Check c = gst::validateHsn(*sac); !c) return c;
  if (gst::Check c = gst::validatePrefix(s.invoicePrefix); !c) return c;
  // The cancelled numbers are kept from the current settings, not taken from the caller's, so
  // seriesHigh still counts them.
  s.cancelled = gst_.cancelled;
  shopGstin_ = gstin;
  gst_ = std::move(s);
  commit();
  return {};
}

gst::Check MotorStore::setJobInvoiceParty(int64_t jobId, const std::string& gstinText, const std::string& state) {
  const std::string gstin = gst::normalGstin(gstinText);
  if (gst::Check c = checkParty(gstin, state); !c) return c;
  auto i = jobs_.indexOf(jobId);
  if (!i) return gst::Check::fail("The job card is gone.");
  GstInvoice& g = jobs_.edit(*i).gst;
  g.customerGstin = gstin;
  g.placeOfSupply = state;
  commit();
  return {};
}

gst::Check MotorStore::setSaleInvoiceParty(int64_t saleId, const std::string& gstinText, const std::string& state) {
  const std::string gstin = gst::normalGstin(gstinText);
  if (gst::Check c = checkParty(gstin, state); !c) return c;
  auto i = sales_.indexOf(saleId);
  if (!i) return gst::Check::fail("The sale is gone.");
  GstInvoice& g = sales_.edit(*i).gst;
  g.customerGstin = gstin;
  g.placeOfSupply = state;
  commit();
  return {};
}

gst::Check MotorStore::setCounterInvoiceParty(int64_t moveId, const std::string& gstinText, const std::string& state) {
  const std::string gstin = gst::normalGstin(gstinText);
  if (gst::Check c = checkParty(gstin, state); !c) return c;
  auto i = partMoves_.indexOf(moveId);
  // Only moves of type "sale" carry a counter invoice. Any other type is reported as gone.
  if (!i || partMoves_[*i].mtype != "sale") return gst::Check::fail("The counter sale is gone.");
  GstInvoice& g = partMoves_.edit(*i).gst;
  g.customerGstin = gstin;
  g.placeOfSupply = state;
  commit();
  return {};
}

// The result is the highest sequence number found among jobs, sales, counter sales, cancelled
// numbers and the device's kept value; numbers invoiceSeq yields nothing for are skipped. For
// example, a job at 7, a cancelled 9 and a kept 12 give 12, so the next number is 13.
int64_t MotorStore::seriesHigh(const std::string& prefix, const std::string& year) const {
  int64_t high = 0;
  auto see = [&](const std::string& number) {
    if (number.empty()) return;
    if (auto n = gst::invoiceSeq(number, prefix, year)) high = std::max(high, *n);
  };
  for (const Job& j : jobs_) see(j.gst.number);
  for (const Sale& s : sales_) see(s.gst.number);
  for (const PartMove& m : partMoves_) see(m.gst.number);
  for (const CancelledInvoice& c : gst_.cancelled) see(c.number);
  if (prefs_)
    if (auto kept = prefs_->getInt(seriesKey(prefix, year))) high = std::max(high, *kept);
  return high;
}

// Nothing is recorded here, so peeking twice gives the same number. An issue made after the peek
// may give a different one.
std::string MotorStore::peekInvoiceNumber(const LocalDateTime& day) const {
  const std::string year = gst::financialYear(day);
  return gst::invoiceNumber(gst_.invoicePrefix, year, seriesHigh(gst_.invoicePrefix, year) + 1);
}

std::string MotorStore::issueInvoiceNumber(const LocalDateTime& day) {
  const std::string year = gst::financialYear(day);
  const int64_t n = seriesHigh(gst_.invoicePrefix, year) + 1;
  // The number is stored on the device before it is returned, so restoring an older backup cannot
  // hand it out again.
  if (prefs_) prefs_->setInt(seriesKey(gst_.invoicePrefix, year), n);
  return gst::invoiceNumber(gst_.invoicePrefix, year, n);
}

void MotorStore::issueIfDue(GstInvoice& mark, const OptDate& day) {
  // An invoice that already has a number keeps it.
  if (!gstActive() || !mark.number.empty()) return;
  // A given day puts the number in that day's financial year, and the invoice date is set to the
  // start of that day.
  const LocalDateTime on = day ? *day : LocalDateTime::now();
  mark.number = issueInvoiceNumber(on);
  mark.date = on.startOfDay();
}

void MotorStore::keepCancelled(const GstInvoice& mark) {
  if (mark.number.empty()) return;
  // A number already in the list is not added twice. A mark with no date is given today's date.
  for (const CancelledInvoice& c : gst_.cancelled)
    if (c.number == mark.number) return;
  gst_.cancelled.push_back({mark.number, mark.date ? mark.date->dateString() : LocalDateTime::now().dateString()});
}

}  // namespace motors
