#include "app/shell/home_shell.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <QPushButton>

#include "app/i18n/i18n.h"
#include "app/main_window.h"
#include "app/platform/dialogs.h"
#include "app/shell/motors_app.h"
#include "app/shell/save_failure.h"
#include "app/shell/shell_pieces.h"
#include "app/widgets/message_bar.h"
#include "core/prefs/memory_preferences.h"
#include "core/store/motor_store.h"

namespace motors {
namespace {

// A shell on an in-memory store holding the demo shop, with the platform
// dialogs answered by the test.
class ShellTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = platformDialogs();
    prefs = std::make_shared<MemoryPreferences>();
    initI18n(prefs.get());
    open();
  }
  void TearDown() override {
    shell.reset();
    app.reset();
    platformDialogs() = saved_;
    setLang(QStringLiteral("en"));
  }
  void open() {
    shell.reset();
    app = std::make_unique<MotorsApp>(prefs);
    app->startNow();
    shell = std::make_unique<HomeShell>(*app);
    shell->resize(1000, 700);
    shell->show();
    QApplication::processEvents();
  }
  ShellAppBar* bar() const { return shell->findChild<ShellAppBar*>(); }
  QString messageShown() const {
    MessageBar* bar = MessageBar::current(shell.get());
    return bar ? bar->text() : QString();
  }

  std::shared_ptr<MemoryPreferences> prefs;
  std::unique_ptr<MotorsApp> app;
  std::unique_ptr<HomeShell> shell;
  PlatformDialogs saved_;
};

TEST_F(ShellTest, TheNineTabsInOrder) {
  const QStringList expected{QStringLiteral("Dashboard"), QStringLiteral("Vehicles"),     QStringLiteral("Sales"),
                             QStringLiteral("Service"),   QStringLiteral("Parts"),        QStringLiteral("Vendors"),
                             QStringLiteral("Purchase"),  QStringLiteral("Appointments"), QStringLiteral("Books")};
  QStringList labels;
  for (int i = 0; i < shell->tabCount(); ++i) labels << shell->tabLabel(i);
  EXPECT_EQ(labels, expected);
}

TEST_F(ShellTest, WideFromEightHundredPixelsNarrowBelow) {
  struct Case {
    int width;
    bool wide;
  };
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
  shell->resize(799, 700);
  QApplication::processEvents();
  EXPECT_EQ(bar()->title(), QStringLiteral("Varlo Motors"));
  EXPECT_FALSE(bar()->hasLogo());

  // A 1×1 PNG as the logo: it replaces the garage icon in the bar and the side menu.
  const char* png =
      "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==";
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
  QTest::mouseClick(shell->findChild<QWidget*>(QStringLiteral("shell.menuButton")), Qt::LeftButton);
  EXPECT_TRUE(shell->sideMenuOpen());
  auto* menu = shell->findChild<SideMenu*>();
  ASSERT_TRUE(menu);
  QTest::mouseClick(menu->entry(8), Qt::LeftButton);
  EXPECT_FALSE(shell->sideMenuOpen());
  EXPECT_EQ(shell->currentTab(), 8);
  EXPECT_EQ(shell->tabLabel(shell->currentTab()), QStringLiteral("Books"));
}

TEST_F(ShellTest, TheWholeOverflowMenuInOrder) {
  // "" stands for the separator between the backups and the actions that
  // replace the shop's data.
  const QStringList expected{QStringLiteral("link"),    QStringLiteral("care"),     QStringLiteral("enquiries"),
                             QStringLiteral("calendar"), QStringLiteral("custody"), QStringLiteral("guide"),
                             QStringLiteral("shop"),    QStringLiteral("export"),   QStringLiteral("restore"),
                             QStringLiteral("backups"), QStringLiteral("csv"),      QString(),
                             QStringLiteral("reset"),   QStringLiteral("clear"),    QStringLiteral("about")};
  QStringList shown;
  for (QAction* a : shell->overflowMenu()->actions())
    shown << (a->isSeparator() ? QString() : a->objectName().section(QLatin1Char('.'), 1));
  EXPECT_EQ(shown, expected);
  QStringList ids = expected;
  ids.removeAll(QString());
  EXPECT_EQ(shell->overflowActionIds(), ids);
}

TEST_F(ShellTest, ClearAllEmptiesAndTheNextStartStaysEmpty) {
  shell->triggerOverflowAction(QStringLiteral("clear"));
  EXPECT_TRUE(app->store().vehicles().empty());
  EXPECT_EQ(bar()->title().section(QStringLiteral(" · "), 0, 0), QStringLiteral("Vehicles"));
  app->store().flush();
  open();
  EXPECT_TRUE(app->store().vehicles().empty());
  EXPECT_TRUE(app->store().shopName().empty());
  shell->triggerOverflowAction(QStringLiteral("reset"));
  EXPECT_EQ(app->store().vehicles().size(), 5u);
}

TEST_F(ShellTest, RestoreRefusesABadFileAndKeepsTheStore) {
  QTemporaryDir dir;
  struct Case {
    const char* name;
    QByteArray content;
  };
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
    platformDialogs().openFile = [path](QWidget*, const QString&, const QString&) { return path; };
    platformDialogs().confirm = [](QWidget*, const QString&, const QString&, const QString&, const QString&) {
      return true;
    };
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
  platformDialogs().saveFile = [&](QWidget*, const QString&, const QString& name) {
    proposed = name;
    return path;
  };
  shell->triggerOverflowAction(QStringLiteral("export"));
  EXPECT_TRUE(proposed.startsWith(QStringLiteral("motors-backup-")) && proposed.endsWith(QStringLiteral(".json")));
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
  EXPECT_EQ(app->store().toJson(), exported);
}

TEST_F(ShellTest, CancelledFileChoiceChangesNothing) {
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
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(prefs->getString("app_lang").value_or(""), "hi");
  auto* lang = shell->findChild<QToolButton*>(QStringLiteral("shell.langButton"));
  ASSERT_TRUE(lang);
  EXPECT_EQ(lang->text(), langShortLabel(QStringLiteral("hi")));
}

TEST_F(ShellTest, ThemeToggleFlipsTheMode) {
  EXPECT_EQ(app->themeMode(), Brightness::Dark);
  QTest::mouseClick(shell->findChild<QWidget*>(QStringLiteral("shell.themeButton")), Qt::LeftButton);
  EXPECT_EQ(app->themeMode(), Brightness::Light);
  QTest::mouseClick(shell->findChild<QWidget*>(QStringLiteral("shell.themeButton")), Qt::LeftButton);
  EXPECT_EQ(app->themeMode(), Brightness::Dark);
}

TEST_F(ShellTest, UnreadableStoredDataIsReportedOnceAndKept) {
  shell.reset();
  app.reset();
  prefs->setString(kStoreKey, "{\"vehicles\":[1]}");
  open();
  QTest::qWait(20);
  EXPECT_TRUE(app->store().vehicles().empty());
  EXPECT_TRUE(messageShown().startsWith(QStringLiteral("The saved data could not be read")));
  EXPECT_EQ(prefs->getString(app->store().problemKey()).value_or(""), "{\"vehicles\":[1]}");
}

TEST_F(ShellTest, UnreadableDataThatCannotBeKeptAsideIsToldAndNeverWrittenOver) {
  shell.reset();
  app.reset();
  const std::string unreadable = "{\"vehicles\":[1]}";
  prefs->setString(kStoreKey, unreadable);
  prefs->setFailWrites(true);  // the copy aside cannot be written
  open();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !messageShown().isEmpty(); }, 5000));
  EXPECT_EQ(messageShown(), QStringLiteral("The saved data could not be read and could not be kept aside, so nothing "
                                           "is saved until the app is restarted."));
  // The disk comes back; a change in this session still leaves the only copy alone.
  prefs->setFailWrites(false);
  app->store().saveProfile("New name");
  app->store().flush();
  EXPECT_EQ(prefs->getString(kStoreKey), unreadable);
}

TEST_F(ShellTest, ARestoreThatCannotBeWrittenSaysTheStorageIsFull) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("shop.json"));
  platformDialogs().saveFile = [path](QWidget*, const QString&, const QString&) { return path; };
  shell->triggerOverflowAction(QStringLiteral("export"));
  ASSERT_TRUE(QFile::exists(path));
  const std::string exported = app->store().toJson();
  app->store().clearAll();
  app->store().flush();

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
  watchSaveFailures(*app, shell.get());
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("rescue.json"));
  platformDialogs().saveFile = [path](QWidget*, const QString&, const QString&) { return path; };
  const QString failed = QStringLiteral(
      "Could not save your changes — the disk may be full. Your work is kept in memory; free some space or export a "
      "backup.");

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
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_TRUE(file.readAll().contains("Varlo Motors West"));

  EXPECT_TRUE(messageShown().startsWith(QStringLiteral("Backup saved")));
  app->store().saveProfile("Varlo Motors North");
  app->store().flush();
  ASSERT_TRUE(QTest::qWaitFor([&] { return messageShown() == failed; }, 5000));

  // The disk has room again: the next write takes the bar away.
  prefs->setFailWrites(false);
  app->store().saveProfile("Varlo Motors South");
  app->store().flush();
  EXPECT_TRUE(QTest::qWaitFor([&] { return MessageBar::current(shell.get()) == nullptr; }, 5000));
  EXPECT_FALSE(app->lastWriteFailed());
}

TEST_F(ShellTest, ClosingAfterAFailedWriteAsksFirst) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("rescue.json"));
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
    MainWindow window(std::make_unique<MemoryPreferences>());
    window.setCloseCheck([&] { return confirmCloseAfterWrites(*app, &window); });
    window.show();
    QStringList asked;
    platformDialogs().confirm = [&](QWidget*, const QString&, const QString&, const QString& no,
                                    const QString& yes) {
      asked << no << yes;
      return c.closeAnyway;
    };
    platformDialogs().saveFile = [path](QWidget*, const QString&, const QString&) { return path; };
    // The change is still being written when the window is asked to close.
    app->store().saveProfile(c.name);
    EXPECT_EQ(window.close(), c.closes);
    EXPECT_EQ(window.isVisible(), !c.closes);
    const QStringList question{QStringLiteral("Save a backup"), QStringLiteral("Close anyway")};
    EXPECT_EQ(asked, c.asked ? question : QStringList());
    EXPECT_EQ(QFile::exists(path), c.backupSaved);
    window.setCloseCheck({});
  }
  prefs->setFailWrites(false);
}

TEST_F(ShellTest, ProgressUntilTheStoreHasLoaded) {
  auto prefs2 = std::make_shared<MemoryPreferences>();
  MotorsApp app2(prefs2);
  HomeShell shell2(app2);
  shell2.resize(900, 600);
  shell2.show();
  auto* progress = shell2.findChild<QWidget*>(QStringLiteral("shell.progress"));
  ASSERT_TRUE(progress);
  EXPECT_TRUE(progress->isVisible());
  EXPECT_EQ(shell2.findChild<QWidget*>(QStringLiteral("shell.appBar")), nullptr);
  app2.start();
  ASSERT_TRUE(QTest::qWaitFor([&] { return app2.isLoaded(); }, 5000));
  QApplication::processEvents();
  EXPECT_FALSE(progress->isVisible());
  EXPECT_NE(shell2.findChild<QWidget*>(QStringLiteral("shell.appBar")), nullptr);
}

}  // namespace
}  // namespace motors
