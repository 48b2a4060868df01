#pragma once

// Money is stored as floating-point rupees; sums of it are made in whole
// paise so that amounts like 42,834.31 + 5,088.11 + 43,178.29 add up to
// exactly 91,100.71 and a balance settled to the paisa is exactly zero.

#include <cstdint>

namespace motors {

// Amounts this large (about 90 lakh crore rupees) or not finite are beyond
// a paise count that converts back exactly; a sum holding one falls back to
// plain floating-point addition, so such a figure shows as it did before.
inline constexpr double kPaiseLimitRupees = 9.0e13;

// The amount rounded to the nearest paisa, halves away from zero; false when
// it is not finite or beyond the limit.
bool toPaise(double rupees, int64_t* paise);
double rupeesOf(int64_t paise);

// Adds amounts in whole paise and turns the sum back into rupees once.
class PaiseSum {
 public:
  PaiseSum() = default;
  explicit PaiseSum(double rupees) { add(rupees); }

  PaiseSum& add(double rupees);
  PaiseSum& subtract(double rupees) { return add(-rupees); }
  PaiseSum& add(const PaiseSum& other);
  PaiseSum& subtract(const PaiseSum& other);

  double rupees() const;
  // Whole paise; meaningful only while exact().
  int64_t paise() const { return paise_; }
  // False once an amount that paise cannot hold was added.
  bool exact() const { return exact_; }

 private:
  int64_t paise_ = 0;
  double raw_ = 0;  // the same sum in plain floating point, for the inexact case
  bool exact_ = true;
};

// One line's amount (quantity times rate) rounded to the paisa, as a bill
// shows it and sums it.
double lineAmount(double qty, double rate);

}  // namespace motors
