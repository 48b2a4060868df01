#pragma once

// The calendar's agenda: the next 30 days of appointments still to be held,
// customer-care dates and consignment vehicles due back with their owners,
// day by day. Anything already late is listed under today as overdue.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/care/care.h"
#include "core/records/records.h"

namespace motors {

class MotorStore;

struct AgendaEntry {
  enum class Source { Appointment, Care, Return };
  enum class Icon { Calendar, Shield, Return };
  enum class Colour { Blue, Red, Amber, Gold };

  Source source = Source::Appointment;
  Icon icon = Icon::Calendar;
  Colour colour = Colour::Blue;
  bool overdue = false;      // its date was before today
  int64_t recordId = 0;      // the appointment, customer vehicle or stock vehicle
  std::string label;         // English; translated when shown
  std::string detail;        // names and numbers, shown as they are
  std::optional<std::string> slot;  // English; translated when shown

  // "Overdue: Test drive · Ravi · morning" in the user's language.
  std::string text(const Translator& t = {}) const;
};

struct AgendaDay {
  LocalDateTime date;  // local midnight
  bool today = false;
  std::vector<AgendaEntry> entries;  // appointments, then care items, then returns
};

// Days in ascending order; only days that have entries.
std::vector<AgendaDay> agenda(const std::vector<Appointment>& appointments, const std::vector<CareVehicle>& cares,
                              const std::vector<Reminder>& reminders, const std::vector<Vehicle>& vehicles,
                              const LocalDateTime& now);
std::vector<AgendaDay> agenda(const MotorStore& store, const LocalDateTime& now);

// How far back the calendar lists care dates that were missed.
inline constexpr int64_t kAgendaOverdueDays = 30;

}  // namespace motors
