/*
 * Turns rupee amounts into whole paise and keeps PaiseSum's two running totals: an exact paise
 * count and a plain floating-point sum of the same amounts. Every add and subtract updates both.
 * Once an amount cannot become paise, or the count passes the limit, the sum is inexact for good
 * and rupees() returns the floating-point total instead.
 */
#include "core/figures/paise.h"

#include <cmath>

namespace motors {

namespace {

// Sums stay well inside int64: a document would need about a hundred
// thousand amounts at the limit to come near it.
constexpr int64_t kSumLimitPaise = int64_t{9'000'000'000'000'000'000 / 10};

}  // namespace

bool toPaise(double rupees, int64_t* paise) {
  if (!std::isfinite(rupees) || std::fabs(rupees) >= kPaiseLimitRupees) return false;
  *paise = std::llround(rupees * 100);
  return true;
}

double rupeesOf(int64_t paise) { return static_cast<double>(paise) / 100; }

PaiseSum& PaiseSum::add(double rupees) {
  raw_ += rupees;
  int64_t p = 0;
  if (exact_ && toPaise(rupees, &p)) {
    paise_ += p;
    // The count is checked after each step; a single amount is below 9e15 paise, so one more add
    // cannot pass the int64 range before this check turns the sum inexact.
    if (paise_ > kSumLimitPaise || paise_ < -kSumLimitPaise) exact_ = false;
  } else {
    exact_ = false;
  }
  return *this;
}

PaiseSum& PaiseSum::add(const PaiseSum& other) {
  raw_ += other.raw_;
  exact_ = exact_ && other.exact_;
  if (exact_) {
    paise_ += other.paise_;
    if (paise_ > kSumLimitPaise || paise_ < -kSumLimitPaise) exact_ = false;
  }
  return *this;
}

PaiseSum& PaiseSum::subtract(const PaiseSum& other) {
  raw_ -= other.raw_;
  exact_ = exact_ && other.exact_;
  if (exact_) {
    paise_ -= other.paise_;
    if (paise_ > kSumLimitPaise || paise_ < -kSumLimitPaise) exact_ = false;
  }
  return *this;
}

double PaiseSum::rupees() const { return exact_ ? rupeesOf(paise_) : raw_; }

double lineAmount(double qty, double rate) { return PaiseSum(qty * rate).rupees(); }

}  // namespace motors
