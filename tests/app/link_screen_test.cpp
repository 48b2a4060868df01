// The Website link page and the app bar's sync button, against a small
// stand-in website on 127.0.0.1.
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>

#include "app/i18n/i18n.h"
#include "weblink/secret_store.h"
#include "app/screens/link_screen.h"
#include "app/screens/sync_button.h"
#include "weblink/motor_sync.h"
#include "app/widgets/message_bar.h"
#include "core/json/json_value.h"
#include "core/json/read_rules.h"
#include "core/prefs/memory_preferences.h"
#include "core/store/motor_store.h"

namespace motors {
namespace {

// One request recorded by StandIn: the path from the request line and the body, which is exactly
// Content-Length bytes.
struct Seen {
  QByteArray path;
  QByteArray body;
};

// Answers each path with a fixed status and body; remembers what it was asked.
class StandIn {
 public:
  // Listening on port 0 lets the system choose a free loopback port, which base() reads back. Each
  // socket is parented to the server so it is freed with it, and serve runs on every readyRead
  // because a request can arrive in pieces.
  StandIn() {
    EXPECT_TRUE(server_.listen(QHostAddress::LocalHost, 0));
    QObject::connect(&server_, &QTcpServer::newConnection, [this] {
      while (QTcpSocket* s = server_.nextPendingConnection()) {
        s->setParent(&server_);
        QObject::connect(s, &QTcpSocket::readyRead, [this, s] { serve(s); });
      }
    });
  }
  QString base() const { return QStringLiteral("http://127.0.0.1:%1").arg(server_.serverPort()); }
  // Replaces any earlier answer for the path, so a test can change the reply partway through.
  void answer(const QByteArray& path, int status, const QByteArray& body) { routes_[path] = {status, body}; }
  const QList<Seen>& seen() const { return seen_; }
  // Requests to one path, in the order they arrived.
  QList<Seen> seenAt(const QByteArray& path) const {
    QList<Seen> out;
    for (const auto& s : seen_)
      if (s.path == path) out << s;
    return out;
  }

 private:
  // Bytes collect in a "buffer" property on the socket until the blank line after the headers and
  // the whole body have arrived. For example, if the headers end at index 100 and Content-Length
  // is 12, at least 116 bytes are needed. The path is the second space-separated word of the first
  // line. An unknown path gets 404 with "{}".
  void serve(QTcpSocket* s) {
    QByteArray buffer = s->property("buffer").toByteArray() + s->readAll();
    s->setProperty("buffer", buffer);
    const int end = buffer.indexOf("\r\n\r\n");
    if (end < 0) return;
    qsizetype length = 0;
    for (const QByteArray& line : buffer.left(end).split('\n'))
      if (line.toLower().startsWith("content-length:")) length = line.mid(15).trimmed().toLongLong();
    if (buffer.size() < end + 4 + length) return;
    const QByteArray path = buffer.left(buffer.indexOf('\n')).split(' ').value(1);
    seen_ << Seen{path, buffer.mid(end + 4, length)};
    const auto it = routes_.find(path);
    const int status = it == routes_.end() ? 404 : it->second.first;
    const QByteArray body = it == routes_.end() ? QByteArray("{}") : it->second.second;
    s->write("HTTP/1.1 " + QByteArray::number(status) + " X\r\nContent-Type: application/json\r\nContent-Length: " +
             QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
    // The connection is closed after each reply, as the "Connection: close" header announces.
    s->disconnectFromHost();
  }

  QTcpServer server_;
  std::map<QByteArray, std::pair<int, QByteArray>> routes_;
  QList<Seen> seen_;
};

// Polls every 10 ms through qWait so that network replies and signals keep being processed, giving
// up after ms (20 s by default). It returns cond once more, so a condition met at the deadline
// still counts.
bool waitFor(const std::function<bool()>& cond, int ms = 20000) {
  QElapsedTimer clock;
  clock.start();
  while (!cond() && clock.elapsed() < ms) QTest::qWait(10);
  return cond();
}

class LinkScreenTest : public ::testing::Test {
 protected:
  // By default the login succeeds and the sync answer carries one website vehicle plus showroom
  // and reminder ("care") settings, which the screen tests read back. setBase must accept the
  // loopback address before init.
  void SetUp() override {
    prefs = std::make_shared<MemoryPreferences>();
    store.init(prefs);  // the demo shop
    web.answer("/api/v1/auth/login", 200, R"({"ok":true,"token":"tok-1","user":{"username":"ravi"}})");
    web.answer("/api/v1/motors/sync", 200,
               R"({"records":{"vehicle":[{"uid":"w1","make":"Web car","status":"available"}]},"cursor":"1",
                   "showroom":{"on":true,"url":"https://x.example/s/1","book_url":"https://x.example/b/1"},
                   "care":{"auto":true,"before":20,"every":5}})");
    sync = std::make_unique<MotorSync>(store, prefs, std::make_unique<SecretStore>("", false));
    ASSERT_TRUE(sync->setBase(web.base()));
    sync->init();
    screen = std::make_unique<LinkScreen>(*sync, store);
    screen->resize(600, 900);
    screen->show();
  }
  // The screen was built from *sync, so it is destroyed first. The language is reset because some
  // tests switch it.
  void TearDown() override {
    screen.reset();
    sync.reset();
    setLang("en");
  }

  template <class T>
  T* find(const char* name) const {
    return screen->findChild<T*>(QString::fromLatin1(name));
  }
  // Visibility is judged relative to the screen, so a widget on a hidden card counts as not shown.
  // A missing widget is also not shown.
  bool shown(const char* name) const {
    auto* w = find<QWidget>(name);
    return w && w->isVisibleTo(screen.get());
  }
  void signIn(const QString& user, const QString& password) {
    QTest::keyClicks(find<QLineEdit>("link.user"), user);
    QTest::keyClicks(find<QLineEdit>("link.password"), password);
    QTest::mouseClick(find<QPushButton>("link.signIn"), Qt::LeftButton);
  }
  // The keep-or-replace question opens as its own top-level window, not as a child of the screen,
  // so top-level widgets are searched for a visible one.
  static KeepOrReplaceDialog* question() {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* d = qobject_cast<KeepOrReplaceDialog*>(w); d && d->isVisible()) return d;
    return nullptr;
  }
  QString messageBarText() const {
    MessageBar* bar = MessageBar::current(screen.get());
    return bar ? bar->text() : QString();
  }

  StandIn web;
  std::shared_ptr<MemoryPreferences> prefs;
  MotorStore store;
  std::unique_ptr<MotorSync> sync;
  std::unique_ptr<LinkScreen> screen;
};

// Each case pairs a failing reply with the expected text: an error in the JSON is shown as
// written, a non-JSON 401 asks to sign in, ok:false without an error is generic, and an HTML 503
// is reported as a bad answer.
TEST_F(LinkScreenTest, SignInFailuresAreShownUnderTheFormAndTheFormStays) {
  struct Case {
    int status;
    QByteArray body;
    QString shown;
  } cases[] = {
      {401, R"({"ok":false,"error":"Wrong user name or password."})", QStringLiteral("Wrong user name or password.")},
      {401, "Unauthorized", QStringLiteral("Please sign in first.")},
      {200, R"({"ok":false})", QStringLiteral("Something went wrong.")},
      {503, "<html>busy</html>", QStringLiteral("The website did not answer properly.")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body.toStdString());
    web.answer("/api/v1/auth/login", c.status, c.body);
    // keyClicks appends to the field, so both fields are emptied before each attempt.
    find<QLineEdit>("link.user")->clear();
    find<QLineEdit>("link.password")->clear();
    signIn(QStringLiteral("ravi"), QStringLiteral("pw"));
    // Checked right after the click, before the reply arrives: the button stays disabled while a
    // request is running.
    EXPECT_FALSE(find<QPushButton>("link.signIn")->isEnabled()) << "one sign-in at a time";
    ASSERT_TRUE(waitFor([&] { return !screen->working(); }));
    EXPECT_EQ(screen->message(), c.shown);
    EXPECT_TRUE(find<QPushButton>("link.signIn")->isEnabled());
    EXPECT_TRUE(shown("link.signInCard"));
    EXPECT_FALSE(shown("link.linkedCard"));
  }

  // A website message the catalogue knows is shown in the chosen language.
  initI18nFromText(R"({"hi": {"Please sign in first.": "कृपया पहले साइन इन करें।"}})", nullptr);
  setLang("hi");
  web.answer("/api/v1/auth/login", 401, R"({"ok":false,"error":"Please sign in first."})");
  signIn(QStringLiteral("ravi"), QStringLiteral("pw"));
  ASSERT_TRUE(waitFor([&] { return !screen->working(); }));
  EXPECT_EQ(screen->message(), QStringLiteral("कृपया पहले साइन इन करें।"));
  // The fixture's TearDown resets only the language, so the catalogue loaded above is cleared
  // here.
  initI18nFromText({}, nullptr);
}

TEST_F(LinkScreenTest, TheCodeStepReplacesTheFieldsAndSendsTheTokenWithTheTrimmedCode) {
  store.clearAll();  // nothing to keep: no question before the first exchange
  web.answer("/api/v1/auth/login", 200, R"({"ok":false,"mfa_required":true,"mfa_token":"M-9"})");
  web.answer("/api/v1/auth/mfa", 401, R"({"ok":false,"error":"That code is not right."})");
  signIn(QStringLiteral(" ravi "), QStringLiteral("pw"));
  // The login reply asks for a code and carries "M-9", which must come back in the code request.
  ASSERT_TRUE(waitFor([&] { return screen->codePending(); }));
  EXPECT_TRUE(shown("link.code"));
  EXPECT_FALSE(shown("link.user"));
  EXPECT_FALSE(shown("link.password"));
  EXPECT_EQ(find<QPushButton>("link.signIn")->text(), QStringLiteral("Verify"));
  EXPECT_FALSE(sync->linked());

  // A wrong code keeps the step, so the code can be typed again.
  QTest::keyClicks(find<QLineEdit>("link.code"), QStringLiteral("111111"));
  QTest::mouseClick(find<QPushButton>("link.signIn"), Qt::LeftButton);
  ASSERT_TRUE(waitFor([&] { return !screen->working(); }));
  EXPECT_EQ(screen->message(), QStringLiteral("That code is not right."));
  EXPECT_TRUE(screen->codePending());

  web.answer("/api/v1/auth/mfa", 200, R"({"ok":true,"token":"tok-2","user":{"username":"ravi"}})");
  find<QLineEdit>("link.code")->setText(QStringLiteral(" 123456 "));
  QTest::mouseClick(find<QPushButton>("link.signIn"), Qt::LeftButton);
  // A set cursor with sync idle means linking finished and the first exchange completed.
  ASSERT_TRUE(waitFor([&] { return sync->cursor().has_value() && !sync->busy(); }));
  const auto mfa = web.seenAt("/api/v1/auth/mfa");
  // The wrong code and the right code were both sent. The second body carries the login's token
  // and the code without its surrounding spaces.
  ASSERT_EQ(mfa.size(), 2);
  const JsonValue body = parseJson(mfa[1].body.toStdString()).value.value_or(JsonValue());
  EXPECT_EQ(asS(body.find("mfa_token")), "M-9");
  EXPECT_EQ(asS(body.find("code")), "123456");
  EXPECT_FALSE(screen->codePending());
  EXPECT_TRUE(find<QLineEdit>("link.password")->text().isEmpty());
  EXPECT_TRUE(shown("link.linkedCard"));
  EXPECT_FALSE(shown("link.signInCard"));
  // The linked message can appear after sync turns idle, so the test waits for it.
  ASSERT_TRUE(waitFor([&] { return !screen->message().isEmpty(); }));
  EXPECT_EQ(screen->message(), QStringLiteral("Linked — this phone and the website now share one set of books."));
}

TEST_F(LinkScreenTest, AStoreWithRecordsAsksFirstAndTheQuestionCannotBeWaivedAway) {
  signIn(QStringLiteral("ravi"), QStringLiteral("pw"));
  // The demo shop has records, so a question appears and no sync request is made before it is
  // answered.
  ASSERT_TRUE(waitFor([&] { return question() != nullptr; }));
  EXPECT_TRUE(web.seenAt("/api/v1/motors/sync").isEmpty()) << "nothing is exchanged before the answer";

  KeepOrReplaceDialog* q = question();
  QTest::keyClick(q, Qt::Key_Escape);
  q->close();
  // The short wait lets the Escape and close events be processed before checking that the same
  // dialog is still open.
  QTest::qWait(50);
  ASSERT_EQ(question(), q) << "neither Escape nor closing dismisses it";

  QTest::mouseClick(q->findChild<QPushButton*>(QStringLiteral("link.useWebsite")), Qt::LeftButton);
  ASSERT_TRUE(waitFor([&] { return sync->cursor().has_value() && !sync->busy(); }));
  // Choosing the website replaces the local records: only the one "Web car" from the sync answer
  // remains, and the request carried no vehicle changes.
  ASSERT_EQ(store.vehicles().size(), 1u) << "the demo shop gave way to the website's records";
  EXPECT_EQ(store.vehicles()[0].make, std::optional<std::string>("Web car"));
  const JsonValue sent = parseJson(web.seenAt("/api/v1/motors/sync")[0].body.toStdString()).value.value_or(JsonValue());
  ASSERT_NE(sent.find("changes"), nullptr);
  EXPECT_EQ(sent.find("changes")->find("vehicle"), nullptr) << "nothing of the demo shop went up";
}

TEST_F(LinkScreenTest, AddingThisPhonesRecordsSendsThemUp) {
  const size_t vehicles = store.vehicles().size();
  signIn(QStringLiteral("ravi"), QStringLiteral("pw"));
  ASSERT_TRUE(waitFor([&] { return question() != nullptr; }));
  // Adding this phone's records sends every local vehicle up and also keeps the website's one, so
  // the total grows by exactly one.
  QTest::mouseClick(question()->findChild<QPushButton*>(QStringLiteral("link.addMine")), Qt::LeftButton);
  ASSERT_TRUE(waitFor([&] { return sync->cursor().has_value() && !sync->busy(); }));
  EXPECT_EQ(store.vehicles().size(), vehicles + 1);
  const JsonValue sent = parseJson(web.seenAt("/api/v1/motors/sync")[0].body.toStdString()).value.value_or(JsonValue());
  ASSERT_NE(sent.find("changes")->find("vehicle"), nullptr);
  EXPECT_EQ(sent.find("changes")->find("vehicle")->asArray().size(), vehicles);
}

TEST_F(LinkScreenTest, TheLinkedCardsFollowTheSyncState) {
  // An empty store means the sign-in goes straight to the exchange without a question.
  store.clearAll();
  signIn(QStringLiteral("ravi"), QStringLiteral("pw"));
  ASSERT_TRUE(waitFor([&] { return sync->cursor().has_value() && !sync->busy(); }));
  EXPECT_EQ(find<QLabel>("link.signedInAs")->text(), QStringLiteral("Signed in as ravi"));
  EXPECT_TRUE(find<QLabel>("link.lastSynced")->text().startsWith(QStringLiteral("Last synced: ")));
  EXPECT_FALSE(shown("link.lastError"));

  // Showroom: the switch and links come from the answer.
  EXPECT_TRUE(find<QCheckBox>("link.showroomOpen")->isChecked());
  EXPECT_TRUE(shown("link.bookLink"));
  EXPECT_TRUE(find<QLabel>("link.bookLink")->text().endsWith(QStringLiteral("https://x.example/b/1")));
  QTest::mouseClick(find<QWidget>("link.copyBook"), Qt::LeftButton);
  EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("https://x.example/b/1"));
  EXPECT_EQ(messageBarText(), QStringLiteral("Link copied"));

  // A failed change leaves the switch as the website last said.
  web.answer("/api/v1/motors/showroom", 402, R"({"ok":false,"error":"No plan for a showroom."})");
  QCheckBox* open = find<QCheckBox>("link.showroomOpen");
  QTest::mouseClick(open, Qt::LeftButton, {}, QPoint(8, open->height() / 2));  // on the box itself
  ASSERT_TRUE(waitFor([&] { return messageBarText() == QStringLiteral("No plan for a showroom."); }));
  // The box was checked, so the click sends on:false. After the 402 it is checked again and
  // enabled for another try.
  EXPECT_EQ(web.seenAt("/api/v1/motors/showroom")[0].body, R"({"on":false})");
  EXPECT_TRUE(open->isChecked());
  EXPECT_TRUE(open->isEnabled());

  // Reminder settings are taken from the answer; a field that is no number sends the default.
  EXPECT_TRUE(find<QCheckBox>("link.careAuto")->isChecked());
  EXPECT_EQ(find<QLineEdit>("link.careBefore")->text(), QStringLiteral("20"));
  web.answer("/api/v1/motors/care/settings", 200, R"({"ok":true,"care":{"auto":true,"before":15,"every":5}})");
  find<QLineEdit>("link.careBefore")->setText(QStringLiteral("abc"));
  QTest::mouseClick(find<QPushButton>("link.careSave"), Qt::LeftButton);
  ASSERT_TRUE(waitFor([&] { return messageBarText() == QStringLiteral("Saved"); }));
  // The field said "abc", yet 15 was sent for "before" rather than the 20 shown earlier. The field
  // keeps the typed text after the save.
  EXPECT_EQ(web.seenAt("/api/v1/motors/care/settings")[0].body, R"({"auto":true,"before":15,"every":5})");
  EXPECT_EQ(find<QLineEdit>("link.careBefore")->text(), QStringLiteral("abc")) << "what was typed stays while shown";

  // A failing exchange shows its message on the card; Sign out returns to the form.
  web.answer("/api/v1/motors/sync", 503, R"({"ok":false,"error":"Down for maintenance"})");
  QTest::mouseClick(find<QPushButton>("link.syncNow"), Qt::LeftButton);
  // Sync now is disabled as soon as the exchange starts.
  EXPECT_FALSE(find<QPushButton>("link.syncNow")->isEnabled());
  ASSERT_TRUE(waitFor([&] { return !sync->busy(); }));
  EXPECT_TRUE(shown("link.lastError"));
  EXPECT_EQ(find<QLabel>("link.lastError")->text(), QStringLiteral("Down for maintenance"));
  // Signing out hides the linked and reminder cards and shows the sign-in form again.
  QTest::mouseClick(find<QPushButton>("link.signOut"), Qt::LeftButton);
  EXPECT_TRUE(shown("link.signInCard"));
  EXPECT_FALSE(shown("link.linkedCard"));
  EXPECT_FALSE(shown("link.careCard"));
}

TEST_F(LinkScreenTest, ReminderPresetsAreReadAsNumbersAndSavedAsWholeDays) {
  struct Case {
    const char* name;
    const char* care;  // the "care" member of the website's answer
    const char* before;
    const char* every;
  };
  // Decimals like 15.0 show as whole days, 2.6 and 1.2 round to 3 and 1, and 0 is kept. A string
  // "15" and null are not read as numbers, leaving 15 and 7 shown.
  const Case cases[] = {
      {"written as decimals", R"({"auto":false,"before":15.0,"every":7.0})", "15", "7"},
      {"integers", R"({"auto":true,"before":30,"every":3})", "30", "3"},
      {"fractions round to whole days", R"({"auto":true,"before":2.6,"every":1.2})", "3", "1"},
      {"zero days before", R"({"auto":true,"before":0.0,"every":1})", "0", "1"},
      {"not numbers", R"({"auto":true,"before":"15","every":null})", "15", "7"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case rebuilds the fixture with fresh preferences and an empty store, so sign-in goes
    // straight to the exchange. TearDown runs first so the old screen and sync go before the new
    // ones are made.
    TearDown();
    web.answer("/api/v1/motors/sync", 200,
               QByteArray(R"({"records":{},"cursor":"1","care":)") + c.care + "}");
    prefs = std::make_shared<MemoryPreferences>();
    store.init(prefs);
    store.clearAll();
    sync = std::make_unique<MotorSync>(store, prefs, std::make_unique<SecretStore>("", false));
    ASSERT_TRUE(sync->setBase(web.base()));
    sync->init();
    screen = std::make_unique<LinkScreen>(*sync, store);
    screen->show();
    signIn(QStringLiteral("ravi"), QStringLiteral("pw"));
    ASSERT_TRUE(waitFor([&] { return sync->cursor().has_value() && !sync->busy(); }));
    EXPECT_EQ(find<QLineEdit>("link.careBefore")->text(), QString::fromLatin1(c.before));
    EXPECT_EQ(find<QLineEdit>("link.careEvery")->text(), QString::fromLatin1(c.every));

    // Saving untouched settings sends the same whole numbers back.
    const qsizetype asked = web.seenAt("/api/v1/motors/care/settings").size();
    web.answer("/api/v1/motors/care/settings", 200, R"({"ok":true})");
    QTest::mouseClick(find<QPushButton>("link.careSave"), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return web.seenAt("/api/v1/motors/care/settings").size() > asked; }));
    const JsonParseResult sent = parseJson(web.seenAt("/api/v1/motors/care/settings").last().body.toStdString());
    ASSERT_TRUE(sent.value);
    // A default of -1 makes a missing field fail the comparison.
    EXPECT_EQ(asInt(sent.value->find("before"), -1), QByteArray(c.before).toLongLong());
    EXPECT_EQ(asInt(sent.value->find("every"), -1), QByteArray(c.every).toLongLong());
  }
}

TEST_F(LinkScreenTest, TheSyncButtonShowsTheStateAndOpensTheLinkPageUntilTheFirstExchange) {
  int opened = 0;
  // The callback stands for opening the link page, so opened counts how often a click led there.
  SyncButton button(*sync, [&] { ++opened; });
  EXPECT_EQ(button.look(), SyncButton::Look::SignedOut);
  EXPECT_EQ(button.toolTip(), QStringLiteral("Website link"));
  button.click();
  EXPECT_EQ(opened, 1);

  store.clearAll();
  bool signedIn = false;
  // Signing in through sync directly gives a session with no exchange yet, so a click still opens
  // the link page.
  sync->signIn(QStringLiteral("ravi"), QStringLiteral("pw"), [&](const SyncResult& r) { signedIn = r.ok; });
  ASSERT_TRUE(waitFor([&] { return signedIn; }));
  button.click();
  EXPECT_EQ(opened, 2) << "signed in but never synced: the link page asks first";

  bool synced = false;
  sync->sync(false, [&](const SyncResult& r) { synced = r.ok; });
  ASSERT_TRUE(waitFor([&] { return synced; }));
  EXPECT_EQ(button.look(), SyncButton::Look::InSync);
  EXPECT_EQ(button.toolTip(), QStringLiteral("Sync now"));

  web.answer("/api/v1/motors/sync", 503, R"({"ok":false,"error":"Down for maintenance"})");
  // After an exchange a click starts a sync instead: the button looks Busy at once and then
  // Failed, with the website's error as its tooltip.
  button.click();
  EXPECT_EQ(opened, 2);
  EXPECT_EQ(button.look(), SyncButton::Look::Busy);
  ASSERT_TRUE(waitFor([&] { return !sync->busy(); }));
  EXPECT_EQ(button.look(), SyncButton::Look::Failed);
  EXPECT_EQ(button.toolTip(), QStringLiteral("Down for maintenance"));
}

}  // namespace
}  // namespace motors
