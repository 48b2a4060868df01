// The web host as the app meets it: a real process on 127.0.0.1, driven with plain HTTP.
#include "public_host_fixture.h"

#include "host_store.h"
#include "throttle.h"

namespace webhost_e2e {
namespace {

// ---- sign-in ----

TEST(Totp, MatchesRfc6238SixDigitCodes) {
  struct Case {
    std::int64_t unixTime;
    const char* code;
  } cases[] = {{59, "287082"},         {1111111109, "081804"}, {1111111111, "050471"},
               {1234567890, "005924"}, {2000000000, "279037"}, {20000000000, "353130"}};
  auto secret = webhost::base32Decode(kTotpBase32);
  ASSERT_TRUE(secret);
  EXPECT_EQ(*secret, kTotpSecret);
  for (const auto& c : cases)
    EXPECT_EQ(webhost::totpCode(*secret, c.unixTime / webhost::kTotpPeriod), c.code) << c.unixTime;
}

TEST_F(ShopTest, SignInSessionAndSignOut) {
  Device d(port_);
  // Each failing pair gets the same 401 body, whether the name is unknown or the password is
  // wrong. The last pair differs from the right password only by a trailing space, so the password
  // is expected to match exactly, with no trimming.
  for (auto [user, password] : {std::pair{"alice", "wrong"}, {"nobody", "alice pass"}, {"alice", "alice pass "}}) {
    Answer a = d.login(user, password);
    EXPECT_EQ(a.status, 401) << user << " / " << password;
    EXPECT_EQ(a.body["ok"], false);
    EXPECT_EQ(a.body["error"], "Wrong username or password.");
    EXPECT_FALSE(a.body.contains("token"));
  }

  // No login has happened yet, so the device sends no session and the sync is refused with the
  // sign-in message rather than a generic error.
  Answer noSession = d.post("/api/v1/motors/sync", {{"since", nullptr}});
  EXPECT_EQ(noSession.status, 401);
  EXPECT_EQ(noSession.body["error"], "Please sign in first.");
  // A token of the right length that the host never issued is refused too, so its shape alone
  // earns nothing.
  d.token = std::string(64, 'a');
  EXPECT_EQ(d.post("/api/v1/motors/sync", Json::object()).status, 401) << "a made-up token";

  // Clearing the made-up token leaves the device without a session before the real login.
  d.token.clear();
  Answer ok = d.login("alice", "alice pass");
  ASSERT_EQ(ok.status, 200) << ok.raw;
  EXPECT_EQ(ok.body["ok"], true);
  EXPECT_EQ(ok.body["cookie"], "vesk_session");
  EXPECT_EQ(ok.body["user"]["username"], "alice");
  EXPECT_EQ(ok.body["user"]["shop"], "Sharma Motors");
  // The test expects login to have stored the session token on the device: 64 lowercase hex
  // characters. The same value must appear in the HttpOnly cookie whose name the body reports.
  EXPECT_TRUE(std::regex_match(d.token, std::regex("[0-9a-f]{64}")));
  EXPECT_NE(ok.setCookie.find("vesk_session=" + d.token), std::string::npos);
  EXPECT_NE(ok.setCookie.find("HttpOnly"), std::string::npos);
  EXPECT_EQ(d.post("/api/v1/motors/sync", Json::object()).status, 200);

  // The second device signs in to the same account before the first signs out, so the logout below
  // can be shown to end only the session that asked.
  Device other = signedIn("alice", "alice pass");
  EXPECT_EQ(d.post("/api/v1/auth/logout", Json::object()).status, 200);
  Answer after = d.post("/api/v1/motors/sync", Json::object());
  EXPECT_EQ(after.status, 401);
  EXPECT_EQ(after.body["error"], "Please sign in first.");
  // A GET endpoint checks the session as well, not only the POST ones.
  EXPECT_EQ(d.get("/api/v1/motors/history?reg=HR26JK7788").status, 401);
  EXPECT_EQ(other.post("/api/v1/motors/sync", Json::object()).status, 200)
      << "signing out one device leaves the others signed in";
}

// This account has an authenticator secret, so the right password alone only opens a second step.
TEST_F(WebhostTest, SecondStepWithAuthenticatorCode) {
  addUser("bob", "bob pass", "Bob Autos", {"--totp-secret", kTotpBase32});
  startServer();
  Device d(port_);

  // The first step answers 200 with ok false and an mfa_token but no session token, and the device
  // must not have picked one up.
  Answer first = d.login("bob", "bob pass");
  ASSERT_EQ(first.status, 200) << first.raw;
  EXPECT_EQ(first.body["ok"], false);
  EXPECT_EQ(first.body["mfa_required"], true);
  EXPECT_FALSE(first.body.contains("token"));
  EXPECT_TRUE(d.token.empty());
  std::string mfaToken = first.body["mfa_token"].get<std::string>();

  // The current step counter is the Unix time divided by 30, so this test assumes the host uses
  // 30-second steps.
  std::int64_t step = std::chrono::duration_cast<std::chrono::seconds>(
                          std::chrono::system_clock::now().time_since_epoch()).count() / 30;
  // The codes of the two steps on either side of the current one are collected so the wrong code
  // cannot fall inside any tolerance window of up to two steps.
  std::set<std::string> window;
  for (std::int64_t s = step - 2; s <= step + 2; ++s) window.insert(webhost::totpCode(kTotpSecret, s));
  // The loop bumps the number until it is outside that set. For example, if "123456" were one of
  // the five codes, the test would use "123457".
  std::string wrong = "123456";
  while (window.count(wrong)) wrong = std::to_string(std::stoi(wrong) + 1);

  // A wrong code answers 401 "Wrong code." but leaves the mfa_token usable for the right code that
  // follows.
  Answer bad = d.post("/api/v1/auth/mfa", {{"mfa_token", mfaToken}, {"code", wrong}});
  EXPECT_EQ(bad.status, 401);
  EXPECT_EQ(bad.body["error"], "Wrong code.");

  // A wrong code leaves the step open: the right one still signs in.
  std::string code = webhost::totpCode(kTotpSecret, step);
  Answer good = d.post("/api/v1/auth/mfa", {{"mfa_token", mfaToken}, {"code", code}});
  ASSERT_EQ(good.status, 200) << good.raw;
  EXPECT_EQ(good.body["ok"], true);
  EXPECT_EQ(good.body["user"]["username"], "bob");
  // The session token arrives in the body of the second-step answer, and the test copies it onto
  // the device by hand.
  d.token = good.body["token"].get<std::string>();
  EXPECT_EQ(d.post("/api/v1/motors/sync", Json::object()).status, 200);

  Device again(port_);
  // A fresh sign-in gives a new mfa_token. Sending the already-used code with it must fail, so a
  // code is tied to one successful sign-in, not to one step.
  std::string second = again.login("bob", "bob pass").body["mfa_token"].get<std::string>();
  Answer replay = again.post("/api/v1/auth/mfa", {{"mfa_token", second}, {"code", code}});
  EXPECT_EQ(replay.status, 401) << "a code is good for one sign-in only";
  // The first mfa_token already finished its sign-in and is refused even with the code that
  // worked.
  EXPECT_EQ(again.post("/api/v1/auth/mfa", {{"mfa_token", mfaToken}, {"code", code}}).status, 401)
      << "a finished step cannot be used again";

  std::string third = again.login("bob", "bob pass").body["mfa_token"].get<std::string>();
  // Five wrong codes in one step. Together with the earlier wrong one, that makes six for this
  // account, below the ten that the later lock test shows answer 429. The refusal therefore comes
  // from the step's own limit.
  for (int i = 0; i < 5; ++i)
    EXPECT_EQ(again.post("/api/v1/auth/mfa", {{"mfa_token", third}, {"code", wrong}}).status, 401);
  Answer locked = again.post("/api/v1/auth/mfa",
                             {{"mfa_token", third}, {"code", webhost::totpCode(kTotpSecret, step + 1)}});
  EXPECT_EQ(locked.status, 401) << "five wrong codes end the step";
  EXPECT_EQ(locked.body["error"], "The sign-in has expired. Please sign in again.");
}

TEST(HostSessions, ASessionAndASignInStepEndWhenTheirTimeIsUp) {
  // The host's clock is the test's: time moves by assignment, not by waiting.
  std::int64_t now = 1'700'000'000;
  // HostStore is driven directly with a clock the test owns, so no server process is started.
  webhost::HostConfig config;
  // A 3-second session lifetime keeps the traced numbers small.
  config.sessionTtlSeconds = 3;
  // The lambda holds now by reference: each change to now moves the store's time. The store is
  // destroyed at the end of the inner block, before now goes out of scope.
  config.clock = [&now] { return now; };
  std::string dir = (fs::temp_directory_path() / "webhost-clock-XXXXXX").string();
  // mkdtemp replaces the trailing XXXXXX inside dir's own buffer and returns nullptr on failure.
  ASSERT_NE(mkdtemp(dir.data()), nullptr);
  {
    webhost::HostStore store(config);
    store.open(dir + "/host.db", std::string(32, 'k'));
    // addUser reports problems as text, and the test requires none. The second account gets a TOTP
    // secret so that startMfa below has an account that needs a second step.
    ASSERT_EQ(store.addUser("alice", "alice pass", "Sharma Motors", std::nullopt), "");
    ASSERT_EQ(store.addUser("bob", "bob pass", "Bose Cars", std::string(kTotpBase32)), "");
    const auto alice = store.account("alice");
    const auto bob = store.account("bob");
    ASSERT_TRUE(alice && bob);

    // The session and the sign-in step both start at 1'700'000'000. With a lifetime of 3, the
    // session is still good at 1'700'000'002 and refused at 1'700'000'003: the end second itself
    // no longer counts.
    const std::string token = store.startSession(alice->userId);
    const std::string step = store.startMfa(bob->userId);
    EXPECT_TRUE(store.session(token));
    EXPECT_TRUE(store.mfaAccountName(step));
    now += 2;
    EXPECT_TRUE(store.session(token)) << "still inside its time";
    now += 1;
    EXPECT_FALSE(store.session(token)) << "refused from the second it runs out";
    // A session started now lasts its own time.
    const std::string later = store.startSession(alice->userId);
    // A session begun at 1'700'000'003 runs from that moment, not from the first session's start.
    EXPECT_TRUE(store.session(later));
    // An hour later both the new session and the sign-in step have ended. The step's own lifetime
    // is not set here, but an hour past its start is enough for it to run out.
    now += 3600;
    EXPECT_FALSE(store.session(later));
    EXPECT_FALSE(store.mfaAccountName(step)) << "a sign-in step runs out too";
  }
  // The store has already been destroyed by the block above, so the directory can be removed.
  fs::remove_all(dir);
}

TEST_F(WebhostTest, CommandLineRefusesUnsafeOrBrokenAccounts) {
  // Each case is a set of arguments plus what goes to stdin, and every one must make the command
  // exit non-zero.
  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::string input;
  } cases[] = {
      {"password on the command line is not offered", {"--add-user", "x", "--shop", "S"}, "pw\n"},
      {"empty password", {"--add-user", "x", "--password-stdin"}, "\n"},
      {"TOTP secret not Base32", {"--add-user", "x", "--password-stdin", "--totp-secret", "not*base32"}, "pw\n"},
      {"TOTP secret too short", {"--add-user", "x", "--password-stdin", "--totp-secret", "GEZDGNBV"}, "pw\n"},
      {"nothing to do", {}, ""},
  };
  for (const auto& c : cases) {
    // --db comes first in each run, so a failure comes from the case's own arguments and not from
    // a missing database path. The first case has a password on stdin but no --password-stdin, and
    // it must still fail.
    std::vector<std::string> args{"--db", db_};
    args.insert(args.end(), c.args.begin(), c.args.end());
    EXPECT_NE(runToEnd(args, c.input).exitCode, 0) << c.what;
  }
  addUser("alice", "alice pass", "Sharma Motors");
  // Adding a name that already exists fails, even with a different password.
  EXPECT_NE(runToEnd({"--db", db_, "--add-user", "alice", "--password-stdin"}, "other\n").exitCode, 0)
      << "a user name is taken once";
  // The TOTP secret can come through stdin as well, out of sight of other local users.
  EXPECT_EQ(runToEnd({"--db", db_, "--add-user", "bob", "--password-stdin", "--totp-secret", "-"},
                     std::string("bob pass\n") + kTotpBase32 + "\n").exitCode, 0);
  // The database's key lives beside it, under the database path plus ".key".
  std::ifstream key(db_ + ".key");
  EXPECT_TRUE(key.good());
  // Only owner bits may be set. For example, 0600 passes, while 0640 fails because of the group
  // read bit.
  EXPECT_EQ(fs::status(db_ + ".key").permissions() & (fs::perms::group_all | fs::perms::others_all),
            fs::perms::none);
}

// ---- the exchange ----

TEST_F(ShopTest, DevicesSeeEachOthersChangesButNotTheirOwn) {
  // The first two accounts share a shop, as the expectations below show; the third belongs to
  // another shop.
  Device a = signedIn("alice", "alice pass");
  Device b = signedIn("ravi", "ravi pass");
  Device c = signedIn("carol", "carol pass");

  Json paper{{"uid", "p1"}, {"vehicle_uid", "v1"}, {"item", "RC"}, {"status", "pending"}, {"sort_order", 0}};
  // This is the first device's first sync with no cursor. Its answer carries the shop profile, a
  // cursor made only of digits, the showroom switched off and the default care settings of 15 and
  // 7. It does not carry the records the device just sent.
  Json first = a.sync({{"vehicle", {vehicle("v1", 450000.0)}}, {"paper", {paper}}});
  EXPECT_TRUE(uidsOf(first, "vehicle").empty()) << "the sender's own records are not echoed";
  EXPECT_TRUE(uidsOf(first, "paper").empty());
  EXPECT_EQ(first["profile"]["name"], "Sharma Motors");
  EXPECT_TRUE(std::regex_match(first["cursor"].get<std::string>(), std::regex("[0-9]+")));
  EXPECT_EQ(first["showroom"]["on"], false);
  EXPECT_EQ(first["care"], (Json{{"auto", false}, {"before", 15}, {"every", 7}}));

  // The second device receives the vehicle with a host-added updated_at, along with the paper the
  // first device sent.
  Json atB = b.sync();
  ASSERT_NE(itemOf(atB, "vehicle", "v1"), nullptr);
  EXPECT_EQ((*itemOf(atB, "vehicle", "v1"))["make"], "Maruti");
  EXPECT_TRUE(itemOf(atB, "vehicle", "v1")->contains("updated_at"));
  EXPECT_EQ(uidsOf(atB, "paper"), std::set<std::string>{"p1"});

  Json sale{{"uid", "s1"}, {"vehicle_uid", "v1"}, {"buyer_name", "Kiran"}, {"sale_price", 430000.0}};
  // The second device overwrites the vehicle's price from 450000 to 430000. Its own answer again
  // echoes neither its vehicle nor its sale.
  Json fromB = b.sync({{"vehicle", {vehicle("v1", 430000.0)}}, {"sale", {sale}}});
  EXPECT_TRUE(uidsOf(fromB, "vehicle").empty());
  EXPECT_TRUE(uidsOf(fromB, "sale").empty());

  Json atA = a.sync();
  ASSERT_NE(itemOf(atA, "vehicle", "v1"), nullptr);
  // The first device now sees the 430000 sent by the other device, so the later write replaces the
  // earlier one.
  EXPECT_EQ((*itemOf(atA, "vehicle", "v1"))["ask_price"], 430000.0);
  EXPECT_EQ(uidsOf(atA, "sale"), std::set<std::string>{"s1"});
  EXPECT_TRUE(uidsOf(atA, "paper").empty()) << "a's own paper still is not sent back";
  // The profile is sent only when it changed after the device's cursor.
  EXPECT_FALSE(atA.contains("profile")) << "the profile did not change since a's cursor";

  // With nothing new since the last cursor, both records and deleted come back empty.
  Json quiet = a.sync();
  EXPECT_TRUE(quiet["records"].empty());
  EXPECT_TRUE(quiet["deleted"].empty());

  Json profile{{"name", "Sharma Motors & Service"}, {"tagline", ""}, {"phone", "98100 00000"}, {"address", ""}};
  // The third sync argument is a new profile. The sender does not get it back, but the other
  // device of the shop receives it exactly as sent.
  EXPECT_FALSE(a.sync(Json::object(), Json::array(), &profile).contains("profile"));
  EXPECT_EQ(b.sync()["profile"], profile);

  // The other shop's first sync carries no records of this shop, only its own profile.
  Json otherShop = c.sync();
  EXPECT_TRUE(otherShop["records"].empty()) << "another shop never sees these records";
  EXPECT_EQ(otherShop["profile"]["name"], "Other Motors");
}

TEST_F(ShopTest, DeletionsTravelAsTombstones) {
  Device a = signedIn("alice", "alice pass");
  Device b = signedIn("ravi", "ravi pass");
  Json sale{{"uid", "s1"}, {"vehicle_uid", "v1"}, {"sale_price", 1000.0}};
  a.sync({{"vehicle", {vehicle("v1", 1000.0)}}, {"sale", {sale}}});
  b.sync();

  // The deletions list s1, which the host holds, and a uid the host never saw.
  Json own = a.sync(Json::object(), {{{"kind", "sale"}, {"uid", "s1"}}, {{"kind", "sale"}, {"uid", "never-held"}}});
  EXPECT_TRUE(own["deleted"].empty()) << "the deleting device is not told its own deletion";

  Json atB = b.sync();
  // Only s1 reaches the second device as a tombstone; the unknown uid is dropped.
  EXPECT_EQ(atB["deleted"], (Json{{{"kind", "sale"}, {"uid", "s1"}}}))
      << "only what the website held travels as a deletion";
  EXPECT_TRUE(uidsOf(atB, "sale").empty());

  // A device that still holds the record and edits it brings it back for everyone.
  b.sync({{"sale", {sale}}});
  // The second device re-sent s1 after its deletion, so the first device receives the record again
  // with no tombstone.
  Json atA = a.sync();
  EXPECT_EQ(uidsOf(atA, "sale"), std::set<std::string>{"s1"});
  EXPECT_TRUE(atA["deleted"].empty());
}

TEST_F(ShopTest, BadRequestsAreRefusedWhole) {
  Device a = signedIn("alice", "alice pass");
  // The second device syncs once first, so its later empty answer shows that nothing arrived after
  // this point.
  Device b = signedIn("ravi", "ravi pass");
  b.sync();
  struct Case {
    const char* what;
    std::string body;
  } cases[] = {
      {"not JSON", "{\"since\": "},
      {"not an object", "[1, 2]"},
      {"a record nested beyond reason",
       R"({"changes": {"vehicle": [{"uid": "deep1", "notes": )" + std::string(200000, '[') +
           std::string(200000, ']') + "}]}}"},
      {"changes not an object", R"({"changes": []})"},
      {"unknown kind", R"({"changes": {"spaceship": [{"uid": "x1"}]}})"},
      {"photo inside changes", R"({"changes": {"photo": [{"uid": "x1"}]}})"},
      {"one good and one bad record", R"({"changes": {"vehicle": [{"uid": "good1"}, {"make": "no uid"}]}})"},
      {"uid with a path in it", R"({"changes": {"vehicle": [{"uid": "../etc"}]}})"},
      {"deletion without uid", R"({"changes": {"vehicle": [{"uid": "good2"}]}, "deleted": [{"kind": "sale"}]})"},
      {"profile not an object", R"({"profile": "Sharma"})"},
      {"profile name not a text", R"({"profile": {"name": 5}})"},
  };
  for (const auto& c : cases) {
    Answer r = a.request("POST", "/api/v1/motors/sync", c.body);
    EXPECT_EQ(r.status, 400) << c.what;
    EXPECT_EQ(r.body["ok"], false) << c.what;
    EXPECT_TRUE(r.body["error"].is_string()) << c.what;
  }
  // Neither good1 nor good2, nor any profile, reached the other device, so each refused request
  // was dropped as a whole.
  Json atB = b.sync();
  EXPECT_TRUE(atB["records"].empty()) << "no part of a refused request was kept";
  EXPECT_FALSE(atB.contains("profile"));

  // A 65 MiB body is refused for its size with 413.
  Answer huge = a.request("POST", "/api/v1/motors/sync", std::string(65u * 1024 * 1024, ' '));
  EXPECT_EQ(huge.status, 413);
  Answer unknown = a.get("/api/v1/motors/nothing-here");
  EXPECT_EQ(unknown.status, 404);
  EXPECT_EQ(unknown.body["ok"], false);
  // After all these refusals, an ordinary sync still succeeds.
  EXPECT_EQ(a.post("/api/v1/motors/sync", Json::object()).status, 200) << "the host is still serving";
}

TEST_F(ShopTest, StateAndSessionsSurviveARestart) {
  Device a = signedIn("alice", "alice pass");
  Device b = signedIn("ravi", "ravi pass");
  a.sync({{"vehicle", {vehicle("v1", 1000.0)}}});
  b.sync();
  // The device keeps the cursor from its last answer; the test copies it before the restart.
  std::string bCursor = *b.cursor;

  stopServer();
  // The same port_ is used again after the restart, and the old tokens are reused on new devices,
  // so sessions must live in the database and not only in the process.
  startServer();
  Device a2(port_), b2(port_);
  a2.token = a.token;
  b2.token = b.token;
  b2.cursor = bCursor;
  a2.sync({{"vehicle", {vehicle("v2", 2000.0)}}});
  // v1 came before the carried-over cursor, so only v2 is new.
  EXPECT_EQ(uidsOf(b2.sync(), "vehicle"), std::set<std::string>{"v2"}) << "the cursor carries on";

  // A cursor this website never handed out (another database) starts the device over.
  b2.cursor = "999999";
  // The host never issued 999999, so the device gets everything again, both v1 and v2.
  EXPECT_EQ(uidsOf(b2.sync(), "vehicle"), (std::set<std::string>{"v1", "v2"}));
}

// Any cursor the host never handed out starts the device over, whatever its form: refusing one
// would leave a device that once stored it unable to sync at all.
TEST_F(ShopTest, ACursorTheHostNeverIssuedStartsOver) {
  Device a = signedIn("alice", "alice pass");
  a.sync({{"vehicle", {vehicle("v1", 1000.0)}}});
  Device b = signedIn("ravi", "ravi pass");
  // These cursors cover every JSON type other than a plain number: a negative number, a fraction,
  // an empty string, text, an exponent, 10000 digits, an escaped NUL, a value that fits in 64 bits
  // but was never issued, and 99999999999999999999999, which exceeds the signed 64-bit maximum of
  // about 9.22e18.
  const std::string cursors[] = {
      "{}", "[]", "true", "-1", "1.5", "\"\"", "\"abc\"", "\"-3\"", "\"1e3\"",
      "\"" + std::string(10000, '7') + "\"", "\"1\\u00002\"", "1234567890123456789",
      "\"1234567890123456789\"", "99999999999999999999999", "\"999999\""};
  for (const auto& since : cursors) {
    // The body is built as raw text so that each cursor goes in exactly as written, including
    // forms a JSON library would not produce.
    Answer r = b.request("POST", "/api/v1/motors/sync", R"({"since": )" + since + "}");
    // The messages are cut to 40 and 200 characters so the 10000-digit case stays readable.
    EXPECT_EQ(r.status, 200) << since.substr(0, 40) << ": " << r.raw.substr(0, 200);
    // Every such cursor must give a full resend, shown by v1 coming back.
    EXPECT_EQ(uidsOf(r.body, "vehicle"), std::set<std::string>{"v1"}) << since.substr(0, 40);
  }
  // A cursor it did hand out still counts, in text or number form.
  std::string cursor = b.sync()["cursor"].get<std::string>();
  // The issued cursor is sent both quoted and bare. Either way nothing is new, so records come
  // back empty.
  for (const auto& since : {"\"" + cursor + "\"", cursor}) {
    Answer r = b.request("POST", "/api/v1/motors/sync", R"({"since": )" + since + "}");
    EXPECT_EQ(r.status, 200);
    EXPECT_TRUE(r.body["records"].empty()) << since;
  }
}

// ---- sign-in back-off ----

TEST(Throttle, BackoffLocksAfterTheFreeFailuresAndDoublesUpToItsCap) {
  std::int64_t now = 1000;
  // As the expectations below show: three failures are free, the first lock is 60 seconds and
  // doubles up to a 240-second cap, and 3600 seconds of quiet forget the key.
  webhost::Backoff guard({3, 60, 240, 3600}, [&] { return now; });
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(guard.lockedFor("alice"), 0) << "failure " << i << " is free";
    guard.fail("alice");
  }
  struct Step {
    std::int64_t advance;
    std::int64_t locked;
  } steps[] = {{0, 60}, {59, 1}, {1, 0}};
  for (const auto& s : steps) {
    now += s.advance;
    EXPECT_EQ(guard.lockedFor("alice"), s.locked) << "at " << now;
  }
  EXPECT_EQ(guard.lockedFor("ravi"), 0) << "another key is not touched";
  // The fourth failure, at 1060, locks for 120 seconds, twice 60, counted from that failure.
  guard.fail("alice");
  EXPECT_EQ(guard.lockedFor("alice"), 120) << "each further failure doubles the lock";
  guard.fail("alice");
  EXPECT_EQ(guard.lockedFor("alice"), 240);
  // The sixth failure would give 480, but the lock stays at the 240 cap.
  guard.fail("alice");
  EXPECT_EQ(guard.lockedFor("alice"), 240) << "up to the cap";
  // forgive leaves both the lock and the earlier failures in place.
  guard.forgive("alice");
  EXPECT_EQ(guard.lockedFor("alice"), 240) << "a forgiven attempt leaves the earlier failures";
  now += 3600;
  EXPECT_EQ(guard.lockedFor("alice"), 0) << "quiet for the forget time, the key starts afresh";
  guard.fail("alice");
  // After the forget time, the first new failure is free again.
  EXPECT_EQ(guard.lockedFor("alice"), 0);
  guard.reset("alice");
  // reset gives the key its three free failures back, so the third one locks for the base 60
  // seconds and not a doubled time.
  for (int i = 0; i < 3; ++i) guard.fail("alice");
  EXPECT_EQ(guard.lockedFor("alice"), 60) << "a reset key has its free failures again, no more";
}

TEST(Throttle, RateWindowAllowsItsLimitPerWindow) {
  std::int64_t now = 0;
  // The limit is two takes per 600-second window for each key, and take returns the seconds left
  // to wait.
  webhost::RateWindow limit(2, 600, [&] { return now; });
  EXPECT_EQ(limit.take("1.2.3.4"), 0);
  EXPECT_EQ(limit.take("1.2.3.4"), 0);
  EXPECT_EQ(limit.take("5.6.7.8"), 0) << "clients are counted apart";
  now = 100;
  // The window opened at time 0 ends at 600, so at 100 the third take waits 600 − 100 = 500
  // seconds.
  EXPECT_EQ(limit.take("1.2.3.4"), 500);
  // 500 seconds is 8.33 minutes, shown rounded up as 9. 30 seconds rounds up to 1, and a single
  // minute gets the singular form.
  EXPECT_EQ(webhost::minutesText(500), "9 minutes");
  EXPECT_EQ(webhost::minutesText(30), "1 minute");
  now = 600;
  EXPECT_EQ(limit.take("1.2.3.4"), 0) << "a new window";
}

TEST_F(ShopTest, WrongPasswordsLockTheAccountAndThenTheClient) {
  // A refusal must carry 429, ok false, a Retry-After header and a message whose minute count is
  // either singular or plural.
  auto tooMany = [](const Answer& a) {
    return a.status == 429 && a.body["ok"] == false && !a.retryAfter.empty() &&
           std::regex_match(a.body["error"].get<std::string>(),
                            std::regex("Too many attempts \u2014 try again in [0-9]+ minutes?\\."));
  };
  // Ten wrong passwords for one account, from two clients: the eleventh try, right or wrong,
  // waits, wherever it comes from.
  std::vector<std::thread> threads;
  // Ten wrong passwords arrive at once, five from each of two clients, so they also check the
  // failure count under concurrent requests.
  for (int i = 0; i < 10; ++i)
    threads.emplace_back([&, i] {
      Device d(port_);
      d.client = i % 2 ? "10.0.0.1" : "10.0.0.2";
      EXPECT_EQ(d.login("alice", "guess " + std::to_string(i)).status, 401);
    });
  for (auto& t : threads) t.join();
  threads.clear();
  // One of the clients that failed, and one that never tried, both get 429 with the right
  // password: the lock belongs to the account.
  for (const char* client : {"10.0.0.1", "10.0.0.3"}) {
    Device d(port_);
    d.client = client;
    Answer locked = d.login("alice", "alice pass");
    EXPECT_TRUE(tooMany(locked)) << client << ": " << locked.raw;
    EXPECT_EQ(locked.body["error"], "Too many attempts \u2014 try again in 1 minute.");
    EXPECT_TRUE(d.token.empty());
  }
  Device ravi(port_);
  ravi.client = "10.0.0.1";
  // The second account logs in from a client that had five failures, so those failures did not
  // lock that client.
  EXPECT_EQ(ravi.login("ravi", "ravi pass").status, 200) << "other accounts are not locked";

  // One client guessing many names is held back as a client.
  for (int i = 0; i < 20; ++i)
    threads.emplace_back([&, i] {
      Device d(port_);
      d.client = "10.0.0.9";
      EXPECT_EQ(d.login("name" + std::to_string(i), "x").status, 401);
    });
  for (auto& t : threads) t.join();
  Device same(port_);
  same.client = "10.0.0.9";
  // That client is refused even for a real account with its right password, while another client
  // signs the same account in.
  EXPECT_TRUE(tooMany(same.login("carol", "carol pass")));
  Device elsewhere(port_);
  elsewhere.client = "10.0.0.10";
  EXPECT_EQ(elsewhere.login("carol", "carol pass").status, 200);
}

TEST_F(WebhostTest, WrongCodesAcrossSignInsLockTheSecondStep) {
  addUser("bob", "bob pass", "Bob Autos", {"--totp-secret", kTotpBase32});
  startServer();
  std::int64_t step = std::chrono::duration_cast<std::chrono::seconds>(
                          std::chrono::system_clock::now().time_since_epoch()).count() / 30;
  std::set<std::string> window;
  // The codes of three steps on either side of now are skipped, so no test code can happen to be
  // right.
  for (std::int64_t s = step - 3; s <= step + 3; ++s) window.insert(webhost::totpCode(kTotpSecret, s));
  std::string wrong = "000001";
  // Four wrong codes in each of three sign-ins: never five in one step, twelve in all.
  int code = 1;
  // Each of three sign-ins comes from a different client and sends four wrong codes. No step
  // reaches five, but the account collects twelve failures in all.
  for (int signIn = 0; signIn < 3; ++signIn) {
    Device d(port_);
    d.client = "10.1.0." + std::to_string(signIn);
    Answer first = d.login("bob", "bob pass");
    ASSERT_EQ(first.status, 200) << first.raw;
    std::string mfaToken = first.body["mfa_token"].get<std::string>();
    for (int i = 0; i < 4; ++i) {
      char text[8];
      // %06d writes six digits with leading zeros, e.g. 1 becomes "000001". text has room for
      // those six and the terminating NUL. Numbers in the window are skipped.
      do std::snprintf(text, sizeof text, "%06d", code++);
      while (window.count(text));
      Answer bad = d.post("/api/v1/auth/mfa", {{"mfa_token", mfaToken}, {"code", text}});
      // The index counts failures across sign-ins. The first ten, 0 to 9, get 401. Sign-in 2, code
      // 2 is index 10, the eleventh wrong code, and gets 429.
      if (signIn * 4 + i < 10) EXPECT_EQ(bad.status, 401) << signIn << "/" << i;
      else EXPECT_EQ(bad.status, 429) << signIn << "/" << i << ": " << bad.raw;
    }
  }
  Device d(port_);
  d.client = "10.1.0.9";
  Answer again = d.login("bob", "bob pass");
  // After the second step locks, the password step for the account is refused too, from a client
  // not used before.
  EXPECT_EQ(again.status, 429) << "the account waits, even with the right password: " << again.raw;
  EXPECT_EQ(again.body["error"].get<std::string>().rfind("Too many attempts \u2014 try again in ", 0), 0u);
}

// ---- what one request may cost ----

// Peak resident memory of a process, in bytes.
std::size_t peakMemory(pid_t pid) {
  // VmHWM in /proc/<pid>/status is the process's peak resident set, given in kB.
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::stoull(line.substr(6)) * 1024;
  return 0;
}

TEST_F(ShopTest, LargeBodiesAreRefusedWithoutBeingHeld) {
  Device a = signedIn("alice", "alice pass");
  // One sync first brings the process to its usual working size before the baseline is read.
  ASSERT_EQ(a.sync().is_object(), true);
  const std::size_t before = peakMemory(pid_);
  ASSERT_GT(before, 0u);
  const std::string sixtyMb(60u * 1024 * 1024, ' ');
  struct Case {
    const char* what;
    std::string path;
    bool signedIn;
    int status;
  } cases[] = {
      {"sign-in", "/api/v1/auth/login", false, 413},
      {"second step", "/api/v1/auth/mfa", false, 413},
      {"a public form", "/api/v1/public/enquiry", false, 413},
      {"sync without a session", "/api/v1/motors/sync", false, 401},
      {"photo above its cap", "/api/v1/motors/photo", true, 413},
      {"reminder settings", "/api/v1/motors/care/settings", true, 413},
  };
  std::vector<std::thread> threads;
  // All six 60 MiB bodies are sent at once. If they were held, the peak would rise by hundreds of
  // MiB, far above the 16 MiB allowed.
  for (const auto& c : cases)
    threads.emplace_back([&] {
      Device d(port_);
      if (c.signedIn) d.token = a.token;
      Answer r = d.request("POST", c.path, sixtyMb);
      EXPECT_EQ(r.status, c.status) << c.what << ": " << r.raw.substr(0, 200);
    });
  for (auto& t : threads) t.join();
  EXPECT_LT(peakMemory(pid_) - before, 16u * 1024 * 1024) << "bodies beyond their limit are dropped, not held";

  // A body of tiny values would take many times its size once parsed: it is refused first.
  std::string tiny = R"({"changes": {"vehicle": [{"uid": "v1", "notes": [)";
  // Each round adds three bytes, so the body is about 2,097,152 × 3 = 6,291,456 bytes holding two
  // million empty arrays. That is small on the wire but large once parsed.
  for (int i = 0; i < 2 * 1024 * 1024; ++i) tiny += "[],";
  tiny += "[]]}]}}";
  const std::size_t beforeParse = peakMemory(pid_);
  Answer r = a.request("POST", "/api/v1/motors/sync", tiny);
  EXPECT_EQ(r.status, 400) << r.raw.substr(0, 200);
  EXPECT_EQ(r.body["error"], "The request holds too many small values for its size.");
  // The peak may rise by less than four times the body, about 25 MB, which a full parse of two
  // million values is expected to exceed.
  EXPECT_LT(peakMemory(pid_) - beforeParse, 4 * tiny.size()) << "the body was not parsed";
  // Records whose every field is short or empty are still ordinary records.
  Json expenses = Json::array(), lines = Json::array();
  // 5000 expenses and 5000 job part lines, each with one-character, null or zero fields, must not
  // trip the small-values check.
  for (int i = 0; i < 5000; ++i) {
    char uid[17];
    // %016x gives 16 hex digits, e.g. 255 becomes "00000000000000ff". uid has the seventeenth byte
    // for the NUL.
    std::snprintf(uid, sizeof uid, "%016x", i);
    expenses.push_back({{"uid", uid}, {"category", "a"}, {"amount", 0.0}, {"note", nullptr}, {"date", nullptr}});
    lines.push_back({{"uid", std::string("j") + uid}, {"job_uid", nullptr}, {"part_uid", nullptr}, {"qty", 1},
                     {"rate", 0}, {"name", "x"}});
  }
  Json many = a.sync({{"vehicle", {vehicle("v2", 1.0)}}, {"expense", expenses}, {"job_part", lines}});
  EXPECT_EQ(many["ok"], true) << "ordinary records still go through";
}

TEST_F(WebhostTest, VerboseLogEscapesWhatClientsSend) {
  addUser("alice", "alice pass", "Sharma Motors");
  const std::string log = (dir_ / "host.log").string();
  startServer({"--verbose"}, log);
  Device d(port_);
  // The path's escapes decode to a newline, spaces, a NUL, an ESC, a colour sequence and a
  // backslash, all trying to forge a second log line.
  d.get("/motors/x%0aPOST%20/forged%20200%00%1b[31m\\end");
  d.post("/api/v1/auth/logout", Json::object());
  // The server is stopped before reading, so nothing more is written while the log is read.
  stopServer();
  std::ifstream in(log, std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text.find('\0'), std::string::npos);
  EXPECT_EQ(text.find('\x1b'), std::string::npos);
  // Control bytes and the backslash are written as \xNN, while plain spaces stay as spaces. The
  // 404 at the end shows that the whole request stayed on one line.
  EXPECT_NE(text.find("GET /motors/x\\x0aPOST /forged 200\\x00\\x1b[31m\\x5cend 404"), std::string::npos) << text;
  std::istringstream lines(text);
  std::vector<std::string> all;
  for (std::string line; std::getline(lines, line);) all.push_back(line);
  // Two lines only: the escaped newline did not split the first request's line.
  ASSERT_EQ(all.size(), 2u) << text;
  EXPECT_EQ(all[1], "POST /api/v1/auth/logout 200");
}

// ---- photos ----

TEST_F(ShopTest, PhotoUploadAndDownload) {
  Device a = signedIn("alice", "alice pass");
  Device b = signedIn("ravi", "ravi pass");
  Device c = signedIn("carol", "carol pass");
  a.sync({{"vehicle", {vehicle("v1", 1000.0)}}});
  b.sync();

  // The image travels as Base64 in a JSON field, with the vehicle it belongs to and its place in
  // order.
  Answer up = a.post("/api/v1/motors/photo",
                     {{"uid", "ph1"}, {"vehicle_uid", "v1"}, {"data", webhost::base64Encode(kPng)}, {"sort_order", 0}});
  ASSERT_EQ(up.status, 200) << up.raw;
  EXPECT_EQ(up.body["ok"], true);

  // The uploader is not sent its own photo back by sync, just as with other records.
  EXPECT_TRUE(uidsOf(a.sync(), "photo").empty()) << "the uploader already holds its photo";
  Json atB = b.sync();
  const Json* photo = itemOf(atB, "photo", "ph1");
  ASSERT_NE(photo, nullptr) << atB.dump();
  EXPECT_EQ((*photo)["vehicle_uid"], "v1");
  std::string url = (*photo)["url"].get<std::string>();
  // The url is a path on this host, so it can be passed straight to get.
  ASSERT_EQ(url.front(), '/');

  Answer down = b.get(url);
  EXPECT_EQ(down.status, 200);
  // The downloaded bytes must equal the uploaded image exactly.
  EXPECT_EQ(down.raw, kPng);
  EXPECT_EQ(down.contentType, "image/png");
  Device anonymous(port_);
  EXPECT_EQ(anonymous.get(url).status, 401);
  // A signed-in session of another shop gets 404, while a request without a session gets 401.
  EXPECT_EQ(c.get(url).status, 404) << "another shop's session cannot read the photo";

  // A photo is deleted through sync like any record, and the other device receives the tombstone.
  a.sync(Json::object(), {{{"kind", "photo"}, {"uid", "ph1"}}});
  EXPECT_EQ(b.sync()["deleted"], (Json{{{"kind", "photo"}, {"uid", "ph1"}}}));
  // Once deleted, the photo's url no longer serves it.
  EXPECT_EQ(b.get(url).status, 404);
}

TEST_F(ShopTest, PhotoUploadRejectsBadInput) {
  Device a = signedIn("alice", "alice pass");
  a.sync({{"vehicle", {vehicle("v1", 1000.0)}}});
  // The image plus 10 MiB of padding goes past the photo size limit.
  std::string tooBig = kPng + std::string(10u * 1024 * 1024, 'x');
  struct Case {
    const char* what;
    Json body;
    int status;
  } cases[] = {
      {"not Base64", {{"uid", "ph1"}, {"vehicle_uid", "v1"}, {"data", "iVBO*not base64*"}}, 400},
      {"not an image", {{"uid", "ph1"}, {"vehicle_uid", "v1"}, {"data", webhost::base64Encode("<html>hello</html>")}}, 415},
      {"empty", {{"uid", "ph1"}, {"vehicle_uid", "v1"}, {"data", ""}}, 415},
      {"over the size limit", {{"uid", "ph1"}, {"vehicle_uid", "v1"}, {"data", webhost::base64Encode(tooBig)}}, 413},
      {"unknown vehicle", {{"uid", "ph1"}, {"vehicle_uid", "v9"}, {"data", webhost::base64Encode(kPng)}}, 404},
      {"no uid", {{"vehicle_uid", "v1"}, {"data", webhost::base64Encode(kPng)}}, 400},
      {"uid that is a path", {{"uid", "../../x"}, {"vehicle_uid", "v1"}, {"data", webhost::base64Encode(kPng)}}, 400},
      {"sort order not a number", {{"uid", "ph1"}, {"vehicle_uid", "v1"}, {"data", webhost::base64Encode(kPng)}, {"sort_order", "first"}}, 400},
  };
  for (const auto& c : cases) {
    Answer r = a.post("/api/v1/motors/photo", c.body);
    EXPECT_EQ(r.status, c.status) << c.what << ": " << r.raw;
    EXPECT_EQ(r.body["ok"], false) << c.what;
  }
  // None of the refused uploads, even those with a valid uid, left a photo under ph1.
  EXPECT_EQ(a.get("/api/v1/motors/photo/ph1").status, 404) << "nothing was stored";
}

// ---- showroom and public links ----

TEST_F(ShopTest, ShowroomTokensAndPublicPages) {
  Device a = signedIn("alice", "alice pass");
  Device b = signedIn("ravi", "ravi pass");
  b.sync();

  // The third vehicle argument lists it in the showroom. The make holds markup so the public
  // page's escaping can be checked.
  Json listed = vehicle("v1", 450000.0, true);
  listed["make"] = "<b>Maruti</b>";
  listed["public_token"] = std::string(32, 'f');  // a device cannot pick its own token
  Json job{{"uid", "j1"}, {"job_no", "JC-0007"}, {"vehicle_reg", "HR26 ZZ 0001"}, {"status", "ready"}};
  Json answer = a.sync({{"vehicle", {listed, vehicle("v2", 1.0)}}, {"job", {job}}});

  // The host-made token is news to the sender too, so its vehicle comes back with it.
  const Json* v1 = itemOf(answer, "vehicle", "v1");
  ASSERT_NE(v1, nullptr) << answer.dump();
  // The answer's v1 carries a token of 32 lowercase hex characters made by the host, not the 32
  // 'f's the device sent.
  std::string token = (*v1)["public_token"].get<std::string>();
  EXPECT_TRUE(std::regex_match(token, std::regex("[0-9a-f]{32}")));
  EXPECT_NE(token, std::string(32, 'f'));
  // v2 is unlisted, gets no token, and so is not sent back to its sender.
  EXPECT_EQ(itemOf(answer, "vehicle", "v2"), nullptr) << "an unlisted vehicle gets no token";
  const Json* j1 = itemOf(answer, "job", "j1");
  ASSERT_NE(j1, nullptr);
  // The job comes back to its sender as well, carrying a host-made share_token.
  std::string shareToken = (*j1)["share_token"].get<std::string>();

  // While the shop's showroom is off, even a valid vehicle token gives 404.
  EXPECT_EQ(a.get("/motors/v/" + token).status, 404) << "the showroom is closed";
  Answer open = a.post("/api/v1/motors/showroom", {{"on", true}});
  ASSERT_EQ(open.status, 200) << open.raw;
  const std::string base = "http://127.0.0.1:" + std::to_string(port_);
  EXPECT_EQ(open.body["showroom"]["on"], true);
  std::string url = open.body["showroom"]["url"].get<std::string>();
  // Both showroom links are absolute and start with this host's address and /motors/.
  EXPECT_EQ(url.rfind(base + "/motors/", 0), 0u) << url;
  EXPECT_EQ(open.body["showroom"]["book_url"].get<std::string>().rfind(base + "/motors/", 0), 0u);
  // on must be a JSON boolean; the text "yes" is refused.
  EXPECT_EQ(a.post("/api/v1/motors/showroom", {{"on", "yes"}}).status, 400);

  Device browser(port_);
  Answer page = browser.get("/motors/v/" + token);
  ASSERT_EQ(page.status, 200);
  EXPECT_NE(page.contentType.find("text/html"), std::string::npos);
  EXPECT_NE(page.raw.find("&lt;b&gt;Maruti&lt;/b&gt;"), std::string::npos) << "texts are escaped";
  EXPECT_EQ(page.raw.find("<b>Maruti"), std::string::npos);
  // 450000 is shown with the rupee sign and Indian digit grouping: ₹4,50,000.
  EXPECT_NE(page.raw.find("\u20B94,50,000"), std::string::npos);
  // substr(base.size()) strips the scheme and host so the link's path can be fetched.
  EXPECT_NE(browser.get(url.substr(base.size())).raw.find("/motors/v/" + token), std::string::npos)
      << "the showroom lists the vehicle";
  EXPECT_EQ(browser.get(open.body["showroom"]["book_url"].get<std::string>().substr(base.size())).status, 200);

  Answer jobPage = browser.get("/motors/job/" + shareToken);
  ASSERT_EQ(jobPage.status, 200);
  // The job status "ready" is shown as "Ready for pickup".
  EXPECT_NE(jobPage.raw.find("Ready for pickup"), std::string::npos);
  EXPECT_NE(jobPage.raw.find("JC-0007"), std::string::npos);
  // A share token that was never issued gives 404.
  EXPECT_EQ(browser.get("/motors/job/" + std::string(32, '0')).status, 404);

  // Later versions from a device carry no token; the host keeps the one it gave.
  a.sync({{"vehicle", {vehicle("v1", 440000.0, true)}}});
  // The second device receives the later version of v1 still carrying the host's original token,
  // and the showroom now on.
  Json atB = b.sync();
  ASSERT_NE(itemOf(atB, "vehicle", "v1"), nullptr);
  EXPECT_EQ((*itemOf(atB, "vehicle", "v1"))["public_token"], token);
  EXPECT_EQ(atB["showroom"]["on"], true);

  // Unlisting the vehicle closes its public page even with the showroom open.
  a.sync({{"vehicle", {vehicle("v1", 440000.0, false)}}});
  EXPECT_EQ(browser.get("/motors/v/" + token).status, 404) << "an unlisted vehicle has no public page";
}

// ---- care ----

TEST_F(ShopTest, CareSettingsAreCheckedAndSentDown) {
  Device a = signedIn("alice", "alice pass");
  // The saved settings are echoed back exactly as sent.
  Answer saved = a.post("/api/v1/motors/care/settings", {{"auto", true}, {"before", 10}, {"every", 5}});
  ASSERT_EQ(saved.status, 200) << saved.raw;
  Json expected{{"auto", true}, {"before", 10}, {"every", 5}};
  EXPECT_EQ(saved.body["care"], expected);

  struct Case {
    const char* what;
    Json body;
  } cases[] = {
      {"before not a number", {{"auto", true}, {"before", "abc"}, {"every", 7}}},
      {"before below zero", {{"auto", true}, {"before", -1}, {"every", 7}}},
      {"every zero", {{"auto", true}, {"before", 15}, {"every", 0}}},
      {"auto not a flag", {{"auto", "yes"}, {"before", 15}, {"every", 7}}},
      {"missing every", {{"auto", false}, {"before", 15}}},
  };
  for (const auto& c : cases) EXPECT_EQ(a.post("/api/v1/motors/care/settings", c.body).status, 400) << c.what;
  // A device signing in afresh gets the saved 10 and 5, not the defaults, so none of the refused
  // posts changed them.
  EXPECT_EQ(signedIn("ravi", "ravi pass").sync()["care"], expected) << "refused saves changed nothing";
}

TEST_F(ShopTest, CareSmsQueuesAReminderForEveryDevice) {
  Device a = signedIn("alice", "alice pass");
  Device b = signedIn("ravi", "ravi pass");
  Json care{{"uid", "c1"}, {"customer_name", "Meena"}, {"contact", "9810012345"}, {"reg_no", "HR26 JK 7788"}};
  // A contact of only a space counts as no phone number; the last error case depends on it.
  Json noPhone{{"uid", "c2"}, {"customer_name", "Arjun"}, {"contact", " "}};
  a.sync({{"care", {care, noPhone}}});
  b.sync();

  // due is an ISO date; the host answers that the SMS is queued.
  Answer sms = a.post("/api/v1/motors/care/sms", {{"care_uid", "c1"}, {"what", "service"}, {"due", "2025-03-05"}});
  ASSERT_EQ(sms.status, 200) << sms.raw;
  EXPECT_EQ(sms.body["status"], "queued");

  // The host makes the reminder record itself, so both devices, the sender included, receive it on
  // their next sync.
  for (Device* d : {&a, &b}) {
    Json answer = d->sync();
    ASSERT_EQ(answer["records"]["reminder"].size(), 1u) << answer.dump();
    const Json& r = answer["records"]["reminder"][0];
    EXPECT_EQ(r["care_uid"], "c1");
    EXPECT_EQ(r["what"], "service");
    EXPECT_EQ(r["due_date"], "2025-03-05");
    EXPECT_EQ(r["channel"], "sms");
    EXPECT_EQ(r["status"], "queued");
    EXPECT_TRUE(std::regex_match(r["on_date"].get<std::string>(), std::regex(R"(\d{4}-\d{2}-\d{2})")));
    EXPECT_TRUE(std::regex_match(r["uid"].get<std::string>(), std::regex("[0-9a-f]{16}")));
  }

  struct Case {
    const char* what;
    Json body;
    int status;
  } cases[] = {
      {"unknown customer vehicle", {{"care_uid", "c9"}, {"what", "service"}, {"due", "2025-03-05"}}, 404},
      {"unknown kind", {{"care_uid", "c1"}, {"what", "oil"}, {"due", "2025-03-05"}}, 400},
      {"due not ISO", {{"care_uid", "c1"}, {"what", "puc"}, {"due", "05/03/2025"}}, 400},
      {"no such day", {{"care_uid", "c1"}, {"what", "puc"}, {"due", "2025-02-30"}}, 400},
      {"no phone number", {{"care_uid", "c2"}, {"what", "service"}, {"due", "2025-03-05"}}, 400},
  };
  for (const auto& c : cases) {
    Answer r = a.post("/api/v1/motors/care/sms", c.body);
    EXPECT_EQ(r.status, c.status) << c.what << ": " << r.raw;
    EXPECT_TRUE(r.body["error"].is_string()) << c.what;
  }
  // The other device's sync shows that no refused request queued a reminder.
  EXPECT_TRUE(b.sync()["records"].empty()) << "refused SMS queue nothing";
}

class HistoryTest : public ShopTest {
 protected:
  void SetUp() override {
    // The name ends in ".json", and mkstemps is told to keep those 5 characters while replacing
    // the XXXXXX before them.
    std::string pattern = (fs::temp_directory_path() / "webhost-history-XXXXXX.json").string();
    int fd = mkstemps(pattern.data(), 5);
    ASSERT_GE(fd, 0);
    // Only the unique name is needed, so the descriptor is closed and the file is rewritten
    // through ofstream.
    close(fd);
    historyFile_ = pattern;
    // The first registration is shared, with three timeline entries and paper dates; the second is
    // unshared.
    std::ofstream(historyFile_) << R"({
      "KA 01 AB 1234": {"shared": true,
        "timeline": [
          {"kind": "purchase", "date": "2020-02-01", "provider_name": "City Cars", "km": 100, "work": ""},
          {"kind": "service", "date": "2024-06-10", "provider_name": "Ace Garage", "km": 30000, "work": "Clutch"},
          {"kind": "service", "date": "2023-01-05", "provider_name": "Ace Garage", "km": 21000, "work": "Oil"}],
        "papers": {"insurance_till": "2026-01-31", "puc_till": "2024-01-01"}},
      "KA02CD5678": {"shared": false, "timeline": [
          {"kind": "service", "date": "2024-01-01", "provider_name": "Hidden", "km": 5, "work": "x"}]}
    })";
    extra_ = {"--seed-history", historyFile_};
    // extra_ must be set before ShopTest::SetUp, which starts the server with it.
    ShopTest::SetUp();
  }
  void TearDown() override {
    // The server stops before the seed file is removed.
    ShopTest::TearDown();
    fs::remove(historyFile_);
  }
  std::string historyFile_;
};

TEST_F(HistoryTest, HistoryIsReadByRegistration) {
  Device a = signedIn("alice", "alice pass");
  Answer shared = a.get("/api/v1/motors/history?reg=KA%2001%20AB%201234");
  ASSERT_EQ(shared.status, 200) << shared.raw;
  EXPECT_EQ(shared.body["shared"], true);
  // The entry at index 1 is the one listed second in the seed file.
  ASSERT_EQ(shared.body["timeline"].size(), 3u);
  EXPECT_EQ(shared.body["timeline"][1]["provider_name"], "Ace Garage");
  EXPECT_EQ(shared.body["timeline"][1]["km"], 30000);

  // The registration is matched with spaces removed and case ignored, so "ka01ab1234" finds "KA 01
  // AB 1234".
  EXPECT_EQ(a.get("/api/v1/motors/history?reg=ka01ab1234").body["shared"], true)
      << "spaces and case do not matter";
  // An unshared history and an unknown registration give the same answer: 200, shared false and an
  // empty timeline.
  for (const char* reg : {"KA02CD5678", "MH12XY0001"}) {
    Answer none = a.get(std::string("/api/v1/motors/history?reg=") + reg);
    EXPECT_EQ(none.status, 200);
    EXPECT_EQ(none.body["shared"], false) << reg;
    EXPECT_TRUE(none.body["timeline"].empty()) << "nothing of an unshared history shows: " << reg;
  }
  // A request with no reg query gives 400.
  EXPECT_EQ(a.get("/api/v1/motors/history").status, 400);
}

TEST_F(HistoryTest, CopyMovesTheCustomerVehicleForwardOnly) {
  Device a = signedIn("alice", "alice pass");
  Device b = signedIn("ravi", "ravi pass");
  Json older{{"uid", "c1"},
             {"customer_name", "Meena"},
             {"reg_no", "KA01 AB 1234"},
             {"last_service_date", "2023-01-01"},
             {"service_every_months", 6},
             {"service_every_km", 5000},
             {"insurance_till", "2025-01-01"},
             {"puc_till", "2025-06-30"}};
  Json newer{{"uid", "c2"}, {"reg_no", "ka 01 ab 1234"}, {"last_service_date", "2025-01-01"},
             {"last_service_km", 40000}};
  // Both customer vehicles hold the shared registration in different spacing and case.
  a.sync({{"care", {older, newer}}});
  b.sync();

  // The copy is made for "KA 01 AB 1234", so both c1 and c2 match it once spaces and case are set
  // aside.
  Answer copy = a.post("/api/v1/motors/history/copy", {{"reg", "KA 01 AB 1234"}});
  ASSERT_EQ(copy.status, 200) << copy.raw;

  // The copied dates come down to every device, the asking one included.
  for (Device* d : {&a, &b}) {
    Json answer = d->sync();
    const Json* c1 = itemOf(answer, "care", "c1");
    ASSERT_NE(c1, nullptr) << answer.dump();
    EXPECT_EQ((*c1)["customer_name"], "Meena");
    // The latest dated service in the seed, 2024-06-10 at 30000 km, replaces c1's 2023-01-01 even
    // though it is not the last entry listed.
    EXPECT_EQ((*c1)["last_service_date"], "2024-06-10");
    EXPECT_EQ((*c1)["last_service_km"], 30000);
    // The next service is 2024-06-10 plus c1's 6 months, giving 2024-12-10, and 30000 plus 5000
    // km, giving 35000.
    EXPECT_EQ((*c1)["next_service_date"], "2024-12-10");
    EXPECT_EQ((*c1)["next_service_km"], 35000);
    // The insurance date 2026-01-31 is later than c1's 2025-01-01, so it is taken.
    EXPECT_EQ((*c1)["insurance_till"], "2026-01-31");
    EXPECT_EQ((*c1)["puc_till"], "2025-06-30") << "an older shared date does not replace a newer one";
    const Json* c2 = itemOf(answer, "care", "c2");
    ASSERT_NE(c2, nullptr);
    // c2 keeps its own 2025-01-01 service because it is later than the shared 2024-06-10, but it
    // still takes the later insurance date.
    EXPECT_EQ((*c2)["last_service_date"], "2025-01-01") << "the shop's later service stays";
    EXPECT_EQ((*c2)["insurance_till"], "2026-01-31");
  }

  // Copying an unshared or unknown history gives 403, while reading the same history gave 200.
  EXPECT_EQ(a.post("/api/v1/motors/history/copy", {{"reg", "KA02CD5678"}}).status, 403);
  EXPECT_EQ(a.post("/api/v1/motors/history/copy", {{"reg", "MH12XY0001"}}).status, 403);
  Device c = signedIn("carol", "carol pass");
  Answer elsewhere = c.post("/api/v1/motors/history/copy", {{"reg", "KA 01 AB 1234"}});
  // The third account's shop holds no customer vehicle with this registration.
  EXPECT_EQ(elsewhere.status, 404) << "another shop has no such customer vehicle";
  EXPECT_EQ(elsewhere.body["error"], "No customer vehicle with this registration number.");
  // The other device already took the copy's changes above, and none of the refused copies added
  // anything.
  EXPECT_TRUE(b.sync()["records"].empty());
}

}  // namespace
}  // namespace webhost_e2e
