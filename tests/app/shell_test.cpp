/*
 * Tests the home shell built on a MotorsApp over in-memory preferences: tabs and their wide and
 * narrow layouts, the app bar title and logo, the overflow menu, clearing and resetting, backup
 * export and restore, write failures and the close check, language and theme that persist across
 * starts, screen reader roles and keyboard navigation. Platform dialogs are replaced by lambdas
 * that give the answers; SetUp saves the real ones and TearDown puts them back and returns to
 * English. open() rebuilds the app and shell on the same preferences, which stands for the next
 * start of the app. Exports finish on a worker thread, so waitForExport drains the pool and then
 * the event queue.
 */
#include "app/shell/home_shell.h"

#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QFile>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>
#include <QToolButton>

#include <gtest/gtest.h>

#include <QPushButton>

#include "app/i18n/i18n.h"
#include "app/main_window.h"
#include "app/platform/dialogs.h"
#include "app/shell/motors_app.h"
#include "app/shell/save_failure.h"
#include "app/shell/shell_pieces.h"
#include "app/theme/hud_theme.h"
#include "app/widgets/form_sheet.h"
#include "app/widgets/message_bar.h"
#include "core/prefs/memory_preferences.h"
#include "core/store/motor_store.h"

namespace motors {
namespace {

// An exported backup is written on a worker thread; its report comes back
// to this one.
void waitForExport() {
  // Blocks until the worker that writes the file has finished.
  QThreadPool::globalInstance()->waitForDone();
  // The report is delivered as an event to this thread, so without this the bar would still show
  // the in-progress text.
  QApplication::processEvents();
}

// A shell on an in-memory store holding the demo shop, with the platform
// dialogs answered by the test.
class ShellTest : public ::testing::Test {
 protected:
  // Languages are set up from the preferences before open, so the shell is built in the stored
  // language.
  void SetUp() override {
    saved_ = platformDialogs();
    prefs = std::make_shared<MemoryPreferences>();
    initI18n(prefs.get());
    open();
  }
  // The shell is released before the app it was built on, then the real dialogs and English come
  // back for the next test.
  void TearDown() override {
    shell.reset();
    app.reset();
    platformDialogs() = saved_;
    setLang(QStringLiteral("en"));
  }
  // Keeps prefs, so whatever the previous app saved is what the new one loads; 1000 pixels is wide
  // enough for the rail layout.
  void open() {
    shell.reset();
    // startNow is used here so the shell is built on a started app; the last test covers start()
    // and the progress shown while it loads.
    app = std::make_unique<MotorsApp>(prefs);
    app->startNow();
    shell = std::make_unique<HomeShell>(*app);
    shell->resize(1000, 700);
    shell->show();
    QApplication::processEvents();
  }
  ShellAppBar* bar() const { return shell->findChild<ShellAppBar*>(); }
  // Empty text when no message bar is showing.
  QString messageShown() const {
    MessageBar* bar = MessageBar::current(shell.get());
    return bar ? bar->text() : QString();
  }

  std::shared_ptr<MemoryPreferences> prefs;
  std::unique_ptr<MotorsApp> app;
  std::unique_ptr<HomeShell> shell;
  // The dialogs in force before the test, restored in TearDown.
  PlatformDialogs saved_;
};

TEST_F(ShellTest, TheNineTabsInOrder) {
  const QStringList expected{QStringLiteral("Dashboard"), QStringLiteral("Vehicles"),     QStringLiteral("Sales"),
                             QStringLiteral("Service"),   QStringLiteral("Parts"),        QStringLiteral("Vendors"),
                             QStringLiteral("Purchase"),  QStringLiteral("Appointments"), QStringLiteral("Books")};
  QStringList labels;
  // Later tests rely on these indices, such as 3 for Service and 8 for Books.
  for (int i = 0; i < shell->tabCount(); ++i) labels << shell->tabLabel(i);
  EXPECT_EQ(labels, expected);
}

TEST_F(ShellTest, WideFromEightHundredPixelsNarrowBelow) {
  struct Case {
    int width;
    bool wide;
  };
  // The switch is at 800: 800 is wide, 799 is narrow.
  for (Case c : {Case{800, true}, Case{799, false}, Case{1280, true}, Case{360, false}}) {
    shell->resize(c.width, 700);
    QApplication::processEvents();
    SCOPED_TRACE(c.width);
    auto* rail = shell->findChild<QWidget*>(QStringLiteral("shell.rail"));
    auto* menuButton = shell->findChild<QWidget*>(QStringLiteral("shell.menuButton"));
    ASSERT_TRUE(rail && menuButton);
    EXPECT_EQ(rail->isVisible(), c.wide);
    EXPECT_EQ(menuButton->isVisible(), !c.wide);
    // The wide title names the selected tab.
    EXPECT_EQ(bar()->title().contains(QStringLiteral(" · ")), c.wide);
  }
}

TEST_F(ShellTest, TitleFollowsShopNameAndLogo) {
  // Narrow, so the title is only the shop name, without " · " and the tab.
  shell->resize(799, 700);
  QApplication::processEvents();
  EXPECT_EQ(bar()->title(), QStringLiteral("Varlo Motors"));
  EXPECT_FALSE(bar()->hasLogo());

  // A 1×1 PNG as the logo: it replaces the garage icon in the bar and the side menu.
  const char* png =
      "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==";
  // Empties the shop name and sets a logo; the bar then falls back to the Vehicles label as its
  // title.
  app->store().saveProfile("", std::nullopt, std::nullopt, std::nullopt, std::string(png));
  QApplication::processEvents();
  EXPECT_EQ(bar()->title(), QStringLiteral("Vehicles"));
  EXPECT_TRUE(bar()->hasLogo());
  auto* menu = shell->findChild<SideMenu*>();
  ASSERT_TRUE(menu);
  EXPECT_EQ(menu->headerTitle(), QStringLiteral("Vehicles"));
  EXPECT_TRUE(menu->headerHasLogo());

  // A logo that does not decode falls back to the icon instead of a blank.
  app->store().saveProfile("X", std::nullopt, std::nullopt, std::nullopt, std::string("not an image"));
  QApplication::processEvents();
  EXPECT_FALSE(bar()->hasLogo());
}

TEST_F(ShellTest, SideMenuOpensOnNarrowWindowsAndClosesOnChoice) {
  shell->resize(600, 700);
  QApplication::processEvents();
  // The menu button is only visible in the narrow layout.
  QTest::mouseClick(shell->findChild<QWidget*>(QStringLiteral("shell.menuButton")), Qt::LeftButton);
  EXPECT_TRUE(shell->sideMenuOpen());
  auto* menu = shell->findChild<SideMenu*>();
  ASSERT_TRUE(menu);
  // Entry 8 is the Books tab; choosing it closes the menu.
  QTest::mouseClick(menu->entry(8), Qt::LeftButton);
  EXPECT_FALSE(shell->sideMenuOpen());
  EXPECT_EQ(shell->currentTab(), 8);
  EXPECT_EQ(shell->tabLabel(shell->currentTab()), QStringLiteral("Books"));
}

TEST_F(ShellTest, TheWholeOverflowMenuInOrder) {
  // "" stands for the separator between the backups and the actions that
  // replace the shop's data.
  const QStringList expected{QStringLiteral("link"),    QStringLiteral("care"),     QStringLiteral("enquiries"),
                             QStringLiteral("calendar"), QStringLiteral("custody"), QStringLiteral("trips"),
                             QStringLiteral("owed"),    QStringLiteral("guide"),   QStringLiteral("gst"),
                             QStringLiteral("shop"),    QStringLiteral("export"),   QStringLiteral("restore"),
                             QStringLiteral("backups"), QStringLiteral("csv"),      QStringLiteral("editlog"),
                             QString(),
                             QStringLiteral("reset"),   QStringLiteral("clear"),    QStringLiteral("about")};
  QStringList shown;
  // Action object names are "prefix.id", so section 1 gives the id; separators are shown as empty
  // text.
  for (QAction* a : shell->overflowMenu()->actions())
    shown << (a->isSeparator() ? QString() : a->objectName().section(QLatin1Char('.'), 1));
  EXPECT_EQ(shown, expected);
  QStringList ids = expected;
  ids.removeAll(QString());
  // The ids list is the same order without the separator.
  EXPECT_EQ(shell->overflowActionIds(), ids);
}

TEST_F(ShellTest, ClearAllEmptiesAndTheNextStartStaysEmpty) {
  // Clearing removes the demo vehicles; the title then falls back to the Vehicles label.
  shell->triggerOverflowAction(QStringLiteral("clear"));
  EXPECT_TRUE(app->store().vehicles().empty());
  EXPECT_EQ(bar()->title().section(QStringLiteral(" · "), 0, 0), QStringLiteral("Vehicles"));
  // Flushed so the emptied store is in prefs before open builds the next app.
  app->store().flush();
  open();
  EXPECT_TRUE(app->store().vehicles().empty());
  // The next start stays empty instead of bringing the demo shop back.
  EXPECT_TRUE(app->store().shopName().empty());
  shell->triggerOverflowAction(QStringLiteral("reset"));
  // Reset brings back the demo shop with its five vehicles.
  EXPECT_EQ(app->store().vehicles().size(), 5u);
}

TEST_F(ShellTest, RestoreRefusesABadFileAndKeepsTheStore) {
  QTemporaryDir dir;
  struct Case {
    const char* name;
    QByteArray content;
  };
  // Not JSON, another app's backup, no data, data of the wrong shape and invalid UTF-8 must each
  // be refused the same way.
  const Case cases[] = {
      {"not json", "hello"},
      {"other app", R"({"app":"books","data":{}})"},
      {"no data", R"({"app":"motors"})"},
      {"damaged", R"({"app":"motors","data":{"vehicles":{}}})"},
      {"not utf-8", QByteArray("{\"app\":\"motors\",\"data\":{\"profile\":{\"shopName\":\"\xff\"}}}")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString path = dir.filePath(QString::fromLatin1(c.name) + QStringLiteral(".json"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(c.content);
    f.close();
    // The file is chosen and the question answered yes, so any refusal comes from checking the
    // file itself.
    platformDialogs().openFile = [path](QWidget*, const QString&, const QString&) { return path; };
    platformDialogs().confirm = [](QWidget*, const QString&, const QString&, const QString&, const QString&) {
      return true;
    };
    // A JSON snapshot of the store, compared after the refusal.
    const std::string before = app->store().toJson();
    shell->triggerOverflowAction(QStringLiteral("restore"));
    EXPECT_EQ(messageShown(), QStringLiteral("This is not a valid backup file for this app."));
    EXPECT_EQ(app->store().toJson(), before);
  }
}

TEST_F(ShellTest, ExportThenRestoreGivesTheSameShop) {
  QTemporaryDir dir;
  // The user saves in another folder under a name of their own.
  ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("usb stick")));
  const QString path = dir.filePath(QStringLiteral("usb stick/sharma shop.json"));
  QString proposed;
  // Records the file name the shell proposes and answers with the chosen path.
  platformDialogs().saveFile = [&](QWidget*, const QString&, const QString& name) {
    proposed = name;
    return path;
  };
  shell->triggerOverflowAction(QStringLiteral("export"));
  // Shown at once, while the worker is still writing.
  EXPECT_EQ(messageShown(), QStringLiteral("Saving the backup…"));
  waitForExport();
  EXPECT_TRUE(proposed.startsWith(QStringLiteral("motors-backup-")) && proposed.endsWith(QStringLiteral(".json")));
  // The report shows the path in the platform's native separators.
  EXPECT_EQ(messageShown(), QStringLiteral("Backup saved: ") + QDir::toNativeSeparators(path));
  EXPECT_TRUE(QFile::exists(path));
  const std::string exported = app->store().toJson();

  app->store().clearAll();
  int asked = 0;
  platformDialogs().openFile = [path](QWidget*, const QString&, const QString&) { return path; };
  // Declining the confirmation changes nothing and says nothing.
  platformDialogs().confirm = [&](QWidget*, const QString&, const QString&, const QString&, const QString&) {
    ++asked;
    return false;
  };
  // Closes the export report so no earlier message is still showing when the declined restore
  // runs.
  MessageBar* before = MessageBar::current(shell.get());
  if (before) before->close();
  shell->triggerOverflowAction(QStringLiteral("restore"));
  EXPECT_EQ(asked, 1);
  EXPECT_TRUE(app->store().vehicles().empty());

  platformDialogs().confirm = [](QWidget*, const QString&, const QString&, const QString&, const QString&) {
    return true;
  };
  shell->triggerOverflowAction(QStringLiteral("restore"));
  EXPECT_EQ(messageShown(), QStringLiteral("Backup restored"));
  // The restored store matches the exported one as JSON.
  EXPECT_EQ(app->store().toJson(), exported);
}

TEST_F(ShellTest, CancelledFileChoiceChangesNothing) {
  // An empty path stands for a cancelled file choice, so the confirmation is never asked.
  platformDialogs().openFile = [](QWidget*, const QString&, const QString&) { return QString(); };
  int asked = 0;
  platformDialogs().confirm = [&](QWidget*, const QString&, const QString&, const QString&, const QString&) {
    ++asked;
    return true;
  };
  const std::string before = app->store().toJson();
  shell->triggerOverflowAction(QStringLiteral("restore"));
  EXPECT_EQ(asked, 0);
  EXPECT_EQ(app->store().toJson(), before);
}

TEST_F(ShellTest, LanguageChoiceIsSavedAndTheShellRebuilds) {
  setLang(QStringLiteral("hi"));
  // The rebuild deletes the old widgets later; sending the deferred deletes first leaves findChild
  // only the new shell's widgets.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(prefs->getString("app_lang").value_or(""), "hi");
  auto* lang = shell->findChild<QToolButton*>(QStringLiteral("shell.langButton"));
  ASSERT_TRUE(lang);
  // The rebuilt language button shows the short label of the chosen language.
  EXPECT_EQ(lang->text(), langShortLabel(QStringLiteral("hi")));
}

TEST_F(ShellTest, ThemeToggleFlipsTheMode) {
  // Dark is the default mode at a first start.
  EXPECT_EQ(app->themeMode(), Brightness::Dark);
  QTest::mouseClick(shell->findChild<QWidget*>(QStringLiteral("shell.themeButton")), Qt::LeftButton);
  EXPECT_EQ(app->themeMode(), Brightness::Light);
  QTest::mouseClick(shell->findChild<QWidget*>(QStringLiteral("shell.themeButton")), Qt::LeftButton);
  EXPECT_EQ(app->themeMode(), Brightness::Dark);
}

TEST_F(ShellTest, UnreadableStoredDataIsReportedOnceAndKept) {
  shell.reset();
  app.reset();
  // A vehicles list holding a number cannot be read as vehicles.
  prefs->setString(kStoreKey, "{\"vehicles\":[1]}");
  open();
  // Gives the start time to report the problem before the checks.
  QTest::qWait(20);
  EXPECT_TRUE(app->store().vehicles().empty());
  EXPECT_TRUE(messageShown().startsWith(QStringLiteral("The saved data could not be read")));
  // The unreadable text is copied under the problem key, so it survives.
  EXPECT_EQ(prefs->getString(app->store().problemKey()).value_or(""), "{\"vehicles\":[1]}");
}

TEST_F(ShellTest, UnreadableDataThatCannotBeKeptAsideIsToldAndNeverWrittenOver) {
  shell.reset();
  app.reset();
  const std::string unreadable = "{\"vehicles\":[1]}";
  prefs->setString(kStoreKey, unreadable);
  prefs->setFailWrites(true);  // the copy aside cannot be written
  open();
  // Waits up to five seconds for the report to appear.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !messageShown().isEmpty(); }, 5000));
  EXPECT_EQ(messageShown(), QStringLiteral("The saved data could not be read and could not be kept aside, so nothing "
                                           "is saved until the app is restarted."));
  // The disk comes back; a change in this session still leaves the only copy alone.
  prefs->setFailWrites(false);
  // Even with writes working again, this change must not replace the only copy of the unreadable
  // data.
  app->store().saveProfile("New name");
  app->store().flush();
  EXPECT_EQ(prefs->getString(kStoreKey), unreadable);
}

TEST_F(ShellTest, ARestoreThatCannotBeWrittenSaysTheStorageIsFull) {
  QTemporaryDir dir;
  // Exports first, so there is a valid backup to restore from.
  const QString path = dir.filePath(QStringLiteral("shop.json"));
  platformDialogs().saveFile = [path](QWidget*, const QString&, const QString&) { return path; };
  shell->triggerOverflowAction(QStringLiteral("export"));
  waitForExport();
  ASSERT_TRUE(QFile::exists(path));
  const std::string exported = app->store().toJson();
  app->store().clearAll();
  // The emptied store is written before writes start failing.
  app->store().flush();

  // From here the restored data cannot be written to prefs.
  prefs->setFailWrites(true);
  platformDialogs().openFile = [path](QWidget*, const QString&, const QString&) { return path; };
  platformDialogs().confirm = [](QWidget*, const QString&, const QString&, const QString&, const QString&) {
    return true;
  };
  shell->triggerOverflowAction(QStringLiteral("restore"));
  EXPECT_EQ(messageShown(), QStringLiteral("Restored, but this device's storage is full — the data will not be kept "
                                           "after closing the app. Free some space (or delete photos) and restore "
                                           "again."));
  // The restored shop is there for this session.
  EXPECT_EQ(app->store().toJson(), exported);
}

TEST_F(ShellTest, AFailedWriteShowsALastingBarUntilAWriteSucceeds) {
  // Connects the shell to the app's write failures, so a failed save shows the lasting bar.
  watchSaveFailures(*app, shell.get());
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("rescue.json"));
  platformDialogs().saveFile = [path](QWidget*, const QString&, const QString&) { return path; };
  const QString failed = QStringLiteral(
      "Could not save your changes — the disk may be full. Your work is kept in memory; free some space or export a "
      "backup.");

  // Every write fails; the flush forces the save, so the failure shows now.
  prefs->setFailWrites(true);
  app->store().saveProfile("Varlo Motors East");
  app->store().flush();
  ASSERT_TRUE(QTest::qWaitFor([&] { return messageShown() == failed; }, 5000));
  MessageBar* bar = MessageBar::current(shell.get());
  EXPECT_TRUE(bar->isLasting());
  ASSERT_TRUE(bar->actionButton() && bar->actionButton()->isVisible());
  EXPECT_EQ(bar->actionButton()->text(), QStringLiteral("Export backup"));
  EXPECT_TRUE(app->lastWriteFailed());

  // Another message takes the bar's place; the next failed write brings it back.
  showMessage(shell.get(), QStringLiteral("Saved"));
  app->store().saveProfile("Varlo Motors West");
  app->store().flush();
  ASSERT_TRUE(QTest::qWaitFor([&] { return messageShown() == failed; }, 5000));

  // Its action saves the work kept in memory to a file of the user's choice.
  QTest::mouseClick(MessageBar::current(shell.get())->actionButton(), Qt::LeftButton);
  waitForExport();
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_TRUE(file.readAll().contains("Varlo Motors West"));

  EXPECT_TRUE(messageShown().startsWith(QStringLiteral("Backup saved")));
  app->store().saveProfile("Varlo Motors North");
  app->store().flush();
  // Writes still fail, so the failure bar comes back after the backup report.
  ASSERT_TRUE(QTest::qWaitFor([&] { return messageShown() == failed; }, 5000));

  // The disk has room again: the next write takes the bar away.
  prefs->setFailWrites(false);
  app->store().saveProfile("Varlo Motors South");
  app->store().flush();
  // A successful write removes the bar and clears the failure flag.
  EXPECT_TRUE(QTest::qWaitFor([&] { return MessageBar::current(shell.get()) == nullptr; }, 5000));
  EXPECT_FALSE(app->lastWriteFailed());
}

TEST_F(ShellTest, ClosingAfterAFailedWriteAsksFirst) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("rescue.json"));
  // Succeeding writes close at once; after a failure the question comes, and only "Save a backup"
  // keeps the window open and writes the backup file.
  struct Case {
    const char* name;
    bool writesFail;
    bool closeAnyway;   // the answer given when asked
    bool asked;         // whether the question comes
    bool closes;        // whether the window closes
    bool backupSaved;   // whether a backup file is asked for
  } cases[] = {
      {"writes that succeed close at once", false, false, false, true, false},
      {"close anyway", true, true, true, true, false},
      {"save a backup first", true, false, true, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QFile::remove(path);
    prefs->setFailWrites(c.writesFail);
    // A window with its own preferences, whose close is checked against the fixture's app.
    MainWindow window(std::make_unique<MemoryPreferences>());
    window.setCloseCheck([&] { return confirmCloseAfterWrites(*app, &window); });
    window.show();
    QStringList asked;
    // Records the two answer labels in the order no, yes; returning true means close anyway.
    platformDialogs().confirm = [&](QWidget*, const QString&, const QString&, const QString& no,
                                    const QString& yes) {
      asked << no << yes;
      return c.closeAnyway;
    };
    platformDialogs().saveFile = [path](QWidget*, const QString&, const QString&) { return path; };
    // The change is still being written when the window is asked to close.
    app->store().saveProfile(c.name);
    // close() reports whether the close went through.
    EXPECT_EQ(window.close(), c.closes);
    EXPECT_EQ(window.isVisible(), !c.closes);
    const QStringList question{QStringLiteral("Save a backup"), QStringLiteral("Close anyway")};
    EXPECT_EQ(asked, c.asked ? question : QStringList());
    // Lets any backup begun by the close finish before checking for the file.
    waitForExport();
    EXPECT_EQ(QFile::exists(path), c.backupSaved);
    // Removes the check, whose lambda refers to this window and case, before the window goes out
    // of scope.
    window.setCloseCheck({});
  }
  prefs->setFailWrites(false);
}

// What a screen reader finds on a tab of the rail or the side menu.
struct TabSeen {
  QAccessible::Role role = QAccessible::NoRole;
  bool selected = false;
  bool checkable = false;
};

TabSeen readerSees(QWidget* w) {
  // A widget with no accessible interface gives the default: NoRole, not selected, not checkable.
  QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(w);
  if (!iface) return {};
  const QAccessible::State s = iface->state();
  return {iface->role(), bool(s.selected), bool(s.checkable)};
}

// A reader activates a tab through its accessible action, never with the mouse.
bool readerActivates(QWidget* w, const QString& action) {
  // False when the widget offers no actions, so the caller's ASSERT fails instead of crashing.
  QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(w);
  if (!iface || !iface->actionInterface()) return false;
  iface->actionInterface()->doAction(action);
  // Lets the tab switch take effect before the caller checks it.
  QApplication::processEvents();
  return true;
}

TEST_F(ShellTest, AScreenReaderSeesTabsAndItsActionSwitchesTheScreen) {
  struct Case {
    int width;
    int tab;
    QString action;
  };
  // Both layouts, each with the press action and the toggle action.
  const Case cases[] = {
      {1000, 3, QAccessibleActionInterface::pressAction()},
      {1000, 5, QAccessibleActionInterface::toggleAction()},  // what readers sent to the old check boxes
      {600, 8, QAccessibleActionInterface::pressAction()},
      {600, 2, QAccessibleActionInterface::toggleAction()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width);
    SCOPED_TRACE(c.tab);
    shell->resize(c.width, 700);
    QApplication::processEvents();
    // Picks the rail or the side menu by the same threshold the shell uses.
    const bool wide = c.width >= HomeShell::kWideWidth;
    // The menu entries are only reached through the open side menu.
    if (!wide) shell->openSideMenu();
    auto item = [&](int i) -> QWidget* {
      return wide ? static_cast<QWidget*>(shell->findChild<NavRail*>()->button(i))
                  : static_cast<QWidget*>(shell->findChild<SideMenu*>()->entry(i));
    };
    // Whichever tab is selected when the case starts, which must change once the reader activates
    // another.
    const int before = shell->currentTab();
    // Tabs are shown as page tabs, never as check boxes.
    EXPECT_EQ(readerSees(item(c.tab)).role, QAccessible::PageTab);
    EXPECT_FALSE(readerSees(item(c.tab)).checkable);
    EXPECT_FALSE(readerSees(item(c.tab)).selected);
    EXPECT_TRUE(readerSees(item(before)).selected);

    ASSERT_TRUE(readerActivates(item(c.tab), c.action));
    EXPECT_EQ(shell->currentTab(), c.tab);
    // The window title ends with the label of the new tab.
    EXPECT_TRUE(shell->windowTitle().endsWith(shell->tabLabel(c.tab)));
    EXPECT_TRUE(readerSees(item(c.tab)).selected);
    EXPECT_FALSE(readerSees(item(before)).selected);
    // Activating the selected tab again keeps it selected.
    ASSERT_TRUE(readerActivates(item(c.tab), c.action));
    EXPECT_EQ(shell->currentTab(), c.tab);
    EXPECT_TRUE(readerSees(item(c.tab)).selected);
  }
}

// Counts the buttons that take Tab focus; exactly one must at any time.
TEST_F(ShellTest, TheRailIsOneTabStopWithArrowKeysInside) {
  QApplication::setActiveWindow(shell.get());
  auto* rail = shell->findChild<NavRail*>();
  ASSERT_TRUE(rail);
  auto tabStops = [&] {
    int n = 0;
    for (int i = 0; i < shell->tabCount(); ++i) n += (rail->button(i)->focusPolicy() & Qt::TabFocus) ? 1 : 0;
    return n;
  };
  // At the start the only stop is the first tab.
  EXPECT_EQ(tabStops(), 1);
  EXPECT_TRUE(rail->button(0)->focusPolicy() & Qt::TabFocus);

  // From button 0: Down 1, Down 2, Up 1, End 8, Home 0, Up wraps to 8, Down wraps to 0, Right 1.
  rail->button(0)->setFocus(Qt::TabFocusReason);
  struct Step {
    int key;
    int focused;
  };
  // Up from the first wraps to the last; the tab shown stays until one is picked.
  for (Step st : {Step{Qt::Key_Down, 1}, Step{Qt::Key_Down, 2}, Step{Qt::Key_Up, 1}, Step{Qt::Key_End, 8},
                  Step{Qt::Key_Home, 0}, Step{Qt::Key_Up, 8}, Step{Qt::Key_Down, 0}, Step{Qt::Key_Right, 1}}) {
    QTest::keyClick(QApplication::focusWidget(), static_cast<Qt::Key>(st.key));
    EXPECT_EQ(QApplication::focusWidget(), rail->button(st.focused)) << st.key;
    // Moving the focus never switches the tab shown.
    EXPECT_EQ(shell->currentTab(), 0);
    EXPECT_EQ(tabStops(), 1);
  }
  // From button 1, two Downs reach 3 and Return selects it; then Up reaches 2 and Space selects
  // it.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  EXPECT_EQ(shell->currentTab(), 3);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
  EXPECT_EQ(shell->currentTab(), 2);

  // Tab leaves the rail at once, and Shift+Tab comes back to the tab in focus.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  QWidget* after = QApplication::focusWidget();
  ASSERT_TRUE(after);
  EXPECT_FALSE(rail->isAncestorOf(after));
  QTest::keyClick(after, Qt::Key_Backtab);
  // Back on button 2, the last one focused, which now holds the rail's tab stop.
  EXPECT_EQ(QApplication::focusWidget(), rail->button(2));
}

TEST_F(ShellTest, EnterPressesTheFocusedButton) {
  QApplication::setActiveWindow(shell.get());
  auto* theme = shell->findChild<QToolButton*>(QStringLiteral("shell.themeButton"));
  ASSERT_TRUE(theme);
  theme->setFocus(Qt::TabFocusReason);
  // Return flips dark to light; keypad Enter flips it back.
  QTest::keyClick(theme, Qt::Key_Return);
  EXPECT_EQ(app->themeMode(), Brightness::Light);
  QTest::keyClick(theme, Qt::Key_Enter, Qt::KeypadModifier);
  EXPECT_EQ(app->themeMode(), Brightness::Dark);

  // In a sheet, Enter on one of its own buttons presses that button, not Save.
  int saves = 0, presses = 0;
  auto* extra = new QToolButton;
  extra->setObjectName(QStringLiteral("extra"));
  extra->setToolTip(QStringLiteral("Extra"));
  QObject::connect(extra, &QToolButton::clicked, [&] { ++presses; });
  // The sheet's content is the extra button; the save callback counts its calls and returns false.
  FormSheet* sheet = showFormSheet(
      shell.get(), [extra](FormSheet&) { return QList<QWidget*>{extra}; },
      [&](FormSheet&) {
        ++saves;
        return false;
      },
      QStringLiteral("Sheet"));
  QApplication::processEvents();
  extra->setFocus(Qt::TabFocusReason);
  // Enter presses the focused button only; Save is not called.
  QTest::keyClick(extra, Qt::Key_Return);
  EXPECT_EQ(presses, 1);
  EXPECT_EQ(saves, 0);
  sheet->saveButton()->setFocus(Qt::TabFocusReason);
  // Enter on Save calls the save callback once.
  QTest::keyClick(sheet->saveButton(), Qt::Key_Return);
  EXPECT_EQ(saves, 1);
  sheet->reject();
}

TEST_F(ShellTest, CtrlFGoesToTheSearchOfTheTabFromAnywhere) {
  QApplication::setActiveWindow(shell.get());
  auto* rail = shell->findChild<NavRail*>();
  auto* theme = shell->findChild<QToolButton*>(QStringLiteral("shell.themeButton"));
  ASSERT_TRUE(rail && theme);
  struct Case {
    int tab;
    const char* search;
  };
  // Each tab paired with the object name of its search field.
  for (Case c : {Case{1, "vehicles.search"}, Case{3, "service.search"}, Case{4, "parts.search"}}) {
    SCOPED_TRACE(c.search);
    QTest::mouseClick(rail->button(c.tab), Qt::LeftButton);
    QApplication::processEvents();
    auto* search = shell->currentPage()->findChild<QLineEdit*>(QLatin1String(c.search));
    ASSERT_TRUE(search);
    // From the rail, from the app bar, and with the focus nowhere at all.
    for (QWidget* from : {static_cast<QWidget*>(rail->button(c.tab)), static_cast<QWidget*>(theme),
                          static_cast<QWidget*>(nullptr)}) {
      if (from) {
        from->setFocus(Qt::TabFocusReason);
      } else if (QWidget* focus = QApplication::focusWidget()) {
        focus->clearFocus();
      }
      QTest::keyClick(from ? from : shell.get(), Qt::Key_F, Qt::ControlModifier);
      EXPECT_EQ(QApplication::focusWidget(), search);
    }
    // Typed text is selected, so the next search replaces it.
    QTest::keyClicks(search, QStringLiteral("zz"));
    theme->setFocus(Qt::TabFocusReason);
    QTest::keyClick(theme, Qt::Key_F, Qt::ControlModifier);
    // Ctrl+F again selects the typed text, so typing replaces it.
    EXPECT_EQ(search->selectedText(), QStringLiteral("zz"));
    search->clear();
  }

  // A sheet over the tab keeps the focus: the search behind it is out of reach.
  auto* field = new QLineEdit;
  field->setPlaceholderText(QStringLiteral("Field"));
  FormSheet* sheet = showFormSheet(
      shell.get(), [field](FormSheet&) { return QList<QWidget*>{field}; }, [](FormSheet&) { return true; },
      QStringLiteral("Sheet"));
  QApplication::processEvents();
  field->setFocus(Qt::TabFocusReason);
  QTest::keyClick(field, Qt::Key_F, Qt::ControlModifier);
  // The focus stays in the sheet.
  EXPECT_EQ(QApplication::focusWidget(), field);
  sheet->reject();

  // A tab without a search leaves Ctrl+F alone.
  QTest::mouseClick(rail->button(0), Qt::LeftButton);
  theme->setFocus(Qt::TabFocusReason);
  QTest::keyClick(theme, Qt::Key_F, Qt::ControlModifier);
  EXPECT_EQ(QApplication::focusWidget(), theme);
}

TEST_F(ShellTest, TheWindowTitleNamesTheShopAndTheScreenInTheLanguageChosen) {
  // The window title is the shop name, an em dash and the tab label.
  EXPECT_EQ(shell->windowTitle(), QString::fromUtf8("Varlo Motors — Dashboard"));
  QTest::mouseClick(shell->findChild<NavRail*>()->button(3), Qt::LeftButton);
  EXPECT_EQ(shell->windowTitle(), QString::fromUtf8("Varlo Motors — Service"));
  // Narrow windows too: the app bar leaves the tab out, the title does not.
  shell->resize(600, 700);
  QApplication::processEvents();
  EXPECT_EQ(shell->windowTitle(), QString::fromUtf8("Varlo Motors — Service"));

  // A page pushed from the overflow menu names itself in the title until it is popped.
  shell->triggerOverflowAction(QStringLiteral("guide"));
  EXPECT_EQ(shell->windowTitle(), QString::fromUtf8("Varlo Motors — Business guide"));
  shell->popPage();
  EXPECT_EQ(shell->windowTitle(), QString::fromUtf8("Varlo Motors — Service"));

  setLang(QStringLiteral("hi"));
  QApplication::processEvents();
  // The Hindi label must differ, or the check below would prove nothing.
  const QString service = t("Service");
  EXPECT_NE(service, QStringLiteral("Service"));
  EXPECT_EQ(shell->windowTitle(), QString::fromUtf8("Varlo Motors — ") + service);

  // With the shop name emptied, the translated Vehicles label takes its place in the title.
  app->store().saveProfile("", std::nullopt, std::nullopt, std::nullopt, std::nullopt);
  QApplication::processEvents();
  EXPECT_EQ(shell->windowTitle(), t("Vehicles") + QString::fromUtf8(" — ") + service);
}

TEST_F(ShellTest, TheThemeChosenComesBackAtTheNextStart) {
  struct Case {
    std::optional<std::string> stored;
    Brightness expected;
  };
  // An unknown stored word keeps the dark default instead of failing the start.
  for (const Case& c : {Case{std::nullopt, Brightness::Dark}, Case{"light", Brightness::Light},
                        Case{"dark", Brightness::Dark}, Case{"purple", Brightness::Dark}}) {
    // Each case sets or removes the stored theme word, then starts again.
    if (c.stored)
      prefs->setString("app_theme", *c.stored);
    else
      prefs->remove("app_theme");
    open();
    EXPECT_EQ(app->themeMode(), c.expected) << c.stored.value_or("<none>");
    // The theme in force matches the mode, not only the app's setting.
    EXPECT_EQ(currentHudTheme().brightness(), c.expected) << c.stored.value_or("<none>");
  }
  prefs->remove("app_theme");
  open();
  // A toggled mode is stored, and the next start brings it back.
  QTest::mouseClick(shell->findChild<QWidget*>(QStringLiteral("shell.themeButton")), Qt::LeftButton);
  ASSERT_EQ(app->themeMode(), Brightness::Light);
  open();
  EXPECT_EQ(app->themeMode(), Brightness::Light);
  QTest::mouseClick(shell->findChild<QWidget*>(QStringLiteral("shell.themeButton")), Qt::LeftButton);
  open();
  EXPECT_EQ(app->themeMode(), Brightness::Dark);
}

TEST_F(ShellTest, ProgressUntilTheStoreHasLoaded) {
  auto prefs2 = std::make_shared<MemoryPreferences>();
  // A second app that has not been started yet, so the store is still loading.
  MotorsApp app2(prefs2);
  HomeShell shell2(app2);
  shell2.resize(900, 600);
  shell2.show();
  auto* progress = shell2.findChild<QWidget*>(QStringLiteral("shell.progress"));
  ASSERT_TRUE(progress);
  // Until the store has loaded only the progress shows, and no app bar exists.
  EXPECT_TRUE(progress->isVisible());
  EXPECT_EQ(shell2.findChild<QWidget*>(QStringLiteral("shell.appBar")), nullptr);
  app2.start();
  // start() loads in the background, so the test waits until it reports loaded.
  ASSERT_TRUE(QTest::qWaitFor([&] { return app2.isLoaded(); }, 5000));
  QApplication::processEvents();
  EXPECT_FALSE(progress->isVisible());
  EXPECT_NE(shell2.findChild<QWidget*>(QStringLiteral("shell.appBar")), nullptr);
}

}  // namespace
}  // namespace motors
