/*
 * Builds invoice numbers of the form prefix, financial year, slash, padded sequence, and reads the
 * sequence back out of such a number.
 */
#include "core/gst/series.h"

#include <cstdio>

namespace motors::gst {

std::string financialYear(const LocalDateTime& day) {
  // Months from April on start the year. A day in February 2027 gives a start of 2026 and prints
  // "2026-27".
  const int start = day.month() >= 4 ? day.year() : day.year() - 1;
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d-%02d", start, (start + 1) % 100);
  return buf;
}

std::string invoiceNumber(std::string_view prefix, std::string_view year, int64_t n) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04lld", static_cast<long long>(n));
  std::string out(prefix);
  out += year;
  out += '/';
  out += buf;
  return out;
}

std::optional<int64_t> invoiceSeq(std::string_view number, std::string_view prefix, std::string_view year) {
  const size_t head = prefix.size() + year.size() + 1;
  if (number.size() <= head || number.substr(0, prefix.size()) != prefix ||
      number.substr(prefix.size(), year.size()) != year || number[head - 1] != '/')
    return std::nullopt;
  int64_t n = 0;
  for (char c : number.substr(head)) {
    // The cap keeps n * 10 far from overflow. Any non-digit in the tail also yields no number.
    if (c < '0' || c > '9' || n > 100000000) return std::nullopt;
    n = n * 10 + (c - '0');
  }
  return n;
}

}  // namespace motors::gst
