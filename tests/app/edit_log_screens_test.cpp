// The edit log on screen: a record's history from its card's menu, the whole
// shop's log with its filters, paging and CSV export, and the lasting warning
// when the log was altered.
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include "app/i18n/i18n.h"
#include "app/platform/dialogs.h"
#include "app/screens/edit_log_view.h"
#include "app/shell/home_shell.h"
#include "app/shell/motors_app.h"
#include "core/log/edit_log.h"
#include "core/platform/files.h"
#include "core/prefs/file_preferences.h"
#include "core/prefs/memory_preferences.h"
#include "core/store/motor_store.h"
#include "vehicles_tab_fixture.h"

namespace motors {
namespace {

// Drives the edit log screens through their widgets. RecordHistoryTest adds an EditLog in a
// temporary folder to the vehicles tab fixture's store, opens a vehicle's history sheet from its
// card menu and reads the rows of its list. ShopLogTest builds a whole HomeShell on a file-backed
// MotorsApp, opens the shop log page through the overflow entry, and checks its filters, paged
// loading and CSV export, with the save dialog swapped through platformDialogs. It also alters one
// byte of a log file between two sessions and expects the check that runs after loading to show a
// warning bar that stays up.
QStringList rowsOf(QListView* list) {
  QStringList out;
  // Reads column 0 of each row through the model's display role, so the text is what the list
  // draws.
  for (int i = 0; i < list->model()->rowCount(); ++i) out << list->model()->index(i, 0).data().toString();
  return out;
}

// The log is attached only after the base setup, so it records only changes made from this point
// on.
class RecordHistoryTest : public VehiclesTabTest {
 protected:
  void SetUp() override {
    VehiclesTabTest::SetUp();
    ASSERT_TRUE(logDir.isValid());
    log = std::make_shared<EditLog>(logDir.path().toStdString(), "counter-pc");
    ASSERT_TRUE(log->open());
    store().attachEditLog(log);
  }
  // Declared before log, so the fixture's reference to the log is dropped before the folder is
  // deleted.
  QTemporaryDir logDir;
  std::shared_ptr<EditLog> log;
};

TEST_F(RecordHistoryTest, HistoryOnACardShowsThatRecordsChangesOnly) {
  const Vehicle first = store().vehicles()[0];
  const Vehicle second = store().vehicles()[1];
  Vehicle v = first;
  v.askPrice = 123456;
  store().saveVehicle(v);
  // A second vehicle is changed too, so the first vehicle's history must leave out this colour
  // change.
  Vehicle w = second;
  w.color = "Green";
  store().saveVehicle(w);
  openVehicles();
  pick(first.id, "history");
  FormSheet* sheet = nullptr;
  // The last visible sheet named recordLog is taken, in case earlier sheets still exist.
  for (FormSheet* s : screen->window()->findChildren<FormSheet*>())
    if (s->isVisible() && s->objectName() == QLatin1String("recordLog")) sheet = s;
  ASSERT_NE(sheet, nullptr);
  auto* list = sheet->findChild<QListView*>(QStringLiteral("recordLog.list"));
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->accessibleName(), t("History"));
  const QStringList rows = rowsOf(list);
  // Exactly one row is expected, the single save of the first vehicle; on failure the rows are
  // printed with separators.
  ASSERT_EQ(rows.size(), 1) << rows.join("\n|\n").toStdString();
  EXPECT_TRUE(rows[0].contains(t("Changed"))) << rows[0].toStdString();
  EXPECT_TRUE(rows[0].contains(QStringLiteral("ask_price: "))) << rows[0].toStdString();
  EXPECT_TRUE(rows[0].contains(QStringLiteral("123456"))) << rows[0].toStdString();
  EXPECT_FALSE(rows[0].contains(QStringLiteral("Green")));
  // The sheet is closed and events pumped so the next search finds only the new sheet as visible.
  sheet->close();
  pump();

  // A vehicle never changed since the log began has nothing to show.
  pick(store().vehicles()[2].id, "history");
  FormSheet* empty = nullptr;
  for (FormSheet* s : screen->window()->findChildren<FormSheet*>())
    if (s->isVisible() && s->objectName() == QLatin1String("recordLog")) empty = s;
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(rowsOf(empty->findChild<QListView*>(QStringLiteral("recordLog.list"))).size(), 0);
  // An empty list is replaced by the recordLog.empty label.
  EXPECT_TRUE(empty->findChild<QLabel*>(QStringLiteral("recordLog.empty"))->isVisible());
}

// The shell on a store kept in files, so the app keeps its own edit log.
class ShopLogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The dialogs are saved so TearDown can undo any save dialog a test swaps in.
    saved_ = platformDialogs();
    ASSERT_TRUE(dir.isValid());
    initI18n(&langPrefs);
  }
  void TearDown() override {
    // close flushes the store before the shell and app are destroyed.
    close();
    platformDialogs() = saved_;
  }
  // The store lives inside the temporary folder, so each open reuses the same files.
  std::string storeDir() const { return dir.filePath(QStringLiteral("store")).toStdString(); }
  void open() {
    // Any earlier session is closed first, so a second open starts a fresh app on the same files,
    // as the altered-log test needs.
    close();
    prefs = std::make_shared<FilePreferences>(storeDir());
    ASSERT_TRUE(prefs->open());
    app = std::make_unique<MotorsApp>(prefs);
    app->startNow();
    shell = std::make_unique<HomeShell>(*app);
    shell->resize(1000, 700);
    shell->show();
    QApplication::processEvents();
  }
  void close() {
    if (app) app->store().flush();
    // The shell goes first, then the app it was built on, then the preferences the app was given.
    shell.reset();
    app.reset();
    prefs.reset();
  }
  // Waits for the chain check that runs after loading.
  void waitForCheck() {
    // Polls every 10 ms for up to 500 rounds, about five seconds, letting events run meanwhile.
    for (int i = 0; i < 500 && !app->editLogCheckDone(); ++i) QTest::qWait(10);
    ASSERT_TRUE(app->editLogCheckDone());
    QApplication::processEvents();
  }
  EditLogPage* openLogPage() {
    QAction* entry = shell->findChild<QAction*>(QStringLiteral("overflow.editlog"));
    // Null when the overflow menu has no edit log entry, so the caller's ASSERT reports it.
    if (!entry) return nullptr;
    entry->trigger();
    QApplication::processEvents();
    return shell->findChild<EditLogPage*>();
  }

  MemoryPreferences langPrefs;
  QTemporaryDir dir;
  std::shared_ptr<FilePreferences> prefs;
  std::unique_ptr<MotorsApp> app;
  std::unique_ptr<HomeShell> shell;
  PlatformDialogs saved_;
};

TEST_F(ShopLogTest, ThePageFiltersPagesAndExportsTheLog) {
  open();
  MotorStore& s = app->store();
  // 150 profile saves plus one part give more entries than fit on one page.
  for (int i = 0; i < 150; ++i) s.saveProfile("Shop " + std::to_string(i));
  Part p;
  p.name = "Clutch plate";
  s.addPart(p);
  s.flush();

  EditLogPage* page = openLogPage();
  ASSERT_NE(page, nullptr);
  QListView* list = page->list();
  for (const char* name : {"editLog.from", "editLog.to", "editLog.kind", "editLog.device", "editLog.search",
                           "editLog.export", "editLog.list"}) {
    auto* w = page->findChild<QWidget*>(QLatin1String(name));
    ASSERT_NE(w, nullptr) << name;
    EXPECT_FALSE(w->accessibleName().isEmpty()) << name;
  }
  // Newest first, one page read.
  ASSERT_EQ(list->model()->rowCount(), 100);
  // The part was saved last, so it heads the newest-first list.
  EXPECT_TRUE(rowsOf(list)[0].contains(QStringLiteral("Clutch plate")));
  EXPECT_TRUE(rowsOf(list)[0].contains(t("Added")));
  // Scrolling to the end reads the next page.
  list->scrollToBottom();
  QApplication::processEvents();
  // The scroll bar is also pushed to its maximum after events run, so the end is reached once rows
  // are laid out.
  list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum());
  QApplication::processEvents();
  EXPECT_GT(list->model()->rowCount(), 100);

  // Typed text narrows the list; text found nowhere empties it.
  auto* search = page->findChild<QLineEdit*>(QStringLiteral("editLog.search"));
  search->setFocus();
  QTest::keyClicks(search, QStringLiteral("clutch"));
  // Only the part's entry mentions clutch; the match ignores case, since the name reads Clutch
  // plate.
  EXPECT_EQ(list->model()->rowCount(), 1);
  // keyClicks appends, so the filter becomes clutchzzz and matches nothing.
  QTest::keyClicks(search, QStringLiteral("zzz"));
  EXPECT_EQ(list->model()->rowCount(), 0);
  EXPECT_TRUE(page->findChild<QLabel*>(QStringLiteral("editLog.empty"))->isVisible());
  search->clear();

  // The kind filter: parts only.
  auto* kind = page->findChild<QComboBox*>(QStringLiteral("editLog.kind"));
  kind->setFocus();
  while (kind->currentData().toString() != QLatin1String("parts")) QTest::keyClick(kind, Qt::Key_Down);
  EXPECT_EQ(list->model()->rowCount(), 1);

  // The export writes what the filters let through.
  const QString csvPath = dir.filePath(QStringLiteral("log.csv"));
  // The save dialog returns a fixed path without showing a window, so export writes straight to
  // it.
  platformDialogs().saveFile = [&](QWidget*, const QString&, const QString&) { return csvPath; };
  QTest::mouseClick(page->findChild<QPushButton*>(QStringLiteral("editLog.export")), Qt::LeftButton);
  const std::string csv = platform::readWholeFile(csvPath.toStdString()).value_or("");
  // rfind at position 0 tests that the file starts with the header row, ended by CRLF.
  EXPECT_EQ(csv.rfind("time,device,change,by,kind,id,uid,field,old,new\r\n", 0), 0u) << csv;
  // An added part leaves the by column empty, hence nothing between add and parts.
  EXPECT_NE(csv.find(",add,,parts,"), std::string::npos) << csv;
  EXPECT_EQ(csv.find(",profile,"), std::string::npos) << "filtered out";
}

TEST_F(ShopLogTest, AnAlteredLogIsReportedInALastingBar) {
  open();
  // Two saves of one profile; the first name followed by a closing quote is the text altered
  // below.
  app->store().saveProfile("Ravi Motors");
  app->store().saveProfile("Ravi Motors & Sons");
  waitForCheck();
  auto* warning = shell->findChild<QLabel*>(QStringLiteral("shell.logWarning"));
  ASSERT_NE(warning, nullptr);
  EXPECT_FALSE(warning->isVisible()) << "an intact log";
  close();

  // The app is closed first, so the store is flushed and the log file is not being written while
  // it is edited.
  const std::string folder = editLogFolder(storeDir());
  const std::string file = folder + "/" + EditLog::filesIn(folder).at(0);
  std::string text = platform::readWholeFile(file).value();
  const size_t at = text.find("Ravi Motors\"");
  ASSERT_NE(at, std::string::npos);
  // Replacing the first letter of the first profile name alters the entry without changing the
  // file's length.
  text[at] = 'K';  // one byte
  ASSERT_TRUE(platform::replaceDurably(file, file + ".tmp", {text}));

  open();
  waitForCheck();
  warning = shell->findChild<QLabel*>(QStringLiteral("shell.logWarning"));
  ASSERT_NE(warning, nullptr);
  EXPECT_TRUE(warning->isVisible());
  EXPECT_TRUE(warning->text().contains(QStringLiteral(":1"))) << warning->text().toStdString();
  // It outlasts the app's passing messages.
  app->store().saveProfile("Later");
  // The later save shows a passing message; 50 ms on, the warning bar must still be visible.
  QTest::qWait(50);
  EXPECT_TRUE(warning->isVisible());
}

}  // namespace
}  // namespace motors
