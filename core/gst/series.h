#pragma once

// The invoice series: one per financial year (April to March), numbered
// without gaps, "2026-27/0001", with the device's prefix in front.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/time/local_date_time.h"

namespace motors::gst {

// "2026-27" for any day from 1 April 2026 to 31 March 2027.
std::string financialYear(const LocalDateTime& day);
// prefix + year + "/" + the number padded to four digits.
std::string invoiceNumber(std::string_view prefix, std::string_view year, int64_t n);
// The number of an invoice of this prefix and year; none for any other text.
std::optional<int64_t> invoiceSeq(std::string_view number, std::string_view prefix, std::string_view year);

}  // namespace motors::gst
