// What a sync run writes into the lists. Every change goes through the
// lists' edit, append and remove, so cached texts and revisions follow.
#include <algorithm>
#include <type_traits>
#include <utility>

#include "core/store/motor_store.h"

namespace motors {

namespace {

// The one list of type T among the store's lists (const when they are).
template <class T, class... Lists>
auto& listOf(Lists&... lists) {
  using Want = std::conditional_t<(std::is_const_v<Lists> && ...), const RecordList<T>, RecordList<T>>;
  // The fold runs one lambda per list and keeps a pointer to the list whose type is RecordList<T>.
  // Want is const only when every list passed is const, as in the const syncSavedText.
  Want* found = nullptr;
  (
      [&] {
        if constexpr (std::is_same_v<std::remove_const_t<Lists>, RecordList<T>>) found = &lists;
      }(),
      ...);
  // Fails to compile when no list of type T was passed. If two matched, the fold would keep the
  // last.
  static_assert((std::is_same_v<std::remove_const_t<Lists>, RecordList<T>> || ...), "a list is missing");
  return *found;
}

// Papers are matched by the "uid" text that paperText reads from each entry.
bool hasPaper(const Vehicle& v, std::string_view uid) {
  return std::any_of(v.papers.begin(), v.papers.end(), [uid](const PaperEntry& p) { return paperText(p, "uid") == uid; });
}

// Returns how many entries were erased, which std::erase_if reports.
size_t dropPapers(Vehicle& v, std::string_view uid) {
  return std::erase_if(v.papers, [uid](const PaperEntry& p) { return paperText(p, "uid") == uid; });
}

}  // namespace

// clear() wipes the GSTIN and GST settings as well, so they are moved out first and moved back
// afterwards.
void MotorStore::clearForSync() {
  // The website carries neither the GSTIN nor the GST settings: a full
  // download must not switch the shop's GST off.
  std::string gstin = std::move(shopGstin_);
  GstSettings gst = std::move(gst_);
  clear();
  shopGstin_ = std::move(gstin);
  gst_ = std::move(gst);
}

// An index inside the list replaces that record whole, id and uid included, through edit, so its
// text is dropped and its revision moves. Any other index appends. Example: at = 7 with 5 records
// appends and returns 5.
template <class T>
size_t MotorStore::syncPut(T record, std::optional<size_t> at) {
  // vehicles_ is not among these lists; vehicles go through syncPutVehicle, and syncPut<Vehicle>
  // would fail the static_assert.
  RecordList<T>& list = listOf<T>(sales_, parts_, partMoves_, jobs_, jobParts_, appointments_, expenses_, vendors_,
                                  purchaseOrders_, poLines_, enquiries_, payments_, cares_, reminders_, trips_);
  if (at && *at < list.size()) {
    list.edit(*at) = std::move(record);
    return *at;
  }
  list.append(std::move(record));
  return list.size() - 1;
}

// The template is defined only in this file, so each record type callers use is instantiated here.
template size_t MotorStore::syncPut<Sale>(Sale, std::optional<size_t>);
template size_t MotorStore::syncPut<Payment>(Payment, std::optional<size_t>);
template size_t MotorStore::syncPut<Vendor>(Vendor, std::optional<size_t>);
template size_t MotorStore::syncPut<Part>(Part, std::optional<size_t>);
template size_t MotorStore::syncPut<Enquiry>(Enquiry, std::optional<size_t>);
template size_t MotorStore::syncPut<Job>(Job, std::optional<size_t>);
template size_t MotorStore::syncPut<PartMove>(PartMove, std::optional<size_t>);
template size_t MotorStore::syncPut<JobPart>(JobPart, std::optional<size_t>);
template size_t MotorStore::syncPut<Appointment>(Appointment, std::optional<size_t>);
template size_t MotorStore::syncPut<Expense>(Expense, std::optional<size_t>);
template size_t MotorStore::syncPut<PurchaseOrder>(PurchaseOrder, std::optional<size_t>);
template size_t MotorStore::syncPut<POLine>(POLine, std::optional<size_t>);
template size_t MotorStore::syncPut<CareVehicle>(CareVehicle, std::optional<size_t>);
template size_t MotorStore::syncPut<Reminder>(Reminder, std::optional<size_t>);
template size_t MotorStore::syncPut<Trip>(Trip, std::optional<size_t>);

// With keepPhotos the stored photo data survives, while photoUids come from the incoming record.
// Without it, the incoming photos replace the stored ones.
size_t MotorStore::syncPutVehicle(Vehicle vehicle, std::optional<size_t> at, bool keepPhotos) {
  if (at && *at < vehicles_.size()) {
    Vehicle& stored = vehicles_.edit(*at);
    if (keepPhotos) vehicle.photos = std::move(stored.photos);
    stored = std::move(vehicle);
    return *at;
  }
  vehicles_.append(std::move(vehicle));
  return vehicles_.size() - 1;
}

// Every record carrying this uid is removed, and the count is returned; 0 means none matched.
template <class T>
size_t MotorStore::syncRemove(std::string_view uid) {
  RecordList<T>& list = listOf<T>(vehicles_, sales_, parts_, partMoves_, jobs_, jobParts_, appointments_, expenses_,
                                  vendors_, purchaseOrders_, poLines_, enquiries_, payments_, cares_, reminders_, trips_);
  return list.removeIf([uid](const T& r) { return r.uid == uid; });
}

template size_t MotorStore::syncRemove<Vehicle>(std::string_view);
template size_t MotorStore::syncRemove<Sale>(std::string_view);
template size_t MotorStore::syncRemove<Payment>(std::string_view);
template size_t MotorStore::syncRemove<Vendor>(std::string_view);
template size_t MotorStore::syncRemove<Part>(std::string_view);
template size_t MotorStore::syncRemove<Enquiry>(std::string_view);
template size_t MotorStore::syncRemove<Job>(std::string_view);
template size_t MotorStore::syncRemove<PartMove>(std::string_view);
template size_t MotorStore::syncRemove<JobPart>(std::string_view);
template size_t MotorStore::syncRemove<Appointment>(std::string_view);
template size_t MotorStore::syncRemove<Expense>(std::string_view);
template size_t MotorStore::syncRemove<PurchaseOrder>(std::string_view);
template size_t MotorStore::syncRemove<POLine>(std::string_view);
template size_t MotorStore::syncRemove<CareVehicle>(std::string_view);
template size_t MotorStore::syncRemove<Reminder>(std::string_view);
template size_t MotorStore::syncRemove<Trip>(std::string_view);

// The first vehicle with this uid is the target. Returns false, changing nothing, when none has
// it.
bool MotorStore::syncPutPaper(std::string_view vehicleUid, PaperEntry paper, std::optional<int64_t> sortOrder) {
  std::optional<size_t> target;
  for (size_t i = 0; i < vehicles_.size(); ++i)
    if (vehicles_[i].uid == vehicleUid) {
      target = i;
      break;
    }
  // Without its vehicle the entry stays where it is: taking it off its old
  // vehicle would make the next exchange delete it on the website.
  if (!target) return false;

  // The uid is copied now because paper is moved from further down.
  const std::string uid = paperText(paper, "uid");
  // An entry can move to another vehicle.
  for (size_t i = 0; i < vehicles_.size(); ++i)
    if (vehicles_[i].uid != vehicleUid && hasPaper(vehicles_[i], uid)) dropPapers(vehicles_.edit(i), uid);

  Vehicle& v = vehicles_.edit(*target);
  // An entry already on the target is replaced where it stands, and sortOrder is then ignored.
  for (auto& p : v.papers)
    if (paperText(p, "uid") == uid) {
      p = std::move(paper);
      return true;
    }
  const int64_t size = static_cast<int64_t>(v.papers.size());
  // sortOrder is clamped into 0..size. Example: with 3 papers, 9 inserts at 3 (the end) and -1 at
  // 0. Without sortOrder the entry goes at the end.
  const int64_t at = sortOrder ? std::clamp<int64_t>(*sortOrder, 0, size) : size;
  v.papers.insert(v.papers.begin() + at, std::move(paper));
  return true;
}

// Counts matching entries across all vehicles; only vehicles that hold one are edited.
size_t MotorStore::syncRemovePaper(std::string_view paperUid) {
  size_t removed = 0;
  for (size_t i = 0; i < vehicles_.size(); ++i)
    if (hasPaper(vehicles_[i], paperUid)) removed += dropPapers(vehicles_.edit(i), paperUid);
  return removed;
}

// Only the first vehicle with this uid is tried. It returns false when no vehicle has the uid or
// this photo uid is already attached, so a repeated photo is not added twice.
bool MotorStore::syncAttachPhoto(std::string_view vehicleUid, std::string_view photoUid, std::string base64) {
  for (size_t i = 0; i < vehicles_.size(); ++i) {
    const Vehicle& v = vehicles_[i];
    if (v.uid != vehicleUid) continue;
    if (std::find(v.photoUids.begin(), v.photoUids.end(), photoUid) != v.photoUids.end()) return false;
    Vehicle& e = vehicles_.edit(i);
    e.photos.push_back(std::move(base64));
    e.photoUids.emplace_back(photoUid);
    return true;
  }
  return false;
}

// Removes the first matching photo uid on each vehicle, with the photo at the same index. The
// photo is erased only when that index exists in photos.
size_t MotorStore::syncRemovePhoto(std::string_view photoUid) {
  size_t removed = 0;
  for (size_t i = 0; i < vehicles_.size(); ++i) {
    const Vehicle& v = vehicles_[i];
    auto it = std::find(v.photoUids.begin(), v.photoUids.end(), photoUid);
    if (it == v.photoUids.end()) continue;
    const size_t at = static_cast<size_t>(it - v.photoUids.begin());
    Vehicle& e = vehicles_.edit(i);
    e.photoUids.erase(e.photoUids.begin() + static_cast<std::ptrdiff_t>(at));
    if (at < e.photos.size()) e.photos.erase(e.photos.begin() + static_cast<std::ptrdiff_t>(at));
    ++removed;
  }
  return removed;
}

// Only the shop fields are set, and no commit is made here.
void MotorStore::syncSetProfile(std::string name, std::string tagline, std::string phone, std::string address) {
  shopName_ = std::move(name);
  shopTagline_ = std::move(tagline);
  shopPhone_ = std::move(phone);
  shopAddress_ = std::move(address);
}

// Returns the record's cached JSON text, or null when the index is past the list or the record has
// no encoded text yet. The pointer is into the list's cache, whose entry an edit of that record
// resets.
template <class T>
const std::string* MotorStore::syncSavedText(size_t index) const {
  const RecordList<T>& list = listOf<T>(vehicles_, sales_, parts_, partMoves_, jobs_, jobParts_, appointments_,
                                        expenses_, vendors_, purchaseOrders_, poLines_, enquiries_, payments_, cares_,
                                        reminders_, trips_);
  return index < list.texts_.size() ? list.texts_[index].get() : nullptr;
}

template const std::string* MotorStore::syncSavedText<Vehicle>(size_t) const;
template const std::string* MotorStore::syncSavedText<Sale>(size_t) const;
template const std::string* MotorStore::syncSavedText<Payment>(size_t) const;
template const std::string* MotorStore::syncSavedText<Vendor>(size_t) const;
template const std::string* MotorStore::syncSavedText<Part>(size_t) const;
template const std::string* MotorStore::syncSavedText<Enquiry>(size_t) const;
template const std::string* MotorStore::syncSavedText<Job>(size_t) const;
template const std::string* MotorStore::syncSavedText<PartMove>(size_t) const;
template const std::string* MotorStore::syncSavedText<JobPart>(size_t) const;
template const std::string* MotorStore::syncSavedText<Appointment>(size_t) const;
template const std::string* MotorStore::syncSavedText<Expense>(size_t) const;
template const std::string* MotorStore::syncSavedText<PurchaseOrder>(size_t) const;
template const std::string* MotorStore::syncSavedText<POLine>(size_t) const;
template const std::string* MotorStore::syncSavedText<CareVehicle>(size_t) const;
template const std::string* MotorStore::syncSavedText<Reminder>(size_t) const;
template const std::string* MotorStore::syncSavedText<Trip>(size_t) const;

}  // namespace motors
