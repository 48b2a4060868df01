// The window's preference store is shared with what keeps it (the shop
// store's loader and writer) and seen, never kept, by the family services:
// closing a window leaves nothing pointing at a store that is gone.
#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/app_entry.h"
#include "app/family/family_context.h"
#include "app/main_window.h"
#include "weblink/web_base.h"
#include "app/shell/motors_app.h"
#include "core/prefs/memory_preferences.h"
#include "core/store/motor_store.h"

namespace motors {
namespace {

// A small shop: one vehicle, so a loaded store is told from an empty one.
constexpr const char* kShop =
    R"({"vehicles":[{"id":1,"uid":"a1","regNo":"HR26 AB 1001","make":"Maruti","model":"Swift",)"
    R"("status":"available","acqMode":"purchase"}]})";

std::unique_ptr<MainWindow> shopWindow() {
  auto prefs = std::make_shared<MemoryPreferences>();
  prefs->setString(kStoreKey, kShop);
  auto window = std::make_unique<MainWindow>(prefs);
  window->setCentralWidget(createShellRoot(window->sharedPreferences()));
  return window;
}

void endWindow(std::unique_ptr<MainWindow>& window) {
  window.reset();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QCoreApplication::processEvents();
}

TEST(MainWindowPrefs, FamilyServicesSeeTheOpenWindowsStoreAndNothingOnceItCloses) {
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    auto window = shopWindow();
    window->show();
    auto* app = window->findChild<MotorsApp*>();
    ASSERT_NE(app, nullptr);
    QTRY_VERIFY_WITH_TIMEOUT(app->isLoaded(), 10000);
    EXPECT_EQ(app->store().vehicles().size(), 1u);
    EXPECT_EQ(familyPreferences().get(), &window->preferences());
    endWindow(window);
    // What a late family answer reads after the window went: nothing of the
    // closed window's store (a sanitizer build catches a dangling read here).
    EXPECT_EQ(familyPreferences(), nullptr);
    const WebBase base = familyWebBase();
    EXPECT_TRUE(base.ok()) << base.error.toStdString();
  }
}

TEST(MainWindowPrefs, WindowClosedWhileTheStoreStillLoadsKeepsThePreferencesForTheLoader) {
  std::weak_ptr<Preferences> seen;
  {
    auto window = shopWindow();
    seen = window->sharedPreferences();
    // Closed at once: the load may still be running on its thread.
    endWindow(window);
  }
  // The loader's share ends with the loader; nothing else keeps the store.
  QTRY_VERIFY_WITH_TIMEOUT(seen.expired(), 10000);
  EXPECT_EQ(familyPreferences(), nullptr);
}

}  // namespace
}  // namespace motors
