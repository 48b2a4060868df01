#include "pages.h"

#include <cmath>
#include <vector>

namespace webhost {
namespace {

std::string textOf(const Json& object, const char* key) {
  auto it = object.find(key);
  if (it == object.end() || it->is_null()) return "";
  if (it->is_string()) return it->get<std::string>();
  return dumpJson(*it);
}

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

std::string page(const std::string& title, const std::string& body) {
  return "<!doctype html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
         "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"
         "<title>" + htmlEscape(title) + "</title>"
         "<style>body{font-family:system-ui,sans-serif;max-width:720px;margin:2em auto;padding:0 1em;"
         "color:#1b1f2a}h1{color:#6C8CFF}img{max-width:100%;border-radius:8px;margin:.3em 0}"
         "dt{font-weight:600}.shop{margin-top:2em;color:#555}</style></head><body>\n" +
         body + "\n</body></html>\n";
}

std::string shopFooter(const Json& profile) {
  std::string out = "<div class=\"shop\"><strong>" + htmlEscape(textOf(profile, "name")) + "</strong>";
  for (const char* key : {"tagline", "address", "phone"}) {
    std::string v = textOf(profile, key);
    if (!v.empty()) out += "<br>" + htmlEscape(v);
  }
  return out + "</div>";
}

std::string row(const char* label, const std::string& value) {
  if (value.empty()) return "";
  return std::string("<dt>") + label + "</dt><dd>" + htmlEscape(value) + "</dd>";
}

}  // namespace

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

std::string vehiclePage(const PublicItem& vehicle) {
  const Json& v = vehicle.item;
  std::string title = vehicleTitle(v);
  std::string body = "<h1>" + htmlEscape(title) + "</h1>\n";
  std::string status = textOf(v, "status");
  if (status == "sold") body += "<p><strong>Sold</strong></p>\n";
  else if (status == "reserved") body += "<p><strong>Reserved</strong></p>\n";
  body += "<p style=\"font-size:1.4em\">" + rupees(amountOf(v, "ask_price")) + "</p>\n";
  for (const auto& uid : vehicle.photoUids)
    body += "<img src=\"/motors/v/" + htmlEscape(vehicle.token) + "/photo/" + htmlEscape(uid) +
            "\" alt=\"" + htmlEscape(title) + "\">\n";
  body += "<dl>" + row("Type", textOf(v, "vtype")) + row("Fuel", textOf(v, "fuel")) +
          row("Transmission", textOf(v, "transmission")) +
          row("Kilometres", textOf(v, "km")) + row("Owners", textOf(v, "owners_count")) +
          row("Colour", textOf(v, "color")) + "</dl>\n";
  double deposit = amountOf(v, "deposit_amount");
  if (deposit > 0) body += "<p>Booking deposit: " + rupees(deposit) + "</p>\n";
  body += shopFooter(vehicle.profile);
  return page(title, body);
}

std::string jobPage(const PublicItem& job) {
  const Json& j = job.item;
  static const std::pair<const char*, const char*> kStatus[] = {
      {"open", "Received"},         {"in_progress", "Work in progress"},
      {"ready", "Ready for pickup"}, {"delivered", "Delivered"},
      {"cancelled", "Cancelled"}};
  std::string status = textOf(j, "status");
  std::string label = status.empty() ? "Received" : status;
  for (const auto& [key, text] : kStatus)
    if (status == key) label = text;
  std::string title = "Job card " + textOf(j, "job_no");
  std::string body = "<h1>" + htmlEscape(title) + "</h1>\n<p style=\"font-size:1.4em\">" +
                     htmlEscape(label) + "</p>\n<dl>" + row("Vehicle", textOf(j, "vehicle_reg")) +
                     row("Description", textOf(j, "vehicle_desc")) +
                     row("Received on", textOf(j, "in_date")) +
                     row("Delivered on", textOf(j, "out_date")) + "</dl>\n" +
                     shopFooter(job.profile);
  return page(title, body);
}

std::string showroomPage(const Json& showroom) {
  const Json& profile = showroom["profile"];
  std::string name = textOf(profile, "name");
  std::string body = "<h1>" + htmlEscape(name) + "</h1>\n<ul>\n";
  for (const auto& v : showroom["vehicles"]) {
    body += "<li><a href=\"/motors/v/" + htmlEscape(textOf(v, "public_token")) + "\">" +
            htmlEscape(vehicleTitle(v)) + "</a> — " + rupees(amountOf(v, "ask_price")) + "</li>\n";
  }
  if (showroom["vehicles"].empty()) body += "<li>No vehicles listed right now.</li>\n";
  body += "</ul>\n" + shopFooter(profile);
  return page(name, body);
}

std::string bookPage(const Json& showroom) {
  const Json& profile = showroom["profile"];
  std::string name = textOf(profile, "name");
  std::string phone = textOf(profile, "phone");
  std::string body = "<h1>Book a service</h1>\n<p>" +
                     (phone.empty() ? "Visit us to book a service."
                                    : "Call " + htmlEscape(phone) + " to book a service.") +
                     "</p>\n" + shopFooter(profile);
  return page("Book a service · " + name, body);
}

std::string notFoundPage() {
  return page("Not found", "<h1>Not found</h1>\n<p>This link is not valid any more.</p>");
}

}  // namespace webhost
