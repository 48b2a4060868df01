/*
 * Exercises the shop's backups through the real shell on a store kept in files. open() builds file
 * preferences, the app and the home shell in that order, and close() waits for pending backup
 * writes before tearing them down in reverse, so calling open() twice acts as a restart on the
 * same files. Each test may swap the platform dialog hooks (confirm, saveFile, chooseFolder), and
 * TearDown puts the saved set back. The large-shop tests add about a hundred megabytes of photos
 * and use StallMeter to check that exports and daily backups never stop the window's event loop
 * for more than 50 ms.
 */
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>

#include <gtest/gtest.h>

#include "app/i18n/i18n.h"
#include "app/platform/dialogs.h"
#include "app/shell/auto_backups.h"
#include "app/shell/home_shell.h"
#include "app/shell/motors_app.h"
#include "app/widgets/decor.h"
#include "app/widgets/form_sheet.h"
#include "app/widgets/message_bar.h"
#include "core/backup/rolling_backups.h"
#include "core/prefs/file_preferences.h"
#include "core/prefs/memory_preferences.h"
#include "core/store/motor_store.h"

namespace motors {
namespace {

// The shell on a store kept in files in a temporary folder (the backups folder
// sits beside it), with the platform dialogs answered by the test.
class BackupsTest : public ::testing::Test {
 protected:
  // The real dialog hooks are kept so tests may overwrite them and TearDown can restore them.
  void SetUp() override {
    saved_ = platformDialogs();
    ASSERT_TRUE(dir.isValid());
    initI18n(&langPrefs);
  }
  void TearDown() override {
    // Closing first lets backup writes finish before the hooks are restored and the temporary
    // folder goes away.
    close();
    platformDialogs() = saved_;
  }
  void open() {
    close();
    // Every open uses the same "store" path in the temporary folder, so a second open sees the
    // first one's files and backups.
    prefs = std::make_shared<FilePreferences>(dir.filePath(QStringLiteral("store")).toStdString());
    ASSERT_TRUE(prefs->open());
    app = std::make_unique<MotorsApp>(prefs);
    // The app is started before the shell is built on it; the shell is what owns the automatic
    // backups.
    app->startNow();
    shell = std::make_unique<HomeShell>(*app);
    shell->resize(1000, 700);
    shell->show();
    QApplication::processEvents();
  }
  void close() {
    // Pending backup writes must finish before the shell that runs them is destroyed.
    if (AutoBackups* b = backups()) b->waitForWrites();
    // Destroyed in the reverse of creation: the shell holds the app and the app holds the
    // preferences.
    shell.reset();
    app.reset();
    prefs.reset();
  }
  // Null before open() and after close(), which makes close() harmless on the first open.
  AutoBackups* backups() const { return shell ? autoBackupsOf(shell.get()) : nullptr; }
  // Lets the worker finish and its report arrive on this thread.
  void settle() {
    ASSERT_TRUE(backups());
    backups()->waitForWrites();
    QApplication::processEvents();
  }
  // The backups folder is derived from the store path by the rolling backups code, so the test
  // looks where the app writes.
  std::string folder() const { return rolling::folderFor(dir.filePath(QStringLiteral("store")).toStdString()); }
  QString messageShown() const {
    MessageBar* bar = MessageBar::current(shell.get());
    return bar ? bar->text() : QString();
  }

  MemoryPreferences langPrefs;
  QTemporaryDir dir;
  std::shared_ptr<FilePreferences> prefs;
  std::unique_ptr<MotorsApp> app;
  std::unique_ptr<HomeShell> shell;
  PlatformDialogs saved_;
};

TEST_F(BackupsTest, TheFirstStartOfTheDayWritesOneDailyBackup) {
  open();
  settle();
  auto entries = rolling::list(folder());
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].kind, rolling::Kind::Daily);
  std::string error;
  auto counts = rolling::readCounts(entries[0].path, &error);
  ASSERT_TRUE(counts) << error;
  // The counts read back from the backup file must match the live store, showing the file holds
  // the whole shop.
  EXPECT_EQ(counts->vehicles, app->store().vehicles().size());

  open();  // a second start the same day
  settle();
  // A second start on the same day must not add another daily backup.
  EXPECT_EQ(rolling::list(folder()).size(), 1u);
}

TEST_F(BackupsTest, AResetLeavesASafetyCopyThatTheBackupsPageRestores) {
  open();
  settle();
  const size_t vehicles = app->store().vehicles().size();
  const std::string before = app->store().toJson();
  // The "clear" action must leave a BeforeClear copy before it empties the store.
  shell->triggerOverflowAction(QStringLiteral("clear"));
  settle();
  ASSERT_EQ(app->store().vehicles().size(), 0u);

  shell->triggerOverflowAction(QStringLiteral("backups"));
  QApplication::processEvents();
  auto* page = shell->findChild<QWidget*>(QStringLiteral("backups"));
  ASSERT_TRUE(page);
  QString copyName;
  for (const auto& e : rolling::list(folder()))
    if (e.kind == rolling::Kind::BeforeClear) copyName = QString::fromStdString(e.name);
  ASSERT_FALSE(copyName.isEmpty());
  auto* row = page->findChild<QWidget*>(QStringLiteral("backups.row.") + copyName);
  ASSERT_TRUE(row) << "no row for " << copyName.toStdString();
  auto* counts = row->findChild<ElidedLabel*>(QStringLiteral("counts"));
  ASSERT_TRUE(counts);
  // The counts on the row may fill in after the page appears, so the test waits up to 5 s for the
  // vehicle count.
  EXPECT_TRUE(QTest::qWaitFor([&] { return counts->fullText().contains(QString::number(vehicles)); }, 5000))
      << counts->fullText().toStdString();

  QString asked;
  // Records the question and answers yes, so the restore goes ahead.
  platformDialogs().confirm = [&](QWidget*, const QString&, const QString& text, const QString&, const QString&) {
    asked = text;
    return true;
  };
  QTest::mouseClick(row->findChild<QPushButton*>(QStringLiteral("restore")), Qt::LeftButton);
  EXPECT_FALSE(asked.isEmpty());
  // The restored store must match the JSON taken before the clear exactly.
  EXPECT_EQ(app->store().toJson(), before);
  EXPECT_EQ(messageShown(), t("Backup restored"));
  settle();
  // The restore itself was preceded by a copy of the emptied store.
  size_t beforeRestore = 0;
  for (const auto& e : rolling::list(folder())) beforeRestore += e.kind == rolling::Kind::BeforeRestore;
  EXPECT_EQ(beforeRestore, 1u);
}

TEST_F(BackupsTest, ABackupThatCannotBeWrittenIsToldAndWorkGoesOn) {
  // A file is put where the backups folder would be, so the folder cannot be made and every backup
  // write fails.
  QDir().mkpath(dir.filePath(QStringLiteral("store")));
  QFile blocker(QString::fromStdString(folder()));
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.write("a file where the backups folder should be");
  blocker.close();
  open();
  settle();
  // arg with an empty string leaves the message's text before the reason, so any reason after it
  // passes.
  EXPECT_TRUE(messageShown().startsWith(t("The automatic backup could not be written: %1").arg(QString())))
      << messageShown().toStdString();
  shell->triggerOverflowAction(QStringLiteral("reset"));
  settle();
  // Unlike clear, reset leaves vehicles in the store, so a nonzero count shows it ran although its
  // safety copy failed.
  EXPECT_GT(app->store().vehicles().size(), 0u);  // the reset went ahead
}

TEST_F(BackupsTest, TheAccountantExportWritesItsFilesIntoTheChosenFolder) {
  open();
  const QString out = dir.filePath(QStringLiteral("csv"));
  QDir().mkpath(out);
  // The folder chooser answers with the prepared folder instead of asking.
  platformDialogs().chooseFolder = [&](QWidget*, const QString&) { return out; };
  shell->triggerOverflowAction(QStringLiteral("csv"));
  QApplication::processEvents();
  // The export sheet is looked up from the window, which is where it is placed.
  auto* sheet = shell->window()->findChild<FormSheet*>();
  ASSERT_TRUE(sheet);
  QTest::mouseClick(sheet->saveButton(), Qt::LeftButton);
  EXPECT_TRUE(QTest::qWaitFor([&] { return QFile::exists(out + QStringLiteral("/parts_stock.csv")); }, 5000));
  EXPECT_TRUE(QTest::qWaitFor([&] { return messageShown().contains(QDir::toNativeSeparators(out)); }, 5000))
      << messageShown().toStdString();
  QFile sales(out + QStringLiteral("/sales.csv"));
  ASSERT_TRUE(sales.open(QIODevice::ReadOnly));
  // The sales file must start with those three bytes and then its header row.
  EXPECT_TRUE(sales.readAll().startsWith("\xEF\xBB\xBF" "Sale date,"));
}

// The longest the UI thread went without turning its event loop while a
// condition was awaited: a timer asks to run every few milliseconds, and the
// gaps between its runs are what the user would feel.
class StallMeter {
 public:
  // Ticks every 2 ms; each tick records the time since the one before. Ticks at 0, 2 and 4 ms and
  // then none until 64 ms give a worst gap of 60 ms.
  StallMeter() {
    tick_.setInterval(2);
    QObject::connect(&tick_, &QTimer::timeout, [this] { lap(); });
    clock_.start();
    tick_.start();
  }
  void lap() {
    // restart returns the time since the last start and starts counting again.
    worst_ = std::max(worst_, clock_.restart());
  }
  qint64 worstMs() {
    // A last lap counts the gap since the final tick, so a stall still running when the wait ends
    // is not missed.
    lap();
    return worst_;
  }

 private:
  QTimer tick_;
  QElapsedTimer clock_;
  qint64 worst_ = 0;
};

// A shop with photos: the text of its backup is a hundred megabytes, more
// than can be assembled and written in a frame.
void addLargePhotos(MotorStore& store) {
  const int64_t id = store.vehicles()[0].id;
  // 40 photos of 2500 × 1024 bytes each, 102,400,000 bytes in all; the letter and the index suffix
  // make every photo different.
  for (int i = 0; i < 40; ++i)
    store.addVehiclePhoto(id, std::string(2500 * 1024, static_cast<char>('A' + i % 26)) + std::to_string(i));
  // Flushed so the backups and exports read the photos from the store.
  ASSERT_TRUE(store.flush());
}

// Runs of a stall measurement, the best of which counts.
constexpr int kRuns = 5;

// The data member of a backup text: everything after its time stamp.
std::string dataOf(const std::string& backup) { return backup.substr(backup.find(",\"data\":")); }

TEST_F(BackupsTest, ExportingALargeShopNeverHoldsTheWindowAndWritesTheWholeBackup) {
  open();
  settle();
  addLargePhotos(app->store());
  const QString target = dir.filePath(QStringLiteral("exported.json"));
  platformDialogs().saveFile = [&](QWidget*, const QString&, const QString&) { return target; };

  // A stall the window's own work causes shows in every run; one the rest
  // of a busy machine causes does not: the best of a few runs is the figure.
  qint64 callMs = 0, worstMs = 0;
  // The target is removed each run so the file checked afterwards is the last run's.
  for (int run = 0; run < kRuns; ++run) {
    QFile::remove(target);
    StallMeter meter;
    QElapsedTimer call;
    call.start();
    // The call itself must return within 50 ms and show the saving message at once, with the
    // writing done later.
    shell->triggerOverflowAction(QStringLiteral("export"));
    callMs = call.elapsed();
    EXPECT_EQ(messageShown(), t("Saving the backup…"));
    // Up to 60 s for the hundred-megabyte file to be written.
    ASSERT_TRUE(QTest::qWaitFor([&] { return messageShown().startsWith(t("Backup saved")); }, 60000))
        << messageShown().toStdString();
    worstMs = meter.worstMs();
    if (callMs <= 50 && worstMs <= 50) break;
  }
  EXPECT_LE(callMs, 50);
  EXPECT_LE(worstMs, 50);

  QFile file(target);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray written = file.readAll();
  const std::string expected = app->store().exportBackup();
  // Equal sizes as well as equal data: only the time stamp may differ, and it keeps its length.
  ASSERT_EQ(static_cast<size_t>(written.size()), expected.size());
  EXPECT_TRUE(dataOf(written.toStdString()) == dataOf(expected));
  EXPECT_TRUE(written.startsWith("{\"app\":\"motors\",\"format\":1,\"exported_at\":"));
}

TEST_F(BackupsTest, AnExportThatCannotBeWrittenSaysSoAndLeavesNoFile) {
  open();
  // The folder does not exist, so the write must fail.
  const QString target = dir.filePath(QStringLiteral("no-such-folder/exported.json"));
  platformDialogs().saveFile = [&](QWidget*, const QString&, const QString&) { return target; };
  shell->triggerOverflowAction(QStringLiteral("export"));
  EXPECT_TRUE(QTest::qWaitFor([&] { return messageShown().startsWith(t("Could not save the backup")); }, 10000))
      << messageShown().toStdString();
  // A failed export must not leave a partial file behind.
  EXPECT_FALSE(QFile::exists(target));
}

TEST_F(BackupsTest, TheDailyBackupOfALargeShopIsWrittenOffTheWindowsThread) {
  open();
  settle();
  addLargePhotos(app->store());
  QString writtenPath;
  // The written signal carries the path of the new backup, which ends the wait below.
  QObject::connect(backups(), &AutoBackups::written, [&](const QString& path) { writtenPath = path; });

  qint64 callMs = 0, worstMs = 0;
  for (int run = 0; run < kRuns; ++run) {
    // Removing every backup makes the daily one due again in each run.
    for (const auto& e : rolling::list(folder())) QFile::remove(QString::fromStdString(e.path));
    writtenPath.clear();
    StallMeter meter;
    QElapsedTimer call;
    call.start();
    // The daily backup must be started without blocking the window for more than 50 ms.
    backups()->dailyIfDue();
    callMs = call.elapsed();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !writtenPath.isEmpty(); }, 60000));
    worstMs = meter.worstMs();
    if (callMs <= 50 && worstMs <= 50) break;
  }
  EXPECT_LE(callMs, 50);
  EXPECT_LE(worstMs, 50);

  QFile file(writtenPath);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  // The daily backup must hold the same data as a fresh export of the store.
  EXPECT_TRUE(dataOf(file.readAll().toStdString()) == dataOf(app->store().exportBackup()));
}

}  // namespace
}  // namespace motors
