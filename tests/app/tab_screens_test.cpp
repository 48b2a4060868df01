/*
 * Drives each tab screen of the shop app against a store seeded with the demo shop and checks what
 * its cards, figures, badges and colours show. The TabScreensTest fixture pins the shop clock to
 * 31 Jan 2025 at 10:00, starts a MotorsApp on MemoryPreferences and hands one ScreenContext to
 * whichever screen open() builds; only one screen lives at a time, in screen. Tests then change
 * the store directly and read the screen again, relying on the screen to rebuild or update itself
 * on each store change with no call from the test. Helpers find child widgets by object name and
 * turn missing or hidden ones into sentinel strings, so a single EXPECT_EQ covers shown, hidden
 * and absent.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <functional>
#include <memory>

#include "app/app_entry.h"
#include "app/i18n/i18n.h"
#include "app/screens/appointments_screen.h"
#include "app/screens/books_screen.h"
#include "app/screens/parts_screen.h"
#include "app/screens/purchase_screen.h"
#include "app/screens/sales_screen.h"
#include "app/screens/service_screen.h"
#include "app/screens/vehicles_screen.h"
#include "app/screens/vendors_screen.h"
#include "app/shell/motors_app.h"
#include "app/shell/screen_context.h"
#include "app/shell/tabs.h"
#include "app/theme/glow_label.h"
#include "app/theme/hud_theme.h"
#include "app/widgets/empty_state.h"
#include "app/widgets/stat_card.h"
#include "core/prefs/memory_preferences.h"
#include "core/store/motor_store.h"
#include "core/vehicles/sale_figures.h"
#include "core/figures/kpis.h"
#include "core/format/format.h"

namespace motors {
namespace {

// Turns a UTF-8 literal, such as one holding ₹, · or Hindi, into a QString for comparing with
// widget texts; fromUtf8 makes the encoding explicit.
QString u(const char* utf8) { return QString::fromUtf8(utf8); }

// A small PNG, as a photo is stored.
std::string pngBase64(Qt::GlobalColor colour) {
  // An 8×6 image of one colour is enough to be a valid picture that decodes.
  QImage image(8, 6, QImage::Format_RGB32);
  image.fill(colour);
  QByteArray bytes;
  // QBuffer writes into bytes in memory, and save needs the device open first.
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  // Base64 text of the PNG bytes, the form addVehiclePhoto takes.
  return bytes.toBase64().toStdString();
}

// Each test gets a fresh app and demo store; app, ctx and screen are built in that order and torn
// down screen first.
class TabScreensTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The demo shop is dated from this day: its sale on 23 Jan, jobs from 29 Jan.
    setShopClock([] { return LocalDateTime::fromParts(2025, 1, 31, 10, 0); });
    // startNow runs in SetUp, before any test reads store() or builds a screen.
    app = std::make_unique<MotorsApp>(std::make_shared<MemoryPreferences>());
    app->startNow();
    // Every screen takes this context by reference, so it must outlive the screen; it is built
    // from the started app.
    ctx = std::make_unique<ScreenContext>(ScreenContext{*app, {}});
  }

  void TearDown() override {
    // The screen goes first: it still refers to the context, which refers to the app.
    screen.reset();
    app.reset();
    // Undoes the clock set in SetUp by passing an empty function.
    setShopClock({});
  }

  MotorStore& store() { return app->store(); }
  const HudPalette& pal() { return currentHudTheme().colors; }

  // Builds screen S over the shared context and makes it the only live screen; reset deletes the
  // one before. The default 900×1400 is tall enough for the demo lists, and tests that need
  // scrolling pass a smaller size.
  template <class S>
  S* open(QSize size = QSize(900, 1400)) {
    auto* s = new S(*ctx);
    screen.reset(s);
    s->resize(size);
    s->show();
    return s;
  }

  // Only valid while the current screen is a ListScreen; static_cast does no check.
  ListScreen* list() { return static_cast<ListScreen*>(screen.get()); }
  // Every card of the list, built where it is not (only those near the view exist).
  QList<QWidget*> cards() {
    // A null from listItem is skipped, so the result can be shorter than itemCount.
    QList<QWidget*> all;
    for (int i = 0; i < list()->itemCount(); ++i)
      if (QWidget* c = list()->listItem(i)) all.append(c);
    return all;
  }
  QWidget* card(int i) {
    // EXPECT_LT only records an out-of-range index and the call below still runs; callers guard
    // with ASSERT_EQ on cards().size() first.
    EXPECT_LT(i, list()->itemCount());
    return list()->listItem(i);
  }
  // The text of a named label (or badge) inside a card or the screen.
  static QString text(QWidget* root, const QString& name) {
    if (!root) return QStringLiteral("<no card>");
    // A QLabel of the name is looked for before a StatusBadge of the same name; findChild searches
    // all descendants.
    if (auto* l = root->findChild<QLabel*>(name)) return l->isHidden() ? QStringLiteral("<hidden>") : l->text();
    if (auto* b = root->findChild<StatusBadge*>(name)) return b->text();
    return QStringLiteral("<none>");
  }
  // A badge reports its own colour; for a label the colour is the WindowText role of its palette.
  static QColor colourOf(QWidget* root, const QString& name) {
    if (auto* b = root->findChild<StatusBadge*>(name)) return b->colour();
    auto* l = root->findChild<QLabel*>(name);
    // An invalid QColor on no match, which equals no palette colour.
    if (!l) return {};
    // Applies the style before the palette is read, so a label's style-set colour is what is
    // compared.
    l->ensurePolished();
    return l->palette().color(QPalette::WindowText);
  }
  // The value of a labelled figure of a vehicle card, "<none>" when it is not shown.
  static QString figure(QWidget* card, const char* key) {
    // Figures sit in cells named "figure.<key>", each with a "value" label inside: figure(card,
    // "ask") reads figure.ask's value.
    auto* cell = card->findChild<QWidget*>(QStringLiteral("figure.") + QLatin1String(key));
    return cell ? text(cell, QStringLiteral("value")) : QStringLiteral("<none>");
  }
  QString stat(const QString& name) {
    auto* c = screen->findChild<StatCard*>(name);
    return c ? c->value() : QStringLiteral("<none>");
  }
  QString emptyMessage() {
    auto* e = screen->findChild<EmptyState*>();
    // An empty string when no EmptyState exists, which no expected message equals.
    return e ? e->message() : QString();
  }
  void click(const QString& name) {
    auto* w = screen->findChild<QWidget*>(name);
    // A fatal assertion here returns only from click; the calling test goes on, and its next
    // checks fail on the unchanged screen.
    ASSERT_NE(w, nullptr) << name.toStdString();
    QTest::mouseClick(w, Qt::LeftButton);
  }

  // Dereferences vehicleById's result, so the id must exist in the store.
  Vehicle vehicle(int64_t id) { return *store().vehicleById(id); }

  std::unique_ptr<MotorsApp> app;
  std::unique_ptr<ScreenContext> ctx;
  std::unique_ptr<QWidget> screen;
};

// ---- shell ----

TEST_F(TabScreensTest, ShellListsTheNineTabsInOrder) {
  struct Tab {
    const char* label;
    const char* icon;
  };
  const Tab expected[] = {
      {"Dashboard", "dashboard"}, {"Vehicles", "car"},       {"Sales", "price_tag"}, {"Service", "spanner"},
      {"Parts", "gear"},          {"Vendors", "storefront"}, {"Purchase", "cart"},   {"Appointments", "calendar"},
      {"Books", "wallet"}};
  // Nine tabs in this order; each must have a make function, and each made widget is owned here
  // and deleted at the end of its iteration.
  const auto tabs = motorTabs();
  ASSERT_EQ(tabs.size(), std::size(expected));
  for (size_t i = 0; i < tabs.size(); ++i) {
    EXPECT_STREQ(tabs[i].label, expected[i].label) << i;
    EXPECT_STREQ(tabs[i].icon, expected[i].icon) << i;
    ASSERT_TRUE(tabs[i].make) << i;
    std::unique_ptr<QWidget> made(tabs[i].make(*ctx));
    EXPECT_NE(made, nullptr) << i;
  }
}

// ---- every screen ----

TEST_F(TabScreensTest, EmptyStoreShowsEachEmptyStateAfterTheChange) {
  struct Case {
    std::function<QWidget*(ScreenContext&)> make;
    const char* emptyText;
    bool demoHasCards;  // the demo shop holds no purchase orders
  };
  const Case cases[] = {
      {[](ScreenContext& c) { return new VehiclesScreen(c); }, "No vehicles here yet.", true},
      {[](ScreenContext& c) { return new SalesScreen(c); }, "No sales recorded yet.", true},
      {[](ScreenContext& c) { return new ServiceScreen(c); }, "No service jobs yet.", true},
      {[](ScreenContext& c) { return new PartsScreen(c); }, "No parts in stock yet.", true},
      {[](ScreenContext& c) { return new VendorsScreen(c); }, "No vendors yet. Add your parts suppliers.", true},
      {[](ScreenContext& c) { return new PurchaseScreen(c); }, "No purchase orders yet.", false},
      {[](ScreenContext& c) { return new AppointmentsScreen(c); }, "No appointments yet.", true},
      {[](ScreenContext& c) { return new BooksScreen(c); }, "No expenses logged yet.", true},
  };
  for (const Case& c : cases) {
    // resetAll brings the demo shop back before each screen, since the case before emptied it.
    store().resetAll();
    screen.reset(c.make(*ctx));
    screen->resize(900, 1400);
    screen->show();
    // cards() builds every card, so this compares whether any card exists with whether the demo
    // shop should show one.
    EXPECT_EQ(!cards().isEmpty(), c.demoHasCards) << c.emptyText;

    // Cleared while the screen is shown: the screen reacts to the store change with no call from
    // the test.
    store().clearAll();
    EXPECT_TRUE(cards().isEmpty()) << c.emptyText;
    EXPECT_EQ(emptyMessage(), QString::fromUtf8(c.emptyText));
    // Only the new empty state is left: nothing of the old list lingers.
    EXPECT_EQ(screen->findChildren<EmptyState*>().size(), 1) << c.emptyText;
  }
}

TEST_F(TabScreensTest, HiddenScreenCatchesUpWhenShown) {
  // The store changes while the screen is hidden; on show it reflects the empty store.
  open<ServiceScreen>();
  screen->hide();
  store().clearAll();
  screen->show();
  EXPECT_TRUE(cards().isEmpty());
  EXPECT_EQ(emptyMessage(), u("No service jobs yet."));
}

// ---- vehicles ----

TEST_F(TabScreensTest, VehiclesInStockNewestFirst) {
  // The default chip shows the four vehicles in stock, newest first by id: 4, 3, 2, 1; the sold
  // Baleno, id 5, is left out.
  open<VehiclesScreen>();
  struct Row {
    const char* title;
    const char* subtitle;
    const char* avatar;
  };
  const Row rows[] = {
      {"2021 Tata Nexon XZ+", "HR26 GH 3456  ·  28,000 km", "car"},
      {"2021 Honda Activa 6G", "HR26 EF 9012  ·  12,000 km", "bike"},
      {"2020 Hyundai i20 Sportz", "HR26 CD 5678  ·  31,000 km", "car"},
      {"2019 Maruti Swift VXi", "HR26 AB 1234  ·  42,000 km", "car"},
  };
  ASSERT_EQ(cards().size(), 4);
  for (int i = 0; i < 4; ++i) {
    QWidget* c = card(i);
    // Object names carry the position, so "vehicles.card.0" is the newest.
    EXPECT_EQ(c->objectName(), QStringLiteral("vehicles.card.%1").arg(i));
    EXPECT_EQ(text(c, "title"), u(rows[i].title));
    EXPECT_EQ(text(c, "subtitle"), u(rows[i].subtitle));
    EXPECT_EQ(c->findChild<QWidget*>("avatar")->property("icon").toString(), u(rows[i].avatar));
    EXPECT_EQ(text(c, "badge"), u("Available"));
    // An available vehicle's badge uses the accent colour, and soldFor is absent until a sale.
    EXPECT_EQ(colourOf(c, "badge"), pal().accent);
    EXPECT_EQ(figure(c, "soldFor"), u("<none>"));
  }
  // Bought: what went in; consignment: the fee instead.
  EXPECT_EQ(figure(card(0), "invested"), u("₹9.08 L"));
  EXPECT_EQ(figure(card(0), "ask"), u("₹10.20 L"));
  EXPECT_EQ(figure(card(1), "consignment"), u("5% fee"));
  EXPECT_EQ(figure(card(1), "invested"), u("<none>"));
  // With no photos the count reads zero and the hint label is visible.
  EXPECT_EQ(text(card(1), "photos"), u("Photos (0)"));
  EXPECT_EQ(text(card(1), "photosHint"), u("Add 6–7 from all sides"));
}

TEST_F(TabScreensTest, VehicleChipsFilterAndSurviveChanges) {
  open<VehiclesScreen>();
  click("vehicles.chip.sold");
  ASSERT_EQ(cards().size(), 1);
  // The Baleno, id 5, is the only sold vehicle in the demo shop.
  QWidget* sold = card(0);
  EXPECT_EQ(text(sold, "title"), u("2018 Maruti Baleno Delta"));
  EXPECT_EQ(text(sold, "badge"), u("Sold"));
  EXPECT_EQ(colourOf(sold, "badge"), pal().success);
  EXPECT_EQ(figure(sold, "soldFor"), u("₹5.98 L"));
  EXPECT_EQ(figure(sold, "profit"), u("₹50.0 K"));
  // Nothing paid yet: the whole price is owed from the sale on.
  EXPECT_EQ(figure(sold, "balance"), u("₹5.98 L"));

  Payment part;
  part.vehicleId = 5;
  part.amount = 98000;
  // A part payment of 98,000 against the 5,98,000 price leaves 5,00,000 owed, shown as ₹5.00 L;
  // the list rebuilds and the Sold chip is still the filter.
  store().addPayment(part);
  ASSERT_EQ(cards().size(), 1) << "the chip choice outlives the rebuild";
  EXPECT_EQ(figure(card(0), "balance"), u("₹5.00 L"));

  // A second payment of 5,00,000 brings the total paid to 5,98,000, so nothing is owed and the
  // balance figure is left out.
  part.amount = 500000;
  store().addPayment(part);
  EXPECT_EQ(figure(card(0), "balance"), u("<none>"));

  click("vehicles.chip.all");
  ASSERT_EQ(cards().size(), 5);
  // Under the All chip, cards run by id from 5 down to 1.
  for (int i = 0; i < 5; ++i) EXPECT_EQ(card(i)->property("vehicleId").toLongLong(), 5 - i);

  // Emptying the store and then picking a chip shows the empty state for that filter.
  store().clearAll();
  click("vehicles.chip.available");
  EXPECT_EQ(emptyMessage(), u("No vehicles here yet."));
}

TEST_F(TabScreensTest, VehicleBadgesAndOnlineFigure) {
  struct Case {
    const char* status;
    bool publicOn;
    bool featured;
    const char* badge;
    QColor colour;
    const char* online;
  };
  // Each status maps to a badge text and palette colour; the online figure shows only with
  // publicOn set, its text set by featured.
  const Case cases[] = {
      {"reserved", true, true, "Reserved", pal().warning, "★ Featured"},
      {"returned", true, false, "Returned", pal().danger, "★ Listed"},
      {"dismantled", false, false, "Dismantled", pal().accent, "<none>"},
  };
  open<VehiclesScreen>();
  click("vehicles.chip.all");
  for (const Case& c : cases) {
    Vehicle v = vehicle(2);
    v.status = c.status;
    v.publicOn = c.publicOn;
    v.featured = c.featured;
    // Saving rebuilds the list, so card(3) is read again on each pass rather than kept.
    ASSERT_TRUE(store().saveVehicle(v));
    QWidget* shown = card(3);  // vehicle 2 among 5..1
    EXPECT_EQ(text(shown, "badge"), u(c.badge));
    EXPECT_EQ(colourOf(shown, "badge"), c.colour) << c.status;
    EXPECT_EQ(figure(shown, "online"), u(c.online));
  }
  // A reserved vehicle counts as in stock.
  Vehicle v = vehicle(2);
  v.status = "reserved";
  store().saveVehicle(v);
  // Vehicles 4, 3, 2 and 1 again, with 2 reserved, make four.
  click("vehicles.chip.available");
  EXPECT_EQ(cards().size(), 4);
}

TEST_F(TabScreensTest, VehicleWithoutRegistrationOrKm) {
  store().clearAll();
  Vehicle v;
  v.make = "Bajaj";
  v.vtype = "auto";
  store().addVehicle(v);
  open<VehiclesScreen>();
  // Only a make: the title is the make alone, the subtitle keeps its separator with the km part
  // empty, and vtype "auto" picks the auto_rickshaw icon.
  EXPECT_EQ(text(card(0), "title"), u("Bajaj"));
  EXPECT_EQ(text(card(0), "subtitle"), u("No reg  ·  "));
  EXPECT_EQ(card(0)->findChild<QWidget*>("avatar")->property("icon").toString(), u("auto_rickshaw"));
}

TEST_F(TabScreensTest, RecordTextsAreNeverReadAsMarkup) {
  // The text holds HTML tags, which a QLabel reading rich text would render, so each screen must
  // keep the raw characters.
  const std::string markup = "<img src=\"file:///etc/passwd\"><b>Ravi</b>";
  store().clearAll();
  Vehicle v;
  v.make = markup;
  store().addVehicle(v);
  Job job;
  job.customerName = markup;
  store().addJob(job);
  Vendor vendor;
  vendor.name = markup;
  store().addVendor(vendor);

  const QString raw = QString::fromStdString(markup);
  struct Case {
    std::function<QWidget*(ScreenContext&)> make;
    QString title;
  };
  const Case cases[] = {
      {[](ScreenContext& c) { return new VehiclesScreen(c); }, raw},
      {[](ScreenContext& c) { return new ServiceScreen(c); }, u("JOB-0001  ·  ") + raw},
      {[](ScreenContext& c) { return new VendorsScreen(c); }, raw},
  };
  for (const Case& c : cases) {
    screen.reset(c.make(*ctx));
    screen->show();
    auto* title = card(0)->findChild<QLabel*>("title");
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->text(), c.title);
    // textFormat is checked as well as text: a label in AutoText mode returns the raw string from
    // text() while still drawing it as markup.
    EXPECT_EQ(title->textFormat(), Qt::PlainText) << c.title.toStdString();
  }
}

TEST_F(TabScreensTest, VehicleTypeIcons) {
  const std::pair<const char*, const char*> cases[] = {
      {"bike", "bike"},     {"scooter", "bike"},       {"cycle", "bike"}, {"truck", "truck"},
      {"tractor", "truck"}, {"auto", "auto_rickshaw"}, {"ev", "car"},     {"other", "car"},
  };
  store().clearAll();
  for (const auto& [vtype, icon] : cases) {
    Vehicle v;
    // The make is only there to give each vehicle a title; the vtype alone picks the icon.
    v.make = vtype;
    v.vtype = vtype;
    store().addVehicle(v);
  }
  open<VehiclesScreen>();
  const int n = static_cast<int>(std::size(cases));
  ASSERT_EQ(cards().size(), n);
  for (int i = 0; i < n; ++i) {
    const auto& c = cases[n - 1 - i];  // newest first
    EXPECT_EQ(card(i)->findChild<QWidget*>("avatar")->property("icon").toString(), u(c.second)) << c.first;
  }
}

TEST_F(TabScreensTest, VehiclePhotoIsDecodedOnceAcrossRebuilds) {
  // Cleared so earlier decodes do not serve this test's loads.
  app->photoCache().clear();
  store().addVehiclePhoto(1, pngBase64(Qt::red));
  store().addVehiclePhoto(1, "bm90IGEgcGljdHVyZQ==");  // "not a picture"
  open<VehiclesScreen>();
  QWidget* swift = card(3);
  // The count takes in both entries, the picture and the text that is not one.
  EXPECT_EQ(text(swift, "photos"), u("Photos (2)"));
  auto* avatar = swift->findChild<PhotoThumb*>("avatar");
  ASSERT_NE(avatar, nullptr);
  // The avatar shows the first photo, the red PNG, which decodes.
  EXPECT_TRUE(avatar->loadImage());
  auto* broken = swift->findChild<PhotoThumb*>("photo.1");
  ASSERT_NE(broken, nullptr);
  EXPECT_FALSE(broken->loadImage()) << "a text that is no picture shows the placeholder";
  swift->findChild<PhotoThumb*>("photo.0")->loadImage();
  // Taken after every thumbnail has been asked to load once; later loads must not raise it.
  const int decoded = app->photoCache().decodeCount();

  store().addExpense(Expense{});  // any change rebuilds the cards
  swift = card(3);
  // The rebuilt card has new thumbnails; loading all of them again must come from the cache,
  // leaving the count as it was.
  ASSERT_TRUE(swift->findChild<PhotoThumb*>("avatar")->loadImage());
  swift->findChild<PhotoThumb*>("photo.0")->loadImage();
  swift->findChild<PhotoThumb*>("photo.1")->loadImage();
  EXPECT_EQ(app->photoCache().decodeCount(), decoded);

  // Removing the first photo shows the next one, found by its own uid.
  store().removeVehiclePhoto(1, 0);
  // Photo 1, the text that does not decode, is now first, so the avatar fails to load.
  EXPECT_FALSE(card(3)->findChild<PhotoThumb*>("avatar")->loadImage());
}

TEST_F(TabScreensTest, ScrollPositionAndFocusKeptAcrossRebuilds) {
  // A short 500×300 view over all five vehicles, so the list scrolls.
  open<VehiclesScreen>(QSize(500, 300));
  click("vehicles.chip.all");
  QScrollBar* bar = static_cast<ListScreen*>(screen.get())->scrollArea()->verticalScrollBar();
  // Needs room beyond 200, else setValue would clamp and the check below would prove nothing.
  ASSERT_GT(bar->maximum(), 200);
  bar->setValue(200);
  // An unrelated change rebuilds the cards; the scroll bar stays at 200.
  store().addExpense(Expense{});
  EXPECT_EQ(bar->value(), 200);

  // Key events reach the focused card only in an active window.
  QApplication::setActiveWindow(screen.get());
  card(1)->setFocus();
  // Down moves focus from card 1 to card 2.
  QTest::keyClick(card(1), Qt::Key_Down);
  EXPECT_TRUE(card(2)->hasFocus());
  store().addExpense(Expense{});
  EXPECT_TRUE(card(2)->hasFocus()) << "the rebuilt card at the same place takes the focus";
  QTest::keyClick(card(2), Qt::Key_Up);
  EXPECT_TRUE(card(1)->hasFocus());
}

TEST_F(TabScreensTest, LongListsAreBuiltAsTheyScroll) {
  store().clearAll();
  // More than three pages, so a first build cannot hold every card.
  const int total = 3 * ListScreen::kPageSize + 5;
  for (int i = 0; i < total; ++i) {
    Part p;
    // Zero-padded to three digits, so name order equals insertion order: "Part 009" sorts before
    // "Part 010".
    p.name = QStringLiteral("Part %1").arg(i, 3, 10, QLatin1Char('0')).toStdString();
    store().addPart(p);
  }
  auto* parts = open<PartsScreen>(QSize(500, 400));
  QScrollBar* bar = parts->scrollArea()->verticalScrollBar();
  EXPECT_TRUE(parts->hasMoreItems());
  // itemCount counts every part, built or not; listItems are only the cards built so far.
  EXPECT_EQ(parts->itemCount(), total);
  const QList<QWidget*> live = parts->listItems();
  const int first = static_cast<int>(live.size());
  EXPECT_GT(first, 0);
  EXPECT_LT(first, total);

  // Down on the last card built brings the next one.
  QApplication::setActiveWindow(parts);
  live.last()->setFocus();
  // Down on the last built card builds the next one and focuses it; its index is first, the first
  // part not built before.
  QTest::keyClick(live.last(), Qt::Key_Down);
  QWidget* next = QApplication::focusWidget();
  ASSERT_NE(next, nullptr);
  EXPECT_TRUE(parts->listItems().contains(next));
  EXPECT_EQ(text(next, "title"), QStringLiteral("Part %1").arg(first, 3, 10, QLatin1Char('0')));

  // Scrolling to the end builds the last ones; every card is there, in order.
  for (int guard = 0; bar->value() < bar->maximum() && guard < total; ++guard) {
    bar->setValue(bar->maximum());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
  }
  EXPECT_FALSE(parts->hasMoreItems());
  EXPECT_EQ(text(parts->listItems().last(), "title"), QStringLiteral("Part %1").arg(total - 1, 3, 10, QLatin1Char('0')));
  // card(i) builds any card still missing, so every index is read in order.
  for (int i = 0; i < total; ++i)
    EXPECT_EQ(text(card(i), "title"), QStringLiteral("Part %1").arg(i, 3, 10, QLatin1Char('0')));

  // A change deep down the list keeps the place.
  bar->setValue(bar->maximum());
  const int deep = bar->value();
  ASSERT_GT(deep, 0);
  // A rebuild at the bottom of the long list keeps the scroll value, and every card is still
  // there.
  store().addExpense(Expense{});
  EXPECT_EQ(bar->value(), deep);
  EXPECT_EQ(cards().size(), total);
}

// ---- sales ----

TEST_F(TabScreensTest, SalesTotalsAndHistory) {
  // A consignment sale earns its commission; a bought car sold under cost loses.
  store().sellVehicle(3, makeSale(vehicle(3), 80000, "", "", "cash", LocalDateTime::now()), 0);
  // The buyer name has spaces around it and shows trimmed as "Ravi"; one day back puts it at 30
  // Jan, after today's 31 Jan sale.
  Sale loss = makeSale(vehicle(1), 400000, " Ravi ", "", "cash", LocalDateTime::now().addDays(-1));
  store().sellVehicle(1, loss, 0);
  // A sale of a vehicle the store no longer has arrives from the website.
  Sale orphan;
  orphan.id = 9;
  orphan.vehicleId = 99;
  orphan.salePrice = 100000;
  orphan.saleDate = LocalDateTime::fromParts(2024, 12, 1);
  // The sale goes in through syncPut and takes effect with commitFromSync; vehicle 99 does not
  // exist.
  store().syncPut(orphan, std::nullopt);
  store().commitFromSync();

  open<SalesScreen>();
  // Four sales: today's Activa, yesterday's Swift, the demo Baleno and the orphan. Revenue: 80,000
  // + 4,00,000 + 5,98,000 + 1,00,000 = 11,78,000, shown as ₹11.78 L.
  EXPECT_EQ(stat("sales.stat.0"), u("4"));
  EXPECT_EQ(stat("sales.stat.1"), u("₹11.78 L"));
  // 50,000 + 4,000 - 1,02,000; the orphan counts for nothing.
  EXPECT_EQ(stat("sales.stat.2"), u("-₹48.0 K"));

  struct Row {
    const char* title;
    const char* subtitle;
    const char* price;
    const char* profit;
    bool gain;
  };
  // Newest first; the consignment row's profit is 5% of 80,000 = 4,000, an empty buyer shows
  // "Buyer", and the orphan shows "Vehicle" with no profit.
  const Row rows[] = {
      {"2021 Honda Activa 6G", "Buyer · 31 Jan 2025 · consignment", "₹80,000", "profit ₹4.0 K", true},
      {"2019 Maruti Swift VXi", "Ravi · 30 Jan 2025", "₹4,00,000", "profit -₹1.02 L", false},
      {"2018 Maruti Baleno Delta", "Karan Batra · 23 Jan 2025", "₹5,98,000", "profit ₹50.0 K", true},
      {"Vehicle", "Buyer · 1 Dec 2024", "₹1,00,000", "profit ₹0", true},
  };
  ASSERT_EQ(cards().size(), 4);
  for (int i = 0; i < 4; ++i) {
    QWidget* r = card(i);
    EXPECT_EQ(r->objectName(), QStringLiteral("sales.row.%1").arg(i));
    EXPECT_EQ(text(r, "title"), u(rows[i].title));
    EXPECT_EQ(text(r, "subtitle"), u(rows[i].subtitle));
    EXPECT_EQ(text(r, "price"), u(rows[i].price));
    EXPECT_EQ(text(r, "profit"), u(rows[i].profit));
    // Success colour for zero and above, danger below zero; the orphan's ₹0 counts as a gain.
    EXPECT_EQ(colourOf(r, "profit"), rows[i].gain ? pal().success : pal().danger) << i;
  }

  // Clearing the store zeroes all three totals while the screen is shown.
  store().clearAll();
  EXPECT_EQ(stat("sales.stat.0"), u("0"));
  EXPECT_EQ(stat("sales.stat.1"), u("₹0"));
  EXPECT_EQ(stat("sales.stat.2"), u("₹0"));
}

// A change while Sales is shown updates the totals and only the rows whose
// sale or vehicle changed; an edit of a sold vehicle's cost moves its row's profit.
TEST_F(TabScreensTest, SalesChangeUpdatesTotalsAndTheRowsItTouches) {
  // Two sales then, the demo Baleno and this one; newest first, Ravi's row is card 0.
  Sale loss = makeSale(vehicle(1), 400000, "Ravi", "", "cash", LocalDateTime::now());
  store().sellVehicle(1, loss, 0);
  open<SalesScreen>();
  ASSERT_EQ(cards().size(), 2);
  QWidget* stats = screen->findChild<QWidget*>("sales.stats");
  QWidget* ravi = card(0);
  QWidget* other = card(1);
  const QString before = text(ravi, "profit");

  // Something the list does not show: nothing of it is built again.
  Expense e;
  e.amount = 100;
  e.onDate = LocalDateTime::now();
  // An expense touches no sale or vehicle; the same widget pointers show nothing was built again.
  store().addExpense(e);
  EXPECT_EQ(screen->findChild<QWidget*>("sales.stats"), stats);
  EXPECT_EQ(card(0), ravi);
  EXPECT_EQ(card(1), other);

  // The sold vehicle's cost: its row shows the new profit, the totals follow.
  Vehicle v = vehicle(1);
  // Lowering the cost by 10,000 raises this sale's profit by 10,000; sales()[1] is Ravi's sale,
  // added after the demo one.
  v.acqCost -= 10000;
  store().saveVehicle(v);
  EXPECT_NE(text(card(0), "profit"), before);
  EXPECT_EQ(text(card(0), "profit"),
            QStringLiteral("profit ") + QString::fromStdString(moneyShort(saleProfit(store(), store().sales()[1]))));
  // The other row and the stats card keep their widgets; only the values inside change.
  EXPECT_EQ(card(1), other);
  EXPECT_EQ(screen->findChild<QWidget*>("sales.stats"), stats);
  EXPECT_EQ(stat("sales.stat.2"), QString::fromStdString(moneyShort(salesTotals(store()).grossProfit)));

  store().clearAll();
  EXPECT_EQ(emptyMessage(), u("No sales recorded yet."));
  EXPECT_EQ(stat("sales.stat.0"), u("0"));
}

// ---- service ----

TEST_F(TabScreensTest, ServiceCardsByStatusWithTheirBills) {
  // Three demo jobs listed by status, the job in progress first.
  open<ServiceScreen>();
  ASSERT_EQ(cards().size(), 3);
  QWidget* first = card(0);
  EXPECT_EQ(text(first, "title"), u("JOB-0001  ·  Ishaan Gill"));
  EXPECT_EQ(text(first, "subtitle"), u("HR26 XY 4321 · Swift 2017"));
  EXPECT_EQ(text(first, "badge"), u("In progress"));
  EXPECT_EQ(colourOf(first, "badge"), pal().warning);
  EXPECT_EQ(text(first, "complaints"), u("Periodic service + brake noise"));
  EXPECT_EQ(text(first, "line.0"), u("Engine Oil 5W-30 (1L)  ×3"));
  EXPECT_EQ(text(first, "line.0.amount"), u("₹1,440"));
  EXPECT_EQ(text(first, "line.1"), u("Brake Pad Set (front)  ×1"));
  EXPECT_EQ(text(first, "labour"), u("₹1,200"));
  // Engine oil 3 × 480 = 1,440, plus brake pads 1,450 and labour 1,200, totals 4,090; with nothing
  // paid the balance equals the total, in danger colour.
  EXPECT_EQ(text(first, "total"), u("₹4,090"));
  EXPECT_EQ(text(first, "paid"), u("<none>"));
  EXPECT_EQ(text(first, "balance"), u("₹4,090"));
  EXPECT_EQ(colourOf(first, "balance"), pal().danger);

  // Open before ready; a job with nothing on it bills nothing and owes nothing.
  EXPECT_EQ(text(card(1), "title"), u("JOB-0003  ·  Manav"));
  EXPECT_EQ(text(card(1), "badge"), u("Open"));
  EXPECT_EQ(colourOf(card(1), "badge"), pal().muted);
  EXPECT_EQ(text(card(1), "total"), u("₹0"));
  EXPECT_EQ(text(card(1), "balance"), u("<none>"));
  EXPECT_EQ(text(card(2), "badge"), u("Ready"));
  EXPECT_EQ(colourOf(card(2), "badge"), pal().success);
}

TEST_F(TabScreensTest, ServiceBillRows) {
  struct Case {
    double labour;
    double discount;
    double paid;
    const char* discountRow;
    const char* total;
    const char* paidRow;
    const char* balance;
  };
  // Amounts show in whole rupees: a 200.60 total becomes ₹201 and its 0.60 owed becomes ₹1, while
  // a 0.40 balance hides. Paying 150 on 100 also hides the balance, and a discount shows as a
  // negative row: 500 - 50 = 450.
  const Case cases[] = {
      {200.40, 0, 200, "<none>", "₹200", "₹200", "<none>"},  // 0.40 left is not shown
      {200.60, 0, 200, "<none>", "₹201", "₹200", "₹1"},
      {500, 50, 0, "-₹50", "₹450", "<none>", "₹450"},
      {100, 0, 150, "<none>", "₹100", "₹150", "<none>"},
  };
  store().clearAll();
  open<ServiceScreen>();
  for (const Case& c : cases) {
    // Each case starts from an empty store, so its job is JOB-0001 and card 0.
    store().clearAll();
    Job job;
    job.status = "delivered";
    job.labourCharge = c.labour;
    job.discount = c.discount;
    job.paid = c.paid;
    store().addJob(job);
    QWidget* shown = card(0);
    EXPECT_EQ(text(shown, "title"), u("JOB-0001  ·  "));
    EXPECT_EQ(text(shown, "subtitle"), u(""));
    // A delivered job gets the accent badge; with no customer or vehicle the title ends after the
    // separator and the subtitle is empty.
    EXPECT_EQ(colourOf(shown, "badge"), pal().accent);
    EXPECT_EQ(text(shown, "discount"), u(c.discountRow)) << c.labour;
    EXPECT_EQ(text(shown, "total"), u(c.total)) << c.labour;
    EXPECT_EQ(text(shown, "paid"), u(c.paidRow)) << c.labour;
    EXPECT_EQ(text(shown, "balance"), u(c.balance)) << c.labour;
  }
  JobPart half;
  half.jobId = store().jobs()[0].id;
  half.name = "Coolant";
  half.qty = 1.5;
  half.rate = 100;
  // A fractional quantity shows as given: 1.5 × 100 = ₹150.
  store().addJobPart(half);
  EXPECT_EQ(text(card(0), "line.0"), u("Coolant  ×1.5"));
  EXPECT_EQ(text(card(0), "line.0.amount"), u("₹150"));
}

// ---- parts ----

TEST_F(TabScreensTest, PartsSummaryAndLowPartsFirst) {
  // Five parts, one at or below its reorder level, shown in danger colour; stock value 7,680 +
  // 5,400 + 780 + 2,700 + 2,400 = 18,960, shown as ₹19.0 K.
  open<PartsScreen>();
  EXPECT_EQ(stat("parts.stat.0"), u("5"));
  EXPECT_EQ(stat("parts.stat.1"), u("₹19.0 K"));  // 24×320 + 6×900 + 3×260 + 15×180 + 2×1200
  EXPECT_EQ(stat("parts.stat.2"), u("1"));
  EXPECT_EQ(screen->findChild<StatCard*>("parts.stat.2")->findChild<GlowLabel*>()->style().color, pal().danger);

  struct Row {
    const char* title;
    const char* subtitle;
    const char* stock;
    bool low;
  };
  // Low parts first, then the rest by name; the stock tile turns danger colour and the LOW badge
  // shows only on low parts.
  const Row rows[] = {
      {"Air Filter", "i20 / Verna · ₹420", "3", true},
      {"Battery 35Ah (used)", "Used · small cars · ₹2,200", "2", false},
      {"Brake Pad Set (front)", "Swift / Dzire · ₹1,450", "6", false},
      {"Engine Oil 5W-30 (1L)", "petrol cars · ₹480", "24", false},
      {"Wiper Blade 24\"", "universal · ₹320", "15", false},
  };
  ASSERT_EQ(cards().size(), 5);
  for (int i = 0; i < 5; ++i) {
    QWidget* c = card(i);
    EXPECT_EQ(text(c, "title"), u(rows[i].title));
    EXPECT_EQ(text(c, "subtitle"), u(rows[i].subtitle));
    auto* tile = c->findChild<QWidget*>("stock");
    EXPECT_EQ(tile->property("text").toString(), u(rows[i].stock));
    EXPECT_EQ(tile->property("colour").value<QColor>(), rows[i].low ? pal().danger : pal().accent);
    EXPECT_EQ(text(c, "badge"), rows[i].low ? u("LOW") : u("<none>"));
  }
}

TEST_F(TabScreensTest, PartsLowRuleAndDescriptionLine) {
  store().clearAll();
  auto add = [&](const char* name, double stock, double reorder, std::optional<std::string> category) {
    Part p;
    p.name = name;
    p.stock = stock;
    p.reorderLevel = reorder;
    p.category = std::move(category);
    store().addPart(p);
  };
  add("alpha", 0, 0, "brakes");  // no reorder level: never low
  add("Zeta", 5, 5, std::nullopt);
  add("Beta", 9, 5, "tyres");
  open<PartsScreen>();
  ASSERT_EQ(cards().size(), 3);
  // Zeta is low, stock 5 at reorder level 5, so it leads; Beta, 9 over 5, is not. A missing
  // category reads "Other" and a given one is capitalised.
  EXPECT_EQ(text(card(0), "title"), u("Zeta"));
  EXPECT_EQ(text(card(0), "subtitle"), u("Other · ₹0"));
  EXPECT_EQ(text(card(0), "badge"), u("LOW"));
  EXPECT_EQ(text(card(1), "title"), u("Beta"));
  EXPECT_EQ(text(card(1), "subtitle"), u("Tyres · ₹0"));
  EXPECT_EQ(text(card(2), "title"), u("alpha"));  // capitals sort before small letters
  EXPECT_EQ(text(card(2), "badge"), u("<none>"));
  EXPECT_EQ(stat("parts.stat.2"), u("1"));

  // Index 1 is Zeta, the second part added; stock 6 puts it above 5, so the low count drops to 0
  // in success colour.
  Part zeta = store().parts()[1];
  zeta.stock = 6;
  store().savePart(zeta);
  EXPECT_EQ(stat("parts.stat.2"), u("0"));
  EXPECT_EQ(screen->findChild<StatCard*>("parts.stat.2")->findChild<GlowLabel*>()->style().color, pal().success);
}

// ---- vendors ----

TEST_F(TabScreensTest, VendorsByNameWithTheirPartCounts) {
  Vendor bare;
  bare.name = "acme";
  store().addVendor(bare);
  open<VendorsScreen>();
  // A vendor with only a name shows just its part count; byte order puts lowercase "acme" after
  // the capitalised names.
  const std::pair<const char*, const char*> rows[] = {
      {"Auto Spares Co.", "+91 98xxxxxx11  ·  Auto Market, Gurugram  ·  2 parts"},
      {"Bharat Parts Depot", "+91 97xxxxxx22  ·  Delhi Road  ·  3 parts"},
      {"acme", "0 parts"},
  };
  ASSERT_EQ(cards().size(), 3);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(text(card(i), "title"), u(rows[i].first));
    EXPECT_EQ(text(card(i), "subtitle"), u(rows[i].second));
  }
  // Vendor 1 is Auto Spares Co.; deleting it leaves Bharat first.
  store().deleteVendor(1);
  ASSERT_EQ(cards().size(), 2);
  EXPECT_EQ(text(card(0), "title"), u("Bharat Parts Depot"));
}

// ---- purchase ----

TEST_F(TabScreensTest, PurchasePanelAndOrdersByStatus) {
  // The demo shop has one low part, so the auto panel offers a draft PO in warning colour while no
  // orders exist yet.
  open<PurchaseScreen>();
  QWidget* panel = screen->findChild<QWidget*>("purchase.auto");
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(text(panel, "text"), u("1 part below reorder — generate a draft PO by vendor"));
  EXPECT_EQ(panel->findChild<QWidget*>("icon")->property("colour").value<QColor>(), pal().warning);
  EXPECT_EQ(emptyMessage(), u("No purchase orders yet."));

  // One draft PO is made, by vendor, for the low part.
  ASSERT_EQ(store().generateAutoPO(), 1);
  PurchaseOrder received;
  received.vendorId = 2;
  received.status = "received";
  received = store().addPO(received);
  PurchaseOrder gone;
  // Vendor 42 does not exist, so this order's subtitle reads "(no vendor)".
  gone.vendorId = 42;
  gone.status = "sent";
  store().addPO(gone);

  // Orders sort draft, sent, received.
  ASSERT_EQ(cards().size(), 3);
  QWidget* draft = card(0);
  EXPECT_EQ(text(draft, "title"), u("PO-0001"));
  EXPECT_EQ(text(draft, "auto"), u("AUTO"));
  EXPECT_EQ(text(draft, "subtitle"), u("Auto Spares Co. · 31 Jan 2025"));
  EXPECT_EQ(text(draft, "badge"), u("Draft"));
  EXPECT_EQ(colourOf(draft, "badge"), pal().muted);
  EXPECT_EQ(text(draft, "line.0"), u("Air Filter  ×7"));
  // 7 Air Filters at 260 each = 1,820, which is also the PO total.
  EXPECT_EQ(text(draft, "line.0.amount"), u("₹1,820"));
  EXPECT_EQ(text(draft, "total"), u("₹1,820"));

  QWidget* sent = card(1);
  EXPECT_EQ(text(sent, "subtitle"), u("(no vendor) · 31 Jan 2025"));
  EXPECT_EQ(text(sent, "badge"), u("Sent"));
  EXPECT_EQ(colourOf(sent, "badge"), pal().warning);
  EXPECT_EQ(text(sent, "auto"), u("<none>"));
  EXPECT_EQ(text(sent, "noLines"), u("No items — add line items."));
  EXPECT_EQ(text(sent, "total"), u("₹0"));
  EXPECT_EQ(text(card(2), "badge"), u("Received"));
  EXPECT_EQ(colourOf(card(2), "badge"), pal().success);

  // Receiving the draft lifts the part above its reorder level; the panel's text and icon colour
  // turn to the all-clear state.
  store().receivePO(1);
  EXPECT_EQ(text(screen.get(), "text"), u("All parts are above reorder level."));
  panel = screen->findChild<QWidget*>("purchase.auto");
  EXPECT_EQ(panel->findChild<QWidget*>("icon")->property("colour").value<QColor>(), pal().success);
}

// ---- appointments ----

TEST_F(TabScreensTest, AppointmentsByStatusThenLatestDate) {
  // An online appointment with no name or vehicle shows "Customer" and the need's label, dated 20
  // Jan and cancelled.
  Appointment online;
  online.kind = "service";
  online.need = "puc";
  online.prefDate = LocalDateTime::fromParts(2025, 1, 20);
  online.status = "cancelled";
  store().addAppointment(online);
  open<AppointmentsScreen>();
  struct Row {
    const char* title;
    const char* subtitle;
    const char* icon;
    const char* badge;
    QColor colour;
  };
  // Requested first, latest date first within a status, then confirmed, then cancelled;
  // inspection, service and test drive each have their own icon.
  const Row rows[] = {
      {"Gautam · Inspection", "2021 Tata Nexon XZ+ · 3 Feb 2025 · Evening · 93xxxxxx88", "search", "Requested",
       pal().warning},
      {"Pooja · Service", "Baleno 2019 · 2 Feb 2025 · Afternoon · 94xxxxxx77", "spanner", "Requested", pal().warning},
      {"Omkar · Test drive", "2019 Maruti Swift VXi · 1 Feb 2025 · Morning · 95xxxxxx66", "car", "Confirmed",
       pal().success},
      {"Customer · Service", "PUC (pollution) check · 20 Jan 2025", "spanner", "Cancelled", pal().danger},
  };
  ASSERT_EQ(cards().size(), 4);
  for (int i = 0; i < 4; ++i) {
    QWidget* c = card(i);
    EXPECT_EQ(text(c, "title"), u(rows[i].title));
    EXPECT_EQ(text(c, "subtitle"), u(rows[i].subtitle));
    EXPECT_EQ(c->findChild<QWidget*>("avatar")->property("icon").toString(), u(rows[i].icon));
    EXPECT_EQ(text(c, "badge"), u(rows[i].badge));
    EXPECT_EQ(colourOf(c, "badge"), rows[i].colour) << i;
  }

  // Appointment 1 is Omkar's; marked done it stays third, ahead of the cancelled one, in accent
  // colour.
  store().setAppointmentStatus(1, "done");
  EXPECT_EQ(text(card(2), "title"), u("Omkar · Test drive"));
  EXPECT_EQ(text(card(2), "badge"), u("Done"));
  EXPECT_EQ(colourOf(card(2), "badge"), pal().accent);
}

// ---- books ----

TEST_F(TabScreensTest, BooksProfitAndLossAndExpenses) {
  // An expense from the month before the pinned day.
  Expense old;
  old.category = "transport";
  old.amount = 700;
  old.onDate = LocalDateTime::fromParts(2024, 12, 30);
  store().addExpense(old);
  open<BooksScreen>();
  QWidget* pnl = screen->findChild<QWidget*>("books.pnl");
  EXPECT_EQ(text(pnl, "vehicleProfit"), u("₹50,000"));
  EXPECT_EQ(text(pnl, "serviceProfit"), u("₹2,840"));
  // Only this month's expenses count; last month's is listed all the same.
  EXPECT_EQ(text(pnl, "expenses"), u("-₹93,200"));
  EXPECT_EQ(colourOf(pnl, "expenses"), pal().danger);
  // Net = 50,000 + 2,840 - 93,200 = -40,360, where 93,200 = 35,000 + 48,000 + 4,200 + 6,000 from
  // January only.
  EXPECT_EQ(text(pnl, "net"), u("-₹40,360"));
  EXPECT_EQ(colourOf(pnl, "net"), pal().danger);

  struct Row {
    const char* title;
    const char* subtitle;
    const char* amount;
  };
  // Expenses newest first, the older month last; categories are capitalised, and a row with no
  // note shows just the date.
  const Row rows[] = {
      {"Rent", "Showroom rent · 26 Jan 2025", "₹35,000"},
      {"Salaries", "2 mechanics + helper · 26 Jan 2025", "₹48,000"},
      {"Utilities", "Electricity · 22 Jan 2025", "₹4,200"},
      {"Advertising", "OLX + local ads · 19 Jan 2025", "₹6,000"},
      {"Transport", "30 Dec 2024", "₹700"},
  };
  ASSERT_EQ(cards().size(), 5);
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(text(card(i), "title"), u(rows[i].title));
    EXPECT_EQ(text(card(i), "subtitle"), u(rows[i].subtitle));
    EXPECT_EQ(text(card(i), "amount"), u(rows[i].amount));
    EXPECT_EQ(colourOf(card(i), "amount"), pal().danger);
  }

  // With nothing in the store, net is ₹0, counted as non-negative and shown in success colour.
  store().clearAll();
  pnl = screen->findChild<QWidget*>("books.pnl");
  EXPECT_EQ(text(pnl, "net"), u("₹0"));
  EXPECT_EQ(colourOf(pnl, "net"), pal().success);
}

// A store change while Books is shown updates the figures and the changed rows
// in place: the card of figures and the rows of untouched expenses stay the
// same widgets, so a change costs the UI thread the change, not the list.
TEST_F(TabScreensTest, BooksChangeUpdatesInPlaceAndKeepsTheRows) {
  open<BooksScreen>();
  QWidget* pnl = screen->findChild<QWidget*>("books.pnl");
  ASSERT_NE(pnl, nullptr);
  ASSERT_GE(cards().size(), 2);
  QWidget* first = card(0);
  QWidget* second = card(1);
  // Rows are followed by expense id, not by position.
  const int64_t secondId = second->property("expenseId").toLongLong();

  const Job* job = nullptr;
  // Takes the last job not cancelled, so changing its labour moves service profit.
  for (const Job& j : store().jobs())
    if (j.status != "cancelled") job = &j;
  ASSERT_NE(job, nullptr);
  Job changed = *job;
  changed.labourCharge += 1234;
  store().saveJob(changed);
  // Expected figures come from computeKpis on the same store at the pinned day, so no fixed
  // numbers are needed.
  const MotorKpis k = computeKpis(store(), LocalDateTime::now());
  EXPECT_EQ(screen->findChild<QWidget*>("books.pnl"), pnl);
  EXPECT_EQ(text(pnl, "serviceProfit"), QString::fromStdString(moneyExact(k.serviceProfit)));
  EXPECT_EQ(text(pnl, "net"), QString::fromStdString(moneyExact(k.netProfit)));
  EXPECT_EQ(card(0), first);
  EXPECT_EQ(card(1), second);

  // The first expense removed: the next one moves up.
  const int64_t firstId = first->property("expenseId").toLongLong();
  // With the first expense deleted, card 0 carries the second one's id.
  store().deleteExpense(firstId);
  EXPECT_EQ(card(0)->property("expenseId").toLongLong(), secondId);

  // The last expense gone: the empty state, and the figures at nothing spent.
  while (!store().expenses().empty()) store().deleteExpense(store().expenses()[0].id);
  EXPECT_EQ(emptyMessage(), u("No expenses logged yet."));
  EXPECT_EQ(list()->itemCount(), 0);
  // pnl is still the same widget, now at nothing spent.
  EXPECT_EQ(text(pnl, "expenses"), u("₹0"));
  // One added again: the empty state goes and the row shows.
  Expense fresh;
  fresh.category = "rent";
  fresh.amount = 900;
  fresh.onDate = LocalDateTime::now();
  store().addExpense(fresh);
  EXPECT_EQ(screen->findChild<EmptyState*>(), nullptr);
  ASSERT_EQ(list()->itemCount(), 1);
  EXPECT_EQ(text(card(0), "amount"), u("₹900"));
  EXPECT_EQ(screen->findChild<QWidget*>("books.pnl"), pnl);

  // A language change builds the card again in the new language.
  initI18nFromText(R"({"hi": {"Net profit": "शुद्ध लाभ"}})", nullptr);
  setLang(QStringLiteral("hi"));
  pnl = screen->findChild<QWidget*>("books.pnl");
  EXPECT_EQ(text(pnl, "net.label"), u("शुद्ध लाभ"));
  setLang(QStringLiteral("en"));
  // The table is emptied after English is set back, so later tests see English.
  initI18nFromText({}, nullptr);
  EXPECT_EQ(text(screen->findChild<QWidget*>("books.pnl"), "net.label"), u("Net profit"));
}

TEST_F(TabScreensTest, TextsFollowTheLanguage) {
  // Switching to Hindi retitles the chip and badge from the table; switching back to English
  // restores them on the open screen without reopening it.
  initI18nFromText(R"({"hi": {"In stock": "स्टॉक में", "Available": "उपलब्ध"}})", nullptr);
  setLang(QStringLiteral("hi"));
  open<VehiclesScreen>();
  EXPECT_EQ(screen->findChild<QAbstractButton*>("vehicles.chip.available")->text(), u("स्टॉक में"));
  EXPECT_EQ(text(card(0), "badge"), u("उपलब्ध"));
  setLang(QStringLiteral("en"));
  EXPECT_EQ(screen->findChild<QAbstractButton*>("vehicles.chip.available")->text(), u("In stock"));
  EXPECT_EQ(text(card(0), "badge"), u("Available"));
  // Clearing the table keeps the Hindi entries out of later tests.
  initI18nFromText({}, nullptr);
}

}  // namespace
}  // namespace motors
