#pragma once
// The public pages, made for phones first and usable without script: the showroom with its
// vehicles, a vehicle with its enquiry and booking forms, the spare parts with their order forms,
// the service booking form, a job card's status, and the answers to the forms.

#include "host_store.h"

#include <string>
#include <string_view>

namespace webhost {

std::string htmlEscape(std::string_view text);
// Whole rupees with Indian digit grouping: 1234567.5 → "₹12,34,568".
std::string rupees(double amount);

// `src` is the lead source the customer came by ("direct" adds nothing to links).
std::string showroomPage(const Json& showroom, const std::string& src);
std::string vehiclePage(const PublicItem& vehicle, const std::string& src);
std::string partsPage(const Json& showroom, const std::string& src);
// kind and vehicle preset the form (a test drive asked for from a vehicle's page).
std::string bookPage(const Json& showroom, const std::string& src, const std::string& kind,
                     const std::string& vehicle);
std::string jobPage(const PublicItem& job);

// After a form: what was received and what happens next.
struct ThanksNote {
  std::string kind;  // enquiry, booking, part_order or appointment
  std::string name;
  std::string what;  // the vehicle or part, when there is one
  double deposit = 0;
  std::string when;  // an appointment's date and slot
  Json profile;
  std::string back;  // where "Back" goes
};
std::string thanksPage(const ThanksNote& note);
std::string formProblemPage(const std::string& message, const std::string& back);
std::string tooManyPage(std::int64_t waitSeconds);
std::string notFoundPage();

// "url" or "url?src=..." for a lead source other than direct.
std::string withSrc(const std::string& url, const std::string& src);

}  // namespace webhost
