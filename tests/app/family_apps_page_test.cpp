// The family apps page and the app bar's help and apps buttons, with a stand-in
// family web host on 127.0.0.1 and a temporary folder for the shared profile.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QUrlQuery>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "app/family/apps_page.h"
#include "app/family/family_buttons.h"
#include "app/family/family_context.h"
#include "app/family/help_page.h"
#include "app/family/registry.h"
#include "app/family/self_update.h"
#include "app/family/shared_profile.h"
#include "app/i18n/i18n.h"
#include "app/platform/accessible_names.h"
#include "app/platform/url_launcher.h"
#include "app/widgets/message_bar.h"
#include "core/prefs/memory_preferences.h"

namespace motors {
namespace {

// Answers the registry path with a document; while held, keeps the requests
// waiting until release(). Every other path is 404.
class FamilyHost {
 public:
  // Tests the family apps page VeskAppsPage and the app bar's VeskAppsButton against FamilyHost, a
  // small HTTP server on localhost that serves the registry JSON and answers 404 on every other
  // path. FamilyPageTest points MOTORS_WEB_BASE at that server, places the shared profile file
  // under a temporary config folder through XDG_CONFIG_HOME and APPDATA, resets the registry and
  // the update count, and swaps the URL opener so links are recorded instead of launched. Each
  // test sets the registry body with appJson and registryOf before openPage, which waits until
  // loading and the first update check are over. hold and release let a test keep a check running.
  // TearDown puts back the opener, the environment and the shared state it changed.
  FamilyHost() {
    // Port 0 lets the system choose a free port; base() reads it back.
    EXPECT_TRUE(server_.listen(QHostAddress::LocalHost, 0));
    QObject::connect(&server_, &QTcpServer::newConnection, [this] {
      while (QTcpSocket* s = server_.nextPendingConnection()) {
        // Parenting each socket to the server ties its lifetime to the server's.
        s->setParent(&server_);
        // read() runs on every chunk, so one request may take several calls.
        QObject::connect(s, &QTcpSocket::readyRead, [this, s] { read(s); });
      }
    });
  }
  QString base() const { return QStringLiteral("http://127.0.0.1:%1").arg(server_.serverPort()); }
  void setRegistry(const QByteArray& body) { registry_ = body; }
  void hold() { held_ = true; }
  void release() {
    held_ = false;
    // The list is copied and emptied before answering, so the member is clear once release
    // returns.
    const auto waiting = waiting_;
    waiting_.clear();
    for (const auto& s : waiting)
      if (s) answer(s);
  }
  int registryRequests() const { return registryRequests_; }

 private:
  void read(QTcpSocket* s) {
    // Partial data is kept in a dynamic property on the socket until the blank line ending the
    // headers arrives.
    QByteArray buffer = s->property("buffer").toByteArray() + s->readAll();
    s->setProperty("buffer", buffer);
    if (buffer.indexOf("\r\n\r\n") < 0) return;
    const QByteArray path = buffer.left(buffer.indexOf('\n')).split(' ').value(1);
    s->setProperty("path", path);
    // Registry requests are counted on arrival, even while held, so a test can see a check has
    // started before it is answered.
    if (path.startsWith("/static/vesk-apps.json")) ++registryRequests_;
    if (held_) {
      waiting_ << QPointer<QTcpSocket>(s);
      return;
    }
    answer(s);
  }
  void answer(QTcpSocket* s) {
    const QByteArray path = s->property("path").toByteArray();
    // With no registry set, the registry path also gets 404, with an empty object as body.
    const bool registry = path.startsWith("/static/vesk-apps.json") && !registry_.isEmpty();
    const QByteArray body = registry ? registry_ : QByteArray("{}");
    // Content-Length and Connection: close tell the client where the body ends; disconnectFromHost
    // closes once the write is flushed.
    s->write("HTTP/1.1 " + QByteArray(registry ? "200 OK" : "404 Not Found") +
             "\r\nContent-Type: application/json\r\nContent-Length: " + QByteArray::number(body.size()) +
             "\r\nConnection: close\r\n\r\n" + body);
    s->disconnectFromHost();
  }

  QTcpServer server_;
  QByteArray registry_;
  bool held_ = false;
  // QPointer, so a socket deleted before release() reads as null and is skipped.
  QList<QPointer<QTcpSocket>> waiting_;
  int registryRequests_ = 0;
};

// One registry entry: name is the id upper-cased, so ledger shows as LEDGER, and about is About
// followed by the id.
QByteArray appJson(const QString& id, const QString& section, const QJsonObject& windows = {}) {
  QJsonObject app{{"id", id},   {"name", id.toUpper()}, {"emoji", "🧩"}, {"scheme", id},
                  {"package", "in.tolven." + id}, {"about", "About " + id}, {"section", section}};
  // The update block goes under the windows or linux key to match the build platform, so the app
  // under test finds its own block.
  if (!windows.isEmpty()) {
#ifdef _WIN32
    app.insert("windows", windows);
#else
    app.insert("linux", windows);
#endif
  }
  return QJsonDocument(app).toJson(QJsonDocument::Compact);
}

QByteArray registryOf(const QList<QByteArray>& apps) {
  QByteArray body = "{\"apps\":[";
  // Joins entries with commas inside an apps array: two entries a and b give {"apps":[a,b]}.
  for (int i = 0; i < apps.size(); ++i) body += (i ? "," : "") + apps[i];
  return body + "]}";
}

class FamilyPageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(config.isValid());
    // Both variables point at the temporary folder, so the profile path lands there on Linux and
    // Windows alike.
    oldConfig = qgetenv("XDG_CONFIG_HOME");
    oldAppData = qgetenv("APPDATA");
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    qputenv("APPDATA", config.path().toUtf8());
    qputenv("MOTORS_WEB_BASE", host.base().toUtf8());
    setFamilyPreferences(sharedPrefs);
    // The registry and update count are shared state, so they are reset before and after each
    // test.
    resetVeskRegistryForTests();
    veskUpdateCount().set(0);
    // By default this app contributes no profile fields; tests that need some install their own
    // function.
    setVeskProfileOf([] { return VeskProfile{}; });
    opened.clear();
    oldOpener = urlOpener();
    // Each link is recorded and openerAnswer returned, so a test can make opening fail by setting
    // it false.
    urlOpener() = [this](const QUrl& url) {
      opened << url;
      return openerAnswer;
    };
  }
  void TearDown() override {
    // The page is deleted before the shared state it reads is restored.
    delete page;
    urlOpener() = oldOpener;
    setVeskProfileOf({});
    setFamilyPreferences(nullptr);
    resetVeskRegistryForTests();
    veskUpdateCount().set(0);
    qputenv("MOTORS_WEB_BASE", "http://127.0.0.1:9");  // the closed port the test main sets
    qputenv("XDG_CONFIG_HOME", oldConfig);
    qputenv("APPDATA", oldAppData);
  }

  // Opens the page and waits until its first update check has ended.
  void openPage() {
    page = new VeskAppsPage;
    page->resize(900, 1400);
    page->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(page));
    // Waits up to five seconds for the registry load and the update check both to end.
    ASSERT_TRUE(QTest::qWaitFor([this] { return !page->loading() && !page->checking(); }, 5000));
  }

  void writeProfileFile(const QByteArray& json) {
    // The folder is made first, since the temporary config folder starts empty.
    QDir().mkpath(QFileInfo(veskProfilePath()).absolutePath());
    QFile f(veskProfilePath());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(json);
  }

  template <class W = QWidget>
  W* find(const QString& name) const {
    return page->findChild<W*>(name);
  }
  QStringList chipTexts() const {
    QStringList texts;
    // Chips are found by the object name prefix vesk.apps.chip. and listed in findChildren order.
    for (auto* l : page->findChildren<QLabel*>(QRegularExpression("^vesk\\.apps\\.chip\\."))) texts << l->text();
    return texts;
  }
  QString messageText() const {
    MessageBar* bar = MessageBar::current(page);
    return bar ? bar->text() : QString();
  }

  QTemporaryDir config;
  QByteArray oldConfig, oldAppData;
  FamilyHost host;
  std::shared_ptr<MemoryPreferences> sharedPrefs = std::make_shared<MemoryPreferences>();
  MemoryPreferences& prefs = *sharedPrefs;
  VeskAppsPage* page = nullptr;
  QList<QUrl> opened;
  bool openerAnswer = true;
  UrlOpener oldOpener;
};

// ---- Connect card ----

TEST_F(FamilyPageTest, ChipsShowTheFileWithThisAppsOwnDetailsOnTop) {
  // Each case: a file body, this app's own business value, and the chip texts expected in order.
  struct Case {
    const char* what;
    QByteArray file;       // empty: no file
    QString ownBusiness;   // this app's shop name
    QStringList chips;
  };
  const Case cases[] = {
      {"nothing anywhere", "", "", {}},
      {"blank in the file, known here", R"({"name":"Asha","business":"","_by":"notes"})", "Sharma Motors",
       {"Name: Asha", "Business: Sharma Motors"}},
      {"a blank own value never hides the file's", R"({"business":"Kiran Traders","plot_l":40})", "   ",
       {"Business: Kiran Traders", "Plot length (ft): 40"}},
      {"shown in the label order, not the file's", R"({"facing":"East","name":"Ravi","mobile":"98450 12345"})", "",
       {"Name: Ravi", "Mobile: 98450 12345", "Facing: East"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The previous case's file is removed, so an empty file field really means no file.
    QFile::remove(veskProfilePath());
    if (!c.file.isEmpty()) writeProfileFile(c.file);
    const QString own = c.ownBusiness;
    // The value is captured by copy, since the function stays installed after this loop turn.
    setVeskProfileOf([own] {
      VeskProfile p;
      // The blank case still sets a value of spaces, and its chips show the file's business
      // instead.
      if (!own.isEmpty()) p.set("business", own);
      return p;
    });
    openPage();
    EXPECT_EQ(chipTexts(), c.chips);
    auto* nothing = find<QLabel>("vesk.apps.nothingToShare");
    ASSERT_NE(nothing, nullptr);
    // The hint shows exactly when there are no chips, and Connect is enabled exactly when there
    // are some.
    EXPECT_EQ(nothing->isVisible(), c.chips.isEmpty());
    EXPECT_EQ(nothing->text(), "Nothing to share yet — fill in your details in this app first.");
    EXPECT_EQ(find<QPushButton>("vesk.apps.connectButton")->isEnabled(), !c.chips.isEmpty());
    // Each case builds a new page, so its chips reflect only that case's file and function.
    delete page;
    page = nullptr;
  }
}

TEST_F(FamilyPageTest, ConnectWritesTheProfileFileAndSaysSo) {
  // The file has name, vehicle and its own _by and _at keys; this app supplies business.
  writeProfileFile(R"({"name":"Asha","vehicle":"KA 05 MH 1234","_by":"notes","_at":"5"})");
  setVeskProfileOf([] {
    VeskProfile p;
    p.set("business", "Sharma Motors");
    return p;
  });
  openPage();
  auto* connectButton = find<QPushButton>("vesk.apps.connectButton");
  connectButton->setFocus();
  // Return on the focused button triggers Connect from the keyboard.
  QTest::keyClick(connectButton, Qt::Key_Return);
  ASSERT_TRUE(QTest::qWaitFor([this] { return !messageText().isEmpty(); }, 2000));
  EXPECT_FALSE(page->busy());
  EXPECT_EQ(messageText(), "Connected — your other TOLVEN apps now have these details.");

  QFile f(veskProfilePath());
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QJsonObject written = QJsonDocument::fromJson(f.readAll()).object();
  // The written object keeps the file's keys, adds business and sets _by to motors; QJsonObject
  // lists keys sorted.
  EXPECT_EQ(written.keys(), (QStringList{"_at", "_by", "business", "name", "vehicle"}));
  EXPECT_EQ(written.value("business").toString(), "Sharma Motors");
  EXPECT_EQ(written.value("name").toString(), "Asha");
  EXPECT_EQ(written.value("_by").toString(), "motors");
  EXPECT_TRUE(find<QPushButton>("vesk.apps.connectButton")->isEnabled());
}

TEST_F(FamilyPageTest, ConnectThatCannotWriteSaysThereIsNoOtherApp) {
#ifdef _WIN32
  GTEST_SKIP() << "moves the user's folders through HOME and XDG_CONFIG_HOME, which Windows does not read";
#endif
  setVeskProfileOf([] {
    VeskProfile p;
    p.set("business", "Sharma Motors");
    return p;
  });
  openPage();
  // The profile's folder is taken by a plain file: nothing can be written.
  const QString folder = QFileInfo(veskProfilePath()).absolutePath();
  QDir(folder).removeRecursively();
  QFile blocker(folder);
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  // Space activates the button as Return does.
  QTest::keyClick(find<QPushButton>("vesk.apps.connectButton"), Qt::Key_Space);
  ASSERT_TRUE(QTest::qWaitFor([this] { return !messageText().isEmpty(); }, 2000));
  // A failed write is reported as no other app to connect, not as an error.
  EXPECT_EQ(messageText(), "No other TOLVEN app to connect yet.");
}

// ---- Updates card ----

TEST_F(FamilyPageTest, UpdatesCardShowsThisAppsOfferOrThatAllIsCurrent) {
  // The zip URL only fills the block's field; the host never serves it.
  const QString zip = host.base() + "/static/updates/motors-600000.zip";
  struct Case {
    const char* what;
    QJsonObject block;
    bool offer;
  };
  const Case cases[] = {
      {"no build block", {}, false},
      {"the same build", QJsonObject{{"build", double(veskAppBuild())}, {"zip", zip}}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    host.setRegistry(registryOf({appJson("motors", "business", c.block), appJson("ledger", "business")}));
    // The count starts at 3, so only the page's own check can bring it back to 0.
    veskUpdateCount().set(3);
    openPage();
    auto* row = find("vesk.apps.row.self");
    ASSERT_NE(row, nullptr);
    EXPECT_TRUE(row->isVisible());
    EXPECT_EQ(row->findChild<QLabel*>("vesk.apps.row.title")->text(), "This app");
    EXPECT_EQ(row->findChild<QLabel*>("vesk.apps.row.subtitle")->text(), "Up to date");
    EXPECT_NE(row->findChild<QWidget*>("vesk.apps.row.upToDate"), nullptr);
    EXPECT_EQ(row->findChild<QPushButton*>("vesk.apps.row.update"), nullptr);
    EXPECT_TRUE(find<QLabel>("vesk.apps.allUpToDate")->isVisible());
    EXPECT_EQ(find<QLabel>("vesk.apps.allUpToDate")->text(), "All your TOLVEN apps are up to date.");
    EXPECT_EQ(veskUpdateCount().value(), 0);  // the page's check sets the badge
    delete page;
    page = nullptr;
    // The registry is reset between cases so the next page reads the new body.
    resetVeskRegistryForTests();
  }
}

TEST_F(FamilyPageTest, AnOfferShowsItsReleaseDayAndTheUpdateButton) {
  // A build above this app's own makes an offer.
  const std::int64_t build = veskAppBuild() + 1440;
  // The block carries build, zip, size, sha256 and sig; this test checks only how the offer is
  // shown.
  const QJsonObject block{{"build", double(build)},
                          {"zip", host.base() + "/static/updates/motors-next.zip"},
                          {"size", 1234},
                          {"sha256", QString(64, QLatin1Char('a'))},
                          {"sig", QString::fromLatin1(QByteArray(64, '\x01').toBase64())}};
  host.setRegistry(registryOf({appJson("motors", "business", block), appJson("ledger", "business")}));
  openPage();
  ASSERT_TRUE(page->selfOffer().has_value());
  auto* row = find("vesk.apps.row.self");
  ASSERT_NE(row, nullptr);
  // The subtitle gives the release day that veskBuildDate derives from the offered build.
  EXPECT_EQ(row->findChild<QLabel*>("vesk.apps.row.subtitle")->text(), "Released " + veskBuildDate(build));
  auto* button = row->findChild<QPushButton*>("vesk.apps.row.update");
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(button->text(), "Update");
  EXPECT_EQ(row->findChild<QWidget*>("vesk.apps.row.upToDate"), nullptr);
  EXPECT_FALSE(find<QLabel>("vesk.apps.allUpToDate")->isVisible());
  // One offer gives a badge count of 1.
  EXPECT_EQ(veskUpdateCount().value(), 1);
}

TEST_F(FamilyPageTest, WhileCheckingTheCardShowsItsSpinnerInsteadOfCheckAgain) {
  host.setRegistry(registryOf({appJson("motors", "business"), appJson("ledger", "business")}));
  // Held before the page exists, so its first check cannot finish.
  host.hold();
  page = new VeskAppsPage;
  page->show();
  // Loading ends even though the held request is unanswered; only checking stays true.
  ASSERT_TRUE(QTest::qWaitFor([this] { return !page->loading(); }, 2000));
  EXPECT_TRUE(page->checking());
  EXPECT_TRUE(find("vesk.apps.checking")->isVisible());
  EXPECT_FALSE(find("vesk.apps.checkAgain")->isVisible());
  EXPECT_FALSE(find("vesk.apps.allUpToDate")->isVisible());
  host.release();
  ASSERT_TRUE(QTest::qWaitFor([this] { return !page->checking(); }, 5000));
  EXPECT_FALSE(find("vesk.apps.checking")->isVisible());
  auto* again = find<QToolButton>("vesk.apps.checkAgain");
  EXPECT_TRUE(again->isVisible());
  EXPECT_EQ(again->toolTip(), "Check again");
  EXPECT_EQ(again->accessibleName(), "Check again");
}

TEST_F(FamilyPageTest, ReturningToTheAppWhileACheckRunsStartsNoSecondOne) {
  host.setRegistry(registryOf({appJson("motors", "business"), appJson("ledger", "business")}));
  openPage();
  host.hold();
  // With the host held, Check again starts a request that stays open.
  QTest::mouseClick(find<QToolButton>("vesk.apps.checkAgain"), Qt::LeftButton);
  ASSERT_TRUE(page->checking());
  const int before = host.registryRequests();
  // Waits until the request reaches the server, so the count taken next includes it.
  ASSERT_TRUE(QTest::qWaitFor([&] { return host.registryRequests() > before; }, 2000));
  const int during = host.registryRequests();
  // Two returns to the foreground during the running check must send no further registry request.
  emit qGuiApp->applicationStateChanged(Qt::ApplicationActive);
  emit qGuiApp->applicationStateChanged(Qt::ApplicationActive);
  QTest::qWait(200);
  EXPECT_EQ(host.registryRequests(), during);
  host.release();
  ASSERT_TRUE(QTest::qWaitFor([this] { return !page->checking(); }, 5000));

  // Back in the foreground with nothing running: checked again.
  emit qGuiApp->applicationStateChanged(Qt::ApplicationActive);
  // With nothing running, becoming active starts a check at once, and exactly one more request
  // follows.
  EXPECT_TRUE(page->checking());
  ASSERT_TRUE(QTest::qWaitFor([&] { return host.registryRequests() == during + 1; }, 2000));
  ASSERT_TRUE(QTest::qWaitFor([this] { return !page->checking(); }, 5000));
}

// ---- catalogue ----

TEST_F(FamilyPageTest, CatalogueGroupsTheOtherAppsBySection) {
  // motors is this app and gets no tile; ledger and stockbook are business, and khata names an
  // unknown section.
  host.setRegistry(registryOf({appJson("motors", "business"), appJson("ledger", "business"),
                               appJson("stockbook", "business"), appJson("khata", "no-such-section")}));
  openPage();
  // The version rises above zero once the registry is read; the short wait lets pending events
  // build the catalogue.
  ASSERT_TRUE(QTest::qWaitFor([] { return veskRegistryVersion().value() > 0; }, 5000));
  QTest::qWait(50);
  const auto headers = page->findChildren<VeskSectionHeader*>();
  // "khata" is not a built-in id either: it falls into the general section.
  ASSERT_EQ(headers.size(), 2);
  QMap<QString, int> counts;
  // Counts per section id: business 2 for ledger and stockbook, general 1 for khata.
  for (auto* h : headers) counts[h->sectionId()] = h->count();
  EXPECT_EQ(counts.value("business"), 2);
  EXPECT_EQ(counts.value("general"), 1);
  // This app's own entry gets no tile.
  EXPECT_EQ(page->findChild<VeskAppTile*>("vesk.apps.tile.motors"), nullptr);
  auto* ledger = page->findChild<VeskAppTile*>("vesk.apps.tile.ledger");
  ASSERT_NE(ledger, nullptr);
  EXPECT_EQ(ledger->findChild<QLabel*>("vesk.apps.tile.name")->text(), "LEDGER");
  EXPECT_EQ(ledger->findChild<QLabel*>("vesk.apps.tile.about")->text(), "About ledger");
  EXPECT_EQ(ledger->accessibleName(), "LEDGER");
}

TEST_F(FamilyPageTest, OneSectionShowsOneHeaderWithItsCount) {
  QList<QByteArray> apps{appJson("motors", "business")};
  // Three other apps in one section give one header with count 3; motors is left out.
  for (const char* id : {"ledger", "stockbook", "billbook"}) apps << appJson(id, "business");
  host.setRegistry(registryOf(apps));
  openPage();
  ASSERT_TRUE(QTest::qWaitFor([] { return veskRegistryVersion().value() > 0; }, 5000));
  QTest::qWait(50);
  const auto headers = page->findChildren<VeskSectionHeader*>();
  ASSERT_EQ(headers.size(), 1);
  EXPECT_EQ(headers[0]->sectionId(), "business");
  EXPECT_EQ(headers[0]->count(), 3);
  EXPECT_EQ(page->findChildren<VeskAppTile*>().size(), 3);
}

TEST_F(FamilyPageTest, TileOpensItsAppByMouseAndKeyboardAndTellsWhenItCannot) {
  host.setRegistry(registryOf({appJson("motors", "business"), appJson("ledger", "business")}));
  openPage();
  ASSERT_TRUE(QTest::qWaitFor([this] { return page->findChild<VeskAppTile*>("vesk.apps.tile.ledger"); }, 5000));
  auto* tile = page->findChild<VeskAppTile*>("vesk.apps.tile.ledger");
  QTest::mouseClick(tile, Qt::LeftButton);
  ASSERT_EQ(opened.size(), 1);
  // A tile opens the web base's /static/<id>/ page with do=home and from=motors in the query.
  EXPECT_EQ(opened[0].path(), "/static/ledger/");
  EXPECT_EQ(QUrlQuery(opened[0]).toString(), "do=home&from=motors");

  tile->setFocus();
  // Return, Enter and Space each open it, taking the count from 1 to 4.
  for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space}) QTest::keyClick(tile, key);
  EXPECT_EQ(opened.size(), 4);
  EXPECT_TRUE(messageText().isEmpty());

  // When the opener reports failure, the page shows a message instead.
  openerAnswer = false;
  QTest::keyClick(tile, Qt::Key_Return);
  EXPECT_EQ(messageText(), "Could not open it.");
}

TEST_F(FamilyPageTest, TabGoesFromConnectThroughTheUpdatesToTheTiles) {
  setVeskProfileOf([] {
    VeskProfile p;
    p.set("business", "Sharma Motors");
    return p;
  });
  host.setRegistry(registryOf({appJson("motors", "business"), appJson("ledger", "business"),
                               appJson("stockbook", "general")}));
  openPage();
  ASSERT_TRUE(QTest::qWaitFor([] { return veskRegistryVersion().value() > 0; }, 5000));
  QTest::qWait(50);
  // The window is activated so Tab moves focus among its widgets.
  page->activateWindow();
  auto* connectButton = find<QPushButton>("vesk.apps.connectButton");
  connectButton->setFocus();
  QStringList order;
  // Three Tab presses from Connect record where focus lands each time.
  for (int i = 0; i < 3; ++i) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    order << QApplication::focusWidget()->objectName();
  }
  // General comes before business.
  EXPECT_EQ(order, (QStringList{"vesk.apps.checkAgain", "vesk.apps.tile.stockbook", "vesk.apps.tile.ledger"}));
}

TEST_F(FamilyPageTest, EveryControlOfThePageAndTheButtonsHasAName) {
  // An offer block makes the Update button appear, so it is among the controls checked.
  const QJsonObject block{{"build", double(veskAppBuild() + 60)},
                          {"zip", host.base() + "/static/updates/motors-next.zip"},
                          {"sha256", QString(64, QLatin1Char('b'))},
                          {"sig", QString::fromLatin1(QByteArray(64, '\x02').toBase64())}};
  host.setRegistry(registryOf({appJson("motors", "business", block), appJson("ledger", "business")}));
  setVeskProfileOf([] {
    VeskProfile p;
    p.set("business", "Sharma Motors");
    return p;
  });
  openPage();
  ASSERT_NE(find<QPushButton>("vesk.apps.row.update"), nullptr);
  // A VeskAppsButton with an empty push function adds the bar's own buttons to the check.
  VeskAppsButton corner({});
  QList<QWidget*> controls = page->findChildren<QWidget*>();
  controls << corner.findChildren<QWidget*>();
  int checked = 0;
  for (QWidget* w : controls) {
    // Only controls shown within their window and counted as accessible are checked; checked above
    // zero proves some were.
    if (!w->isVisibleTo(w->window()) || !isAccessibleControl(w)) continue;
    ++checked;
    EXPECT_FALSE(announcedName(w).isEmpty()) << w->metaObject()->className() << " " << w->objectName().toStdString();
  }
  EXPECT_GT(checked, 0);
}

// ---- app bar buttons ----

class FamilyButtonsTest : public FamilyPageTest {};

TEST_F(FamilyButtonsTest, BadgeAndToolTipFollowTheUpdateCount) {
  VeskAppsButton button({});
  struct Case {
    int count;
    int badge;
    const char* tip;
  };
  // Going back to 0 after 2 checks that the badge and tip clear again.
  const Case cases[] = {{0, 0, "TOLVEN apps"}, {2, 2, "TOLVEN apps · Update available"}, {0, 0, "TOLVEN apps"}};
  for (const Case& c : cases) {
    veskUpdateCount().set(c.count);
    // The tooltip and accessible name carry the same text.
    EXPECT_EQ(button.appsIcon()->badge(), c.badge) << c.count;
    EXPECT_EQ(button.appsIcon()->toolTip(), c.tip) << c.count;
    EXPECT_EQ(button.appsIcon()->accessibleName(), c.tip) << c.count;
  }
}

TEST_F(FamilyButtonsTest, ButtonsPushTheirPages) {
  QStringList titles;
  QList<QWidget*> pages;
  // The push function records each title and page instead of showing them.
  VeskAppsButton button([&](const QString& title, QWidget* p) {
    titles << title;
    pages << p;
  });
  EXPECT_EQ(button.helpButton()->toolTip(), "Help & support");
  EXPECT_EQ(button.helpButton()->accessibleName(), "Help & support");
  button.helpButton()->click();
  button.appsIcon()->click();
  ASSERT_EQ(pages.size(), 2);
  EXPECT_EQ(titles, (QStringList{"🛟 Help & support", "TOLVEN apps"}));
  EXPECT_NE(qobject_cast<VeskHelpPage*>(pages[0]), nullptr);
  EXPECT_NE(qobject_cast<VeskAppsPage*>(pages[1]), nullptr);
  // The test deletes the pages it was handed.
  qDeleteAll(pages);
}

TEST_F(FamilyButtonsTest, EmojiAndUpdateCheckComeOnlyAfterTheFirstFrame) {
  QList<QWidget*> checked;
  // The startup check is swapped for a recorder and put back at the end, so later tests get the
  // normal check.
  VeskAppsButton::setStartupCheckForTests([&](QWidget* b) { checked << b; });
  QWidget window;
  auto* button = new VeskAppsButton({}, &window);
  QTest::qWait(50);
  EXPECT_TRUE(checked.isEmpty());  // never from the constructor: the window comes first
  EXPECT_TRUE(button->helpButton()->text().isEmpty());
  // The size hint is taken before the emoji is set, and must match afterwards, so the bar does not
  // shift when it appears.
  const QSize before = button->helpButton()->sizeHint();
  window.show();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !checked.isEmpty(); }, 2000));
  EXPECT_EQ(button->helpButton()->text(), "🛟");
  EXPECT_EQ(button->helpButton()->sizeHint(), before);
  button->update();
  QTest::qWait(50);
  // Repainting does not repeat the check: it ran once, for this button.
  EXPECT_EQ(checked, QList<QWidget*>{button});
  VeskAppsButton::setStartupCheckForTests({});
}

}  // namespace
}  // namespace motors
