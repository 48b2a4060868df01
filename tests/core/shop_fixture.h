#pragma once

// A store for workshop and buying tests: fixed clock, in-memory preferences,
// loaded either empty or from a small document, with a count of commits.

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "core/prefs/memory_preferences.h"
#include "core/store/motor_store.h"
#include "core/time/local_date_time.h"

namespace motors {

class ShopTest : public ::testing::Test {
 protected:
  static LocalDateTime jan31() { return LocalDateTime::fromParts(2025, 1, 31, 10, 0); }

  void SetUp() override {
    setNow(jan31());
    open(R"({})");
  }
  void TearDown() override { LocalDateTime::setClock({}); }

  static void setNow(LocalDateTime t) {
    LocalDateTime::setClock([t] { return t; });
  }

  // A fresh store over the given document (an empty object: no records).
  void open(const std::string& document) {
    store.reset();
    prefs = std::make_shared<MemoryPreferences>();
    prefs->setString(kStoreKey, document);
    startOn(prefs);
  }

  // A second store over the same preferences: what the next start would see.
  void reopen() {
    ASSERT_TRUE(store->flush());
    store.reset();
    startOn(prefs);
  }

  MotorStore& s() { return *store; }

  std::shared_ptr<MemoryPreferences> prefs;
  std::unique_ptr<MotorStore> store;
  int commits = 0;

 private:
  void startOn(std::shared_ptr<MemoryPreferences> p) {
    store = std::make_unique<MotorStore>();
    store->init(p);
    ASSERT_TRUE(store->problemText().empty()) << store->problemText();
    commits = 0;
    store->addListener([this] { ++commits; });
  }
};

}  // namespace motors
