// Two installations of the app keep one set of books through the web host.
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QProcessEnvironment>
#include <QTcpServer>

#include <gtest/gtest.h>

#include "core/json/read_rules.h"
#include "core/prefs/preferences.h"
#include "core/records/records.h"
#include "host_crypto.h"
#include "sync_e2e_support.h"

namespace motors::test {
namespace {

// Exercises end-to-end sync between app installations and a locally started web host. Each test
// builds Device objects pointed at the host's base URL, links them to an account and drives
// exchanges by hand, then compares what each store holds. The fixture registers one password
// account and starts the host before every test; tests that need a second account with an
// authenticator stop the host, add that account and start it again. Later groups cover debounced
// exchanges, failures that must keep the cursor and prints, sign-in with one-time codes, and web
// features reached through the session. The last group runs motorsctl as a child process and
// searches folders, logs, output and arguments for the token and password.
const QString kAlice = QStringLiteral("alice");
// Its leading and trailing blanks must reach the host unchanged: the wrong-password test signs in
// with the trimmed form and expects to be refused.
const QString kAlicePassword = QStringLiteral("  alice's long pass phrase ");  // spaces belong to it
const QString kBob = QStringLiteral("bob");
const QString kBobPassword = QStringLiteral("bob pass 2468");
// RFC 6238's SHA-1 test secret in Base32.
constexpr const char* kTotpBase32 = "GEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQ";
// Codes are computed from this raw form with webhost::totpCode, while the host is given
// kTotpBase32. The authenticator tests pass only if both name the same secret.
constexpr const char* kTotpSecret = "12345678901234567890";

// Builds an unsaved vehicle from a make and an asking price, with a fixed model and a registration
// number derived from the make; for example, make "X" gives "HR26 X". No id or uid is set here.
Vehicle newVehicle(const char* make, double askPrice) {
  Vehicle v;
  v.make = make;
  v.model = "Model";
  v.regNo = std::string("HR26 ") + make;
  v.askPrice = askPrice;
  return v;
}

// Gives each test a fresh host with kAlice's account. Every Device a test creates talks to that
// host through host.base(), so they share one set of books.
class SyncE2E : public ::testing::Test {
 protected:
  // Users are added while the host is stopped and take effect at start(), which is why the
  // authenticator tests stop the host before adding kBob.
  void SetUp() override {
    host.addUser(kAlice, kAlicePassword);
    host.start();
  }

  // The session token a device holds (read only to prove where it does not go).
  static std::string tokenOf(Device& d) { return MotorSyncTestAccess::token(d.sync()).value_or(""); }

  // One host per test, shared by all of that test's devices and by the motorsctl runs.
  WebHost host;
};

// ---- the first link ----

TEST_F(SyncE2E, FirstLinkTakingTheWebsitesRecordsReplacesThisPhonesDemoData) {
  Device a(host.base());
  const Vehicle city = a.store().addVehicle(newVehicle("Honda", 650000));
  a.link(kAlice, kAlicePassword, false);

  // The second argument gives b the demo shop. The next assertion requires more than one vehicle,
  // so a replacement can be told apart from a merge.
  Device b(host.base(), true);
  ASSERT_GT(b.store().vehicles().size(), 1u);
  // Passing true takes the website's records. b must end with only a's single vehicle, under the
  // same uid, and with no jobs or parts.
  b.link(kAlice, kAlicePassword, true);

  ASSERT_EQ(b.store().vehicles().size(), 1u);
  EXPECT_EQ(b.store().vehicles()[0].uid, a.store().vehicles()[0].uid);
  EXPECT_EQ(b.store().vehicles()[0].make, city.make);
  EXPECT_TRUE(b.store().jobs().empty());
  EXPECT_TRUE(b.store().parts().empty());
  // Every received item is known to be held by the website: nothing travels back.
  EXPECT_EQ(b.sync().syncState().prints.size(), a.sync().syncState().prints.size());

  // What was taken is on disk, with the sync state to go on from.
  b.restart(false);
  // After a restart from disk, the replaced set, the link and the cursor are expected back. This
  // shows the exchange stored them and did not only hold them in memory.
  ASSERT_EQ(b.store().vehicles().size(), 1u);
  EXPECT_EQ(b.store().vehicles()[0].make, city.make);
  EXPECT_TRUE(b.sync().linked());
  EXPECT_TRUE(b.sync().cursor().has_value());
}

TEST_F(SyncE2E, FirstLinkAddingThisPhonesRecordsKeepsBothSets) {
  Device a(host.base());
  a.store().addVehicle(newVehicle("Honda", 650000));
  a.link(kAlice, kAlicePassword, false);

  // This demo device links with false, adding its own records, so both sets must survive the
  // merge.
  Device b(host.base(), true);
  const size_t demoVehicles = b.store().vehicles().size();
  b.link(kAlice, kAlicePassword, false);
  // a exchanges once more to pull the demo records b just sent. Without this, the uid sets
  // compared below would differ.
  ASSERT_TRUE(a.exchange().ok);

  // b keeps every demo vehicle and gains a's one vehicle.
  EXPECT_EQ(b.store().vehicles().size(), demoVehicles + 1);
  EXPECT_EQ(Device::uids(a.store().vehicles()), Device::uids(b.store().vehicles()));
  EXPECT_EQ(Device::uids(a.store().jobs()), Device::uids(b.store().jobs()));
  EXPECT_EQ(Device::uids(a.store().parts()), Device::uids(b.store().parts()));
  EXPECT_EQ(Device::uids(a.store().sales()), Device::uids(b.store().sales()));
  EXPECT_EQ(Device::uids(a.store().cares()), Device::uids(b.store().cares()));
  EXPECT_EQ(a.store().shopName(), b.store().shopName());
}

TEST_F(SyncE2E, ASecondDeviceTakingTheWebsitesRecordsLeavesTheShopProfileOnBoth) {
  Device a(host.base());
  // The profile is saved before linking, so it goes up with a's first exchange.
  a.store().saveProfile("Sharma Motors", std::string("Trusted since 1998"), std::string("+91 98100 12345"),
                        std::string("Sohna Road, Gurugram"));
  a.link(kAlice, kAlicePassword, false);

  Device b(host.base(), true);
  // b takes the website's records. After a's next exchange, the loop below requires all four
  // fields on both devices.
  b.link(kAlice, kAlicePassword, true);
  ASSERT_TRUE(a.exchange().ok);
  for (Device* d : {&a, &b}) {
    EXPECT_EQ(d->store().shopName(), "Sharma Motors");
    EXPECT_EQ(d->store().shopTagline(), "Trusted since 1998");
    EXPECT_EQ(d->store().shopPhone(), "+91 98100 12345");
    EXPECT_EQ(d->store().shopAddress(), "Sohna Road, Gurugram");
  }

  // A device whose profile is empty adds its records: the website keeps the
  // filled fields, and the device receives them.
  Device c(host.base());
  // c's profile is blank and c adds its records. The filled fields must win on the host and reach
  // c, and the blanks must not overwrite them on a.
  c.store().saveProfile("", std::string(), std::string(), std::string());
  c.link(kAlice, kAlicePassword, false);
  ASSERT_TRUE(a.exchange().ok);
  EXPECT_EQ(a.store().shopName(), "Sharma Motors");
  EXPECT_EQ(a.store().shopTagline(), "Trusted since 1998");
  EXPECT_EQ(c.store().shopName(), "Sharma Motors");

  // A real change made on the second device still travels.
  b.store().saveProfile("Sharma Motors & Sons");
  // Only the name changes on b. After b uploads and a downloads, the tagline on a must be
  // untouched, so a one-field change does not clear the others.
  ASSERT_TRUE(b.exchange().ok);
  ASSERT_TRUE(a.exchange().ok);
  EXPECT_EQ(a.store().shopName(), "Sharma Motors & Sons");
  EXPECT_EQ(a.store().shopTagline(), "Trusted since 1998");
}

// ---- changes both ways ----

TEST_F(SyncE2E, AVehicleWithPhotosAndPapersAppearsOnTheOtherDevice) {
  Device a(host.base()), b(host.base());
  a.link(kAlice, kAlicePassword, false);
  b.link(kAlice, kAlicePassword, false);

  const Vehicle v = a.store().addVehicle(newVehicle("Tata", 480000));
  // The two photos come from different letters, so their base64 text differs and the survivor can
  // be identified after one is removed.
  ASSERT_TRUE(a.store().addVehiclePhoto(v.id, base64Of(fakePng('a'))));
  ASSERT_TRUE(a.store().addVehiclePhoto(v.id, base64Of(fakePng('b'))));
  // Papers are seeded and one entry gets a non-default status, so the status field is checked as
  // well as the entries themselves.
  ASSERT_TRUE(a.store().seedPapers(v.id));
  ASSERT_TRUE(a.store().setPaperStatus(v.id, 1, "done"));
  // a uploads first and b downloads second; in the other order, b would see nothing new.
  ASSERT_TRUE(a.exchange().ok);
  ASSERT_TRUE(b.exchange().ok);

  const Vehicle& mine = *a.store().vehicleById(v.id);
  // The lookup on b goes by uid because local ids may differ between devices.
  const Vehicle* theirs = b.vehicle(mine.uid);
  ASSERT_NE(theirs, nullptr);
  EXPECT_EQ(theirs->photos, mine.photos);
  EXPECT_EQ(theirs->photoUids, mine.photoUids);
  ASSERT_EQ(theirs->papers.size(), mine.papers.size());
  // Papers are compared position by position, so their order must also match across devices.
  for (size_t i = 0; i < mine.papers.size(); ++i) {
    EXPECT_EQ(paperText(theirs->papers[i], "uid"), paperText(mine.papers[i], "uid"));
    EXPECT_EQ(paperText(theirs->papers[i], "item"), paperText(mine.papers[i], "item"));
    EXPECT_EQ(paperText(theirs->papers[i], "status"), paperText(mine.papers[i], "status"));
  }

  // Removing a photo travels too; the other one stays.
  ASSERT_TRUE(a.store().removeVehiclePhoto(v.id, 0));
  // Removing index 0, the 'a' photo, must leave only the 'b' photo on b.
  ASSERT_TRUE(a.exchange().ok);
  ASSERT_TRUE(b.exchange().ok);
  theirs = b.vehicle(mine.uid);
  ASSERT_NE(theirs, nullptr);
  ASSERT_EQ(theirs->photos.size(), 1u);
  EXPECT_EQ(theirs->photos[0], base64Of(fakePng('b')));
}

TEST_F(SyncE2E, AnEditTravelsOneWayAndThenBack) {
  Device a(host.base()), b(host.base());
  const Vehicle v = a.store().addVehicle(newVehicle("Maruti", 300000));
  a.link(kAlice, kAlicePassword, false);
  b.link(kAlice, kAlicePassword, false);
  // The uid is read after linking, because that is what identifies the vehicle on b.
  const std::string uid = a.store().vehicleById(v.id)->uid;

  Vehicle edit = *a.store().vehicleById(v.id);
  edit.askPrice = 310000;
  ASSERT_TRUE(a.store().saveVehicle(edit));
  ASSERT_TRUE(a.exchange().ok);
  ASSERT_TRUE(b.exchange().ok);
  ASSERT_NE(b.vehicle(uid), nullptr);
  EXPECT_EQ(b.vehicle(uid)->askPrice, 310000);

  // b edits a different field as well as the price, so both must come back to a.
  Vehicle back = *b.vehicle(uid);
  back.askPrice = 295000;
  back.notes = "Price cut after the test drive";
  ASSERT_TRUE(b.store().saveVehicle(back));
  // b uploads before a downloads; the edit then reaches a under a's own local id v.id.
  ASSERT_TRUE(b.exchange().ok);
  ASSERT_TRUE(a.exchange().ok);
  EXPECT_EQ(a.store().vehicleById(v.id)->askPrice, 295000);
  EXPECT_EQ(a.store().vehicleById(v.id)->notes, back.notes);
  // The local id stays what it was on each device.
  EXPECT_EQ(a.store().vehicles().size(), 1u);
}

TEST_F(SyncE2E, DeletionsTravelWithWhatHangsOnTheDeletedRecord) {
  Device a(host.base()), b(host.base());
  const Vehicle keep = a.store().addVehicle(newVehicle("Hyundai", 400000));
  const Vehicle sold = a.store().addVehicle(newVehicle("Kia", 900000));
  Sale sale;
  sale.buyerName = "Meena";
  sale.salePrice = 880000;
  // Selling creates a sale and a payment; the two assertions after linking show both reached b.
  ASSERT_TRUE(a.store().sellVehicle(sold.id, sale, 100000));
  a.link(kAlice, kAlicePassword, false);
  b.link(kAlice, kAlicePassword, false);
  ASSERT_EQ(b.store().sales().size(), 1u);
  ASSERT_EQ(b.store().payments().size(), 1u);

  // Only the vehicle is deleted here. b is expected to lose the sale and the payment hanging on it
  // as well.
  ASSERT_TRUE(a.store().deleteVehicle(sold.id));
  ASSERT_TRUE(a.exchange().ok);
  ASSERT_TRUE(b.exchange().ok);

  EXPECT_EQ(Device::uids(b.store().vehicles()), Device::uids(a.store().vehicles()));
  // The untouched vehicle must stay on b.
  EXPECT_NE(b.vehicle(a.store().vehicleById(keep.id)->uid), nullptr);
  EXPECT_TRUE(b.store().sales().empty());
  EXPECT_TRUE(b.store().payments().empty());
}

TEST_F(SyncE2E, ADeletionOfARecordWhoseUidHasAColonReachesTheOtherDevice) {
  Device a(host.base()), b(host.base());
  // A vendor made elsewhere, its uid carrying a prefix.
  const RestoreResult restored = a.store().restoreBackup(
      R"({"app":"motors","format":1,"data":{"vendors":[{"id":1,"uid":"shop7:vd1","name":"Depot"}]}})");
  // On failure, the restore message is printed with the assertion.
  ASSERT_TRUE(restored.ok()) << restored.message;
  a.link(kAlice, kAlicePassword, false);
  b.link(kAlice, kAlicePassword, false);
  // The uid keeps its prefix and colon on the way to b.
  ASSERT_EQ(Device::uids(b.store().vendors()), (std::set<std::string>{"shop7:vd1"}));

  // Local id 1 is the id given in the restored JSON.
  ASSERT_TRUE(a.store().deleteVendor(1));
  ASSERT_TRUE(a.exchange().ok);
  ASSERT_TRUE(b.exchange().ok);
  EXPECT_TRUE(b.store().vendors().empty());
  // The website let go of it too: it does not come back to either device.
  ASSERT_TRUE(a.exchange().ok);
  EXPECT_TRUE(a.store().vendors().empty());
  // A fresh device that adds its own records gets only what the host still holds, so an empty
  // vendor list shows the host dropped the vendor.
  Device c(host.base());
  c.link(kAlice, kAlicePassword, false);
  EXPECT_TRUE(c.store().vendors().empty());
}

// ---- when exchanges run ----

TEST_F(SyncE2E, TwoQuickEditsLeadToOneExchangeAfterTheQuietTime) {
  Device a(host.base()), b(host.base());
  const Vehicle v = a.store().addVehicle(newVehicle("Skoda", 700000));
  a.link(kAlice, kAlicePassword, false);
  b.link(kAlice, kAlicePassword, false);
  // Sets the quiet time to 1500 ms. The manual timer below records each start and its delay
  // instead of firing on its own.
  a.sync().setDebounceDelay(1500);
  auto quiet = std::make_shared<ManualQuietTimer::State>();
  // The shared State lets the test read lastMs and starts and fire the timer at a moment it
  // chooses.
  a.sync().setQuietTimer(std::make_unique<ManualQuietTimer>(quiet));
  int exchanges = 0;
  bool wasBusy = false;
  // Counts exchanges by the moments busy turns on. For example, changed signals seen with busy
  // false, true, true, false count as one exchange.
  QObject::connect(&a.sync(), &MotorSync::changed, [&] {
    if (a.sync().busy() && !wasBusy) ++exchanges;
    wasBusy = a.sync().busy();
  });

  Vehicle edit = *a.store().vehicleById(v.id);
  edit.askPrice = 690000;
  ASSERT_TRUE(a.store().saveVehicle(edit));
  // A local save marks an exchange as pending and starts the quiet time at the configured 1500 ms.
  EXPECT_TRUE(a.sync().exchangePending());
  EXPECT_EQ(quiet->lastMs, 1500);
  edit.askPrice = 680000;
  ASSERT_TRUE(a.store().saveVehicle(edit));
  // The second edit starts the quiet time again; nothing has run yet.
  EXPECT_EQ(quiet->starts, 2);
  EXPECT_EQ(exchanges, 0) << "nothing runs before the quiet time has passed";

  // Stands in for the quiet time running out, which lets the pending exchange begin.
  quiet->fireNow();
  ASSERT_TRUE(waitUntil([&] { return exchanges == 1 && !a.sync().busy(); }));
  // The exchange's own save is no local change: no second one waits.
  EXPECT_FALSE(a.sync().exchangePending());
  // starts staying at 2 shows the exchange's own save did not restart the quiet time.
  EXPECT_EQ(quiet->starts, 2);
  EXPECT_EQ(exchanges, 1);
  EXPECT_FALSE(a.sync().lastError().has_value());

  ASSERT_TRUE(b.exchange().ok);
  // b receives the second price, so only the latest edit needs to travel.
  EXPECT_EQ(b.vehicle(a.store().vehicleById(v.id)->uid)->askPrice, 680000);
}

TEST_F(SyncE2E, AfterARestartALinkedAppWithACursorSyncsOnItsOwn) {
  Device a(host.base()), b(host.base());
  a.link(kAlice, kAlicePassword, false);
  b.link(kAlice, kAlicePassword, false);
  b.store().addVehicle(newVehicle("Mahindra", 820000));
  // b uploads a vehicle that a has not yet seen.
  ASSERT_TRUE(b.exchange().ok);

  // a restarts while linked and holding a cursor, with no exchange called by the test.
  a.restart();
  EXPECT_TRUE(a.sync().busy()) << "init starts an exchange at once";
  ASSERT_TRUE(waitUntil([&] { return !a.sync().busy(); }));
  // The vehicle from b arrives through the exchange that restart began on its own.
  EXPECT_EQ(a.store().vehicles().size(), 1u);
}

// ---- failures ----

TEST_F(SyncE2E, A401DropsOnlyTheSessionAndTheNextSignInGoesOnWhereItStopped) {
  Device a(host.base()), b(host.base());
  const Vehicle v = a.store().addVehicle(newVehicle("Renault", 350000));
  a.link(kAlice, kAlicePassword, false);
  b.link(kAlice, kAlicePassword, false);

  // The website ends the session (as when it expires).
  QNetworkAccessManager net;
  // Posts to the host's logout endpoint with a's session token in the cookie, ending the session
  // on the host side only.
  QNetworkRequest logout(QUrl(host.base() + QStringLiteral("/api/v1/auth/logout")));
  logout.setRawHeader("Cookie", "vesk_session=" + QByteArray::fromStdString(tokenOf(a)));
  logout.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
  QNetworkReply* reply = net.post(logout, QByteArray("{}"));
  // The reply is waited for so the session is surely gone before the next exchange; it is released
  // later through the event loop.
  ASSERT_TRUE(waitUntil([&] { return reply->isFinished(); }));
  reply->deleteLater();

  // The cursor and prints are taken before the failing exchange so the test can show they are left
  // untouched.
  const auto cursor = a.sync().cursor();
  const std::string prints = a.sync().syncState().prints.toJson();
  Vehicle edit = *a.store().vehicleById(v.id);
  edit.askPrice = 340000;
  ASSERT_TRUE(a.store().saveVehicle(edit));
  // The host answers this exchange with a 401, and the test expects the sign-in message.
  SyncResult r = a.exchange();
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.message, QStringLiteral("Please sign in first."));
  EXPECT_FALSE(a.sync().linked());
  // Only the stored token is removed; the cursor stays in memory and in prefs.
  EXPECT_FALSE(a.prefs().getString(kSyncTokenKey).has_value());
  EXPECT_EQ(a.sync().cursor(), cursor);
  EXPECT_EQ(a.sync().syncState().prints.toJson(), prints);
  EXPECT_EQ(a.prefs().getString(kSyncCursorKey), cursor);

  // Signing in again: the cursor stands, so "use the website's records" changes nothing here.
  ASSERT_TRUE(a.signIn(kAlice, kAlicePassword).ok);
  // true asks for the website's records, but the kept cursor means the pending local edit is sent
  // rather than replaced.
  ASSERT_TRUE(a.exchange(true).ok);
  // The edit made while signed out survives on a.
  EXPECT_EQ(a.store().vehicleById(v.id)->askPrice, 340000);
  ASSERT_TRUE(b.exchange().ok);
  EXPECT_EQ(b.vehicle(a.store().vehicleById(v.id)->uid)->askPrice, 340000);
}

TEST_F(SyncE2E, AFailedExchangeLosesNothingAndTheNextOneSendsTheChange) {
  Device a(host.base()), b(host.base());
  const Vehicle v = a.store().addVehicle(newVehicle("Ford", 500000));
  a.link(kAlice, kAlicePassword, false);
  b.link(kAlice, kAlicePassword, false);

  Vehicle edit = *a.store().vehicleById(v.id);
  edit.askPrice = 450000;
  ASSERT_TRUE(a.store().saveVehicle(edit));
  const auto cursor = a.sync().cursor();
  const std::string prints = a.sync().syncState().prints.toJson();

  // A port nobody listens on.
  QTcpServer probe;
  // Port 0 asks for any free port; once the server closes, that port is expected to refuse
  // connections.
  ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
  const QString dead = QStringLiteral("http://127.0.0.1:%1").arg(probe.serverPort());
  probe.close();
  // Redirects only this device's sync to the dead address, with the pending edit still unsent.
  ASSERT_TRUE(a.sync().setBase(dead));
  SyncResult r = a.exchange();
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.message, QStringLiteral("Could not reach the server. Check your internet connection."));
  // The failure message is also kept as lastError for later display.
  EXPECT_EQ(a.sync().lastError(), r.message);
  // A network failure keeps the link, cursor, prints and local edit, unlike the 401 case above.
  EXPECT_TRUE(a.sync().linked());
  EXPECT_EQ(a.sync().cursor(), cursor);
  EXPECT_EQ(a.sync().syncState().prints.toJson(), prints);
  EXPECT_EQ(a.store().vehicleById(v.id)->askPrice, 450000);

  // Back on the real host, the next exchange sends the edit that the failed one left behind and
  // clears lastError.
  ASSERT_TRUE(a.sync().setBase(host.base()));
  ASSERT_TRUE(a.exchange().ok);
  EXPECT_FALSE(a.sync().lastError().has_value());
  ASSERT_TRUE(b.exchange().ok);
  EXPECT_EQ(b.vehicle(a.store().vehicleById(v.id)->uid)->askPrice, 450000);
}

// ---- sign-in ----

TEST_F(SyncE2E, AnAccountWithAnAuthenticatorNeedsTheCodeAfterThePassword) {
  // As in SetUp, the new account is added while the host is stopped.
  host.stop();
  host.addUser(kBob, kBobPassword, {"--totp-secret", kTotpBase32});
  host.start();
  Device d(host.base());

  // The user name carries blanks; the first step fails but hands back a pending MFA token, and
  // nothing is linked yet.
  SyncResult first = d.signIn(QStringLiteral("  bob "), kBobPassword);
  EXPECT_FALSE(first.ok);
  ASSERT_TRUE(first.mfaToken.has_value());
  EXPECT_FALSE(d.sync().linked());

  // The step is the current Unix seconds divided by the period. With a 30-second period, for
  // example, 95 seconds after the epoch gives step 3.
  const int64_t step = QDateTime::currentSecsSinceEpoch() / webhost::kTotpPeriod;
  // A code from twenty steps back, which the host is expected to refuse.
  const QString wrong = QString::fromStdString(webhost::totpCode(kTotpSecret, step - 20));
  // awaitResult hands verifyMfa a done callback and waits until it is called.
  SyncResult refused = awaitResult([&](auto done) { d.sync().verifyMfa(*first.mfaToken, wrong, done); });
  EXPECT_FALSE(refused.ok);
  EXPECT_FALSE(refused.message.isEmpty());
  EXPECT_FALSE(d.sync().linked());

  // The same pending token takes the right code; blanks around it do not matter.
  const QString right = QString::fromStdString(webhost::totpCode(kTotpSecret, step));
  // The refused attempt must not spend the pending token; the right code, padded with blanks, is
  // still accepted.
  SyncResult ok = awaitResult([&](auto done) { d.sync().verifyMfa(*first.mfaToken, QStringLiteral(" ") + right + QStringLiteral(" "), done); });
  ASSERT_TRUE(ok.ok) << ok.message.toStdString();
  EXPECT_TRUE(d.sync().linked());
  // The linked user is kBob without the blanks given at sign-in.
  EXPECT_EQ(d.sync().user(), kBob);
  EXPECT_TRUE(d.exchange().ok);
}

TEST_F(SyncE2E, AWrongPasswordShowsTheWebsitesMessageAndLinksNothing) {
  Device d(host.base());
  SyncResult r = d.signIn(kAlice, kAlicePassword.trimmed());  // the blanks belong to the password
  EXPECT_FALSE(r.ok);
  EXPECT_FALSE(r.message.isEmpty());
  EXPECT_FALSE(r.mfaToken.has_value());
  EXPECT_FALSE(d.sync().linked());
  // A refused sign-in leaves no token in prefs.
  EXPECT_FALSE(d.prefs().getString(kSyncTokenKey).has_value());
}

TEST_F(SyncE2E, SigningOutForgetsTheSessionAndTheSyncStateButNotTheRecords) {
  Device d(host.base());
  d.store().addVehicle(newVehicle("Jeep", 1500000));
  d.link(kAlice, kAlicePassword, false);
  // The cursor is confirmed stored first, so its removal below means something.
  ASSERT_TRUE(d.prefs().getString(kSyncCursorKey).has_value());

  d.sync().signOut();
  EXPECT_FALSE(d.sync().linked());
  EXPECT_FALSE(d.sync().cursor().has_value());
  EXPECT_TRUE(d.sync().syncState().prints.empty());
  // Each sync key must be gone from prefs after signing out.
  for (const char* key : {kSyncTokenKey, kSyncUserKey, kSyncCursorKey, kSyncPrintsKey, kSyncAtKey, kSyncProfileKey})
    EXPECT_FALSE(d.prefs().getString(key).has_value()) << key;
  // The cookie key is expected to stay after signing out.
  EXPECT_TRUE(d.prefs().getString(kSyncCookieKey).has_value());
  EXPECT_EQ(d.store().vehicles().size(), 1u);
  EXPECT_EQ(d.exchange().message, QStringLiteral("Please sign in first."));
  // Waits for calls still in flight to end before the device is destroyed; the outcome of the wait
  // is not asserted.
  waitUntil([&] { return d.sync().callsInFlight() == 0; });
}

// ---- web features ----

TEST_F(SyncE2E, WebFeaturesGoThroughTheSessionAndComeBackThroughSync) {
  Device d(host.base());
  CareVehicle care;
  care.customerName = "Asha";
  care.contact = "9876543210";
  care.regNo = "HR26 JK 7788";
  // The care record exists before linking, so the first exchange uploads it and the host can act
  // on it.
  const CareVehicle added = d.store().addCare(care);
  d.link(kAlice, kAlicePassword, false);

  // awaitMessage yields nullopt on success and the host's message on failure.
  EXPECT_EQ(awaitMessage([&](auto done) { d.sync().setShowroom(true, done); }), std::nullopt);
  EXPECT_TRUE(asB(d.sync().showroom().find("on")));
  // The booking link is expected to point at the same host the device syncs with.
  EXPECT_TRUE(d.sync().bookLink().startsWith(host.base())) << d.sync().bookLink().toStdString();

  EXPECT_EQ(awaitMessage([&](auto done) { d.sync().saveCareSettings(true, 20, 5, done); }), std::nullopt);
  // The saved lead time reads back under the key "before".
  EXPECT_EQ(asInt(d.sync().careSettings().find("before")), 20);
  // The host refuses values it cannot use, and its message comes back.
  auto refused = awaitMessage([&](auto done) { d.sync().saveCareSettings(true, 9999, 5, done); });
  EXPECT_TRUE(refused.has_value());

  const LocalDateTime due = LocalDateTime::fromParts(2025, 3, 5, 17, 45);
  // The reminder made by the host must come down through sync and point at this device's local
  // care id.
  EXPECT_EQ(awaitMessage([&](auto done) { d.sync().careSms(added, QStringLiteral("service"), due, done); }),
            std::nullopt);
  ASSERT_EQ(d.store().reminders().size(), 1u) << "the website's reminder came down with the exchange";
  EXPECT_EQ(d.store().reminders()[0].careId, added.id);

  // vehicleHistory reports an answer and a message through one callback; they are paired so a
  // single await can return both.
  auto history = await<std::pair<std::optional<JsonValue>, std::optional<QString>>>([&](auto done) {
    d.sync().vehicleHistory(QStringLiteral("HR26 JK 7788"),
                            [done](const auto& answer, const auto& message) { done({answer, message}); });
  });
  // If there is no answer, the host's message is printed with the failure.
  ASSERT_TRUE(history && history->first) << (history && history->second ? history->second->toStdString() : "");
  EXPECT_TRUE(asB(history->first->find("shared")));
  ASSERT_TRUE(history->first->find("timeline") && history->first->find("timeline")->isArray());
  EXPECT_FALSE(history->first->find("timeline")->asArray().empty());

  // Copying the history is expected to set the care record's last service date, arriving through
  // sync.
  EXPECT_EQ(awaitMessage([&](auto done) { d.sync().copyVehicleHistory(QStringLiteral("HR26 JK 7788"), done); }),
            std::nullopt);
  EXPECT_TRUE(d.store().cares()[0].lastServiceDate.has_value()) << "the shared service date arrived through sync";
}

// ---- credentials ----

// Every file under dir, whole.
QByteArray everyFile(const QString& dir) {
  QByteArray all;
  // Walks subfolders and includes hidden files; a file that cannot be opened is skipped without
  // notice.
  QDirIterator it(dir, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    QFile f(it.next());
    if (f.open(QIODevice::ReadOnly)) all += f.readAll();
  }
  return all;
}

// Keeps the handler that was active before collectLog, both to pass messages on and to reinstall
// it afterwards.
QtMessageHandler gPreviousHandler = nullptr;
QByteArray* gLog = nullptr;
// Appends each Qt message and a newline to gLog while it is set, then forwards it so normal test
// output still appears.
void collectLog(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (gLog) *gLog += message.toUtf8() + '\n';
  if (gPreviousHandler) gPreviousHandler(type, context, message);
}

// Holds the result of one motorsctl run. exitCode stays -1 if the process never started; args are
// kept so the command line can be searched for secrets.
struct CtlRun {
  int exitCode = -1;
  QByteArray out, err;
  QStringList args;
};

// Runs motorsctl with "--prefs <folder>" before the given arguments and the host address in
// MOTORS_WEB_BASE, then writes input to its stdin.
CtlRun motorsctl(const QString& prefs, const QString& base, const QStringList& args, const QByteArray& input = {}) {
  CtlRun r;
  r.args = QStringList{"--prefs", prefs} + args;
  QProcess p;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("MOTORS_WEB_BASE"), base);
  env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));  // the key file, not a desktop keyring
  p.setProcessEnvironment(env);
  p.start(QStringLiteral(MOTORSCTL_PROGRAM), r.args);
  // If the start fails, the run comes back with exitCode -1 and empty output.
  if (!p.waitForStarted()) return r;
  p.write(input);
  // Closing stdin lets the tool see end of input after the lines it was given instead of waiting
  // for more.
  p.closeWriteChannel();
  p.waitForFinished(kWaitMs);
  r.exitCode = p.exitCode();
  r.out = p.readAllStandardOutput();
  r.err = p.readAllStandardError();
  return r;
}

TEST_F(SyncE2E, TheTokenAndThePasswordAppearInNoFileLogOrCommandLine) {
  QByteArray log;
  gLog = &log;
  // The handler is installed before any device exists, so every Qt message from this test is
  // captured.
  gPreviousHandler = qInstallMessageHandler(collectLog);

  Device app(host.base());
  app.store().addVehicle(newVehicle("Volvo", 2500000));
  app.link(kAlice, kAlicePassword, false);
  // The app's token is read only so it can be searched for later.
  const std::string appToken = tokenOf(app);
  ASSERT_FALSE(appToken.empty());
  app.restart();  // a restart reads the token back from its protected form
  EXPECT_TRUE(app.sync().linked());
  // The token read back after the restart must equal the one held before it.
  EXPECT_EQ(tokenOf(app), appToken);
  // Waits for the exchange started at restart, so its traffic is in the logs too.
  ASSERT_TRUE(waitUntil([&] { return !app.sync().busy(); }));

  // The command line on a folder of its own: password on stdin, never as an argument.
  QTemporaryDir ctlDir;
  const QString ctl = ctlDir.path();
  // A fresh folder holds demo records, so the link needs an explicit --add-mine choice.
  CtlRun link = motorsctl(ctl, host.base(), {"link", "--user", kAlice, "--add-mine"}, kAlicePassword.toUtf8() + "\n");
  ASSERT_EQ(link.exitCode, 0) << link.err.toStdString();
  CtlRun status = motorsctl(ctl, host.base(), {"status"});
  EXPECT_TRUE(status.out.contains("linked: yes")) << status.out.toStdString();
  CtlRun sync = motorsctl(ctl, host.base(), {"sync"});
  EXPECT_EQ(sync.exitCode, 0) << sync.err.toStdString();

  // The folder's token, opened with the folder's key: that is the only way to it.
  FilePreferences ctlPrefs(ctl.toStdString());
  // The stored token must be in protected form. Unprotecting it with the folder's key gives the
  // plain token searched for below.
  ASSERT_TRUE(ctlPrefs.open());
  const auto stored = ctlPrefs.getString(kSyncTokenKey);
  ASSERT_TRUE(stored.has_value());
  EXPECT_TRUE(SecretStore::isProtected(*stored));
  const auto ctlToken = SecretStore(ctl.toStdString(), false).unprotect(kSyncTokenKey, *stored);
  ASSERT_TRUE(ctlToken.has_value());

  // The previous handler is restored before searching, so the search sees only what was logged
  // during the test.
  qInstallMessageHandler(gPreviousHandler);
  gLog = nullptr;

  const QByteArray password = kAlicePassword.toUtf8();
  struct Place {
    const char* what;
    QByteArray text;
  } places[] = {
      {"app folder", everyFile(app.folder())},
      {"motorsctl folder", everyFile(ctl)},
      {"app log", log},
      {"web host log", host.log()},
      {"motorsctl output", link.out + link.err + status.out + status.err + sync.out + sync.err},
      {"motorsctl command lines", (link.args + status.args + sync.args).join(' ').toUtf8()},
  };
  // Each place is checked for both plain tokens and the password.
  for (const auto& p : places) {
    for (const std::string& token : {appToken, *ctlToken})
      EXPECT_FALSE(p.text.contains(QByteArray::fromStdString(token))) << "token found in " << p.what;
    // The trimmed password is a substring of the untrimmed one, so a copy either with or without
    // the blanks is caught.
    EXPECT_FALSE(p.text.contains(password.trimmed())) << "password found in " << p.what;
  }

  // Unlinking is expected to remove the stored token from the folder's prefs.
  CtlRun unlink = motorsctl(ctl, host.base(), {"unlink"});
  EXPECT_EQ(unlink.exitCode, 0);
  EXPECT_FALSE(FilePreferences(ctl.toStdString()).getString(kSyncTokenKey).has_value());
}

TEST_F(SyncE2E, TheCommandLineRefusesToGuessWhatHappensToExistingRecords) {
  QTemporaryDir dir;
  // A fresh folder holds the demo shop; without a choice and without a terminal nothing is sent.
  CtlRun link = motorsctl(dir.path(), host.base(), {"link", "--user", kAlice}, kAlicePassword.toUtf8() + "\n");
  // With no choice of --add-mine or --use-website and no terminal to ask, the link fails and its
  // error names the option.
  EXPECT_NE(link.exitCode, 0);
  EXPECT_TRUE(link.err.contains("--add-mine")) << link.err.toStdString();
  // The failed attempt leaves the folder unlinked.
  EXPECT_TRUE(motorsctl(dir.path(), host.base(), {"status"}).out.contains("linked: no"));

  CtlRun taken = motorsctl(dir.path(), host.base(), {"link", "--user", kAlice, "--use-website"},
                           kAlicePassword.toUtf8() + "\n");
  EXPECT_EQ(taken.exitCode, 0) << taken.err.toStdString();
  // Taking the website's records replaces the demo shop with the account's empty set.
  EXPECT_TRUE(motorsctl(dir.path(), host.base(), {"show"}).out.contains("vehicles: 0"));
}

TEST_F(SyncE2E, TheCommandLineAsksForTheCodeOnlyWhenToldTo) {
  host.stop();
  host.addUser(kBob, kBobPassword, {"--totp-secret", kTotpBase32});
  host.start();
  QTemporaryDir dir;
  const QByteArray password = kBobPassword.toUtf8() + "\n";

  CtlRun plain = motorsctl(dir.path(), host.base(), {"link", "--user", kBob, "--use-website"}, password);
  // Without --code, the link fails and its error names the option.
  EXPECT_NE(plain.exitCode, 0);
  EXPECT_TRUE(plain.err.contains("--code")) << plain.err.toStdString();

  // Without a terminal the code is the line after the password.
  const int64_t step = QDateTime::currentSecsSinceEpoch() / webhost::kTotpPeriod;
  // The code is computed for the current step and sent as the second stdin line.
  const QByteArray code = QByteArray::fromStdString(webhost::totpCode(kTotpSecret, step)) + "\n";
  CtlRun withCode =
      motorsctl(dir.path(), host.base(), {"link", "--user", kBob, "--code", "--use-website"}, password + code);
  EXPECT_EQ(withCode.exitCode, 0) << withCode.err.toStdString();
  const QByteArray status = motorsctl(dir.path(), host.base(), {"status"}).out;
  EXPECT_TRUE(status.contains("linked: yes")) << status.toStdString();
  EXPECT_TRUE(status.contains("user: bob"));
  // A successful link also stores a cursor.
  EXPECT_TRUE(status.contains("cursor: set"));
}


// GST details of parts, job lines, bills, sales and counter sales reach the
// other device as they were written, and each device's invoice series keeps
// to its own prefix.
TEST_F(SyncE2E, GstDetailsTravelAndEachDeviceKeepsItsOwnSeries) {
  Device a(host.base()), b(host.base());
  GstSettings onA, onB;
  onA.invoicePrefix = "A/";
  onB.invoicePrefix = "B/";
  // Both devices share one tax number but use different invoice prefixes, so their series can be
  // told apart.
  ASSERT_TRUE(a.store().saveGstProfile("29AABCU9603R1ZJ", onA));
  ASSERT_TRUE(b.store().saveGstProfile("29AABCU9603R1ZJ", onB));
  Part tyre;
  tyre.name = "Tyre";
  tyre.stock = 4;
  // The job line below leaves its third GstCode field unset, so both a set and an unset value must
  // travel.
  tyre.gst = GstCode{"4011", 28, 0};
  const Part part = a.store().addPart(tyre);
  Job j;
  j.customerName = "Patil Motors";
  j.labourCharge = 500;
  const Job job = a.store().addJob(j);
  JobPart line;
  line.jobId = job.id;
  line.name = "Coolant";
  line.rate = 100;
  line.gst = GstCode{"3820", 5, std::nullopt};
  a.store().addJobPart(line);
  ASSERT_TRUE(a.store().setJobInvoiceParty(job.id, "27AAPFU0939F1ZV", ""));
  // Delivering the job gives it an invoice number in a's series.
  a.store().deliverJob(job.id);
  // A counter sale of one tyre, carrying the part's GST details with it.
  a.store().movePart(part.id, "sale", 1, 5000, std::string("Walk-in"));
  const Vehicle car = a.store().addVehicle(newVehicle("Maruti", 300000));
  Sale sale;
  sale.buyerName = "Meena";
  sale.salePrice = 350000;
  ASSERT_TRUE(a.store().sellVehicle(car.id, sale, 0));

  a.link(kAlice, kAlicePassword, false);
  b.link(kAlice, kAlicePassword, false);
  ASSERT_TRUE(a.exchange().ok);
  ASSERT_TRUE(b.exchange().ok);

  // ASSERT_EQ inside the lambda only leaves the lambda, so a size mismatch in one collection still
  // lets the other comparisons run.
  auto sameText = [](const auto& mine, const auto& theirs) {
    ASSERT_EQ(mine.size(), theirs.size());
    for (size_t i = 0; i < mine.size(); ++i) {
      auto x = mine[i], y = theirs[i];
      x.id = y.id = 0;  // local ids may differ
      EXPECT_EQ(x.gst, y.gst) << i;
    }
  };
  sameText(a.store().parts().items(), b.store().parts().items());
  sameText(a.store().jobParts().items(), b.store().jobParts().items());
  sameText(a.store().jobs().items(), b.store().jobs().items());
  sameText(a.store().sales().items(), b.store().sales().items());
  ASSERT_EQ(b.store().jobs().size(), 1u);
  // rfind with a start position of 0 returns 0 only when the number begins with "A/".
  EXPECT_EQ(b.store().jobs()[0].gst.number.rfind("A/", 0), 0u);
  EXPECT_EQ(b.store().jobs()[0].gst.customerGstin, "27AAPFU0939F1ZV");
  EXPECT_EQ(b.store().parts()[0].gst, (GstCode{"4011", 28, 0}));
  // The second device bills on: its own prefix, its own first number.
  Job onSecond;
  onSecond.customerName = "Ravi";
  const Job second = b.store().addJob(onSecond);
  b.store().deliverJob(second.id);
  // A job delivered on b takes b's prefix, and the next assertion checks that its number ends in
  // "/0001", the first of b's own series.
  EXPECT_EQ(b.store().jobs().byId(second.id)->gst.number.substr(0, 2), "B/");
  EXPECT_EQ(b.store().jobs().byId(second.id)->gst.number.substr(b.store().jobs().byId(second.id)->gst.number.size() - 5),
            "/0001");
  ASSERT_TRUE(b.exchange().ok);
  ASSERT_TRUE(a.exchange().ok);
  ASSERT_EQ(a.store().jobs().size(), 2u);
  // After the exchange, a holds both jobs, and their numbers must not collide.
  EXPECT_NE(a.store().jobs()[0].gst.number, a.store().jobs()[1].gst.number);
}

}  // namespace
}  // namespace motors::test
