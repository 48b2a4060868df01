// The sync client against a stand-in website that gives the answers the real
// one would not: refusals, broken and oversized bodies, silence, photos that
// will not come. Also the address setting and the protected session token.
#include <QElapsedTimer>
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <map>

#include "core/json/read_rules.h"
#include "core/prefs/memory_preferences.h"
#include "core/records/records.h"
#include "fake_web.h"
#include "weblink/web_requester.h"
#include "sync_e2e_support.h"

namespace motors::test {
namespace {

FakeResponse json(const char* body, int status = 200) { return FakeResponse{status, QByteArray(body), false}; }

JsonValue bodyOf(const FakeRequest& r) { return parseJson(r.body.toStdString()).value.value_or(JsonValue()); }

class FakeSync : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(web.listen());
    routes["/api/v1/auth/login"] = [](const FakeRequest&) {
      return json(R"({"ok":true,"token":"tok-123","user":{"username":"ravi"}})");
    };
    routes["/api/v1/auth/logout"] = [](const FakeRequest&) { return json(R"({"ok":true})"); };
    routes["/api/v1/motors/sync"] = [](const FakeRequest&) { return json(R"({"records":{},"deleted":[],"cursor":"1"})"); };
    routes["/api/v1/motors/photo"] = [](const FakeRequest&) { return json(R"({"ok":true})"); };
    web.setHandler([this](const FakeRequest& r) {
      const QByteArray path = r.path.left(r.path.indexOf('?') < 0 ? r.path.size() : r.path.indexOf('?'));
      auto it = routes.find(path);
      return it == routes.end() ? json(R"({"ok":false,"error":"no such page"})", 404) : it->second(r);
    });
    device = std::make_unique<Device>(web.base());
  }

  MotorSync& sync() { return device->sync(); }
  void linkWithCursor() {
    ASSERT_TRUE(device->signIn(QStringLiteral("ravi"), QStringLiteral("pw")).ok);
    ASSERT_TRUE(device->exchange().ok);
    ASSERT_EQ(sync().cursor(), std::optional<std::string>("1"));
    web.clearRequests();
  }

  FakeWeb web;
  std::map<QByteArray, FakeWeb::Handler> routes;
  std::unique_ptr<Device> device;
};

// ---- what went wrong on the way ----

TEST_F(FakeSync, AnAnswerThatBreaksOffGoesElsewhereOrNeverComesIsToldForWhatItIs) {
  linkWithCursor();
  SyncLimits limits;
  // A host that never answers is told after this long without a byte.
  limits.exchange.firstByteMs = 400;
  sync().setLimits(limits);
  FakeResponse cutShort = json(R"({"records":{},"cursor":"2"})");
  cutShort.shortBy = 500;
  FakeResponse elsewhere = json("", 302);
  elsewhere.location = "http://192.0.2.1/api/v1/motors/sync";
  FakeResponse silent;
  silent.silent = true;
  struct Case {
    const char* name;
    FakeResponse answer;
    QString message;
  } cases[] = {
      {"half the announced body, then a hang-up", cutShort,
       QStringLiteral("The website broke off the connection before its answer was complete. Try again.")},
      {"a redirect to another host", elsewhere,
       QStringLiteral("The website sent this app to another address. Check the website address.")},
      {"silence", silent, QStringLiteral("The website did not answer in time. Try again later.")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    routes["/api/v1/motors/sync"] = [&c](const FakeRequest&) { return c.answer; };
    QElapsedTimer clock;
    clock.start();
    const SyncResult r = device->exchange();
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.message, c.message);
    EXPECT_LT(clock.elapsed(), 10000) << "took " << clock.elapsed() << " ms to say so";
    EXPECT_EQ(sync().cursor(), std::optional<std::string>("1"));
    EXPECT_TRUE(sync().linked());
  }
  // Nobody listening at all is still the connection.
  QTcpServer probe;
  ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
  const QString dead = QStringLiteral("http://127.0.0.1:%1").arg(probe.serverPort());
  probe.close();
  ASSERT_TRUE(sync().setBase(dead));
  EXPECT_EQ(device->exchange().message, QStringLiteral("Could not reach the server. Check your internet connection."));
}

TEST(HttpFirstByte, AnAnswerThatKeepsComingIsNotCutByTheFirstByteDeadline) {
  // A slow, steady answer: a byte every 100 ms, longer in all than the deadline for the first byte.
  QTcpServer server;
  ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
  QObject::connect(&server, &QTcpServer::newConnection, &server, [&server] {
    QTcpSocket* s = server.nextPendingConnection();
    auto* tick = new QTimer(s);
    auto sent = std::make_shared<int>(0);
    QObject::connect(s, &QTcpSocket::readyRead, s, [s, tick] {
      s->readAll();
      if (tick->isActive()) return;
      s->write("HTTP/1.1 200 OK\r\nContent-Length: 20\r\nConnection: close\r\n\r\n");
      tick->start(100);
    });
    QObject::connect(tick, &QTimer::timeout, s, [s, tick, sent] {
      s->write("x");
      if (++*sent == 20) {
        tick->stop();
        s->disconnectFromHost();
      }
    });
  });
  WebRequester web;
  HttpLimits limits;
  limits.firstByteMs = 300;
  limits.idleMs = 1000;
  std::optional<HttpReply> reply;
  web.get(QUrl(QStringLiteral("http://127.0.0.1:%1/slow").arg(server.serverPort())), {}, limits,
          [&reply](const HttpReply& r) { reply = r; });
  ASSERT_TRUE(waitUntil([&] { return reply.has_value(); }, 10000));
  EXPECT_EQ(reply->status, 200);
  EXPECT_EQ(reply->body, QByteArray(20, 'x'));
}

// ---- sign-in ----

TEST_F(FakeSync, SignInAnswersAreReadByTheirRules) {
  const char* bad = "The website did not answer properly.";
  struct Case {
    const char* name;
    int status;
    const char* body;
    bool ok;
    const char* message;
    const char* mfaToken;
  } cases[] = {
      {"second step", 200, R"({"ok":false,"mfa_required":true,"mfa_token":"T-1"})", false, "", "T-1"},
      {"refusal with a text", 401, R"({"ok":false,"error":"Wrong user name or password."})", false,
       "Wrong user name or password.", nullptr},
      {"401 that is not JSON", 401, "Unauthorized", false, "Please sign in first.", nullptr},
      {"ok false and nothing else", 200, R"({"ok":false})", false, "Something went wrong.", nullptr},
      {"an error page", 502, "<html>Bad gateway</html>", false, bad, nullptr},
      {"JSON but not an object", 200, "[1,2]", false, bad, nullptr},
      {"an error that is not text", 400, R"({"ok":false,"error":42})", false, "42", nullptr},
      {"success without a token", 200, R"({"ok":true})", false, bad, nullptr},
      {"a token that would break the header", 200, R"({"ok":true,"token":"a\r\nX-Evil: 1"})", false, bad, nullptr},
      {"a cookie name that is no name", 200, R"({"ok":true,"token":"t","cookie":"a b"})", false, bad, nullptr},
      {"ok absent counts as success", 200, R"({"token":"t-9"})", true, "", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    routes["/api/v1/auth/login"] = [&c](const FakeRequest&) { return json(c.body, c.status); };
    Device d(web.base());
    SyncResult r = d.signIn(QStringLiteral("ravi"), QStringLiteral("pw"));
    EXPECT_EQ(r.ok, c.ok);
    EXPECT_EQ(r.message, QString::fromUtf8(c.message));
    EXPECT_EQ(r.mfaToken, c.mfaToken ? std::optional<QString>(QString::fromUtf8(c.mfaToken)) : std::nullopt);
    EXPECT_EQ(d.sync().linked(), c.ok);
    EXPECT_EQ(d.prefs().getString(kSyncTokenKey).has_value(), c.ok);
    if (c.ok) {
      EXPECT_EQ(d.sync().user(), QString());
      EXPECT_EQ(d.sync().cookieName(), QStringLiteral("vesk_session"));
    }
  }
}

TEST_F(FakeSync, UserNameIsTrimmedPasswordAndCodeGoAsTheyMustAndTheCodeStepSendsItsToken) {
  routes["/api/v1/auth/login"] = [](const FakeRequest&) {
    return json(R"({"ok":false,"mfa_required":true,"mfa_token":"T-77"})");
  };
  routes["/api/v1/auth/mfa"] = [](const FakeRequest&) { return json(R"({"ok":true,"token":"tok-5"})"); };
  SyncResult first = device->signIn(QStringLiteral("  ravi \t"), QStringLiteral(" p w "));
  ASSERT_TRUE(first.mfaToken.has_value());
  SyncResult second = awaitResult([&](auto done) { sync().verifyMfa(*first.mfaToken, QStringLiteral(" 123456 "), done); });
  ASSERT_TRUE(second.ok);

  const auto login = web.requestsTo("/api/v1/auth/login");
  ASSERT_EQ(login.size(), 1);
  EXPECT_EQ(login[0].method, "POST");
  EXPECT_EQ(asS(bodyOf(login[0]).find("username")), "ravi");
  EXPECT_EQ(asS(bodyOf(login[0]).find("password")), " p w ");
  EXPECT_EQ(login[0].headers.value("accept"), "application/json");
  EXPECT_EQ(login[0].headers.value("content-type"), "application/json");
  EXPECT_FALSE(login[0].headers.contains("cookie"));
  const auto mfa = web.requestsTo("/api/v1/auth/mfa");
  ASSERT_EQ(mfa.size(), 1);
  EXPECT_EQ(asS(bodyOf(mfa[0]).find("mfa_token")), "T-77");
  EXPECT_EQ(asS(bodyOf(mfa[0]).find("code")), "123456");
}

TEST_F(FakeSync, EveryCallAfterSignInCarriesTheSessionCookie) {
  struct Case {
    const char* login;
    const char* cookie;
  } cases[] = {
      {R"({"ok":true,"token":"abc","user":{"username":"ravi"}})", "vesk_session=abc"},
      {R"({"ok":true,"token":"abc","cookie":"shop_sess","user":{"username":"ravi"}})", "shop_sess=abc"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.login);
    routes["/api/v1/auth/login"] = [&c](const FakeRequest&) { return json(c.login); };
    Device d(web.base());
    ASSERT_TRUE(d.signIn(QStringLiteral("ravi"), QStringLiteral("pw")).ok);
    web.clearRequests();
    ASSERT_TRUE(d.exchange().ok);
    awaitMessage([&](auto done) { d.sync().setShowroom(true, done); });
    d.restart(false);  // the cookie name and the session outlive a restart
    awaitMessage([&](auto done) { d.sync().saveCareSettings(false, 15, 7, done); });
    ASSERT_EQ(web.requests().size(), 3);
    for (const auto& r : web.requests()) EXPECT_EQ(r.headers.value("cookie"), c.cookie) << r.path.toStdString();
  }
}

// ---- bad sync answers ----

TEST_F(FakeSync, ABadSyncAnswerChangesNothingAndTheNextExchangeSendsEverythingAgain) {
  linkWithCursor();
  SyncLimits limits;
  // Only the size limit is tight: every row gets its answer, or its hang-up, at once.
  limits.exchange.maxBytes = 1024 * 1024;
  sync().setLimits(limits);
  Vehicle v;
  v.make = "Tata";
  device->store().addVehicle(v);

  const QByteArray huge = R"({"records":{},"cursor":"9","pad":")" + QByteArray(2 * 1024 * 1024, 'x') + R"("})";
  const QString bad = QStringLiteral("The website did not answer properly.");
  struct Case {
    const char* name;
    FakeResponse answer;
    QString message;
    bool dropsSession;
  } cases[] = {
      {"not JSON", json("<html>oops</html>"), bad, false},
      {"a list", json("[]"), bad, false},
      {"records not an object", json(R"({"records":[],"cursor":"2"})"), bad, false},
      {"a record that is no object", json(R"({"records":{"vehicle":[5]},"cursor":"2"})"), bad, false},
      {"a record without uid", json(R"({"records":{"vehicle":[{"make":"X"}]},"cursor":"2"})"), bad, false},
      {"photos of the wrong shape", json(R"({"records":{"vehicle":[{"uid":"v1","photos":"no"}]},"cursor":"2"})"),
       bad, false},
      {"deletions not a list", json(R"({"records":{},"deleted":"all","cursor":"2"})"), bad, false},
      {"a good record next to a bad one",
       json(R"({"records":{"vendor":[{"uid":"n1","name":"Bosch"}],"sale":[7]},"cursor":"2"})"), bad, false},
      // A cursor the website could never take back as "since", next to a good record.
      {"a cursor that is an object", json(R"({"records":{"vendor":[{"uid":"n1"}]},"cursor":{}})"), bad, false},
      {"a negative cursor", json(R"({"records":{"vendor":[{"uid":"n1"}]},"cursor":-1})"), bad, false},
      {"a cursor with a fraction", json(R"({"records":{"vendor":[{"uid":"n1"}]},"cursor":1.5})"), bad, false},
      {"a cursor of letters", json(R"({"records":{"vendor":[{"uid":"n1"}]},"cursor":"abc"})"), bad, false},
      {"a cursor with a NUL", json(R"({"records":{"vendor":[{"uid":"n1"}]},"cursor":"2\u0000"})"), bad, false},
      {"a cursor past 64 bits", json(R"({"records":{"vendor":[{"uid":"n1"}]},"cursor":"99999999999999999999"})"),
       bad, false},
      {"a uid that climbs folders", json(R"({"records":{"vendor":[{"uid":"../x"}]},"cursor":"2"})"), bad, false},
      {"one uid twice in a kind",
       json(R"({"records":{"vendor":[{"uid":"n1","name":"A"},{"uid":"n1","name":"B"}]},"cursor":"2"})"), bad, false},
      {"an error with its text", json(R"({"ok":false,"error":"Down for maintenance"})", 503),
       QStringLiteral("Down for maintenance"), false},
      {"a body past the size limit", FakeResponse{200, huge, false}, bad, false},
      {"a hang-up instead of an answer", FakeResponse{200, {}, false, true},
       QStringLiteral("The website broke off the connection before its answer was complete. Try again."), false},
      {"a 401 that is not JSON", json("gone", 401), QStringLiteral("Please sign in first."), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (!sync().linked()) {
      ASSERT_TRUE(device->signIn(QStringLiteral("ravi"), QStringLiteral("pw")).ok);
    }
    const std::string storeBefore = device->store().toJson();
    const std::string printsBefore = sync().syncState().prints.toJson();
    const auto prefsPrints = device->prefs().getString(kSyncPrintsKey);
    routes["/api/v1/motors/sync"] = [&c](const FakeRequest&) { return c.answer; };

    SyncResult r = device->exchange();
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.message, c.message);
    EXPECT_EQ(sync().lastError(), c.message);
    EXPECT_FALSE(sync().busy());
    EXPECT_EQ(device->store().toJson(), storeBefore);
    EXPECT_EQ(sync().syncState().prints.toJson(), printsBefore);
    EXPECT_EQ(device->prefs().getString(kSyncPrintsKey), prefsPrints);
    EXPECT_EQ(sync().cursor(), std::optional<std::string>("1"));
    EXPECT_EQ(sync().linked(), !c.dropsSession);
  }

  // A good answer again: the vehicle that never got through goes now.
  ASSERT_TRUE(device->signIn(QStringLiteral("ravi"), QStringLiteral("pw")).ok);
  routes["/api/v1/motors/sync"] = [](const FakeRequest&) { return json(R"({"records":{},"cursor":"3"})"); };
  web.clearRequests();
  ASSERT_TRUE(device->exchange().ok);
  const auto sent = web.requestsTo("/api/v1/motors/sync");
  ASSERT_EQ(sent.size(), 1);
  const JsonValue request = bodyOf(sent[0]);
  const JsonValue* changes = request.find("changes");
  ASSERT_TRUE(changes && changes->find("vehicle")) << sent[0].body.toStdString();
  EXPECT_EQ(changes->find("vehicle")->asArray().size(), 1u);
  EXPECT_EQ(asS(request.find("since")), "1");
  EXPECT_EQ(sync().cursor(), std::optional<std::string>("3"));
  EXPECT_FALSE(sync().lastError().has_value());
}

TEST_F(FakeSync, ADeletionGoesOutWithTheWholeUidWhenItHoldsAColon) {
  // Records made on the website or another device may have uids like "shop7:vd1".
  routes["/api/v1/motors/sync"] = [](const FakeRequest&) {
    return json(R"({"records":{"vendor":[{"uid":"shop7:vd1","name":"Bosch"},{"uid":"n2","name":"Lucas"}]},)"
                R"("deleted":[],"cursor":"1"})");
  };
  linkWithCursor();
  ASSERT_EQ(Device::uids(device->store().vendors()), (std::set<std::string>{"shop7:vd1", "n2"}));

  routes["/api/v1/motors/sync"] = [](const FakeRequest&) { return json(R"({"records":{},"cursor":"2"})"); };
  for (const Vendor& v : std::vector<Vendor>(device->store().vendors().items()))
    ASSERT_TRUE(device->store().deleteVendor(v.id));
  ASSERT_TRUE(device->exchange().ok);
  const auto sent = web.requestsTo("/api/v1/motors/sync");
  ASSERT_EQ(sent.size(), 1);
  const JsonValue body = bodyOf(sent[0]);
  const JsonValue* deleted = body.find("deleted");
  ASSERT_TRUE(deleted && deleted->isArray()) << sent[0].body.toStdString();
  std::set<std::pair<std::string, std::string>> gone;
  for (const JsonValue& d : deleted->asArray()) gone.insert({asS(d.find("kind")), asS(d.find("uid"))});
  EXPECT_EQ(gone, (std::set<std::pair<std::string, std::string>>{{"vendor", "shop7:vd1"}, {"vendor", "n2"}}));

  // Sent once: the next exchange does not offer them again.
  web.clearRequests();
  ASSERT_TRUE(device->exchange().ok);
  const auto again = web.requestsTo("/api/v1/motors/sync");
  ASSERT_EQ(again.size(), 1);
  const JsonValue next = bodyOf(again[0]);
  const JsonValue* none = next.find("deleted");
  EXPECT_TRUE(!none || none->asArray().empty()) << again[0].body.toStdString();
}

TEST_F(FakeSync, APhotoThatWillNotDownloadIsNotHeldAndNotDeletedOnTheWebsite) {
  linkWithCursor();
  const std::string png = fakePng('z');
  routes["/api/v1/motors/sync"] = [](const FakeRequest&) {
    return json(R"({"records":{
      "vehicle":[{"uid":"veh1","make":"Tata","status":"available"}],
      "photo":[{"uid":"ph1","vehicle_uid":"veh1","url":"/media/ph1"},
               {"uid":"ph2","vehicle_uid":"veh1","url":"@evil.example/ph2"},
               {"uid":"ph3","vehicle_uid":"veh1","url":"/media/ph3"},
               {"uid":"ph4","vehicle_uid":"nobody","url":"/media/ph4"}]},
      "cursor":"2"})");
  };
  routes["/media/ph1"] = [](const FakeRequest&) { return json("missing", 404); };
  routes["/media/ph3"] = [png](const FakeRequest&) { return FakeResponse{200, QByteArray::fromStdString(png), false}; };

  SyncResult r = device->exchange();
  ASSERT_TRUE(r.ok) << r.message.toStdString();
  const Vehicle* v = device->vehicle("veh1");
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->photoUids, std::vector<std::string>{"ph3"});
  EXPECT_EQ(v->photos, std::vector<PhotoData>{base64Of(png)});
  const SyncPrints& prints = sync().syncState().prints;
  EXPECT_NE(prints.find("photo:ph3"), nullptr);
  EXPECT_EQ(prints.find("photo:ph1"), nullptr);
  EXPECT_EQ(prints.find("photo:ph2"), nullptr);

  // Only the website itself is asked for photos, with the session.
  QList<QByteArray> fetched;
  for (const auto& req : web.requests())
    if (req.method == "GET") {
      fetched << req.path;
      EXPECT_EQ(req.headers.value("cookie"), "vesk_session=tok-123");
    }
  EXPECT_EQ(fetched, (QList<QByteArray>{"/media/ph1", "/media/ph3"}));
  EXPECT_TRUE(web.requestsTo("/api/v1/motors/photo").isEmpty()) << "a received photo is not sent back";

  routes["/api/v1/motors/sync"] = [](const FakeRequest&) { return json(R"({"records":{},"cursor":"3"})"); };
  web.clearRequests();
  ASSERT_TRUE(device->exchange().ok);
  const auto next = web.requestsTo("/api/v1/motors/sync");
  ASSERT_EQ(next.size(), 1);
  EXPECT_TRUE(bodyOf(next[0]).find("deleted")->asArray().empty());
}

TEST_F(FakeSync, APhotoUploadThatFailsIsTriedAgainNextTime) {
  linkWithCursor();
  Vehicle v;
  v.make = "Kia";
  const Vehicle added = device->store().addVehicle(v);
  ASSERT_TRUE(device->store().addVehiclePhoto(added.id, base64Of(fakePng('q'))));
  int uploads = 0;
  routes["/api/v1/motors/photo"] = [&uploads](const FakeRequest&) {
    return ++uploads == 1 ? json(R"({"ok":false,"error":"too big"})", 413) : json(R"({"ok":true})");
  };
  ASSERT_TRUE(device->exchange().ok) << "one photo failing does not fail the exchange";
  EXPECT_EQ(uploads, 1);
  ASSERT_TRUE(device->exchange().ok);
  EXPECT_EQ(uploads, 2);
  const auto up = web.requestsTo("/api/v1/motors/photo");
  ASSERT_EQ(up.size(), 2);
  const JsonValue body = bodyOf(up[1]);
  EXPECT_EQ(asS(body.find("uid")), device->store().vehicleById(added.id)->photoUids[0]);
  EXPECT_EQ(asS(body.find("data")), base64Of(fakePng('q')));
  EXPECT_EQ(asInt(body.find("sort_order")), 0);
  ASSERT_TRUE(device->exchange().ok);
  EXPECT_EQ(uploads, 2) << "once held, never sent again";
}

// ---- session lifecycle ----

TEST_F(FakeSync, SigningOutOfflineStillForgetsTheSessionHere) {
  linkWithCursor();
  QTcpServer probe;
  ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
  const QString dead = QStringLiteral("http://127.0.0.1:%1").arg(probe.serverPort());
  probe.close();
  ASSERT_TRUE(sync().setBase(dead));
  bool done = false;
  sync().signOut([&] { done = true; });
  EXPECT_TRUE(done);
  EXPECT_FALSE(sync().linked());
  EXPECT_FALSE(device->prefs().getString(kSyncTokenKey).has_value());
  EXPECT_FALSE(device->prefs().getString(kSyncCursorKey).has_value());
  EXPECT_TRUE(waitUntil([&] { return sync().callsInFlight() == 0; }));
}

TEST_F(FakeSync, WithoutACursorNeitherAStartNorALocalChangeRunsAnExchange) {
  ASSERT_TRUE(device->signIn(QStringLiteral("ravi"), QStringLiteral("pw")).ok);
  device->restart();
  auto quiet = std::make_shared<ManualQuietTimer::State>();
  sync().setQuietTimer(std::make_unique<ManualQuietTimer>(quiet));
  EXPECT_TRUE(sync().linked());
  // An exchange is busy from the moment it starts: none started.
  EXPECT_FALSE(sync().busy());
  Vehicle v;
  v.make = "Fiat";
  device->store().addVehicle(v);
  EXPECT_FALSE(sync().exchangePending());
  EXPECT_EQ(quiet->starts, 0);
  EXPECT_FALSE(sync().busy());
  EXPECT_TRUE(web.requestsTo("/api/v1/motors/sync").isEmpty());
}

TEST_F(FakeSync, ASecondSyncWhileOneRunsIsRefused) {
  linkWithCursor();
  std::optional<SyncResult> first;
  sync().sync(false, [&](const SyncResult& r) { first = r; });
  EXPECT_TRUE(sync().busy());
  SyncResult second = device->exchange();
  EXPECT_FALSE(second.ok);
  EXPECT_EQ(second.message, QStringLiteral("A sync is already running."));
  ASSERT_TRUE(waitUntil([&] { return first.has_value(); }));
  EXPECT_TRUE(first->ok);
}

TEST_F(FakeSync, SigningOutDuringAnExchangeKeepsNoneOfItsSyncState) {
  linkWithCursor();
  routes["/api/v1/motors/sync"] = [](const FakeRequest&) { return json(R"({"records":{},"cursor":"5"})"); };
  std::optional<SyncResult> run;
  sync().sync(false, [&](const SyncResult& r) { run = r; });
  sync().signOut();
  ASSERT_TRUE(waitUntil([&] { return run.has_value(); }));
  EXPECT_FALSE(run->ok);
  EXPECT_FALSE(sync().cursor().has_value());
  EXPECT_FALSE(device->prefs().getString(kSyncCursorKey).has_value());
  EXPECT_FALSE(device->prefs().getString(kSyncPrintsKey).has_value());
}

// ---- web features ----

TEST_F(FakeSync, WebFeatureRequestsAndTheirMessages) {
  linkWithCursor();
  // The showroom and its links.
  routes["/api/v1/motors/showroom"] = [](const FakeRequest&) {
    return json(R"({"ok":true,"showroom":{"on":true,"url":"https://x/s","book_url":"https://x/b"}})");
  };
  EXPECT_EQ(awaitMessage([&](auto done) { sync().setShowroom(true, done); }), std::nullopt);
  EXPECT_EQ(sync().bookLink(), QStringLiteral("https://x/b"));
  routes["/api/v1/motors/showroom"] = [](const FakeRequest&) { return json(R"({"ok":false,"error":"No plan"})", 402); };
  EXPECT_EQ(awaitMessage([&](auto done) { sync().setShowroom(false, done); }), QStringLiteral("No plan"));
  EXPECT_TRUE(asB(sync().showroom().find("on"))) << "a failed change leaves the showroom as it was";

  Vehicle listed, unlisted;
  listed.publicToken = "pub-1";
  EXPECT_EQ(sync().vehicleLink(listed), web.base() + QStringLiteral("/motors/v/pub-1"));
  EXPECT_EQ(sync().vehicleLink(unlisted), QString());
  Job shared, unshared;
  shared.shareToken = "job-9";
  EXPECT_EQ(sync().jobLink(shared), web.base() + QStringLiteral("/motors/job/job-9"));
  EXPECT_EQ(sync().jobLink(unshared), QString());

  // The reminder settings.
  routes["/api/v1/motors/care/settings"] = [](const FakeRequest& r) {
    return json(("{\"ok\":true,\"care\":" + r.body + "}").constData());
  };
  EXPECT_EQ(awaitMessage([&](auto done) { sync().saveCareSettings(true, 15, 7, done); }), std::nullopt);
  EXPECT_EQ(web.requestsTo("/api/v1/motors/care/settings").last().body, R"({"auto":true,"before":15,"every":7})");
  EXPECT_EQ(asInt(sync().careSettings().find("every")), 7);

  // Histories: the registration travels URL-encoded; without a session nothing is asked.
  routes["/api/v1/motors/history"] = [](const FakeRequest&) { return json(R"({"shared":false,"timeline":[]})"); };
  struct Reg {
    QString text;
    QByteArray query;
  } regs[] = {{QStringLiteral("HR26 JK 7788"), "reg=HR26%20JK%207788"}, {QStringLiteral("A&B=1+2"), "reg=A%26B%3D1%2B2"}};
  for (const Reg& reg : regs) {
    web.clearRequests();
    auto h = await<std::optional<QString>>([&](auto done) {
      sync().vehicleHistory(reg.text, [done](const auto& answer, const auto& message) {
        done(answer ? std::optional<QString>() : message);
      });
    });
    ASSERT_TRUE(h.has_value());
    EXPECT_EQ(*h, std::nullopt);
    ASSERT_EQ(web.requests().size(), 1);
    EXPECT_EQ(web.requests()[0].path, "/api/v1/motors/history?" + reg.query);
  }
}

TEST_F(FakeSync, AReminderSmsGoesBetweenTwoExchangesAndReportsItsStatus) {
  linkWithCursor();
  CareVehicle care;
  care.customerName = "Asha";
  const CareVehicle added = device->store().addCare(care);  // this copy may predate its uid
  const LocalDateTime due = LocalDateTime::fromParts(2025, 3, 5, 17, 45);

  struct Case {
    const char* answer;
    std::optional<QString> message;
  } cases[] = {
      {R"({"status":"queued"})", std::nullopt},
      {R"({"status":"sent"})", std::nullopt},
      {R"({"status":"No phone number"})", QStringLiteral("No phone number")},
      {R"({"ok":true})", QStringLiteral("Something went wrong.")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer);
    routes["/api/v1/motors/care/sms"] = [&c](const FakeRequest&) { return json(c.answer); };
    web.clearRequests();
    EXPECT_EQ(awaitMessage([&](auto done) { sync().careSms(added, QStringLiteral("service"), due, done); }), c.message);
    QList<QByteArray> order;
    for (const auto& r : web.requests()) order << r.path;
    EXPECT_EQ(order, (QList<QByteArray>{"/api/v1/motors/sync", "/api/v1/motors/care/sms", "/api/v1/motors/sync"}));
    const JsonValue body = bodyOf(web.requestsTo("/api/v1/motors/care/sms")[0]);
    EXPECT_EQ(asS(body.find("care_uid")), device->store().cares().byId(added.id)->uid);
    EXPECT_FALSE(asS(body.find("care_uid")).empty());
    EXPECT_EQ(asS(body.find("what")), "service");
    EXPECT_EQ(asS(body.find("due")), "2025-03-05");
  }

  // When the first exchange fails, nothing is posted and its message is the answer.
  routes["/api/v1/motors/sync"] = [](const FakeRequest&) { return json(R"({"ok":false,"error":"Maintenance"})", 503); };
  web.clearRequests();
  EXPECT_EQ(awaitMessage([&](auto done) { sync().careSms(added, QStringLiteral("service"), due, done); }),
            QStringLiteral("Maintenance"));
  EXPECT_TRUE(web.requestsTo("/api/v1/motors/care/sms").isEmpty());
}

TEST(SyncLocalFailure, AnAnswerThisDeviceCannotKeepIsNotCalledAConnectionFailure) {
  FakeWeb web;
  ASSERT_TRUE(web.listen());
  int exchanges = 0;
  web.setHandler([&](const FakeRequest& r) {
    if (r.path.startsWith("/api/v1/auth/login")) return json(R"({"ok":true,"token":"tok-123"})");
    ++exchanges;
    return json(R"({"records":{"vendor":[{"uid":"shop7:vd1","name":"Bosch"}]},"deleted":[],"cursor":"2"})");
  });
  QTemporaryDir dir;
  auto prefs = std::make_shared<MemoryPreferences>();
  MotorStore store;
  store.init(prefs);
  store.clearAll();
  MotorSync sync(store, prefs, std::make_unique<SecretStore>(dir.path().toStdString(), false));
  ASSERT_TRUE(sync.setBase(web.base()));
  sync.init();
  ASSERT_TRUE(awaitResult([&](auto done) { sync.signIn(QStringLiteral("ravi"), QStringLiteral("pw"), done); }).ok);

  // The answer arrives, but nothing can be written here: neither the
  // records received nor, after them, where the sync stands.
  prefs->setFailWrites(true);
  const SyncResult r = awaitResult([&](auto done) { sync.sync(false, done); });
  EXPECT_EQ(exchanges, 1);
  EXPECT_FALSE(r.ok);
  const QString local = QStringLiteral(
      "The records from the website could not be saved on this computer (is the disk full?). The next sync "
      "fetches them again.");
  EXPECT_EQ(r.message, local);
  EXPECT_EQ(sync.lastError(), local);
  EXPECT_TRUE(sync.linked());
  prefs->setFailWrites(false);
  store.flush();
}

TEST(SyncNotLinked, NeedsASessionBeforeAnythingIsAsked) {
  FakeWeb web;
  ASSERT_TRUE(web.listen());
  Device d(web.base());
  auto h = await<std::optional<QString>>([&](auto done) {
    d.sync().vehicleHistory(QStringLiteral("HR26"), [done](const auto&, const auto& message) { done(message); });
  });
  ASSERT_TRUE(h.has_value());
  EXPECT_EQ(*h, QStringLiteral("Please sign in first."));
  EXPECT_EQ(d.exchange().message, QStringLiteral("Please sign in first."));
  EXPECT_EQ(awaitMessage([&](auto done) { d.sync().copyVehicleHistory(QStringLiteral("HR26"), done); }),
            QStringLiteral("Please sign in first."));
  EXPECT_TRUE(web.requests().isEmpty());
}

// ---- the website address ----

TEST(WebBaseSetting, HttpsOnlyAndPlainHttpOnlyToThisComputer) {
  const QString insecure =
      QStringLiteral("The website address must begin with https:// (plain http:// only for this computer).");
  const QString invalid = QStringLiteral("The website address is not valid.");
  struct Case {
    const char* text;
    const char* address;  // null: refused
    const char* host;
    QString error;
  } cases[] = {
      {"https://tolven.in", "https://tolven.in", "tolven.in", {}},
      {"https://tolven.in/", "https://tolven.in", "tolven.in", {}},
      {" https://web.example:8443 ", "https://web.example:8443", "web.example:8443", {}},
      {"http://127.0.0.1:8080", "http://127.0.0.1:8080", "127.0.0.1:8080", {}},
      {"http://localhost:9000/", "http://localhost:9000", "localhost:9000", {}},
      {"http://[::1]:7000", "http://[::1]:7000", "[::1]:7000", {}},
      {"http://tolven.in", nullptr, nullptr, insecure},
      {"http://192.168.1.5:8080", nullptr, nullptr, insecure},
      {"ftp://tolven.in", nullptr, nullptr, invalid},
      {"tolven.in", nullptr, nullptr, invalid},
      {"https://user:secret@tolven.in", nullptr, nullptr, invalid},
      {"https://tolven.in/?x=1", nullptr, nullptr, invalid},
      {"", nullptr, nullptr, invalid},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const WebBase b = checkWebBase(QString::fromUtf8(c.text));
    EXPECT_EQ(b.ok(), c.address != nullptr);
    EXPECT_EQ(b.address, QString::fromUtf8(c.address));
    EXPECT_EQ(b.host, QString::fromUtf8(c.host));
    EXPECT_EQ(b.error, c.error);
  }
}

TEST(WebBaseSetting, TheEnvironmentWinsOverThePreferenceWhichWinsOverTheDefault) {
  EXPECT_EQ(chooseWebBase({}, std::nullopt).address, QStringLiteral("https://tolven.in"));
  EXPECT_EQ(chooseWebBase({}, QStringLiteral("https://pref.example")).address, QStringLiteral("https://pref.example"));
  EXPECT_EQ(chooseWebBase(QStringLiteral("https://env.example"), QStringLiteral("https://pref.example")).address,
            QStringLiteral("https://env.example"));
  EXPECT_FALSE(chooseWebBase(QStringLiteral("http://env.example"), QStringLiteral("https://pref.example")).ok());

  // A refused address makes every call fail with its reason, without a request.
  auto shared = std::make_shared<MemoryPreferences>();
  shared->setString(kSyncBaseKey, "http://shop.example");
  MotorStore store;
  store.init(shared);
  qunsetenv(kWebBaseEnv);
  MotorSync sync(store, shared, nullptr);
  EXPECT_FALSE(sync.webBase().ok());
  SyncResult r = awaitResult([&](auto done) { sync.signIn(QStringLiteral("a"), QStringLiteral("b"), done); });
  EXPECT_EQ(r.message, sync.webBase().error);
}

// ---- the session token at rest ----

class TokenAtRest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    prefs = std::make_shared<FilePreferences>(dir.path().toStdString());
    ASSERT_TRUE(prefs->open());
    store.init(prefs);
  }
  std::unique_ptr<MotorSync> open() {
    auto s = std::make_unique<MotorSync>(store, prefs, std::make_unique<SecretStore>(dir.path().toStdString(), false));
    s->load();
    return s;
  }
  QByteArray tokenFile() {
    QFile f(QString::fromStdString(prefs->pathForKey(kSyncTokenKey)));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }

  QTemporaryDir dir;
  std::shared_ptr<FilePreferences> prefs;
  MotorStore store;
};

TEST_F(TokenAtRest, APlainTokenFoundAtStartIsTakenAndWrittenBackProtected) {
  ASSERT_TRUE(prefs->setString(kSyncTokenKey, "plain-session-4711"));
  auto sync = open();
  EXPECT_TRUE(sync->linked());
  EXPECT_EQ(MotorSyncTestAccess::token(*sync), std::optional<std::string>("plain-session-4711"));
  const auto stored = prefs->getString(kSyncTokenKey);
  ASSERT_TRUE(stored.has_value());
  EXPECT_TRUE(SecretStore::isProtected(*stored));
  EXPECT_FALSE(tokenFile().contains("plain-session-4711"));

  sync.reset();
  auto again = open();
  EXPECT_EQ(MotorSyncTestAccess::token(*again), std::optional<std::string>("plain-session-4711"));
}

TEST_F(TokenAtRest, ATokenThatCannotBeOpenedMeansSignedOutNotACrash) {
  ASSERT_TRUE(prefs->setString(kSyncTokenKey, "plain-session-4711"));
  open();
  // The key is gone (another computer, a wiped folder): the stored box cannot be opened.
  ASSERT_TRUE(QFile::remove(dir.filePath(QStringLiteral("motors_sync.key"))));
  EXPECT_FALSE(open()->linked());
  ASSERT_TRUE(prefs->setString(kSyncTokenKey, "aesgcm1:not base64!"));
  EXPECT_FALSE(open()->linked());
}

TEST(SecretStoreFile, SealsPerFolderAndPurposeWithAPrivateKeyFile) {
  QTemporaryDir a, b;
  SecretStore sa(a.path().toStdString(), false), sb(b.path().toStdString(), false);
  EXPECT_EQ(sa.method(), "file");
  const auto box = sa.protect("motors_sync_token", "s3cret-token");
  ASSERT_TRUE(box.has_value());
  EXPECT_TRUE(SecretStore::isProtected(*box));
  EXPECT_EQ(box->find("s3cret-token"), std::string::npos);
  EXPECT_EQ(sa.unprotect("motors_sync_token", *box), std::optional<std::string>("s3cret-token"));
  EXPECT_NE(sa.protect("motors_sync_token", "s3cret-token"), box) << "a fresh nonce every time";

  struct stat st {};
  ASSERT_EQ(::stat(a.filePath(QStringLiteral("motors_sync.key")).toLocal8Bit().constData(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  EXPECT_EQ(sb.unprotect("motors_sync_token", *box), std::nullopt) << "another folder's key";
  EXPECT_EQ(sa.unprotect("another_purpose", *box), std::nullopt);
  std::string tampered = *box;
  tampered[tampered.size() - 6] = tampered[tampered.size() - 6] == 'A' ? 'B' : 'A';
  EXPECT_EQ(sa.unprotect("motors_sync_token", tampered), std::nullopt);
  EXPECT_EQ(sa.unprotect("motors_sync_token", "s3cret-token"), std::nullopt) << "a plain value is not a box";

  // A key file others could read is made private again before use.
  ASSERT_EQ(::chmod(a.filePath(QStringLiteral("motors_sync.key")).toLocal8Bit().constData(), 0644), 0);
  EXPECT_EQ(sa.unprotect("motors_sync_token", *box), std::optional<std::string>("s3cret-token"));
  ASSERT_EQ(::stat(a.filePath(QStringLiteral("motors_sync.key")).toLocal8Bit().constData(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  // Without a folder the key lives with the process.
  SecretStore memory("", false);
  const auto inMemory = memory.protect("motors_sync_token", "t");
  ASSERT_TRUE(inMemory.has_value());
  EXPECT_EQ(SecretStore("", false).unprotect("motors_sync_token", *inMemory), std::optional<std::string>("t"));
}

TEST(SecretStoreKeyring, WithoutAnAnsweringSecretServiceTheKeyFileServes) {
  // No session bus here: the keyring is skipped at once instead of waited for.
  QTemporaryDir dir;
  qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/motors-test-bus");
  SecretStore store(dir.path().toStdString(), true);
  EXPECT_EQ(store.method(), "file");
  QElapsedTimer clock;
  clock.start();
  const auto box = store.protect("motors_sync_token", "tok");
  EXPECT_LT(clock.elapsed(), 5000);
  ASSERT_TRUE(box.has_value());
  EXPECT_EQ(store.unprotect("motors_sync_token", *box), std::optional<std::string>("tok"));
}

}  // namespace
}  // namespace motors::test
