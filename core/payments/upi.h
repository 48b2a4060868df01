#pragma once

// UPI payment addresses and the upi://pay links that payment apps and QR
// scanners open.

#include <string>
#include <string_view>

namespace motors {

// name@handle: letters, digits, '.', '-' and '_' on both sides of one '@',
// the handle starting with a letter (the shape payment apps accept).
bool isUpiId(std::string_view id);

// Percent-encodes everything but the unreserved characters (RFC 3986), so a
// name or note can never add or change a parameter of the link.
std::string percentEncode(std::string_view text);

// upi://pay?pa=…&pn=…&am=…&cu=INR&tn=… with every part escaped; the amount in
// rupees with two decimals, left out when not above 0.
std::string upiPayLink(std::string_view payee, std::string_view payeeName, double rupees, std::string_view note);

}  // namespace motors
