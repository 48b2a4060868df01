#pragma once

// The orders and filters of the vehicle, sales and customer-care lists. Each
// returns pointers into the list it was given, valid until the store changes
// (screens rebuild on every store notification anyway).

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "core/records/records.h"

namespace motors {

// ---- vehicles ----

enum class VehicleFilter { InStock, Sold, All };

struct VehicleFilterChoice {
  VehicleFilter filter;
  const char* value;     // the stored filter value
  const char* chipText;  // English; the UI translates it
};
// The filter chips in the order they are shown; the first is the initial filter.
extern const std::array<VehicleFilterChoice, 3> kVehicleFilters;

// In stock: "available" or "reserved"; sold: "sold"; all: every vehicle.
bool passesVehicleFilter(const Vehicle& v, VehicleFilter filter);
// The vehicles that pass, newest (highest id) first.
std::vector<const Vehicle*> vehicleList(const std::vector<Vehicle>& vehicles, VehicleFilter filter);

// ---- sales ----

// Newest sale first; a sale without a date counts as 1 January 2000. Equal
// dates keep the stored order.
std::vector<const Sale*> salesNewestFirst(const std::vector<Sale>& sales);

// ---- customer care ----

// The search text as the care list compares it: trimmed and lower-cased.
std::string careSearchKey(std::string_view typed);
// A customer vehicle matches when the key is empty or when its name, phone,
// registration and description (the absent ones left out), joined by spaces
// and lower-cased, contain the key.
bool careMatches(const CareVehicle& c, std::string_view key);
// The matching customer vehicles by customer name, ignoring case (no name
// sorts as ""); equal names keep the stored order. The search text is
// trimmed and lower-cased here.
std::vector<const CareVehicle*> careList(const std::vector<CareVehicle>& cares, std::string_view search);

// Reminders sent, newest first: the reverse of the stored order.
std::vector<const Reminder*> remindersNewestFirst(const std::vector<Reminder>& reminders);

}  // namespace motors
