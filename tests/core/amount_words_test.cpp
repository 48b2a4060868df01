/*
 * Checks amountInWords, which spells a rupee amount in thousands, lakhs and crores with a closing
 * "Only", rounds to the paisa and names any paise after "and", puts "Minus" before a negative
 * amount, and gives an empty string for input it will not spell.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/format/amount_words.h"

namespace motors {
namespace {

struct WordsCase {
  double amount;
  const char* words;
};

TEST(AmountInWords, WritesRupeesInLakhsAndCrores) {
  // The sign follows the rounded value: -0.001 rounds to zero and is written without Minus, while
  // 0.999 rounds up to exactly one rupee with no paise.
  const WordsCase cases[] = {
      {0, "Rupees Zero Only"},
      {1, "Rupees One Only"},
      {19, "Rupees Nineteen Only"},
      {20, "Rupees Twenty Only"},
      {99, "Rupees Ninety Nine Only"},
      {100, "Rupees One Hundred Only"},
      {1005, "Rupees One Thousand Five Only"},
      {100000, "Rupees One Lakh Only"},
      {450000, "Rupees Four Lakh Fifty Thousand Only"},
      {450000.50, "Rupees Four Lakh Fifty Thousand and Fifty Paise Only"},
      {0.05, "Rupees Zero and Five Paise Only"},
      {10000000, "Rupees One Crore Only"},
      {999999999, "Rupees Ninety Nine Crore Ninety Nine Lakh Ninety Nine Thousand Nine Hundred Ninety Nine Only"},
      // A thousand crore is written as a number of crores, not with a new unit.
      {10000000000.0, "Rupees One Thousand Crore Only"},
      {-1500, "Minus Rupees One Thousand Five Hundred Only"},
      // Rounded to the paisa, half away from zero.
      {12.345, "Rupees Twelve and Thirty Five Paise Only"},
      {0.999, "Rupees One Only"},
      {-0.001, "Rupees Zero Only"},
  };
  for (const WordsCase& c : cases) EXPECT_EQ(amountInWords(c.amount), c.words) << c.amount;
}

TEST(AmountInWords, GivesNothingForWhatIsNotAnAmount) {
  EXPECT_EQ(amountInWords(std::numeric_limits<double>::quiet_NaN()), "");
  EXPECT_EQ(amountInWords(std::numeric_limits<double>::infinity()), "");
  // 1e300 is finite, so very large magnitudes are refused as well as NaN and infinity.
  EXPECT_EQ(amountInWords(1e300), "");
}

}  // namespace
}  // namespace motors
