/*
 * Checks moneyExact: digits are grouped in the Indian way (1,23,456), and paise are shown only
 * when rounding to two places leaves some, so 99.999 gives ₹100 and -0.004 gives ₹0.
 */
#include <gtest/gtest.h>

#include "core/format/format.h"

namespace motors {
namespace {

TEST(MoneyExact, ShowsPaiseOnlyWhereThereAreSome) {
  const struct {
    double rupees;
    const char* shown;
  } cases[] = {
      {1250.5, "₹1,250.50"}, {1250, "₹1,250"},       {-1250.5, "-₹1,250.50"}, {0.004, "₹0"},
      {-0.004, "₹0"},        {0.005, "₹0.01"},       {123456.789, "₹1,23,456.79"},
      {99.999, "₹100"},      {-93200, "-₹93,200"},
  };
  for (const auto& c : cases) EXPECT_EQ(moneyExact(c.rupees), c.shown) << c.rupees;
}

}  // namespace
}  // namespace motors
