#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/time/local_date_time.h"

namespace motors {

class MotorStore;

// The days an export covers, both ends included; an absent end is open.
struct CsvRange {
  OptDate from;
  OptDate to;
  bool contains(const OptDate& day) const;
};

// One file of the accountant's export: its name and its whole text.
struct CsvFile {
  std::string name;
  std::string text;
};

// The accountant's files for the range: sales (with what was paid against each),
// payments, job bills, expenses and purchase orders dated in the range, and the
// parts stock as it stands. Each text is UTF-8 with a byte order mark (so
// spreadsheet programs read the Indian scripts), comma separated with CR LF line
// ends and fields quoted as RFC 4180 says. Dates are written yyyy-mm-dd and
// amounts as plain numbers, so that spreadsheets can sum them.
std::vector<CsvFile> csvExport(const MotorStore& store, const CsvRange& range);

// Writes the files into dir (made when missing), each through a temporary file
// renamed into place. False with a message when one cannot be written; files
// written before it stay.
bool writeCsvFiles(const std::vector<CsvFile>& files, const std::string& dir, std::string* error);

// One field as a CSV line holds it. A text that a spreadsheet would take for a
// formula (starting with =, +, -, @, tab or carriage return) is led by an
// apostrophe: names and notes come from customers and the website.
std::string csvField(std::string_view text);
std::string csvNumber(double value);

}  // namespace motors
