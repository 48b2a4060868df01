/*
 * Formats amounts, plain numbers and dates for display, and reads number fields back. Each numeric
 * formatter handles NaN and infinities first. It then rounds the absolute value with fixedHalfUp
 * and restores the minus sign only when the rounded digits are not all zero. Whole digits are
 * grouped with groupIndian, except in moneyShort, which scales into Cr, L or K instead.
 * fixedHalfUp rounds on decimal text rather than by arithmetic, so the result follows the double's
 * exact binary value.
 */
#include "core/format/format.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

#include "core/json/read_rules.h"

namespace motors {

namespace {

constexpr std::string_view kRupee = "\u20B9";
constexpr std::string_view kInfinity = "\u221E";

// Digits of a non-negative finite value rounded to `decimals` places, ties
// away from zero, judged on the exact binary value (so 1.25 rounds up to 1.3
// while 1.005, really 1.00499..., stays 1.00).
struct Fixed {
  std::string whole;
  std::string frac;
  bool isZero() const {
    return whole.find_first_not_of('0') == std::string::npos && frac.find_first_not_of('0') == std::string::npos;
  }
};

Fixed fixedHalfUp(double a, int decimals) {
  // A double's exact decimal expansion has as many fraction digits as it has
  // fraction bits; print all of them plus one so the first dropped digit decides.
  int exp2 = 0;
  // frexp gives the exponent e with a = m × 2^e and m in [0.5, 1). A 53-bit mantissa then leaves
  // 53 − e bits, and as many decimal digits, after the point, clamped to the 1074 that the
  // smallest subnormal needs.
  std::frexp(a, &exp2);
  const int exact = std::clamp(53 - exp2, 0, 1074);
  const int precision = std::max(exact, decimals + 1);
  // The extra 330 characters leave room for the up to 309 whole digits of the largest double and
  // the point.
  std::string buf(static_cast<size_t>(precision) + 330, '\0');
  auto res = std::to_chars(buf.data(), buf.data() + buf.size(), a, std::chars_format::fixed, precision);
  std::string_view text(buf.data(), static_cast<size_t>(res.ptr - buf.data()));
  size_t dot = text.find('.');
  Fixed f;
  f.whole = std::string(text.substr(0, dot));
  std::string_view rest = dot == std::string_view::npos ? std::string_view() : text.substr(dot + 1);
  f.frac = std::string(rest.substr(0, static_cast<size_t>(decimals)));
  f.frac.resize(static_cast<size_t>(decimals), '0');
  // Carry example: 9.96 to one place keeps "9", drops a '6', turns the 9 to 0, carries into the
  // whole part and prepends a 1, giving "10.0".
  if (rest.size() > static_cast<size_t>(decimals) && rest[static_cast<size_t>(decimals)] >= '5') {
    // Carry through the kept digits.
    bool carry = true;
    for (auto it = f.frac.rbegin(); carry && it != f.frac.rend(); ++it) {
      if (*it == '9') *it = '0';
      else { ++*it; carry = false; }
    }
    for (auto it = f.whole.rbegin(); carry && it != f.whole.rend(); ++it) {
      if (*it == '9') *it = '0';
      else { ++*it; carry = false; }
    }
    if (carry) f.whole.insert(f.whole.begin(), '1');
  }
  return f;
}

// 1234567 -> 12,34,567: the last three digits, then groups of two.
std::string groupIndian(const std::string& digits) {
  if (digits.size() <= 3) return digits;
  const size_t head = digits.size() - 3;
  std::string out;
  out.reserve(digits.size() + digits.size() / 2);
  for (size_t i = 0; i < head; ++i) {
    // "12345678" has head 5 and gives 1 ,23 ,45 then ,678, that is "1,23,45,678".
    if (i > 0 && (head - i) % 2 == 0) out.push_back(',');
    out.push_back(digits[i]);
  }
  out.push_back(',');
  out.append(digits, head, 3);
  return out;
}

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

}  // namespace

std::string money(double rupees) {
  if (std::isnan(rupees)) return "NaN";
  std::string out;
  if (std::isinf(rupees)) {
    if (rupees < 0) out.push_back('-');
    out.append(kRupee).append(kInfinity);
    return out;
  }
  Fixed f = fixedHalfUp(std::fabs(rupees), 0);
  // An amount that rounds to nothing shows as ₹0, never -₹0.
  if (rupees < 0 && !f.isZero()) out.push_back('-');
  out.append(kRupee);
  out.append(groupIndian(f.whole));
  return out;
}

std::string moneyExact(double rupees) {
  if (std::isnan(rupees) || std::isinf(rupees)) return money(rupees);
  const Fixed f = fixedHalfUp(std::fabs(rupees), 2);
  // With no paise to show, the amount is handed to money, which rounds again at zero places, so
  // 1250.004 shows as "₹1,250".
  if (f.frac == "00") return money(rupees);
  std::string out;
  if (rupees < 0 && !f.isZero()) out.push_back('-');
  out.append(kRupee);
  out.append(groupIndian(f.whole));
  out.append(".").append(f.frac);
  return out;
}

std::string moneyShort(double rupees) {
  if (std::isnan(rupees)) return "NaN";
  std::string out;
  if (std::isinf(rupees)) {
    if (rupees < 0) out.push_back('-');
    out.append(kRupee).append(kInfinity);
    return out;
  }
  const double a = std::fabs(rupees);
  double value = a;
  int decimals = 0;
  std::string_view unit;
  // 9,999,999 takes the lakh branch, and 99.99999 rounded to two places gives "₹100.00 L".
  if (a >= 10000000) {
    value = a / 10000000;
    decimals = 2;
    unit = " Cr";
  } else if (a >= 100000) {
    value = a / 100000;
    decimals = 2;
    unit = " L";
  } else if (a >= 1000) {
    value = a / 1000;
    decimals = 1;
    unit = " K";
  }
  Fixed f = fixedHalfUp(value, decimals);
  if (rupees < 0 && !f.isZero()) out.push_back('-');
  out.append(kRupee);
  out.append(f.whole);
  if (decimals > 0) out.append(".").append(f.frac);
  out.append(unit);
  return out;
}

std::string num0(double x) {
  if (std::isnan(x)) return "NaN";
  std::string out;
  if (std::isinf(x)) {
    if (x < 0) out.push_back('-');
    out.append(kInfinity);
    return out;
  }
  Fixed f = fixedHalfUp(std::fabs(x), 3);
  while (!f.frac.empty() && f.frac.back() == '0') f.frac.pop_back();
  if (x < 0 && !f.isZero()) out.push_back('-');
  out.append(groupIndian(f.whole));
  if (!f.frac.empty()) out.append(".").append(f.frac);
  return out;
}

std::string groupIndianDigits(std::string_view digits) {
  for (char c : digits)
    if (c < '0' || c > '9') return std::string(digits);
  return groupIndian(std::string(digits));
}

std::string dateShort(const OptDate& d) {
  if (!d) return "\u2014";
  static constexpr std::array<std::string_view, 12> kMonths = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                               "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  std::string out = std::to_string(d->day());
  out.push_back(' ');
  // The month is used directly as an index minus one, which assumes a value from 1 to 12.
  out.append(kMonths[static_cast<size_t>(d->month() - 1)]);
  out.push_back(' ');
  // Four digits even for the early years a wrong entry can produce.
  std::string year = std::to_string(d->year());
  // Year 5 prints as "0005"; negative years are printed unpadded.
  if (d->year() >= 0 && year.size() < 4) year.insert(0, 4 - year.size(), '0');
  out.append(year);
  return out;
}

double parseNum(std::string_view text) {
  while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
  std::string plain;
  plain.reserve(text.size());
  // Commas are removed wherever they are, so "1,2,3" reads as 123.
  for (char c : text)
    if (c != ',') plain.push_back(c);
  // Not-a-number and infinities are refused: no amount field can hold them.
  return parseDoubleText(plain).value_or(0.0);
}

std::string capWord(std::string_view text) {
  std::string out(text);
  if (!out.empty() && out[0] >= 'a' && out[0] <= 'z') out[0] = static_cast<char>(out[0] - 'a' + 'A');
  return out;
}

}  // namespace motors
