// The dealer's registers through the reference web host: a trip, the
// vehicle's reported date and the shop's UPI ID and authorisation reach the
// other device.
#include <gtest/gtest.h>

#include "core/records/records.h"
#include "sync_e2e_support.h"

namespace motors::test {
namespace {

const QString kUser = QStringLiteral("dealer");
const QString kPassword = QStringLiteral("a dealer's long pass phrase");

TEST(DealerSyncE2E, ATripAReportedDateAndTheDealersDetailsReachTheOtherDevice) {
  WebHost host;
  host.addUser(kUser, kPassword);
  host.start();
  // Both devices talk to the same host, so whatever a sends during its exchange is what b receives
  // during its own.
  Device a(host.base()), b(host.base());
  Vehicle car;
  car.make = "Maruti";
  car.regNo = "KA05MN4321";
  car.km = 41000;
  car.askPrice = 350000;
  // The id is local to device a; device b is looked up by the vehicle's uid instead.
  const int64_t id = a.store().addVehicle(car).id;
  a.link(kUser, kPassword, false);
  b.link(kUser, kPassword, false);

  TripStart out;
  out.purpose = "test_drive";
  out.driver = "Suresh";
  out.licence = "KA0120190001234";
  out.customer = "Anil";
  out.odometer = 41000;
  out.timeOut = LocalDateTime::now();
  ASSERT_TRUE(a.store().startTrip(id, out).ok());
  // The trip ends 60,000,000 µs (one minute) after it started, at odometer 41012. Starting from
  // 41000 this gives the 12 km distance and the 41012 reading that b is checked for.
  ASSERT_TRUE(a.store().endTrip(id, 41012, LocalDateTime::now().addMicros(60'000'000)).ok());
  ASSERT_TRUE(a.store().setReportedOn(id, true, LocalDateTime::fromParts(2025, 1, 10)));
  ASSERT_TRUE(a.store().saveDealerProfile("saimotors@okhdfc", "TC/KA/118", LocalDateTime::fromParts(2026, 3, 31)));
  // a must exchange before b: b's single exchange can only pull what a has already pushed.
  ASSERT_TRUE(a.exchange().ok);
  ASSERT_TRUE(b.exchange().ok);

  const std::string uid = a.store().vehicleById(id)->uid;
  const Vehicle* there = b.vehicle(uid);
  ASSERT_NE(there, nullptr);
  EXPECT_EQ(there->km, 41012);
  EXPECT_EQ(there->receiptReportedOn, LocalDateTime::fromParts(2025, 1, 10));
  ASSERT_EQ(b.store().trips().size(), 1u);
  // The trip on b points at b's own local id for the vehicle, not at a's id.
  EXPECT_EQ(b.store().trips()[0].vehicleId, there->id);
  EXPECT_EQ(b.store().trips()[0].distance(), 12);
  EXPECT_EQ(b.store().trips()[0].customer, "Anil");
  EXPECT_EQ(b.store().shopUpiId(), "saimotors@okhdfc");
  EXPECT_EQ(b.store().authCertNo(), "TC/KA/118");
  EXPECT_EQ(b.store().authValidTill(), LocalDateTime::fromParts(2026, 3, 31));
}

}  // namespace
}  // namespace motors::test
