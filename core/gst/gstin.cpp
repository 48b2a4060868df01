/*
 * Normalises and validates GSTINs and the other codes a GST line carries, and maps two-digit state
 * codes to names. validateGstin checks the layout in a fixed order and only then recomputes the
 * check character with gstinCheckChar, returning the first reason that fails. The kStates table
 * feeds stateName, knownState and stateCodes. Code "99" is accepted by validateGstin and named by
 * stateName, but it is not in the table, so knownState and stateCodes leave it out.
 */
#include "core/gst/gstin.h"

#include <array>
#include <cctype>
#include <cmath>

namespace motors::gst {

namespace {

// A character's position in this string is its value in the check sum: digits 0 to 9, then A as 10
// through Z as 35.
constexpr std::string_view kAlphabet = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";

struct State {
  const char* code;
  const char* name;
};

// The names the return tool uses.
constexpr std::array<State, 39> kStates{{
    {"01", "Jammu & Kashmir"}, {"02", "Himachal Pradesh"}, {"03", "Punjab"}, {"04", "Chandigarh"},
    {"05", "Uttarakhand"}, {"06", "Haryana"}, {"07", "Delhi"}, {"08", "Rajasthan"}, {"09", "Uttar Pradesh"},
    {"10", "Bihar"}, {"11", "Sikkim"}, {"12", "Arunachal Pradesh"}, {"13", "Nagaland"}, {"14", "Manipur"},
    {"15", "Mizoram"}, {"16", "Tripura"}, {"17", "Meghalaya"}, {"18", "Assam"}, {"19", "West Bengal"},
    {"20", "Jharkhand"}, {"21", "Odisha"}, {"22", "Chhattisgarh"}, {"23", "Madhya Pradesh"}, {"24", "Gujarat"},
    {"25", "Daman & Diu"}, {"26", "Dadra & Nagar Haveli & Daman & Diu"}, {"27", "Maharashtra"},
    {"28", "Andhra Pradesh (Before Division)"}, {"29", "Karnataka"}, {"30", "Goa"}, {"31", "Lakshadweep"},
    {"32", "Kerala"}, {"33", "Tamil Nadu"}, {"34", "Puducherry"}, {"35", "Andaman & Nicobar Islands"},
    {"36", "Telangana"}, {"37", "Andhra Pradesh"}, {"38", "Ladakh"}, {"97", "Other Territory"},
}};

bool isUpper(char c) { return c >= 'A' && c <= 'Z'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::string normalGstin(std::string_view text) {
  size_t a = 0, b = text.size();
  while (a < b && std::isspace(static_cast<unsigned char>(text[a]))) ++a;
  while (b > a && std::isspace(static_cast<unsigned char>(text[b - 1]))) --b;
  // Only surrounding whitespace is dropped; spaces inside stay and then fail validateGstin's
  // length or character checks.
  std::string out(text.substr(a, b - a));
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

std::optional<char> gstinCheckChar(std::string_view first14) {
  // Characters past the fourteenth are ignored, so validateGstin can pass the whole 15-character
  // GSTIN.
  if (first14.size() < 14) return std::nullopt;
  int sum = 0;
  for (size_t i = 0; i < 14; ++i) {
    const size_t v = kAlphabet.find(first14[i]);
    if (v == std::string_view::npos) return std::nullopt;
    // Characters at even indexes count once and those at odd indexes twice, and each product is
    // folded to its base-36 digit sum: Z (35) at an odd index gives 70, folded to 1 + 34 = 35.
    const int product = static_cast<int>(v) * (i % 2 == 0 ? 1 : 2);
    sum += product / 36 + product % 36;
  }
  // The check value is what brings the sum up to a multiple of 36: a sum of 100 leaves 28, so the
  // value is 8 and the character is '8'; a sum already divisible by 36 gives '0'.
  return kAlphabet[static_cast<size_t>((36 - sum % 36) % 36)];
}

Check validateGstin(std::string_view g) {
  if (g.size() != 15) return Check::fail("A GSTIN has 15 characters.");
  // Every code in the table has two digits, so once this check passes the first two characters are
  // digits.
  if (!knownState(g.substr(0, 2)) && g.substr(0, 2) != "99")
    return Check::fail("A GSTIN starts with a state code: 01 to 38, 97 or 99.");
  const std::string_view pan = g.substr(2, 10);
  bool panOk = true;
  for (size_t i = 0; i < 10; ++i) {
    // PAN indexes 5 to 8 must be digits and the other six must be capital letters.
    const bool wantDigit = i >= 5 && i <= 8;
    if (wantDigit ? !isDigit(pan[i]) : !isUpper(pan[i])) panOk = false;
  }
  if (!panOk) return Check::fail("Characters 3 to 12 of a GSTIN are a PAN: five letters, four digits, one letter.");
  if (!(isUpper(g[12]) || (isDigit(g[12]) && g[12] != '0')))
    return Check::fail("Character 13 of a GSTIN is a digit from 1 to 9 or a letter.");
  if (!(isUpper(g[13]) || isDigit(g[13])) || !(isUpper(g[14]) || isDigit(g[14])))
    return Check::fail("A GSTIN has only capital letters and digits.");
  // By this point every character is a digit or a capital, so a check character is always
  // computed; an empty result would also compare unequal and fail.
  if (gstinCheckChar(g) != g[14])
    return Check::fail("The last character of this GSTIN is not its check character; look for a typing mistake.");
  return {};
}

std::string gstinState(std::string_view g) {
  if (g.size() < 2 || !isDigit(g[0]) || !isDigit(g[1])) return {};
  return std::string(g.substr(0, 2));
}

std::string stateName(std::string_view code) {
  for (const State& s : kStates)
    if (code == s.code) return s.name;
  // "99" is named here even though it is not in kStates.
  if (code == "99") return "Centre Jurisdiction";
  return {};
}

std::string stateLabel(std::string_view code) {
  const std::string name = stateName(code);
  return name.empty() ? std::string() : std::string(code) + "-" + name;
}

bool knownState(std::string_view code) {
  for (const State& s : kStates)
    if (code == s.code) return true;
  return false;
}

const std::vector<std::string>& stateCodes() {
  // Built once on the first call and shared after that; it follows the table order and leaves out
  // "99".
  static const std::vector<std::string> codes = [] {
    std::vector<std::string> v;
    for (const State& s : kStates) v.emplace_back(s.code);
    return v;
  }();
  return codes;
}

Check validateHsn(std::string_view hsn) {
  for (char c : hsn)
    if (!isDigit(c)) return Check::fail("An HSN or SAC code has digits only.");
  if (hsn.size() != 4 && hsn.size() != 6 && hsn.size() != 8)
    return Check::fail("An HSN or SAC code has 4, 6 or 8 digits.");
  return {};
}

Check validateRate(double p) {
  // An exact double comparison: 18.0 passes, 18.0000001 fails.
  for (double r : {0.0, 5.0, 12.0, 18.0, 28.0})
    if (p == r) return {};
  return Check::fail("The GST rate is 0, 5, 12, 18 or 28 %.");
}

Check validateCess(double p) {
  // NaN would pass both range comparisons, which is why the isfinite test is needed.
  if (!std::isfinite(p) || p < 0 || p > 100) return Check::fail("The cess is a percentage from 0 to 100.");
  return {};
}

Check validatePrefix(std::string_view prefix) {
  // An empty prefix passes both checks.
  if (prefix.size() > 4) return Check::fail("The invoice prefix has at most 4 characters.");
  for (char c : prefix)
    if (!(isUpper(c) || isDigit(c) || c == '-' || c == '/'))
      return Check::fail("The invoice prefix has only capital letters, digits, - and /.");
  return {};
}

}  // namespace motors::gst
