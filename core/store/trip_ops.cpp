// The dealer's trip register, the vehicle's reported dates and the dealer's
// own details (UPI ID, authorisation).
#include "core/payments/upi.h"
#include "core/store/motor_store.h"
#include "core/text/text_util.h"

namespace motors {

// Validation runs first, then the id check, so a full id range reports NoId only for an otherwise
// valid start. The id is kept rather than the appended reference, and the trip is read back after
// commit, so the outcome carries it as stored.
TripOutcome MotorStore::startTrip(int64_t vehicleId, const TripStart& start) {
  TripOutcome out;
  const Vehicle* v = vehicles_.byId(vehicleId);
  out.problem = tripStartProblem(v, trips_.items(), start);
  if (!out.ok()) return out;
  // idsLeft(1) is false once nextId() has reached 0, that is, when the largest id is the largest
  // integer.
  if (!trips_.idsLeft(1)) {
    out.problem = TripProblem::NoId;
    return out;
  }
  Trip t;
  t.id = trips_.nextId();
  t.vehicleId = vehicleId;
  t.regNo = v->regNo;
  t.purpose = start.purpose;
  t.note = trimOrNone(start.note);
  t.driver = trim(start.driver);
  t.licence = trim(start.licence);
  t.customer = trimOrNone(start.customer);
  t.odometerOut = start.odometer;
  t.timeOut = start.timeOut;
  const int64_t id = trips_.append(std::move(t)).id;
  commit();
  out.trip = *trips_.byId(id);
  return out;
}

// No open trip gives NotOut for a known vehicle and NoVehicle otherwise; nothing changes in either
// case.
TripOutcome MotorStore::endTrip(int64_t vehicleId, int64_t odometerIn, const LocalDateTime& timeIn) {
  TripOutcome out;
  const Trip* open = openTrip(vehicleId);
  if (open == nullptr) {
    out.problem = vehicles_.byId(vehicleId) ? TripProblem::NotOut : TripProblem::NoVehicle;
    return out;
  }
  out.problem = tripEndProblem(*open, trips_.items(), odometerIn, timeIn);
  if (!out.ok()) return out;
  // The index is the open trip's offset in trips_' storage; edit needs an index, not a pointer.
  const size_t at = static_cast<size_t>(open - trips_.items().data());
  Trip& t = trips_.edit(at);
  t.odometerIn = odometerIn;
  t.timeIn = timeIn;
  out.trip = t;
  // The vehicle's kilometres follow the odometer (a vehicle deleted while out
  // has none to follow).
  if (auto vi = vehicles_.indexOf(vehicleId); vi && vehicles_[*vi].km != odometerIn)
    vehicles_.edit(*vi).km = odometerIn;
  commit();
  return out;
}

// The date is cut to the start of its day. The vehicle is edited only when that differs, so an
// unchanged date keeps its cached text, but commit still runs.
bool MotorStore::setReportedOn(int64_t vehicleId, bool receipt, const OptDate& on) {
  auto i = vehicles_.indexOf(vehicleId);
  if (!i) return false;
  const OptDate day = on ? OptDate(on->startOfDay()) : std::nullopt;
  const OptDate& current = receipt ? vehicles_[*i].receiptReportedOn : vehicles_[*i].deliveryReportedOn;
  if (current != day) {
    Vehicle& v = vehicles_.edit(*i);
    (receipt ? v.receiptReportedOn : v.deliveryReportedOn) = day;
  }
  commit();
  return true;
}

// An empty UPI ID clears it. A non-empty one that isUpiId rejects returns false with nothing
// changed.
bool MotorStore::saveDealerProfile(const std::string& upiId, const std::string& certNo, const OptDate& validTill) {
  const std::string upi = trim(upiId);
  if (!upi.empty() && !isUpiId(upi)) return false;
  shopUpiId_ = upi;
  authCertNo_ = trim(certNo);
  authValidTill_ = validTill ? OptDate(validTill->startOfDay()) : std::nullopt;
  commit();
  return true;
}

// Unlike saveDealerProfile, nothing is trimmed or checked and no commit is made; only the date is
// cut to its day.
void MotorStore::syncSetDealerProfile(std::string upiId, std::string certNo, OptDate validTill) {
  shopUpiId_ = std::move(upiId);
  authCertNo_ = std::move(certNo);
  authValidTill_ = validTill ? OptDate(validTill->startOfDay()) : std::nullopt;
}

}  // namespace motors
