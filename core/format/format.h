#pragma once

#include <string>
#include <string_view>

#include "core/time/local_date_time.h"

namespace motors {

// How every screen shows amounts, numbers and dates. All texts are UTF-8.

// Whole rupees with the rupee sign and Indian digit grouping: "₹5,65,000",
// "-₹1,500". Rounded half away from zero. The one form of a negative amount:
// an amount taken off (a discount, the month's expenses) is money(-amount).
std::string money(double rupees);
// The same to the paisa where there are paise: "₹1,250.50", "₹1,250".
std::string moneyExact(double rupees);

// Compact rupees: "₹1.50 Cr", "₹2.50 L", "₹1.5 K", "₹999". The unit is picked
// from the unrounded amount, so 99,999 shows as "₹100.0 K". No grouping.
std::string moneyShort(double rupees);

// A plain number with Indian digit grouping and at most three decimals,
// trailing zero decimals left out: "5,65,000", "1,234.5".
std::string num0(double x);

// A run of digits with Indian grouping: "450000" -> "4,50,000". Anything but
// ASCII digits is returned as it is.
std::string groupIndianDigits(std::string_view digits);

// "5 Mar 2024"; an em dash when there is no date.
std::string dateShort(const OptDate& d);

// What a number field holds: blanks around it and every comma ignored, 0 when
// it is not a finite decimal number (an empty field included).
double parseNum(std::string_view text);

// The first character in upper case, the rest unchanged. Only ASCII letters
// change case; other characters are left as they are.
std::string capWord(std::string_view text);

}  // namespace motors
