#pragma once

// A store for customer care and front desk tests: "now" fixed at 31 Jan 2025
// 10:00, in-memory preferences, no records, and a count of notifications.

#include <memory>

#include <gtest/gtest.h>

#include "core/prefs/memory_preferences.h"
#include "core/store/motor_store.h"
#include "core/time/local_date_time.h"

namespace motors {

inline LocalDateTime day(int y, int m, int d) { return LocalDateTime::fromParts(y, m, d); }

class CareStoreTest : public ::testing::Test {
 protected:
  static LocalDateTime now() { return LocalDateTime::fromParts(2025, 1, 31, 10, 0); }

  void SetUp() override {
    LocalDateTime::setClock([] { return now(); });
    prefs = std::make_shared<MemoryPreferences>();
    prefs->setString(kStoreKey, "{}");
    start();
  }
  void TearDown() override {
    store.reset();
    LocalDateTime::setClock({});
  }

  // What the next start of the app would load.
  void reopen() {
    ASSERT_TRUE(store->flush());
    store.reset();
    start();
  }

  MotorStore& s() { return *store; }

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
