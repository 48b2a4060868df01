/*
 * Holds a local wall-clock time as a signed count of microseconds whose whole days count from
 * 1970-01-01, and converts between that count and calendar fields. Floor division keeps times
 * before 1970 on the right day. now() calls a clock set through setClock under a mutex, and
 * otherwise reads the system clock and maps it through the platform's local-time call. parseIso
 * reads basic and extended ISO text and turns zoned times into this machine's local time.
 * addMonths clamps the day to the length of the target month.
 */
#include "core/time/local_date_time.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <mutex>

#include "core/platform/system.h"

namespace motors {

namespace {

constexpr int64_t kMicrosPerSecond = 1000000;

// Rounds toward negative infinity: floorDiv(-1, 1000000) is -1 where plain division gives 0, so a
// microsecond before midnight stays on the earlier day.
int64_t floorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

// Guards the clock function, so setClock and now may run on different threads.
std::mutex& clockMutex() {
  static std::mutex m;
  return m;
}
// An empty function means now() falls back to the system clock.
std::function<LocalDateTime()>& clockFn() {
  static std::function<LocalDateTime()> f;
  return f;
}

// Years 0 to 9999 take four digits and others take a sign and six digits: -44 gives "-000044" and
// 12345 gives "+012345", the two year forms parseIso reads.
void appendYear(std::string& out, int y) {
  char buf[16];
  if (y >= 0 && y <= 9999)
    std::snprintf(buf, sizeof buf, "%04d", y);
  else
    std::snprintf(buf, sizeof buf, "%c%06d", y < 0 ? '-' : '+', y < 0 ? -y : y);
  out.append(buf);
}

}  // namespace

// Counts March as the first month, so the leap day falls at the end of a year and January and
// February belong to the year before. An era is 400 years of 146097 days. (1970,1,1) gives 0 and
// (1970,3,1) gives 59.
int64_t daysFromCivil(int64_t y, unsigned m, unsigned d) {
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

// Undoes daysFromCivil: finds the era, the year within it and the March-based day of year, then
// maps back to January-based months. One is added to the year for January and February. z = 0
// gives 1970-01-01.
void civilFromDays(int64_t z, int& y, int& m, int& d) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t yy = static_cast<int64_t>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  y = static_cast<int>(yy + (m <= 2));
}

// February follows the Gregorian leap rule, so 1900 has 28 days and 2000 has 29.
int daysInMonth(int year, int month) {
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month == 2) {
    bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return leap ? 29 : 28;
  }
  return kDays[(month - 1) % 12];
}

// Month 14 of 2023 becomes February 2024, and month 0 becomes December of the year before. Day,
// hour, minute, second and micro are added straight onto the count unchecked, so January 32 lands
// on February 1.
LocalDateTime LocalDateTime::fromParts(int year, int month, int day, int hour, int minute, int second,
                                       int micro) {
  // Normalise the month first, then let the day count run over.
  int64_t m0 = static_cast<int64_t>(month) - 1;
  int64_t y = year + floorDiv(m0, 12);
  int64_t m = m0 - floorDiv(m0, 12) * 12 + 1;
  int64_t days = daysFromCivil(y, static_cast<unsigned>(m), 1) + (day - 1);
  int64_t us = days * kMicrosPerDay + (static_cast<int64_t>(hour) * 3600 + minute * 60LL + second) * kMicrosPerSecond + micro;
  return fromMicros(us);
}

// micro passes through unchanged; only whole seconds go through the local-time conversion.
LocalDateTime LocalDateTime::fromUtcSeconds(int64_t secs, int micro) {
  std::tm tm{};
  platform::localTime(secs, tm);
  return fromParts(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, micro);
}

LocalDateTime LocalDateTime::now() {
  {
    // A clock set through setClock wins; the lock is released before the system clock is read.
    std::lock_guard lock(clockMutex());
    if (clockFn()) return clockFn()();
  }
  auto sinceEpoch = std::chrono::system_clock::now().time_since_epoch();
  int64_t us = std::chrono::duration_cast<std::chrono::microseconds>(sinceEpoch).count();
  // Splits the microseconds into whole seconds and a remainder that is never negative.
  return fromUtcSeconds(floorDiv(us, kMicrosPerSecond), static_cast<int>(us - floorDiv(us, kMicrosPerSecond) * kMicrosPerSecond));
}

void LocalDateTime::setClock(std::function<LocalDateTime()> clock) {
  std::lock_guard lock(clockMutex());
  clockFn() = std::move(clock);
}

int64_t LocalDateTime::dayNumber() const { return floorDiv(us_, kMicrosPerDay); }

int LocalDateTime::year() const { int y, m, d; civilFromDays(dayNumber(), y, m, d); return y; }
int LocalDateTime::month() const { int y, m, d; civilFromDays(dayNumber(), y, m, d); return m; }
int LocalDateTime::day() const { int y, m, d; civilFromDays(dayNumber(), y, m, d); return d; }

namespace {
// Stays within one day's microseconds even for times before 1970, because it subtracts the floored
// day.
int64_t microOfDay(int64_t us) { return us - floorDiv(us, LocalDateTime::kMicrosPerDay) * LocalDateTime::kMicrosPerDay; }
}  // namespace

int LocalDateTime::hour() const { return static_cast<int>(microOfDay(us_) / (3600 * kMicrosPerSecond)); }
int LocalDateTime::minute() const { return static_cast<int>(microOfDay(us_) / (60 * kMicrosPerSecond) % 60); }
int LocalDateTime::second() const { return static_cast<int>(microOfDay(us_) / kMicrosPerSecond % 60); }
int LocalDateTime::millisecond() const { return static_cast<int>(microOfDay(us_) / 1000 % 1000); }
int LocalDateTime::microsecond() const { return static_cast<int>(microOfDay(us_) % 1000); }

// Returns 1 for Monday through 7 for Sunday: day 0 gives (0 + 3) % 7 = 3, plus one is 4, Thursday.
int LocalDateTime::weekday() const {
  // 1970-01-01 was a Thursday.
  int64_t w = (dayNumber() + 3) % 7;
  // % gives a negative remainder for days before 1970.
  if (w < 0) w += 7;
  return static_cast<int>(w) + 1;
}

LocalDateTime LocalDateTime::startOfDay() const { return fromMicros(dayNumber() * kMicrosPerDay); }

std::string LocalDateTime::dateString() const {
  int y, m, d;
  civilFromDays(dayNumber(), y, m, d);
  std::string out;
  out.reserve(10);
  appendYear(out, y);
  char buf[8];
  std::snprintf(buf, sizeof buf, "-%02d-%02d", m, d);
  out.append(buf);
  return out;
}

// Milliseconds are always written. The last three microsecond digits follow only when not zero, so
// .123456 keeps six digits and .123000 shows three.
std::string LocalDateTime::isoString() const {
  std::string out = dateString();
  char buf[32];
  std::snprintf(buf, sizeof buf, "T%02d:%02d:%02d.%03d", hour(), minute(), second(), millisecond());
  out.append(buf);
  if (int u = microsecond()) {
    std::snprintf(buf, sizeof buf, "%03d", u);
    out.append(buf);
  }
  return out;
}

namespace {

// Reads exactly n digits at pos.
bool digits(std::string_view s, size_t& pos, size_t n, int& out) {
  if (pos + n > s.size()) return false;
  int v = 0;
  for (size_t i = 0; i < n; ++i) {
    char c = s[pos + i];
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  out = v;
  pos += n;
  return true;
}

}  // namespace

std::optional<LocalDateTime> parseIso(std::string_view s) {
  size_t p = 0;
  int sign = 1;
  int year = 0, month = 0, day = 0;
  if (p < s.size() && (s[p] == '+' || s[p] == '-')) {
    sign = s[p] == '-' ? -1 : 1;
    ++p;
    if (!digits(s, p, 6, year)) return std::nullopt;
  } else if (!digits(s, p, 4, year)) {
    return std::nullopt;
  }
  year *= sign;
  if (year < kMinYear || year > kMaxYear) return std::nullopt;
  // The hyphen after the month is required only when one followed the year.
  bool extended = p < s.size() && s[p] == '-';
  if (extended) ++p;
  if (!digits(s, p, 2, month)) return std::nullopt;
  if (extended) {
    if (p >= s.size() || s[p] != '-') return std::nullopt;
    ++p;
  }
  if (!digits(s, p, 2, day)) return std::nullopt;
  int hour = 0, minute = 0, second = 0, micro = 0;
  bool utc = false;
  int offsetMinutes = 0;
  if (p < s.size()) {
    // T, t or a space starts the time; minutes and seconds are optional, as are their colons.
    if (s[p] != 'T' && s[p] != 't' && s[p] != ' ') return std::nullopt;
    ++p;
    if (!digits(s, p, 2, hour)) return std::nullopt;
    if (p < s.size() && s[p] == ':') ++p;
    if (p < s.size() && s[p] >= '0' && s[p] <= '9') {
      if (!digits(s, p, 2, minute)) return std::nullopt;
      if (p < s.size() && s[p] == ':') ++p;
      if (p < s.size() && s[p] >= '0' && s[p] <= '9') {
        if (!digits(s, p, 2, second)) return std::nullopt;
        if (p < s.size() && (s[p] == '.' || s[p] == ',')) {
          ++p;
          size_t start = p;
          // Digits past the sixth are read but dropped: ".1234567" gives 123456 microseconds.
          int scale = 100000;
          while (p < s.size() && s[p] >= '0' && s[p] <= '9') {
            if (scale > 0) micro += (s[p] - '0') * scale;
            scale /= 10;
            ++p;
          }
          if (p == start) return std::nullopt;
        }
      }
    }
    if (p < s.size()) {
      while (p < s.size() && s[p] == ' ') ++p;
      if (p < s.size() && (s[p] == 'Z' || s[p] == 'z')) {
        utc = true;
        ++p;
      } else if (p < s.size() && (s[p] == '+' || s[p] == '-')) {
        int osign = s[p] == '-' ? -1 : 1;
        ++p;
        int oh = 0, om = 0;
        if (!digits(s, p, 2, oh)) return std::nullopt;
        if (p < s.size() && s[p] == ':') ++p;
        // Offset minutes may be left out only when the text ends after the hour.
        if (p < s.size()) {
          if (!digits(s, p, 2, om)) return std::nullopt;
        }
        utc = true;
        offsetMinutes = osign * (oh * 60 + om);
      }
      if (p != s.size()) return std::nullopt;
    }
  }
  // Hour 24 passes and fromParts carries it into the next day.
  if (hour > 24 || minute > 59 || second > 59) return std::nullopt;
  LocalDateTime wall = LocalDateTime::fromParts(year, month, day, hour, minute, second, micro);
  if (!utc) return wall;
  // A zoned time names an instant; shown as this machine's local time.
  int64_t us = wall.micros() - static_cast<int64_t>(offsetMinutes) * 60 * kMicrosPerSecond;
  int64_t secs = floorDiv(us, kMicrosPerSecond);
  return LocalDateTime::fromUtcSeconds(secs, static_cast<int>(us - secs * kMicrosPerSecond));
}

LocalDateTime addMonths(const LocalDateTime& d, int n) {
  int y, m, day;
  civilFromDays(d.dayNumber(), y, m, day);
  int64_t mm = static_cast<int64_t>(m - 1) + n;
  int ty = y + static_cast<int>(floorDiv(mm, 12));
  int tm = static_cast<int>(mm - floorDiv(mm, 12) * 12) + 1;
  int last = daysInMonth(ty, tm);
  // The day is clamped to the target month: January 31 plus one month gives February 28, or 29 in
  // a leap year.
  return LocalDateTime::fromParts(ty, tm, day < last ? day : last);
}

}  // namespace motors
