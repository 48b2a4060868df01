// Vehicle stock, sales, payments and photos.
#include <algorithm>

#include "core/figures/accounts.h"
#include "core/store/motor_store.h"

namespace motors {

Vehicle MotorStore::addVehicle(Vehicle vehicle) {
  vehicle.id = vehicles_.nextId();
  vehicle.uid.clear();
  if (vehicle.id == 0) return vehicle;  // no id left: nothing added
  const int64_t id = vehicles_.append(std::move(vehicle)).id;
  commit();
  return *vehicles_.byId(id);  // as saved, with its uid
}

bool MotorStore::saveVehicle(const Vehicle& changed) {
  auto i = vehicles_.indexOf(changed.id);
  if (!i) return false;
  const Vehicle& stored = vehicles_[*i];
  const bool photosChanged = stored.photos != changed.photos;
  if (photosChanged || !(stored == changed)) {
    Vehicle& v = vehicles_.edit(*i);
    // The copy may predate the uids the last save gave; the website knows
    // the record and its photos by the stored ones.
    std::string uid = std::move(v.uid);
    std::vector<std::string> photoUids = std::move(v.photoUids);
    v = changed;
    v.uid = std::move(uid);
    if (!photosChanged) v.photoUids = std::move(photoUids);
  }
  commit();
  return true;
}

bool MotorStore::deleteVehicle(int64_t vehicleId) {
  size_t vehicles = vehicles_.removeIf([vehicleId](const Vehicle& v) { return v.id == vehicleId; });
  // A later vehicle may take this id again; its sale, payments and enquiries
  // must not show up under that vehicle.
  for (const Sale& s : sales_)
    if (s.vehicleId == vehicleId) keepCancelled(s.gst);
  size_t others = sales_.removeIf([vehicleId](const Sale& s) { return s.vehicleId == vehicleId; }) +
                  payments_.removeIf([vehicleId](const Payment& p) { return p.vehicleId == vehicleId; }) +
                  enquiries_.removeIf([vehicleId](const Enquiry& e) { return e.vehicleId == vehicleId; });
  if (vehicles + others > 0) commit();
  return vehicles > 0;
}

std::optional<Sale> MotorStore::sellVehicle(int64_t vehicleId, Sale sale, double initialPayment) {
  auto i = vehicles_.indexOf(vehicleId);
  if (!i) return std::nullopt;
  // A second sale of the same vehicle would count its price twice.
  if (!vehicles_[*i].canBeSold()) return std::nullopt;
  if (!sales_.idsLeft(1) || (initialPayment > 0 && !payments_.idsLeft(1))) return std::nullopt;

  sale.id = sales_.nextId();
  sale.uid.clear();
  sale.vehicleId = vehicleId;
  issueIfDue(sale.gst, sale.saleDate);
  const Sale& added = sales_.append(std::move(sale));
  vehicles_.edit(*i).status = statusText(VehicleStatus::Sold);

  if (initialPayment > 0) {
    Payment p;
    p.id = payments_.nextId();
    p.vehicleId = vehicleId;
    p.amount = initialPayment;
    p.mode = added.payMode;
    p.onDate = added.saleDate ? *added.saleDate : LocalDateTime::now();
    p.note = "Initial payment";
    payments_.append(std::move(p));
  }

  const int64_t saleId = added.id;
  careFromSale(vehicles_[*i], added);
  commit();
  return *sales_.byId(saleId);
}

const Sale* MotorStore::saleForVehicle(int64_t vehicleId) const {
  for (const Sale& s : sales_)
    if (s.vehicleId == vehicleId) return &s;
  return nullptr;
}

std::vector<Payment> MotorStore::paymentsFor(int64_t vehicleId) const {
  std::vector<Payment> out;
  for (const Payment& p : payments_)
    if (p.vehicleId == vehicleId) out.push_back(p);
  static const LocalDateTime kUndated = LocalDateTime::fromParts(2000, 1, 1);
  std::stable_sort(out.begin(), out.end(), [](const Payment& a, const Payment& b) {
    return a.onDate.value_or(kUndated) < b.onDate.value_or(kUndated);
  });
  return out;
}

double MotorStore::paidFor(int64_t vehicleId) const { return saleAccount(*this, vehicleId).paid; }

Payment MotorStore::addPayment(Payment payment) {
  payment.id = payments_.nextId();
  payment.uid.clear();
  if (payment.id == 0) return payment;  // no id left: nothing added
  const int64_t id = payments_.append(std::move(payment)).id;
  commit();
  return *payments_.byId(id);
}

bool MotorStore::deletePayment(int64_t paymentId) {
  if (payments_.removeIf([paymentId](const Payment& p) { return p.id == paymentId; }) == 0) return false;
  commit();
  return true;
}

bool MotorStore::addVehiclePhoto(int64_t vehicleId, std::string base64) {
  auto i = vehicles_.indexOf(vehicleId);
  if (!i) return false;
  // Old records may lack uids for their photos; fill them first so the new
  // uid lands at the new photo's index.
  ensureUids();
  Vehicle& v = vehicles_.edit(*i);
  v.photos.push_back(std::move(base64));
  v.photoUids.push_back(newUid());
  commit();
  return true;
}

bool MotorStore::removeVehiclePhoto(int64_t vehicleId, int64_t index) {
  auto i = vehicles_.indexOf(vehicleId);
  if (!i) return false;
  ensureUids();
  bool inRange = index >= 0 && static_cast<size_t>(index) < vehicles_[*i].photos.size();
  if (inRange) {
    Vehicle& v = vehicles_.edit(*i);
    v.photos.erase(v.photos.begin() + index);
    v.photoUids.erase(v.photoUids.begin() + index);
  }
  commit();
  return inRange;
}

}  // namespace motors
