#pragma once

// Tax on a bill, worked in whole paise: each line's taxable value and each
// tax head rounded to the paisa, the bill's total rounded to the rupee with
// the round-off shown. Same state: CGST and SGST at half the rate each;
// another state: IGST at the whole rate.

#include <cstdint>
#include <string>
#include <vector>

namespace motors::gst {

struct LineIn {
  std::string description;
  std::string hsn;
  double qty = 1;
  double unitPrice = 0;  // as entered: with or without the tax, by the bill's setting
  double rate = 0;       // GST percent
  double cess = 0;       // cess percent, on the same taxable value
  // Part of the line's value outside the tax: the purchase price inside a
  // used vehicle's price taxed on the margin. Added to the value as it is.
  double untaxed = 0;
  bool service = false;  // SAC rather than HSN
};

struct LineOut {
  LineIn in;
  int64_t gross = 0;     // qty x price, in paise, before the discount
  int64_t discount = 0;  // the bill's discount share, taken before tax
  int64_t taxable = 0;
  int64_t cgst = 0, sgst = 0, igst = 0, cessAmount = 0;
  int64_t untaxed = 0;
  int64_t tax() const { return cgst + sgst + igst + cessAmount; }
  // What the line adds to the bill.
  int64_t value() const { return untaxed + taxable + tax(); }
};

// One row of the bill's tax summary: every line of one rate added up.
struct RateRow {
  double rate = 0;
  double cess = 0;
  int64_t taxable = 0, cgst = 0, sgst = 0, igst = 0, cessAmount = 0;
};

struct BillIn {
  std::vector<LineIn> lines;
  double discount = 0;  // off the whole bill, shared over the lines by value, before tax
  bool inclusive = false;
  bool interState = false;
  bool composition = false;  // a bill of supply: no tax on it
};

struct Bill {
  std::vector<LineOut> lines;
  std::vector<RateRow> rates;  // by rate then cess, ascending
  int64_t taxable = 0, cgst = 0, sgst = 0, igst = 0, cess = 0, untaxed = 0;
  int64_t exact = 0;      // the sum of the lines' values, to the paisa
  int64_t total = 0;      // rounded to the rupee, halves up
  int64_t roundOff = 0;   // total - exact, -50..+49 paise
  int64_t tax() const { return cgst + sgst + igst + cess; }
};

// Paise of rupees, halves away from zero (0 for amounts paise cannot hold).
int64_t paiseOf(double rupees);
// a * num / den rounded to the nearest integer, halves away from zero.
int64_t roundDiv(int64_t a, int64_t num, int64_t den);

Bill computeBill(const BillIn& in);

// The value a used vehicle is taxed on under the margin scheme: the selling
// price less the purchase price, nothing when that is negative.
double marginValue(double sellingPrice, double purchasePrice);

}  // namespace motors::gst
