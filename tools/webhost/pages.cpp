/*
 * Builds the public HTML pages of a shop: the vehicle showroom, one vehicle, spare parts, the
 * booking form, a job card's status, and the thank-you, form-problem, too-many and not-found
 * answers. Each public function takes JSON records already loaded (or a PublicItem or ThanksNote)
 * and returns a whole document through page(), which adds the shared inline style sheet. The
 * helpers read fields leniently: a missing, null or mistyped field yields "", false or 0 instead
 * of an error, and rows and facts with empty values are left out. Values from records and requests
 * are escaped with htmlEscape where they enter markup. The src value is carried from page to page
 * through withSrc links and a hidden form field.
 */
#include "pages.h"

#include "host_dates.h"
#include "public_forms.h"
#include "throttle.h"

#include <cmath>
#include <vector>

namespace webhost {
namespace {

// A non-string value is written as its JSON text, so a year stored as 2019 gives "2019" and true
// gives "true"; a missing key, a null value or a non-object gives "".
std::string textOf(const Json& object, const char* key) {
  if (!object.is_object()) return "";
  auto it = object.find(key);
  if (it == object.end() || it->is_null()) return "";
  if (it->is_string()) return it->get<std::string>();
  return dumpJson(*it);
}

// Uses the app's truthy rule, so true, 1, "1" and "true" all count.
bool flagOf(const Json& object, const char* key) {
  if (!object.is_object()) return false;
  auto it = object.find(key);
  return it != object.end() && truthy(&*it);
}

// Joins the non-empty parts with spaces, e.g. "2019 Maruti Swift VXi"; with none of them it falls
// back to the registration and then to "Vehicle".
std::string vehicleTitle(const Json& v) {
  std::string title;
  for (const char* key : {"year", "make", "model", "variant"}) {
    std::string part = textOf(v, key);
    if (part.empty()) continue;
    if (!title.empty()) title += ' ';
    title += part;
  }
  if (title.empty()) title = textOf(v, "reg_no");
  return title.empty() ? "Vehicle" : title;
}

// A number stored as text is read too; std::stod takes the leading number, so "12abc" gives 12,
// and text with none gives 0.
double amountOf(const Json& object, const char* key) {
  auto it = object.find(key);
  if (it == object.end()) return 0;
  if (it->is_number()) return it->get<double>();
  if (it->is_string()) {
    try {
      return std::stod(it->get<std::string>());
    } catch (const std::exception&) {
      return 0;
    }
  }
  return 0;
}

// Whole kilometres with Indian grouping: 45000 → "45,000 km".
std::string kmText(const Json& v) {
  std::string km = textOf(v, "km");
  if (km.empty()) return "";
  try {
    std::string grouped = rupees(std::stod(km));
    return grouped.substr(grouped.find_first_of("0123456789")) + " km";
  } catch (const std::exception&) {
    return "";
  }
}

// "petrol" becomes "Petrol" and "second_hand" becomes "Second hand"; only an ASCII lowercase first
// letter is raised.
std::string capitalised(std::string s) {
  if (!s.empty() && s[0] >= 'a' && s[0] <= 'z') s[0] = static_cast<char>(s[0] - 'a' + 'A');
  for (char& c : s)
    if (c == '_') c = ' ';
  return s;
}

// A phone-first look: one column, large type, touch targets of at least 44 px, no script.
constexpr const char* kStyle =
    "*{box-sizing:border-box}html{-webkit-text-size-adjust:100%}"
    "body{font-family:system-ui,-apple-system,'Segoe UI',Roboto,sans-serif;margin:0;background:#f4f6fb;"
    "color:#1b1f2a;line-height:1.45;font-size:16px;overflow-wrap:anywhere}"
    "main{max-width:760px;margin:0 auto;padding:12px}"
    ".top{background:#6C8CFF;color:#fff;padding:16px 12px}.top>div{max-width:760px;margin:0 auto}"
    ".top h1{color:#fff}.top p{margin:.2em 0}"
    "h1{font-size:1.5rem;margin:.2em 0;color:#2c3a7a}h2{font-size:1.2rem;margin:1em 0 .4em}"
    "a{color:#2c4bd6}"
    ".actions{display:flex;flex-wrap:wrap;gap:8px;margin:10px 0}"
    ".btn,button{display:inline-flex;align-items:center;justify-content:center;min-height:48px;"
    "min-width:48px;padding:10px 18px;border-radius:10px;border:0;background:#2c4bd6;color:#fff;"
    "font:inherit;font-weight:600;text-decoration:none;cursor:pointer}"
    ".btn.light{background:#fff;color:#2c4bd6;border:1px solid #c9d2f5}"
    ".btn.wa{background:#1f9d55}"
    ".cards{display:grid;grid-template-columns:repeat(auto-fill,minmax(min(280px,100%),1fr));gap:12px}"
    ".card{background:#fff;border-radius:14px;box-shadow:0 1px 3px rgba(20,30,60,.12);overflow:hidden;"
    "margin:0 0 12px}"
    ".card .in{padding:12px}"
    "a.card{display:block;color:inherit;text-decoration:none}"
    ".card img,.photo{display:block;width:100%;height:auto;max-width:100%}"
    ".noimg{aspect-ratio:4/3;background:#dfe4f3;display:flex;align-items:center;justify-content:center;"
    "color:#6b7280}"
    ".price{font-size:1.3rem;font-weight:700;color:#1b1f2a}"
    ".facts{color:#4b5563}.tag{display:inline-block;background:#ffd166;color:#1b1f2a;border-radius:6px;"
    "padding:0 8px;font-size:.85rem;font-weight:600;margin-right:6px}"
    "dl{display:grid;grid-template-columns:minmax(0,1fr) minmax(0,1.4fr);gap:6px 12px;margin:0}"
    "dt{color:#4b5563}dd{margin:0;font-weight:600}"
    "form{display:block}label{display:block;margin:12px 0 4px;font-weight:600}"
    "input,select,textarea{display:block;width:100%;min-height:48px;padding:10px 12px;font:inherit;"
    "border:1px solid #b8c0d8;border-radius:10px;background:#fff;color:#1b1f2a}"
    "textarea{min-height:96px}form button{margin-top:14px;width:100%}"
    ".hp{display:none}.note{color:#4b5563;font-size:.95rem}"
    ".problem{background:#ffe3e8;border-radius:10px;padding:12px}"
    "footer{color:#4b5563;padding:16px 12px 32px;max-width:760px;margin:0 auto}";

// The title is escaped here, but body goes in as it is, so callers must have escaped what they put
// in it.
std::string page(const std::string& title, const std::string& body) {
  return "<!doctype html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
         "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"
         "<title>" + htmlEscape(title) + "</title><style>" + kStyle + "</style></head><body>\n" +
         body + "\n</body></html>\n";
}

// Keeps digits and '+' only: "+91 98765-43210" gives "tel:+919876543210".
std::string telHref(const std::string& phone) {
  std::string out = "tel:";
  for (char c : phone)
    if ((c >= '0' && c <= '9') || c == '+') out += c;
  return out;
}

// The shop's WhatsApp chat, or "" when its phone is not a number chat links can use.
std::string whatsappHref(const std::string& phone) {
  // The link is the national number that indianPhone returns, with the country code 91 in front; a
  // phone indianPhone does not accept gets no WhatsApp button.
  auto national = indianPhone(phone);
  if (!national) return "";
  return "https://wa.me/91" + *national;
}

// Gives nothing when the profile has no phone; otherwise a Call button and, where whatsappHref
// gives a link, a WhatsApp one.
std::string callButtons(const Json& profile) {
  std::string phone = textOf(profile, "phone");
  if (phone.empty()) return "";
  std::string out = "<div class=\"actions\"><a class=\"btn light\" href=\"" + htmlEscape(telHref(phone)) +
                    "\">Call " + htmlEscape(phone) + "</a>";
  std::string wa = whatsappHref(phone);
  if (!wa.empty()) out += "<a class=\"btn wa\" href=\"" + htmlEscape(wa) + "\">WhatsApp</a>";
  return out + "</div>";
}

// The shop's name, tag line, phone, WhatsApp and address at the top of the showroom pages.
std::string shopHeader(const Json& profile) {
  std::string out = "<header class=\"top\"><div><h1>" + htmlEscape(textOf(profile, "name")) + "</h1>";
  std::string tagline = textOf(profile, "tagline");
  if (!tagline.empty()) out += "<p>" + htmlEscape(tagline) + "</p>";
  std::string address = textOf(profile, "address");
  if (!address.empty()) out += "<p>" + htmlEscape(address) + "</p>";
  return out + callButtons(profile) + "</div></header>\n";
}

std::string shopFooter(const Json& profile) {
  std::string out = "<footer><strong>" + htmlEscape(textOf(profile, "name")) + "</strong>";
  for (const char* key : {"tagline", "address", "phone"}) {
    std::string v = textOf(profile, key);
    if (!v.empty()) out += "<br>" + htmlEscape(v);
  }
  return out + "</footer>";
}

// An empty value gives no row, so the list shows only fields the record fills.
std::string row(const char* label, const std::string& value) {
  if (value.empty()) return "";
  return std::string("<dt>") + label + "</dt><dd>" + htmlEscape(value) + "</dd>";
}

std::string hidden(const char* name, const std::string& value) {
  return std::string("<input type=\"hidden\" name=\"") + name + "\" value=\"" + htmlEscape(value) + "\">";
}

// Hidden by the hp class and skipped by tab order, so a person using the page leaves it empty.
std::string honeypot() {
  return std::string("<div class=\"hp\" aria-hidden=\"true\"><label>Leave this empty <input name=\"") +
         kHoneypotField + "\" tabindex=\"-1\" autocomplete=\"off\"></label></div>";
}

// Name and phone: asked by every form. `id` keeps labels apart when a page has several forms.
std::string personFields(const std::string& id) {
  return "<label for=\"name-" + id + "\">Your name</label><input id=\"name-" + id +
         "\" name=\"name\" required maxlength=\"" + std::to_string(kMaxName) +
         "\" autocomplete=\"name\"><label for=\"phone-" + id + "\">Phone number</label><input id=\"phone-" +
         id + "\" name=\"contact\" type=\"tel\" required maxlength=\"" + std::to_string(kMaxPhone) +
         "\" inputmode=\"tel\" autocomplete=\"tel\" pattern=\"[+]?[0-9 ()\\-.]{10,20}\" "
         "title=\"A 10-digit phone number\">";
}

std::string messageField(const std::string& id, const char* label) {
  return "<label for=\"msg-" + id + "\">" + label + "</label><textarea id=\"msg-" + id +
         "\" name=\"message\" maxlength=\"" + std::to_string(kMaxMessage) + "\"></textarea>";
}

// "direct" is the default source and is not sent along.
std::string srcField(const std::string& src) { return src == "direct" ? "" : hidden("src", src); }

// The parts button appears only when the showroom has a non-empty parts list.
std::string navLinks(const Json& showroom, const std::string& src) {
  std::string slug = textOf(showroom, "slug");
  std::string out = "<div class=\"actions\"><a class=\"btn light\" href=\"" +
                    htmlEscape(withSrc("/motors/s/" + slug, src)) + "\">Vehicles</a>";
  if (showroom.contains("parts") && !showroom["parts"].empty())
    out += "<a class=\"btn light\" href=\"" + htmlEscape(withSrc("/motors/parts/" + slug, src)) +
           "\">Spare parts</a>";
  out += "<a class=\"btn light\" href=\"" + htmlEscape(withSrc("/motors/book/" + slug, src)) +
         "\">Book a service</a></div>\n";
  return out;
}

// Only "sold" and "reserved" are tagged; any other status shows nothing.
std::string statusTag(const Json& v) {
  std::string status = textOf(v, "status");
  if (status == "sold") return "<span class=\"tag\">Sold</span>";
  if (status == "reserved") return "<span class=\"tag\">Reserved</span>";
  return "";
}

}  // namespace

// Also escapes both quote marks, so the result is fit for attribute values as well as text.
std::string htmlEscape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out += c;
    }
  }
  return out;
}

// Indian grouping: the last three digits, then pairs. For 1234567 the digit string has n=7, and
// commas follow the digits with 6 and 4 digits after them, giving "₹12,34,567". A non-finite
// amount shows as ₹0, and amounts are rounded to whole rupees.
std::string rupees(double amount) {
  if (!std::isfinite(amount)) amount = 0;
  bool negative = amount < 0;
  std::string digits = std::to_string(static_cast<long long>(std::llround(std::fabs(amount))));
  std::string grouped;
  int n = static_cast<int>(digits.size());
  for (int i = 0; i < n; ++i) {
    int fromEnd = n - i;
    grouped += digits[i];
    if (fromEnd > 1 && (fromEnd == 4 || (fromEnd > 4 && (fromEnd - 4) % 2 == 0))) grouped += ',';
  }
  return std::string(negative ? "-" : "") + "\u20B9" + grouped;
}

// Adds src with '?' or '&' depending on whether the URL already has a query:
// "/motors/book/x?kind=a" with src "qr" gives "/motors/book/x?kind=a&src=qr".
std::string withSrc(const std::string& url, const std::string& src) {
  if (src.empty() || src == "direct") return url;
  return url + (url.find('?') == std::string::npos ? "?src=" : "&src=") + src;
}

// Each vehicle becomes one card that links to its own page by public token; the photo, when there
// is one, is fetched under the same token.
std::string showroomPage(const Json& showroom, const std::string& src) {
  const Json& profile = showroom["profile"];
  std::string name = textOf(profile, "name");
  std::string body = shopHeader(profile) + "<main>\n" + navLinks(showroom, src);
  body += "<h2>Vehicles for sale</h2>\n<div class=\"cards\">\n";
  for (const auto& v : showroom["vehicles"]) {
    std::string token = textOf(v, "public_token");
    std::string title = vehicleTitle(v);
    std::string href = withSrc("/motors/v/" + token, src);
    body += "<a class=\"card\" href=\"" + htmlEscape(href) + "\">";
    std::string photo = textOf(v, "first_photo");
    if (!photo.empty())
      body += "<img src=\"/motors/v/" + htmlEscape(token) + "/photo/" + htmlEscape(photo) + "\" alt=\"" +
              htmlEscape(title) + "\" loading=\"lazy\">";
    else
      body += "<div class=\"noimg\">No photo yet</div>";
    body += "<div class=\"in\">";
    if (flagOf(v, "featured")) body += "<span class=\"tag\">Featured</span>";
    body += statusTag(v) + "<h2>" + htmlEscape(title) + "</h2><p class=\"facts\">";
    std::vector<std::string> facts;
    // Year, kilometres and fuel, each only when known, joined with " · ".
    for (std::string f : {textOf(v, "year"), kmText(v), capitalised(textOf(v, "fuel"))})
      if (!f.empty()) facts.push_back(htmlEscape(f));
    for (std::size_t i = 0; i < facts.size(); ++i) body += (i ? " · " : "") + facts[i];
    body += "</p><p class=\"price\">" + rupees(amountOf(v, "ask_price")) + "</p>"
            "<span class=\"btn\">See details</span></div></a>\n";
  }
  body += "</div>\n";
  // Checked after the loop, so an empty list still gets the cards wrapper and then this line.
  if (showroom["vehicles"].empty()) body += "<p>No vehicles listed right now.</p>\n";
  body += "</main>\n" + shopFooter(profile);
  return page(name, body);
}

std::string vehiclePage(const PublicItem& vehicle, const std::string& src) {
  const Json& v = vehicle.item;
  const std::string shopUrl = withSrc("/motors/s/" + vehicle.shopSlug, src);
  std::string title = vehicleTitle(v);
  std::string status = textOf(v, "status");
  // A vehicle with no status counts as for sale, and so gets the booking card below.
  bool forSale = status.empty() || status == "available";
  std::string body = shopHeader(vehicle.profile) + "<main>\n<p><a class=\"btn light\" href=\"" + htmlEscape(shopUrl) +
                     "\">← All vehicles</a></p>\n<h1>" + htmlEscape(title) + "</h1>\n" + statusTag(v) +
                     "<p class=\"price\">" + rupees(amountOf(v, "ask_price")) + "</p>\n";
  for (const auto& uid : vehicle.photoUids)
    body += "<img class=\"photo card\" src=\"/motors/v/" + htmlEscape(vehicle.token) + "/photo/" +
            htmlEscape(uid) + "\" alt=\"" + htmlEscape(title) + "\">\n";

  std::string insurance = capitalised(textOf(v, "insurance_type"));
  std::string till = textOf(v, "insurance_expiry");
  // The expiry is added only when the insurance type is known too.
  if (!insurance.empty() && !till.empty()) insurance += ", valid till " + till;
  // "Yes" or empty, so a flag that is false or missing drops its row instead of showing "No".
  auto yes = [&](const char* key) { return flagOf(v, key) ? std::string("Yes") : std::string(); };
  body += "<div class=\"card\"><div class=\"in\"><h2>Details</h2><dl>" +
          row("Type", capitalised(textOf(v, "vtype"))) + row("Make", textOf(v, "make")) +
          row("Model", textOf(v, "model")) + row("Variant", textOf(v, "variant")) +
          row("Year", textOf(v, "year")) + row("Kilometres", kmText(v)) +
          row("Fuel", capitalised(textOf(v, "fuel"))) + row("Transmission", capitalised(textOf(v, "transmission"))) +
          row("Owners so far", textOf(v, "owners_count")) + row("Colour", textOf(v, "color")) +
          row("Insurance", insurance) + row("RC checked", yes("rc_ok")) +
          row("Accident-free", yes("accident_free")) + row("Service history", yes("service_history")) +
          row("Keys", textOf(v, "keys_count")) + "</dl></div></div>\n";

  // The question form is shown whatever the status; booking is offered only when the vehicle is
  // for sale.
  const std::string target = "/api/v1/public/enquiry";
  body += "<div class=\"card\"><div class=\"in\"><h2>Ask about this vehicle</h2>"
          "<form method=\"post\" action=\"" + target + "\">" +
          hidden("shop", vehicle.shopSlug) + hidden("kind", "enquiry") + hidden("vehicle_token", vehicle.token) +
          srcField(src) + personFields("ask") + messageField("ask", "Your question") + honeypot() +
          "<button type=\"submit\">Send question</button></form></div></div>\n";
  if (forSale) {
    double deposit = amountOf(v, "deposit_amount");
    body += "<div class=\"card\"><div class=\"in\"><h2>Book it</h2><p>";
    // The text differs on whether a deposit above zero is set; no payment is taken on this page.
    if (deposit > 0)
      body += "Booking deposit: <strong>" + rupees(deposit) +
              "</strong>. Nothing is charged here: the shop calls you to take the deposit and holds the "
              "vehicle for you.";
    else
      body += "The shop calls you to confirm and holds the vehicle for you.";
    body += "</p><form method=\"post\" action=\"" + target + "\">" + hidden("shop", vehicle.shopSlug) +
            hidden("kind", "booking") + hidden("vehicle_token", vehicle.token) + srcField(src) +
            personFields("book") + honeypot() + "<button type=\"submit\">Book it</button></form>"
            "<div class=\"actions\"><a class=\"btn light\" href=\"" +
            htmlEscape(withSrc("/motors/book/" + vehicle.shopSlug + "?kind=test_drive&vehicle=" +
                                   vehicle.token, src)) +
            "\">Book a test drive instead</a></div></div></div>\n";
  }
  body += "</main>\n" + shopFooter(vehicle.profile);
  return page(title, body);
}

std::string partsPage(const Json& showroom, const std::string& src) {
  const Json& profile = showroom["profile"];
  std::string slug = textOf(showroom, "slug");
  std::string body = shopHeader(profile) + "<main>\n" + navLinks(showroom, src) + "<h2>Spare parts</h2>\n";
  int n = 0;
  for (const auto& p : showroom["parts"]) {
    // p1, p2, ... keep the label ids of each part's form apart on the one page.
    std::string id = "p" + std::to_string(++n);
    std::string name = textOf(p, "name");
    body += "<div class=\"card\"><div class=\"in\"><h2>" + htmlEscape(name.empty() ? "Part" : name) +
            "</h2><p class=\"facts\">";
    std::vector<std::string> facts;
    for (std::string f : {textOf(p, "part_no"), capitalised(textOf(p, "condition")),
                          textOf(p, "fits").empty() ? std::string() : "Fits " + textOf(p, "fits")})
      if (!f.empty()) facts.push_back(htmlEscape(f));
    for (std::size_t i = 0; i < facts.size(); ++i) body += (i ? " · " : "") + facts[i];
    body += "</p>";
    double price = amountOf(p, "sell_price");
    // A price of zero or less, or none at all, is left out, where a vehicle would show ₹0.
    if (price > 0) body += "<p class=\"price\">" + rupees(price) + "</p>";
    body += "<form method=\"post\" action=\"/api/v1/public/enquiry\">" + hidden("shop", slug) +
            hidden("kind", "part_order") + hidden("part_uid", textOf(p, "uid")) + srcField(src) +
            personFields(id) + "<label for=\"qty-" + id + "\">Quantity</label><input id=\"qty-" + id +
            "\" name=\"qty\" type=\"number\" min=\"1\" max=\"" + std::to_string(kMaxQty) +
            "\" step=\"1\" value=\"1\" required inputmode=\"numeric\">" + honeypot() +
            "<button type=\"submit\">Order</button></form></div></div>\n";
  }
  // n counts the parts shown, so zero means the list was empty or missing.
  if (n == 0) body += "<p>No parts listed right now.</p>\n";
  body += "</main>\n" + shopFooter(profile);
  return page("Spare parts · " + textOf(profile, "name"), body);
}

std::string bookPage(const Json& showroom, const std::string& src, const std::string& kind,
                     const std::string& vehicle) {
  const Json& profile = showroom["profile"];
  std::string slug = textOf(showroom, "slug");
  std::string today = todayIso();
  // With no kind asked for, "service" is selected.
  std::string chosenKind = kind.empty() ? "service" : kind;
  // Builds the options of a fixed table, marking the one equal to chosen; labels come from
  // constant tables and are not escaped.
  auto options = [](const auto& table, const std::string& chosen) {
    std::string out;
    for (const auto& [key, label] : table)
      out += std::string("<option value=\"") + key + "\"" + (chosen == key ? " selected" : "") + ">" +
             label + "</option>";
    return out;
  };
  std::string kinds;
  for (const auto& [key, label] : kAppointmentKinds) {
    // The showroom visit is left out of this form's choices.
    if (std::string_view(key) == "showroom_visit") continue;
    kinds += std::string("<option value=\"") + key + "\"" + (chosenKind == key ? " selected" : "") + ">" +
             label + "</option>";
  }
  // The date input starts at today and is limited to the coming 12 months.
  std::string body =
      shopHeader(profile) + "<main>\n" + navLinks(showroom, src) +
      "<div class=\"card\"><div class=\"in\"><h1>Book a service</h1>"
      "<p class=\"note\">A service, a test drive or an inspection: the shop calls you to confirm.</p>"
      "<form method=\"post\" action=\"/api/v1/public/appointment\">" +
      hidden("shop", slug) + srcField(src) +
      "<label for=\"kind\">What for</label><select id=\"kind\" name=\"kind\">" + kinds + "</select>" +
      personFields("appt") + "<label for=\"vehicle\">Your vehicle</label><input id=\"vehicle\" name=\"vehicle\" maxlength=\"" +
      std::to_string(kMaxVehicle) + "\" value=\"" + htmlEscape(vehicle) +
      "\" placeholder=\"Make, model and registration\">"
      "<label for=\"need\">What it needs</label><select id=\"need\" name=\"need\">" +
      options(kNeeds, "service") + "</select>"
      "<label for=\"date\">Preferred date</label><input id=\"date\" name=\"pref_date\" type=\"date\" required min=\"" +
      today + "\" max=\"" + addMonthsIso(today, 12) + "\" value=\"" + today + "\">" +
      "<label for=\"slot\">Time of day</label><select id=\"slot\" name=\"slot\">" + options(kSlots, "morning") +
      "</select>" + messageField("appt", "Anything else we should know") + honeypot() +
      "<button type=\"submit\">Send booking</button></form></div></div>\n</main>\n" + shopFooter(profile);
  return page("Book a service · " + textOf(profile, "name"), body);
}

std::string jobPage(const PublicItem& job) {
  const Json& j = job.item;
  static const std::pair<const char*, const char*> kStatus[] = {
      {"open", "Received"},         {"in_progress", "Work in progress"},
      {"ready", "Ready for pickup"}, {"delivered", "Delivered"},
      {"cancelled", "Cancelled"}};
  std::string status = textOf(j, "status");
  // A status not in the table is shown as it stands (escaped below), and no status reads
  // "Received".
  std::string label = status.empty() ? "Received" : status;
  for (const auto& [key, text] : kStatus)
    if (status == key) label = text;
  std::string title = "Job card " + textOf(j, "job_no");
  std::string body = "<main><h1>" + htmlEscape(title) + "</h1>\n<p class=\"price\">" + htmlEscape(label) +
                     "</p>\n<div class=\"card\"><div class=\"in\"><dl>" + row("Vehicle", textOf(j, "vehicle_reg")) +
                     row("Description", textOf(j, "vehicle_desc")) + row("Received on", textOf(j, "in_date")) +
                     row("Delivered on", textOf(j, "out_date")) + "</dl></div></div></main>\n" +
                     shopFooter(job.profile);
  return page(title, body);
}

std::string thanksPage(const ThanksNote& note) {
  std::string shop = textOf(note.profile, "name");
  // by is escaped once here and then built into text, which goes into the page as it is.
  std::string by = shop.empty() ? "The shop" : htmlEscape(shop);
  std::string what = note.what.empty() ? "" : " (" + htmlEscape(note.what) + ")";
  std::string text;
  // The kind picks the sentence; any kind not named here gets the question wording.
  if (note.kind == "booking")
    text = "Your booking request" + what + " has reached " + by + ". " +
           (note.deposit > 0 ? "They will call you to take the deposit of " + rupees(note.deposit) +
                                   " and hold the vehicle for you. Nothing has been charged."
                             : std::string("They will call you to confirm and hold the vehicle for you."));
  else if (note.kind == "part_order")
    text = "Your order" + what + " has reached " + by + ". They will call you when it is ready.";
  else if (note.kind == "appointment")
    text = "Your request for " + htmlEscape(note.when) + " has reached " + by + ". They will call you to confirm.";
  else
    text = "Your question" + what + " has reached " + by + ". They will call you soon.";
  std::string body = "<main><div class=\"card\"><div class=\"in\"><h1>Thank you, " + htmlEscape(note.name) +
                     "!</h1><p>" + text + "</p>" + callButtons(note.profile) +
                     "<div class=\"actions\"><a class=\"btn\" href=\"" + htmlEscape(note.back) +
                     "\">Back</a></div></div></div></main>";
  return page("Thank you", body);
}

std::string formProblemPage(const std::string& message, const std::string& back) {
  std::string body = "<main><div class=\"card\"><div class=\"in\"><h1>Please check the form</h1>"
                     "<p class=\"problem\">" + htmlEscape(message) + "</p>";
  // The back link is shown only when the caller gives one.
  if (!back.empty())
    body += "<div class=\"actions\"><a class=\"btn\" href=\"" + htmlEscape(back) + "\">Back to the form</a></div>";
  return page("Please check the form", body + "</div></div></main>");
}

// minutesText turns the wait into the words shown, rather than raw seconds.
std::string tooManyPage(std::int64_t waitSeconds) {
  return page("Please wait a little",
              "<main><div class=\"card\"><div class=\"in\"><h1>Please wait a little</h1><p>We have received "
              "many requests from you in a short time. Please try again in " +
                  minutesText(waitSeconds) + ".</p></div></div></main>");
}

std::string notFoundPage() {
  return page("Not found", "<main><h1>Not found</h1>\n<p>This link is not valid any more.</p></main>");
}

}  // namespace webhost
