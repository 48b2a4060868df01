/*
 * Pins the exact strings the format helpers produce for money, plain numbers, dates, typed input
 * and capitalised words, each through a table of inputs and expected outputs. Money and plain
 * numbers use Indian grouping: the last three digits form one group and every group to their left
 * has two digits. Non-finite values must come back as readable marks, and bad typed input must
 * read as zero, so neither can crash a screen or reach a record.
 */
#include <cmath>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "core/format/format.h"

namespace motors {
namespace {

// One input and the exact text expected for it; shared by the money, short-money and plain-number
// tables.
struct NumCase {
  double in;
  const char* out;
};

// Whole rupees with Indian grouping, for example 1234567 splits as 567, then 34, then 12, giving
// ₹12,34,567; the minus goes before the rupee sign.
TEST(FormatMoney, IndianGroupingWholeRupees) {
  const NumCase cases[] = {
      {565000, "₹5,65,000"},
      {0, "₹0"},
      {-1500, "-₹1,500"},
      {99.6, "₹100"},
      {999, "₹999"},
      {1000, "₹1,000"},
      {99999, "₹99,999"},
      {100000, "₹1,00,000"},
      {1234567, "₹12,34,567"},
      {123456789, "₹12,34,56,789"},
      {1234567890123.0, "₹12,34,56,78,90,123"},
      // Halves go away from zero, on either side.
      {0.5, "₹1"},
      {2.5, "₹3"},
      {-2.5, "-₹3"},
      {999.5, "₹1,000"},
      {0.49, "₹0"},
      // A negative amount that rounds to nothing has no minus.
      {-0.4, "₹0"},
      {-0.0, "₹0"},
  };
  for (const auto& c : cases) EXPECT_EQ(money(c.in), c.out) << c.in;
}

// Only a run of plain digits is grouped; leading zeros are kept and grouped like other digits
// ("0045" becomes "0,045"), and text that already has a comma or a dot comes back unchanged.
TEST(FormatGroupIndianDigits, DigitsGroupedAnythingElseLeftAlone) {
  const std::pair<const char*, const char*> cases[] = {
      {"", ""},           {"7", "7"},           {"450", "450"},       {"4500", "4,500"},
      {"450000", "4,50,000"}, {"12345678", "1,23,45,678"}, {"0045", "0,045"}, {"4,500", "4,500"},
      {"12.5", "12.5"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(groupIndianDigits(in), out) << in;
}

// 1e22 is above the largest 64-bit integer (about 9.2e18), so every digit must still appear; for
// -1e300 only the opening groups and the length are checked.
TEST(FormatMoney, HugeAmountsKeepEveryDigit) {
  // Beyond any 64-bit integer; must not wrap or crash.
  EXPECT_EQ(money(1e22), "₹10,00,00,00,00,00,00,00,00,00,000");
  std::string s = money(-1e300);
  EXPECT_EQ(s.rfind("-₹10,00,", 0), 0u);
  EXPECT_GT(s.size(), 300u);
}

// The unit is picked from the unrounded value: 9999999 is below one crore, so it stays in lakhs
// and 99.99999 rounds to "100.00 L" rather than becoming "1.00 Cr". Crores and lakhs take two
// decimals, thousands one, and anything below 1000 is a whole number, so 999.6 gives "₹1000" with
// no K.
TEST(FormatMoneyShort, UnitChosenBeforeRounding) {
  const NumCase cases[] = {
      {15000000, "₹1.50 Cr"},
      {10000000, "₹1.00 Cr"},
      {250000, "₹2.50 L"},
      {100000, "₹1.00 L"},
      {9999999, "₹100.00 L"},
      {99999, "₹100.0 K"},
      {1500, "₹1.5 K"},
      {1000, "₹1.0 K"},
      {999, "₹999"},
      {999.6, "₹1000"},
      {-2500, "-₹2.5 K"},
      {-15000000, "-₹1.50 Cr"},
      {0, "₹0"},
      {12.4, "₹12"},
      // Exact halves round up; 1.005 Cr is really a hair below the half.
      {1250, "₹1.3 K"},
      {2250, "₹2.3 K"},
      {123456789012.0, "₹12345.68 Cr"},
      {-0.3, "₹0"},
  };
  for (const auto& c : cases) EXPECT_EQ(moneyShort(c.in), c.out) << c.in;
}

// Up to three decimals with trailing zeros dropped, so 0.1 + 0.2 prints as 0.3 and 999.9996 rounds
// up to 1,000.
TEST(FormatNum0, GroupingAndUpToThreeDecimals) {
  const NumCase cases[] = {
      {565000, "5,65,000"},
      {2.5, "2.5"},
      {1234.5, "1,234.5"},
      {0, "0"},
      {5000, "5,000"},
      {1.2346, "1.235"},
      {1.2345, "1.234"},  // stored a hair below the half
      {0.0625, "0.063"},  // an exact half goes up
      {1.0004, "1"},
      {0.1 + 0.2, "0.3"},
      {-1234567.125, "-12,34,567.125"},
      {-0.0001, "0"},
      {999.9996, "1,000"},
  };
  for (const auto& c : cases) EXPECT_EQ(num0(c.in), c.out) << c.in;
}

// NaN gets neither a sign nor a rupee mark; infinities keep their sign and the rupee mark where
// money is asked for.
TEST(FormatNonFinite, NeverCrashes) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  EXPECT_EQ(money(nan), "NaN");
  EXPECT_EQ(money(-inf), "-₹∞");
  EXPECT_EQ(moneyShort(inf), "₹∞");
  EXPECT_EQ(num0(nan), "NaN");
  EXPECT_EQ(num0(-inf), "-∞");
}

// No date shows as an em dash, the time of day is ignored, and the year is padded to four digits
// (987 prints as 0987).
TEST(FormatDateShort, DayMonthYear) {
  EXPECT_EQ(dateShort(std::nullopt), "—");
  EXPECT_EQ(dateShort(LocalDateTime::fromParts(2024, 3, 5)), "5 Mar 2024");
  EXPECT_EQ(dateShort(LocalDateTime::fromParts(2024, 12, 31, 23, 59, 59)), "31 Dec 2024");
  const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  for (int m = 1; m <= 12; ++m)
    EXPECT_EQ(dateShort(LocalDateTime::fromParts(2025, m, 10)), std::string("10 ") + months[m - 1] + " 2025");
  EXPECT_EQ(dateShort(LocalDateTime::fromParts(987, 1, 2)), "2 Jan 0987");
}

// Surrounding whitespace is trimmed, commas are removed, and a sign, a leading dot or an exponent
// is accepted; anything else in the text (letters, an inner space, a currency sign) gives 0, as
// does any result that would be NaN or infinite.
TEST(FormatParseNum, ReadsWhatTheUserTyped) {
  struct Case {
    const char* in;
    double out;
  } cases[] = {
      {"  5,65,000  ", 565000},
      {"565000", 565000},
      {"1,234.50", 1234.5},
      {"\t-12.5\n", -12.5},
      {"+7", 7},
      {".5", 0.5},
      {"1e3", 1000},
      {"abc", 0},
      {"", 0},
      {"   ", 0},
      {",", 0},
      {"12abc", 0},
      {"5 000", 0},
      {"₹500", 0},
      // No amount may become not-a-number or infinite.
      {"NaN", 0},
      {"inf", 0},
      {"Infinity", 0},
      {"1e999", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(parseNum(c.in), c.out) << '"' << c.in << '"';
}

// Only an ASCII first letter is upper-cased; the rest of the word is left as typed, and a
// multi-byte first character is left whole.
TEST(FormatCapWord, FirstLetterOnly) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"used", "Used"}, {"", ""}, {"in_progress", "In_progress"}, {"Sold", "Sold"},
      {"a", "A"},       {"3 days", "3 days"}, {"éclair", "éclair"},  // multi-byte first characters stay whole
      {"cNG", "CNG"},
  };
  for (const auto& c : cases) EXPECT_EQ(capWord(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace motors
