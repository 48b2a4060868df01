// Work handed to another thread outlives the window or object that asked for
// it: closing or destroying it while the work runs must neither crash nor call
// back into what is gone.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QPushButton>
#include <QSemaphore>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QThreadPool>
#include <QWidget>

#include <atomic>
#include <memory>

#include "app/family/self_update_parts.h"
#include "app/i18n/i18n.h"
#include "app/platform/dialogs.h"
#include "app/shell/csv_export_flow.h"
#include "app/widgets/form_sheet.h"
#include "core/prefs/memory_preferences.h"
#include "core/store/motor_store.h"
#include "weblink/secret_store.h"
#include "core/platform/system.h"

namespace motors {
namespace {

// The variable the system's temporary folder is read from.
#ifdef _WIN32
constexpr char kTempFolderVar[] = "TMP";
#else
constexpr char kTempFolderVar[] = "TMPDIR";
#endif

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

TEST(WorkerLifetimeTest, ADownloadEndsWithTheObjectThatAskedForIt) {
  QTemporaryDir tmp;
  ASSERT_TRUE(tmp.isValid());
  const std::optional<std::string> oldTmp = platform::envVar(kTempFolderVar);
  platform::setEnvVar(kTempFolderVar, tmp.path().toUtf8().toStdString());

  // A host that sends the head and a first piece of a large package, then
  // more only when told.
  QTcpServer host;
  ASSERT_TRUE(host.listen(QHostAddress::LocalHost));
  QPointer<QTcpSocket> peer;
  bool peerClosed = false;
  QObject::connect(&host, &QTcpServer::newConnection, [&] {
    peer = host.nextPendingConnection();
    QObject::connect(peer, &QTcpSocket::disconnected, [&] { peerClosed = true; });
    QObject::connect(peer, &QTcpSocket::readyRead, [&] {
      peer->readAll();
      peer->write("HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n");
      peer->write(QByteArray(1000, 'x'));
    });
  });

  VeskUpdate update;
  update.zip = QStringLiteral("http://127.0.0.1:%1/motors-9.zip").arg(host.serverPort());
  update.size = 100000;
  auto asker = std::make_unique<QObject>();
  int progressCalls = 0, doneCalls = 0;
  veskDownload(update, asker.get(), [&](double) { ++progressCalls; },
               [&](const QString&, const QString&) { ++doneCalls; });
  ASSERT_TRUE(QTest::qWaitFor([&] { return progressCalls > 0; }, 5000));
  const QString part = tmp.path() + QStringLiteral("/vesk_updates/motors-9.zip.part");
  EXPECT_TRUE(QFile::exists(part));

  // The asker goes mid-download: the connection is dropped, nothing more is
  // reported to it, and the half file is gone.
  asker.reset();
  const int before = progressCalls;
  if (peer) peer->write(QByteArray(5000, 'y'));
  EXPECT_TRUE(QTest::qWaitFor([&] { return peerClosed; }, 5000));
  QTest::qWait(100);
  EXPECT_EQ(progressCalls, before);
  EXPECT_EQ(doneCalls, 0);
  EXPECT_FALSE(QFile::exists(part));

  platform::setEnvVar(kTempFolderVar, oldTmp.value_or(std::string()));
}

}  // namespace
}  // namespace motors
