/*
 * Holds the fixed tables of wire kinds (each kind's name, its list key in the store, its
 * references to other kinds and its renamed keys) and the order in which all 18 wire kinds,
 * records plus papers and photos, are applied. Every lookup is a linear scan over these small
 * arrays. Item keys join kind and uid with ":" and split again at the first ":".
 */
#include "core/sync/sync_kinds.h"

#include "core/json/fnv.h"

namespace motors {

std::string fingerprint(std::string_view text) { return fnv1aHex(text); }

namespace {

// Each reference targets a kind earlier in kKinds, e.g. part_move (7) points to part (4) and job
// (6); reminder (14) points to care (13).
constexpr SyncRef kSaleRefs[] = {{"vehicle_id", "vehicle_uid", kKindVehicle}};
constexpr SyncRef kPaymentRefs[] = {{"vehicle_id", "vehicle_uid", kKindVehicle}};
constexpr SyncRef kPartRefs[] = {{"source_vehicle_id", "source_vehicle_uid", kKindVehicle},
                                 {"vendor_id", "vendor_uid", kKindVendor}};
constexpr SyncRef kEnquiryRefs[] = {{"vehicle_id", "vehicle_uid", kKindVehicle}, {"part_id", "part_uid", kKindPart}};
constexpr SyncRef kPartMoveRefs[] = {{"part_id", "part_uid", kKindPart}, {"job_id", "job_uid", kKindJob}};
constexpr SyncRef kJobPartRefs[] = {{"job_id", "job_uid", kKindJob}, {"part_id", "part_uid", kKindPart}};
constexpr SyncRef kAppointmentRefs[] = {{"vehicle_id", "vehicle_uid", kKindVehicle}};
constexpr SyncRef kPoRefs[] = {{"vendor_id", "vendor_uid", kKindVendor}};
constexpr SyncRef kPoLineRefs[] = {{"po_id", "po_uid", kKindPo}, {"part_id", "part_uid", kKindPart}};
constexpr SyncRef kCareRefs[] = {{"vehicle_id", "vehicle_uid", kKindVehicle}};
constexpr SyncRef kReminderRefs[] = {{"care_id", "care_uid", kKindCare}};
constexpr SyncRef kTripRefs[] = {{"vehicle_id", "vehicle_uid", kKindVehicle}};

// Only po renames a key: its local "date" is written as "on_date" on the wire.
constexpr SyncRename kPoRenames[] = {{"date", "on_date"}};

// Entries must stay in SyncKindIndex order, because the reference tables and callers index this
// array by those enum values; kinds with no references or renames get empty spans.
const std::array<SyncKind, kSyncKindCount> kKinds = {{
    {"vehicle", "vehicles", {}, {}},
    {"sale", "sales", kSaleRefs, {}},
    {"payment", "payments", kPaymentRefs, {}},
    {"vendor", "vendors", {}, {}},
    {"part", "parts", kPartRefs, {}},
    {"enquiry", "enquiries", kEnquiryRefs, {}},
    {"job", "jobs", {}, {}},
    {"part_move", "partMoves", kPartMoveRefs, {}},
    {"job_part", "jobParts", kJobPartRefs, {}},
    {"appointment", "appointments", kAppointmentRefs, {}},
    {"expense", "expenses", {}, {}},
    {"po", "purchaseOrders", kPoRefs, kPoRenames},
    {"po_line", "poLines", kPoLineRefs, {}},
    {"care", "cares", kCareRefs, {}},
    {"reminder", "reminders", kReminderRefs, {}},
    {"trip", "trips", kTripRefs, {}},
}};

// Sixteen record kinds plus photo and paper make 18; photo follows vehicle and paper follows
// payment, so a vehicle is applied before the items that belong to it.
const std::array<std::string_view, 18> kOrder = {
    "vehicle", "photo",       "sale",    "payment", "paper", "vendor", "part",    "enquiry", "job",
    "part_move", "job_part", "appointment", "expense", "po",    "po_line", "care", "reminder", "trip"};

}  // namespace

const std::array<SyncKind, kSyncKindCount>& syncKinds() { return kKinds; }

// Returns nullopt for "photo" and "paper", which are wire kinds but not record kinds.
std::optional<size_t> syncKindIndex(std::string_view name) {
  for (size_t i = 0; i < kKinds.size(); ++i)
    if (kKinds[i].name == name) return i;
  return std::nullopt;
}

const std::array<std::string_view, 18>& syncOrder() { return kOrder; }

// For example "paper" gives 4, and an unknown kind gives -1.
int syncOrderPosition(std::string_view kind) {
  for (size_t i = 0; i < kOrder.size(); ++i)
    if (kOrder[i] == kind) return static_cast<int>(i);
  return -1;
}

std::string syncKey(std::string_view kind, std::string_view uid) {
  std::string key;
  // The exact size is reserved up front: syncKey("sale", "a1") gives "sale:a1", seven characters.
  key.reserve(kind.size() + 1 + uid.size());
  key.append(kind);
  key.push_back(':');
  key.append(uid);
  return key;
}

std::string_view syncKeyKind(std::string_view key) {
  const size_t colon = key.find(':');
  // "paper:shop7:vd1" gives "paper"; a key with no ":" gives an empty kind.
  return colon == std::string_view::npos ? std::string_view() : key.substr(0, colon);
}

std::string_view syncKeyUid(std::string_view key) {
  const size_t colon = key.find(':');
  // "paper:shop7:vd1" gives "shop7:vd1", keeping the uid's own colon.
  return colon == std::string_view::npos ? key : key.substr(colon + 1);
}

}  // namespace motors
