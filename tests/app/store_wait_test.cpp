// The main window and a store another program is changing: the window says
// so and waits, opens the store once the lock is free, and Cancel ends the
// program without opening it.
#include <QCoreApplication>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>

#include "app/app_entry.h"
#include "app/family/family_context.h"
#include "app/i18n/i18n.h"
#include "app/shell/motors_app.h"
#include "core/platform/system.h"
#include "core/prefs/store_lock.h"

namespace motors {
namespace {

// Points the app's per-user store at a folder of the test's own for as long as it lives.
class StoreFolder {
 public:
  // Through the wide environment: the folder's path holds the user's name,
  // which need not fit Windows' narrow code page.
  StoreFolder() : old_(platform::envVar("MOTORS_PREFS")) {
    EXPECT_TRUE(dir_.isValid());
    platform::setEnvVar("MOTORS_PREFS", path());
  }
  ~StoreFolder() { platform::setEnvVar("MOTORS_PREFS", old_.value_or(std::string())); }
  std::string path() const { return dir_.path().toUtf8().toStdString(); }
  bool documentSaved() const { return QFileInfo::exists(dir_.filePath(QStringLiteral("motor_store_v1.val"))); }

 private:
  QTemporaryDir dir_;
  std::optional<std::string> old_;
};

// The shell hands the window's preferences to the family pages; they go
// with the window, so the pointer is put back once the window is gone.
class FamilyPreferencesKept {
 public:
  ~FamilyPreferencesKept() { setFamilyPreferences(old_); }

 private:
  std::shared_ptr<Preferences> old_ = familyPreferences();
};

TEST(StoreWait, TheWindowWaitsForABusyStoreAndOpensItOnceFree) {
  StoreFolder folder;
  FamilyPreferencesKept kept;
  auto other = StoreLock::acquire(folder.path(), "motorsctl", std::chrono::milliseconds(0));
  ASSERT_TRUE(other);
  std::unique_ptr<QWidget> window = createMainWindow();
  ASSERT_TRUE(window);
  showMainWindow(*window);
  auto* text = window->findChild<QLabel*>(QStringLiteral("store-wait-text"));
  ASSERT_TRUE(text);
  EXPECT_EQ(text->text(), t("Another program is changing this store…"));
  ASSERT_TRUE(window->findChild<QPushButton*>(QStringLiteral("store-wait-cancel")));

  // However long the other program takes, the store stays shut here.
  QTest::qWait(1500);
  EXPECT_FALSE(window->findChild<MotorsApp*>());
  EXPECT_FALSE(folder.documentSaved());

  other.reset();
  QTRY_VERIFY_WITH_TIMEOUT(window->findChild<MotorsApp*>() != nullptr, 10000);
  MotorsApp* app = window->findChild<MotorsApp*>();
  QTRY_VERIFY_WITH_TIMEOUT(app->isLoaded(), 20000);
  EXPECT_FALSE(window->findChild<QLabel*>(QStringLiteral("store-wait-text")));
  // The window now holds the lock: another writer is kept out.
  std::string heldBy;
  EXPECT_FALSE(StoreLock::acquire(folder.path(), "motorsctl", std::chrono::milliseconds(0), &heldBy));
  EXPECT_EQ(heldBy, "app");
}

TEST(StoreWait, CancelEndsTheProgramWithoutOpeningTheStore) {
  StoreFolder folder;
  FamilyPreferencesKept kept;
  auto other = StoreLock::acquire(folder.path(), "motorsctl", std::chrono::milliseconds(0));
  ASSERT_TRUE(other);
  std::unique_ptr<QWidget> window = createMainWindow();
  ASSERT_TRUE(window);
  showMainWindow(*window);
  auto* cancel = window->findChild<QPushButton*>(QStringLiteral("store-wait-cancel"));
  ASSERT_TRUE(cancel);
  QTimer::singleShot(200, cancel, [cancel] { QTest::mouseClick(cancel, Qt::LeftButton); });
  // A Cancel that does nothing would leave the loop to this; it goes with the test.
  QTimer giveUp;
  giveUp.setSingleShot(true);
  QObject::connect(&giveUp, &QTimer::timeout, [] { QCoreApplication::exit(7); });
  giveUp.start(10000);
  EXPECT_EQ(QCoreApplication::exec(), 0);
  EXPECT_FALSE(window->findChild<MotorsApp*>());
  EXPECT_FALSE(folder.documentSaved());
}

}  // namespace
}  // namespace motors
