/*
 * Holds the fixed value lists of appointments and enquiries, and the rules for ordering, labelling
 * and creating them. The private arrays are exposed as spans. The position lookups rankIn and
 * leadRank return the table's size for an unknown value, and both the validity checks and the sort
 * orders rely on this: an unrecognised status or lead source ranks after every known one.
 * Appointments come from the form through appointmentFromForm, which trims the typed text and
 * fills in defaults.
 */
#include "core/front_desk/front_desk.h"

#include <algorithm>
#include <array>
#include <map>

#include "core/text/text_util.h"

namespace motors {

namespace {

constexpr std::array<std::string_view, 4> kKinds = {"test_drive", "showroom_visit", "inspection", "service"};
constexpr std::array<std::string_view, 3> kSlots = {"morning", "afternoon", "evening"};
constexpr std::array<std::string_view, 4> kAppointmentStatuses = {"requested", "confirmed", "done", "cancelled"};
constexpr std::array<std::string_view, 4> kEnquiryStatuses = {"new", "contacted", "booked", "closed"};

constexpr std::array<KeyLabel, 6> kNeeds = {{
    {"service", "Periodic service"},
    {"repair", "Repair"},
    {"insurance", "Insurance renewal"},
    {"puc", "PUC (pollution) check"},
    {"papers", "RC / papers work"},
    {"other", "Other"},
}};

constexpr std::array<KeyLabel, 7> kLeadSources = {{
    {"direct", "Direct link"},
    {"whatsapp", "WhatsApp"},
    {"discover", "Marketplace (/discover)"},
    {"facebook", "Facebook"},
    {"instagram", "Instagram"},
    {"google", "Google"},
    {"other", "Other"},
}};

template <size_t N>
size_t rankIn(const std::array<std::string_view, N>& values, std::string_view v) {
  for (size_t i = 0; i < N; ++i)
    if (values[i] == v) return i;
  return N;
}

size_t leadRank(std::string_view key) {
  for (size_t i = 0; i < kLeadSources.size(); ++i)
    if (kLeadSources[i].key == key) return i;
  return kLeadSources.size();
}

}  // namespace

// Each span views an array defined in this file, and those arrays live for the whole program.
const std::span<const std::string_view> appointmentKinds(kKinds);
const std::span<const std::string_view> appointmentSlots(kSlots);
const std::span<const std::string_view> appointmentStatuses(kAppointmentStatuses);
const std::span<const std::string_view> enquiryStatuses(kEnquiryStatuses);
const std::span<const KeyLabel> appointmentNeedLabels(kNeeds);
const std::span<const KeyLabel> leadSourceLabels(kLeadSources);

std::string labelOf(std::span<const KeyLabel> table, std::string_view key) {
  for (const auto& e : table)
    if (e.key == key) return std::string(e.label);
  // A key with no entry is shown as the key itself.
  return std::string(key);
}

std::string appointmentKindLabel(std::string_view kind) {
  if (kind == "test_drive") return "Test drive";
  if (kind == "showroom_visit") return "Showroom visit";
  // Every other kind, known or not, is passed to capFirst.
  return capFirst(kind);
}

bool isAppointmentStatus(std::string_view status) {
  return rankIn(kAppointmentStatuses, status) < kAppointmentStatuses.size();
}

bool isEnquiryStatus(std::string_view status) { return rankIn(kEnquiryStatuses, status) < kEnquiryStatuses.size(); }

std::vector<const Appointment*> appointmentOrder(const std::vector<Appointment>& appointments) {
  static const LocalDateTime kNoDate = LocalDateTime::fromParts(2000, 1, 1);
  std::vector<const Appointment*> out;
  out.reserve(appointments.size());
  for (const Appointment& a : appointments) out.push_back(&a);
  std::stable_sort(out.begin(), out.end(), [](const Appointment* a, const Appointment* b) {
    // Statuses rank in table order: requested, confirmed, done, cancelled; an unknown status comes
    // after all of them.
    size_t ra = rankIn(kAppointmentStatuses, a->status), rb = rankIn(kAppointmentStatuses, b->status);
    if (ra != rb) return ra < rb;
    // Within one status the later preferred date comes first. An appointment with no date counts
    // as 1 January 2000, so it follows every appointment dated from 2000 on.
    return a->prefDate.value_or(kNoDate) > b->prefDate.value_or(kNoDate);
  });
  return out;
}

bool canOpenJobCard(const Appointment& a) {
  // An appointment whose status is unknown also passes, as long as its kind is service.
  return a.kind == "service" && a.status != "done" && a.status != "cancelled";
}

std::vector<const Enquiry*> enquiriesNewestFirst(const std::vector<Enquiry>& enquiries) {
  std::vector<const Enquiry*> out;
  out.reserve(enquiries.size());
  for (const Enquiry& e : enquiries) out.push_back(&e);
  // Descending id; equal ids keep their stored order.
  std::stable_sort(out.begin(), out.end(), [](const Enquiry* a, const Enquiry* b) { return a->id > b->id; });
  return out;
}

std::string enquiryStatusShown(const Enquiry& e) { return isEnquiryStatus(e.status) ? e.status : "new"; }

AppointmentForm AppointmentForm::fresh(const LocalDateTime& now) {
  AppointmentForm f;
  // The preferred date starts as the moment the form is opened.
  f.prefDate = now;
  return f;
}

std::optional<Appointment> appointmentFromForm(const AppointmentForm& f) {
  std::string name = trim(f.name);
  // A name of only blanks trims to empty and rejects the whole form.
  if (name.empty()) return std::nullopt;
  // Text that is empty after trimming becomes an absent field rather than "".
  auto optText = [](std::string s) { return s.empty() ? std::nullopt : std::optional<std::string>(std::move(s)); };
  Appointment a;
  // A drop-down left without a choice keeps its default.
  a.kind = f.kind.empty() ? "test_drive" : f.kind;
  a.name = std::move(name);
  a.contact = optText(trim(f.contact));
  a.vehicleDesc = optText(trim(f.vehicleDesc));
  a.prefDate = f.prefDate;
  a.slot = f.slot.empty() ? "morning" : f.slot;
  // A new appointment is always requested, whatever the form held.
  a.status = "requested";
  return a;
}

std::string enquiryChatText(const Enquiry& e, const std::vector<Vehicle>& vehicles, const std::string& shopName,
                            const Translator& t) {
  std::string title;
  // The first vehicle with a matching id supplies the title; with none, the title stays empty and
  // the message is still built.
  for (const Vehicle& v : vehicles) {
    if (v.id == e.vehicleId) {
      title = v.title();
      break;
    }
  }
  // The greeting goes through t only when t is set.
  return (t ? t("Namaste") : std::string("Namaste")) + " " + e.name.value_or("") + ", " + title + " — " + shopName;
}

std::vector<LeadCount> leadSourceCounts(const std::vector<Enquiry>& enquiries,
                                        const std::vector<Appointment>& appointments) {
  std::map<std::string, int64_t> counts;
  // An enquiry without a source counts as "direct", while an appointment without one is not
  // counted at all.
  for (const Enquiry& e : enquiries) ++counts[e.leadSrc.value_or("direct")];
  for (const Appointment& a : appointments)
    if (a.leadSrc) ++counts[*a.leadSrc];
  std::vector<LeadCount> out;
  // The map yields sources in alphabetical order. leadRank gives every unknown source the same
  // rank, so unknown sources with equal counts stay alphabetical after the known ones.
  for (auto& [source, count] : counts) out.push_back({source, count});
  // Equal counts in table order, so the chips do not jump between rebuilds.
  std::stable_sort(out.begin(), out.end(), [](const LeadCount& a, const LeadCount& b) {
    if (a.count != b.count) return a.count > b.count;
    return leadRank(a.source) < leadRank(b.source);
  });
  return out;
}

}  // namespace motors
