/*
 * Works a bill entirely in whole paise. Each line's gross is reduced by its share of the bill
 * discount, then split into taxable value and tax heads. Lines are then grouped into rate rows,
 * and the exact sum is rounded to the rupee. roundDiv does every rounded division.
 */
#include "core/gst/tax.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "core/figures/paise.h"

namespace motors::gst {

int64_t paiseOf(double rupees) {
  int64_t p = 0;
  return toPaise(rupees, &p) ? p : 0;
}

int64_t roundDiv(int64_t a, int64_t num, int64_t den) {
  // 128-bit product: a bill's paise times a rate in hundredths of a percent
  // stays far inside it.
  const __int128 n = static_cast<__int128>(a) * num;
  const __int128 q = n / den, r = n % den;
  // C++ division truncates, so the remainder carries the sign. For 5/2, q=2 and r=1 give 3; for
  // -5/2, q=-2 and r=-1 give -3.
  if (2 * (r < 0 ? -r : r) >= den) return static_cast<int64_t>(n < 0 ? q - 1 : q + 1);
  return static_cast<int64_t>(q);
}

namespace {

// Rates in hundredths of a percent, so 2.5 % halves stay whole.
int64_t hundredths(double percent) { return std::llround(percent * 100); }

}  // namespace

Bill computeBill(const BillIn& in) {
  Bill bill;
  bill.lines.reserve(in.lines.size());
  int64_t grossSum = 0;
  for (const LineIn& l : in.lines) {
    LineOut o;
    o.in = l;
    o.gross = paiseOf(lineAmount(l.qty, l.unitPrice));
    o.untaxed = paiseOf(l.untaxed);
    grossSum += o.gross;
    bill.lines.push_back(std::move(o));
  }
  // The discount never takes a bill below nothing.
  const int64_t discount = std::clamp<int64_t>(paiseOf(in.discount), 0, std::max<int64_t>(grossSum, 0));
  int64_t shared = 0;
  for (size_t i = 0; i < bill.lines.size(); ++i) {
    LineOut& o = bill.lines[i];
    if (grossSum > 0 && discount > 0) {
      // The last line takes whatever is left, so the shares add up to the discount exactly. With
      // gross 100 and 200 and a discount of 100, the shares are 33 and 67.
      o.discount = i + 1 == bill.lines.size() ? discount - shared : roundDiv(discount, o.gross, grossSum);
      o.discount = std::min(o.discount, discount - shared);
      shared += o.discount;
    }
    const int64_t net = o.gross - o.discount;
    const int64_t rate = in.composition ? 0 : hundredths(o.in.rate);
    const int64_t cess = in.composition ? 0 : hundredths(o.in.cess);
    // An inclusive price is taken back out of the tax. A net of 11800 at 18 % gives
    // 11800*10000/11800 = 10000 taxable.
    o.taxable = in.inclusive ? roundDiv(net, 10000, 10000 + rate + cess) : net;
    if (in.interState) {
      o.igst = roundDiv(o.taxable, rate, 10000);
    } else {
      // SGST copies CGST, so both halves stay equal when the rate is odd.
      o.cgst = roundDiv(o.taxable, rate, 20000);
      o.sgst = o.cgst;
    }
    o.cessAmount = roundDiv(o.taxable, cess, 10000);
    bill.taxable += o.taxable;
    bill.cgst += o.cgst;
    bill.sgst += o.sgst;
    bill.igst += o.igst;
    bill.cess += o.cessAmount;
    bill.untaxed += o.untaxed;
    bill.exact += o.value();
  }
  // Keys in hundredths sort the map ascending by rate, then by cess.
  std::map<std::pair<int64_t, int64_t>, RateRow> rows;
  for (const LineOut& o : bill.lines) {
    const auto key = std::make_pair(in.composition ? 0 : hundredths(o.in.rate), in.composition ? 0 : hundredths(o.in.cess));
    RateRow& r = rows[key];
    r.rate = static_cast<double>(key.first) / 100;
    r.cess = static_cast<double>(key.second) / 100;
    r.taxable += o.taxable;
    r.cgst += o.cgst;
    r.sgst += o.sgst;
    r.igst += o.igst;
    r.cessAmount += o.cessAmount;
  }
  for (auto& [k, r] : rows) bill.rates.push_back(r);
  // Halves go up for a bill, also below zero: floor(x + 0.5).
  const int64_t rem = ((bill.exact % 100) + 100) % 100;
  bill.total = bill.exact - rem + (rem >= 50 ? 100 : 0);
  bill.roundOff = bill.total - bill.exact;
  return bill;
}

double marginValue(double sellingPrice, double purchasePrice) {
  // The subtraction is done in paise, so the margin carries no floating-point drift.
  const int64_t margin = paiseOf(sellingPrice) - paiseOf(purchasePrice);
  return margin > 0 ? rupeesOf(margin) : 0;
}

}  // namespace motors::gst
