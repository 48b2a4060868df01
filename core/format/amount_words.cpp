/*
 * Writes a rupee amount in words with Indian grouping. amountInWords rounds to whole paise and
 * splits rupees from paise. wholeWords takes off crores first, recursively, so a count of crores
 * is itself written with lakhs and crores, then lakhs, thousands and the last three digits through
 * belowThousand and belowHundred.
 */
#include "core/format/amount_words.h"

#include <cmath>
#include <cstdint>

namespace motors {

namespace {

constexpr const char* kOnes[] = {"",        "One",     "Two",       "Three",    "Four",
                                 "Five",    "Six",     "Seven",     "Eight",    "Nine",
                                 "Ten",     "Eleven",  "Twelve",    "Thirteen", "Fourteen",
                                 "Fifteen", "Sixteen", "Seventeen", "Eighteen", "Nineteen"};
constexpr const char* kTens[] = {"", "", "Twenty", "Thirty", "Forty", "Fifty", "Sixty", "Seventy", "Eighty", "Ninety"};

// An empty word adds nothing, so a zero part leaves no double space.
void append(std::string& out, const std::string& word) {
  if (word.empty()) return;
  if (!out.empty()) out.push_back(' ');
  out += word;
}

// 1..99
std::string belowHundred(int n) {
  if (n < 20) return kOnes[n];
  std::string s = kTens[n / 10];
  if (n % 10) s += std::string(" ") + kOnes[n % 10];
  return s;
}

// 1..999
std::string belowThousand(int n) {
  std::string s;
  if (n >= 100) s = std::string(kOnes[n / 100]) + " Hundred";
  append(s, n % 100 ? belowHundred(n % 100) : std::string());
  return s;
}

// Any positive whole number: crores of crores are written as a number of crores.
std::string wholeWords(uint64_t n) {
  std::string s;
  // 123456789 gives 12 crores, then 34 lakhs, 56 thousands and 789: "Twelve Crore Thirty Four Lakh
  // Fifty Six Thousand Seven Hundred Eighty Nine".
  const uint64_t crores = n / 10000000;
  n %= 10000000;
  if (crores) append(s, wholeWords(crores) + " Crore");
  if (n / 100000) append(s, belowHundred(static_cast<int>(n / 100000)) + " Lakh");
  n %= 100000;
  if (n / 1000) append(s, belowHundred(static_cast<int>(n / 1000)) + " Thousand");
  n %= 1000;
  if (n) append(s, belowThousand(static_cast<int>(n)));
  return s;
}

}  // namespace

std::string amountInWords(double rupees) {
  if (!std::isfinite(rupees)) return {};
  const double paiseTotal = std::round(std::fabs(rupees) * 100.0);
  // Beyond this a double no longer holds every paisa.
  if (paiseTotal > 9.0e15) return {};
  const auto all = static_cast<uint64_t>(paiseTotal);
  const uint64_t whole = all / 100;
  const int paise = static_cast<int>(all % 100);

  std::string out;
  // The sign is judged after rounding, so -0.004 rounds to 0 paise and reads "Rupees Zero Only",
  // without "Minus".
  if (rupees < 0 && all > 0) out = "Minus ";
  out += "Rupees ";
  out += whole ? wholeWords(whole) : "Zero";
  if (paise) out += " and " + belowHundred(paise) + " Paise";
  out += " Only";
  return out;
}

}  // namespace motors
