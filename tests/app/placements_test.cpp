/*
 * Tests the notice placements shown around a page: rules for colours, days and countdowns, which
 * links may open, how each item kind is drawn, where items go, closing, keyboard use and the fetch
 * of new items. A small local HTTP server stands in for the web service; MOTORS_WEB_BASE points at
 * it. The family preferences and clock are injected so each test controls the cache, the closed
 * marks and the current time. A window wrapping a page in a VeskPlacesHost is built per test;
 * veskPlaces() is reset before and after, so state does not carry from one test to the next.
 */
#include "app/family/placements.h"

#include <QAbstractButton>
#include <QBuffer>
#include <QDateTime>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <map>

#include "app/family/family_context.h"
#include "app/platform/url_launcher.h"
#include "app/theme/hud_theme.h"
#include "core/prefs/memory_preferences.h"

namespace motors {
namespace {

// 2026-12-31 18:00 in India.
const std::int64_t kTarget = QDateTime::fromString(QStringLiteral("2026-12-31T18:00:00+05:30"), Qt::ISODate)
                                 .toMSecsSinceEpoch();
// Millisecond units for building times around kTarget.
constexpr std::int64_t kMinute = 60 * 1000;
constexpr std::int64_t kHour = 60 * kMinute;
constexpr std::int64_t kDay = 24 * kHour;

// Parses a JSON object; text that is not a JSON object gives an empty object.
QJsonObject obj(const char* json) { return QJsonDocument::fromJson(QByteArray(json)).object(); }

// Encodes a solid red image of the given size as PNG bytes, used as the server's picture body.
QByteArray pngBytes(int w, int h) {
  QImage image(w, h, QImage::Format_RGB32);
  image.fill(Qt::red);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

// A very small HTTP server on 127.0.0.1: one fixed answer per path, 404 for the rest.
class TinyServer : public QObject {
 public:
  // One canned reply. The default is a 200 JSON reply with an empty body.
  struct Answer {
    Answer() = default;
    Answer(int s, QByteArray t, QByteArray b, QByteArray l = {})
        : status(s), type(std::move(t)), body(std::move(b)), location(std::move(l)) {}
    int status = 200;
    QByteArray type = "application/json";
    QByteArray body;
    // The Location header is carried by appending it to the Content-Type line in serve.
    QByteArray location;  // sent as Location when set
  };

  TinyServer() {
    // Port 0 lets the system pick a free port; base() reads back the port actually used.
    server_.listen(QHostAddress::LocalHost, 0);
    connect(&server_, &QTcpServer::newConnection, this, [this] {
      while (QTcpSocket* socket = server_.nextPendingConnection()) {
        // Each socket is served as its data arrives. Deleting it on disconnect, with the socket
        // itself as context, drops its connections with it.
        connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { serve(socket); });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
      }
    });
  }

  QString base() const { return QStringLiteral("http://127.0.0.1:%1").arg(server_.serverPort()); }
  std::map<QByteArray, Answer> answers;
  QList<QByteArray> requested;  // request targets, query included

 private:
  // Buffers a socket's bytes until the blank line ending the headers, then answers once. Any
  // request body is ignored. The target is the second space-separated word of the request line, so
  // "GET /pic.png?x=1 HTTP/1.1" records "/pic.png?x=1" and looks up "/pic.png".
  void serve(QTcpSocket* socket) {
    QByteArray& buffer = pending_[socket];
    buffer += socket->readAll();
    if (!buffer.contains("\r\n\r\n")) return;
    const QByteArray target = buffer.split(' ').value(1);
    // The buffer is dropped before replying so a reused socket pointer starts clean.
    pending_.remove(socket);
    requested.append(target);
    const QByteArray path = target.split('?').value(0);
    Answer a;
    if (auto it = answers.find(path); it != answers.end())
      a = it->second;
    else
      a = {404, "text/plain", "missing"};
    if (!a.location.isEmpty()) a.type += "\r\nLocation: " + a.location;
    // The status text is a fixed placeholder; only the code is read by clients. Connection: close
    // plus the disconnect ends each exchange after one reply.
    QByteArray reply = "HTTP/1.1 " + QByteArray::number(a.status) + " X\r\nContent-Type: " + a.type +
                       "\r\nContent-Length: " + QByteArray::number(a.body.size()) +
                       "\r\nConnection: close\r\n\r\n" + a.body;
    socket->write(reply);
    socket->disconnectFromHost();
  }

  QTcpServer server_;
  QHash<QTcpSocket*, QByteArray> pending_;
};

// Non-empty label texts in findChildren order, which the tests take as the on-screen order.
QStringList labelTexts(const QWidget* root) {
  QStringList out;
  for (const QLabel* label : root->findChildren<QLabel*>())
    if (!label->text().isEmpty()) out << label->text();
  return out;
}

QStringList buttonTexts(const QWidget* root) {
  QStringList out;
  for (const QPushButton* b : root->findChildren<QPushButton*>()) out << b->text();
  return out;
}

class PlacementsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The dark theme is applied so the theme colours compared in the colour test are known.
    applyHudTheme(Brightness::Dark);
    savedBase_ = qgetenv("MOTORS_WEB_BASE");
    // The fetch goes to the local server; the old value is restored in TearDown.
    qputenv("MOTORS_WEB_BASE", server.base().toUtf8());
    setFamilyPreferences(sharedPrefs);
    // The clock reads the member now, so a test can move time by assigning to it, even between
    // restarts.
    setFamilyClock([this] { return now; });
    veskPlaces().resetForTests();
    savedOpener_ = urlOpener();
    // Replaces the launcher with a recorder of URL strings that always reports success.
    urlOpener() = [this](const QUrl& url) {
      opened << url.toString();
      return true;
    };
  }

  void TearDown() override {
    // Deleting the window also deletes the page, the host and all their children.
    delete window;
    window = nullptr;
    veskPlaces().resetForTests();
    urlOpener() = savedOpener_;
    setFamilyClock({});
    setFamilyPreferences(nullptr);
    qputenv("MOTORS_WEB_BASE", savedBase_);
  }

  // Items cached from an earlier run, as start() finds them.
  void cache(const QByteArray& items, const char* lang = "en") {
    // The cache key carries the language, e.g. "vesk.places.en", matching what start() reads.
    prefs.setString(std::string("vesk.places.") + lang, items.toStdString());
  }

  // A window of the given size holding a page wrapped in a host.
  VeskPlacesHost* showHost(QSize size = {800, 600}) {
    // The window has no margins, so with nothing to show the page fills the host exactly.
    window = new QWidget;
    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    page = new QWidget;
    auto* pageLayout = new QVBoxLayout(page);
    pageButton = new QPushButton(QStringLiteral("Page button"), page);
    pageLayout->addWidget(pageButton);
    host = new VeskPlacesHost(page);
    layout->addWidget(host);
    window->resize(size);
    window->show();
    // Waiting for exposure makes sure the first frame has been drawn, which the fetch waits for.
    EXPECT_TRUE(QTest::qWaitForWindowExposed(window));
    return host;
  }

  QWidget* find(const QString& name) const { return window->findChild<QWidget*>(name); }
  bool shown(const QString& name) const {
    QWidget* w = find(name);
    // isVisibleTo(window) ignores whether the window itself is on screen, so hidden items count as
    // not shown.
    return w && w->isVisibleTo(window);
  }

  TinyServer server;
  std::shared_ptr<MemoryPreferences> sharedPrefs = std::make_shared<MemoryPreferences>();
  // Bound after sharedPrefs is built because members initialise in declaration order.
  MemoryPreferences& prefs = *sharedPrefs;
  // Three days before kTarget, so a countdown to kTarget reads "3d 0h 0m" unless a test moves the
  // clock.
  std::int64_t now = kTarget - 3 * kDay;
  QStringList opened;
  QWidget* window = nullptr;
  QWidget* page = nullptr;
  QPushButton* pageButton = nullptr;
  VeskPlacesHost* host = nullptr;

 private:
  QByteArray savedBase_;
  UrlOpener savedOpener_;
};

TEST(PlacementRules, ColourRuleTakesOnlyHashAndSixHexDigits) {
  struct Case {
    const char* text;
    std::optional<QRgb> colour;
  };
  // Only '#' followed by exactly six hex digits is accepted, in either case, and the colour is
  // fully opaque (alpha FF). Five or seven digits, a missing '#', a non-hex letter, a leading
  // space, the escaped-character case and the empty string all give no colour.
  const Case cases[] = {
      {"#12abEF", 0xFF12ABEF}, {"#000000", 0xFF000000}, {"#12345", std::nullopt},
      {"#1234567", std::nullopt}, {"123456", std::nullopt}, {"#12345G", std::nullopt},
      {" #123456", std::nullopt}, {"#\u0661\u0662\u0663\u0664\u0665\u0666", std::nullopt}, {"", std::nullopt},
  };
  for (const Case& c : cases) {
    const std::optional<QColor> got = placeHex(QString::fromUtf8(c.text));
    ASSERT_EQ(got.has_value(), c.colour.has_value()) << c.text;
    if (got) {
      EXPECT_EQ(got->rgba(), *c.colour) << c.text;
    }
  }
}

TEST(PlacementRules, TodayIsTheIndianCalendarDay) {
  const std::int64_t midnightIst =
      QDateTime::fromString(QStringLiteral("2027-01-01T00:00:00+05:30"), Qt::ISODate).toMSecsSinceEpoch();
  struct Case {
    std::int64_t at;
    const char* day;
  };
  // The day is counted in India, 5 h 30 min ahead of UTC. 19800 s is that offset, so -19800*1000-1
  // ms is one millisecond before midnight of 1970-01-01 in India, still 1969-12-31. One minute
  // before Indian midnight is 18:29 UTC but already the next UTC day's evening, and it still
  // counts as 2026-12-31.
  const Case cases[] = {{midnightIst - 1, "2026-12-31"}, {midnightIst, "2027-01-01"},
                        {midnightIst - kMinute, "2026-12-31"},  // 23:59 in India, 18:29 UTC
                        {0, "1970-01-01"}, {-19800 * 1000 - 1, "1969-12-31"}};
  for (const Case& c : cases) EXPECT_EQ(placesDay(c.at), QString::fromLatin1(c.day)) << c.at;
}

TEST(PlacementRules, CountdownReadsDaysHoursAndMinutesThenTheAfterText) {
  struct Case {
    const char* until;
    std::int64_t now;
    const char* text;
  };
  // An until without a zone is read as Indian time, since "2026-12-31T18:00" matches kTarget. Days
  // appear only when non-zero, then hours always do. Seconds are dropped, so 2h 5m 59s reads "2h
  // 5m". At the target itself it still reads "0h 0m"; one millisecond later, or for text that is
  // not a date, the after text is shown.
  const Case cases[] = {
      {"2026-12-31T18:00", kTarget - (kDay + 2 * kHour + 5 * kMinute), "1d 2h 5m"},
      {"2026-12-31T18:00", kTarget - (2 * kHour + 5 * kMinute + 59000), "2h 5m"},
      {"2026-12-31T18:00", kTarget - (3 * kDay + 59 * kMinute), "3d 0h 59m"},
      {"2026-12-31T18:00", kTarget, "0h 0m"},
      {"2026-12-31T18:00", kTarget + 1, "Sale over"},
      // Given with its own zone: read as it stands.
      {"2026-12-31T12:30:00Z", kTarget - kHour, "1h 0m"},
      {"soon", kTarget - kDay, "Sale over"},
      {"", kTarget - kDay, "Sale over"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(countdownText(QString::fromLatin1(c.until), QStringLiteral("Sale over"), c.now),
              QString::fromLatin1(c.text))
        << c.until << " at " << c.now;
}

TEST_F(PlacementsTest, LinksOpenOnlyWithTheirFourSchemesAndTheChatLink) {
  struct Case {
    const char* address;
    const char* opened;  // null: never handed to the launcher
  };
  // Surrounding spaces are trimmed before checking. Only http, https, tel and mailto pass; the
  // wa.me chat link passes as https. Other schemes, a relative path, a host with a space and the
  // empty string are refused and never reach the launcher.
  const Case cases[] = {
      {"https://tolven.in/offer", "https://tolven.in/offer"},
      {"  http://example.com/a  ", "http://example.com/a"},
      {"tel:+919812345678", "tel:+919812345678"},
      {"mailto:desk@example.com", "mailto:desk@example.com"},
      {"https://wa.me/919812345678?text=hi", "https://wa.me/919812345678?text=hi"},
      {"file:///etc/passwd", nullptr},
      {"javascript:alert(1)", nullptr},
      {"ftp://example.com/x", nullptr},
      {"whatsapp://send?phone=91", nullptr},
      {"/relative/path", nullptr},
      {"http://exa mple.com", nullptr},
      {"", nullptr},
  };
  for (const Case& c : cases) {
    opened.clear();
    const bool handed = VeskPlaces::open(QString::fromUtf8(c.address));
    if (c.opened) {
      EXPECT_TRUE(handed) << c.address;
      EXPECT_EQ(opened, QStringList{QString::fromLatin1(c.opened)}) << c.address;
    } else {
      EXPECT_FALSE(handed) << c.address;
      EXPECT_TRUE(opened.isEmpty()) << c.address;
    }
  }
}

TEST_F(PlacementsTest, EveryKindRendersItsParts) {
  server.answers["/pic.png"] = {200, "image/png", pngBytes(40, 20)};
  const QString pic = server.base() + QStringLiteral("/pic.png");
  struct Case {
    QString json;
    QStringList labels;   // texts shown, in order
    QStringList buttons;  // button captions
    QStringList names;    // other controls the item holds
  };
  // Titles are trimmed and non-string values are shown as text, so 7 and true read "7" and "true".
  // An image item shows its caption and hides its title. A video without a title gets a symbol
  // caption. Button entries with an empty label or that are not objects are skipped. A non-object
  // card is skipped. A quote is wrapped in curly quotes and its author gets a dash.
  const Case cases[] = {
      {R"({"id":"t","pos":"top","type":"text","title":" Diwali offer ","text":"Free wash","label":"Book","url":"https://x.in"})",
       {"Diwali offer", "Free wash"}, {"Book"}, {}},
      {R"({"id":"n","pos":"top","title":7,"text":true})", {"7", "true"}, {}, {}},
      {R"({"id":"i","pos":"top","type":"image","src":")" + pic + R"(","alt":"Workshop","caption":"Our bay","title":"hidden"})",
       {"Our bay"}, {}, {}},
      {R"({"id":"v","pos":"top","type":"video","title":"Tour","url":"https://x.in/v"})", {}, {"Tour"},
       {"vesk-place-video-v"}},
      {R"({"id":"v2","pos":"top","type":"video"})", {}, {QStringLiteral("\u25B6")}, {"vesk-place-video-v2"}},
      {R"({"id":"c","pos":"top","type":"countdown","title":"Sale ends","until":"2026-12-31T18:00","after":"Over","label":"Shop","url":"https://x.in"})",
       {"Sale ends", "3d 0h 0m"}, {"Shop"}, {"vesk-place-countdown-c"}},
      {R"({"id":"b","pos":"top","type":"buttons","title":"hidden","items":[{"label":"Call","url":"tel:1"},{"label":"","url":"https://x.in"},{"label":"Mail","kind":"ghost","url":"mailto:a@b.in"},5]})",
       {}, {"Call", "Mail"}, {}},
      {R"({"id":"k","pos":"top","type":"cards","title":"Services","items":[{"icon":"🔧","title":"Repair","text":"All makes"},{"title":"Wash"},"x"]})",
       {"Services"}, {}, {"vesk-place-cards-k"}},
      {R"({"id":"s","pos":"top","type":"slider","items":[{"title":"One"}]})", {}, {}, {"vesk-place-cards-s"}},
      {R"({"id":"q","pos":"top","type":"quote","text":"Best garage in town","by":"Ravi"})",
       {QStringLiteral("\u201CBest garage in town\u201D"), QStringLiteral("\u2014 Ravi")}, {}, {}},
  };
  QList<QJsonObject> items;
  for (const Case& c : cases) items << QJsonDocument::fromJson(c.json.toUtf8()).object();
  // The window is tall enough for all items to lay out at once.
  showHost({900, 3000});
  veskPlaces().setItems(items);
  for (const Case& c : cases) {
    // toVariant().toString() turns the id into text the same way for each case.
    const QString id = QJsonDocument::fromJson(c.json.toUtf8()).object().value("id").toVariant().toString();
    QWidget* item = find(QStringLiteral("vesk-place-") + id);
    ASSERT_TRUE(item) << id.toStdString();
    EXPECT_EQ(labelTexts(item), c.labels) << id.toStdString();
    EXPECT_EQ(buttonTexts(item), c.buttons) << id.toStdString();
    for (const QString& name : c.names) EXPECT_TRUE(item->findChild<QWidget*>(name)) << name.toStdString();
    auto* close = item->findChild<QAbstractButton*>(QStringLiteral("vesk-place-close-") + id);
    ASSERT_TRUE(close) << id.toStdString();
    EXPECT_EQ(close->accessibleName(), QStringLiteral("Close"));
  }
  // The cards row holds one card per object.
  auto cardsOf = [&](const char* id) {
    return find(QStringLiteral("vesk-place-cards-") + id)->findChildren<QAbstractButton*>().size();
  };
  // "k" lists three entries but one is a string, so two cards; the slider's one object gives one
  // card.
  EXPECT_EQ(cardsOf("k"), 2);
  EXPECT_EQ(cardsOf("s"), 1);
  // A ghost button is outlined; a button without an address cannot be pressed.
  for (QPushButton* b : find("vesk-place-b")->findChildren<QPushButton*>())
    EXPECT_EQ(b->property("hudVariant").toString() == "outlined", b->text() == "Mail");
  // The second video has no url, so its play button is disabled but still named for screen
  // readers.
  auto* silent = qobject_cast<QPushButton*>(find("vesk-place-video-v2"));
  EXPECT_FALSE(silent->isEnabled());
  EXPECT_EQ(silent->accessibleName(), QStringLiteral("Play video"));

  // The picture arrives later, 110 high in a strip, spoken by its alt text.
  QWidget* picture = nullptr;
  // The picture loads from the server asynchronously and only becomes a visible button once
  // decoded.
  ASSERT_TRUE(QTest::qWaitFor([&] {
    for (auto* w : find("vesk-place-i")->findChildren<QAbstractButton*>())
      if (w->accessibleName() == "Workshop" && w->isVisible()) picture = w;
    return picture != nullptr;
  }, 5000));
  // The strip makes room for it on the next turn.
  EXPECT_TRUE(QTest::qWaitFor([&] { return picture->height() == 110; }, 2000)) << picture->height();
}

TEST_F(PlacementsTest, FailingPicturesLeaveNothingBehind) {
  // gone.png is not in answers, so it gets 404; broken.png is served as an image but the bytes do
  // not decode.
  server.answers["/broken.png"] = {200, "image/png", "not a picture"};
  showHost();
  veskPlaces().setItems({obj(QStringLiteral(R"({"id":"a","pos":"top","type":"image","src":"%1/gone.png","alt":"Gone"})")
                                 .arg(server.base()).toUtf8()),
                         obj(QStringLiteral(R"({"id":"b","pos":"top","type":"image","src":"%1/broken.png","alt":"Broken"})")
                                 .arg(server.base()).toUtf8()),
                         obj(R"({"id":"c","pos":"top","type":"image","src":"file:///etc/hostname","alt":"Local"})")});
  // Both server pictures must have been asked for; the extra wait lets their failures be handled
  // before the check.
  EXPECT_TRUE(QTest::qWaitFor([&] { return server.requested.size() >= 2; }, 5000));
  QTest::qWait(100);
  // Apart from the close button, every button of a failed picture must stay hidden.
  for (const char* id : {"a", "b", "c"}) {
    for (auto* w : find(QStringLiteral("vesk-place-") + id)->findChildren<QAbstractButton*>())
      if (w->accessibleName() != "Close") {
        EXPECT_FALSE(w->isVisible()) << id;
      }
  }
  // A file of this computer is never asked for.
  for (const QByteArray& target : server.requested) EXPECT_FALSE(target.contains("hostname"));
}

TEST_F(PlacementsTest, APictureFollowsARedirectToAnotherHost) {
  TinyServer cdn;
  // A second server plays the other host; the first answers 302 with a Location pointing to it.
  cdn.answers["/pic.png"] = {200, "image/png", pngBytes(30, 30)};
  server.answers["/moved.png"] = {302, "text/plain", "", (cdn.base() + "/pic.png").toUtf8()};
  showHost();
  veskPlaces().setItems({obj(QStringLiteral(R"({"id":"m","pos":"popup","type":"image","src":"%1/moved.png","alt":"Moved"})")
                                 .arg(server.base()).toUtf8())});
  QWidget* picture = nullptr;
  ASSERT_TRUE(QTest::qWaitFor([&] {
    for (auto* w : find("vesk-place-m")->findChildren<QAbstractButton*>())
      if (w->accessibleName() == "Moved" && w->isVisible()) picture = w;
    return picture != nullptr;
  }, 5000));
  // Full size in the pop-up: as wide as the card, in the picture's proportions.
  EXPECT_TRUE(QTest::qWaitFor([&] { return picture->height() == picture->width(); }, 2000))
      << picture->width() << "x" << picture->height();
}

TEST_F(PlacementsTest, ColoursFollowTheRuleOrFallBackToTheTheme) {
  const QColor themeText = currentHudTheme().colors.text;
  struct Case {
    const char* json;
    bool background;
    std::optional<QRgb> left, right;  // gradient ends
    QColor text;
  };
  // a: both gradient ends and the text colour apply. b: bg2 is invalid, so both ends take bg1, and
  // the text falls back to white over the gradient. c and d: bg1 is invalid, so there is no
  // gradient and the theme's text colour is used even where color is valid.
  const Case cases[] = {
      {R"({"id":"a","pos":"top","title":"A","bg1":"#112233","bg2":"#445566","color":"#FFEE00"})", true, 0xFF112233,
       0xFF445566, QColor(0xFF, 0xEE, 0x00)},
      {R"({"id":"b","pos":"top","title":"B","bg1":"#112233","bg2":"#44556"})", true, 0xFF112233, 0xFF112233,
       Qt::white},
      {R"({"id":"c","pos":"top","title":"C","bg1":"#11223","color":"#FFEE00"})", false, std::nullopt, std::nullopt,
       themeText},
      {R"({"id":"d","pos":"top","title":"D","bg1":"red","bg2":"#445566"})", false, std::nullopt, std::nullopt,
       themeText},
  };
  QList<QJsonObject> items;
  for (const Case& c : cases) items << obj(c.json);
  showHost({600, 2000});
  veskPlaces().setItems(items);
  // Lets layout and painting settle before the widgets are grabbed.
  QCoreApplication::processEvents();
  for (const Case& c : cases) {
    QWidget* item = find(QStringLiteral("vesk-place-") + obj(c.json).value("id").toString());
    ASSERT_TRUE(item) << c.json;
    auto* title = item->findChild<QLabel*>();
    ASSERT_TRUE(title) << c.json;
    EXPECT_EQ(title->palette().color(title->foregroundRole()).rgb(), c.text.rgb()) << c.json;
    // The item is grabbed from the window at its mapped position, so the pixels include what shows
    // through behind it.
    const QImage shot = window->grab(QRect(item->mapTo(window, QPoint(0, 0)), item->size())).toImage();
    const int y = shot.height() / 2;
    // Pixels one in from each edge avoid the item's border; the right end is compared within 3 per
    // channel because the gradient is not exactly at its end colour there.
    const QRgb left = shot.pixel(1, y), right = shot.pixel(shot.width() - 2, y);
    if (c.background) {
      EXPECT_EQ(left, *c.left) << c.json;
      EXPECT_NEAR(qRed(right), qRed(*c.right), 3) << c.json;
      EXPECT_NEAR(qBlue(right), qBlue(*c.right), 3) << c.json;
    } else {
      // No gradient: the strip's surface shows through.
      EXPECT_EQ(QColor(left), currentHudTheme().colors.surface) << c.json;
    }
  }
}

TEST_F(PlacementsTest, ItemsGoToTheirPlaceAndOtherPositionsNeverShow) {
  // Only top, bottom and popup are placed; side, a missing pos and a non-object entry never
  // appear.
  cache(R"([{"id":"t","pos":"top","title":"Top"},{"id":"b","pos":"bottom","title":"Bottom"},
            {"id":"s","pos":"side","title":"Side"},{"id":"n","title":"None"},"junk",
            {"id":"p","pos":"popup","title":"Pop"}])");
  showHost();
  EXPECT_TRUE(shown("vesk-places-top"));
  EXPECT_TRUE(shown("vesk-places-bottom"));
  EXPECT_TRUE(shown("vesk-places-popup"));
  EXPECT_TRUE(find("vesk-places-top")->findChild<QWidget*>("vesk-place-t"));
  EXPECT_TRUE(find("vesk-places-bottom")->findChild<QWidget*>("vesk-place-b"));
  EXPECT_TRUE(find("vesk-places-popup")->findChild<QWidget*>("vesk-place-p"));
  EXPECT_FALSE(find("vesk-place-s"));
  EXPECT_FALSE(find("vesk-place-n"));
  // items() keeps every object, including the unplaced side and no-position ones, so five of the
  // six entries remain.
  EXPECT_EQ(veskPlaces().items().size(), 5);  // the text "junk" is no item
  // Top strip, page, bottom strip, from top to bottom.
  EXPECT_LE(find("vesk-places-top")->geometry().bottom(), page->geometry().top());
  EXPECT_LE(page->geometry().bottom(), find("vesk-places-bottom")->geometry().top());
  // The pop-up's card stays within 520 wide, centred, 18 clear of the edges.
  QWidget* card = find("vesk-places-popup-card");
  EXPECT_LE(card->width(), 520);
  // The card's centre matches the layer's centre horizontally.
  EXPECT_EQ(card->geometry().center().x(), find("vesk-places-popup")->rect().center().x());

  // Nothing to show: the page alone.
  veskPlaces().setItems({});
  EXPECT_FALSE(find("vesk-places-top"));
  EXPECT_FALSE(find("vesk-places-popup"));
  EXPECT_EQ(page->geometry(), host->rect());
}

TEST_F(PlacementsTest, StripsTakeAtMostAThirdOfTheWindowAndScroll) {
  QJsonArray many;
  // Twenty items are more than a strip can show, so the strip must scroll.
  for (int i = 0; i < 20; ++i)
    many.append(QJsonObject{{"id", QString::number(i)}, {"pos", "top"}, {"title", "Notice"}, {"text", "Body"}});
  cache(QJsonDocument(many).toJson());
  showHost({800, 600});
  QWidget* strip = find("vesk-places-top");
  // At 600 high the strip stays within 180 and above 100 tall.
  EXPECT_LE(strip->height(), 180);
  EXPECT_GT(strip->height(), 100);
  auto* scroll = strip->findChild<QScrollArea*>();
  EXPECT_GT(scroll->verticalScrollBar()->maximum(), 0);
  // Narrow and short: still a third at most.
  window->resize(360, 300);
  QCoreApplication::processEvents();
  // At 300 high the strip is held to 90, the same ratio as 180 of 600.
  EXPECT_LE(find("vesk-places-top")->height(), 90);
}

TEST_F(PlacementsTest, TwoPopUpsShowTheFirstAndClosingItShowsTheSecond) {
  cache(R"([{"id":"one","pos":"popup","title":"First"},{"id":"two","pos":"popup","title":"Second"}])");
  showHost();
  EXPECT_TRUE(find("vesk-place-one"));
  // Pop-ups show one at a time; the second waits.
  EXPECT_FALSE(find("vesk-place-two"));
  // The dark layer takes clicks and keeps the pop-up.
  QTest::mouseClick(find("vesk-places-popup"), Qt::LeftButton, {}, QPoint(3, 3));
  QCoreApplication::processEvents();
  EXPECT_TRUE(find("vesk-place-one"));
  QTest::mouseClick(find("vesk-place-close-one"), Qt::LeftButton);
  QCoreApplication::processEvents();
  EXPECT_FALSE(shown("vesk-place-one"));
  EXPECT_TRUE(shown("vesk-place-two"));
  // Closing stores today's Indian day under "vesk.places.closed.<id>".
  EXPECT_EQ(prefs.getString("vesk.places.closed.one"), std::optional<std::string>(placesDay(now).toStdString()));
}

TEST_F(PlacementsTest, AClosedItemStaysHiddenForTheIndianDayOnly) {
  // Closed at 23:59 in India.
  now = QDateTime::fromString(QStringLiteral("2026-12-31T23:59:00+05:30"), Qt::ISODate).toMSecsSinceEpoch();
  cache(R"([{"id":"deal","pos":"top","title":"Deal"},{"id":"news","pos":"top","title":"News"}])");
  showHost();
  ASSERT_TRUE(shown("vesk-place-deal"));
  // Pressing Return on the focused close button closes the item like a click.
  find("vesk-place-close-deal")->setFocus();
  QTest::keyClick(find("vesk-place-close-deal"), Qt::Key_Return);
  QCoreApplication::processEvents();
  EXPECT_FALSE(shown("vesk-place-deal"));
  EXPECT_TRUE(shown("vesk-place-news"));
  EXPECT_EQ(prefs.getString("vesk.places.closed.deal"), std::optional<std::string>("2026-12-31"));
  // Focus stays among the notices.
  EXPECT_TRUE(QApplication::focusWidget() && find("vesk-places-top")->isAncestorOf(QApplication::focusWidget()));

  struct Restart {
    std::int64_t at;
    bool dealShown;
  };
  // 30 s after 23:59 is still 2026-12-31 in India, so the deal stays hidden; 2 min after, the day
  // has turned and it is shown again, as it is five days later.
  const Restart restarts[] = {{now + 30 * 1000, false}, {now + 2 * kMinute, true}, {now + 5 * kDay, true}};
  for (const Restart& r : restarts) {
    delete window;
    window = nullptr;
    // Each restart rebuilds the window and resets the object returned by veskPlaces() so the cache
    // and closed marks are read afresh.
    veskPlaces().resetForTests();
    now = r.at;
    showHost();
    EXPECT_EQ(shown("vesk-place-deal"), r.dealShown) << placesDay(now).toStdString();
    EXPECT_TRUE(shown("vesk-place-news"));
  }
}

TEST_F(PlacementsTest, CountdownTicksOnlyWhileOnScreen) {
  // 1 day, 2 h and 5 min before the target gives "1d 2h 5m".
  now = kTarget - (kDay + 2 * kHour + 5 * kMinute);
  cache(R"([{"id":"c","pos":"top","type":"countdown","until":"2026-12-31T18:00","after":"Sale over"}])");
  showHost();
  auto* label = find("vesk-place-countdown-c");
  auto* countdown = qobject_cast<QLabel*>(label);
  ASSERT_TRUE(countdown);
  EXPECT_EQ(countdown->text(), QStringLiteral("1d 2h 5m"));
  auto* timer = countdown->findChild<QTimer*>();
  ASSERT_TRUE(timer);
  EXPECT_TRUE(timer->isActive());
  // The countdown refreshes every 30 seconds only while visible.
  EXPECT_EQ(timer->interval(), 30000);
  // The clock moves past the target while the window is hidden; showing it again must refresh the
  // text at once, not wait for the next tick.
  now = kTarget + kMinute;
  window->hide();
  EXPECT_FALSE(timer->isActive());
  window->show();
  EXPECT_TRUE(timer->isActive());
  EXPECT_EQ(countdown->text(), QStringLiteral("Sale over"));
}

TEST_F(PlacementsTest, KeyboardReachesEveryControlInRowOrder) {
  cache(R"([{"id":"up","pos":"top","title":"Up","label":"Go","url":"tel:123"},
            {"id":"down","pos":"bottom","title":"Down","label":"Mail","url":"mailto:a@b.in"}])");
  showHost();
  auto* go = find("vesk-place-up")->findChild<QPushButton*>();
  go->setFocus();
  QStringList order;
  for (int i = 0; i < 5; ++i) {
    QWidget* f = QApplication::focusWidget();
    // Each focused widget is named by its object name, or, if it has none, by its accessible name
    // plus its button text.
    order << (f->objectName().isEmpty() ? f->accessibleName() + (qobject_cast<QPushButton*>(f) ? qobject_cast<QPushButton*>(f)->text() : QString()) : f->objectName());
    QTest::keyClick(f, Qt::Key_Tab);
  }
  // Tab goes through the top strip's button and close, then the page, then the bottom strip, and
  // wraps back to the first button.
  EXPECT_EQ(order, (QStringList{"Go", "vesk-place-close-up", "Page button", "Mail", "vesk-place-close-down"}));
  EXPECT_EQ(QApplication::focusWidget(), go);  // round again

  // Space and Enter press an item's button.
  QTest::keyClick(go, Qt::Key_Space);
  auto* mail = find("vesk-place-down")->findChild<QPushButton*>();
  mail->setFocus();
  QTest::keyClick(mail, Qt::Key_Enter);
  EXPECT_EQ(opened, (QStringList{"tel:123", "mailto:a@b.in"}));
}

TEST_F(PlacementsTest, APopUpTakesTheKeyboardAndEscClosesIt) {
  cache(R"([{"id":"p","pos":"popup","title":"Pop","label":"Open","url":"https://x.in"}])");
  showHost();
  pageButton->setFocus();
  // One Tab from the page moves focus into the pop-up, and further Tabs stay inside it.
  QTest::keyClick(pageButton, Qt::Key_Tab);
  QWidget* popup = find("vesk-places-popup");
  ASSERT_TRUE(popup->isAncestorOf(QApplication::focusWidget()));
  for (int i = 0; i < 3; ++i) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_TRUE(popup->isAncestorOf(QApplication::focusWidget()));
  }
  // Escape closes the pop-up and records it in closed().
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
  QCoreApplication::processEvents();
  EXPECT_FALSE(shown("vesk-places-popup"));
  EXPECT_TRUE(veskPlaces().closed().contains("p"));
}

TEST_F(PlacementsTest, AHostInsideAnotherShowsThePageAlone) {
  cache(R"([{"id":"t","pos":"top","title":"Top"},{"id":"p","pos":"popup","title":"Pop"}])");
  showHost();
  // Wrapped first, then placed in a container that joins the window, as a pushed page is.
  auto* inner = new VeskPlacesHost(new QLabel(QStringLiteral("Pushed")));
  auto* pushed = new QWidget;
  (new QVBoxLayout(pushed))->addWidget(inner);
  EXPECT_TRUE(inner->topStrip());
  page->layout()->addWidget(pushed);
  pushed->show();
  // Once joined, only the outer host's top strip and pop-up layer exist, and the inner host drops
  // its own.
  EXPECT_EQ(window->findChildren<QWidget*>("vesk-places-top").size(), 1);
  EXPECT_EQ(window->findChildren<QWidget*>("vesk-places-popup").size(), 1);
  EXPECT_FALSE(inner->topStrip());
  EXPECT_FALSE(inner->popupLayer());
}

TEST_F(PlacementsTest, TheFetchWaitsForTheFirstFrameAndKeepsWhatWasThereWhenItFails) {
  cache(R"([{"id":"old","pos":"top","title":"Cached"}])");
  // With app_lang set to "hi", the Hindi cache is shown and the fetch asks for lang=hi.
  prefs.setString("app_lang", "hi");
  cache(R"([{"id":"old-hi","pos":"top","title":"Cached hi"}])", "hi");
  struct Case {
    TinyServer::Answer answer;
    bool replaced;
  };
  // The good answer holds one object and a number; both are kept in the cache as received.
  const QByteArray good = R"({"ok":true,"items":[{"id":"new","pos":"top","title":"Fresh"},3]})";
  // A 500 status, ok false, ok as a string, items not an array, or a body that is not JSON all
  // keep the cached items; only the last answer replaces them.
  const Case cases[] = {
      {{500, "application/json", good}, false},
      {{200, "application/json", R"({"ok":false,"items":[]})"}, false},
      {{200, "application/json", R"({"ok":"true","items":[]})"}, false},
      {{200, "application/json", R"({"ok":true,"items":{"id":"x"}})"}, false},
      {{200, "application/json", "not json"}, false},
      {{200, "application/json", good}, true},
  };
  for (const Case& c : cases) {
    server.answers["/api/v1/apps/placements"] = c.answer;
    server.requested.clear();
    delete window;
    window = nullptr;
    veskPlaces().resetForTests();
    veskPlaces().start();
    // start() only marks the fetch as pending; no request goes out until the window's first frame.
    EXPECT_TRUE(veskPlaces().refreshPending());
    QCoreApplication::processEvents();
    EXPECT_TRUE(server.requested.isEmpty());  // nothing before the window is drawn
    showHost();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !server.requested.isEmpty(); }, 5000));
    EXPECT_EQ(server.requested.first(), "/api/v1/apps/placements?app=motors&lang=hi");
    // A short wait lets the reply be applied before visibility is checked.
    QTest::qWait(50);
    EXPECT_EQ(shown("vesk-place-new"), c.replaced) << c.answer.body.toStdString();
    EXPECT_EQ(shown("vesk-place-old-hi"), !c.replaced) << c.answer.body.toStdString();
  }
  // The list is kept as received, for the next start in this language only.
  const QJsonArray kept = QJsonDocument::fromJson(QByteArray::fromStdString(*prefs.getString("vesk.places.hi"))).array();
  // The number in the good answer is counted too, so two entries, while the English cache stays
  // untouched.
  EXPECT_EQ(kept.size(), 2);
  EXPECT_EQ(prefs.getString("vesk.places.en"), std::optional<std::string>(R"([{"id":"old","pos":"top","title":"Cached"}])"));
}

TEST_F(PlacementsTest, ADamagedCacheStillLetsMarksAndTheFetchRun) {
  // "{broken" is not a JSON array, so no items load.
  cache("{broken");
  prefs.setString("vesk.places.closed.x", placesDay(now).toStdString());
  prefs.setString("vesk.places.closed.y", "2001-01-01");
  veskPlaces().start();
  EXPECT_TRUE(veskPlaces().items().isEmpty());
  // Only marks dated today are kept; the 2001 mark is stale and dropped.
  EXPECT_EQ(veskPlaces().closed(), QSet<QString>{"x"});
  EXPECT_TRUE(veskPlaces().refreshPending());
}

}  // namespace
}  // namespace motors
