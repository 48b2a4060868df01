// Local dates and times: ISO text both ways, calendar arithmetic, the clock.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "core/platform/system.h"
#include "core/time/local_date_time.h"

namespace motors {
namespace {

using LDT = LocalDateTime;

// parseIso accepts a date alone or a date and time joined by 'T', 't' or a space, with seconds
// optional and a fraction after '.' or ','. The fraction is cut to microseconds, not rounded:
// ".1234567" gives 123456, while ".1" gives 100000. The compact form "20240305" is read as well.
TEST(LocalTimeIso, ReadsDatesAndDateTimes) {
  struct Case {
    const char* text;
    LDT expected;
  };
  const Case cases[] = {
      {"2024-03-05", LDT::fromParts(2024, 3, 5)},
      {"2024-03-05T10:15:00", LDT::fromParts(2024, 3, 5, 10, 15)},
      {"2024-03-05t10:15:00", LDT::fromParts(2024, 3, 5, 10, 15)},
      {"2024-03-05 10:15:00", LDT::fromParts(2024, 3, 5, 10, 15)},
      {"2024-03-05T10:15", LDT::fromParts(2024, 3, 5, 10, 15)},
      {"2024-03-05T10:15:07.1", LDT::fromParts(2024, 3, 5, 10, 15, 7, 100000)},
      {"2024-03-05T10:15:07.123", LDT::fromParts(2024, 3, 5, 10, 15, 7, 123000)},
      {"2024-03-05T10:15:07.123456", LDT::fromParts(2024, 3, 5, 10, 15, 7, 123456)},
      {"2024-03-05T10:15:07.1234567", LDT::fromParts(2024, 3, 5, 10, 15, 7, 123456)},
      {"2024-03-05T10:15:07,5", LDT::fromParts(2024, 3, 5, 10, 15, 7, 500000)},
      {"2024-03-05T23:59:59.999999", LDT::fromParts(2024, 3, 5, 23, 59, 59, 999999)},
      {"20240305", LDT::fromParts(2024, 3, 5)},
      {"2024-02-29", LDT::fromParts(2024, 2, 29)},
      {"0001-01-01", LDT::fromParts(1, 1, 1)},
  };
  // Streaming the input text names the failing case in the test output.
  for (const auto& c : cases) EXPECT_EQ(parseIso(c.text), c.expected) << c.text;
}

// Each of these must give nullopt. They cover partial dates, unpadded fields, other separators,
// trailing space or text, an hour of 25, a minute of 60, a second of 61, a dot with no digits, and
// an offset of "+5" with a one-digit hour.
TEST(LocalTimeIso, GarbageReadsAsAbsent) {
  const char* bad[] = {"",           "abc",          "2024",        "2024-03",           "2024-3-5",
                       "05/03/2024", "2024/03/05",   "2024-03-05T", "2024-03-05T1",      "2024-03-05Tab",
                       "2024-03-05 ", "2024-03-05x", "2024-03-05T10:15:00 junk", "2024-03-05T25:00:00",
                       "2024-03-05T10:60:00", "2024-03-05T10:15:61", "2024-03-05T10:15:00.", "2024-03-05T10:15:00+5"};
  for (const char* t : bad) EXPECT_EQ(parseIso(t), std::nullopt) << '"' << t << '"';
}

// An offset is first applied to reach UTC, and the result is then turned into this machine's local
// time. So the expectation is built with fromUtcSeconds, and the test holds in any zone. For
// example, 15:45+05:30 minus 5:30 is 10:15Z, and 05:15-05:00 plus 5:00 is also 10:15Z.
TEST(LocalTimeIso, ZonedTimesBecomeThisMachinesLocalTime) {
  // 2024-03-05T10:15:00Z is 1709633700 seconds after the epoch.
  const LDT local = LDT::fromUtcSeconds(1709633700);
  EXPECT_EQ(parseIso("2024-03-05T10:15:00Z"), local);
  EXPECT_EQ(parseIso("2024-03-05T10:15:00z"), local);
  EXPECT_EQ(parseIso("2024-03-05T15:45:00+05:30"), local);
  EXPECT_EQ(parseIso("2024-03-05T15:45:00+0530"), local);
  EXPECT_EQ(parseIso("2024-03-05T05:15:00-05:00"), local);
  // The fraction survives the conversion: ".250" adds 250000 microseconds.
  EXPECT_EQ(parseIso("2024-03-05T10:15:00.250Z"), local.addMicros(250000));
}

// The POSIX rule "IST-5:30" puts local time five and a half hours ahead of UTC. So 10:15Z reads as
// 15:45, and 20:00Z on 31 December reads as 01:30 on 1 January of the next year. Plain EXPECTs are
// used so that the restore at the end still runs after a failure.
TEST(LocalTimeIso, ZonedTimeInAFixedZone) {
  const std::string saved = platform::envVar("TZ").value_or("");
  platform::setEnvVar("TZ", "IST-5:30");
  // tzset makes the C library reread TZ; without it, the old zone would still apply.
  tzset();
  EXPECT_EQ(parseIso("2024-03-05T10:15:00Z"), LDT::fromParts(2024, 3, 5, 15, 45));
  EXPECT_EQ(parseIso("2024-12-31T20:00:00Z"), LDT::fromParts(2025, 1, 1, 1, 30));
  platform::setEnvVar("TZ", saved);
  tzset();
}

// isoString always writes three fraction digits, and six only when the microseconds below the
// millisecond are nonzero. Thus 123000 gives ".123", while 5 gives ".000005". Year 999 is padded
// to "0999". Each written string must parse back to the same value.
TEST(LocalTimeIso, WritesDateTimeWithMillisAndMicrosOnlyWhenSet) {
  struct Case {
    LDT t;
    const char* iso;
    const char* date;
  };
  const Case cases[] = {
      {LDT::fromParts(2024, 3, 5, 10, 15), "2024-03-05T10:15:00.000", "2024-03-05"},
      {LDT::fromParts(2024, 3, 5, 0, 0, 0, 123000), "2024-03-05T00:00:00.123", "2024-03-05"},
      {LDT::fromParts(2024, 3, 5, 23, 59, 59, 123456), "2024-03-05T23:59:59.123456", "2024-03-05"},
      {LDT::fromParts(2024, 3, 5, 1, 2, 3, 5), "2024-03-05T01:02:03.000005", "2024-03-05"},
      {LDT::fromParts(999, 1, 2), "0999-01-02T00:00:00.000", "0999-01-02"},
      {LDT::fromParts(1969, 12, 31, 23, 59, 59, 999999), "1969-12-31T23:59:59.999999", "1969-12-31"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.t.isoString(), c.iso);
    EXPECT_EQ(c.t.dateString(), c.date);
    EXPECT_EQ(parseIso(c.t.isoString()), c.t) << c.iso;
  }
}

TEST(LocalTime, PartsAndNormalisation) {
  LDT t = LDT::fromParts(2025, 1, 31, 10, 5, 7, 123456);
  EXPECT_EQ(t.year(), 2025);
  EXPECT_EQ(t.month(), 1);
  EXPECT_EQ(t.day(), 31);
  EXPECT_EQ(t.hour(), 10);
  EXPECT_EQ(t.minute(), 5);
  EXPECT_EQ(t.second(), 7);
  // fromParts' 123456 microseconds split into a millisecond part of 123 and a microsecond part of
  // 456.
  EXPECT_EQ(t.millisecond(), 123);
  EXPECT_EQ(t.microsecond(), 456);
  // Weekdays run from Monday as 1 to Sunday as 7. So 1970-01-01 is 4 (a Thursday), and 1969-12-28
  // is 7 (a Sunday).
  EXPECT_EQ(t.weekday(), 5);  // a Friday
  EXPECT_EQ(LDT::fromParts(1970, 1, 1).weekday(), 4);
  EXPECT_EQ(LDT::fromParts(1969, 12, 28).weekday(), 7);

  // Out-of-range fields roll over. Month 13 becomes January of the next year, and month 0 becomes
  // the previous December. Day 0 becomes the last day of the previous month (29 February in leap
  // 2024). The date 2025-02-29 becomes 1 March, and hour 24 becomes the next midnight.
  EXPECT_EQ(LDT::fromParts(2024, 13, 1), LDT::fromParts(2025, 1, 1));
  EXPECT_EQ(LDT::fromParts(2024, 0, 1), LDT::fromParts(2023, 12, 1));
  EXPECT_EQ(LDT::fromParts(2024, 3, 0), LDT::fromParts(2024, 2, 29));
  EXPECT_EQ(LDT::fromParts(2025, 2, 29), LDT::fromParts(2025, 3, 1));
  EXPECT_EQ(LDT::fromParts(2024, 1, 1, 24), LDT::fromParts(2024, 1, 2));

  // Before the epoch the day still starts at midnight.
  LDT before = LDT::fromParts(1969, 12, 31, 18, 30);
  // dayNumber counts days from 1970-01-01 and rounds down. So 18:30 on the day before the epoch is
  // day -1, not day 0.
  EXPECT_EQ(before.dayNumber(), -1);
  EXPECT_EQ(before.startOfDay(), LDT::fromParts(1969, 12, 31));
  EXPECT_EQ(before.hour(), 18);
}

TEST(LocalTime, DayArithmeticRollsOverMonthsAndYears) {
  struct Case {
    LDT from;
    int days;
    LDT expected;
  };
  const Case cases[] = {
      {LDT::fromParts(2025, 1, 3), -25, LDT::fromParts(2024, 12, 9)},
      {LDT::fromParts(2024, 3, 1), -1, LDT::fromParts(2024, 2, 29)},
      {LDT::fromParts(2023, 3, 1), -1, LDT::fromParts(2023, 2, 28)},
      {LDT::fromParts(2024, 12, 31), 1, LDT::fromParts(2025, 1, 1)},
      {LDT::fromParts(2025, 1, 3), -175, LDT::fromParts(2024, 7, 12)},
  };
  // Example: 2025-01-03 minus 3 days is 2024-12-31, and 22 more days back gives 2024-12-09.
  for (const auto& c : cases) EXPECT_EQ(c.from.addDays(c.days), c.expected) << c.expected.dateString();
  EXPECT_EQ(LDT::fromParts(2025, 1, 31, 10).startOfDay(), LDT::fromParts(2025, 1, 31));
  // The span from 2024-01-31 to 2025-01-31 includes 29 February 2024, which gives 366 days.
  EXPECT_EQ(LDT::fromParts(2025, 1, 31).dayNumber() - LDT::fromParts(2024, 1, 31).dayNumber(), 366);
  // Ordering counts down to the single microsecond.
  EXPECT_LT(LDT::fromParts(2025, 1, 31), LDT::fromParts(2025, 1, 31, 0, 0, 0, 1));
}

TEST(LocalTime, DaysInMonth) {
  EXPECT_EQ(daysInMonth(2024, 2), 29);
  EXPECT_EQ(daysInMonth(2025, 2), 28);
  // A century year is a leap year only when it divides by 400: 2000 has 29 days in February, while
  // 2100 has 28.
  EXPECT_EQ(daysInMonth(2000, 2), 29);
  EXPECT_EQ(daysInMonth(2100, 2), 28);
  EXPECT_EQ(daysInMonth(2025, 4), 30);
  EXPECT_EQ(daysInMonth(2025, 12), 31);
}

// addMonths keeps the day when the target month has it, and otherwise uses that month's last day.
// It always returns midnight. So 2025-10-31 plus 4 months is 2026-02-28, and 2024-07-12 plus 30
// months (two years and six) is 2027-01-12.
TEST(LocalTime, AddMonthsClampsTheDayAndGivesMidnight) {
  struct Case {
    LDT from;
    int months;
    LDT expected;
  };
  const Case cases[] = {
      {LDT::fromParts(2025, 1, 31), 1, LDT::fromParts(2025, 2, 28)},
      {LDT::fromParts(2024, 1, 31), 1, LDT::fromParts(2024, 2, 29)},
      {LDT::fromParts(2025, 8, 15), 6, LDT::fromParts(2026, 2, 15)},
      {LDT::fromParts(2025, 10, 31), 4, LDT::fromParts(2026, 2, 28)},
      {LDT::fromParts(2024, 11, 30), 3, LDT::fromParts(2025, 2, 28)},
      {LDT::fromParts(2025, 3, 31), 1, LDT::fromParts(2025, 4, 30)},
      {LDT::fromParts(2024, 2, 29), 12, LDT::fromParts(2025, 2, 28)},
      {LDT::fromParts(2024, 12, 26), 6, LDT::fromParts(2025, 6, 26)},
      {LDT::fromParts(2024, 12, 15), 1, LDT::fromParts(2025, 1, 15)},
      {LDT::fromParts(2024, 7, 12), 30, LDT::fromParts(2027, 1, 12)},
      {LDT::fromParts(2025, 5, 20), 0, LDT::fromParts(2025, 5, 20)},
      {LDT::fromParts(2025, 1, 31, 17, 45, 10, 5), 1, LDT::fromParts(2025, 2, 28)},
  };
  // The message also prints the result that was actually returned.
  for (const auto& c : cases)
    EXPECT_EQ(addMonths(c.from, c.months), c.expected)
        << c.from.isoString() << " + " << c.months << " gave " << addMonths(c.from, c.months).isoString();
}

class LocalClock : public ::testing::Test {
 protected:
  // Resetting to an empty clock after every test keeps an injected clock from leaking into later
  // tests, even when an ASSERT ends a test early.
  void TearDown() override { LDT::setClock({}); }
};

TEST_F(LocalClock, NowFollowsTheClockAndFallsBackToTheSystemClock) {
  // While a clock function is set, now() returns exactly its value.
  LDT::setClock([] { return LDT::fromParts(2025, 1, 31, 10, 0); });
  EXPECT_EQ(LDT::now(), LDT::fromParts(2025, 1, 31, 10, 0));
  LDT::setClock({});
  // The system clock gives this machine's local wall-clock time.
  std::time_t t = std::time(nullptr);
  // localtime returns a pointer to shared static storage, so the struct is copied at once.
  const std::tm tm = *std::localtime(&t);  // the C library's own answer, on any system
  // tm_year counts from 1900, and tm_mon counts from 0.
  LDT expected = LDT::fromParts(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
  // expected is read first and has whole seconds, so now() can only be equal or later. The 5 s
  // bound leaves room for a slow machine.
  int64_t diff = LDT::now().micros() - expected.micros();
  EXPECT_GE(diff, 0);
  EXPECT_LT(diff, 5 * 1000000);
}

}  // namespace
}  // namespace motors
