/*
 * Builds the calendar agenda: appointments still requested or confirmed, customer-care dates with
 * reminders on, and in-stock consignment vehicles' return dates go into one list per day from
 * today to 30 days ahead. Anything dated before today is moved under today and flagged overdue.
 * Care dates are first gathered as small keys, bucketed by day and sorted by id only when needed.
 * Days come out ascending, empty days are skipped, and within a day appointments come first, then
 * care items, then returns, following the order of the three loops.
 */
#include "core/care/agenda.h"

#include <algorithm>
#include <array>

#include "core/text/text_util.h"
#include "core/store/motor_store.h"

namespace motors {

namespace {

// The date each care kind reads, in the order of careWhatLabels.
constexpr std::array<OptDate CareVehicle::*, 7> kCareDateFields = {
    &CareVehicle::nextServiceDate, &CareVehicle::insuranceTill, &CareVehicle::pucTill, &CareVehicle::rcTill,
    &CareVehicle::fitnessTill,     &CareVehicle::permitTill,    &CareVehicle::taxTill,
};

// "showroom_visit" -> "Showroom visit".
std::string calendarKindLabel(const std::string& kind) {
  std::string out = kind;
  for (char& ch : out)
    if (ch == '_') ch = ' ';
  return capFirst(out);
}

}  // namespace

std::string AgendaEntry::text(const Translator& t) const {
  // An empty translator leaves the English text unchanged.
  auto tr = [&t](const std::string& s) { return t ? t(s) : s; };
  std::string out;
  if (overdue) out = tr("Overdue") + ": ";
  out += tr(label);
  out += " · ";
  out += detail;
  if (slot) {
    out += " · ";
    out += tr(*slot);
  }
  return out;
}

std::vector<AgendaDay> agenda(const std::vector<Appointment>& appointments, const std::vector<CareVehicle>& cares,
                              const std::vector<Reminder>& /*reminders*/, const std::vector<Vehicle>& vehicles,
                              const LocalDateTime& now) {
  const LocalDateTime today = now.startOfDay();
  const int64_t todayNo = today.dayNumber();
  const int64_t endNo = todayNo + 30;
  // One list per day from today to the window's end; the late gather under today.
  std::vector<std::vector<AgendaEntry>> days(static_cast<size_t>(endNo - todayNo) + 1);

  auto add = [&](const OptDate& d, AgendaEntry e) {
    if (!d) return;
    int64_t day = d->dayNumber();
    // Dates past the window are dropped; past dates have no lower limit here and all land under
    // today.
    if (day > endNo) return;
    if (day < todayNo) {
      e.overdue = true;
      day = todayNo;
    }
    days[static_cast<size_t>(day - todayNo)].push_back(std::move(e));
  };

  for (const Appointment& a : appointments) {
    if (a.status != "requested" && a.status != "confirmed") continue;
    AgendaEntry e;
    e.source = AgendaEntry::Source::Appointment;
    e.icon = AgendaEntry::Icon::Calendar;
    e.colour = AgendaEntry::Colour::Blue;
    e.recordId = a.id;
    e.label = calendarKindLabel(a.kind);
    e.detail = a.name.value_or("");
    e.slot = a.slot;
    add(a.prefDate, std::move(e));
  }

  // The care dates as dueItems finds them (same window, same order), read in
  // place: the agenda needs neither copies of the vehicles nor reminders.
  struct Due {
    int64_t day;
    int64_t careId;
    uint32_t care;
    uint32_t kind;
  };
  std::vector<Due> due;
  bool idsInOrder = true;
  for (size_t i = 0; i < cares.size(); ++i) {
    const CareVehicle& c = cares[i];
    if (!c.remindOn) continue;
    for (size_t k = 0; k < kCareDateFields.size(); ++k) {
      const OptDate& d = c.*kCareDateFields[k];
      if (!d) continue;
      const int64_t day = d->dayNumber();
      // Care dates reach back only kAgendaOverdueDays, unlike appointments and returns, which
      // keeps every day index inside dayStart below.
      if (day - todayNo > 30 || day - todayNo < -kAgendaOverdueDays) continue;
      if (!due.empty() && c.id < due.back().careId) idsInOrder = false;
      due.push_back({day, c.id, static_cast<uint32_t>(i), static_cast<uint32_t>(k)});
    }
  }
  // By day, then id, keeping the order they were made in: bucketed per day
  // (the window is short); a day needs sorting only when the ids do not rise
  // along the list.
  {
    const int64_t firstDay = todayNo - kAgendaOverdueDays;
    // One slot per day of the 61-day window plus one. Each day is counted one place to the right,
    // so after the running sum dayStart[d] is the first index of day d: two items on firstDay and
    // one the next day give counts 0,2,1 and starts 0,2,3.
    std::vector<uint32_t> dayStart(static_cast<size_t>(30 + kAgendaOverdueDays) + 2, 0);
    for (const Due& d : due) ++dayStart[static_cast<size_t>(d.day - firstDay) + 1];
    for (size_t i = 1; i < dayStart.size(); ++i) dayStart[i] += dayStart[i - 1];
    std::vector<Due> sorted(due.size());
    // Write cursors, one per day, starting at each day's first index; filling in list order keeps
    // the order the items were made in.
    std::vector<uint32_t> next(dayStart.begin(), dayStart.end() - 1);
    for (const Due& d : due) sorted[next[static_cast<size_t>(d.day - firstDay)]++] = d;
    due.swap(sorted);
    // A stable sort keeps one vehicle's kinds in table order when the ids tie.
    if (!idsInOrder)
      for (size_t i = 0; i + 1 < dayStart.size(); ++i)
        std::stable_sort(due.begin() + dayStart[i], due.begin() + dayStart[i + 1],
                         [](const Due& a, const Due& b) { return a.careId < b.careId; });
  }
  for (const Due& item : due) {
    const CareVehicle& c = cares[item.care];
    AgendaEntry e;
    e.source = AgendaEntry::Source::Care;
    e.icon = AgendaEntry::Icon::Shield;
    // Red marks a missed date; the day is not yet clamped to today at this point.
    e.colour = item.day < todayNo ? AgendaEntry::Colour::Red : AgendaEntry::Colour::Amber;
    e.recordId = c.id;
    e.label = std::string(careWhatLabels[item.kind].label);
    e.detail = c.customerName.value_or("") + " " + c.regNo.value_or("");
    // Rebuilt as local midnight from the day number so that add can flag it overdue and move it
    // under today.
    add(LocalDateTime::fromMicros(item.day * LocalDateTime::kMicrosPerDay), std::move(e));
  }

  for (const Vehicle& v : vehicles) {
    // A vehicle with no custodyUntil is skipped inside add.
    if (!v.isConsignment() || !v.inStock()) continue;
    AgendaEntry e;
    e.source = AgendaEntry::Source::Return;
    e.icon = AgendaEntry::Icon::Return;
    e.colour = AgendaEntry::Colour::Gold;
    e.recordId = v.id;
    e.label = "Return to owner by";
    e.detail = v.title();
    add(v.custodyUntil, std::move(e));
  }

  std::vector<AgendaDay> out;
  for (size_t i = 0; i < days.size(); ++i) {
    if (days[i].empty()) continue;
    const int64_t day = todayNo + static_cast<int64_t>(i);
    AgendaDay d;
    d.date = LocalDateTime::fromMicros(day * LocalDateTime::kMicrosPerDay);
    d.today = day == todayNo;
    d.entries = std::move(days[i]);
    out.push_back(std::move(d));
  }
  return out;
}

std::vector<AgendaDay> agenda(const MotorStore& store, const LocalDateTime& now) {
  // Reads the store's lists in place and passes them on.
  return agenda(store.appointments().items(), store.cares().items(), store.reminders().items(),
                store.vehicles().items(), now);
}

}  // namespace motors
