#pragma once

// The statuses and modes of the records as values, each with its stored
// text in one table. Records keep the text itself, so a status the website
// or an old backup sends that this version does not know is written back
// unchanged; it reads as Other and counts as none of the known ones.

#include <string_view>

namespace motors {

enum class VehicleStatus { Available, Reserved, Sold, Returned, Dismantled, Other };
enum class AcqMode { Purchase, Consignment, Other };
enum class JobStatus { Open, InProgress, Ready, Delivered, Cancelled, Other };
enum class POStatus { Draft, Sent, Received, Cancelled, Other };
enum class AppointmentStatus { Requested, Confirmed, Done, Cancelled, Other };
enum class EnquiryStatus { New, Contacted, Booked, Closed, Other };
// A reminder the store logged is "sent"; one the SMS service holds for approval, "queued".
enum class ReminderStatus { Sent, Queued, Other };
enum class PayMode { Cash, Upi, Bank, Finance, Other };

VehicleStatus vehicleStatusOf(std::string_view text);
AcqMode acqModeOf(std::string_view text);
JobStatus jobStatusOf(std::string_view text);
POStatus poStatusOf(std::string_view text);
AppointmentStatus appointmentStatusOf(std::string_view text);
EnquiryStatus enquiryStatusOf(std::string_view text);
ReminderStatus reminderStatusOf(std::string_view text);
PayMode payModeOf(std::string_view text);

// The stored text; empty for Other, which has none of its own.
const char* statusText(VehicleStatus s);
const char* statusText(AcqMode m);
const char* statusText(JobStatus s);
const char* statusText(POStatus s);
const char* statusText(AppointmentStatus s);
const char* statusText(EnquiryStatus s);
const char* statusText(ReminderStatus s);
const char* statusText(PayMode m);

}  // namespace motors
