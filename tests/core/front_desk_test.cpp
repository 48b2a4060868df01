/*
 * Tests the front-desk helpers that label, order and count appointments and enquiries, turn the
 * appointment form into a record and build the chat greeting for an enquiry. The later tests run
 * store operations on the CareStoreTest fixture, whose s(), commits, reopen(), prefs and now() are
 * used to count saves and to confirm that a change survives reopening the store. Sorting helpers
 * return pointers into the vector passed in, so that vector must outlive the result.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/front_desk/front_desk.h"
#include "tests/core/care_fixture.h"

namespace motors {
namespace {

// Builds an appointment with only the fields the ordering test reads; the rest keep their
// defaults.
Appointment appt(int64_t id, std::string status, OptDate pref) {
  Appointment a;
  a.id = id;
  a.status = std::move(status);
  a.prefDate = pref;
  return a;
}

// An unknown kind falls back to its key with the first letter capitalised ("home_visit" gives
// "Home_visit"), while labelOf returns an unknown key exactly as given.
TEST(FrontDeskLabels, KnownKeysAndFallbacks) {
  struct Case {
    std::string got;
    const char* want;
  };
  const Case cases[] = {
      {appointmentKindLabel("test_drive"), "Test drive"},
      {appointmentKindLabel("showroom_visit"), "Showroom visit"},
      {appointmentKindLabel("inspection"), "Inspection"},
      {appointmentKindLabel("home_visit"), "Home_visit"},
      {appointmentKindLabel(""), ""},
      {labelOf(appointmentNeedLabels, "puc"), "PUC (pollution) check"},
      {labelOf(appointmentNeedLabels, "papers"), "RC / papers work"},
      {labelOf(appointmentNeedLabels, "tyres"), "tyres"},
      {labelOf(leadSourceLabels, "discover"), "Marketplace (/discover)"},
      {labelOf(leadSourceLabels, "direct"), "Direct link"},
      {labelOf(leadSourceLabels, "newspaper"), "newspaper"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.want);
}

// The expected ids show statuses ranked requested, confirmed, done, cancelled, no_show, and the
// later preferred date first within a status. A missing date counts as 1 Jan 2000, so appointment
// 7 ties with 9 and comes out just before it, both ahead of 8 (31 Dec 1999).
TEST(AppointmentOrder, ByStatusThenLatestPreferredDate) {
  const std::vector<Appointment> list = {
      appt(1, "confirmed", day(2025, 1, 24)),  // last week
      appt(2, "requested", day(2025, 3, 5)),
      appt(3, "done", day(2025, 6, 1)),
      appt(4, "requested", day(2025, 3, 10)),
      appt(5, "no_show", day(2025, 9, 1)),
      appt(6, "cancelled", day(2025, 2, 1)),
      appt(7, "requested", std::nullopt),  // counts as 1 Jan 2000
      appt(8, "requested", day(1999, 12, 31)),
      appt(9, "requested", day(2000, 1, 1)),
  };
  std::vector<int64_t> ids;
  for (const Appointment* a : appointmentOrder(list)) ids.push_back(a->id);
  EXPECT_EQ(ids, (std::vector<int64_t>{4, 2, 7, 9, 8, 1, 3, 6, 5}));
}

// A job card is offered only for a service appointment whose status is requested or confirmed.
TEST(AppointmentOrder, JobCardOnlyForServiceStillToBeHeld) {
  struct Case {
    const char* kind;
    const char* status;
    bool offered;
  };
  const Case cases[] = {
      {"service", "requested", true}, {"service", "confirmed", true},   {"service", "done", false},
      {"service", "cancelled", false}, {"test_drive", "requested", false}, {"inspection", "confirmed", false},
  };
  for (const auto& c : cases) {
    Appointment a;
    a.kind = c.kind;
    a.status = c.status;
    EXPECT_EQ(canOpenJobCard(a), c.offered) << c.kind << " " << c.status;
  }
}

// Ordering is by id, highest first; "open" is not a known enquiry status, so it is shown as "new",
// while a known status such as "booked" is shown as stored.
TEST(Enquiries, NewestFirstAndUnknownStatusShownAsNew) {
  std::vector<Enquiry> list(3);
  list[0].id = 2;
  list[1].id = 10;
  list[2].id = 5;
  list[2].status = "open";
  list[1].status = "booked";
  std::vector<int64_t> ids;
  for (const Enquiry* e : enquiriesNewestFirst(list)) ids.push_back(e->id);
  EXPECT_EQ(ids, (std::vector<int64_t>{10, 5, 2}));
  EXPECT_EQ(enquiryStatusShown(list[2]), "new");
  EXPECT_EQ(enquiryStatusShown(list[1]), "booked");
}

// An enquiry with no source counts as "direct", while an appointment with no source is skipped.
// The expected result runs by count, highest first, with ties in alphabetical order ("direct"
// before "google"). With no enquiries and only sourceless appointments the result is empty, so a
// source never appears with a count of zero.
TEST(LeadSources, EnquiriesDefaultToDirectAppointmentsOnlyWithASource) {
  std::vector<Enquiry> enquiries(6);
  enquiries[0].leadSrc = "whatsapp";
  enquiries[1].leadSrc = "whatsapp";
  enquiries[2].leadSrc = "google";
  enquiries[3].leadSrc = "newspaper";
  // enquiries 4 and 5 have no source: direct
  std::vector<Appointment> appointments(4);
  appointments[0].leadSrc = "whatsapp";
  appointments[1].leadSrc = "google";
  appointments[2].leadSrc = "instagram";
  // appointment 3 has no source and is not counted

  std::vector<std::pair<std::string, int64_t>> got;
  for (const LeadCount& c : leadSourceCounts(enquiries, appointments)) got.emplace_back(c.source, c.count);
  const std::vector<std::pair<std::string, int64_t>> want = {
      {"whatsapp", 3}, {"direct", 2}, {"google", 2}, {"instagram", 1}, {"newspaper", 1}};
  EXPECT_EQ(got, want);
  EXPECT_TRUE(leadSourceCounts({}, std::vector<Appointment>(2)).empty());
}

// A name that is blank after trimming refuses the form even when a contact is given. A fresh form
// yields a test drive in the morning slot on the day it was opened, with status requested; empty
// kind and slot fall back to those same values, and text fields are trimmed, with blank optional
// fields left unset.
TEST(AppointmentForm, NeedsANameAndKeepsDefaultsForWhatWasNotChosen) {
  const LocalDateTime opened = LocalDateTime::fromParts(2025, 1, 31, 10, 0);
  AppointmentForm f = AppointmentForm::fresh(opened);
  f.name = "   ";
  f.contact = "98100";
  EXPECT_EQ(appointmentFromForm(f), std::nullopt);

  f = AppointmentForm::fresh(opened);
  f.name = "  Ravi ";
  auto a = appointmentFromForm(f);
  ASSERT_TRUE(a);
  EXPECT_EQ(a->name, "Ravi");
  EXPECT_EQ(a->kind, "test_drive");
  EXPECT_EQ(a->slot, "morning");
  EXPECT_EQ(a->prefDate, opened);
  EXPECT_EQ(a->status, "requested");
  EXPECT_EQ(a->contact, std::nullopt);
  EXPECT_EQ(a->vehicleDesc, std::nullopt);

  f.kind = "";
  f.slot = "";
  f.contact = " 98100 12345 ";
  f.vehicleDesc = " Swift, wants a loan ";
  a = appointmentFromForm(f);
  ASSERT_TRUE(a);
  EXPECT_EQ(a->kind, "test_drive");
  EXPECT_EQ(a->slot, "morning");
  EXPECT_EQ(a->contact, "98100 12345");
  EXPECT_EQ(a->vehicleDesc, "Swift, wants a loan");
}

// The text reads "Namaste <name>, <year make model> — <shop>". With an unknown vehicle id and no
// name, the blanks stay empty, giving "Vanakkam ,  — Sharma Motors"; the translator is applied to
// the greeting word only.
TEST(Enquiries, ChatTextNamesTheVehicleAndTheShop) {
  Vehicle v;
  v.id = 4;
  v.year = 2019;
  v.make = "Maruti";
  v.model = "Swift";
  Enquiry e;
  e.vehicleId = 4;
  e.name = "Ravi";
  EXPECT_EQ(enquiryChatText(e, {v}, "Sharma Motors"), "Namaste Ravi, 2019 Maruti Swift — Sharma Motors");
  e.vehicleId = 5;
  e.name.reset();
  Translator t = [](const std::string& s) { return s == "Namaste" ? "Vanakkam" : s; };
  EXPECT_EQ(enquiryChatText(e, {v}, "Sharma Motors", t), "Vanakkam ,  — Sharma Motors");
}

// ---- store operations ----

using FrontDeskOpsTest = CareStoreTest;

// addAppointment ignores the id and uid passed in: ids are handed out 1, 2 and so on, and a fresh
// 16-character uid replaces the given one. Kind and status are filled with their defaults, each
// add or delete commits once, and the delete still holds after reopening.
TEST_F(FrontDeskOpsTest, AddAndDeleteAppointments) {
  Appointment in;
  in.id = 40;
  in.uid = "ffffffffffffffff";
  in.name = "Asha";
  Appointment a = s().addAppointment(in);
  EXPECT_EQ(a.id, 1);
  EXPECT_EQ(a.uid.size(), 16u);
  EXPECT_NE(a.uid, "ffffffffffffffff");
  EXPECT_EQ(a.kind, "test_drive");
  EXPECT_EQ(a.status, "requested");
  EXPECT_EQ(s().addAppointment(Appointment{}).id, 2);
  EXPECT_EQ(commits, 2);

  s().deleteAppointment(1);
  EXPECT_EQ(commits, 3);
  ASSERT_EQ(s().appointments().size(), 1u);
  EXPECT_EQ(s().appointments()[0].id, 2);
  reopen();
  EXPECT_EQ(s().appointments().size(), 1u);
}

// The store is flushed first so that the document written straight into prefs is the one read back
// on reopen. Each kind accepts only its own statuses, matched case-sensitively ("New" is refused),
// and a refused change makes no commit; the last accepted values, done and closed, stay.
TEST_F(FrontDeskOpsTest, StatusChangesAcceptOnlyTheirOwnValues) {
  // Enquiries arrive through sync; a stored document stands in for it.
  ASSERT_TRUE(s().flush());
  prefs->setString(kStoreKey, R"({"appointments":[{"id":1,"uid":"0000000000000001","status":"requested"}],)"
                              R"("enquiries":[{"id":3,"uid":"0000000000000003","status":"new"}]})");
  reopen();
  ASSERT_EQ(s().appointments().size(), 1u);
  ASSERT_EQ(s().enquiries().size(), 1u);
  const Appointment a = s().appointments()[0];
  const Enquiry e = s().enquiries()[0];
  const int before = commits;

  struct Case {
    bool appointment;
    const char* status;
    bool ok;
  };
  const Case cases[] = {
      {true, "confirmed", true}, {true, "done", true},       {true, "lost", false}, {true, "", false},
      {false, "contacted", true}, {false, "lost", false},    {false, "New", false}, {false, "closed", true},
  };
  int expectCommits = before;
  for (const auto& c : cases) {
    const bool ok = c.appointment ? s().setAppointmentStatus(a.id, c.status) : s().setEnquiryStatus(e, c.status);
    EXPECT_EQ(ok, c.ok) << c.status;
    if (ok) ++expectCommits;
    EXPECT_EQ(commits, expectCommits) << c.status;
  }
  EXPECT_EQ(s().appointments()[0].status, "done");
  EXPECT_EQ(s().enquiries()[0].status, "closed");

  // Unknown ids are refused without a commit.
  Enquiry missing;
  missing.id = 99;
  EXPECT_FALSE(s().setEnquiryStatus(missing, "closed"));
  EXPECT_FALSE(s().setAppointmentStatus(99, "done"));
  EXPECT_EQ(commits, expectCommits);
}

// The job takes the name, contact and vehicle description, with the message as its complaints; it
// opens with zero labour, today's date from now() and the first number, JOB-0001. The appointment
// is marked done, and a single commit saves both, as reopening shows. An unknown appointment gives
// no job and leaves the job list as it was.
TEST_F(FrontDeskOpsTest, ServiceAppointmentOpensAJobCardAndIsDone) {
  Appointment in;
  in.kind = "service";
  in.name = "Ravi";
  in.contact = "9810012345";
  in.vehicleDesc = "Activa 2020";
  in.message = "Brakes squeal";
  in.prefDate = day(2025, 2, 3);
  Appointment a = s().addAppointment(in);
  const int before = commits;

  auto job = s().appointmentToJob(a);
  ASSERT_TRUE(job);
  EXPECT_EQ(commits, before + 1);
  EXPECT_EQ(job->customerName, "Ravi");
  EXPECT_EQ(job->contact, "9810012345");
  EXPECT_EQ(job->vehicleDesc, "Activa 2020");
  EXPECT_EQ(job->complaints, "Brakes squeal");
  EXPECT_EQ(job->status, "open");
  EXPECT_EQ(job->labourCharge, 0);
  EXPECT_EQ(job->inDate, now());
  EXPECT_EQ(job->jobNo, "JOB-0001");
  ASSERT_EQ(s().jobs().size(), 1u);
  EXPECT_EQ(s().appointments()[0].status, "done");

  // The appointment's new status was saved with the job.
  reopen();
  EXPECT_EQ(s().appointments()[0].status, "done");
  EXPECT_EQ(s().jobs().size(), 1u);

  Appointment gone;
  gone.id = 42;
  EXPECT_EQ(s().appointmentToJob(gone), std::nullopt);
  EXPECT_EQ(s().jobs().size(), 1u);
}

}  // namespace
}  // namespace motors
