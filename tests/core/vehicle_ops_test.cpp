/*
 * Tests the sale-form helpers (`saleSplit`, `initialPayment`, `makeSale`) as plain functions, then
 * the vehicle operations of `MotorStore` through the `VehicleStoreTest` fixture: adding, saving
 * and deleting vehicles, selling, payments and photo lists. Each fixture test starts on a store
 * loaded from a small JSON document, and `open` swaps in a fresh store for another document.
 * `commits` counts store notifications. Tests set it to zero before the call under test so that
 * only that call is counted. `reopen` flushes and reloads from the same preferences, which checks
 * that a change was saved, and it restarts `commits` at zero.
 */
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/store/motor_store.h"
#include "core/vehicles/sale_figures.h"
#include "tests/core/vehicle_fixture.h"

namespace motors {
namespace {

using VehicleOpsTest = VehicleStoreTest;

// ---- the sale form's figures ----

TEST(SaleFigures, CommissionAndPayoutFollowTheAcquisitionMode) {
  // Commission is the percentage of the price only for `consignment`, and the payout is price
  // minus commission. For example, 5% of 800 is 40, leaving 760; any other mode gives 0 for both.
  struct Case {
    const char* mode;
    double pct, price, commission, payout;
  };
  const Case cases[] = {
      {"consignment", 5, 800, 40, 760},
      {"consignment", 2.5, 1000, 25, 975},
      {"consignment", 3, 333, 9.99, 323.01},  // unrounded
      {"purchase", 5, 800, 0, 0},             // the percentage of a bought vehicle is ignored
      {"somethingelse", 5, 800, 0, 0},
  };
  for (const Case& c : cases) {
    Vehicle v;
    v.acqMode = c.mode;
    v.commissionPct = c.pct;
    // `EXPECT_DOUBLE_EQ` allows a few ulps, so 3% of 333 can be compared with 9.99 directly.
    SaleSplit s = saleSplit(v, c.price);
    EXPECT_DOUBLE_EQ(s.commission, c.commission) << c.mode << " " << c.pct;
    EXPECT_DOUBLE_EQ(s.ownerPayout, c.payout) << c.mode << " " << c.pct;
  }
}

// Only an absent amount means the whole price; an explicit 0 stays 0, which later means no first
// payment is recorded.
TEST(SaleFigures, InitialPaymentIsTheWholePriceOnlyWhenLeftBlank) {
  EXPECT_EQ(initialPayment(800, std::nullopt), 800);
  EXPECT_EQ(initialPayment(800, 0), 0);
  EXPECT_EQ(initialPayment(800, 300), 300);
}

TEST(SaleFigures, MakeSaleTrimsTheBuyerAndDatesTheSaleNow) {
  Vehicle v;
  v.id = 7;
  v.acqMode = "consignment";
  v.commissionPct = 5;
  const LocalDateTime at = LocalDateTime::fromParts(2025, 3, 5, 14, 30);
  // The buyer name is trimmed, and a contact of only spaces and tabs becomes `nullopt`. The sale
  // is dated with the time passed in, not the fixture clock. The 5% split of 800 gives the same 40
  // and 760 as `saleSplit`.
  Sale s = makeSale(v, 800, "  Asha  ", " \t", "upi", at);
  EXPECT_EQ(s.vehicleId, 7);
  EXPECT_EQ(s.buyerName, "Asha");
  EXPECT_EQ(s.buyerContact, std::nullopt);
  EXPECT_EQ(s.saleDate, at);
  EXPECT_EQ(s.payMode, "upi");
  EXPECT_EQ(s.commission, 40);
  EXPECT_EQ(s.ownerPayout, 760);
}

// ---- adding, saving, deleting ----

TEST_F(VehicleOpsTest, FirstRecordsOfAnEmptyStoreGetIdOne) {
  Vehicle v = bought();
  // The store ignores both given identities: the id becomes 1 because the store is empty, and
  // after the reload the uid is checked to be a different 16-character one.
  v.id = 99;
  v.uid = "0123456789abcdef";  // a copied record must not share its uid
  Vehicle added = s().addVehicle(v);
  EXPECT_EQ(added.id, 1);
  EXPECT_EQ(commits, 1);

  // Sale and payment ids are counted apart from vehicle ids, each starting at 1. The last
  // argument, 800, is recorded as the first payment.
  auto sale = s().sellVehicle(1, makeSale(vehicle(1), 800, "", "", "cash", now()), 800);
  ASSERT_TRUE(sale);
  EXPECT_EQ(sale->id, 1);
  ASSERT_EQ(s().payments().size(), 1u);
  EXPECT_EQ(s().payments()[0].id, 1);
  EXPECT_EQ(s().addVehicle(bought()).id, 2);

  reopen();
  ASSERT_EQ(s().vehicles().size(), 2u);
  // Vehicles keep their insertion order, so index 0 is the first vehicle added.
  EXPECT_NE(s().vehicles()[0].uid, "0123456789abcdef");
  EXPECT_EQ(s().vehicles()[0].uid.size(), 16u);
}

TEST_F(VehicleOpsTest, SaveVehicleReplacesTheRecordWithTheSameId) {
  s().addVehicle(bought());
  s().addVehicle(bought("Tata", "Nexon"));
  Vehicle copy = vehicle(2);
  copy.askPrice = 720000;
  copy.photos = {"cGhvdG8x"};
  ASSERT_TRUE(s().saveVehicle(copy));
  // Three notifications: two adds and the save.
  EXPECT_EQ(commits, 3);

  // The saved document carries the new photo too, not a stale encoding of it.
  reopen();
  EXPECT_EQ(vehicle(2).askPrice, 720000);
  EXPECT_EQ(vehicle(2).photos, std::vector<PhotoData>{"cGhvdG8x"});
  EXPECT_EQ(vehicle(1).askPrice, 350000);

  Vehicle stray = bought();
  stray.id = 42;
  // An id that is not stored is refused, not appended. `commits` is 0 because `reopen` restarted
  // the count and a refused save notifies nothing.
  EXPECT_FALSE(s().saveVehicle(stray));
  EXPECT_EQ(s().vehicles().size(), 2u);
  EXPECT_EQ(commits, 0);
}

// The copy has a blank uid and no photo uids. The save must take its asking price but keep the
// stored uid and photo uid.
TEST_F(VehicleOpsTest, SavingAnOlderCopyKeepsTheIdentitiesTheWebsiteKnows) {
  open(R"({"vehicles":[{"id":1,"uid":"aaaaaaaaaaaaaaaa","photos":["YQ=="],"photo_uids":["bbbbbbbbbbbbbbbb"]}]})");
  Vehicle copy = vehicle(1);
  copy.uid = "";  // taken before the record was first saved
  copy.photoUids.clear();
  copy.askPrice = 410000;
  ASSERT_TRUE(s().saveVehicle(copy));

  reopen();
  EXPECT_EQ(vehicle(1).askPrice, 410000);
  EXPECT_EQ(vehicle(1).uid, "aaaaaaaaaaaaaaaa");
  EXPECT_EQ(vehicle(1).photoUids, std::vector<std::string>{"bbbbbbbbbbbbbbbb"});
}

// Only records tied to vehicle 1 by `vehicle_id` in sales, payments and enquiries go. Care
// records, appointments and parts stay, and the harvested part still names vehicle 1.
TEST_F(VehicleOpsTest, DeletingAVehicleTakesItsSalePaymentsAndEnquiriesOnly) {
  // Vehicle 1 sold with two payments, an enquiry, a customer-care record, an
  // appointment and a harvested part; vehicle 2 with its own sale.
  open(R"({"vehicles":[{"id":1,"status":"sold"},{"id":2,"status":"sold"}],
           "sales":[{"id":1,"vehicle_id":1,"sale_price":800},{"id":2,"vehicle_id":2,"sale_price":500}],
           "payments":[{"id":1,"vehicle_id":1,"amount":300},{"id":2,"vehicle_id":2,"amount":500},
                       {"id":3,"vehicle_id":1,"amount":200}],
           "enquiries":[{"id":1,"vehicle_id":1},{"id":2,"vehicle_id":2}],
           "cares":[{"id":1,"vehicle_id":1,"customer_name":"Asha"}],
           "appointments":[{"id":1,"vehicle_id":1}],
           "parts":[{"id":1,"name":"Door","source_vehicle_id":1}]})");

  ASSERT_TRUE(s().deleteVehicle(1));
  EXPECT_EQ(commits, 1);
  ASSERT_EQ(s().vehicles().size(), 1u);
  EXPECT_EQ(s().vehicles()[0].id, 2);
  ASSERT_EQ(s().sales().size(), 1u);
  EXPECT_EQ(s().sales()[0].vehicleId, 2);
  ASSERT_EQ(s().payments().size(), 1u);
  EXPECT_EQ(s().payments()[0].id, 2);
  ASSERT_EQ(s().enquiries().size(), 1u);
  EXPECT_EQ(s().enquiries()[0].vehicleId, 2);
  EXPECT_EQ(s().cares().size(), 1u);
  EXPECT_EQ(s().appointments().size(), 1u);
  ASSERT_EQ(s().parts().size(), 1u);
  EXPECT_EQ(s().parts()[0].sourceVehicleId, 1);

  // A second delete of the same id fails and adds no notification.
  EXPECT_FALSE(s().deleteVehicle(1));
  EXPECT_EQ(commits, 1);
}

// After vehicle 1 is deleted, the next add reuses id 1. The old sale and payment must be gone so
// they do not attach to the new vehicle: no sale, and 0 paid.
TEST_F(VehicleOpsTest, DeletingTheNewestVehicleFreesItsIdWithoutLeavingItsSaleBehind) {
  s().addVehicle(bought());
  s().sellVehicle(1, makeSale(vehicle(1), 800, "", "", "cash", now()), 800);
  ASSERT_TRUE(s().deleteVehicle(1));

  EXPECT_EQ(s().addVehicle(bought()).id, 1);
  EXPECT_EQ(s().saleForVehicle(1), nullptr);
  EXPECT_EQ(s().paidFor(1), 0);
}

// ---- selling ----

TEST_F(VehicleOpsTest, SellingRecordsTheSaleStatusAndFirstPayment) {
  // Each case traces `initialPayment(800, paidNow)`: blank gives 800, 0 gives 0 (no payment row),
  // and 300 gives 300.
  struct Case {
    const char* name;
    bool consignment;
    std::optional<double> paidNow;  // absent: the field left blank
    double commission, payout;
    std::optional<double> payment;  // absent: none recorded
  };
  const Case cases[] = {
      {"consignment, paid now blank", true, std::nullopt, 40, 760, 800},
      {"consignment, nothing paid now", true, 0.0, 40, 760, std::nullopt},
      {"bought, part paid now", false, 300.0, 0, 0, 300},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    open("{}");
    Vehicle v = c.consignment ? consigned(5) : bought();
    // Both vehicles get 5%, so the bought case shows the percentage being ignored (0 commission, 0
    // payout).
    v.commissionPct = 5;
    int64_t id = s().addVehicle(v).id;
    commits = 0;

    Sale form = makeSale(vehicle(id), 800, "", "", "upi", now());
    auto sale = s().sellVehicle(id, form, initialPayment(800, c.paidNow));
    ASSERT_TRUE(sale);
    // The sale record, the status change to sold and the first payment arrive in one notification.
    EXPECT_EQ(commits, 1);
    EXPECT_EQ(vehicle(id).status, "sold");

    const Sale* stored = s().saleForVehicle(id);
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(*stored, *sale);
    EXPECT_EQ(stored->vehicleId, id);
    EXPECT_DOUBLE_EQ(stored->commission, c.commission);
    EXPECT_DOUBLE_EQ(stored->ownerPayout, c.payout);

    auto payments = s().paymentsFor(id);
    // A zero first payment must leave no payment row at all.
    if (!c.payment) {
      EXPECT_TRUE(payments.empty());
      continue;
    }
    ASSERT_EQ(payments.size(), 1u);
    EXPECT_EQ(payments[0].amount, *c.payment);
    EXPECT_EQ(payments[0].mode, "upi");
    EXPECT_EQ(payments[0].onDate, now());
    // The first payment takes its mode from the sale's `payMode`, its date from the fixture clock
    // and a fixed note.
    EXPECT_EQ(payments[0].note, "Initial payment");
  }
}

// The sale has no date set; its first payment is still dated with the fixture's fixed now.
TEST_F(VehicleOpsTest, AnUndatedSaleDatesItsFirstPaymentNow) {
  s().addVehicle(bought());
  Sale sale;
  sale.salePrice = 800;
  sale.payMode = "cash";
  ASSERT_TRUE(s().sellVehicle(1, sale, 800));
  ASSERT_EQ(s().payments().size(), 1u);
  EXPECT_EQ(s().payments()[0].onDate, now());
}

TEST_F(VehicleOpsTest, SellingFollowsANamedBuyersVehicleInTheSameCommit) {
  s().addVehicle(bought());
  s().addVehicle(bought("Tata", "Nexon"));
  commits = 0;

  // A blank name with a whitespace-only contact does not start a customer-care record.
  s().sellVehicle(1, makeSale(vehicle(1), 800, "", "  ", "cash", now()), 800);
  EXPECT_TRUE(s().cares().empty());
  s().sellVehicle(2, makeSale(vehicle(2), 900, "Asha", "9800000000", "cash", now()), 900);
  ASSERT_EQ(s().cares().size(), 1u);
  EXPECT_EQ(s().cares()[0].vehicleId, 2);
  // The sale with a named buyer adds its care record inside the same notification, so two sales
  // give exactly two.
  EXPECT_EQ(commits, 2);

  reopen();
  EXPECT_EQ(s().cares().size(), 1u);
}

TEST_F(VehicleOpsTest, AVehicleOutOfStockForGoodIsNotSoldAgain) {
  open(R"({"vehicles":[{"id":1,"status":"sold"},{"id":2,"status":"returned","acq_mode":"consignment"},
                       {"id":3,"status":"dismantled"},{"id":4,"status":"reserved"},{"id":5,"status":"booked"}],
           "sales":[{"id":1,"vehicle_id":1,"sale_price":800}],
           "payments":[{"id":1,"vehicle_id":1,"amount":800}]})");
  for (int64_t id : {1, 2, 3, 99}) {
    // Sold, returned, dismantled and the missing id 99 are all refused. The form is built from
    // vehicle 1 each time; the id argument decides which vehicle is sold.
    EXPECT_FALSE(s().sellVehicle(id, makeSale(vehicle(1), 900, "Asha", "", "cash", now()), 900)) << id;
  }
  EXPECT_EQ(s().sales().size(), 1u);
  EXPECT_EQ(s().payments().size(), 1u);
  EXPECT_TRUE(s().cares().empty());
  EXPECT_EQ(vehicle(2).status, "returned");
  EXPECT_EQ(commits, 0);

  // Reserved, and any status the website may send that is not final, can be sold.
  EXPECT_TRUE(s().sellVehicle(4, makeSale(vehicle(4), 900, "", "", "cash", now()), 0));
  EXPECT_TRUE(s().sellVehicle(5, makeSale(vehicle(5), 900, "", "", "cash", now()), 0));
  EXPECT_EQ(vehicle(4).status, "sold");
  EXPECT_EQ(vehicle(5).status, "sold");
}

// ---- payments ----

TEST_F(VehicleOpsTest, PaymentsAreListedOldestFirstWithUndatedOnesAsYear2000) {
  // An undated payment sorts as 2000-01-01, so id 4 (1999-12-31) comes before id 3. Ids 5 and 6
  // share 2025-01-10, and 5 stays first. The total for vehicle 1 is 100+200+50+300+400 = 1050;
  // vehicle 3 has no payments, so 0 and an empty list.
  open(R"({"vehicles":[{"id":1,"status":"sold"},{"id":2,"status":"sold"}],
           "payments":[{"id":1,"vehicle_id":1,"amount":100,"on_date":"2025-01-20"},
                       {"id":2,"vehicle_id":2,"amount":999,"on_date":"2024-01-01"},
                       {"id":3,"vehicle_id":1,"amount":200},
                       {"id":4,"vehicle_id":1,"amount":50,"on_date":"1999-12-31"},
                       {"id":5,"vehicle_id":1,"amount":300,"on_date":"2025-01-10"},
                       {"id":6,"vehicle_id":1,"amount":400,"on_date":"2025-01-10"}]})");
  std::vector<int64_t> order;
  for (const Payment& p : s().paymentsFor(1)) order.push_back(p.id);
  EXPECT_EQ(order, (std::vector<int64_t>{4, 3, 5, 6, 1}));
  EXPECT_EQ(s().paidFor(1), 1050);
  EXPECT_EQ(s().paidFor(2), 999);
  EXPECT_EQ(s().paidFor(3), 0);
  EXPECT_TRUE(s().paymentsFor(3).empty());
}

TEST_F(VehicleOpsTest, PaymentsAreAddedAndDeletedOneByOne) {
  s().addVehicle(bought());
  // The first payment of 300 becomes payment 1, so the added one gets id 2 and the total reaches
  // 300+500 = 800.
  s().sellVehicle(1, makeSale(vehicle(1), 800, "", "", "cash", now()), 300);
  commits = 0;

  Payment p;
  p.vehicleId = 1;
  p.amount = 500;
  p.mode = "bank";
  p.onDate = now();
  Payment added = s().addPayment(p);
  EXPECT_EQ(added.id, 2);
  EXPECT_EQ(s().paidFor(1), 800);
  EXPECT_EQ(commits, 1);

  EXPECT_TRUE(s().deletePayment(1));
  EXPECT_EQ(s().paidFor(1), 500);
  // Deleting payment 1 again fails without a notification, leaving two: one add and one delete.
  EXPECT_FALSE(s().deletePayment(1));
  EXPECT_EQ(commits, 2);

  reopen();
  ASSERT_EQ(s().payments().size(), 1u);
  EXPECT_EQ(s().payments()[0].amount, 500);
}

// ---- photos ----

TEST_F(VehicleOpsTest, PhotoUidsStayAlignedWithPhotos) {
  // Records from older versions: uids missing, or one too many.
  open(R"({"vehicles":[{"id":1,"photos":["YQ==","Yg==","Yw=="],"photo_uids":["aaaaaaaaaaaaaaaa"]},
                       {"id":2,"photos":["YQ==","Yg=="],
                        "photo_uids":["1111111111111111","2222222222222222","3333333333333333"]}]})");

  // Vehicle 2 has two photos but three uids. After the add, the first two uids stay with their
  // photos, and the third photo gets a fresh uid.
  ASSERT_TRUE(s().addVehiclePhoto(2, "ZA=="));
  EXPECT_EQ(vehicle(2).photos, (std::vector<PhotoData>{"YQ==", "Yg==", "ZA=="}));
  ASSERT_EQ(vehicle(2).photoUids.size(), 3u);
  EXPECT_EQ(vehicle(2).photoUids[0], "1111111111111111");
  EXPECT_EQ(vehicle(2).photoUids[1], "2222222222222222");
  // The surplus uid may name a photo the website already has; the new photo gets its own.
  EXPECT_NE(vehicle(2).photoUids[2], "3333333333333333");

  // Vehicle 1 has three photos but one uid. After removing index 2, two photos remain with two
  // uids, and the first keeps its loaded uid.
  ASSERT_TRUE(s().removeVehiclePhoto(1, 2));
  EXPECT_EQ(vehicle(1).photos, (std::vector<PhotoData>{"YQ==", "Yg=="}));
  ASSERT_EQ(vehicle(1).photoUids.size(), 2u);
  EXPECT_EQ(vehicle(1).photoUids[0], "aaaaaaaaaaaaaaaa");

  ASSERT_TRUE(s().removeVehiclePhoto(2, 0));
  EXPECT_EQ(vehicle(2).photos, (std::vector<PhotoData>{"Yg==", "ZA=="}));
  EXPECT_EQ(vehicle(2).photoUids[0], "2222222222222222");
  // One notification each for the add and the two removals.
  EXPECT_EQ(commits, 3);

  // Every uid is 16 lowercase hex characters. Two per vehicle gives four, all distinct.
  std::set<std::string> uids;
  for (const Vehicle& v : s().vehicles())
    for (const std::string& u : v.photoUids) {
      EXPECT_EQ(u.find_first_not_of("0123456789abcdef"), std::string::npos) << u;
      EXPECT_EQ(u.size(), 16u);
      uids.insert(u);
    }
  EXPECT_EQ(uids.size(), 4u);

  reopen();
  EXPECT_EQ(vehicle(2).photos, (std::vector<PhotoData>{"Yg==", "ZA=="}));
}

TEST_F(VehicleOpsTest, RemovingAPhotoOutsideTheListChangesNoPhoto) {
  open(R"({"vehicles":[{"id":1,"photos":["YQ=="]}]})");
  // With one photo, -1, 1 and 5 are all outside the list; each call fails and the photo stays.
  for (int64_t index : {-1, 1, 5}) {
    EXPECT_FALSE(s().removeVehiclePhoto(1, index)) << index;
    EXPECT_EQ(vehicle(1).photos, std::vector<PhotoData>{"YQ=="});
    EXPECT_EQ(vehicle(1).photoUids.size(), 1u);
  }
  EXPECT_EQ(commits, 3);  // the uids given on the way are saved
  // Unknown vehicle 7: both calls fail and send no notification.
  EXPECT_FALSE(s().removeVehiclePhoto(7, 0));
  EXPECT_FALSE(s().addVehiclePhoto(7, "YQ=="));
  EXPECT_EQ(commits, 3);
}

}  // namespace
}  // namespace motors
