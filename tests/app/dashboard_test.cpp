/*
 * Tests the dashboard screen on the seeded demo shop with the shop clock fixed to a day in
 * January, and after changes to the store. SetUp starts the app on memory preferences and builds
 * the screen from a ScreenContext; the screen follows store commits by itself, so tests change the
 * store and read the widgets straight away. Helpers find widgets by object name: the brand header,
 * the net figure, the pills, eight stat cards numbered 0 to 7, the profit rows and the attention
 * lines. Colours are checked against the current theme's palette: success for profit or zero,
 * danger for a loss or low parts.
 */
#include <QApplication>
#include <QBuffer>
#include <QLabel>
#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

#include "app/app_entry.h"
#include "app/screens/dashboard_screen.h"
#include "app/shell/motors_app.h"
#include "app/shell/screen_context.h"
#include "app/theme/glow_label.h"
#include "app/theme/hud_theme.h"
#include "app/widgets/decor.h"
#include "app/widgets/form_sheet.h"
#include "app/widgets/logo_avatar.h"
#include "app/widgets/stat_card.h"
#include "core/prefs/memory_preferences.h"
#include "core/store/motor_store.h"

namespace motors {
namespace {

// A 2×2 PNG, as a logo would be stored.
QString pngBase64() {
  // A real 2×2 PNG, base64-encoded, so a logo that decodes can be saved.
  QImage image(2, 2, QImage::Format_RGB32);
  image.fill(Qt::red);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return QString::fromLatin1(bytes.toBase64());
}

class DashboardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The demo shop is seeded relative to this day: every dated record falls in January.
    setShopClock([] { return LocalDateTime::fromParts(2025, 1, 31, 10, 0); });
    app = std::make_unique<MotorsApp>(std::make_shared<MemoryPreferences>());
    app->startNow();
    // The screen takes its app through the context, so the context is built before the screen.
    ctx = std::make_unique<ScreenContext>(ScreenContext{*app, {}});
    screen = std::make_unique<DashboardScreen>(*ctx);
    screen->resize(900, 1400);
    screen->show();
  }

  void TearDown() override {
    screen.reset();
    app.reset();
    // The clock is cleared so later tests see the real time.
    setShopClock({});
  }

  MotorStore& store() { return app->store(); }

  QLabel* label(const char* name) {
    auto* l = screen->findChild<QLabel*>(QString::fromLatin1(name));
    // A missing label fails here with its name, and callers get nullptr.
    EXPECT_NE(l, nullptr) << name;
    return l;
  }
  QString text(const char* name) {
    QLabel* l = label(name);
    return l ? l->text() : QString();
  }
  bool shown(const char* name) {
    QLabel* l = label(name);
    // False for a label that is missing as well as for one that is hidden.
    return l && !l->isHidden();
  }
  StatCard* stat(int i) { return screen->findChild<StatCard*>(QStringLiteral("dashboard.stat.%1").arg(i)); }
  // The value's colour comes from the glow label's style rather than a palette.
  QColor statValueColour(int i) { return stat(i)->findChild<GlowLabel*>()->style().color; }
  // The colour a label's text is drawn in, once its style is applied.
  QColor textColour(const char* name) {
    QLabel* l = label(name);
    // Polishing applies the stylesheet, so the palette read next holds the drawn colour.
    l->ensurePolished();
    return l->palette().color(QPalette::WindowText);
  }

  struct Line {
    QString text;
    QString icon;
  };
  std::vector<Line> attention() {
    std::vector<Line> lines;
    // Reads line0, line1 and so on up to the first missing index, so the lines must be numbered
    // from 0 without gaps.
    for (int i = 0;; ++i) {
      auto* l = screen->findChild<QLabel*>(QStringLiteral("dashboard.attention.line%1").arg(i));
      if (!l) break;
      lines.push_back({l->text(), l->property("icon").toString()});
    }
    return lines;
  }

  const HudPalette& pal() { return currentHudTheme().colors; }

  std::unique_ptr<MotorsApp> app;
  std::unique_ptr<ScreenContext> ctx;
  std::unique_ptr<DashboardScreen> screen;
};

TEST_F(DashboardTest, DemoShopShowsItsBrandAndTheMonthsFigures) {
  EXPECT_EQ(screen->findChild<ElidedLabel*>("dashboard.brandName")->fullText(), "Varlo Motors");
  EXPECT_EQ(text("dashboard.brandTagline"), "Trusted used cars & service");
  EXPECT_EQ(text("dashboard.brandContact"), QString::fromUtf8("+91 98xxxxxx00  ·  Pataudi Road, Haryana"));
  EXPECT_FALSE(screen->findChild<LogoAvatar*>("dashboard.brandLogo")->showsImage());

  // Sale 5,98,000 on a car costing 5,48,000; jobs 1 and 2 earn 2,230 + 610; expenses 93,200.
  EXPECT_EQ(screen->findChild<GlowLabel*>("dashboard.hero.net")->text(), QString::fromUtf8("-₹40,360"));
  // The pills write the same figures short: 50,000 as 50.0 K and 2,840 as 2.8 K.
  EXPECT_EQ(text("dashboard.pill.vehicles"), QString::fromUtf8("₹50.0 K"));
  EXPECT_EQ(text("dashboard.pill.service"), QString::fromUtf8("₹2.8 K"));
  EXPECT_EQ(text("dashboard.pill.expenses"), QString::fromUtf8("₹93.2 K"));

  struct Card {
    const char* label;
    const char* value;
    const char* sub;
    const char* icon;
  };
  const Card cards[] = {
      {"Vehicles in stock", "4", "1 on consignment", "car"},
      {"Stock value (owned)", "₹20.45 L", "", "inventory"},
      {"Sold this month", "1", "₹5.98 L", "price_tag"},
      {"Vehicle profit (mo)", "₹50.0 K", "", "trend_up"},
      {"Open service jobs", "2", "1 ready", "spanner"},
      {"Service profit (mo)", "₹2.8 K", "", "tools"},
      {"Parts stock value", "₹19.0 K", "1 low", "gear"},
      {"Appointments", "3", "pending", "calendar"},
  };
  for (int i = 0; i < 8; ++i) {
    SCOPED_TRACE(i);
    ASSERT_NE(stat(i), nullptr);
    EXPECT_EQ(stat(i)->label(), cards[i].label);
    EXPECT_EQ(stat(i)->value(), QString::fromUtf8(cards[i].value));
    EXPECT_EQ(stat(i)->sub(), QString::fromUtf8(cards[i].sub));
    EXPECT_EQ(stat(i)->property("icon").toString(), cards[i].icon);
  }
  // The vehicle profit card is green because its 50,000 is a gain.
  EXPECT_EQ(statValueColour(3), pal().success);
  EXPECT_EQ(stat(6)->panelStyle().border.rgb(), pal().danger.rgb());  // a part is low

  EXPECT_EQ(text("dashboard.profit.salesRevenue"), QString::fromUtf8("₹5,98,000"));
  EXPECT_EQ(text("dashboard.profit.vehicleProfit"), QString::fromUtf8("₹50,000"));
  EXPECT_EQ(text("dashboard.profit.serviceRevenue"), QString::fromUtf8("₹5,020"));
  EXPECT_EQ(text("dashboard.profit.serviceProfit"), QString::fromUtf8("₹2,840"));
  EXPECT_EQ(text("dashboard.profit.expenses"), QString::fromUtf8("-₹93,200"));
  EXPECT_EQ(text("dashboard.profit.net"), QString::fromUtf8("-₹40,360"));
  // The net row is red because −40,360 is a loss.
  EXPECT_EQ(textColour("dashboard.profit.net"), pal().danger);
  EXPECT_EQ(textColour("dashboard.profit.vehicleProfit"), pal().success);
  EXPECT_EQ(textColour("dashboard.profit.expenses"), pal().danger);
}

TEST_F(DashboardTest, AttentionLinesComeInFixedOrderWithTheirIcons) {
  const std::vector<Line> lines = attention();
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0].text, "1 job ready for delivery");
  EXPECT_EQ(lines[0].icon, "check_circle");
  EXPECT_EQ(lines[1].text, "1 part below reorder level");
  EXPECT_EQ(lines[1].icon, "warning");
  EXPECT_EQ(lines[2].text, "3 appointments to action");
  EXPECT_EQ(lines[2].icon, "calendar");
  EXPECT_EQ(lines[3].text, "1 consignment vehicle to sell or return");
  EXPECT_EQ(lines[3].icon, "undo");
}

TEST_F(DashboardTest, EmptiedStoreShowsZerosAndAllClearAtOnce) {
  // clearAll is not followed by any call to the screen; it must update from the commit alone.
  store().clearAll();  // the screen follows the commit without being told

  EXPECT_EQ(screen->findChild<ElidedLabel*>("dashboard.brandName")->fullText(), "Your shop name");
  EXPECT_FALSE(shown("dashboard.brandTagline"));
  EXPECT_FALSE(shown("dashboard.brandContact"));
  EXPECT_FALSE(screen->findChild<LogoAvatar*>("dashboard.brandLogo")->showsImage());
  EXPECT_EQ(screen->findChild<GlowLabel*>("dashboard.hero.net")->text(), QString::fromUtf8("₹0"));

  // In card order: count, owned stock value, sold count, vehicle profit, open jobs, service
  // profit, parts value, appointments.
  const char* values[] = {"0", "₹0", "0", "₹0", "0", "₹0", "₹0", "0"};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(stat(i)->value(), QString::fromUtf8(values[i])) << i;
  EXPECT_EQ(stat(0)->sub(), "0 on consignment");
  EXPECT_EQ(stat(4)->sub(), "0 ready");
  EXPECT_EQ(stat(6)->sub(), "all stocked");
  // With no part low the parts card keeps the accent border instead of danger.
  EXPECT_EQ(stat(6)->panelStyle().border.rgb(), pal().accent.rgb());
  EXPECT_EQ(statValueColour(3), pal().success);  // zero counts as no loss
  EXPECT_EQ(textColour("dashboard.profit.net"), pal().success);

  const std::vector<Line> lines = attention();
  ASSERT_EQ(lines.size(), 1u);
  // With nothing to act on a single all-clear line replaces the others.
  EXPECT_EQ(lines[0].text, QString::fromUtf8("All clear — nothing needs attention."));
  EXPECT_EQ(lines[0].icon, "thumb_up");
}

TEST_F(DashboardTest, HeaderShowsOnlyTheContactPartsThatAreSet) {
  struct Case {
    const char* phone;
    const char* address;
    const char* line;  // nullptr: no contact line
  };
  const Case cases[] = {
      {"+91 99xxxxxx01", "", "+91 99xxxxxx01"},
      {"", "Sohna Road", "Sohna Road"},
      {"+91 99xxxxxx01", "Sohna Road", "+91 99xxxxxx01  ·  Sohna Road"},
      {"", "", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.phone + std::string("|") + c.address);
    // The tagline is saved empty, so it stays hidden whatever the contact parts are.
    store().saveProfile("Shop", "", c.phone, c.address, "");
    EXPECT_EQ(shown("dashboard.brandContact"), c.line != nullptr);
    if (c.line) {
      // Phone and address are joined by two spaces, a middle dot and two spaces.
      EXPECT_EQ(text("dashboard.brandContact"), QString::fromUtf8(c.line));
    }
    EXPECT_FALSE(shown("dashboard.brandTagline"));
  }
}

TEST_F(DashboardTest, LogoShowsWhenItDecodesAndFallsBackToTheIconOtherwise) {
  auto* logo = screen->findChild<LogoAvatar*>("dashboard.brandLogo");
  // Only the logo is given here; a valid PNG shows as the image.
  store().saveProfile("Shop", std::nullopt, std::nullopt, std::nullopt, pngBase64().toStdString());
  EXPECT_TRUE(logo->showsImage());
  store().saveProfile("Shop", std::nullopt, std::nullopt, std::nullopt, "bm90IGFuIGltYWdl");  // "not an image"
  EXPECT_FALSE(logo->showsImage());
  // Text that is not base64 at all falls back to the icon too.
  store().saveProfile("Shop", std::nullopt, std::nullopt, std::nullopt, "%%%");
  EXPECT_FALSE(logo->showsImage());
}

TEST_F(DashboardTest, LossMakingSaleTurnsProfitCardAndNetRowRed) {
  store().clearAll();
  Vehicle car;
  car.acqCost = 300000;
  car.refurbCost = 20000;
  // Cost 3,00,000 + 20,000 = 3,20,000, sold for 3,10,000: a loss of 10,000.
  const Vehicle added = store().addVehicle(car);
  Sale sale;
  // Dated inside the fixed clock's January, so it counts as this month.
  sale.saleDate = LocalDateTime::fromParts(2025, 1, 20, 0, 0);
  sale.salePrice = 310000;
  ASSERT_TRUE(store().sellVehicle(added.id, sale, 0));

  // A loss turns the card's value and border red and is written −₹10.0 K.
  EXPECT_EQ(stat(3)->value(), QString::fromUtf8("-₹10.0 K"));
  EXPECT_EQ(statValueColour(3), pal().danger);
  EXPECT_EQ(stat(3)->panelStyle().border.rgb(), pal().danger.rgb());
  EXPECT_EQ(text("dashboard.profit.vehicleProfit"), QString::fromUtf8("-₹10,000"));
  EXPECT_EQ(text("dashboard.profit.net"), QString::fromUtf8("-₹10,000"));
  EXPECT_EQ(textColour("dashboard.profit.net"), pal().danger);
}

TEST_F(DashboardTest, ReservedConsignmentVehicleCountsInStockButNeedsNoAction) {
  store().clearAll();
  Vehicle bike;
  bike.acqMode = "consignment";
  bike.status = "reserved";
  Vehicle added = store().addVehicle(bike);

  EXPECT_EQ(stat(0)->value(), "1");
  EXPECT_EQ(stat(0)->sub(), "1 on consignment");
  // A reserved consignment vehicle is counted in stock but needs no action, so only the all-clear
  // line shows.
  ASSERT_EQ(attention().size(), 1u);
  EXPECT_EQ(attention()[0].icon, "thumb_up");

  added.status = "available";
  // Once it is available again it must be sold or returned, and the attention line appears.
  ASSERT_TRUE(store().saveVehicle(added));
  ASSERT_EQ(attention().size(), 1u);
  EXPECT_EQ(attention()[0].text, "1 consignment vehicle to sell or return");
}

TEST_F(DashboardTest, TappingTheHeaderOpensTheShopSettings) {
  auto* header = screen->findChild<QWidget*>("dashboard.brandHeader");
  ASSERT_NE(header, nullptr);
  ASSERT_EQ(screen->findChild<FormSheet*>(), nullptr);
  // Clicks the header's centre, so the click lands on the header itself.
  QTest::mouseClick(header, Qt::LeftButton, {}, QPoint(header->width() / 2, header->height() / 2));
  // A guarded pointer, because the sheet may be deleted once it closes.
  QPointer<FormSheet> sheet = screen->findChild<FormSheet*>();
  ASSERT_FALSE(sheet.isNull());
  EXPECT_EQ(sheet->findChild<QLabel*>("form-sheet-title")->text(), "Shop / branding");
  sheet->reject();
}

}  // namespace
}  // namespace motors
