/*
 * Maps each status and mode enum to its stored text through one constant table per enum, searched
 * linearly in both directions. Reading text gives the value of the first matching entry, or Other
 * when none matches. Writing a value gives its text, or an empty string for Other or for any value
 * absent from its table. Records keep the raw text, so these lookups only classify it and never
 * change what is stored.
 */
#include "core/records/statuses.h"

#include <array>
#include <utility>

namespace motors {

namespace {

// Each entry pairs an enum value with the text stored in records; N is the table's entry count.
template <typename E, size_t N>
using Table = std::array<std::pair<E, const char*>, N>;

// Each named value except Other appears once, so textOf finds a text for each of them; the order
// only decides which entry a search meets first.
constexpr Table<VehicleStatus, 5> kVehicleStatuses{{{VehicleStatus::Available, "available"},
                                                    {VehicleStatus::Reserved, "reserved"},
                                                    {VehicleStatus::Sold, "sold"},
                                                    {VehicleStatus::Returned, "returned"},
                                                    {VehicleStatus::Dismantled, "dismantled"}}};
constexpr Table<AcqMode, 2> kAcqModes{{{AcqMode::Purchase, "purchase"}, {AcqMode::Consignment, "consignment"}}};
// The stored text can differ from the enum name: InProgress is kept as "in_progress".
constexpr Table<JobStatus, 5> kJobStatusTexts{{{JobStatus::Open, "open"},
                                               {JobStatus::InProgress, "in_progress"},
                                               {JobStatus::Ready, "ready"},
                                               {JobStatus::Delivered, "delivered"},
                                               {JobStatus::Cancelled, "cancelled"}}};
constexpr Table<POStatus, 4> kPOStatusTexts{{{POStatus::Draft, "draft"},
                                             {POStatus::Sent, "sent"},
                                             {POStatus::Received, "received"},
                                             {POStatus::Cancelled, "cancelled"}}};

constexpr Table<AppointmentStatus, 4> kAppointmentStatuses{{{AppointmentStatus::Requested, "requested"},
                                                            {AppointmentStatus::Confirmed, "confirmed"},
                                                            {AppointmentStatus::Done, "done"},
                                                            {AppointmentStatus::Cancelled, "cancelled"}}};
constexpr Table<EnquiryStatus, 4> kEnquiryStatuses{{{EnquiryStatus::New, "new"},
                                                    {EnquiryStatus::Contacted, "contacted"},
                                                    {EnquiryStatus::Booked, "booked"},
                                                    {EnquiryStatus::Closed, "closed"}}};
constexpr Table<ReminderStatus, 2> kReminderStatuses{{{ReminderStatus::Sent, "sent"}, {ReminderStatus::Queued, "queued"}}};
constexpr Table<PayMode, 4> kPayModes{
    {{PayMode::Cash, "cash"}, {PayMode::Upi, "upi"}, {PayMode::Bank, "bank"}, {PayMode::Finance, "finance"}}};

// Exact, case-sensitive comparison with no trimming, so "Sold" reads as VehicleStatus::Other;
// every enum passed here needs an Other member for this to compile.
template <typename E, size_t N>
E valueOf(const Table<E, N>& table, std::string_view text) {
  for (const auto& [value, stored] : table)
    if (text == stored) return value;
  return E::Other;
}

// Reverse lookup for writing; Other has no entry and yields "", and every result points at a
// string literal, so callers never free it.
template <typename E, size_t N>
const char* textOf(const Table<E, N>& table, E value) {
  for (const auto& [v, stored] : table)
    if (v == value) return stored;
  return "";
}

}  // namespace

// Each reader binds one table, so the same text can map per kind: "cancelled" is
// JobStatus::Cancelled here but POStatus::Cancelled through poStatusOf, and "sent" is both a
// POStatus and a ReminderStatus.
VehicleStatus vehicleStatusOf(std::string_view text) { return valueOf(kVehicleStatuses, text); }
AcqMode acqModeOf(std::string_view text) { return valueOf(kAcqModes, text); }
JobStatus jobStatusOf(std::string_view text) { return valueOf(kJobStatusTexts, text); }
POStatus poStatusOf(std::string_view text) { return valueOf(kPOStatusTexts, text); }
AppointmentStatus appointmentStatusOf(std::string_view text) { return valueOf(kAppointmentStatuses, text); }
EnquiryStatus enquiryStatusOf(std::string_view text) { return valueOf(kEnquiryStatuses, text); }
ReminderStatus reminderStatusOf(std::string_view text) { return valueOf(kReminderStatuses, text); }
PayMode payModeOf(std::string_view text) { return valueOf(kPayModes, text); }

// Overloaded on the enum type so callers such as newJob write statusText(JobStatus::Open) without
// naming the table.
const char* statusText(VehicleStatus s) { return textOf(kVehicleStatuses, s); }
const char* statusText(AcqMode m) { return textOf(kAcqModes, m); }
const char* statusText(JobStatus s) { return textOf(kJobStatusTexts, s); }
const char* statusText(POStatus s) { return textOf(kPOStatusTexts, s); }
const char* statusText(AppointmentStatus s) { return textOf(kAppointmentStatuses, s); }
const char* statusText(EnquiryStatus s) { return textOf(kEnquiryStatuses, s); }
const char* statusText(ReminderStatus s) { return textOf(kReminderStatuses, s); }
const char* statusText(PayMode m) { return textOf(kPayModes, m); }

}  // namespace motors
