#include "app/shell/home_shell.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include "app/i18n/i18n.h"
#include "app/platform/dialogs.h"
#include "app/shell/motors_app.h"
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
    EXPECT_EQ(bar()->title().contains(QStringLiteral(" · ")), c.wide && shell->tabCount() > 0);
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
  if (shell->tabCount() > 0) {
    auto* menu = shell->findChild<SideMenu*>();
    QTest::mouseClick(menu->entry(shell->tabCount() - 1), Qt::LeftButton);
    EXPECT_FALSE(shell->sideMenuOpen());
    EXPECT_EQ(shell->currentTab(), shell->tabCount() - 1);
  }
}

TEST_F(ShellTest, OverflowMenuEndsWithDataActionsInOrder) {
  QStringList ids = shell->overflowActionIds();
  const QStringList tail{QStringLiteral("export"), QStringLiteral("restore"), QStringLiteral("reset"),
                         QStringLiteral("clear"), QStringLiteral("about")};
  ASSERT_GE(ids.size(), tail.size());
  EXPECT_EQ(ids.mid(ids.size() - tail.size()), tail);
  // The screens that come before the data actions keep the menu's order.
  const QStringList order{QStringLiteral("link"), QStringLiteral("care"), QStringLiteral("enquiries"),
                          QStringLiteral("calendar"), QStringLiteral("custody"), QStringLiteral("guide"),
                          QStringLiteral("shop")};
  int last = -1;
  for (const QString& id : ids.mid(0, ids.size() - tail.size())) {
    int at = order.indexOf(id);
    ASSERT_GE(at, 0) << id.toStdString();
    EXPECT_GT(at, last);
    last = at;
  }
  // The separator sits between the backups and the reset.
  const QList<QAction*> actions = shell->overflowMenu()->actions();
  int restoreAt = -1;
  for (int i = 0; i < actions.size(); ++i)
    if (actions[i]->objectName() == QLatin1String("overflow.restore")) restoreAt = i;
  ASSERT_GE(restoreAt, 0);
  EXPECT_TRUE(actions.at(restoreAt + 1)->isSeparator());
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
