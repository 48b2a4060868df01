/*
 * Reads and writes trip records as JSON, and works out distance and purpose checks. writeJson
 * emits every key in a fixed order, writing time_in as null while the trip is open.
 */
#include "core/records/trip.h"

#include "core/records/record_io.h"

namespace motors {

// Needs both the closing reading and the return time, so a reading without a time gives no
// distance; the result is not clamped.
std::optional<int64_t> Trip::distance() const {
  if (!odometerIn || !timeIn) return std::nullopt;
  return *odometerIn - odometerOut;
}

bool isTripPurpose(std::string_view purpose) {
  for (const char* p : kTripPurposes)
    if (purpose == p) return true;
  return false;
}

std::optional<Trip> Trip::fromJson(const JsonValue& o) {
  auto g = [&o](std::string_view k) { return o.find(k); };
  Trip t;
  t.id = asInt(g("id"));
  t.uid = asS(g("uid"));
  t.vehicleId = asInt(g("vehicle_id"));
  t.regNo = asOptS(g("reg_no"));
  // A missing purpose reads as "other", not the struct's "test_drive"; isTripPurpose is not
  // applied here.
  t.purpose = asS(g("purpose"), "other");
  t.note = asOptS(g("note"));
  t.driver = asS(g("driver"));
  t.licence = asS(g("licence"));
  t.customer = asOptS(g("customer"));
  t.odometerOut = asInt(g("odometer_out"));
  // A trip without a readable start time keeps the epoch rather than the
  // time of reading, so its text stays the same on every load.
  t.timeOut = asDate(g("time_out")).value_or(LocalDateTime());
  t.odometerIn = asIntN(g("odometer_in"));
  t.timeIn = asDate(g("time_in"));
  return t;
}

void Trip::writeJson(JsonWriter& w) const {
  w.beginObject();
  w.field("id", id);
  w.field("uid", uid);
  w.field("vehicle_id", vehicleId);
  w.field("reg_no", regNo);
  w.field("purpose", purpose);
  w.field("note", note);
  w.field("driver", driver);
  w.field("licence", licence);
  w.field("customer", customer);
  w.field("odometer_out", odometerOut);
  w.field("time_out", timeOut.isoString());
  w.field("odometer_in", odometerIn);
  w.key("time_in");
  if (timeIn) w.string(timeIn->isoString()); else w.null();
  w.endObject();
}

std::string Trip::toJson() const { return recordText(*this); }

}  // namespace motors
