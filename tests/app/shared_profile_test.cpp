/*
 * Tests the profile file that the family of apps shares: where it lives under the user's config
 * folder, how it is read into ordered text pairs, how sharing writes it, and how syncing hands
 * over only newer profiles that another app wrote. SetUp gives each test a fresh temporary folder
 * as XDG_CONFIG_HOME, a reset registry, in-memory family preferences and a fixed clock. TearDown
 * clears the clock, the preferences and the profile provider, so no hook outlives its test. The
 * seen time stored under "vesk.profile_seen.motors" decides whether a foreign write counts as new.
 * The last test connects a MotorStore through hookUpVesk and drives it with application state
 * changes.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <memory>

#include "app/family/family_context.h"
#include "app/family/registry.h"
#include "app/family/shared_profile.h"
#include "core/prefs/memory_preferences.h"
#include "core/store/motor_store.h"

namespace motors {
namespace {

// Fixed time returned by the family clock, so every "_at" this app writes is exactly this text, as
// the sharing test compares byte for byte.
constexpr std::int64_t kNowMs = 1772323200123;

// Sets an environment variable for one test and puts the old value back.
class EnvVar {
 public:
  // An unset variable and one set to an empty value both read back as empty, so had_ records which
  // case held and the destructor can tell whether to restore or unset.
  explicit EnvVar(const char* name) : name_(name), old_(qgetenv(name)), had_(qEnvironmentVariableIsSet(name)) {}
  // Runs when the fixture is destroyed, after TearDown, so the next test starts from the original
  // environment.
  ~EnvVar() {
    if (had_)
      qputenv(name_, old_);
    else
      qunsetenv(name_);
  }
  void set(const QByteArray& value) { qputenv(name_, value); }
  void unset() { qunsetenv(name_); }

 private:
  const char* name_;
  QByteArray old_;
  bool had_;
};

// Applies each pair through set in the order given, so tests can pass details in any order and
// check the order the writer imposes.
VeskProfile profileOf(std::initializer_list<QPair<QString, QString>> entries) {
  VeskProfile p;
  for (const auto& e : entries) p.set(e.first, e.second);
  return p;
}

class SharedProfileTest : public ::testing::Test {
 protected:
  // XDG_CONFIG_HOME is pointed at the temporary folder first, so veskProfilePath() resolves to
  // file() unless a test changes the environment; resetting the registry restores the default app
  // list that sharing counts against.
  void SetUp() override {
#ifdef _WIN32
    // GTEST_SKIP inside SetUp stops SetUp at this point and skips the test body.
    GTEST_SKIP() << "moves the user's folders through HOME and XDG_CONFIG_HOME, which Windows does not read";
#endif
    ASSERT_TRUE(dir.isValid());
    config.set(dir.path().toUtf8());
    resetVeskRegistryForTests();
    setFamilyPreferences(sharedPrefs);
    setFamilyClock([] { return kNowMs; });
  }
  // Each global hook installed in SetUp, plus any profile provider a test registered, is reset so
  // later tests never reach this fixture's preferences or clock.
  void TearDown() override {
    setFamilyClock({});
    setFamilyPreferences(nullptr);
    setVeskProfileOf({});
  }

  QString file() const { return dir.path() + "/TOLVEN/profile.json"; }
  // An ASSERT in a void helper only returns from the helper; Truncate makes a shorter text fully
  // replace the previous file.
  void writeFile(const QByteArray& text) {
    ASSERT_TRUE(QDir().mkpath(dir.path() + "/TOLVEN"));
    QFile f(file());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text);
  }
  // A missing or unopenable file reads as an empty array, which the sharing tests compare against.
  QByteArray readFile() const {
    QFile f(file());
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }
  // Another app of the family wrote the file at this time.
  void foreign(std::int64_t at, const QByteArray& business = "Sharma Traders") {
    // Builds the JSON by concatenation, so business is inserted unescaped and callers pass plain
    // text; "_by" names another app, which is what makes sync treat the file as foreign.
    writeFile(R"({"name":"Ravi","business":")" + business + R"(","_at":")" + QByteArray::number(at) +
              R"(","_by":"dues"})");
  }
  // Gives 0 when no seen time has been stored yet.
  std::int64_t seen() { return prefs.getInt("vesk.profile_seen.motors").value_or(0); }

  QTemporaryDir dir;
  // Each EnvVar records the variable's prior value at construction; members are destroyed in
  // reverse order, after the temporary folder's member has been declared first.
  EnvVar config{"XDG_CONFIG_HOME"};
  EnvVar home{"HOME"};
  std::shared_ptr<MemoryPreferences> sharedPrefs = std::make_shared<MemoryPreferences>();
  // Same object that SetUp hands to setFamilyPreferences, so tests read and preset the seen time
  // directly.
  MemoryPreferences& prefs = *sharedPrefs;
};

// Checks the fallbacks in turn: an absolute XDG_CONFIG_HOME, then HOME with .config, then no path
// at all, in which case loading gives an empty profile.
TEST_F(SharedProfileTest, FileLivesInTheUsersConfigFolder) {
  EXPECT_EQ(veskProfilePath(), file());
  home.set("/home/ravi");
  config.set("relative/config");  // not absolute: ignored
  EXPECT_EQ(veskProfilePath(), "/home/ravi/.config/TOLVEN/profile.json");
  config.unset();
  EXPECT_EQ(veskProfilePath(), "/home/ravi/.config/TOLVEN/profile.json");
  home.unset();
  EXPECT_EQ(veskProfilePath(), "");
  EXPECT_TRUE(loadVeskProfile().isEmpty());
}

TEST_F(SharedProfileTest, ReadingGivesTextsInFileOrderOrNothing) {
  // Non-text values become text: numbers as written, true as "true", null as empty, objects as
  // compact JSON; keys keep file order, underscore keys included.
  writeFile(R"({"plot_l":40,"plot_b":32.5,"business":"Sharma Traders","bearing":"90","ok":true,"none":null,
               "extra":{"a":[1]},"_at":"1700000000000","_by":"plot"})");
  const VeskProfile p = loadVeskProfile();
  EXPECT_EQ(p.entries, (QList<QPair<QString, QString>>{{"plot_l", "40"},
                                                       {"plot_b", "32.5"},
                                                       {"business", "Sharma Traders"},
                                                       {"bearing", "90"},
                                                       {"ok", "true"},
                                                       {"none", ""},
                                                       {"extra", R"({"a":[1]})"},
                                                       {"_at", "1700000000000"},
                                                       {"_by", "plot"}}));

  struct Case {
    const char* what;
    QByteArray text;
  };
  // Each of these must give an empty profile, never a partial one.
  const Case unreadable[] = {
      {"empty file", ""},
      {"not JSON", "{\"business\":"},
      {"a list", R"([{"business":"x"}])"},
      {"a text", R"("business")"},
      {"broken UTF-8", "{\"business\":\"\xff\xfe\"}"},
  };
  for (const Case& c : unreadable) {
    writeFile(c.text);
    EXPECT_TRUE(loadVeskProfile().isEmpty()) << c.what;
  }
  QFile::remove(file());
  EXPECT_TRUE(loadVeskProfile().isEmpty());
}

TEST_F(SharedProfileTest, SharingWritesTheDetailsInOrderAndWholly) {
  // Only the business name: exactly it, the time and this app.
  EXPECT_EQ(shareVeskProfile(profileOf({{"business", "Apex Motors"}})), veskApps().size() - 1);
  // Keys come out in a fixed order, followed by "_at" from the fixed clock and "_by" naming this
  // app.
  EXPECT_EQ(readFile(), R"({"business":"Apex Motors","_at":"1772323200123","_by":"motors"})");

  // The nine details in their order; empty ones and foreign keys are left out.
  const VeskProfile all = profileOf({{"facing", "East"},
                                     {"colour", "red"},
                                     {"_by", "dues"},
                                     {"bearing", "90"},
                                     {"plot_b", "30"},
                                     {"plot_l", "40"},
                                     {"vehicle", "MH12 AB 1234"},
                                     {"business", "Apex \"Motors\""},
                                     {"mobile", ""},
                                     {"dob", "1990-05-01"},
                                     {"name", "Ravi"}});
  // The count is the other apps in the registry; the previous call proved it equals
  // veskApps().size() - 1 under this registry.
  EXPECT_EQ(shareVeskProfile(all), 20);
  // Order is name, dob, business, vehicle, plot_l, plot_b, bearing, facing; the input "_by" is
  // replaced, the unknown key and the empty detail are dropped, and inner quotes are escaped.
  EXPECT_EQ(readFile(), R"({"name":"Ravi","dob":"1990-05-01","business":"Apex \"Motors\"","vehicle":"MH12 AB 1234",)"
                        R"("plot_l":"40","plot_b":"30","bearing":"90","facing":"East","_at":"1772323200123",)"
                        R"("_by":"motors"})");
  // What was written reads back as written; nothing else is left in the folder.
  EXPECT_EQ(loadVeskProfile().value("business"), "Apex \"Motors\"");
  // QDir::Hidden also lists dot files, so no leftover file of any kind may remain beside the
  // profile.
  EXPECT_EQ(QDir(dir.path() + "/TOLVEN").entryList(QDir::Files | QDir::Hidden), QStringList{"profile.json"});

  // The count follows the registry in force.
  ASSERT_TRUE(applyVeskRegistry(R"({"apps":[{"id":"dues"},{"id":"motors"},{"id":"plot"}]})"));
  // Three apps listed, minus this one, gives 2.
  EXPECT_EQ(shareVeskProfile(all), 2);
}

TEST_F(SharedProfileTest, SharingThatCannotWriteReportsNoApps) {
  // No folder for the file at all: nothing is shared, so nothing is connected.
  config.unset();
  home.unset();
  // With neither variable set there is no path, so sharing reports 0.
  EXPECT_EQ(shareVeskProfile(profileOf({{"business", "Apex Motors"}})), 0);

  // The folder cannot be made (a file stands in its way): the other content stays.
  config.set(dir.path().toUtf8());
  {
    // A plain file named TOLVEN makes creating the folder fail.
    QFile blocker(dir.path() + "/TOLVEN");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.write("not a folder");
  }
  EXPECT_EQ(shareVeskProfile(profileOf({{"business", "Apex Motors"}})), 0);
  QFile blocker(dir.path() + "/TOLVEN");
  ASSERT_TRUE(blocker.open(QIODevice::ReadOnly));
  // The blocker's content is unchanged, so the failed share wrote nothing over it.
  EXPECT_EQ(blocker.readAll(), "not a folder");
}

TEST_F(SharedProfileTest, OnlyNewerForeignProfilesAreHandedOver) {
  QList<VeskProfile> handed;
  // Collects every profile handed over, so each case can count them.
  auto sync = [&] { syncVeskProfile([&](const VeskProfile& p) { handed << p; }); };

  struct Case {
    const char* what;
    QByteArray text;
    std::int64_t seenBefore;
    bool handedOver;
    std::int64_t seenAfter;
  };
  // Own writes are never taken; equal or older times are skipped; "_at" may be a text or a JSON
  // number; a time that is not a number, a missing time or an unreadable file hands nothing over
  // and leaves the seen time alone.
  const Case cases[] = {
      {"this app's own write, however new", R"({"business":"Mine","_at":"9999999999999","_by":"motors"})", 0, false,
       0},
      {"as old as the last one taken", R"({"business":"B","_at":"1700","_by":"dues"})", 1700, false, 1700},
      {"older than the last one taken", R"({"business":"B","_at":"1600","_by":"dues"})", 1700, false, 1700},
      {"newer", R"({"business":"B","_at":"1800","_by":"dues"})", 1700, true, 1800},
      {"a time that is no number", R"({"business":"B","_at":"soon","_by":"dues"})", 0, false, 0},
      {"no time", R"({"business":"B","_by":"dues"})", 0, false, 0},
      {"a time as a number", R"({"business":"B","_at":1900,"_by":"dues"})", 1700, true, 1900},
      {"unreadable", R"({"business":)", 0, false, 0},
  };
  for (const Case& c : cases) {
    handed.clear();
    // The cases share one fixture, so the seen time is preset for each one.
    prefs.setInt("vesk.profile_seen.motors", c.seenBefore);
    writeFile(c.text);
    sync();
    EXPECT_EQ(handed.size(), c.handedOver ? 1 : 0) << c.what;
    EXPECT_EQ(seen(), c.seenAfter) << c.what;
    // Taken once: the same file again hands nothing over.
    sync();
    // The second sync hands nothing over because the first advanced the seen time.
    EXPECT_EQ(handed.size(), c.handedOver ? 1 : 0) << c.what;
  }
}

TEST_F(SharedProfileTest, ForeignBusinessNameFillsOnlyAnEmptyShopName) {
  auto storePrefs = std::make_shared<MemoryPreferences>();
  MotorStore store;
  store.init(storePrefs);  // the demo shop
  const std::string demoName = store.shopName();
  const std::string tagline = store.shopTagline();
  ASSERT_FALSE(demoName.empty());
  int commits = 0;
  // Counts store listener calls; only an actual fill of the name may commit.
  store.addListener([&] { ++commits; });

  // Owns the hook's lifetime; resetting it below disconnects the store.
  auto context = std::make_unique<QObject>();
  // A named shop keeps its name, and offers it to the family.
  foreign(1000);
  // Hooking up syncs at once: the file at 1000 is taken, raising the seen time, yet the named shop
  // keeps its name and only offers it as the profile.
  hookUpVesk(store, context.get());
  EXPECT_EQ(store.shopName(), demoName);
  EXPECT_EQ(commits, 0);
  EXPECT_EQ(veskProfileOf().entries, (QList<QPair<QString, QString>>{{"business", QString::fromStdString(demoName)}}));
  EXPECT_EQ(seen(), 1000);

  // An empty shop name is filled when another app writes a newer profile and
  // the app comes back to the foreground; the other shop fields stay.
  store.saveProfile("");
  // With the name emptied, the store offers no profile at all.
  EXPECT_TRUE(veskProfileOf().isEmpty());
  commits = 0;
  foreign(2000, "Sharma Traders");
  // Becoming inactive does not sync; only becoming active does.
  emit qGuiApp->applicationStateChanged(Qt::ApplicationInactive);
  EXPECT_EQ(store.shopName(), "");
  emit qGuiApp->applicationStateChanged(Qt::ApplicationActive);
  EXPECT_EQ(store.shopName(), "Sharma Traders");
  EXPECT_EQ(store.shopTagline(), tagline);
  EXPECT_EQ(commits, 1);
  EXPECT_EQ(seen(), 2000);

  // A blank business name in the file leaves the shop nameless.
  store.saveProfile("");
  // Newer than the seen time, but its blank business name fills nothing.
  foreign(3000, "");
  emit qGuiApp->applicationStateChanged(Qt::ApplicationActive);
  EXPECT_EQ(store.shopName(), "");

  // Once the context has gone the hook is gone too.
  context.reset();
  EXPECT_TRUE(veskProfileOf().isEmpty());
  foreign(4000, "Late Traders");
  emit qGuiApp->applicationStateChanged(Qt::ApplicationActive);
  EXPECT_EQ(store.shopName(), "");
  // The seen time stays at 3000 because no hook read the file written at 4000.
  EXPECT_EQ(seen(), 3000);
}

}  // namespace
}  // namespace motors
