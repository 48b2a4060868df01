#pragma once

#include <string>

namespace motors {

// An amount as a bill writes it out in English words, in the Indian system of
// lakhs and crores: 450000 -> "Rupees Four Lakh Fifty Thousand Only",
// 450000.5 -> "Rupees Four Lakh Fifty Thousand and Fifty Paise Only". Rounded
// to the paisa, half away from zero; a negative amount starts with "Minus";
// an amount that is not a finite number, or too large to write, gives "".
std::string amountInWords(double rupees);

}  // namespace motors
