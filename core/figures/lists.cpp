/*
 * Builds the ordered views that the vehicle, sales, customer-care and reminder lists show. Each
 * function collects pointers to elements of the vector it receives, keeps the ones that pass a
 * filter or search where there is one, and orders them with a stable sort, so records that compare
 * equal keep their stored order. careList first folds the search text through careSearchKey and
 * then tests each record with careMatches, so both sides are compared in the same lower-cased
 * form. Nothing is kept between calls.
 */
#include "core/figures/lists.h"

#include <algorithm>

namespace motors {

namespace {

// Case folding of the list texts; letters outside ASCII are compared as written.
std::string lower(std::string_view s) {
  // Only ASCII A to Z change; the bytes of a multi-byte UTF-8 letter are all 0x80 or above, so
  // they pass through untouched.
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

// The six blanks that isspace knows in the "C" locale, tested directly so the result depends
// neither on the locale nor on whether char is signed.
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

}  // namespace

const std::array<VehicleFilterChoice, 3> kVehicleFilters = {{
    {VehicleFilter::InStock, "available", "In stock"},
    {VehicleFilter::Sold, "sold", "Sold"},
    {VehicleFilter::All, "all", "All"},
}};

bool passesVehicleFilter(const Vehicle& v, VehicleFilter filter) {
  switch (filter) {
    case VehicleFilter::InStock: return v.inStock();
    case VehicleFilter::Sold: return v.state() == VehicleStatus::Sold;
    case VehicleFilter::All: return true;
  }
  // Reached only for a value outside the three enumerators.
  return false;
}

std::vector<const Vehicle*> vehicleList(const std::vector<Vehicle>& vehicles, VehicleFilter filter) {
  std::vector<const Vehicle*> out;
  for (const Vehicle& v : vehicles)
    if (passesVehicleFilter(v, filter)) out.push_back(&v);
  std::stable_sort(out.begin(), out.end(), [](const Vehicle* a, const Vehicle* b) { return a->id > b->id; });
  return out;
}

std::vector<const Sale*> salesNewestFirst(const std::vector<Sale>& sales) {
  // Undated sales all compare equal to one another, so they keep their stored order among
  // themselves.
  static const LocalDateTime kUndated = LocalDateTime::fromParts(2000, 1, 1);
  std::vector<const Sale*> out;
  out.reserve(sales.size());
  for (const Sale& s : sales) out.push_back(&s);
  std::stable_sort(out.begin(), out.end(), [](const Sale* a, const Sale* b) {
    return a->saleDate.value_or(kUndated) > b->saleDate.value_or(kUndated);
  });
  return out;
}

std::string careSearchKey(std::string_view typed) {
  while (!typed.empty() && isBlank(typed.front())) typed.remove_prefix(1);
  while (!typed.empty() && isBlank(typed.back())) typed.remove_suffix(1);
  return lower(typed);
}

bool careMatches(const CareVehicle& c, std::string_view key) {
  if (key.empty()) return true;
  std::string joined;
  bool first = true;
  // Present fields are joined in this order with single spaces, so name "A" and registration "B"
  // without a phone give "a b". A key that holds a space can therefore match across the end of one
  // field and the start of the next.
  for (const auto* part : {&c.customerName, &c.contact, &c.regNo, &c.vehicleDesc}) {
    if (!*part) continue;
    if (!first) joined.push_back(' ');
    first = false;
    joined.append(**part);
  }
  return lower(joined).find(key) != std::string::npos;
}

std::vector<const CareVehicle*> careList(const std::vector<CareVehicle>& cares, std::string_view search) {
  const std::string key = careSearchKey(search);
  struct Row {
    std::string name;
    const CareVehicle* care;
  };
  std::vector<Row> rows;
  for (const CareVehicle& c : cares)
    if (careMatches(c, key)) rows.push_back({lower(c.customerName.value_or("")), &c});
  std::stable_sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) { return a.name < b.name; });
  std::vector<const CareVehicle*> out;
  out.reserve(rows.size());
  for (const Row& r : rows) out.push_back(r.care);
  return out;
}

std::vector<const Reminder*> remindersNewestFirst(const std::vector<Reminder>& reminders) {
  std::vector<const Reminder*> out;
  out.reserve(reminders.size());
  // Walking backwards puts the last stored reminder first.
  for (auto it = reminders.rbegin(); it != reminders.rend(); ++it) out.push_back(&*it);
  return out;
}

}  // namespace motors
