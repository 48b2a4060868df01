#pragma once

// Compile-time view of the record kinds: the record type and store list of
// each index of syncKinds(), and the ids a record refers to. Internal to the
// sync code.

#include <cstdint>
#include <optional>
#include <type_traits>
#include <utility>

#include "core/store/motor_store.h"
#include "core/sync/sync_kinds.h"

namespace motors::sync_detail {

using RefIds = std::optional<int64_t>[2];

template <size_t K>
struct KindAt;

template <>
struct KindAt<kKindVehicle> {
  using Record = Vehicle;
  static const RecordList<Record>& list(const MotorStore& s) { return s.vehicles(); }
  static void refIds(const Record&, RefIds&) {}
};
template <>
struct KindAt<kKindSale> {
  using Record = Sale;
  static const RecordList<Record>& list(const MotorStore& s) { return s.sales(); }
  static void refIds(const Record& r, RefIds& out) { out[0] = r.vehicleId; }
};
template <>
struct KindAt<kKindPayment> {
  using Record = Payment;
  static const RecordList<Record>& list(const MotorStore& s) { return s.payments(); }
  static void refIds(const Record& r, RefIds& out) { out[0] = r.vehicleId; }
};
template <>
struct KindAt<kKindVendor> {
  using Record = Vendor;
  static const RecordList<Record>& list(const MotorStore& s) { return s.vendors(); }
  static void refIds(const Record&, RefIds&) {}
};
template <>
struct KindAt<kKindPart> {
  using Record = Part;
  static const RecordList<Record>& list(const MotorStore& s) { return s.parts(); }
  static void refIds(const Record& r, RefIds& out) {
    out[0] = r.sourceVehicleId;
    out[1] = r.vendorId;
  }
};
template <>
struct KindAt<kKindEnquiry> {
  using Record = Enquiry;
  static const RecordList<Record>& list(const MotorStore& s) { return s.enquiries(); }
  static void refIds(const Record& r, RefIds& out) {
    out[0] = r.vehicleId;
    out[1] = r.partId;
  }
};
template <>
struct KindAt<kKindJob> {
  using Record = Job;
  static const RecordList<Record>& list(const MotorStore& s) { return s.jobs(); }
  static void refIds(const Record&, RefIds&) {}
};
template <>
struct KindAt<kKindPartMove> {
  using Record = PartMove;
  static const RecordList<Record>& list(const MotorStore& s) { return s.partMoves(); }
  static void refIds(const Record& r, RefIds& out) {
    out[0] = r.partId;
    out[1] = r.jobId;
  }
};
template <>
struct KindAt<kKindJobPart> {
  using Record = JobPart;
  static const RecordList<Record>& list(const MotorStore& s) { return s.jobParts(); }
  static void refIds(const Record& r, RefIds& out) {
    out[0] = r.jobId;
    out[1] = r.partId;
  }
};
template <>
struct KindAt<kKindAppointment> {
  using Record = Appointment;
  static const RecordList<Record>& list(const MotorStore& s) { return s.appointments(); }
  static void refIds(const Record& r, RefIds& out) { out[0] = r.vehicleId; }
};
template <>
struct KindAt<kKindExpense> {
  using Record = Expense;
  static const RecordList<Record>& list(const MotorStore& s) { return s.expenses(); }
  static void refIds(const Record&, RefIds&) {}
};
template <>
struct KindAt<kKindPo> {
  using Record = PurchaseOrder;
  static const RecordList<Record>& list(const MotorStore& s) { return s.purchaseOrders(); }
  static void refIds(const Record& r, RefIds& out) { out[0] = r.vendorId; }
};
template <>
struct KindAt<kKindPoLine> {
  using Record = POLine;
  static const RecordList<Record>& list(const MotorStore& s) { return s.poLines(); }
  static void refIds(const Record& r, RefIds& out) {
    out[0] = r.poId;
    out[1] = r.partId;
  }
};
template <>
struct KindAt<kKindCare> {
  using Record = CareVehicle;
  static const RecordList<Record>& list(const MotorStore& s) { return s.cares(); }
  static void refIds(const Record& r, RefIds& out) { out[0] = r.vehicleId; }
};
template <>
struct KindAt<kKindReminder> {
  using Record = Reminder;
  static const RecordList<Record>& list(const MotorStore& s) { return s.reminders(); }
  static void refIds(const Record& r, RefIds& out) { out[0] = r.careId; }
};
template <>
struct KindAt<kKindTrip> {
  using Record = Trip;
  static const RecordList<Record>& list(const MotorStore& s) { return s.trips(); }
  static void refIds(const Record& r, RefIds& out) { out[0] = r.vehicleId; }
};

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
