// The dealer's trip register, the vehicle's reported dates and the dealer's
// UPI ID and authorisation: the rules, the stored forms and the sync.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/json/json_value.h"
#include "core/payments/upi.h"
#include "core/store/motor_store.h"
#include "core/sync/wire.h"
#include "core/trips/trip_rules.h"
#include "tests/core/sync_fixture.h"
#include "tests/core/vehicle_fixture.h"

namespace motors {
namespace {

class TripsTest : public VehicleStoreTest {
 protected:
  // Builds a test-drive start that passes every rule, with only the odometer and the time out
  // varying.
  static TripStart drive(int64_t km, LocalDateTime at = now()) {
    TripStart s;
    s.purpose = "test_drive";
    s.driver = "Suresh";
    s.licence = "KA0120190001234";
    s.customer = "Anil";
    s.odometer = km;
    s.timeOut = at;
    return s;
  }
  // Adds a copy of bought() with the given km, and returns the id that addVehicle assigned.
  // Repeated calls add separate vehicles that share one registration.
  int64_t carAt(int64_t km) {
    Vehicle v = bought();
    v.regNo = "KA05MN4321";
    v.km = km;
    return s().addVehicle(v).id;
  }
};

// The trip's distance is the odometer in minus the odometer out: 41012 - 41000 = 12. The vehicle's
// km is raised to the reading it came back with, and the trip stops being the vehicle's open trip.
TEST_F(TripsTest, ATestDriveOutAndBackMovesTheVehiclesKilometres) {
  const int64_t car = carAt(41000);
  // Resetting the counter means only the writes made by startTrip are counted; it must commit
  // exactly once.
  commits = 0;
  TripOutcome out = s().startTrip(car, drive(41000));
  ASSERT_TRUE(out.ok()) << tripProblemText(out.problem);
  EXPECT_EQ(commits, 1);
  EXPECT_EQ(out.trip.regNo, "KA05MN4321");
  EXPECT_EQ(s().openTrip(car)->id, out.trip.id);

  // The 45LL keeps 45*60*1000000 (2.7e9) from overflowing an int.
  TripOutcome back = s().endTrip(car, 41012, now().addMicros(45LL * 60 * 1000000));
  ASSERT_TRUE(back.ok()) << tripProblemText(back.problem);
  EXPECT_EQ(back.trip.distance(), 12);
  EXPECT_EQ(vehicle(car).km, 41012);
  EXPECT_EQ(s().openTrip(car), nullptr);

  // Reloading from the stored text proves that the trip's end and the vehicle's new km were both
  // saved.
  reopen();
  ASSERT_EQ(s().trips().size(), 1u);
  EXPECT_EQ(s().trips()[0].odometerIn, 41012);
  EXPECT_EQ(s().trips()[0].timeIn, now().addMicros(45LL * 60 * 1000000));
  EXPECT_EQ(vehicle(car).km, 41012);
}

// Each case changes one field of an otherwise valid start. Whitespace-only values count as blank.
// After all the refusals there must be no commit and an identical document.
TEST_F(TripsTest, AStartThatBreaksARuleIsRefusedAndChangesNothing) {
  const int64_t car = carAt(41000);
  Vehicle soldCar = bought("Tata", "Nexon");
  soldCar.status = "sold";
  const int64_t sold = s().addVehicle(soldCar).id;
  const int64_t consigned = s().addVehicle(this->consigned()).id;

  struct Case {
    const char* what;
    int64_t vehicle;
    // A plain function pointer works because each lambda below captures nothing.
    void (*change)(TripStart&);
    TripProblem expected;
  };
  const Case cases[] = {
      {"unknown vehicle", 999, [](TripStart&) {}, TripProblem::NoVehicle},
      {"sold vehicle", sold, [](TripStart&) {}, TripProblem::NotHeld},
      {"unknown purpose", car, [](TripStart& t) { t.purpose = "joyride"; }, TripProblem::BadPurpose},
      {"other without a note", car, [](TripStart& t) { t.purpose = "other"; t.note = "  "; }, TripProblem::NoteNeeded},
      {"no driver", car, [](TripStart& t) { t.driver = " "; }, TripProblem::NoDriver},
      {"no licence", car, [](TripStart& t) { t.licence = ""; }, TripProblem::NoLicence},
      {"test drive without customer", car, [](TripStart& t) { t.customer = ""; }, TripProblem::NoCustomer},
      {"negative odometer", car, [](TripStart& t) { t.odometer = -1; }, TripProblem::NegativeOdometer},
      {"odometer below the vehicle's km", car, [](TripStart& t) { t.odometer = 40999; }, TripProblem::OdometerBack},
  };
  const std::string before = s().toJson();
  commits = 0;
  for (const Case& c : cases) {
    TripStart start = drive(41000);
    c.change(start);
    EXPECT_EQ(s().startTrip(c.vehicle, start).problem, c.expected) << c.what;
  }
  EXPECT_EQ(commits, 0);
  EXPECT_EQ(s().toJson(), before);

  // A vehicle in custody may go out; a repair needs no customer; other with a note is fine.
  TripStart repair = drive(0);
  repair.purpose = "repair";
  repair.customer = "";
  EXPECT_TRUE(s().startTrip(consigned, repair).ok());
  TripStart other = drive(41000);
  other.purpose = "other";
  other.note = "RTO inspection";
  EXPECT_TRUE(s().startTrip(car, other).ok());
}

// A reading of -5 is also below the reading taken out, yet it reports NegativeOdometer. So that
// check wins over NegativeDistance. A time one microsecond before the start is refused as well.
TEST_F(TripsTest, AnEndThatBreaksARuleIsRefusedAndTheTripStaysOpen) {
  const int64_t car = carAt(41000);
  const int64_t idle = carAt(10);
  ASSERT_TRUE(s().startTrip(car, drive(41000)).ok());
  const std::string before = s().toJson();
  commits = 0;
  const struct {
    const char* what;
    int64_t vehicle;
    int64_t km;
    LocalDateTime at;
    TripProblem expected;
  } cases[] = {
      {"distance below zero", car, 40990, now().addDays(1), TripProblem::NegativeDistance},
      {"negative reading", car, -5, now().addDays(1), TripProblem::NegativeOdometer},
      {"in before out", car, 41010, now().addMicros(-1), TripProblem::EndBeforeStart},
      {"vehicle not out", idle, 20, now().addDays(1), TripProblem::NotOut},
      {"unknown vehicle", 999, 20, now().addDays(1), TripProblem::NoVehicle},
  };
  // The idle vehicle has no open trip, so ending one gives NotOut.
  for (const auto& c : cases) EXPECT_EQ(s().endTrip(c.vehicle, c.km, c.at).problem, c.expected) << c.what;
  EXPECT_EQ(commits, 0);
  EXPECT_EQ(s().toJson(), before);
  EXPECT_NE(s().openTrip(car), nullptr);
  EXPECT_EQ(vehicle(car).km, 41000);

  // Back at the same reading and the same moment: zero km, allowed.
  EXPECT_TRUE(s().endTrip(car, 41000, now()).ok());
}

// The car's trip runs from now to now + 1 day. A start one hour in falls inside it. A start a day
// earlier would stay open-ended and run into that trip. A start two days later reads 120, below
// the 130 it came back with.
TEST_F(TripsTest, TripsOfOneVehicleNeverOverlap) {
  const int64_t car = carAt(100);
  const int64_t other = carAt(500);
  ASSERT_TRUE(s().startTrip(car, drive(100)).ok());
  // One open trip per vehicle; another vehicle may go out at the same time.
  EXPECT_EQ(s().startTrip(car, drive(100, now().addDays(1))).problem, TripProblem::AlreadyOut);
  EXPECT_TRUE(s().startTrip(other, drive(500)).ok());
  ASSERT_TRUE(s().endTrip(car, 130, now().addDays(1)).ok());  // out a whole day

  // Entered afterwards with a time out while the car was still out.
  EXPECT_EQ(s().startTrip(car, drive(130, now().addMicros(3600LL * 1000000))).problem, TripProblem::Overlap);
  // Before the day-long trip, open-ended: it would run into that trip.
  EXPECT_EQ(s().startTrip(car, drive(130, now().addDays(-1))).problem, TripProblem::Overlap);
  // After it, with a reading below the one it came back with.
  EXPECT_EQ(s().startTrip(car, drive(120, now().addDays(2))).problem, TripProblem::OdometerBack);
  // Starting at the very moment the earlier trip ended is accepted, so touching ends do not count
  // as overlap. The three trips are the car's two and the other vehicle's one.
  EXPECT_TRUE(s().startTrip(car, drive(130, now().addDays(1))).ok());
  EXPECT_EQ(s().trips().size(), 3u);
}

TEST_F(TripsTest, TheRegisterListsOpenTripsFirstThenNewestAndFiltersByVehicleAndMonth) {
  const int64_t a = carAt(0);
  const int64_t b = carAt(0);
  const LocalDateTime jan5 = LocalDateTime::fromParts(2025, 1, 5, 9, 0);
  const LocalDateTime jan20 = LocalDateTime::fromParts(2025, 1, 20, 9, 0);
  const LocalDateTime dec30 = LocalDateTime::fromParts(2024, 12, 30, 9, 0);
  ASSERT_TRUE(s().startTrip(a, drive(0, dec30)).ok());
  ASSERT_TRUE(s().endTrip(a, 10, dec30.addMicros(3600LL * 1000000)).ok());
  ASSERT_TRUE(s().startTrip(a, drive(10, jan5)).ok());
  ASSERT_TRUE(s().endTrip(a, 20, jan5.addMicros(3600LL * 1000000)).ok());
  ASSERT_TRUE(s().startTrip(b, drive(0, jan5.addDays(-1))).ok());  // still out, oldest start
  ASSERT_TRUE(s().startTrip(a, drive(20, jan20)).ok());
  ASSERT_TRUE(s().endTrip(a, 25, jan20.addMicros(3600LL * 1000000)).ok());

  // Ids follow the order of startTrip: 1 is a on 30 Dec, 2 is a on 5 Jan, 3 is b on 4 Jan (still
  // open), and 4 is a on 20 Jan.
  auto ids = [&](const TripFilter& f) {
    std::vector<int64_t> out;
    for (const Trip* t : tripRegister(s().trips().items(), f)) out.push_back(t->id);
    return out;
  };
  // The open trip 3 comes first, then the closed trips by newest time out: 4, 2, 1.
  EXPECT_EQ(ids({}), (std::vector<int64_t>{3, 4, 2, 1}));
  // The filter's fields are, in order, vehicle, year and month.
  EXPECT_EQ(ids({a, std::nullopt, std::nullopt}), (std::vector<int64_t>{4, 2, 1}));
  // The month filter goes by time out. b's trip from 4 January counts for January 2025, while trip
  // 1 from December does not.
  EXPECT_EQ(ids({std::nullopt, 2025, 1}), (std::vector<int64_t>{3, 4, 2}));
  EXPECT_EQ(ids({a, 2024, 12}), (std::vector<int64_t>{1}));
  EXPECT_TRUE(ids({b, 2024, 12}).empty());
}

// Purpose is written as its label, and the date column takes the time out's date. Here the time
// out shows only the clock time, while the time in, a day later, also carries its date. A leading
// '=' gets an apostrophe so a spreadsheet shows it as text. Fields with commas or quotes are
// quoted, with inner quotes doubled. Km is 41030 - 41000 = 30, and the empty note leaves a
// trailing comma. Rows end in CRLF.
TEST_F(TripsTest, TheRegisterCsvKeepsTheColumnOrderAndDisarmsFormulas) {
  const int64_t car = carAt(41000);
  TripStart start = drive(41000, LocalDateTime::fromParts(2025, 1, 30, 18, 5));
  start.driver = "=HYPERLINK(\"x\")";
  start.customer = "Anil, \"AK\"";
  ASSERT_TRUE(s().startTrip(car, start).ok());
  ASSERT_TRUE(s().endTrip(car, 41030, LocalDateTime::fromParts(2025, 1, 31, 9, 40)).ok());
  const std::string csv = tripRegisterCsv(tripRegister(s().trips().items(), {}));
  EXPECT_EQ(csv,
            "\xEF\xBB\xBF"
            "Serial,Date,Registration,Purpose,Driver,Licence,Time out,Time in,Odometer out,Odometer in,Km,Customer,"
            "Note\r\n"
            "1,2025-01-30,KA05MN4321,Test drive,\"'=HYPERLINK(\"\"x\"\")\",KA0120190001234,18:05,2025-01-31 09:40,"
            "41000,41030,30,\"Anil, \"\"AK\"\"\",\r\n");
}

TEST_F(TripsTest, ReportedDatesAreStoredOnlyWhenSetAndSurviveARestart) {
  const int64_t car = carAt(5);
  const std::string plain = vehicle(car).toJson();
  EXPECT_EQ(plain.find("reported"), std::string::npos);
  // true sets the receipt date and false the delivery date. Only the date is kept, so the 15:30
  // reads back as midnight.
  ASSERT_TRUE(s().setReportedOn(car, true, LocalDateTime::fromParts(2025, 1, 10, 15, 30)));
  ASSERT_TRUE(s().setReportedOn(car, false, LocalDateTime::fromParts(2025, 1, 28)));
  // An unknown vehicle id returns false.
  EXPECT_FALSE(s().setReportedOn(999, true, now()));
  const std::string text = vehicle(car).toJson();
  EXPECT_NE(text.find(R"("owner_authorized":false,"receipt_reported_on":"2025-01-10","delivery_reported_on":"2025-01-28"})"),
            std::string::npos)
      << text;
  reopen();
  EXPECT_EQ(vehicle(car).receiptReportedOn, LocalDateTime::fromParts(2025, 1, 10));
  ASSERT_TRUE(s().setReportedOn(car, true, std::nullopt));
  ASSERT_TRUE(s().setReportedOn(car, false, std::nullopt));
  // Clearing both dates with nullopt removes the keys, and the JSON returns to its exact earlier
  // text.
  EXPECT_EQ(vehicle(car).toJson(), plain);
}

// A document written before any of this must come back out byte for byte,
// in the store and in a backup's data.
TEST_F(TripsTest, AShopThatNeverUsesTheRegistersKeepsItsDocumentExactly) {
  carAt(5);
  ASSERT_TRUE(s().flush());
  // The raw text saved under kStoreKey is checked, after flush has written it.
  const std::string original = *prefs->getString(kStoreKey);
  EXPECT_EQ(original.find("trips"), std::string::npos);
  EXPECT_EQ(original.find("shopUpiId"), std::string::npos);
  const std::string backup = s().exportBackup();
  // Loading that saved text and writing it out again must reproduce it exactly. The same must hold
  // after restoring the backup.
  open(original);
  EXPECT_EQ(s().toJson(), original);
  ASSERT_TRUE(s().restoreBackup(backup).ok());
  EXPECT_EQ(s().toJson(), original);
}

TEST_F(TripsTest, TripsAndTheDealersDetailsSurviveABackupAndRestore) {
  const int64_t car = carAt(5);
  ASSERT_TRUE(s().startTrip(car, drive(5)).ok());
  ASSERT_TRUE(s().saveDealerProfile("saimotors@okhdfc", "TC/KA/2024/118", LocalDateTime::fromParts(2026, 3, 31)));
  ASSERT_TRUE(s().setReportedOn(car, true, now()));
  const std::string withAll = s().toJson();
  // The dealer's three fields must be the last keys of their object, as the closing brace shows.
  EXPECT_NE(withAll.find(R"(,"trips":[{"id":1,)"), std::string::npos);
  EXPECT_NE(withAll.find(R"("shopUpiId":"saimotors@okhdfc","authCertNo":"TC/KA/2024/118","authValidTill":"2026-03-31"})"),
            std::string::npos)
      << withAll;
  const std::string backup = s().exportBackup();
  // clearAll empties both the trips and the dealer's details, so the restore alone must bring them
  // back.
  s().clearAll();
  EXPECT_TRUE(s().trips().empty());
  EXPECT_TRUE(s().shopUpiId().empty());
  ASSERT_TRUE(s().restoreBackup(backup).ok());
  EXPECT_EQ(s().toJson(), withAll);
  EXPECT_NE(s().openTrip(car), nullptr);
}

TEST_F(TripsTest, AMalformedUpiIdIsRefusedAndTheProfileKept) {
  ASSERT_TRUE(s().saveDealerProfile("shop@upi", "A1", std::nullopt));
  commits = 0;
  // The whole save is refused: there is no commit, and the old certificate number stays along with
  // the old id.
  EXPECT_FALSE(s().saveDealerProfile("shop@upi&am=1", "B2", std::nullopt));
  EXPECT_EQ(commits, 0);
  EXPECT_EQ(s().shopUpiId(), "shop@upi");
  EXPECT_EQ(s().authCertNo(), "A1");
  // Blank clears it.
  EXPECT_TRUE(s().saveDealerProfile("  ", "A1", std::nullopt));
  EXPECT_EQ(s().shopUpiId(), "");
}

// A valid id has one '@' between a non-empty name and handle. The name may use ASCII letters,
// digits, '.', '_' and '-'. Spaces, '&', '=', a second '@', non-ASCII letters and a handle like
// "9bank" are refused.
TEST(UpiId, TheShapeNameAtHandle) {
  const struct {
    const char* id;
    bool ok;
  } cases[] = {
      {"saimotors@okhdfc", true}, {"98765.43210@ybl", true}, {"sai_motors-1@paytm", true},
      {"", false},                {"@ybl", false},           {"sai@", false},
      {"sai@@ybl", false},        {"sai@y@bl", false},       {"sai motors@ybl", false},
      {"sai@ybl&am=1", false},    {"sai@9bank", false},      {"साई@ybl", false},
  };
  for (const auto& c : cases) EXPECT_EQ(isUpiId(c.id), c.ok) << c.id;
}

// Every value is percent-encoded, '@' included, and non-ASCII text is encoded as its UTF-8 bytes.
// The amount is written with two decimals. An amount of 0 leaves out am, and an empty note leaves
// out tn. An "&am=1" inside the note therefore stays part of the note.
TEST(UpiLink, EveryPartIsEscapedSoNoneCanAddAParameter) {
  EXPECT_EQ(upiPayLink("sai@ybl", "Sai Motors", 12500.5, "JOB-0001"),
            "upi://pay?pa=sai%40ybl&pn=Sai%20Motors&am=12500.50&cu=INR&tn=JOB-0001");
  EXPECT_EQ(upiPayLink("sai@ybl", "A&B=C?#", 0, "x&am=1"),
            "upi://pay?pa=sai%40ybl&pn=A%26B%3DC%3F%23&cu=INR&tn=x%26am%3D1");
  EXPECT_EQ(upiPayLink("sai@ybl", "साई", 1, ""), "upi://pay?pa=sai%40ybl&pn=%E0%A4%B8%E0%A4%BE%E0%A4%88&am=1.00&cu=INR");
}

// ---- sync ----

using sync_test::Device;
using sync_test::FakeWebsite;

// Both devices start from this document. Vehicle 2's km of 900 lets a trip that begins at 900 pass
// the odometer rule.
const char* kTwoCars = R"({"vehicles":[
  {"id":1,"uid":"v1","reg_no":"KA01AB1234","make":"Maruti","km":100,"created_at":"2025-01-01T09:00:00.000"},
  {"id":2,"uid":"v2","reg_no":"KA02CD5678","make":"Honda","km":900,"created_at":"2025-01-02T09:00:00.000"}],
 "profile":{"shopName":"Sai Motors","shopTagline":"","shopPhone":"","shopAddress":"","shopLogo":""}})";

TEST_F(TripsTest, ATripReportedDatesAndTheDealersDetailsReachTheOtherPhone) {
  FakeWebsite web;
  Device a(kTwoCars);
  Device b(kTwoCars);
  // A shop without any of it sends what it always sent.
  const JsonValue first = a.requestBody();
  EXPECT_EQ(profileJson(a.s()), R"({"name":"Sai Motors","tagline":"","phone":"","address":""})");
  EXPECT_EQ(first.find("changes")->find("trip"), nullptr);
  web.sync(a);
  web.sync(b, true);

  TripStart out = drive(900);
  ASSERT_TRUE(a.s().startTrip(2, out).ok());
  ASSERT_TRUE(a.s().endTrip(2, 925, now().addDays(1)).ok());
  ASSERT_TRUE(a.s().setReportedOn(2, true, now()));
  ASSERT_TRUE(a.s().saveDealerProfile("sai@ybl", "TC-118", LocalDateTime::fromParts(2026, 3, 31)));
  web.sync(a);
  web.sync(b);

  ASSERT_EQ(b.s().trips().size(), 1u);
  const Trip& t = b.s().trips()[0];
  EXPECT_EQ(t.vehicleId, 2);
  EXPECT_EQ(t.odometerIn, 925);
  EXPECT_EQ(t.toJson(), a.s().trips()[0].toJson());
  // On the second device the vehicle's km reaches 925, the trip's reading, even though only the
  // first device ended the trip.
  EXPECT_EQ(b.s().vehicleById(2)->km, 925);
  // The reported date arrives as a date only: midnight of today.
  EXPECT_EQ(b.s().vehicleById(2)->receiptReportedOn, now().startOfDay());
  EXPECT_EQ(b.s().shopUpiId(), "sai@ybl");
  EXPECT_EQ(b.s().authCertNo(), "TC-118");
  EXPECT_EQ(b.s().authValidTill(), LocalDateTime::fromParts(2026, 3, 31));
}

}  // namespace
}  // namespace motors
