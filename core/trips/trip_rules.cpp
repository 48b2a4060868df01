/*
 * Checks whether a vehicle may start or end a trip against every trip on record, and builds the
 * register that is shown and exported. Both checks return the first problem they find. They share
 * a half-open overlap test, and the start check also finds the highest earlier odometer reading.
 * tripRegister filters the trips, orders them and returns pointers into the caller's vector, so
 * that vector must not change while the pointers are in use. tripRow turns one trip into display
 * text, and tripRegisterCsv writes a header and then one such row per pointer.
 */
#include "core/trips/trip_rules.h"

#include <algorithm>
#include <cstdio>

#include "core/export/csv_export.h"
#include "core/text/text_util.h"

namespace motors {

const char* tripProblemText(TripProblem p) {
  switch (p) {
    case TripProblem::None: return "";
    case TripProblem::NoVehicle: return "This vehicle is no longer on record.";
    case TripProblem::NotHeld: return "Only a vehicle in stock or in custody can be taken on a trip.";
    case TripProblem::AlreadyOut: return "This vehicle is already out on a trip.";
    case TripProblem::NotOut: return "This vehicle has no open trip.";
    case TripProblem::BadPurpose: return "Choose the purpose of the trip.";
    case TripProblem::NoteNeeded: return "Say what the trip is for.";
    case TripProblem::NoDriver: return "Enter the driver's name.";
    case TripProblem::NoLicence: return "Enter the driving licence number.";
    case TripProblem::NoCustomer: return "Enter the customer's name for a test drive.";
    case TripProblem::NegativeOdometer: return "The odometer reading cannot be below 0.";
    case TripProblem::OdometerBack: return "The odometer reading is below the vehicle's last reading.";
    case TripProblem::NegativeDistance: return "The odometer in cannot be below the odometer out.";
    case TripProblem::EndBeforeStart: return "A trip cannot end before it starts.";
    case TripProblem::Overlap: return "The vehicle was out on another trip at that time.";
    case TripProblem::NoId: return "No more trips can be recorded.";
  }
  // Reached only by a value outside the named enumerators.
  return "";
}

namespace {

// The half-open time the trip kept the vehicle out; an open trip runs on.
bool overlaps(const Trip& t, const LocalDateTime& from, const std::optional<LocalDateTime>& to) {
  // Trip t holds the vehicle over [timeOut, timeIn), and an open trip has no end. With t at
  // 10:00–12:00, a span starting at 12:00 does not overlap, so back-to-back trips are allowed.
  const bool startsBeforeOtherEnds = !t.timeIn || from < *t.timeIn;
  const bool otherStartsBeforeEnd = !to || t.timeOut < *to;
  return startsBeforeOtherEnds && otherStartsBeforeEnd;
}

// The highest odometer reading the vehicle's trips out before `before` show.
std::optional<int64_t> lastReading(const std::vector<Trip>& trips, int64_t vehicleId, const LocalDateTime& before,
                                   int64_t skipId) {
  // A trip not yet back counts with its odometer out. Only trips that went out strictly before
  // `before` count, and the trip with id skipId is left out.
  std::optional<int64_t> best;
  for (const Trip& t : trips) {
    if (t.vehicleId != vehicleId || t.id == skipId || !(t.timeOut < before)) continue;
    int64_t r = t.odometerIn.value_or(t.odometerOut);
    if (!best || r > *best) best = r;
  }
  return best;
}

}  // namespace

// The checks run in a fixed order: the vehicle, then the form fields, then the odometer and times.
// The caller sees only the first problem.
TripProblem tripStartProblem(const Vehicle* vehicle, const std::vector<Trip>& trips, const TripStart& start) {
  if (vehicle == nullptr) return TripProblem::NoVehicle;
  if (!vehicle->inStock()) return TripProblem::NotHeld;
  if (openTripOf(trips, vehicle->id)) return TripProblem::AlreadyOut;
  if (!isTripPurpose(start.purpose)) return TripProblem::BadPurpose;
  // A note or name that is only blanks after trim counts as missing.
  if (start.purpose == "other" && trim(start.note).empty()) return TripProblem::NoteNeeded;
  if (trim(start.driver).empty()) return TripProblem::NoDriver;
  if (trim(start.licence).empty()) return TripProblem::NoLicence;
  if (start.purpose == "test_drive" && trim(start.customer).empty()) return TripProblem::NoCustomer;
  if (start.odometer < 0) return TripProblem::NegativeOdometer;
  // With no end given, the new trip runs on. Any trip of this vehicle that is still open, or came
  // back after the new time out, clashes. A 10:00–12:00 trip blocks a start at 09:00 or 11:00, but
  // not at 12:00.
  for (const Trip& t : trips)
    if (t.vehicleId == vehicle->id && overlaps(t, start.timeOut, std::nullopt)) return TripProblem::Overlap;
  // An odometer never runs back: not below the vehicle's kilometres, nor below
  // what an earlier trip read.
  if (vehicle->km && start.odometer < *vehicle->km) return TripProblem::OdometerBack;
  // If the vehicle shows 5000 km and an earlier trip came back at 5200, a start at 5100 is
  // OdometerBack.
  if (auto last = lastReading(trips, vehicle->id, start.timeOut, 0); last && start.odometer < *last)
    return TripProblem::OdometerBack;
  return TripProblem::None;
}

TripProblem tripEndProblem(const Trip& open, const std::vector<Trip>& trips, int64_t odometerIn,
                           const LocalDateTime& timeIn) {
  // The odometer checks come before the time checks, and Overlap is checked last.
  if (!open.open()) return TripProblem::NotOut;
  if (odometerIn < 0) return TripProblem::NegativeOdometer;
  if (odometerIn < open.odometerOut) return TripProblem::NegativeDistance;
  // Equal times pass, so a trip may last no time at all.
  if (timeIn < open.timeOut) return TripProblem::EndBeforeStart;
  // The trip being ended is skipped by its id, and its span is treated as closed at timeIn.
  for (const Trip& t : trips)
    if (t.vehicleId == open.vehicleId && t.id != open.id && overlaps(t, open.timeOut, timeIn))
      return TripProblem::Overlap;
  return TripProblem::None;
}

// Returns the first open trip in list order. The pointer points into the caller's vector.
const Trip* openTripOf(const std::vector<Trip>& trips, int64_t vehicleId) {
  for (const Trip& t : trips)
    if (t.vehicleId == vehicleId && t.open()) return &t;
  return nullptr;
}

std::vector<const Trip*> tripRegister(const std::vector<Trip>& trips, const TripFilter& filter) {
  std::vector<const Trip*> out;
  out.reserve(trips.size());
  for (const Trip& t : trips) {
    if (filter.vehicleId && t.vehicleId != *filter.vehicleId) continue;
    // Year and month filter on their own, so a month without a year matches that month in every
    // year.
    if (filter.year && t.timeOut.year() != *filter.year) continue;
    if (filter.month && t.timeOut.month() != *filter.month) continue;
    out.push_back(&t);
  }
  // Open trips come first. After that, a later time out comes first, and on equal times the higher
  // id wins, so ids 7 and 5 go out as 7, 5.
  std::stable_sort(out.begin(), out.end(), [](const Trip* a, const Trip* b) {
    if (a->open() != b->open()) return a->open();
    if (a->timeOut != b->timeOut) return b->timeOut < a->timeOut;
    return a->id > b->id;
  });
  return out;
}

std::string tripPurposeLabel(const std::string& purpose) {
  if (purpose == "test_drive") return "Test drive";
  if (purpose == "repair") return "Repair or maintenance";
  if (purpose == "puc") return "Pollution check";
  if (purpose == "fitness") return "Fitness check";
  if (purpose == "transport") return "Moving the vehicle";
  if (purpose == "other") return "Other";
  // A purpose not listed here comes back unchanged.
  return purpose;
}

namespace {

// Gives a 24-hour "HH:MM"; the buffer holds those five characters and the terminator.
std::string hhmm(const LocalDateTime& t) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%02d:%02d", t.hour(), t.minute());
  return buf;
}

}  // namespace

TripRow tripRow(const Trip& trip) {
  TripRow r;
  r.serial = std::to_string(trip.id);
  r.date = trip.timeOut.dateString();
  r.regNo = trip.regNo.value_or("");
  r.purpose = trip.purpose;
  r.driver = trip.driver;
  r.licence = trip.licence;
  r.timeOut = hhmm(trip.timeOut);
  if (trip.timeIn) {
    // Time in shows only the clock time on the same day. Out 2024-03-05 22:00 and in 2024-03-06
    // 01:30 gives "2024-03-06 01:30".
    r.timeIn = trip.timeIn->dayNumber() == trip.timeOut.dayNumber() ? hhmm(*trip.timeIn)
                                                                     : trip.timeIn->dateString() + " " + hhmm(*trip.timeIn);
  }
  // Time in, odometer in and km stay empty strings when the trip has no such value.
  r.odometerOut = std::to_string(trip.odometerOut);
  if (trip.odometerIn) r.odometerIn = std::to_string(*trip.odometerIn);
  if (auto d = trip.distance()) r.km = std::to_string(*d);
  return r;
}

std::string tripRegisterCsv(const std::vector<const Trip*>& rows) {
  // Starts with the UTF-8 byte order mark.
  std::string out = "\xEF\xBB\xBF";
  // Puts each field through csvField, joins the fields with commas and ends the line with CR LF.
  auto line = [&out](std::initializer_list<std::string> fields) {
    bool first = true;
    for (const std::string& f : fields) {
      if (!first) out += ',';
      first = false;
      out += csvField(f);
    }
    out += "\r\n";
  };
  line({"Serial", "Date", "Registration", "Purpose", "Driver", "Licence", "Time out", "Time in", "Odometer out",
        "Odometer in", "Km", "Customer", "Note"});
  for (const Trip* t : rows) {
    TripRow r = tripRow(*t);
    // The purpose column carries the label rather than the stored value. Customer and note come
    // from the trip itself and are empty when absent.
    line({r.serial, r.date, r.regNo, tripPurposeLabel(r.purpose), r.driver, r.licence, r.timeOut, r.timeIn,
          r.odometerOut, r.odometerIn, r.km, t->customer.value_or(""), t->note.value_or("")});
  }
  return out;
}

}  // namespace motors
