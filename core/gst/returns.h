#pragma once

// The month's GST figures in the shape of the returns: GSTR-1's B2B
// invoices, B2C totals by state and rate, HSN summary and documents issued,
// and GSTR-3B's output tax, input credit and what is left to pay.

#include <cstdint>
#include <string>
#include <vector>

#include "core/export/csv_export.h"
#include "core/gst/invoices.h"

namespace motors {

class MotorStore;

namespace gst {

// Taxable value and each head, in paise.
struct Heads {
  int64_t taxable = 0, igst = 0, cgst = 0, sgst = 0, cess = 0;
  int64_t tax() const { return igst + cgst + sgst + cess; }
  Heads& operator+=(const Heads& o);
};

struct RateTotals {
  double rate = 0;
  Heads heads;
};

struct B2csRow {
  std::string placeOfSupply;  // state code
  double rate = 0;
  int64_t taxable = 0, cess = 0;
};

struct HsnRow {
  std::string hsn, description, uqc;
  double qty = 0;
  double rate = 0;
  int64_t value = 0;  // taxable value plus tax
  Heads heads;
};

struct MarginRow {
  std::string number, vehicle;
  double sellingPrice = 0, purchasePrice = 0;
  int64_t margin = 0, tax = 0;
};

struct DocRow {
  std::string from, to;
  int64_t total = 0, cancelled = 0;
};

struct MonthFigures {
  int year = 0, month = 0;
  bool active = false;       // the shop has a GSTIN
  bool composition = false;
  std::vector<Invoice> invoices;  // the month's, not cancelled, in number order
  std::vector<RateTotals> outputByRate;
  std::vector<B2csRow> b2cs;
  std::vector<HsnRow> hsn;
  std::vector<MarginRow> margins;
  std::vector<DocRow> docs;
  int64_t turnover = 0;  // the invoices' totals
  Heads output;          // taxable supplies (rate above 0)
  int64_t nilRated = 0;  // taxable value at 0 %
  Heads input;           // from received orders of vendors with a GSTIN
  Heads payable;         // output less input credit, set off as the rules order; never below 0
  Heads carried;         // input credit left over for next month
};

MonthFigures monthFigures(const MotorStore& store, int year, int month);

// GSTR-1 files b2b.csv, b2cs.csv, hsn.csv, docs.csv with the return tool's
// headers, and gstr3b.csv.
std::vector<CsvFile> returnCsvFiles(const MonthFigures& f);
// The same figures as plain text for the command line.
std::string monthSummaryText(const MonthFigures& f);
// "05-Apr-2026", as the return tool writes dates.
std::string toolDate(const OptDate& d);

}  // namespace gst
}  // namespace motors
