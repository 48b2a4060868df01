/*
 * Turns one request's fields, whether they came from a JSON body through fieldsOfJson or from an
 * HTML form, into a checked PublicEnquiry or PublicAppointment. The result is the customer's
 * message for the first problem found, or "" on success. Each reader checks the shop link first,
 * then the kind and what it names, then name and phone through readPerson, then the remaining
 * fields. Text fields go through textField, which trims them, refuses invalid UTF-8 and control
 * characters, and counts length in characters. indianPhone reduces phones to ten digits, and
 * leadSource reduces a link's src to a short word.
 */
#include "public_forms.h"

#include "host_dates.h"

#include <algorithm>
#include <charconv>

namespace webhost {
namespace {

// A missing key gives "", so an absent field and an empty one read the same to every check below.
std::string get(const Fields& f, const char* key) {
  auto it = f.find(key);
  return it == f.end() ? std::string() : it->second;
}

// Only space, tab, CR and LF are stripped, so other whitespace, such as a no-break space, stays
// and counts toward a field's length.
std::string trimmed(std::string_view s) {
  auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!s.empty() && isSpace(s.front())) s.remove_prefix(1);
  while (!s.empty() && isSpace(s.back())) s.remove_suffix(1);
  return std::string(s);
}

// Characters of valid UTF-8 text, or nullopt when it is not valid.
std::optional<std::size_t> utf8Length(std::string_view s) {
  std::size_t count = 0;
  // count rises once per character while i jumps over that character's bytes, so "₹5" is four
  // bytes but two characters.
  for (std::size_t i = 0; i < s.size(); ++count) {
    auto c = static_cast<unsigned char>(s[i]);
    // The lead byte gives the sequence length: 0xxxxxxx is one byte, 110xxxxx two, 1110xxxx three,
    // 11110xxx four. A stray continuation byte or any other lead byte gives 0.
    std::size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
    // A sequence cut off by the end of the text fails. Lead bytes 0xC0 and 0xC1 also fail, because
    // they could only spell a one-byte character in two bytes.
    if (n == 0 || i + n > s.size() || (n == 2 && c < 0xC2)) return std::nullopt;
    for (std::size_t k = 1; k < n; ++k)
      if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return std::nullopt;
    i += n;
  }
  return count;
}

// Bytes below 0x20 and DEL count as controls, but a multi-line field such as a message may hold
// newline, carriage return and tab. Bytes from 0x80 up are not controls here, so UTF-8 text
// passes.
bool hasControls(std::string_view s, bool multiLine) {
  return std::any_of(s.begin(), s.end(), [&](char ch) {
    auto c = static_cast<unsigned char>(ch);
    if (multiLine && (c == '\n' || c == '\r' || c == '\t')) return false;
    return c < 0x20 || c == 0x7F;
  });
}

// A text field: trimmed, valid, within its limit; "" in *problem when fine.
std::string textField(const Fields& f, const char* key, const char* label, std::size_t max,
                      bool required, bool multiLine, std::string* problem) {
  // The checks run in the order validity, length, presence, and only a failing one writes
  // *problem, so the caller must pass an empty string. The trimmed value comes back either way.
  // Length counts characters, so 80 Devanagari letters fit kMaxName even though they take 240
  // bytes.
  std::string value = trimmed(get(f, key));
  auto length = utf8Length(value);
  if (!length || hasControls(value, multiLine))
    *problem = std::string("The ") + label + " holds characters that cannot be used.";
  else if (*length > max)
    *problem = std::string("The ") + label + " is too long (at most " + std::to_string(max) + " characters).";
  else if (required && value.empty())
    *problem = std::string("Please fill in the ") + label + ".";
  return value;
}

template <std::size_t N>
bool oneOf(const std::array<std::pair<const char*, const char*>, N>& table, const std::string& key) {
  // Compares against the code in each pair's first member and never the label, so "test_drive"
  // passes and "Test drive" does not.
  return std::any_of(table.begin(), table.end(), [&](const auto& p) { return key == p.first; });
}

// Only lowercase hex digits count, so an uppercase link token is refused rather than folded to
// lowercase.
bool hexToken(const std::string& s, std::size_t length) {
  return s.size() == length && std::all_of(s.begin(), s.end(), [](char c) {
           return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
         });
}

// Name and phone, which every form asks for.
std::string readPerson(const Fields& f, std::string* name, std::string* contact) {
  // One problem string serves both fields, and returning right after the name keeps its problem
  // from being overwritten.
  std::string problem;
  *name = textField(f, "name", "name", kMaxName, true, false, &problem);
  if (!problem.empty()) return problem;
  std::string phone = textField(f, "contact", "phone number", kMaxPhone, true, false, &problem);
  if (!problem.empty()) return problem;
  // A phone that passes the text checks can still fail here, for example "12345".
  auto normal = indianPhone(phone);
  if (!normal) return "Please give a 10-digit phone number.";
  *contact = *normal;
  return "";
}

}  // namespace

// Null members are dropped as if absent. Booleans, arrays and objects stop the whole read with a
// message naming the key. Integers become decimal text, so 3 gives "3" for the quantity parser.
std::optional<Fields> fieldsOfJson(const Json& object, std::string* error) {
  Fields out;
  for (const auto& [key, value] : object.items()) {
    if (value.is_null()) continue;
    if (value.is_string()) out[key] = value.get<std::string>();
    else if (value.is_number_integer()) out[key] = std::to_string(value.get<std::int64_t>());
    else if (value.is_number_unsigned()) out[key] = std::to_string(value.get<std::uint64_t>());
    else if (value.is_number()) out[key] = dumpJson(value);
    else {
      *error = "\"" + key + "\" must be a text.";
      return std::nullopt;
    }
  }
  return out;
}

// Any non-blank honeypot value marks the request; a value of only whitespace does not.
bool looksLikeABot(const Fields& f) { return !trimmed(get(f, kHoneypotField)).empty(); }

std::string leadSource(std::string_view src) {
  // The text is trimmed and ASCII-lowercased first, so " FB " becomes "fb". "summer sale" holds a
  // space and gives "other", and so does any word over 24 characters.
  std::string s = trimmed(src);
  std::transform(s.begin(), s.end(), s.begin(), [](char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  });
  if (s.empty()) return "direct";
  bool plain = s.size() <= 24 && std::all_of(s.begin(), s.end(), [](char c) {
                 return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
               });
  return plain ? s : "other";
}

std::optional<std::string> indianPhone(std::string_view text) {
  std::string digits;
  bool plus = false;
  // Digits are kept and spaces, hyphens, brackets and dots are dropped. A plus is allowed only as
  // the very first character, and any other character refuses the number.
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c >= '0' && c <= '9') digits.push_back(c);
    else if (c == '+' && i == 0) plus = true;
    else if (c != ' ' && c != '-' && c != '(' && c != ')' && c != '.') return std::nullopt;
  }
  if (plus) {
    // With a plus, the digits must be 91 followed by ten more. "+91 98100-12345" gives twelve
    // digits, loses the 91, and leaves "9810012345".
    if (digits.size() != 12 || digits.compare(0, 2, "91") != 0) return std::nullopt;
    digits.erase(0, 2);
  } else if (digits.size() == 12 && digits.compare(0, 2, "91") == 0) {
    digits.erase(0, 2);
  } else if (digits.size() == 11 && digits[0] == '0') {
    digits.erase(0, 1);
  }
  // Mobile numbers and landlines with their area code alike have ten digits, never a leading 0.
  if (digits.size() != 10 || digits[0] == '0') return std::nullopt;
  return digits;
}

std::string readEnquiry(const Fields& f, PublicEnquiry* out) {
  PublicEnquiry e;
  e.shop = get(f, "shop");
  // The shop link is only checked for shape here, as 24 lowercase hex characters; whether the shop
  // exists is left to the store.
  if (!hexToken(e.shop, 24)) return "This showroom link is not valid.";
  e.kind = get(f, "kind");
  if (e.kind.empty()) e.kind = "enquiry";
  // An empty kind counts as an enquiry.
  if (e.kind != "enquiry" && e.kind != "booking" && e.kind != "part_order")
    return "\"kind\" must be enquiry, booking or part_order.";
  e.vehicleToken = get(f, "vehicle_token");
  e.partUid = get(f, "part_uid");
  // A part order must name a valid part uid and no vehicle. The other kinds may not name a part,
  // and only a booking must name a vehicle, whose token is 32 hex characters.
  if (e.kind == "part_order") {
    if (!validUid(e.partUid) || !e.vehicleToken.empty()) return "A part order names the part as \"part_uid\".";
  } else {
    if (!e.partUid.empty()) return "Only a part order names a part.";
    if (!e.vehicleToken.empty() && !hexToken(e.vehicleToken, 32)) return "This vehicle link is not valid.";
    if (e.kind == "booking" && e.vehicleToken.empty()) return "A booking names the vehicle as \"vehicle_token\".";
  }
  std::string problem = readPerson(f, &e.name, &e.contact);
  if (!problem.empty()) return problem;
  e.message = textField(f, "message", "message", kMaxMessage, false, true, &problem);
  if (!problem.empty()) return problem;
  // The quantity is read only for a part order, and a blank one counts as 1.
  if (e.kind == "part_order") {
    std::string qty = trimmed(get(f, "qty"));
    if (qty.empty()) qty = "1";
    std::int64_t n = 0;
    auto [p, ec] = std::from_chars(qty.data(), qty.data() + qty.size(), n);
    // from_chars must consume the whole text, so "2 pcs" and "+3" are refused, as are 0 and
    // anything over kMaxQty.
    if (ec != std::errc{} || p != qty.data() + qty.size() || n < 1 || n > kMaxQty)
      return "The quantity must be a whole number from 1 to " + std::to_string(kMaxQty) + ".";
    e.qty = n;
  }
  // *out is filled only after every check passes, so a refused request leaves it as it was.
  e.leadSrc = leadSource(get(f, "src"));
  *out = std::move(e);
  return "";
}

std::string readAppointment(const Fields& f, PublicAppointment* out) {
  PublicAppointment a;
  a.shop = get(f, "shop");
  if (!hexToken(a.shop, 24)) return "This showroom link is not valid.";
  a.kind = get(f, "kind");
  // A blank kind means a service, and a blank slot further down means morning.
  if (a.kind.empty()) a.kind = "service";
  if (!oneOf(kAppointmentKinds, a.kind)) return "Choose a service, a test drive or an inspection.";
  std::string problem = readPerson(f, &a.name, &a.contact);
  if (!problem.empty()) return problem;
  a.vehicle = textField(f, "vehicle", "vehicle", kMaxVehicle, false, false, &problem);
  if (!problem.empty()) return problem;
  a.need = get(f, "need");
  // The need is optional, but when given it must be one of kNeeds' codes.
  if (!a.need.empty() && !oneOf(kNeeds, a.need)) return "Choose what the vehicle needs from the list.";
  a.slot = get(f, "slot");
  if (a.slot.empty()) a.slot = "morning";
  if (!oneOf(kSlots, a.slot)) return "Choose morning, afternoon or evening.";
  std::string date = trimmed(get(f, "pref_date"));
  auto day = isoDatePart(date);
  // The date must be exactly a day in ISO form, so a value with a time after the day fails the
  // equality test.
  if (!day || *day != date) return "Choose the preferred date.";
  std::string today = todayIso();
  // Days are compared as texts, which orders fixed-width ISO days by date. Both bounds are
  // inclusive: from today up to twelve months on.
  if (*day < today) return "Choose a date from today on.";
  if (*day > addMonthsIso(today, 12)) return "Choose a date within the next year.";
  a.prefDate = *day;
  a.message = textField(f, "message", "message", kMaxMessage, false, true, &problem);
  if (!problem.empty()) return problem;
  a.leadSrc = leadSource(get(f, "src"));
  *out = std::move(a);
  return "";
}

}  // namespace webhost
