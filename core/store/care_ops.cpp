// Customer vehicles and the reminders sent for them.
#include "core/care/care.h"
#include "core/text/text_util.h"
#include "core/store/motor_store.h"

namespace motors {

namespace {

// A field counts as blank when it is absent or holds only whitespace, so a buyer name of "  " with
// no contact is not followed.
bool blank(const std::optional<std::string>& s) { return !s || trim(*s).empty(); }

// The record as the commit left it (with its uid), or the given copy when it is gone.
template <class T>
T afterCommit(const RecordList<T>& list, const T& added) {
  // Looked up again after the commit so the caller gets the stored record with the uid the save
  // gave it; if the record is no longer in the list, the given copy comes back unchanged.
  const T* r = list.byId(added.id);
  return r ? *r : added;
}

CareVehicle newCare(int64_t id, const char* source) {
  CareVehicle c;
  c.id = id;
  c.source = source;
  return c;
}

// "2019 Maruti Swift VXi": the parts that are there, one space apart.
std::string vehicleDescription(const Vehicle& v) {
  // Empty pieces are skipped, so no double spaces appear: year 2019, an empty make and model
  // "Swift" give "2019 Swift".
  std::string out;
  auto add = [&out](const std::string& s) {
    if (s.empty()) return;
    if (!out.empty()) out.push_back(' ');
    out += s;
  };
  if (v.year) add(std::to_string(*v.year));
  if (v.make) add(*v.make);
  if (v.model) add(*v.model);
  if (v.variant) add(*v.variant);
  return out;
}

}  // namespace

// The vehicle is matched to one already followed by registration, contact or description. Unlike
// addCare, this does not commit: the change stays in the list until something else saves it.
std::optional<CareVehicle> MotorStore::careFromSale(const Vehicle& vehicle, const Sale& sale) {
  if (blank(sale.buyerName) && blank(sale.buyerContact)) return std::nullopt;
  const std::string desc = vehicleDescription(vehicle);
  auto found = findCare(cares_.items(), vehicle.regNo, sale.buyerContact, desc);
  // The id is checked before nextId is taken, so a full list adds nothing and hands out no id.
  if (!found && !cares_.idsLeft(1)) return std::nullopt;  // no id left: not followed
  CareVehicle c = found ? cares_[*found] : newCare(cares_.nextId(), "sale");

  // Only fields the sale or vehicle actually has overwrite the followed record, so a sale with no
  // contact keeps the contact already on file.
  if (sale.buyerName) c.customerName = sale.buyerName;
  if (sale.buyerContact) c.contact = sale.buyerContact;
  if (vehicle.regNo) c.regNo = vehicle.regNo;
  if (vehicle.insuranceExpiry) c.insuranceTill = vehicle.insuranceExpiry;
  if (vehicle.pucExpiry) c.pucTill = vehicle.pucExpiry;
  if (vehicle.rcValidTill) c.rcTill = vehicle.rcValidTill;
  if (vehicle.fitnessTill) c.fitnessTill = vehicle.fitnessTill;
  // Vehicle type and vehicle id are always taken from the sold vehicle, even when an existing
  // record is matched.
  c.vtype = vehicle.vtype;
  c.vehicleId = vehicle.id;
  if (!desc.empty()) c.vehicleDesc = desc;
  // A vehicle the shop already follows keeps its service schedule.
  if (!c.lastServiceDate) {
    // recomputeCare then works from this date and km; with no sale date, today stands in.
    c.lastServiceDate = sale.saleDate ? *sale.saleDate : LocalDateTime::now();
    c.lastServiceKm = vehicle.km;
    recomputeCare(c);
  }

  if (found)
    cares_.edit(*found) = c;
  else
    cares_.append(c);
  return c;
}

// The same matching as careFromSale, but on the job's registration, contact and description. This
// does not commit either.
std::optional<CareVehicle> MotorStore::careFromJob(const Job& job) {
  if (blank(job.customerName) && blank(job.contact)) return std::nullopt;
  auto found = findCare(cares_.items(), job.vehicleReg, job.contact, job.vehicleDesc);
  if (!found && !cares_.idsLeft(1)) return std::nullopt;  // no id left: not followed
  CareVehicle c = found ? cares_[*found] : newCare(cares_.nextId(), "service");

  if (job.customerName) c.customerName = job.customerName;
  if (job.contact) c.contact = job.contact;
  if (job.vehicleReg) c.regNo = job.vehicleReg;
  if (job.vehicleDesc) c.vehicleDesc = job.vehicleDesc;
  // Delivering a job is a service, also for a vehicle already followed.
  c.lastServiceDate = job.outDate ? *job.outDate : LocalDateTime::now();
  // Without an odometer reading, the last service km already on file stays.
  if (job.odometer) c.lastServiceKm = job.odometer;
  recomputeCare(c);

  if (found)
    cares_.edit(*found) = c;
  else
    cares_.append(c);
  return c;
}

// The uid is cleared so the store gives one on commit; an id of 0 means the list is full and the
// record is returned without being added.
CareVehicle MotorStore::addCare(CareVehicle c) {
  c.id = cares_.nextId();
  c.uid.clear();
  if (c.id == 0) return c;  // no id left: nothing added
  CareVehicle added = cares_.append(std::move(c));
  commit();
  return afterCommit(cares_, added);
}

// The stored uid is kept, so a caller's copy cannot change it.
bool MotorStore::updateCare(const CareVehicle& c) {
  auto i = cares_.indexOf(c.id);
  if (!i) return false;
  CareVehicle& stored = cares_.edit(*i);
  std::string uid = std::move(stored.uid);
  stored = c;
  stored.uid = std::move(uid);
  commit();
  return true;
}

void MotorStore::deleteCare(int64_t careId) {
  // The vehicle's reminders go with it. The commit runs even when no record matched.
  cares_.removeIf([careId](const CareVehicle& c) { return c.id == careId; });
  reminders_.removeIf([careId](const Reminder& r) { return r.careId == careId; });
  commit();
}

bool MotorStore::careServiced(const CareVehicle& c, std::optional<int64_t> km) {
  auto i = cares_.indexOf(c.id);
  if (!i) return false;
  CareVehicle& stored = cares_.edit(*i);
  stored.lastServiceDate = LocalDateTime::now();
  // With no km given, the last service km stays and only the date moves to now.
  if (km) stored.lastServiceKm = km;
  recomputeCare(stored);
  commit();
  return true;
}

Reminder MotorStore::logReminder(const CareVehicle& c, const std::string& what, const LocalDateTime& due,
                                 const std::string& channel) {
  Reminder r;
  r.id = reminders_.nextId();
  if (r.id == 0) return r;  // no id left: nothing added
  r.careId = c.id;
  r.what = what;
  r.dueDate = due;
  r.channel = channel;
  // Logged as already sent, dated now. An id of 0 returns the reminder without adding it.
  r.status = "sent";
  r.onDate = LocalDateTime::now();
  Reminder added = reminders_.append(std::move(r));
  commit();
  return afterCommit(reminders_, added);
}

}  // namespace motors
