// Custody of vehicles: papers checklist, return to owner, dismantling and
// harvesting used parts.
#include "core/store/motor_store.h"
#include "core/vehicles/custody.h"
#include "core/text/text_util.h"

namespace motors {

bool MotorStore::seedPapers(int64_t vehicleId) {
  auto i = vehicles_.indexOf(vehicleId);
  // A vehicle that already has papers is refused, so seeding never duplicates the checklist; each
  // item starts as "pending".
  if (!i || !vehicles_[*i].papers.empty()) return false;
  Vehicle& v = vehicles_.edit(*i);
  for (const std::string& item : paperChecklist(v)) {
    PaperEntry e;
    setPaperText(e, "item", item);
    setPaperText(e, "status", "pending");
    v.papers.push_back(std::move(e));
  }
  commit();
  return true;
}

bool MotorStore::setPaperStatus(int64_t vehicleId, int64_t index, const std::string& status) {
  auto i = vehicles_.indexOf(vehicleId);
  if (!i || !isPaperStatus(status)) return false;
  // The index is range-checked as a signed value before the cast, because a negative index would
  // wrap to a huge size_t.
  if (index < 0 || static_cast<size_t>(index) >= vehicles_[*i].papers.size()) return false;
  setPaperText(vehicles_.edit(*i).papers[static_cast<size_t>(index)], "status", status);
  commit();
  return true;
}

bool MotorStore::returnVehicle(int64_t vehicleId, const std::string& note) {
  auto i = vehicles_.indexOf(vehicleId);
  if (!i) return false;
  // Only a consignment vehicle still in stock goes back; a vehicle sold in
  // the meantime (say by a sync while the question was open) keeps its sale.
  const Vehicle& current = vehicles_[*i];
  if (!current.canBeReturned()) return false;
  Vehicle& v = vehicles_.edit(*i);
  v.status = statusText(VehicleStatus::Returned);
  std::string text = trim(note);
  if (!text.empty()) {
    // The note goes on a new line; trim removes the leading newline when there were no notes.
    // Empty notes with "keys given" become "Returned to owner <date>: keys given".
    v.notes = trim(v.notes.value_or("") + "\nReturned to owner " + LocalDateTime::now().dateString() + ": " +
                       text);
  }
  commit();
  return true;
}

bool MotorStore::dismantle(int64_t vehicleId) {
  auto i = vehicles_.indexOf(vehicleId);
  if (!i) return false;
  if (!vehicles_[*i].canBeDismantled()) return false;
  vehicles_.edit(*i).status = statusText(VehicleStatus::Dismantled);
  commit();
  return true;
}

std::optional<Part> MotorStore::harvestPart(int64_t vehicleId, const std::string& name, const std::string& partNo,
                                            double cost, double qty, double sellPrice) {
  const Vehicle* v = vehicles_.byId(vehicleId);
  std::string partName = trim(name);
  if (v == nullptr || partName.empty()) return std::nullopt;
  // Zero, negative or NaN quantities become 1, since !(qty > 0) is true for NaN too.
  if (!(qty > 0)) qty = 1;

  std::string fits;
  // Make and model, where present, form the fits text, for example "Maruti Swift".
  for (const auto* piece : {&v->make, &v->model}) {
    if (!*piece || (*piece)->empty()) continue;
    if (!fits.empty()) fits.push_back(' ');
    fits += **piece;
  }

  // Both lists are checked before anything is added, so a part is never stored without the receipt
  // move that sets its stock.
  if (!parts_.idsLeft(1) || !partMoves_.idsLeft(1)) return std::nullopt;  // no id left: nothing added
  Part p;
  p.id = parts_.nextId();
  p.name = partName;
  p.partNo = trimOrNone(partNo);
  p.condition = "used";
  if (!fits.empty()) p.fits = fits;
  p.unit = "pcs";
  p.costPrice = cost;
  p.sellPrice = sellPrice;
  p.sourceVehicleId = vehicleId;
  const int64_t partId = p.id;
  parts_.append(std::move(p));

  // The source prefers the registration, then the fits text, then "vehicle #12" for vehicle 12.
  std::string source = v->regNo && !v->regNo->empty() ? *v->regNo
                       : !fits.empty()                ? fits
                                                      : "vehicle #" + std::to_string(vehicleId);
  // The receipt sets the stock and commits.
  movePart(partId, "receipt", qty, cost, "Dismantled: " + source, "Harvested used part");
  // Read back from the list so the returned part carries the stock the receipt set.
  return *parts_.byId(partId);
}

}  // namespace motors
