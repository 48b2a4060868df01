/*
 * Parses and formats the records' "YYYY-MM-DD" dates with std::chrono calendar types, and reads
 * the local clock through localtime_r. parseYmd is the shared gate: isoDatePart and addMonthsIso
 * accept only the texts it accepts. format writes each of their results in the same zero-padded
 * shape, and any time part is dropped.
 */
#include "host_dates.h"

#include <chrono>
#include <cstdio>
#include <ctime>

namespace webhost {
namespace {

std::optional<std::chrono::year_month_day> parseYmd(std::string_view text) {
  // Only the first ten characters are read as a date. A time after 'T' or a space is allowed but
  // not examined.
  if (text.size() < 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
  if (text.size() > 10 && text[10] != 'T' && text[10] != ' ') return std::nullopt;
  int parts[3] = {0, 0, 0};
  const std::size_t starts[3] = {0, 5, 8};
  const std::size_t lens[3] = {4, 2, 2};
  for (int p = 0; p < 3; ++p) {
    for (std::size_t i = 0; i < lens[p]; ++i) {
      char c = text[starts[p] + i];
      if (c < '0' || c > '9') return std::nullopt;
      parts[p] = parts[p] * 10 + (c - '0');
    }
  }
  std::chrono::year_month_day ymd{std::chrono::year{parts[0]},
                                  std::chrono::month{static_cast<unsigned>(parts[1])},
                                  std::chrono::day{static_cast<unsigned>(parts[2])}};
  // ok() rejects dates that do not exist, such as "2023-02-29" or month 13.
  if (!ymd.ok()) return std::nullopt;
  return ymd;
}

std::string format(const std::chrono::year_month_day& ymd) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04d-%02u-%02u", static_cast<int>(ymd.year()),
                static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()));
  return buf;
}

std::tm localNow() {
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  // localtime_r fills the caller's own tm, so concurrent requests share no static buffer.
  localtime_r(&t, &tm);
  return tm;
}

}  // namespace

std::optional<std::string> isoDatePart(std::string_view text) {
  auto ymd = parseYmd(text);
  if (!ymd) return std::nullopt;
  return format(*ymd);
}

std::string todayIso() {
  std::tm tm = localNow();
  char buf[16];
  std::strftime(buf, sizeof buf, "%Y-%m-%d", &tm);
  return buf;
}

std::string nowIsoLocal() {
  std::tm tm = localNow();
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%S", &tm);
  return buf;
}

std::int64_t unixNow() {
  return std::chrono::duration_cast<std::chrono::seconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

std::string addMonthsIso(std::string_view isoDate, int months) {
  auto ymd = parseYmd(isoDate);
  // An unparseable date comes back unchanged instead of failing.
  if (!ymd) return std::string(isoDate);
  auto target = std::chrono::year_month{ymd->year(), ymd->month()} + std::chrono::months{months};
  auto last = std::chrono::year_month_day_last{target.year(), std::chrono::month_day_last{target.month()}};
  // The day is clamped to the target month. "2024-01-31" plus one month targets February 2024,
  // whose last day is 29, giving "2024-02-29". A negative count steps back the same way.
  auto day = ymd->day() < last.day() ? ymd->day() : last.day();
  return format(std::chrono::year_month_day{target.year(), target.month(), day});
}

}  // namespace webhost
