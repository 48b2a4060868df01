#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/json/json_value.h"
#include "core/time/local_date_time.h"

namespace motors {

class JsonWriter;

// One drive of a vehicle the dealer holds: out with an odometer reading and a
// time, back in with another. The registration is kept on the trip itself so
// the register still reads right after the vehicle is edited or gone.
struct Trip {
  int64_t id = 0;
  std::string uid;
  int64_t vehicleId = 0;
  std::optional<std::string> regNo;
  std::string purpose = "test_drive";
  std::optional<std::string> note;
  std::string driver;
  std::string licence;
  std::optional<std::string> customer;
  int64_t odometerOut = 0;
  LocalDateTime timeOut;
  std::optional<int64_t> odometerIn;
  OptDate timeIn;

  bool open() const { return !timeIn.has_value(); }
  // Kilometres driven; absent while the trip is open.
  std::optional<int64_t> distance() const;

  static std::optional<Trip> fromJson(const JsonValue& o);
  void writeJson(JsonWriter& w) const;
  std::string toJson() const;
  bool operator==(const Trip&) const = default;
};

// The purposes a dealer may drive a vehicle for, in the order forms offer them.
inline constexpr const char* kTripPurposes[] = {"test_drive", "repair", "puc", "fitness", "transport", "other"};
bool isTripPurpose(std::string_view purpose);

}  // namespace motors
