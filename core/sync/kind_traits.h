#pragma once

// Compile-time view of the record kinds: the record type and store list of
// each index of syncKinds(), and the ids a record refers to. Internal to the
// sync code.

#include <cstdint>
#include <optional>
#include <tuple>
#include <type_traits>
#include <utility>

#include "core/store/motor_store.h"
#include "core/sync/sync_kinds.h"

namespace motors::sync_detail {

using RefIds = std::optional<int64_t>[2];

// A kind's records are the store's list of that record type, found in the
// store's table of lists (a type named twice there does not compile).
template <class R>
struct StoredKind {
  using Record = R;
  static const RecordList<R>& list(const MotorStore& s) {
    return s.*(std::get<StoreList<R>>(StoreLists::kTable).member);
  }
};

template <size_t K>
struct KindAt;

template <>
struct KindAt<kKindVehicle> : StoredKind<Vehicle> {
  static void refIds(const Record&, RefIds&) {}
};
template <>
struct KindAt<kKindSale> : StoredKind<Sale> {
  static void refIds(const Record& r, RefIds& out) { out[0] = r.vehicleId; }
};
template <>
struct KindAt<kKindPayment> : StoredKind<Payment> {
  static void refIds(const Record& r, RefIds& out) { out[0] = r.vehicleId; }
};
template <>
struct KindAt<kKindVendor> : StoredKind<Vendor> {
  static void refIds(const Record&, RefIds&) {}
};
template <>
struct KindAt<kKindPart> : StoredKind<Part> {
  static void refIds(const Record& r, RefIds& out) {
    out[0] = r.sourceVehicleId;
    out[1] = r.vendorId;
  }
};
template <>
struct KindAt<kKindEnquiry> : StoredKind<Enquiry> {
  static void refIds(const Record& r, RefIds& out) {
    out[0] = r.vehicleId;
    out[1] = r.partId;
  }
};
template <>
struct KindAt<kKindJob> : StoredKind<Job> {
  static void refIds(const Record&, RefIds&) {}
};
template <>
struct KindAt<kKindPartMove> : StoredKind<PartMove> {
  static void refIds(const Record& r, RefIds& out) {
    out[0] = r.partId;
    out[1] = r.jobId;
  }
};
template <>
struct KindAt<kKindJobPart> : StoredKind<JobPart> {
  static void refIds(const Record& r, RefIds& out) {
    out[0] = r.jobId;
    out[1] = r.partId;
  }
};
template <>
struct KindAt<kKindAppointment> : StoredKind<Appointment> {
  static void refIds(const Record& r, RefIds& out) { out[0] = r.vehicleId; }
};
template <>
struct KindAt<kKindExpense> : StoredKind<Expense> {
  static void refIds(const Record&, RefIds&) {}
};
template <>
struct KindAt<kKindPo> : StoredKind<PurchaseOrder> {
  static void refIds(const Record& r, RefIds& out) { out[0] = r.vendorId; }
};
template <>
struct KindAt<kKindPoLine> : StoredKind<POLine> {
  static void refIds(const Record& r, RefIds& out) {
    out[0] = r.poId;
    out[1] = r.partId;
  }
};
template <>
struct KindAt<kKindCare> : StoredKind<CareVehicle> {
  static void refIds(const Record& r, RefIds& out) { out[0] = r.vehicleId; }
};
template <>
struct KindAt<kKindReminder> : StoredKind<Reminder> {
  static void refIds(const Record& r, RefIds& out) { out[0] = r.careId; }
};
template <>
struct KindAt<kKindTrip> : StoredKind<Trip> {
  static void refIds(const Record& r, RefIds& out) { out[0] = r.vehicleId; }
};

// Every stored list travels as a kind, and every kind is a stored list: a list
// added to the store without its kind here (or the other way) does not compile.
static_assert(kSyncKindCount == StoreLists::kCount, "every record list of the store is a sync kind");
template <class T, class... Ts>
inline constexpr size_t kTimesIn = (size_t{std::is_same_v<T, Ts>} + ...);
template <size_t... K>
constexpr bool kindsAreDistinctLists(std::index_sequence<K...>) {
  return ((kTimesIn<typename KindAt<K>::Record, typename KindAt<K>::Record...> == 1) && ...);
}
static_assert(kindsAreDistinctLists(std::make_index_sequence<kSyncKindCount>{}),
              "two sync kinds name the same record list");

// Calls f(std::integral_constant<size_t, K>{}) for every kind in order.
template <class F>
void forEachKind(F&& f) {
  [&]<size_t... K>(std::index_sequence<K...>) {
    (f(std::integral_constant<size_t, K>{}), ...);
  }(std::make_index_sequence<kSyncKindCount>{});
}

// Calls f(std::integral_constant<size_t, K>{}) for the kind at index k.
template <class F>
void withKind(size_t k, F&& f) {
  forEachKind([&](auto kc) {
    if (decltype(kc)::value == k) f(kc);
  });
}

}  // namespace motors::sync_detail
