// The app registry against the web host process: fetched, applied and cached, then shown from
// the cache at the next run while the host is gone.
#include <QElapsedTimer>
#include <QTest>

#include "public_host_fixture.h"

#include "app/family/family_context.h"
#include "app/family/registry.h"
#include "core/prefs/memory_preferences.h"

namespace motors {
namespace {

namespace fs = std::filesystem;

bool waitUntil(const std::function<bool()>& cond, int ms = 15000) {
  QElapsedTimer clock;
  clock.start();
  while (!cond() && clock.elapsed() < ms) QTest::qWait(10);
  return cond();
}

QStringList idsOf(const QList<VeskApp>& apps) {
  QStringList ids;
  for (const VeskApp& a : apps) ids << a.id;
  return ids;
}

class FamilyRegistryE2E : public webhost_e2e::WebhostTest {
 protected:
  void SetUp() override {
    WebhostTest::SetUp();
    resetVeskRegistryForTests();
    setFamilyPreferences(sharedPrefs);
  }
  void TearDown() override {
    resetVeskRegistryForTests();
    setFamilyPreferences(nullptr);
    qputenv("MOTORS_WEB_BASE", "http://127.0.0.1:9");  // the closed port the test main sets
    WebhostTest::TearDown();
  }
  void start(const std::vector<std::string>& extra = {}) {
    startServer(extra);
    base = QStringLiteral("http://127.0.0.1:%1").arg(port_);
    qputenv("MOTORS_WEB_BASE", base.toUtf8());
  }
  std::optional<bool> refresh(bool force) {
    std::optional<bool> result;
    refreshVeskRegistry(force, nullptr, [&result](bool applied) { result = applied; });
    waitUntil([&] { return result.has_value(); });
    return result;
  }
  std::string registryFile(const std::string& text) {
    const fs::path path = dir_ / "registry.json";
    std::ofstream(path, std::ios::binary) << text;
    return path.string();
  }

  std::shared_ptr<MemoryPreferences> sharedPrefs = std::make_shared<MemoryPreferences>();

  MemoryPreferences& prefs = *sharedPrefs;
  QString base;
};

TEST_F(FamilyRegistryE2E, RegistryIsAppliedCachedAndShownAtTheNextRunWithoutTheHost) {
  start({"--registry", registryFile(R"({"apps":[
      {"id":"notes","name":"Daily Notes","emoji":"📝","section":"general"},
      {"id":"plates","name":"Number Plate Reader","web":"plate-reader"},
      {"id":"tuition","name":"Tuition Register","section":"no-such-section"}]})")});
  EXPECT_EQ(refresh(true), true);
  EXPECT_EQ(idsOf(veskApps()), (QStringList{"notes", "plates", "tuition", "motors"}));
  const VeskApp reader = *veskAppById("plates");
  EXPECT_EQ(reader.webUrl(), base + "/static/plate-reader/");
  EXPECT_EQ(reader.section, "general");  // its built-in section
  const std::optional<std::string> cached = prefs.getString("vesk.registry");
  ASSERT_TRUE(cached.has_value());

  // The next run starts without the host: the cached registry is shown, and
  // the refresh that fails leaves it in place.
  stopServer();
  resetVeskRegistryForTests();
  ASSERT_EQ(idsOf(veskApps()), idsOf(builtInVeskApps()));
  ensureVeskRegistry();
  EXPECT_EQ(idsOf(veskApps()), (QStringList{"notes", "plates", "tuition", "motors"}));
  EXPECT_EQ(refresh(false), false);
  EXPECT_EQ(idsOf(veskApps()), (QStringList{"notes", "plates", "tuition", "motors"}));
  EXPECT_EQ(prefs.getString("vesk.registry"), cached);
}

TEST_F(FamilyRegistryE2E, SampleRegistryOfTheHostIsApplied) {
  start();
  EXPECT_EQ(refresh(false), true);
  const std::optional<VeskApp> self = veskAppById("motors");
  ASSERT_TRUE(self.has_value());
  EXPECT_GE(veskApps().size(), 2);
  // A build block for this platform comes through as the host wrote it.
  ASSERT_TRUE(self->linux.has_value());
  EXPECT_TRUE(self->linux->value("build").isDouble());

  // A registry the app rejects (one app only) changes nothing, cache included.
  const std::optional<std::string> cached = prefs.getString("vesk.registry");
  stopServer();
  start({"--registry", registryFile(R"({"apps":[{"id":"notes"}]})")});
  const QStringList before = idsOf(veskApps());
  EXPECT_EQ(refresh(true), false);
  EXPECT_EQ(idsOf(veskApps()), before);
  EXPECT_EQ(prefs.getString("vesk.registry"), cached);
}

}  // namespace
}  // namespace motors
