/*
 * Tests agenda(), which gathers open appointments, care expiry dates and consignment return-by
 * dates into dated days from today to 30 days ahead. Anything dated before today is listed under
 * today as overdue, and done or cancelled appointments, undated items and sold or returned
 * consignments are left out. Within a day, appointments come first, then care items, then returns.
 * AgendaShop builds the input lists and calls agenda with the fixed kNow, and lines() flattens the
 * result into "date|text" strings with "*" marking today.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/care/agenda.h"
#include "tests/core/care_fixture.h"

namespace motors {
namespace {

// A fixed "now" (31 Jan 2025, 10:00) keeps every window and overdue count the same on each run.
const LocalDateTime kNow = LocalDateTime::fromParts(2025, 1, 31, 10, 0);

// A small shop around "now": what the calendar has to gather.
struct AgendaShop {
  std::vector<Appointment> appointments;
  std::vector<CareVehicle> cares;
  std::vector<Reminder> reminders;
  std::vector<Vehicle> vehicles;

  void appointment(int64_t id, std::string kind, std::string status, OptDate pref,
                   std::optional<std::string> slot = std::nullopt, std::string name = "Visitor") {
    Appointment a;
    a.id = id;
    a.kind = std::move(kind);
    a.status = std::move(status);
    a.prefDate = pref;
    a.slot = std::move(slot);
    a.name = std::move(name);
    appointments.push_back(a);
  }
  void insurance(int64_t id, OptDate till, std::string name = "Asha", std::string reg = "HR26AB1") {
    CareVehicle c;
    c.id = id;
    c.customerName = std::move(name);
    c.regNo = std::move(reg);
    c.insuranceTill = till;
    cares.push_back(c);
  }
  void consigned(int64_t id, std::string status, OptDate until) {
    Vehicle v;
    v.id = id;
    v.acqMode = "consignment";
    v.status = std::move(status);
    v.make = "Honda";
    v.model = "City";
    v.year = 2018;
    v.custodyUntil = until;
    vehicles.push_back(v);
  }

  // reminders stays empty in every test here.
  std::vector<AgendaDay> build() const { return agenda(appointments, cares, reminders, vehicles, kNow); }
};

// "date|text" for every entry, days in order.
std::vector<std::string> lines(const std::vector<AgendaDay>& days) {
  std::vector<std::string> out;
  for (const auto& d : days)
    for (const auto& e : d.entries) out.push_back(d.date.dateString() + (d.today ? "*" : "") + "|" + e.text());
  return out;
}

TEST(Agenda, LateWorkGathersUnderTodayAsOverdue) {
  AgendaShop shop;
  shop.appointment(1, "test_drive", "requested", day(2025, 1, 24), "morning", "Ravi");
  shop.appointment(2, "service", "done", day(2025, 1, 24));
  shop.appointment(3, "service", "cancelled", day(2025, 2, 2));
  shop.appointment(4, "showroom_visit", "confirmed", std::nullopt);
  // Insurance 20 and 30 days late is listed, 40 days is not, so the lookback covers at least 30
  // days but fewer than 40.
  shop.insurance(1, day(2025, 1, 11));  // 20 days late: within the calendar's lookback
  shop.insurance(2, day(2025, 1, 1));   // 30 days late: still listed
  shop.insurance(3, day(2024, 12, 22)); // 40 days late: only the care screen lists it
  // Only the available consignment, late since September, shows. The sold and returned ones are
  // skipped, and so is the one with no date.
  shop.consigned(1, "available", day(2024, 9, 1));
  shop.consigned(2, "sold", day(2024, 9, 1));
  shop.consigned(3, "returned", day(2025, 2, 1));
  shop.consigned(4, "reserved", std::nullopt);

  const std::vector<std::string> want = {
      "2025-01-31*|Overdue: Test drive · Ravi · morning",
      "2025-01-31*|Overdue: Insurance · Asha HR26AB1",
      "2025-01-31*|Overdue: Insurance · Asha HR26AB1",
      "2025-01-31*|Overdue: Return to owner by · 2018 Honda City",
  };
  auto days = shop.build();
  EXPECT_EQ(lines(days), want);
  ASSERT_EQ(days.size(), 1u);
  EXPECT_EQ(days[0].entries[1].colour, AgendaEntry::Colour::Red);
  // Care items on the same day are ordered by their dates: the 1 Jan record (id 2) comes before
  // the 11 Jan one (id 1).
  EXPECT_EQ(days[0].entries[1].recordId, 2);  // care items by date: 1 Jan before 11 Jan
  EXPECT_EQ(days[0].entries[2].recordId, 1);
}

TEST(Agenda, WindowEndsThirtyDaysAheadAndDaysAreSorted) {
  AgendaShop shop;
  // 3 Mar is 31 days from kNow and falls outside. 2 Mar, at 30 days, is the last day included.
  shop.appointment(1, "inspection", "requested", day(2025, 3, 3));  // 31 days ahead
  shop.appointment(2, "inspection", "requested", day(2025, 3, 2), std::nullopt, "");  // 30 days ahead
  // The time of day is dropped and the entry files under 10 Feb, with its slot appended.
  shop.appointment(3, "home_visit", "confirmed", LocalDateTime::fromParts(2025, 2, 10, 16, 30), "evening");
  shop.insurance(1, day(2025, 3, 3));
  // An empty name and registration still leave the separators, giving "Insurance ·  ".
  shop.insurance(2, day(2025, 2, 10), "", "");
  shop.consigned(1, "available", day(2025, 3, 3));
  // Due on today's date counts as today, not overdue.
  shop.consigned(2, "reserved", day(2025, 1, 31));

  const std::vector<std::string> want = {
      "2025-01-31*|Return to owner by · 2018 Honda City",
      "2025-02-10|Home visit · Visitor · evening",
      "2025-02-10|Insurance ·  ",
      "2025-03-02|Inspection · ",
  };
  auto days = shop.build();
  EXPECT_EQ(lines(days), want);
  ASSERT_EQ(days.size(), 3u);
  EXPECT_FALSE(days[0].entries[0].overdue);  // due today is not late
  EXPECT_EQ(days[1].entries[1].colour, AgendaEntry::Colour::Amber);
  EXPECT_EQ(days[1].date, day(2025, 2, 10));
}

TEST(Agenda, OneDayListsAppointmentsThenCareThenReturns) {
  AgendaShop shop;
  // Added in the opposite order of how they must show.
  shop.consigned(7, "available", day(2025, 2, 5));
  shop.insurance(5, day(2025, 2, 5));
  shop.appointment(9, "test_drive", "requested", day(2025, 2, 5));
  std::vector<AgendaEntry::Source> got;
  auto days = shop.build();
  ASSERT_EQ(days.size(), 1u);
  for (const auto& e : days[0].entries) got.push_back(e.source);
  EXPECT_EQ(got, (std::vector<AgendaEntry::Source>{AgendaEntry::Source::Appointment, AgendaEntry::Source::Care,
                                                   AgendaEntry::Source::Return}));
}

TEST(Agenda, EntryTextIsTranslatedPieceByPiece) {
  AgendaEntry e;
  e.overdue = true;
  e.label = "Test drive";
  e.detail = "Ravi";
  e.slot = "morning";
  // Label, slot and "Overdue" go through the translator, while the detail (a customer name) is
  // shown as it is.
  Translator t = [](const std::string& s) { return "<" + s + ">"; };
  EXPECT_EQ(e.text(t), "<Overdue>: <Test drive> · Ravi · <morning>");
}

TEST(Agenda, EmptyStoreHasNoDays) {
  AgendaShop shop;
  EXPECT_TRUE(shop.build().empty());
}

using AgendaStoreTest = CareStoreTest;

TEST_F(AgendaStoreTest, ReadsTheStoresLists) {
  CareVehicle c;
  c.customerName = "Asha";
  c.pucTill = day(2025, 2, 1);
  // A care record with only a PUC date and no registration, so its text ends in a space.
  s().addCare(c);
  Appointment a;
  a.name = "Ravi";
  a.prefDate = day(2025, 2, 1);
  s().addAppointment(a);
  // A default Appointment is listed as a test drive, and appointments come before care items on
  // the same day.
  EXPECT_EQ(lines(agenda(s(), now())),
            (std::vector<std::string>{"2025-02-01|Test drive · Ravi", "2025-02-01|PUC (pollution) certificate · Asha "}));
}

}  // namespace
}  // namespace motors
