#pragma once

#include <compare>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace motors {

// A local (wall-clock) date and time with microseconds, without a zone.
// Held as microseconds since 1970-01-01 00:00 on the same wall clock, so
// calendar arithmetic never meets daylight-saving gaps.
class LocalDateTime {
 public:
  LocalDateTime() = default;
  // Fields are normalised: month 13 is January of the next year, day 0 the
  // last day of the previous month, and so on.
  static LocalDateTime fromParts(int year, int month, int day, int hour = 0, int minute = 0,
                                 int second = 0, int micro = 0);
  static LocalDateTime fromMicros(int64_t micros) { LocalDateTime t; t.us_ = micros; return t; }

  // The current local time, from the clock set by setClock (the system clock
  // unless a test replaced it).
  static LocalDateTime now();
  // Replaces the clock behind now(); an empty function restores the system clock.
  static void setClock(std::function<LocalDateTime()> clock);
  // The local wall-clock time of a UTC instant given in seconds since the epoch.
  static LocalDateTime fromUtcSeconds(int64_t secs, int micro = 0);

  int year() const;
  int month() const;
  int day() const;
  int hour() const;
  int minute() const;
  int second() const;
  int millisecond() const;
  int microsecond() const;  // 0..999 beyond the milliseconds
  int weekday() const;      // 1 = Monday .. 7 = Sunday

  int64_t micros() const { return us_; }
  // Whole days since 1970-01-01 of the date part.
  int64_t dayNumber() const;

  // The same day at 00:00:00.000.
  LocalDateTime startOfDay() const;
  LocalDateTime addDays(int64_t n) const { return fromMicros(us_ + n * kMicrosPerDay); }
  LocalDateTime addMicros(int64_t n) const { return fromMicros(us_ + n); }

  // "2024-03-05"
  std::string dateString() const;
  // "2024-03-05T10:15:00.000", with three more digits when microseconds are set.
  std::string isoString() const;

  auto operator<=>(const LocalDateTime&) const = default;

  static constexpr int64_t kMicrosPerDay = 86400LL * 1000000LL;

 private:
  int64_t us_ = 0;
};

using OptDate = std::optional<LocalDateTime>;

// The years a date may have. The microsecond count holds about 292,000 years
// either side of 1970; these bounds keep well inside it, so that calendar
// arithmetic on a date that was read can never overflow.
inline constexpr int kMinYear = -200000;
inline constexpr int kMaxYear = 200000;

// Reads an ISO-8601 date or date-time ("2024-03-05", "2024-03-05T10:15:00",
// "2024-03-05 10:15:00.123456", with an optional Z or +05:30 zone which is
// turned into local time). A date alone is local midnight. Absent when the
// text does not parse or its year is outside kMinYear..kMaxYear.
std::optional<LocalDateTime> parseIso(std::string_view text);

// Days in a month of a year (Gregorian).
int daysInMonth(int year, int month);
// Days since 1970-01-01 of a civil date, and back.
int64_t daysFromCivil(int64_t y, unsigned m, unsigned d);
void civilFromDays(int64_t z, int& y, int& m, int& d);

// Calendar months added to a date: the day is clamped to the target month's
// last day and the result is local midnight (31 Jan + 1 month = 28/29 Feb).
LocalDateTime addMonths(const LocalDateTime& d, int n);

}  // namespace motors
