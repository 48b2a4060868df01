// Records another device added reach this one even when the exchange that
// brings them is killed at any of its writes, or its save fails for want of
// disk space: where the sync stands never runs ahead of the stored records.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include <signal.h>

#include <atomic>
#include <cstdlib>

#include "core/prefs/preferences.h"
#include "sync_e2e_support.h"

namespace motors::test {
namespace {

const QString kUser = QStringLiteral("alice");
const QString kPassword = QStringLiteral("alice pass 1357");
constexpr int kVehicles = 60;
// The child run of the kill test, started by the test itself in a new process.
constexpr const char* kChildTest = "SyncDurabilityChild.ExchangeUntilKilled";

// The app's folder of preferences, with two faults on demand: the process
// dies (SIGKILL, no chance to tidy up) just before its n-th write, and the
// store document's writes are refused as on a full disk.
class FaultyPreferences : public Preferences {
 public:
  explicit FaultyPreferences(const std::string& dir, int killBeforeWrite = 0)
      : files_(dir), killAt_(killBeforeWrite) {}
  bool open() { return files_.open(); }
  void setRefuseDocument(bool on) { refuseDocument_ = on; }

  std::optional<std::string> getString(const std::string& key) const override { return files_.getString(key); }
  std::optional<PaddedText> getPaddedString(const std::string& key) const override {
    return files_.getPaddedString(key);
  }
  std::optional<int64_t> getInt(const std::string& key) const override { return files_.getInt(key); }
  std::vector<std::string> keys() const override { return files_.keys(); }
  bool setString(const std::string& key, std::string_view value) override {
    return write(key) && files_.setString(key, value);
  }
  bool setStringParts(const std::string& key, const std::vector<std::string_view>& parts) override {
    return write(key) && files_.setStringParts(key, parts);
  }
  bool setInt(const std::string& key, int64_t value) override { return write(key) && files_.setInt(key, value); }
  bool remove(const std::string& key) override { return write(key) && files_.remove(key); }

 private:
  bool write(const std::string& key) {
    const int n = ++writes_;
    if (n == killAt_) ::raise(SIGKILL);
    return !(refuseDocument_ && key == kStoreKey);
  }

  FilePreferences files_;
  int killAt_;
  std::atomic<int> writes_{0};
  std::atomic<bool> refuseDocument_{false};
};

// One start of the app on a folder: its store and sync client.
struct Install {
  Install(const QString& dir, const QString& base, int killBeforeWrite = 0)
      : prefs(std::make_shared<FaultyPreferences>(dir.toStdString(), killBeforeWrite)) {
    EXPECT_TRUE(prefs->open());
    store.init(prefs);
    sync = std::make_unique<MotorSync>(store, prefs, std::make_unique<SecretStore>(dir.toStdString(), false));
    EXPECT_TRUE(sync->setBase(base));
    sync->load();
  }
  ~Install() {
    sync.reset();
    store.flush();
  }
  SyncResult exchange() {
    return awaitResult([&](auto done) { sync->sync(false, done); });
  }
  std::set<std::string> vehicleUids() const { return Device::uids(store.vehicles()); }

  std::shared_ptr<FaultyPreferences> prefs;
  MotorStore store;
  std::unique_ptr<MotorSync> sync;
};

void copyFolder(const QString& from, const QString& to) {
  QDir().mkpath(to);
  for (const QString& name : QDir(from).entryList(QDir::Files | QDir::Hidden)) {
    QFile::remove(to + "/" + name);
    ASSERT_TRUE(QFile::copy(from + "/" + name, to + "/" + name)) << name.toStdString();
  }
}

// A website with two linked devices: this one, saved aside as it stood
// before its next exchange (with one change of its own to send), and the
// other one, which has since added its vehicles.
struct Shop {
  Shop() {
    host.addUser(kUser, kPassword);
    host.start();
    Device here(host.base());
    here.store().addVehicle(Vehicle{});
    here.link(kUser, kPassword, false);
    Vehicle mine;
    mine.make = "Local";
    ownUid = here.store().addVehicle(mine).uid;
    here.store().flush();
    EXPECT_TRUE(saved.isValid());
    copyFolder(here.folder(), saved.path());

    other = std::make_unique<Device>(host.base());
    other->link(kUser, kPassword, false);
    for (int i = 0; i < kVehicles; ++i) {
      Vehicle v;
      v.make = "Other " + std::to_string(i);
      theirs.insert(other->store().addVehicle(v).uid);
    }
    EXPECT_TRUE(other->exchange().ok);
  }

  // Every vehicle of the other device is here, and ours reached the other device.
  void expectEverythingArrived(Install& here) {
    const std::set<std::string> held = here.vehicleUids();
    int missing = 0;
    for (const std::string& uid : theirs) missing += held.count(uid) ? 0 : 1;
    EXPECT_EQ(missing, 0) << "of " << kVehicles << " vehicles added on the other device";
    ASSERT_TRUE(other->exchange().ok);
    EXPECT_TRUE(other->vehicle(ownUid)) << "this device's own vehicle did not reach the other";
  }

  WebHost host;
  QTemporaryDir saved;
  std::unique_ptr<Device> other;
  std::set<std::string> theirs;
  std::string ownUid;
};

class SyncDurability : public ::testing::Test {
 protected:
  void SetUp() override { shop = std::make_unique<Shop>(); }
  void expectEverythingArrived(Install& here) { shop->expectEverythingArrived(here); }

  std::unique_ptr<Shop> shop;
};

// A fresh website for every kill point: records this device sent once
// count, for the website, as this device's own, so a second try from the same
// saved folder would not be sent them again.
TEST(SyncDurabilityKill, KilledAtEveryWriteOfAnExchangeNoRecordIsLostForGood) {
  int kills = 0;
  for (int k = 1; k <= 40; ++k) {
    SCOPED_TRACE("killed before write " + std::to_string(k));
    Shop shop;
    QTemporaryDir work;
    ASSERT_TRUE(work.isValid());
    copyFolder(shop.saved.path(), work.path());

    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("MOTORS_TEST_KILL_DIR"), work.path());
    env.insert(QStringLiteral("MOTORS_TEST_KILL_BASE"), shop.host.base());
    env.insert(QStringLiteral("MOTORS_TEST_KILL_AT"), QString::number(k));
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=") + QString::fromLatin1(kChildTest)});
    ASSERT_TRUE(child.waitForStarted());
    ASSERT_TRUE(child.waitForFinished(kWaitMs));
    const bool killed = child.exitStatus() == QProcess::CrashExit;
    if (!killed) {
      ASSERT_EQ(child.exitCode(), 0) << child.readAllStandardOutput().toStdString()
                                     << child.readAllStandardError().toStdString();
    }

    // The app starts again on what the disk holds and syncs.
    {
      Install again(work.path(), shop.host.base());
      const SyncResult r = again.exchange();
      ASSERT_TRUE(r.ok) << r.message.toStdString();
    }
    Install reopened(work.path(), shop.host.base());
    shop.expectEverythingArrived(reopened);
    if (!killed) break;
    ++kills;
  }
  // The exchange writes the document and the four parts of the sync state at least.
  EXPECT_GE(kills, 5);
}

// The half of the test above that runs in the child process.
TEST(SyncDurabilityChild, ExchangeUntilKilled) {
  const QByteArray dir = qgetenv("MOTORS_TEST_KILL_DIR");
  if (dir.isEmpty()) GTEST_SKIP() << "run by SyncDurabilityKill.KilledAtEveryWriteOfAnExchangeNoRecordIsLostForGood";
  Install here(QString::fromUtf8(dir), QString::fromUtf8(qgetenv("MOTORS_TEST_KILL_BASE")),
               qEnvironmentVariableIntValue("MOTORS_TEST_KILL_AT"));
  const SyncResult r = here.exchange();
  ASSERT_TRUE(r.ok) << r.message.toStdString();
}

TEST_F(SyncDurability, AFullDiskFailsTheExchangeAndTheRecordsComeOnceThereIsRoom) {
  QTemporaryDir work;
  ASSERT_TRUE(work.isValid());
  copyFolder(shop->saved.path(), work.path());
  const QString cursorFile = work.path() + "/motors_sync_cursor.val";
  auto cursorOnDisk = [&] {
    QFile f(cursorFile);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  };
  const QByteArray cursorBefore = cursorOnDisk();
  ASSERT_FALSE(cursorBefore.isEmpty());
  {
    Install full(work.path(), shop->host.base());
    full.prefs->setRefuseDocument(true);
    const SyncResult r = full.exchange();
    EXPECT_FALSE(r.ok) << "an exchange whose records could not be saved was reported as done";
    EXPECT_EQ(r.message.toStdString(),
              "The records from the website could not be saved on this computer (is the disk full?). The next sync "
              "fetches them again.");
    EXPECT_EQ(cursorOnDisk(), cursorBefore) << "the cursor moved past records that were not saved";
  }
  // Room again, after a restart: the same records come.
  {
    Install roomy(work.path(), shop->host.base());
    const SyncResult r = roomy.exchange();
    ASSERT_TRUE(r.ok) << r.message.toStdString();
  }
  Install reopened(work.path(), shop->host.base());
  expectEverythingArrived(reopened);
}

TEST_F(SyncDurability, RoomComingBackWhileTheAppRunsSavesEverythingAtTheNextExchange) {
  QTemporaryDir work;
  ASSERT_TRUE(work.isValid());
  copyFolder(shop->saved.path(), work.path());
  {
    Install here(work.path(), shop->host.base());
    here.prefs->setRefuseDocument(true);
    EXPECT_FALSE(here.exchange().ok);
    here.prefs->setRefuseDocument(false);
    const SyncResult r = here.exchange();
    ASSERT_TRUE(r.ok) << r.message.toStdString();
  }
  Install reopened(work.path(), shop->host.base());
  expectEverythingArrived(reopened);
}

// The command line on a real full disk: a small tmpfs holding the store.
TEST_F(SyncDurability, MotorsctlOnAFullDiskNeverSaysSyncedAndTheRecordsComeOnceThereIsRoom) {
  QTemporaryDir mountPoint;
  ASSERT_TRUE(mountPoint.isValid());
  const QString dir = mountPoint.path();
  auto sh = [](const QString& command) {
    QProcess p;
    p.start(QStringLiteral("sh"), {QStringLiteral("-c"), command});
    p.waitForFinished(kWaitMs);
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
  };
  // Room for the store, its edit log and the sync state, not (once filled
  // up) for the vehicles that come.
  if (!sh(QStringLiteral("mount -t tmpfs -o size=512k tmpfs '%1' 2>/dev/null").arg(dir)))
    GTEST_SKIP() << "a tmpfs cannot be mounted here (needs root)";
  struct Unmount {
    QString dir;
    ~Unmount() { QProcess::execute(QStringLiteral("umount"), {dir}); }
  } unmount{dir};
  copyFolder(shop->saved.path(), dir);
  // What is left is filled up.
  sh(QStringLiteral("dd if=/dev/zero of='%1/filler' bs=1k count=1024 2>/dev/null").arg(dir));

  auto motorsctl = [&](const QStringList& args) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("MOTORS_WEB_BASE"), shop->host.base());
    env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(MOTORSCTL_PROGRAM), QStringList{"--prefs", dir} + args);
    p.waitForFinished(kWaitMs);
    return std::make_pair(p.exitCode(), QString::fromUtf8(p.readAllStandardError()));
  };
  const auto [fullRc, fullErr] = motorsctl({QStringLiteral("sync")});
  EXPECT_NE(fullRc, 0) << fullErr.toStdString();
  EXPECT_FALSE(fullErr.contains(QStringLiteral("Synced."))) << fullErr.toStdString();
  EXPECT_TRUE(fullErr.contains(QStringLiteral("could not be saved"))) << fullErr.toStdString();
  EXPECT_EQ(fullErr.count(QStringLiteral("motorsctl:")), 1) << "one failure, one message: " << fullErr.toStdString();

  ASSERT_TRUE(QFile::remove(dir + "/filler"));
  const auto [rc, err] = motorsctl({QStringLiteral("sync")});
  ASSERT_EQ(rc, 0) << err.toStdString();
  EXPECT_TRUE(err.contains(QStringLiteral("Synced."))) << err.toStdString();
  Install reopened(dir, shop->host.base());
  expectEverythingArrived(reopened);
}

}  // namespace
}  // namespace motors::test
