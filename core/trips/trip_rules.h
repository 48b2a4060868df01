#pragma once

// The rules of the dealer's trip register: when a vehicle may go out and come
// back, and the register as it is shown, printed and exported.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/records/trip.h"
#include "core/records/vehicle.h"

namespace motors {

// Why a trip cannot start or end; None when it can.
enum class TripProblem {
  None,
  NoVehicle,         // no such vehicle
  NotHeld,           // sold, returned or dismantled: not the dealer's to drive
  AlreadyOut,        // the vehicle has an open trip
  NotOut,            // ending: the vehicle has no open trip
  BadPurpose,        // not one of kTripPurposes
  NoteNeeded,        // "other" says what for
  NoDriver,
  NoLicence,
  NoCustomer,        // a test drive names the customer
  NegativeOdometer,  // a reading below 0
  OdometerBack,      // below the vehicle's kilometres or an earlier reading
  NegativeDistance,  // in below out
  EndBeforeStart,    // time in before time out
  Overlap,           // the vehicle was out on another trip at that time
  NoId,              // the list has no id left
};

// The English text of a problem; screens translate it.
const char* tripProblemText(TripProblem p);

// What the Start trip form gathers.
struct TripStart {
  std::string purpose;
  std::string note;
  std::string driver;
  std::string licence;
  std::string customer;
  int64_t odometer = 0;
  LocalDateTime timeOut;
};

// Whether the vehicle may go out as asked, given every trip on record.
TripProblem tripStartProblem(const Vehicle* vehicle, const std::vector<Trip>& trips, const TripStart& start);
// Whether the vehicle's open trip may end so; open is that trip.
TripProblem tripEndProblem(const Trip& open, const std::vector<Trip>& trips, int64_t odometerIn,
                           const LocalDateTime& timeIn);

// The vehicle's open trip in the list, if any.
const Trip* openTripOf(const std::vector<Trip>& trips, int64_t vehicleId);

// Which trips the register shows; absent parts do not filter.
struct TripFilter {
  std::optional<int64_t> vehicleId;
  std::optional<int> year;   // with month: the month the trip went out in
  std::optional<int> month;  // 1..12
};

// The register: open trips first, then newest first (by time out, then id).
std::vector<const Trip*> tripRegister(const std::vector<Trip>& trips, const TripFilter& filter);

// One row as printed and exported, in the register's column order: serial,
// date, registration, purpose, driver, licence, time out, time in, odometer
// out, odometer in, km. Time in carries its date when it is another day.
struct TripRow {
  std::string serial, date, regNo, purpose, driver, licence, timeOut, timeIn, odometerOut, odometerIn, km;
};
TripRow tripRow(const Trip& trip);
// The purpose as the register words it ("Test drive", "Other: the note").
std::string tripPurposeLabel(const std::string& purpose);

// The register as CSV (the accountant export's rules: BOM, CR LF, quoted fields).
std::string tripRegisterCsv(const std::vector<const Trip*>& rows);

}  // namespace motors
