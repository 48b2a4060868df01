/*
 * Tests the app registry: a JSON list of apps that is applied whole or rejected, fetched from the
 * family web host, cached in preferences and reloaded at the next run. RegistryHost listens on the
 * loopback address, serves the registry path with a chosen status and body, and records each
 * request target. The fixture points the web base variable at that host and installs in-memory
 * preferences, a fixed clock and a recording URL opener, undoing each in TearDown.
 * resetVeskRegistryForTests() runs at both ends of every test, so a registry applied or fetched in
 * one test is not in force in the next.
 */
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <functional>
#include <map>
#include <memory>

#include "app/family/family_context.h"
#include "app/family/registry.h"
#include "app/i18n/i18n.h"
#include "app/platform/url_launcher.h"
#include "core/prefs/memory_preferences.h"
#include "weblink/web_base.h"

namespace motors {
namespace {

// A family web host on 127.0.0.1 that answers the registry path with a set
// status and body and counts the requests.
class RegistryHost {
 public:
  // Port 0 lets the system pick a free port. Each accepted socket is parented to the server, so it
  // is deleted with it.
  RegistryHost() {
    EXPECT_TRUE(server_.listen(QHostAddress::LocalHost, 0));
    QObject::connect(&server_, &QTcpServer::newConnection, [this] {
      while (QTcpSocket* s = server_.nextPendingConnection()) {
        s->setParent(&server_);
        QObject::connect(s, &QTcpSocket::readyRead, [this, s] { serve(s); });
      }
    });
  }
  // Built from the port actually bound, so it is valid only after listen() has succeeded.
  QString base() const { return QStringLiteral("http://127.0.0.1:%1").arg(server_.serverPort()); }
  // Applies to registry requests that arrive after the call; other paths always get 404.
  void answer(int status, const QByteArray& body) {
    status_ = status;
    body_ = body;
  }
  // Request targets (path and query) of the registry, in order.
  const QList<QByteArray>& asked() const { return asked_; }

 private:
  // A request can arrive over several readyRead signals, so the bytes gather in a dynamic "buffer"
  // property of the socket. Nothing is answered until the blank line ending the headers has
  // arrived.
  void serve(QTcpSocket* s) {
    QByteArray buffer = s->property("buffer").toByteArray() + s->readAll();
    s->setProperty("buffer", buffer);
    if (buffer.indexOf("\r\n\r\n") < 0) return;
    // The target is the second word of the request line. For example "GET
    // /static/vesk-apps.json?t=29538720 HTTP/1.1" yields "/static/vesk-apps.json?t=29538720".
    const QByteArray target = buffer.left(buffer.indexOf('\n')).split(' ').value(1);
    const bool registry = target.startsWith("/static/vesk-apps.json");
    if (registry) asked_ << target;
    const int status = registry ? status_ : 404;
    const QByteArray body = registry ? body_ : QByteArray("{}");
    // Content-Length tells the client where the body ends. "Connection: close" with the disconnect
    // below makes each request use a fresh connection.
    s->write("HTTP/1.1 " + QByteArray::number(status) + " X\r\nContent-Type: application/json\r\nContent-Length: " +
             QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
    s->disconnectFromHost();
  }

  QTcpServer server_;
  int status_ = 200;
  QByteArray body_;
  QList<QByteArray> asked_;
};

// Polls every 10 ms through qWait, which runs the event loop so network replies and queued
// callbacks make progress. The condition is checked once more after the deadline, so the result
// reflects the final state.
bool waitFor(const std::function<bool()>& cond, int ms = 20000) {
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

// Wraps comma-separated app objects in the registry shape: doc(R"({"id":"a"})") gives
// {"apps":[{"id":"a"}]}.
QByteArray doc(const QByteArray& apps) { return R"({"apps":[)" + apps + "]}"; }

// 2026-03-01 00:00 UTC.
constexpr std::int64_t kNowMs = 1772323200000;

class FamilyRegistryTest : public ::testing::Test {
 protected:
  // The base variable is saved before being overwritten, so TearDown can restore it. The opener
  // records each URL and returns openerAnswer instead of launching anything.
  void SetUp() override {
    resetVeskRegistryForTests();
    savedBase = qgetenv(kWebBaseEnv);
    qputenv(kWebBaseEnv, host.base().toUtf8());
    setFamilyPreferences(sharedPrefs);
    setFamilyClock([] { return kNowMs; });
    savedOpener = urlOpener();
    urlOpener() = [this](const QUrl& url) {
      opened << url;
      return openerAnswer;
    };
  }
  // qgetenv gives a null array when the variable was unset, which is why isNull() decides between
  // unsetting and restoring.
  void TearDown() override {
    // Answers still on their way are dropped by the reset.
    resetVeskRegistryForTests();
    urlOpener() = savedOpener;
    setFamilyClock({});
    setFamilyPreferences(nullptr);
    if (savedBase.isNull())
      qunsetenv(kWebBaseEnv);
    else
      qputenv(kWebBaseEnv, savedBase);
    // The bundled catalogue in English, kept nowhere.
    initI18n(nullptr);
  }

  // Runs a fetch and waits for its answer.
  std::optional<bool> fetch(bool force) {
    // The callback writes into the local optional. If no answer comes within waitFor's 20 s, the
    // result stays empty and the comparison in the test fails.
    std::optional<bool> result;
    QObject context;
    refreshVeskRegistry(force, &context, [&result](bool applied) { result = applied; });
    waitFor([&] { return result.has_value(); });
    return result;
  }

  RegistryHost host;
  // The same object is handed to setFamilyPreferences, so tests read through prefs exactly what
  // the registry wrote.
  std::shared_ptr<MemoryPreferences> sharedPrefs = std::make_shared<MemoryPreferences>();
  MemoryPreferences& prefs = *sharedPrefs;
  QByteArray savedBase;
  UrlOpener savedOpener;
  QList<QUrl> opened;
  bool openerAnswer = true;
};

// A document needs an "apps" list of at least two objects. A block that is present must be an
// object, and null counts as absent. Any breach rejects the whole document. When this app's id is
// missing, its built-in record is appended at the end. Each case starts from a reset, and the
// version rises by one exactly when a document is applied.
TEST_F(FamilyRegistryTest, DocumentIsAppliedWholeOrNotAtAll) {
  struct Case {
    const char* what;
    QByteArray body;
    bool applied;
    QStringList ids;  // the list afterwards; empty: the built-in list is kept
  };
  const Case cases[] = {
      {"one app only", doc(R"({"id":"notes","name":"Notes"})"), false, {}},
      {"two apps without this one: this one is added last",
       doc(R"({"id":"notes","name":"Notes"},{"id":"chat","name":"Chat"})"), true, {"notes", "chat", "motors"}},
      {"this app included keeps its place", doc(R"({"id":"motors","name":"M"},{"id":"chat","name":"Chat"})"), true,
       {"motors", "chat"}},
      {"not JSON", "{\"apps\":[", false, {}},
      {"not an object", "[1,2]", false, {}},
      {"apps missing", R"({"list":[]})", false, {}},
      {"apps not a list", R"({"apps":{"id":"x"}})", false, {}},
      {"an element not an object", doc(R"({"id":"a"},{"id":"b"},"c")"), false, {}},
      {"about_t not an object", doc(R"({"id":"a","about_t":"x"},{"id":"b"})"), false, {}},
      {"android not an object", doc(R"({"id":"a"},{"id":"b","android":[1]})"), false, {}},
      {"windows not an object", doc(R"({"id":"a"},{"id":"b","windows":491772})"), false, {}},
      {"linux not an object", doc(R"({"id":"a"},{"id":"b","linux":"zip"})"), false, {}},
      {"blocks given as null count as absent", doc(R"({"id":"a","windows":null,"about_t":null},{"id":"b"})"), true,
       {"a", "b", "motors"}},
  };
  const QStringList builtIn = idsOf(builtInVeskApps());
  ASSERT_EQ(builtIn.size(), 21);
  for (const Case& c : cases) {
    resetVeskRegistryForTests();
    const int before = veskRegistryVersion().value();
    EXPECT_EQ(applyVeskRegistry(c.body), c.applied) << c.what;
    // An empty expected list means the built-in list must still be in force.
    EXPECT_EQ(idsOf(veskApps()), c.ids.isEmpty() ? builtIn : c.ids) << c.what;
    EXPECT_EQ(veskRegistryVersion().value(), before + (c.applied ? 1 : 0)) << c.what;
  }
  // The app added for this one is the built-in record itself.
  ASSERT_TRUE(applyVeskRegistry(doc(R"({"id":"notes"},{"id":"chat"})")));
  // veskAppById("motors") now finds the appended record, so the built-in record is compared
  // through its emoji on the next line.
  EXPECT_EQ(veskApps().last().name, veskAppById("motors")->name);
  EXPECT_EQ(veskApps().last().emoji, builtInVeskApps()[idsOf(builtInVeskApps()).indexOf("motors")].emoji);

  // A rejected document after a good one leaves the good one in force.
  ASSERT_TRUE(applyVeskRegistry(doc(R"({"id":"a"},{"id":"b"})")));
  EXPECT_FALSE(applyVeskRegistry(doc(R"({"id":"c"})")));
  EXPECT_EQ(idsOf(veskApps()), (QStringList{"a", "b", "motors"}));
}

// Values are read as text whatever their JSON type: id 42 becomes "42", the "ta" value 7 becomes
// "7" and a null "bn" becomes "". An unknown section takes the built-in app's section when one
// exists with that id, else "general".
TEST_F(FamilyRegistryTest, FieldsAreReadAsTheirTextForm) {
  ASSERT_TRUE(applyVeskRegistry(doc(R"(
    {"id":"notes","name":"Notes","emoji":"📝","scheme":"n","package":"p.n","web":"daily-notes",
     "about":"Notes app","section":"social","about_t":{"hi":"नोट्स","ta":7,"bn":null},
     "windows":{"build":491900,"zip":"https://x/n.zip"},"linux":{"build":491901},"android":{"build":1}},
    {"id":42,"name":"Answer"},
    {"id":"plates","section":"no-such-section"},
    {"id":"unknown-app","section":"no-such-section"},
    {"id":"calc","section":"business"})")));
  const VeskApp notes = *veskAppById("notes");
  EXPECT_EQ(notes.name, "Notes");
  EXPECT_EQ(notes.emoji, QString::fromUtf8("📝"));
  EXPECT_EQ(notes.scheme, "n");
  EXPECT_EQ(notes.package, "p.n");
  EXPECT_EQ(notes.web, "daily-notes");
  EXPECT_EQ(notes.section, "social");
  EXPECT_EQ(notes.aboutT, (std::map<QString, QString>{{"hi", QString::fromUtf8("नोट्स")}, {"ta", "7"}, {"bn", ""}}));
  ASSERT_TRUE(notes.windows && notes.linux && notes.android);
  EXPECT_EQ(notes.windows->value("build").toInteger(), 491900);
  EXPECT_EQ(notes.linux->value("build").toInteger(), 491901);

  // A number id reads as its text; without "web" the id is the folder; absent texts are empty.
  const VeskApp answer = *veskAppById("42");
  EXPECT_EQ(answer.web, "42");
  EXPECT_EQ(answer.emoji, "");
  EXPECT_EQ(answer.about, "");
  EXPECT_TRUE(answer.aboutT.empty());
  EXPECT_FALSE(answer.windows.has_value());

  // Sections: a known one is kept; an unknown one falls back to the built-in
  // app's, then to "general".
  EXPECT_EQ(veskAppById("plates")->section, builtInVeskApps()[idsOf(builtInVeskApps()).indexOf("plates")].section);
  EXPECT_EQ(veskAppById("unknown-app")->section, "general");
  EXPECT_EQ(veskAppById("calc")->section, "business");
  EXPECT_FALSE(veskAppById("nobody").has_value());

  for (const VeskApp& a : veskApps()) {
    EXPECT_EQ(a.webUrl(), host.base() + "/static/" + a.web + "/") << a.id.toStdString();
  }
}

// Groups follow the fixed section order, not document order, and sections without apps are left
// out. Within a group apps keep list order. The appended "motors" record therefore closes the
// business group after b1 and b2.
TEST_F(FamilyRegistryTest, AppsAreGroupedBySectionInTheFixedOrder) {
  ASSERT_EQ(veskSections().size(), 5);
  ASSERT_TRUE(applyVeskRegistry(doc(R"(
    {"id":"b1","section":"business"},{"id":"g1","section":"general"},
    {"id":"b2","section":"business"},{"id":"g2","section":"general"})")));
  const auto groups = veskBySection(veskApps());
  ASSERT_EQ(groups.size(), 2);  // social and the two trade sections have none
  EXPECT_EQ(groups[0].first.id, "general");
  EXPECT_EQ(idsOf(groups[0].second), (QStringList{"g1", "g2"}));
  EXPECT_EQ(groups[1].first.id, "business");
  EXPECT_EQ(idsOf(groups[1].second), (QStringList{"b1", "b2", "motors"}));

  // The built-in list fills every section, in the fixed section order.
  resetVeskRegistryForTests();
  const auto all = veskBySection(veskApps());
  ASSERT_EQ(all.size(), 5);
  int total = 0;
  for (int i = 0; i < all.size(); ++i) {
    EXPECT_EQ(all[i].first.id, veskSections()[i].id);
    total += all[i].second.size();
  }
  EXPECT_EQ(total, 21);
  // With the built-in list in force, the test expects every one of the 21 apps to count as
  // installed.
  EXPECT_EQ(installedVeskApps().size(), 21);
}

// The query starts with do and ends with from=motors, with extra pairs in between. A repeated key
// keeps its first position and takes the later value. In the third case, "from" is fixed to
// "motors" and "do" becomes "scan", giving do=scan&from=motors&x=1. Values are percent-encoded, so
// space, +, &, = and # stay inside their value.
TEST_F(FamilyRegistryTest, OpeningAnAppBuildsItsAddress) {
  ASSERT_TRUE(applyVeskRegistry(doc(R"({"id":"plates","web":"reader"},{"id":"chat"})")));
  const VeskApp reader = *veskAppById("plates");
  const QString root = host.base() + "/static/reader/";
  struct Case {
    const char* what;
    QString action;
    QList<QPair<QString, QString>> extra;
    QString expected;
  };
  const Case cases[] = {
      {"the default action", "home", {}, root + "?do=home&from=motors"},
      {"extra keys sit between do and from", "read", {{"vehicle", "MH12 AB 1234"}},
       root + "?do=read&vehicle=MH12%20AB%201234&from=motors"},
      {"a later key wins and keeps the first place", "read", {{"from", "other"}, {"do", "scan"}, {"x", "1"}},
       root + "?do=scan&from=motors&x=1"},
      {"delimiters inside a value stay in it", "read", {{"vehicle", "A+B&c=d#e"}},
       root + "?do=read&vehicle=A%2BB%26c%3Dd%23e&from=motors"},
  };
  for (const Case& c : cases) {
    opened.clear();
    EXPECT_TRUE(openVeskApp(reader, c.action, c.extra)) << c.what;
    ASSERT_EQ(opened.size(), 1) << c.what;
    EXPECT_EQ(opened[0].toString(QUrl::FullyEncoded), c.expected) << c.what;
  }
  // Without an action the call opens "home".
  EXPECT_TRUE(openVeskApp(reader));
  EXPECT_EQ(QUrlQuery(opened.last()).queryItemValue("do"), "home");

  // The launcher's refusal is the answer; so is a host address that is refused.
  openerAnswer = false;
  EXPECT_FALSE(openVeskApp(reader, "read"));
  openerAnswer = true;
  opened.clear();
  // Plain HTTP to a host other than this computer gives an empty address, so opening fails before
  // the opener is called.
  qputenv(kWebBaseEnv, "http://example.com");
  EXPECT_EQ(reader.webUrl(), "");
  EXPECT_FALSE(openVeskApp(reader, "read"));
  EXPECT_TRUE(opened.isEmpty());
}

TEST_F(FamilyRegistryTest, FamilyTextsAndDescriptionsFollowTheLanguage) {
  // The vehicle card's family link: a text of the family's own catalogue.
  const QString english = QStringLiteral("Read number plate");

  // Replaces the bundled catalogue with one that knows a single key in "hi" and "sa" only. "Read
  // number plate" can then be translated only from the family catalogue.
  initI18nFromText(R"({"hi": {"Only in the app catalogue": "केवल ऐप"}, "sa": {"Only in the app catalogue": "संस्कृत"}})",
                   nullptr);
  setLang("hi");
  const QString hindi = rt(english);
  EXPECT_NE(hindi, english);
  // "ne" gets its own family translation, not the Hindi one.
  setLang("ne");
  EXPECT_NE(rt(english), english);
  EXPECT_NE(rt(english), hindi);
  struct Case {
    const char* lang;
    QString text;
    QString expected;
  };
  // Order of lookup: the family catalogue in its own languages, then the app catalogue, then the
  // key unchanged. "sa" is outside the family set, so the family text stays English there.
  const Case cases[] = {
      {"en", english, english},
      {"en", "Only in the app catalogue", "Only in the app catalogue"},
      {"en", "In no catalogue", "In no catalogue"},
      {"hi", "In no catalogue", "In no catalogue"},
      // Not in the family catalogue: the app's own translation.
      {"hi", "Only in the app catalogue", QString::fromUtf8("केवल ऐप")},
      // A language the family catalogue does not carry.
      {"sa", "Only in the app catalogue", QString::fromUtf8("संस्कृत")},
      {"sa", english, english},
  };
  for (const Case& c : cases) {
    setLang(c.lang);
    EXPECT_EQ(rt(c.text), c.expected) << c.lang << " " << c.text.toStdString();
  }

  // veskAbout() prefers the entry of about_t for the current language. Otherwise it returns the
  // about text, which is unchanged here even for "hi" when no catalogue holds it.
  ASSERT_TRUE(applyVeskRegistry(doc(R"(
    {"id":"a","about":"Only in the app catalogue","about_t":{"hi":"हिंदी विवरण","ta":""}},
    {"id":"b","about":"In no catalogue"})")));
  setLang("hi");
  EXPECT_EQ(veskAbout(*veskAppById("a")), QString::fromUtf8("हिंदी विवरण"));
  EXPECT_EQ(veskAbout(*veskAppById("b")), "In no catalogue");
  // "ta" is in neither catalogue, so the empty about_t entry yields the plain English about text.
  setLang("ta");  // an empty entry falls back to the English one
  EXPECT_EQ(veskAbout(*veskAppById("a")), "Only in the app catalogue");
}

// Two calls without force share one request. Its result goes to both callers, bumps the version
// once and is cached verbatim under "vesk.registry". Later calls without force get the remembered
// result with no request. Forced fetches that fail because of status, content or a one-app list
// leave the list and the cache as they were.
TEST_F(FamilyRegistryTest, FetchAppliesCachesAndIsShared) {
  const QByteArray body = doc(R"({"id":"notes","name":"Notes"},{"id":"chat","name":"Chat"})");
  host.answer(200, body);
  QSignalSpy bumps(&veskRegistryVersion(), &VeskRegistryVersion::changed);

  // Two callers without force share one request.
  std::optional<bool> first, second;
  // A null context is accepted; the callbacks are still called.
  refreshVeskRegistry(false, nullptr, [&](bool a) { first = a; });
  refreshVeskRegistry(false, nullptr, [&](bool a) { second = a; });
  ASSERT_TRUE(waitFor([&] { return first && second; }));
  EXPECT_TRUE(*first && *second);
  ASSERT_EQ(host.asked().size(), 1);
  // Minutes since 1970 break caches once a minute.
  EXPECT_EQ(host.asked()[0], "/static/vesk-apps.json?t=" + QByteArray::number(kNowMs / 60000));
  EXPECT_EQ(idsOf(veskApps()), (QStringList{"notes", "chat", "motors"}));
  EXPECT_EQ(bumps.size(), 1);
  EXPECT_EQ(prefs.getString("vesk.registry"), body.toStdString());

  // Once it has ended, a caller without force gets its result, without a request.
  EXPECT_EQ(fetch(false), true);
  EXPECT_EQ(host.asked().size(), 1);

  // Force fetches again; a failure keeps the list and the cache.
  struct Case {
    const char* what;
    int status;
    QByteArray body;
  };
  const Case failures[] = {
      {"server error", 500, doc(R"({"id":"x"},{"id":"y"})")},
      {"not a registry", 200, "<html>maintenance</html>"},
      {"a placeholder with one app", 200, doc(R"({"id":"x"})")},
  };
  for (const Case& c : failures) {
    host.answer(c.status, c.body);
    EXPECT_EQ(fetch(true), false) << c.what;
    EXPECT_EQ(idsOf(veskApps()), (QStringList{"notes", "chat", "motors"})) << c.what;
    EXPECT_EQ(prefs.getString("vesk.registry"), body.toStdString()) << c.what;
  }
  // One shared request plus the three forced ones.
  EXPECT_EQ(host.asked().size(), 4);
  // The remembered result is the last fetch's.
  EXPECT_EQ(fetch(false), false);
  EXPECT_EQ(host.asked().size(), 4);
  EXPECT_EQ(bumps.size(), 1);
}

TEST_F(FamilyRegistryTest, NoHostMeansNoFetch) {
  // With the host refused, no request is made and the result is false at once, leaving the
  // built-in list.
  qputenv(kWebBaseEnv, "http://example.com");  // plain HTTP off this computer is refused
  EXPECT_EQ(fetch(true), false);
  EXPECT_EQ(idsOf(veskApps()), idsOf(builtInVeskApps()));
}

// ensureVeskRegistry() applies the cached document at once, raising the version by one, and starts
// a refresh. The host answers 503, so that refresh fails and changes nothing, and later calls in
// the same run do not load or fetch again. A cache that is truncated, has one app, or is not JSON
// at all leaves the built-in list in force.
TEST_F(FamilyRegistryTest, CacheIsAppliedAtTheNextRunAndABrokenOneIgnored) {
  // A run without network shows the last good registry.
  host.answer(503, "");
  prefs.setString("vesk.registry", doc(R"({"id":"notes"},{"id":"motors"},{"id":"chat"})").toStdString());
  const int before = veskRegistryVersion().value();
  ensureVeskRegistry();
  EXPECT_EQ(idsOf(veskApps()), (QStringList{"notes", "motors", "chat"}));
  EXPECT_EQ(veskRegistryVersion().value(), before + 1);
  // The load happens once per run; the refresh it started fails and changes nothing.
  ASSERT_TRUE(waitFor([&] { return !host.asked().isEmpty(); }));
  EXPECT_EQ(fetch(false), false);
  ensureVeskRegistry();
  EXPECT_EQ(veskRegistryVersion().value(), before + 1);
  EXPECT_EQ(host.asked().size(), 1);
  EXPECT_EQ(idsOf(veskApps()), (QStringList{"notes", "motors", "chat"}));

  for (const char* broken : {"{\"apps\":[{\"id\":", "{\"apps\":[{\"id\":\"only\"}]}", "\xff\xfe"}) {
    // The reset lets each broken cache be loaded as if at a fresh run.
    resetVeskRegistryForTests();
    prefs.setString("vesk.registry", broken);
    ensureVeskRegistry();
    EXPECT_EQ(idsOf(veskApps()), idsOf(builtInVeskApps())) << broken;
  }
}

}  // namespace
}  // namespace motors
