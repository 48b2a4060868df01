// Placements against the web host: the host serves them per app and language
// from its file; the app fetches them after its first frame, shows them,
// closes one for the Indian day and starts from its cache when the host is gone.
#include <QApplication>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include "app/family/family_context.h"
#include "app/family/placements.h"
#include "app/theme/hud_theme.h"
#include "core/prefs/memory_preferences.h"
#include "public_host_fixture.h"

namespace motors {
namespace {

using webhost_e2e::Json;

const char* kPlacements = R"({
  "motors": {
    "hi": [{"id": "hi-top", "pos": "top", "title": "दिवाली ऑफ़र", "bg1": "#3B4D8C", "bg2": "#6C8CFF"},
           {"id": "hi-pop", "pos": "popup", "type": "quote", "text": "Best service", "by": "Asha"},
           {"id": "hi-side", "pos": "side", "title": "Never"}],
    "*":  [{"id": "any-bottom", "pos": "bottom", "title": "Open on Sunday"}]
  },
  "other": {"en": [{"id": "not-ours", "pos": "top", "title": "Other app"}]}
})";

class FamilyPlacesE2E : public webhost_e2e::WebhostTest {
 protected:
  void SetUp() override {
    WebhostTest::SetUp();
    file_ = (dir_ / "placements.json").string();
    std::ofstream(file_) << kPlacements;
    applyHudTheme(Brightness::Dark);
    savedBase_ = qgetenv("MOTORS_WEB_BASE");
    setFamilyPreferences(sharedPrefs);
    setFamilyClock([this] { return now; });
    veskPlaces().resetForTests();
  }

  void TearDown() override {
    delete window;
    veskPlaces().resetForTests();
    setFamilyClock({});
    setFamilyPreferences(nullptr);
    qputenv("MOTORS_WEB_BASE", savedBase_);
    WebhostTest::TearDown();
  }

  void serve(const std::vector<std::string>& extra) {
    startServer(extra);
    qputenv("MOTORS_WEB_BASE", QByteArray("http://127.0.0.1:") + QByteArray::number(port_));
  }

  // A new run of the app: its window with one page in the placements host.
  void startApp() {
    delete window;
    veskPlaces().resetForTests();
    window = new QWidget;
    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new VeskPlacesHost(new QLabel(QStringLiteral("Dashboard"))));
    window->resize(900, 700);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
  }

  bool shown(const char* id) const {
    QWidget* w = window->findChild<QWidget*>(QStringLiteral("vesk-place-") + id);
    return w && w->isVisibleTo(window);
  }

  std::shared_ptr<MemoryPreferences> sharedPrefs = std::make_shared<MemoryPreferences>();

  MemoryPreferences& prefs = *sharedPrefs;
  std::int64_t now = QDateTime::fromString(QStringLiteral("2026-12-20T10:00:00+05:30"), Qt::ISODate)
                         .toMSecsSinceEpoch();
  QWidget* window = nullptr;
  std::string file_;

 private:
  QByteArray savedBase_;
};

TEST_F(FamilyPlacesE2E, HostServesTheListOfTheAppAndLanguage) {
  serve({"--placements", file_});
  webhost_e2e::Device device(port_);
  struct Case {
    const char* query;
    int status;
    std::vector<std::string> ids;
  };
  const Case cases[] = {
      {"?app=motors&lang=hi", 200, {"hi-top", "hi-pop", "hi-side"}},
      {"?app=motors&lang=ta", 200, {"any-bottom"}},  // no list of its own: the "*" one
      {"?app=motors", 200, {"any-bottom"}},
      {"?app=other&lang=hi", 200, {}},
      {"?app=nobody&lang=en", 200, {}},
      {"?lang=en", 400, {}},
  };
  for (const Case& c : cases) {
    webhost_e2e::Answer a = device.get(std::string("/api/v1/apps/placements") + c.query);
    EXPECT_EQ(a.status, c.status) << c.query;
    if (c.status != 200) {
      EXPECT_EQ(a.body.value("ok", true), false) << c.query;
      continue;
    }
    EXPECT_EQ(a.body.value("ok", false), true) << c.query;
    std::vector<std::string> ids;
    for (const Json& item : a.body["items"]) ids.push_back(item.value("id", ""));
    EXPECT_EQ(ids, c.ids) << c.query;
  }
}

TEST_F(FamilyPlacesE2E, HostWithoutAFileServesNoneAndABadFileStopsIt) {
  serve({});
  webhost_e2e::Answer a = webhost_e2e::Device(port_).get("/api/v1/apps/placements?app=motors&lang=en");
  EXPECT_EQ(a.status, 200);
  EXPECT_EQ(a.body, (Json{{"ok", true}, {"items", Json::array()}}));
  stopServer();

  struct Case {
    const char* text;
    const char* problem;
  };
  const Case cases[] = {
      {"[1, 2]", "must be a JSON object of apps"},
      {R"({"motors": []})", "\"motors\" must be an object of languages"},
      {R"({"motors": {"en": {"id": "x"}}})", "\"motors\" / \"en\" must be a list of items"},
      {"{not json", "not valid JSON"},
  };
  for (const Case& c : cases) {
    const std::string bad = (dir_ / "bad.json").string();
    std::ofstream(bad) << c.text;
    webhost_e2e::ProcessResult r =
        webhost_e2e::runToEnd({"--db", db_, "--port", "0", "--placements", bad}, "");
    EXPECT_NE(r.exitCode, 0) << c.text;
    EXPECT_NE(r.output.find(c.problem), std::string::npos) << r.output;
  }
  webhost_e2e::ProcessResult missing =
      webhost_e2e::runToEnd({"--db", db_, "--port", "0", "--placements", (dir_ / "none.json").string()}, "");
  EXPECT_NE(missing.exitCode, 0);
  EXPECT_NE(missing.output.find("cannot read"), std::string::npos) << missing.output;
}

TEST_F(FamilyPlacesE2E, FetchedShownClosedForTheDayAndCachedForTheNextStart) {
  serve({"--placements", file_});
  prefs.setString("app_lang", "hi");

  // First run: nothing cached, so the notices arrive with the fetch.
  startApp();
  ASSERT_TRUE(QTest::qWaitFor([&] { return shown("hi-top"); }, 10000));
  EXPECT_TRUE(shown("hi-pop"));
  EXPECT_FALSE(shown("hi-side"));
  EXPECT_FALSE(shown("any-bottom"));  // the "*" list is for languages without their own
  EXPECT_TRUE(window->findChild<QWidget*>("vesk-places-popup")->isVisible());
  const QJsonArray cached =
      QJsonDocument::fromJson(QByteArray::fromStdString(prefs.getString("vesk.places.hi").value_or(""))).array();
  EXPECT_EQ(cached.size(), 3);

  // Closing the pop-up for today.
  QTest::mouseClick(window->findChild<QWidget*>("vesk-place-close-hi-pop"), Qt::LeftButton);
  QCoreApplication::processEvents();
  EXPECT_FALSE(shown("hi-pop"));
  EXPECT_TRUE(shown("hi-top"));
  EXPECT_EQ(prefs.getString("vesk.places.closed.hi-pop"), std::optional<std::string>("2026-12-20"));

  // Next start, the same day, with the host gone: the cache shows at once, the
  // closed one stays closed and the failed fetch changes nothing.
  delete window;
  window = nullptr;
  veskPlaces().resetForTests();  // the run ends, and its connections with it
  stopServer();
  startApp();
  EXPECT_TRUE(shown("hi-top"));
  EXPECT_FALSE(shown("hi-pop"));
  QTest::qWait(300);
  EXPECT_TRUE(shown("hi-top"));

  // The next Indian day the pop-up is back.
  now += 24LL * 3600 * 1000;
  startApp();
  EXPECT_TRUE(shown("hi-pop"));
}

}  // namespace
}  // namespace motors
