// What customers send from the online showroom reaches the app's store on every device of the
// shop with its next exchange, as the records the front desk reads.
#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include <ctime>

#include "core/records/records.h"
#include "sync_e2e_support.h"

namespace motors::test {
namespace {

// Used both for the user added to the host and for signing in on the two devices.
const QString kUser = QStringLiteral("alice");
const QString kPassword = QStringLiteral("alice pass 1357");

// Shifts the current time by whole days of 86400 s and formats the local date as YYYY-MM-DD. For
// example, days = 2 adds 172800 s. The 16-byte buffer holds the 10 characters and the terminator.
std::string dayFromToday(int days) {
  std::time_t t = std::time(nullptr) + days * 24 * 3600;
  std::tm tm{};
  localtime_r(&t, &tm);
  char buf[16];
  std::strftime(buf, sizeof buf, "%Y-%m-%d", &tm);
  return buf;
}

// A customer's phone: plain HTTP posts, as the pages' forms and the JSON calls make them.
int post(int port, const std::string& path, const nlohmann::json& body) {
  // A new client per call, with no session cookie, as a customer's phone has. Returns 0 when no
  // response arrives.
  httplib::Client client("127.0.0.1", port);
  auto res = client.Post(path, body.dump(), "application/json");
  return res ? res->status : 0;
}
int postForm(int port, const std::string& path, const httplib::Params& fields) {
  httplib::Client client("127.0.0.1", port);
  // Passing Params makes httplib send the fields form-urlencoded, as an HTML form does.
  auto res = client.Post(path, fields);
  return res ? res->status : 0;
}

TEST(ShowroomToStore, CustomerRequestsArriveInEveryDevicesStore) {
  WebHost host;
  host.addUser(kUser, kPassword);
  host.start();
  // The helpers above take a port, so it is read back from the host's base URL.
  const int port = QUrl(host.base()).port();

  // Device a creates the car and the part before linking, so its first exchange uploads them.
  // Device b links after the showroom is open and pulls everything.
  Device a(host.base()), b(host.base());
  Vehicle car;
  car.make = "Maruti";
  car.model = "Swift";
  car.regNo = "HR26 AB 1001";
  car.askPrice = 450000;
  car.publicOn = true;
  // This deposit is copied onto the booking enquiry (7500 below).
  car.depositAmount = 7500;
  const int64_t carId = a.store().addVehicle(car).id;
  Part filter;
  filter.name = "Oil filter";
  filter.sellPrice = 350;
  filter.publicOn = true;
  const int64_t filterId = a.store().addPart(filter).id;
  a.link(kUser, kPassword, false);
  ASSERT_TRUE(a.exchange().ok);
  // An empty result means the showroom opened; otherwise it holds the text of the failure.
  auto opened = awaitMessage([&](auto done) { a.sync().setShowroom(true, done); });
  ASSERT_FALSE(opened.has_value()) << opened->toStdString();
  b.link(kUser, kPassword, true);

  const Vehicle* listed = a.store().vehicleById(carId);
  ASSERT_NE(listed, nullptr);
  ASSERT_TRUE(listed->publicToken.has_value()) << "the host gives a listed vehicle its page";
  const std::string token = *listed->publicToken;
  const JsonValue* url = a.sync().showroom().find("url");
  ASSERT_TRUE(url && url->isString());
  // The slug is the last path segment of the showroom URL, the same value the public forms name
  // the shop by.
  const std::string slug = url->asString().substr(url->asString().rfind('/') + 1);
  // The store holds just the one part, so index 0 is the oil filter.
  const std::string partUid = a.store().parts()[0].uid;

  // The space in the contact is gone once it is stored ("9876543210" below).
  ASSERT_EQ(postForm(port, "/api/v1/public/enquiry", {{"shop", slug}, {"kind", "enquiry"}, {"vehicle_token", token},
                                                      {"name", "Kiran"}, {"contact", "98765 43210"},
                                                      {"message", "Final price?"}, {"src", "facebook"}}),
            200);
  // No src is sent here, so the booking arrives with the lead source "direct".
  ASSERT_EQ(post(port, "/api/v1/public/enquiry", {{"shop", slug}, {"kind", "booking"}, {"vehicle_token", token},
                                                  {"name", "Meena"}, {"contact", "9812345678"}}),
            200);
  // A part order names no vehicle, so on the devices its vehicleId stays 0.
  ASSERT_EQ(post(port, "/api/v1/public/enquiry", {{"shop", slug}, {"kind", "part_order"}, {"part_uid", partUid},
                                                  {"name", "Ravi"}, {"contact", "9812300000"}, {"qty", 2},
                                                  {"src", "olx"}}),
            200);
  // The preferred date is computed again with dayFromToday(2) for the check, so both give the same
  // day as long as midnight does not pass in between.
  ASSERT_EQ(postForm(port, "/api/v1/public/appointment",
                     {{"shop", slug}, {"kind", "test_drive"}, {"name", "Arjun"}, {"contact", "9812311111"},
                      {"vehicle", "Swift"}, {"need", "other"}, {"pref_date", dayFromToday(2)},
                      {"slot", "afternoon"}, {"src", "instagram"}}),
            200);

  // Both devices must end up with the same records. Each resolves the host's uids to ids in its
  // own store.
  for (Device* d : {&a, &b}) {
    SyncResult r = d->exchange();
    ASSERT_TRUE(r.ok) << r.message.toStdString();
    const auto& enquiries = d->store().enquiries().items();
    ASSERT_EQ(enquiries.size(), 3u);
    std::map<std::string, const Enquiry*> byKind;
    // Keyed by kind; a size of 3 proves that the three enquiries have three different kinds.
    for (const Enquiry& e : enquiries) byKind[e.kind] = &e;
    ASSERT_EQ(byKind.size(), 3u);
    // On a the ids are the ones it created. On b they are the ids its own store gave the pulled
    // vehicle and part, each the only one of its kind.
    const int64_t localCar = d == &a ? carId : d->store().vehicles()[0].id;
    const int64_t localPart = d == &a ? filterId : d->store().parts()[0].id;

    const Enquiry& asked = *byKind["enquiry"];
    EXPECT_EQ(asked.status, "new");
    EXPECT_EQ(asked.vehicleId, localCar);
    EXPECT_EQ(asked.leadSrc, "facebook");
    EXPECT_EQ(asked.message, "Final price?");
    EXPECT_EQ(asked.contact, "9876543210");
    EXPECT_TRUE(asked.createdAt.has_value()) << "the time it arrived at the website";

    const Enquiry& booked = *byKind["booking"];
    EXPECT_EQ(booked.status, "new");
    EXPECT_EQ(booked.vehicleId, localCar);
    EXPECT_EQ(booked.depositAmount, 7500);
    EXPECT_FALSE(booked.depositPaid);
    EXPECT_EQ(booked.leadSrc, "direct");

    const Enquiry& ordered = *byKind["part_order"];
    EXPECT_EQ(ordered.partId, localPart);
    EXPECT_EQ(ordered.qty, 2);
    EXPECT_EQ(ordered.vehicleId, 0);
    EXPECT_EQ(ordered.leadSrc, "olx");

    ASSERT_EQ(d->store().appointments().size(), 1u);
    const Appointment& visit = d->store().appointments()[0];
    EXPECT_EQ(visit.status, "requested");
    EXPECT_EQ(visit.kind, "test_drive");
    EXPECT_EQ(visit.name, "Arjun");
    EXPECT_EQ(visit.need, "other");
    EXPECT_EQ(visit.slot, "afternoon");
    EXPECT_EQ(visit.vehicleDesc, "Swift");
    EXPECT_EQ(visit.leadSrc, "instagram");
    ASSERT_TRUE(visit.prefDate.has_value());
    EXPECT_EQ(visit.prefDate->dateString(), dayFromToday(2));
  }

  // The shop answers on one device; the other hears of it, and nothing travels twice.
  Enquiry done = *a.store().enquiries().items().begin();
  // The change goes up with a's exchange and comes down with b's. The count staying at 3 shows
  // that b updated its enquiry rather than adding a copy.
  ASSERT_TRUE(a.store().setEnquiryStatus(done, "contacted"));
  ASSERT_TRUE(a.exchange().ok);
  ASSERT_TRUE(b.exchange().ok);
  size_t contacted = 0;
  for (const Enquiry& e : b.store().enquiries().items()) contacted += e.status == "contacted";
  EXPECT_EQ(contacted, 1u);
  EXPECT_EQ(b.store().enquiries().size(), 3u);
}

}  // namespace
}  // namespace motors::test
