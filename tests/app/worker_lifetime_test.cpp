// Work handed to another thread outlives the window or object that asked for
// it: closing or destroying it while the work runs must neither crash nor call
// back into what is gone.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QThreadPool>
#include <QWidget>

#include <atomic>
#include <memory>

#include "app/i18n/i18n.h"
#include "app/platform/dialogs.h"
#include "app/shell/csv_export_flow.h"
#include "app/widgets/form_sheet.h"
#include "core/prefs/memory_preferences.h"
#include "core/store/motor_store.h"
#include "weblink/secret_store.h"

namespace motors {
namespace {

// Holds every thread of the global pool until released, so work started
// meanwhile waits behind it: the test decides what happens "while it runs".
class PoolGate {
 public:
  PoolGate() : pool_(QThreadPool::globalInstance()), saved_(pool_->maxThreadCount()) {
    pool_->waitForDone();
    pool_->setMaxThreadCount(1);
    pool_->start([this] { open_.acquire(); });
  }
  ~PoolGate() {
    release();
    pool_->waitForDone();
    pool_->setMaxThreadCount(saved_);
  }
  void release() {
    if (!released_) open_.release();
    released_ = true;
  }

 private:
  QThreadPool* pool_;
  int saved_;
  QSemaphore open_;
  bool released_ = false;
};

TEST(WorkerLifetimeTest, TheCsvExportWritesItsFilesAfterItsScreenIsDestroyed) {
  MemoryPreferences langPrefs;
  initI18n(&langPrefs);
  setLang(QStringLiteral("hi"));
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  MotorStore store;
  auto prefs = std::make_shared<MemoryPreferences>();
  prefs->setString(kStoreKey, "{}");
  store.init(prefs);
  const PlatformDialogs saved = platformDialogs();
  platformDialogs().chooseFolder = [&](QWidget*, const QString&) { return dir.path(); };

  {
    PoolGate gate;
    auto* screen = new QWidget;
    screen->resize(800, 600);
    screen->show();
    exportCsvFlow(screen, store);
    auto* sheet = screen->findChild<FormSheet*>();
    ASSERT_NE(sheet, nullptr);
    QTest::mouseClick(sheet->saveButton(), Qt::LeftButton);
    // The files wait behind the gate; the screen and its sheet go first.
    delete screen;
    gate.release();
  }
  // The worker's message arrives for a screen that is no more.
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
  EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("sales.csv"))));
  EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("parts_stock.csv"))));
  platformDialogs() = saved;
  setLang(QStringLiteral("en"));
}

TEST(WorkerLifetimeTest, ASecretAnswerIsDroppedForAnObjectDestroyedWhileItWasWorkedOut) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  SecretStore secrets(dir.path().toStdString(), false);

  // Answered for an object that lives: on its own thread.
  auto alive = std::make_unique<QObject>();
  std::atomic<int> answers{0};
  Qt::HANDLE answeredOn = nullptr;
  secrets.protectLater(alive.get(), "token", "s3cret", [&](std::optional<std::string> stored) {
    answeredOn = QThread::currentThreadId();
    EXPECT_TRUE(stored);
    ++answers;
  });
  EXPECT_TRUE(QTest::qWaitFor([&] { return answers == 1; }, 5000));
  EXPECT_EQ(answeredOn, QThread::currentThreadId());

  // Destroyed at once, and others destroyed while their work is under way:
  // none of them is answered, and nothing touches them.
  for (int i = 0; i < 20; ++i) {
    auto gone = std::make_unique<QObject>();
    secrets.protectLater(gone.get(), "token", "s3cret", [&](std::optional<std::string>) { ++answers; });
    if (i % 2) QThread::usleep(200);
    gone.reset();
  }
  QTest::qWait(300);
  EXPECT_EQ(answers, 1);
}

}  // namespace
}  // namespace motors
