#pragma once

// The care engine's rules over customer vehicles and the reminders sent for
// them: which dates fall due, the reminder message and its chat link, and the
// lists the customer care screen shows. Everything here is pure; "now" is
// always passed in so the rules can be tested on any day.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/records/care.h"
#include "core/time/local_date_time.h"

namespace motors {

// Turns an English text into the user's language. An empty function leaves
// texts in English (the core never knows the current language).
using Translator = std::function<std::string(const std::string&)>;

// A stored key and the English text shown for it.
struct KeyLabel {
  std::string_view key;
  std::string_view label;
};

// The seven things that fall due, in the order one vehicle's items are made.
extern const std::span<const KeyLabel> careWhatLabels;

// The label of a care kind, or the key itself for a kind outside the table.
std::string careWhatLabel(std::string_view what);

// The date a care kind reads; absent for a kind outside the table.
OptDate dateOf(const CareVehicle& c, std::string_view what);

// Works out the next service date and km from the last service. A value whose
// inputs are missing (or whose interval is not positive) is left as it was.
void recomputeCare(CareVehicle& c);

// One date falling due. Never stored. It points into the lists it was made
// from, so it must not outlive them nor any change to them: keep ids instead.
struct DueItem {
  const CareVehicle* care = nullptr;
  std::string_view what;  // a key of careWhatLabels
  LocalDateTime due;      // local midnight
  int64_t days = 0;       // whole days from today; negative when overdue
  const Reminder* lastReminder = nullptr;  // latest sent for the same vehicle, kind and date
};

// Dates from overdueDays back to 30 days ahead of today, for every vehicle
// with reminders on, sorted by date, then by customer vehicle id.
std::vector<DueItem> dueItems(const std::vector<CareVehicle>& cares, const std::vector<Reminder>& reminders,
                              const LocalDateTime& now, int64_t overdueDays = 90);
// The items would point into lists that are gone at the end of the call.
std::vector<DueItem> dueItems(std::vector<CareVehicle>&&, const std::vector<Reminder>&, const LocalDateTime&,
                              int64_t = 90) = delete;
std::vector<DueItem> dueItems(const std::vector<CareVehicle>&, std::vector<Reminder>&&, const LocalDateTime&,
                              int64_t = 90) = delete;
std::vector<DueItem> dueItems(std::vector<CareVehicle>&&, std::vector<Reminder>&&, const LocalDateTime&,
                              int64_t = 90) = delete;

// Upper case without any white space ("" when absent); how registrations are compared.
std::string normReg(const std::optional<std::string>& s);

// The customer vehicle a sale or job belongs to: by registration when one is
// given (and then only by it), else by exact contact and description. The
// index in cares, or absent.
std::optional<size_t> findCare(const std::vector<CareVehicle>& cares, const std::optional<std::string>& reg,
                               const std::optional<std::string>& contact, const std::optional<std::string>& desc);

// The reminder text in the shop's name.
std::string careMessage(const CareVehicle& c, std::string_view what, const LocalDateTime& due,
                        const std::string& shopName, const std::string& shopPhone, const LocalDateTime& now,
                        const Translator& t = {});

// The public click-to-chat address of the chat service.
inline constexpr std::string_view kDefaultChatBase = "https://wa.me/";

// A click-to-chat link carrying text to the phone number; "" when the number
// has fewer than 10 digits. A 10-digit number gets India's code 91.
std::string waLink(std::string_view phone, std::string_view text, std::string_view chatBase = kDefaultChatBase);

// Percent-encodes everything except A-Z a-z 0-9 - _ . ! ~ * ' ( ).
std::string encodeUriComponent(std::string_view text);

// ---- the customer care screen ----

// The name a sent reminder is listed under: "—" when its customer vehicle is
// gone or has no name.
std::string reminderCustomerName(const std::vector<CareVehicle>& cares, const Reminder& r);

// ---- the add / edit form ----

// What the customer vehicle form holds when saved.
struct CareForm {
  std::string customerName;
  std::string phone;
  std::string regNo;
  std::string vtype = "car";
  std::string vehicleDesc;
  OptDate lastServiceDate;
  std::string lastServiceKm;
  std::string everyMonths = "6";
  std::string everyKm = "5000";
  OptDate nextServiceDate;  // absent: work it out from the last service
  OptDate insuranceTill, pucTill, rcTill, fitnessTill, permitTill, taxTill;
  std::string notes;
  bool remindOn = true;

  // The form filled from a record (defaults for a new one).
  static CareForm of(const CareVehicle* c);
};

// The record the form saves: a new record when existing is null, else the
// existing one with the form's values. Absent when both the customer name
// and the registration are empty (nothing may be saved).
std::optional<CareVehicle> careFromForm(const CareForm& f, const CareVehicle* existing);

}  // namespace motors
