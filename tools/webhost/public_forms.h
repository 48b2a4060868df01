#pragma once
// What a customer sends from the online showroom, read from a JSON body or an HTML form alike
// and checked for shape before anything is looked up.

#include "host_store.h"

#include <array>
#include <map>
#include <string>
#include <string_view>
#include <utility>

namespace webhost {

// The fields of one request as texts (numbers in decimal).
using Fields = std::map<std::string, std::string>;

// A JSON object's members as Fields; nullopt (and the reason) when one is not a text or number.
std::optional<Fields> fieldsOfJson(const Json& object, std::string* error);

// The honeypot: a field people never see and simple bots fill in.
inline constexpr const char* kHoneypotField = "website";
bool looksLikeABot(const Fields& f);

// "" when the request is well formed (and *out filled), else the message for the customer.
std::string readEnquiry(const Fields& f, PublicEnquiry* out);
std::string readAppointment(const Fields& f, PublicAppointment* out);

// The lead source of a link's `src`: "direct" when absent, a plain short word as it is, else "other".
std::string leadSource(std::string_view src);

// A phone number as 10 digits ("+91 98100-12345" and "098100 12345" give "9810012345").
std::optional<std::string> indianPhone(std::string_view text);

// The labels the app shows for appointment kinds, needs and slots.
inline constexpr std::array<std::pair<const char*, const char*>, 4> kAppointmentKinds = {{
    {"service", "Service"}, {"test_drive", "Test drive"}, {"inspection", "Inspection"},
    {"showroom_visit", "Showroom visit"}}};
inline constexpr std::array<std::pair<const char*, const char*>, 6> kNeeds = {{
    {"service", "Periodic service"}, {"repair", "Repair"}, {"insurance", "Insurance renewal"},
    {"puc", "PUC (pollution) check"}, {"papers", "RC / papers work"}, {"other", "Other"}}};
inline constexpr std::array<std::pair<const char*, const char*>, 3> kSlots = {{
    {"morning", "Morning"}, {"afternoon", "Afternoon"}, {"evening", "Evening"}}};

// Field limits, in characters; the pages' inputs carry the same ones.
inline constexpr std::size_t kMaxName = 80;
inline constexpr std::size_t kMaxPhone = 20;
inline constexpr std::size_t kMaxMessage = 1000;
inline constexpr std::size_t kMaxVehicle = 120;
inline constexpr std::int64_t kMaxQty = 99;

}  // namespace webhost
