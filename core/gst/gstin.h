#pragma once

// Who and where for GST: the GSTIN and its check character, the state codes,
// and the codes and rates a line may carry. Every refusal carries its reason
// in English; the screens translate it, the command line prints it.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace motors::gst {

struct Check {
  bool ok = true;
  std::string reason;  // empty when ok
  explicit operator bool() const { return ok; }
  static Check fail(std::string why) { return Check{false, std::move(why)}; }
};

// The GSTIN as it is kept: spaces around dropped, letters in capitals.
std::string normalGstin(std::string_view text);
// The check character (the 15th) that GSTN computes over the first fourteen;
// none when one of them is not a digit or capital letter.
std::optional<char> gstinCheckChar(std::string_view first14);
// A normalised GSTIN: 15 characters, a known state code, a PAN, an entity
// character, and the right check character.
Check validateGstin(std::string_view gstin);
// The two-digit state code a GSTIN starts with; empty when it has none.
std::string gstinState(std::string_view gstin);

// "29" -> "Karnataka"; empty for a code that is not one.
std::string stateName(std::string_view code);
// "29-Karnataka", as the return tool writes a place of supply.
std::string stateLabel(std::string_view code);
bool knownState(std::string_view code);
// Every code in order, for pickers.
const std::vector<std::string>& stateCodes();

// Digits only, 4, 6 or 8 of them.
Check validateHsn(std::string_view hsn);
// 0, 5, 12, 18 or 28 percent.
Check validateRate(double percent);
// A cess percentage from 0 to 100.
Check validateCess(double percent);
// The invoice prefix of this device: up to 4 letters, digits, "-" or "/", so
// that prefix and number stay within 16 characters.
Check validatePrefix(std::string_view prefix);

}  // namespace motors::gst
