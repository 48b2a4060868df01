/*
 * Tests the customer-care rules and their store calls: how the next service date and km are worked
 * out, which documents and services fall due around today and which sent reminder each due item
 * shows, how sales and jobs are matched to a followed vehicle, the reminder message and its chat
 * link, the care form, and the store calls that follow, service, remind, update and delete. Store
 * tests use CareStoreTest, whose now is 31 Jan 2025 10:00, whose commits counts listener calls and
 * whose reopen reloads what was flushed.
 */
#include <climits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/care/care.h"
#include "tests/core/care_fixture.h"

namespace motors {
namespace {

const LocalDateTime kNow = LocalDateTime::fromParts(2025, 1, 31, 10, 0);

CareVehicle care(int64_t id, std::string name = "Asha") {
  CareVehicle c;
  c.id = id;
  c.customerName = std::move(name);
  return c;
}

// Builds a reminder for the tests; id stays 0 when a test does not need one.
Reminder reminder(int64_t careId, std::string what, LocalDateTime due, LocalDateTime on, int64_t id = 0) {
  Reminder r;
  r.id = id;
  r.careId = careId;
  r.what = std::move(what);
  r.dueDate = due;
  r.onDate = on;
  return r;
}

// ---- next service ----

TEST(RecomputeCare, NextServiceFollowsTheCalendarAndKeepsWhatItCannotWorkOut) {
  // recomputeCare adds the month interval to the last service date by calendar, drops the time of
  // day and clamps to the month's last day, and adds the km interval to the last km. Either result
  // keeps its old value when its interval is not positive, its input is missing or the sum would
  // not fit. For example 31 Oct 2025 plus four months is 28 Feb 2026, and 40000 plus 10000 is
  // 50000.
  struct Case {
    const char* name;
    OptDate last;
    int64_t months;
    std::optional<int64_t> lastKm;
    int64_t everyKm;
    OptDate expectDate;
    std::optional<int64_t> expectKm;
  };
  const LocalDateTime oldDate = day(2020, 1, 1);
  const int64_t oldKm = 1234;
  // A last km of 0 is a real reading, giving 5000; with no last date the km still moves, 100 +
  // 5000 = 5100.
  const Case cases[] = {
      {"31st into a short February", day(2025, 1, 31), 1, 10000, 5000, day(2025, 2, 28), 15000},
      {"31st into a leap February", day(2024, 1, 31), 1, std::nullopt, 5000, day(2024, 2, 29), oldKm},
      {"across the year end", day(2025, 8, 15), 6, 0, 5000, day(2026, 2, 15), 5000},
      {"31st clamped four months on", day(2025, 10, 31), 4, 40000, 10000, day(2026, 2, 28), 50000},
      {"30 Nov to the last day of a leap February", day(2023, 11, 30), 3, 1, 1, day(2024, 2, 29), 2},
      {"a time of day is dropped", LocalDateTime::fromParts(2025, 3, 10, 17, 45), 1, std::nullopt, 5000,
       day(2025, 4, 10), oldKm},
      {"no interval keeps both", day(2025, 1, 1), 0, 100, 0, oldDate, oldKm},
      {"negative intervals keep both", day(2025, 1, 1), -6, 100, -5000, oldDate, oldKm},
      {"no last service keeps the date", std::nullopt, 6, 100, 5000, oldDate, 5100},
      {"an interval beyond any calendar keeps the date", day(2025, 1, 1), INT64_MAX, std::nullopt, 5000, oldDate,
       oldKm},
      {"km that would overflow keep the km", day(2025, 1, 1), 12, INT64_MAX, 5000, day(2026, 1, 1), oldKm},
  };
  for (const auto& c : cases) {
    CareVehicle v;
    v.nextServiceDate = oldDate;
    v.nextServiceKm = oldKm;
    v.lastServiceDate = c.last;
    v.serviceEveryMonths = c.months;
    v.lastServiceKm = c.lastKm;
    v.serviceEveryKm = c.everyKm;
    recomputeCare(v);
    EXPECT_EQ(v.nextServiceDate, c.expectDate) << c.name;
    EXPECT_EQ(v.nextServiceKm, c.expectKm) << c.name;
  }
}

// ---- what falls due ----

TEST(DueItems, WindowRunsFromTheLookbackTo30DaysAhead) {
  // An item is listed when its day lies from the look-back before today to 30 days ahead, counted
  // between whole calendar days. From 31 Jan 2025, 2 Mar is 28 + 2 = 30 days ahead, and 2 Nov 2024
  // is 28 + 31 + 31 = 90 days back, the farthest a 90-day look-back reaches.
  struct Case {
    LocalDateTime date;
    int64_t overdueDays;
    std::optional<int64_t> days;  // absent: not listed
  };
  // 31 Jan 2023 is 365 + 366 = 731 days back because 2024 is a leap year; a look-back of 0 leaves
  // out yesterday.
  const Case cases[] = {
      {day(2025, 1, 31), 90, 0},
      {LocalDateTime::fromParts(2025, 1, 31, 23, 59), 90, 0},  // later today is still today
      {day(2025, 3, 2), 90, 30},                               // across a short February
      {day(2025, 3, 3), 90, std::nullopt},
      {day(2024, 11, 2), 90, -90},
      {day(2024, 11, 1), 90, std::nullopt},
      {day(2025, 1, 11), 30, -20},
      {day(2025, 1, 1), 30, -30},
      {day(2024, 12, 22), 30, std::nullopt},
      {day(2025, 1, 30), 0, std::nullopt},
      {day(2023, 1, 31), 100000, -731},
  };
  for (const auto& c : cases) {
    CareVehicle v = care(1);
    v.pucTill = c.date;
    const std::vector<CareVehicle> cares{v};
    const std::vector<Reminder> none;
    auto items = dueItems(cares, none, kNow, c.overdueDays);
    SCOPED_TRACE(c.date.isoString() + " lookback " + std::to_string(c.overdueDays));
    if (!c.days) {
      EXPECT_TRUE(items.empty());
      continue;
    }
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].what, "puc");
    EXPECT_EQ(items[0].days, *c.days);
    EXPECT_EQ(items[0].due, c.date.startOfDay());
  }
}

TEST(DueItems, LeapDayCountsInTheWindow) {
  // From 31 Jan 2024, 1 Mar is 30 days ahead because of 29 Feb.
  CareVehicle v = care(1);
  v.taxTill = day(2024, 3, 1);
  const std::vector<CareVehicle> cares{v};
  const std::vector<Reminder> none;
  auto items = dueItems(cares, none, LocalDateTime::fromParts(2024, 1, 31, 8, 0));
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].days, 30);
}

// Items sort by day, then by vehicle, 3 before 7 before 9 whatever their list order, then in the
// fixed kind order within one vehicle, so service comes before insurance. A vehicle with remindOn
// false gives no items even when due.
TEST(DueItems, OrderIsByDateThenCustomerVehicleKeepingKindOrderWithinOne) {
  CareVehicle a = care(7);
  a.nextServiceDate = day(2025, 2, 10);
  a.insuranceTill = day(2025, 2, 10);
  a.taxTill = day(2025, 2, 1);
  CareVehicle b = care(3);
  b.pucTill = day(2025, 2, 10);
  CareVehicle c = care(9);
  c.rcTill = day(2025, 2, 10);
  CareVehicle off = care(1);
  off.remindOn = false;
  off.nextServiceDate = day(2025, 1, 31);
  off.insuranceTill = day(2024, 12, 1);

  const std::vector<CareVehicle> cares{a, off, c, b};
  const std::vector<Reminder> none;
  auto items = dueItems(cares, none, kNow);
  std::vector<std::pair<int64_t, std::string>> got;
  for (const auto& i : items) got.emplace_back(i.care->id, i.what);
  const std::vector<std::pair<int64_t, std::string>> want = {
      {7, "tax"}, {3, "puc"}, {7, "service"}, {7, "insurance"}, {9, "rc"}};
  EXPECT_EQ(got, want);
}

// Each kind reads its own date, giving days 1 to 7 in careWhatLabels order; dateOf reads the same
// field by key and gives no date for a key outside the list, such as warranty.
TEST(DueItems, EveryKindReadsItsOwnDate) {
  CareVehicle v = care(1);
  v.nextServiceDate = day(2025, 2, 1);
  v.insuranceTill = day(2025, 2, 2);
  v.pucTill = day(2025, 2, 3);
  v.rcTill = day(2025, 2, 4);
  v.fitnessTill = day(2025, 2, 5);
  v.permitTill = day(2025, 2, 6);
  v.taxTill = day(2025, 2, 7);
  const std::vector<CareVehicle> cares{v};
  const std::vector<Reminder> none;
  auto items = dueItems(cares, none, kNow);
  ASSERT_EQ(items.size(), careWhatLabels.size());
  for (size_t i = 0; i < items.size(); ++i) {
    EXPECT_EQ(items[i].what, careWhatLabels[i].key);
    EXPECT_EQ(items[i].days, static_cast<int64_t>(i) + 1);
    EXPECT_EQ(dateOf(v, careWhatLabels[i].key), items[i].due);
  }
  EXPECT_EQ(dateOf(v, "warranty"), std::nullopt);
}

// A reminder belongs to an item when its care id, kind and due day match, the time of day ignored;
// among several, the latest send date wins and the first listed wins a tie.
TEST(DueItems, ReminderMatchesOnVehicleKindAndDueDay) {
  const LocalDateTime due = day(2025, 2, 10);
  struct Case {
    const char* name;
    std::vector<Reminder> reminders;
    std::optional<int64_t> shownId;
  };
  const Case cases[] = {
      {"same vehicle, kind and day", {reminder(1, "insurance", due, day(2025, 1, 20), 5)}, 5},
      {"due date with a time of day", {reminder(1, "insurance", due.addMicros(3600000000LL), day(2025, 1, 20), 5)}, 5},
      {"last year's due date", {reminder(1, "insurance", day(2024, 2, 10), day(2024, 1, 20), 5)}, std::nullopt},
      {"another kind", {reminder(1, "puc", due, day(2025, 1, 20), 5)}, std::nullopt},
      {"another vehicle", {reminder(2, "insurance", due, day(2025, 1, 20), 5)}, std::nullopt},
      {"the later of two", {reminder(1, "insurance", due, day(2025, 1, 25), 5),
                            reminder(1, "insurance", due, day(2025, 1, 20), 6),
                            reminder(1, "insurance", due, day(2025, 1, 28), 7),
                            reminder(1, "insurance", due, day(2025, 1, 26), 8)},
       7},
      {"the first of equal send dates", {reminder(1, "insurance", due, day(2025, 1, 20), 5),
                                         reminder(1, "insurance", due, day(2025, 1, 20), 6)},
       5},
  };
  for (const auto& c : cases) {
    CareVehicle v = care(1);
    v.insuranceTill = due;
    const std::vector<CareVehicle> cares{v};
    auto items = dueItems(cares, c.reminders, kNow);
    ASSERT_EQ(items.size(), 1u) << c.name;
    // The item points into the caller's vector, so that vector must outlive the items.
    EXPECT_EQ(items[0].care, &cares[0]) << c.name;
    if (c.shownId) {
      ASSERT_NE(items[0].lastReminder, nullptr) << c.name;
      EXPECT_EQ(items[0].lastReminder->id, *c.shownId) << c.name;
    } else {
      EXPECT_EQ(items[0].lastReminder, nullptr) << c.name;
    }
  }
}

TEST(DueItems, TiesAndRepeatedIdsReadTheSameInShortAndLongLookbacks) {
  // Id 5 is given to two vehicles: items under one id, kind and day share
  // its reminder, and each item points at its own vehicle.
  CareVehicle a = care(5);
  a.insuranceTill = day(2025, 2, 10);
  a.pucTill = day(2025, 2, 10);
  CareVehicle b = care(2);
  b.nextServiceDate = day(2025, 2, 10);
  CareVehicle c = care(5);
  c.insuranceTill = day(2025, 2, 10);
  CareVehicle d = care(5);
  d.taxTill = day(2025, 2, 3);
  d.rcTill = day(2024, 1, 1);  // only in the long look-back
  const std::vector<CareVehicle> cares{a, b, c, d};
  // Reminder 11 serves both vehicles with id 5 that have insurance due on 10 Feb; for puc, 13 is
  // sent later than 12 and wins; 14 is for vehicle 2, which has no puc item, so it shows nowhere.
  const std::vector<Reminder> reminders{
      reminder(5, "insurance", day(2025, 2, 10), day(2025, 1, 20), 11),
      reminder(5, "puc", day(2025, 2, 10), day(2025, 1, 10), 12),
      reminder(5, "puc", day(2025, 2, 10), day(2025, 1, 15), 13),
      reminder(2, "puc", day(2025, 2, 10), day(2025, 1, 15), 14),
  };
  struct Want {
    size_t care;
    std::string_view what;
    int64_t reminderId;  // 0: none
  };
  // d's tax on 3 Feb comes first by date; on 10 Feb vehicle 2 precedes id 5, and of the two
  // vehicles sharing id 5, a's items come first, together, in kind order.
  const std::vector<Want> recent = {{3, "tax", 0}, {1, "service", 0}, {0, "insurance", 11}, {0, "puc", 13},
                                    {2, "insurance", 11}};
  std::vector<Want> all = recent;
  // d's rc of 1 Jan 2024 is 366 + 30 = 396 days back, so only the million-day look-back reaches
  // it, at the front.
  all.insert(all.begin(), {3, "rc", 0});
  for (int64_t lookback : {int64_t{90}, int64_t{1000000}}) {
    SCOPED_TRACE(lookback);
    const std::vector<Want>& want = lookback == 90 ? recent : all;
    auto items = dueItems(cares, reminders, kNow, lookback);
    ASSERT_EQ(items.size(), want.size());
    for (size_t i = 0; i < items.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(items[i].care, &cares[want[i].care]);
      EXPECT_EQ(items[i].what, want[i].what);
      EXPECT_EQ(items[i].lastReminder ? items[i].lastReminder->id : 0, want[i].reminderId);
    }
  }
}

// A reminder missing either its send date or its due date is never matched.
TEST(DueItems, RemindersWithoutDatesAreIgnored) {
  CareVehicle v = care(1);
  v.insuranceTill = day(2025, 2, 10);
  Reminder noSend = reminder(1, "insurance", day(2025, 2, 10), day(2025, 1, 20), 5);
  noSend.onDate.reset();
  Reminder noDue = reminder(1, "insurance", day(2025, 2, 10), day(2025, 1, 20), 6);
  noDue.dueDate.reset();
  const std::vector<CareVehicle> cares{v};
  const std::vector<Reminder> reminders{noSend, noDue};
  auto items = dueItems(cares, reminders, kNow);
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].lastReminder, nullptr);
}

// ---- matching sales and jobs to customer vehicles ----

TEST(FindCare, RegistrationFirstThenContactAndDescription) {
  // findCare compares registrations after normReg, which removes all whitespace and upper-cases,
  // and returns the first match. A registration that is not blank but unknown ends the search with
  // no result; only a blank or absent one falls back to contact and description, both given,
  // non-empty and equal exactly.
  CareVehicle a = care(1);
  a.regNo = "hr26 ab 1234";
  a.contact = "9876543210";
  a.vehicleDesc = "2019 Maruti Swift";
  CareVehicle b = care(2);
  b.contact = "9876543210";
  b.vehicleDesc = "2019 Maruti Swift";
  CareVehicle c = care(3);
  c.regNo = "HR26AB1234";
  const std::vector<CareVehicle> cares = {a, b, c};
  using S = std::optional<std::string>;
  struct Case {
    const char* name;
    S reg, contact, desc;
    std::optional<size_t> want;
  };
  const Case cases[] = {
      {"registration ignores case and spaces, first wins", "HR 26\tAB1234", S(), S(), 0},
      {"unknown registration never falls back", "DL01ZZ0001", "9876543210", "2019 Maruti Swift", std::nullopt},
      {"blank registration falls back", "   ", "9876543210", "2019 Maruti Swift", 0},
      {"contact and description", S(), "9876543210", "2019 Maruti Swift", 0},
      {"description compared exactly", S(), "9876543210", "2019 maruti swift", std::nullopt},
      {"contact compared exactly", S(), "98765 43210", "2019 Maruti Swift", std::nullopt},
      {"no contact", S(), S(), "2019 Maruti Swift", std::nullopt},
      {"empty description", S(), "9876543210", "", std::nullopt},
  };
  for (const auto& k : cases) EXPECT_EQ(findCare(cares, k.reg, k.contact, k.desc), k.want) << k.name;
  EXPECT_EQ(normReg(std::nullopt), "");
  EXPECT_EQ(normReg(" ka 01\nab 12 "), "KA01AB12");
}

// ---- the reminder message and its link ----

TEST(CareMessage, TemplateByKindAndWhetherTheDateHasPassed) {
  // Service reads "is due for" and the other kinds "expires on", each turning to past tense only
  // when the due day is before today, so due today still reads as upcoming; dates print as
  // two-digit day, short month and year, and a kind outside the known list uses its own key as the
  // label.
  CareVehicle v = care(1, "Asha");
  v.vehicleDesc = "2019 Maruti Swift";
  v.regNo = "HR26AB1234";
  struct Case {
    const char* what;
    LocalDateTime due;
    const char* want;
  };
  const Case cases[] = {
      {"service", day(2025, 3, 5),
       "Namaste Asha, your 2019 Maruti Swift (HR26AB1234) is due for service on 05 Mar 2025. Book a slot with us — "
       "Sharma Motors 98100 00000"},
      {"service", day(2025, 1, 31),  // due today is still upcoming
       "Namaste Asha, your 2019 Maruti Swift (HR26AB1234) is due for service on 31 Jan 2025. Book a slot with us — "
       "Sharma Motors 98100 00000"},
      {"service", day(2025, 1, 30),
       "Namaste Asha, your 2019 Maruti Swift (HR26AB1234) was due for service on 30 Jan 2025. Book a slot with us — "
       "Sharma Motors 98100 00000"},
      {"puc", day(2025, 2, 1),
       "Namaste Asha, the PUC (pollution) certificate of your 2019 Maruti Swift (HR26AB1234) expires on 01 Feb 2025. "
       "We can renew it for you — Sharma Motors 98100 00000"},
      {"tax", day(2024, 12, 9),
       "Namaste Asha, the road tax of your 2019 Maruti Swift (HR26AB1234) expired on 09 Dec 2024. We can renew it "
       "for you — Sharma Motors 98100 00000"},
      {"warranty", day(2025, 2, 1),
       "Namaste Asha, the warranty of your 2019 Maruti Swift (HR26AB1234) expires on 01 Feb 2025. We can renew it "
       "for you — Sharma Motors 98100 00000"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(careMessage(v, c.what, c.due, "Sharma Motors", "98100 00000", kNow), c.want) << c.what;
}

// The vehicle text is the description followed by the registration in brackets, blank texts
// counting as missing, with "vehicle" only when both are missing; a missing name leaves the
// greeting empty and a missing phone leaves no trailing space. Values are placed once, so braces
// inside them are not read as placeholders.
TEST(CareMessage, VehicleTextNameAndShopFallBackCleanly) {
  struct Case {
    const char* name;
    std::optional<std::string> customer, desc, reg;
    const char* shop;
    const char* phone;
    const char* want;
  };
  const Case cases[] = {
      {"nothing known of the vehicle", "Ravi", std::nullopt, std::nullopt, "S", "1",
       "Namaste Ravi, your vehicle is due for service on 10 Feb 2025. Book a slot with us — S 1"},
      {"registration only", "Ravi", std::nullopt, "KA01AB12", "S", "1",
       "Namaste Ravi, your (KA01AB12) is due for service on 10 Feb 2025. Book a slot with us — S 1"},
      {"empty texts count as missing", "Ravi", "  ", "", "S", "1",
       "Namaste Ravi, your vehicle is due for service on 10 Feb 2025. Book a slot with us — S 1"},
      {"no name", std::nullopt, "Swift", std::nullopt, "S", "1",
       "Namaste , your Swift is due for service on 10 Feb 2025. Book a slot with us — S 1"},
      {"no shop phone is trimmed away", "Ravi", "Swift", std::nullopt, "Sharma Motors", "",
       "Namaste Ravi, your Swift is due for service on 10 Feb 2025. Book a slot with us — Sharma Motors"},
      {"placeholders in the customer's own texts stay as written", "{shop} {date}", "Swift {phone}", std::nullopt,
       "S", "1", "Namaste {shop} {date}, your Swift {phone} is due for service on 10 Feb 2025. Book a slot with us — S 1"},
  };
  for (const auto& c : cases) {
    CareVehicle v = care(1);
    v.customerName = c.customer;
    v.vehicleDesc = c.desc;
    v.regNo = c.reg;
    EXPECT_EQ(careMessage(v, "service", day(2025, 2, 10), c.shop, c.phone, kNow), c.want) << c.name;
  }
}

// The template, the fallback word for the vehicle and the kind's label all pass through the
// translator before the values are placed, so a translated template may move the placeholders
// around.
TEST(CareMessage, TemplateAndLabelsGoThroughTranslation) {
  CareVehicle v = care(1, "Asha");
  Translator t = [](const std::string& s) -> std::string {
    if (s == "vehicle") return "gaadi";
    if (s == "Insurance") return "Bima";
    if (s.rfind("Namaste {name}, the {what}", 0) == 0) return "{date}: {what} / {vehicle} / {name} / {shop}";
    return s;
  };
  EXPECT_EQ(careMessage(v, "insurance", day(2025, 2, 3), "Shop", "", kNow, t),
            "03 Feb 2025: Bima / gaadi / Asha / Shop");
}

// Only digits are kept; exactly ten digits get 91 in front, eleven or more are used as they are,
// and fewer than ten give an empty link. "+91 98765 43210" has twelve digits and so keeps its own
// 91.
TEST(WaLink, PhoneNormalisedToInternationalDigits) {
  struct Case {
    const char* phone;
    const char* want;
  };
  const Case cases[] = {
      {"98765 43210", "https://wa.me/919876543210?text=Hi"},
      {"98765-432 10", "https://wa.me/919876543210?text=Hi"},
      {"+91 98765 43210", "https://wa.me/919876543210?text=Hi"},
      {"09876543210", "https://wa.me/09876543210?text=Hi"},  // 11 digits are used as they are
      {"(0091) 98765 43210", "https://wa.me/00919876543210?text=Hi"},
      {"98765", ""},
      {"987654321", ""},
      {"", ""},
      {"phone", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(waLink(c.phone, "Hi"), c.want) << c.phone;
}

// Encoding follows encodeURIComponent: letters, digits and - _ . ! ~ * ' ( ) stay, and every other
// byte of the UTF-8 text becomes %XX, so the em dash becomes three escapes.
TEST(WaLink, TextIsEncodedAsOneUriComponent) {
  EXPECT_EQ(waLink("9876543210", "Namaste Asha,\nyour Swift (HR26) — 05 Mar & more?"),
            "https://wa.me/919876543210?text=Namaste%20Asha%2C%0Ayour%20Swift%20(HR26)%20%E2%80%94%2005%20Mar%20%26%20"
            "more%3F");
  EXPECT_EQ(encodeUriComponent("a-b_c.d!e~f*g'h/i+j=k#l%"), "a-b_c.d!e~f*g'h%2Fi%2Bj%3Dk%23l%25");
}

TEST(WaLink, ChatBaseIsASettingWithOrWithoutItsSlash) {
  EXPECT_EQ(waLink("9876543210", "Hi", "https://chat.example"), "https://chat.example/919876543210?text=Hi");
  EXPECT_EQ(waLink("9876543210", "Hi", "https://chat.example/"), "https://chat.example/919876543210?text=Hi");
}

// ---- lists and form of the customer care screen ----

TEST(ReminderLog, SentReminderListedUnderItsCustomerName) {
  // A reminder shows its vehicle's customer name, or a dash when the name is empty or no vehicle
  // has its care id.
  CareVehicle named = care(1, "Asha");
  CareVehicle unnamed = care(2, "");
  const std::vector<CareVehicle> cares = {named, unnamed};
  const std::vector<Reminder> reminders = {reminder(1, "service", kNow, kNow, 10),
                                           reminder(2, "puc", kNow, kNow, 11),
                                           reminder(99, "tax", kNow, kNow, 12)};
  std::vector<std::string> got;
  for (const Reminder& r : reminders) got.push_back(reminderCustomerName(cares, r));
  EXPECT_EQ(got, (std::vector<std::string>{"Asha", "—", "—"}));
}

// A form with both the name and the registration blank is refused.
TEST(CareForm, SaveRules) {
  CareForm f;
  f.customerName = "  ";
  f.regNo = " ";
  EXPECT_EQ(careFromForm(f, nullptr), std::nullopt) << "neither name nor registration";

  // From a fresh form the registration is trimmed and upper-cased with inner spaces kept, a blank
  // name is stored as absent, the phone is trimmed, source is manual and type car. The km interval
  // "x" does not parse and 5000 is used, so the next km is 12000 + 5000 = 17000, and 31 Jan plus
  // one month clamps to 28 Feb.
  f = CareForm::of(nullptr);
  f.regNo = " hr26 ab 12 ";
  f.phone = " 98100 ";
  f.lastServiceDate = day(2025, 1, 31);
  f.lastServiceKm = " 12000 ";
  f.everyMonths = "1";
  f.everyKm = "x";
  auto c = careFromForm(f, nullptr);
  ASSERT_TRUE(c);
  EXPECT_EQ(c->regNo, "HR26 AB 12");  // upper case, spaces kept
  EXPECT_EQ(c->customerName, std::nullopt);
  EXPECT_EQ(c->contact, "98100");
  EXPECT_EQ(c->source, "manual");
  EXPECT_EQ(c->vtype, "car");
  EXPECT_EQ(c->serviceEveryKm, 5000);
  EXPECT_EQ(c->nextServiceDate, day(2025, 2, 28));
  EXPECT_EQ(c->nextServiceKm, 17000);

  // Editing with a picked next date keeps it and the km schedule as they were.
  CareVehicle existing = *c;
  // Editing keeps the existing id and uid; moving the last service to 15 Jan and clearing the last
  // km leave the existing next date and next km as they were.
  existing.id = 4;
  existing.uid = "00000000000000aa";
  f = CareForm::of(&existing);
  f.customerName = "Asha";
  f.lastServiceDate = day(2025, 1, 15);
  f.lastServiceKm = "";
  auto edited = careFromForm(f, &existing);
  ASSERT_TRUE(edited);
  EXPECT_EQ(edited->id, 4);
  EXPECT_EQ(edited->uid, "00000000000000aa");
  EXPECT_EQ(edited->customerName, "Asha");
  EXPECT_EQ(edited->lastServiceKm, std::nullopt);
  EXPECT_EQ(edited->nextServiceDate, day(2025, 2, 28));
  EXPECT_EQ(edited->nextServiceKm, 17000);
}

// ---- store operations ----

class CareOpsTest : public CareStoreTest {
 protected:
  static Vehicle swift() {
    Vehicle v;
    v.id = 12;
    v.vtype = "car";
    v.regNo = "HR26 AB 1234";
    v.make = "Maruti";
    v.model = "Swift";
    v.year = 2019;
    v.variant = "";
    v.km = 42000;
    v.insuranceExpiry = day(2025, 6, 30);
    v.pucExpiry = day(2025, 2, 15);
    return v;
  }
  static Sale saleTo(std::optional<std::string> name, std::optional<std::string> contact) {
    Sale s;
    s.vehicleId = 12;
    s.buyerName = std::move(name);
    s.buyerContact = std::move(contact);
    s.saleDate = day(2024, 8, 31);
    return s;
  }
};

// Following a sale stores a new care vehicle at once but does not commit. Its description joins
// year, make and model, skipping the empty variant; the sale date becomes the last service, six
// months on from 31 Aug 2024 clamps to 28 Feb 2025, and 42000 km plus 5000 gives 47000.
TEST_F(CareOpsTest, SaleFollowsTheBuyersVehicleWithoutCommitting) {
  auto c = s().careFromSale(swift(), saleTo("Asha", "9810012345"));
  ASSERT_TRUE(c);
  EXPECT_EQ(commits, 0);
  ASSERT_EQ(s().cares().size(), 1u);
  const CareVehicle& stored = s().cares()[0];
  EXPECT_EQ(stored, *c);
  EXPECT_EQ(stored.id, 1);
  EXPECT_EQ(stored.source, "sale");
  EXPECT_EQ(stored.customerName, "Asha");
  EXPECT_EQ(stored.contact, "9810012345");
  EXPECT_EQ(stored.regNo, "HR26 AB 1234");
  EXPECT_EQ(stored.vehicleDesc, "2019 Maruti Swift");  // empty variant left out
  EXPECT_EQ(stored.vehicleId, 12);
  EXPECT_EQ(stored.insuranceTill, day(2025, 6, 30));
  EXPECT_EQ(stored.pucTill, day(2025, 2, 15));
  EXPECT_EQ(stored.lastServiceDate, day(2024, 8, 31));
  EXPECT_EQ(stored.nextServiceDate, day(2025, 2, 28));  // 31 Aug + 6 months
  EXPECT_EQ(stored.lastServiceKm, 42000);
  EXPECT_EQ(stored.nextServiceKm, 47000);
}

// A buyer whose name and contact are both absent, empty or blank gives no care vehicle.
TEST_F(CareOpsTest, SaleWithoutBuyerFollowsNothing) {
  EXPECT_EQ(s().careFromSale(swift(), saleTo(std::nullopt, " ")), std::nullopt);
  EXPECT_EQ(s().careFromSale(swift(), saleTo("", std::nullopt)), std::nullopt);
  EXPECT_TRUE(s().cares().empty());
}

// A sale matching a followed registration updates that record in place: the buyer's name and the
// vehicle's registration text replace the old ones, while the service schedule, permit date,
// source and uid stay, and an absent contact keeps the old one.
TEST_F(CareOpsTest, SaleOfAFollowedRegistrationUpdatesItAndKeepsItsSchedule) {
  CareVehicle known;
  known.regNo = "hr26ab1234";
  known.customerName = "Old owner";
  known.contact = "9999999999";
  known.lastServiceDate = day(2024, 12, 1);
  known.nextServiceDate = day(2025, 6, 1);
  known.permitTill = day(2026, 1, 1);
  s().addCare(known);
  s().addCare(CareVehicle{});

  Vehicle v = swift();
  v.insuranceExpiry.reset();
  Sale sale = saleTo("Asha", std::nullopt);
  sale.saleDate.reset();
  auto c = s().careFromSale(v, sale);
  ASSERT_TRUE(c);
  ASSERT_EQ(s().cares().size(), 2u);
  const CareVehicle& stored = s().cares()[0];
  EXPECT_EQ(stored.id, c->id);
  EXPECT_EQ(stored.customerName, "Asha");
  EXPECT_EQ(stored.contact, "9999999999");  // absent contact leaves it
  EXPECT_EQ(stored.regNo, "HR26 AB 1234");
  EXPECT_EQ(stored.lastServiceDate, day(2024, 12, 1));
  EXPECT_EQ(stored.nextServiceDate, day(2025, 6, 1));
  EXPECT_EQ(stored.permitTill, day(2026, 1, 1));
  EXPECT_EQ(stored.source, "manual");
  EXPECT_FALSE(stored.uid.empty());  // the earlier commit gave it one, and it stays
}

// Without a registration, contact and description find the record, which takes the sold vehicle's
// id; with no sale date the last service is today, so the next is 31 Jul 2025.
TEST_F(CareOpsTest, SaleOfAnUnregisteredVehicleMatchesContactAndDescription) {
  Vehicle v = swift();
  v.regNo.reset();
  v.id = 20;
  CareVehicle known;
  known.contact = "9810012345";
  known.vehicleDesc = "2019 Maruti Swift";
  s().addCare(known);
  Sale sale = saleTo("Asha", "9810012345");
  sale.saleDate.reset();  // no date: serviced "now"
  auto c = s().careFromSale(v, sale);
  ASSERT_TRUE(c);
  EXPECT_EQ(s().cares().size(), 1u);
  EXPECT_EQ(c->vehicleId, 20);
  ASSERT_TRUE(c->lastServiceDate);
  EXPECT_EQ(c->lastServiceDate->startOfDay(), day(2025, 1, 31));
  EXPECT_EQ(c->nextServiceDate, day(2025, 7, 31));
}

// A delivered job matched by registration takes the job's name and registration text as typed and
// moves the last service to the out date: 30 Nov 2024 plus three months is 28 Feb 2025. Without an
// odometer the km schedule stays.
TEST_F(CareOpsTest, DeliveredJobAlwaysMovesTheLastService) {
  CareVehicle known;
  known.regNo = "KA01AB12";
  known.customerName = "Ravi";
  known.lastServiceDate = day(2024, 11, 30);
  known.lastServiceKm = 30000;
  known.serviceEveryMonths = 3;
  known.nextServiceKm = 35000;
  s().addCare(known);

  Job job;
  job.customerName = "Ravi K";
  job.vehicleReg = "ka01 ab12";
  job.outDate = day(2024, 11, 30);
  auto c = s().careFromJob(job);
  ASSERT_TRUE(c);
  EXPECT_EQ(s().cares().size(), 1u);
  EXPECT_EQ(c->customerName, "Ravi K");
  EXPECT_EQ(c->regNo, "ka01 ab12");
  EXPECT_EQ(c->nextServiceDate, day(2025, 2, 28));
  EXPECT_EQ(c->lastServiceKm, 30000);  // no odometer: km unchanged
  EXPECT_EQ(c->nextServiceKm, 35000);

  // Without an out date the service is today, and 31 Jan plus three months is 30 Apr; the odometer
  // 36000 plus the 5000 km interval gives 41000.
  job.outDate.reset();
  job.odometer = 36000;
  c = s().careFromJob(job);
  ASSERT_TRUE(c);
  EXPECT_EQ(c->lastServiceDate->startOfDay(), day(2025, 1, 31));
  EXPECT_EQ(c->nextServiceDate, day(2025, 4, 30));
  EXPECT_EQ(c->nextServiceKm, 41000);
  EXPECT_EQ(s().cares()[0], *c);

  // An unmatched walk-in with contact and description becomes a new record with source service; an
  // empty job is refused and adds nothing.
  Job walkIn;
  walkIn.contact = "98100 55555";
  walkIn.vehicleDesc = "Activa";
  auto fresh = s().careFromJob(walkIn);
  ASSERT_TRUE(fresh);
  EXPECT_EQ(fresh->id, 2);
  EXPECT_EQ(fresh->source, "service");
  EXPECT_EQ(s().careFromJob(Job{}), std::nullopt);
  EXPECT_EQ(s().cares().size(), 2u);
}

TEST_F(CareOpsTest, ServicedTodayMovesTheServiceItemAndDropsItsReminder) {
  CareVehicle c;
  c.customerName = "Asha";
  c.contact = "9810012345";
  c.lastServiceDate = day(2024, 7, 25);
  c.lastServiceKm = 10000;
  c.nextServiceDate = day(2025, 1, 25);
  c.nextServiceKm = 15000;
  c = s().addCare(c);
  s().logReminder(c, "service", day(2025, 1, 25), "whatsapp");

  auto items = dueItems(s().cares().items(), s().reminders().items(), now());
  ASSERT_EQ(items.size(), 1u);
  // The service due 25 Jan is 6 days overdue and shows the logged WhatsApp reminder.
  EXPECT_EQ(items[0].days, -6);
  ASSERT_TRUE(items[0].lastReminder);
  EXPECT_EQ(items[0].lastReminder->channel, "whatsapp");

  const int before = commits;
  // Marking it serviced commits once and restarts from today: 31 Jan plus six months is 31 Jul
  // 2025, so nothing is due; with no km the km schedule stays, and with 16000 the next km is
  // 21000.
  ASSERT_TRUE(s().careServiced(c));  // no km: the km schedule stays
  EXPECT_EQ(commits, before + 1);
  const CareVehicle& stored = s().cares()[0];
  EXPECT_EQ(stored.nextServiceDate, day(2025, 7, 31));
  EXPECT_EQ(stored.lastServiceKm, 10000);
  EXPECT_EQ(stored.nextServiceKm, 15000);
  EXPECT_TRUE(dueItems(s().cares().items(), s().reminders().items(), now()).empty());

  ASSERT_TRUE(s().careServiced(c, 16000));
  EXPECT_EQ(s().cares()[0].nextServiceKm, 21000);

  CareVehicle gone;
  gone.id = 99;
  // An unknown id returns false and adds no commit.
  EXPECT_FALSE(s().careServiced(gone));
  EXPECT_EQ(commits, before + 2);
}

// A logged reminder gets the next id, status sent, today's send date and a 16-character uid; the
// two commits come from addCare and the log.
TEST_F(CareOpsTest, LoggedReminderIsStoredAndSurvivesARestart) {
  CareVehicle c = s().addCare(CareVehicle{});
  Reminder r = s().logReminder(c, "puc", day(2025, 2, 15), "call");
  EXPECT_EQ(r.id, 1);
  EXPECT_EQ(r.careId, c.id);
  EXPECT_EQ(r.status, "sent");
  EXPECT_EQ(r.onDate, now());
  EXPECT_EQ(r.uid.size(), 16u);
  EXPECT_EQ(commits, 2);
  EXPECT_EQ(s().logReminder(c, "tax", day(2025, 2, 15), "whatsapp").id, 2);

  reopen();
  ASSERT_EQ(s().reminders().size(), 2u);
  EXPECT_EQ(s().reminders()[0].what, "puc");
  EXPECT_EQ(s().reminders()[0].channel, "call");
  EXPECT_EQ(s().reminders()[0].dueDate, day(2025, 2, 15));
}

// addCare ignores the id and uid it is given and assigns the next id and a fresh uid. updateCare
// keeps the stored uid when the edit carries an empty one and returns false for an unknown id.
// Deleting a care vehicle removes its reminders with it, in one commit.
TEST_F(CareOpsTest, AddUpdateAndDelete) {
  CareVehicle in;
  in.id = 50;
  in.uid = "ffffffffffffffff";
  in.customerName = "Asha";
  CareVehicle a = s().addCare(in);
  EXPECT_EQ(a.id, 1);
  EXPECT_NE(a.uid, "ffffffffffffffff");
  CareVehicle b = s().addCare(CareVehicle{});
  EXPECT_EQ(b.id, 2);
  s().logReminder(a, "service", day(2025, 2, 1), "call");
  s().logReminder(b, "service", day(2025, 2, 1), "call");
  s().logReminder(a, "tax", day(2025, 2, 1), "call");

  CareVehicle edited = a;
  edited.uid = "";
  edited.notes = "prefers mornings";
  ASSERT_TRUE(s().updateCare(edited));
  EXPECT_EQ(s().cares()[0].notes, "prefers mornings");
  EXPECT_EQ(s().cares()[0].uid, a.uid);
  edited.id = 77;
  EXPECT_FALSE(s().updateCare(edited));

  const int before = commits;
  s().deleteCare(a.id);
  EXPECT_EQ(commits, before + 1);
  ASSERT_EQ(s().cares().size(), 1u);
  EXPECT_EQ(s().cares()[0].id, 2);
  ASSERT_EQ(s().reminders().size(), 1u);
  EXPECT_EQ(s().reminders()[0].careId, 2);
}

}  // namespace
}  // namespace motors
