// The store's durable writes tell their owner how each one went, so a full
// or read-only disk is seen instead of losing the session's work on close.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <vector>

#include "core/prefs/memory_preferences.h"
#include "core/store/motor_store.h"

namespace motors {
namespace {

// A store whose writes fail in a given way while `failing` is set.
class FailingPreferences : public MemoryPreferences {
 public:
  enum class How { Refuses, Throws };
  explicit FailingPreferences(How how) : how_(how) {}
  std::atomic<bool> failing{false};

  bool setStringParts(const std::string& key, const std::vector<std::string_view>& parts) override {
    if (failing && how_ == How::Throws) throw std::runtime_error("no space left on device");
    if (failing) return false;
    return MemoryPreferences::setStringParts(key, parts);
  }

 private:
  How how_;
};

class WriteLog {
 public:
  void add(bool ok) {
    std::lock_guard lock(mu_);
    seen_.push_back(ok);
  }
  std::vector<bool> take() {
    std::lock_guard lock(mu_);
    return std::exchange(seen_, {});
  }

 private:
  std::mutex mu_;
  std::vector<bool> seen_;
};

TEST(StoreWrites, EachWriteIsReportedAndAFailureIsNeverHidden) {
  for (auto how : {FailingPreferences::How::Refuses, FailingPreferences::How::Throws}) {
    SCOPED_TRACE(how == FailingPreferences::How::Throws ? "throws" : "refuses");
    auto prefs = std::make_shared<FailingPreferences>(how);
    WriteLog log;
    MotorStore store;
    store.setWriteListener([&log](bool ok) { log.add(ok); });
    store.init(prefs);  // the demo shop is written
    ASSERT_TRUE(store.flush());
    EXPECT_EQ(log.take(), std::vector<bool>{true});
    const std::string kept = prefs->getString(kStoreKey).value_or("");

    prefs->failing = true;
    store.saveProfile("Full Disk Motors");
    EXPECT_FALSE(store.flush());
    // Reported by the time flush returns: the owner may ask at once.
    EXPECT_EQ(log.take(), std::vector<bool>{false});
    EXPECT_EQ(prefs->getString(kStoreKey), kept);
    EXPECT_EQ(store.shopName(), "Full Disk Motors");  // the work stays in memory

    // Room again: the next change writes everything, the failed one's change too.
    prefs->failing = false;
    store.saveProfile("Full Disk Motors", std::string("Back again"));
    EXPECT_TRUE(store.flush());
    EXPECT_EQ(log.take(), std::vector<bool>{true});
    const std::string now = prefs->getString(kStoreKey).value_or("");
    EXPECT_NE(now.find("Full Disk Motors"), std::string::npos);
    EXPECT_NE(now.find("Back again"), std::string::npos);

    // Cleared, nothing more is told.
    store.setWriteListener({});
    store.saveProfile("Quiet");
    EXPECT_TRUE(store.flush());
    EXPECT_TRUE(log.take().empty());
  }
}

}  // namespace
}  // namespace motors
