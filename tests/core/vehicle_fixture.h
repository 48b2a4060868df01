#pragma once

// A store for vehicle and custody tests: fixed clock, in-memory preferences,
// loaded from a small document, counting store notifications.

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "core/prefs/memory_preferences.h"
#include "core/store/motor_store.h"
#include "core/time/local_date_time.h"

namespace motors {

class VehicleStoreTest : public ::testing::Test {
 protected:
  static LocalDateTime now() { return LocalDateTime::fromParts(2025, 1, 31, 10, 0); }

  void SetUp() override {
    LocalDateTime::setClock([] { return now(); });
    open("{}");
  }
  void TearDown() override {
    store.reset();
    LocalDateTime::setClock({});
  }

  void open(const std::string& document) {
    store.reset();
    prefs = std::make_shared<MemoryPreferences>();
    prefs->setString(kStoreKey, document);
    start();
  }

  // What the next start of the app would load.
  void reopen() {
    ASSERT_TRUE(store->flush());
    store.reset();
    start();
  }

  MotorStore& s() { return *store; }

  const Vehicle& vehicle(int64_t id) {
    const Vehicle* v = store->vehicleById(id);
    EXPECT_NE(v, nullptr) << "no vehicle " << id;
    static const Vehicle none;
    return v ? *v : none;
  }

  // A bought car in stock.
  static Vehicle bought(std::string make = "Maruti", std::string model = "Swift") {
    Vehicle v;
    v.make = std::move(make);
    v.model = std::move(model);
    v.acqMode = "purchase";
    v.acqCost = 300000;
    v.askPrice = 350000;
    v.acqDate = now().addDays(-10);
    return v;
  }

  // A car left by its owner for a commission.
  static Vehicle consigned(double commissionPct = 5) {
    Vehicle v;
    v.make = "Honda";
    v.model = "City";
    v.regNo = "KA01AB1234";
    v.acqMode = "consignment";
    v.commissionPct = commissionPct;
    v.priceFloor = 500000;
    v.askPrice = 550000;
    v.sourceName = "Ravi Kumar";
    v.sourceContact = "9876543210";
    v.acqDate = now().addDays(-20);
    return v;
  }

  std::shared_ptr<MemoryPreferences> prefs;
  std::unique_ptr<MotorStore> store;
  int commits = 0;

 private:
  void start() {
    store = std::make_unique<MotorStore>();
    store->init(prefs);
    ASSERT_TRUE(store->problemText().empty()) << store->problemText();
    commits = 0;
    store->addListener([this] { ++commits; });
  }
};

}  // namespace motors
