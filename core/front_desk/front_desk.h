#pragma once

// Label tables and list rules of the appointments and enquiries.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/care/care.h"
#include "core/records/front_desk.h"
#include "core/records/vehicle.h"

namespace motors {

// Value sets in the order the forms and menus offer them.
extern const std::span<const std::string_view> appointmentKinds;
extern const std::span<const std::string_view> appointmentSlots;
extern const std::span<const std::string_view> appointmentStatuses;
extern const std::span<const std::string_view> enquiryStatuses;

// What an online booking asks for.
extern const std::span<const KeyLabel> appointmentNeedLabels;
// Where a lead came from.
extern const std::span<const KeyLabel> leadSourceLabels;

// The label of a key in a table, or the key itself when the table lacks it.
std::string labelOf(std::span<const KeyLabel> table, std::string_view key);

// "Test drive", "Showroom visit", else the kind with its first letter in upper case.
std::string appointmentKindLabel(std::string_view kind);

bool isAppointmentStatus(std::string_view status);
bool isEnquiryStatus(std::string_view status);

// Requested, confirmed, done, cancelled (others last); within a status the
// latest preferred date first, a missing date counting as 1 Jan 2000.
std::vector<const Appointment*> appointmentOrder(const std::vector<Appointment>& appointments);

// Whether a job card can be opened from the appointment.
bool canOpenJobCard(const Appointment& a);

// The newest enquiries (highest id) first.
std::vector<const Enquiry*> enquiriesNewestFirst(const std::vector<Enquiry>& enquiries);

// The status an enquiry's drop-down shows: its own, or "new" when it is not one of the four.
std::string enquiryStatusShown(const Enquiry& e);

// What the new appointment form holds when saved.
struct AppointmentForm {
  std::string kind = "test_drive";
  std::string name;
  std::string contact;
  std::string vehicleDesc;  // "Vehicle / notes"
  OptDate prefDate;         // preset to now when the form opens
  std::string slot = "morning";

  static AppointmentForm fresh(const LocalDateTime& now);
};

// The appointment the form adds; absent when the customer name is blank.
std::optional<Appointment> appointmentFromForm(const AppointmentForm& f);

// The text a chat about an enquiry starts with: "Namaste Ravi, 2019 Maruti
// Swift — Sharma Motors".
std::string enquiryChatText(const Enquiry& e, const std::vector<Vehicle>& vehicles, const std::string& shopName,
                            const Translator& t = {});

struct LeadCount {
  std::string source;  // leadSrc key
  int64_t count = 0;
};

// Enquiries counted under their source ("direct" when they have none) and
// appointments under theirs when they have one; the highest count first.
std::vector<LeadCount> leadSourceCounts(const std::vector<Enquiry>& enquiries,
                                        const std::vector<Appointment>& appointments);

}  // namespace motors
