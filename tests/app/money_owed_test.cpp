// Money owed, the UPI QR codes and the dealer's details in shop settings,
// driven through the real widgets and checked in the store, the chat link
// and the printed PDF (decoded by a QR reader that is not our own code).
#include <gtest/gtest.h>

#include <QCalendarWidget>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QUrlQuery>

#include <memory>

#include "app/papers/shop_papers.h"
#include "app/papers/upi_qr.h"
#include "app/platform/url_launcher.h"
#include "app/screens/care_screen.h"
#include "app/shell/home_shell.h"
#include "core/figures/owed.h"
#include "core/format/format.h"
#include "app/screens/dashboard_screen.h"
#include "app/screens/money_owed_screen.h"
#include "app/screens/payments_sheet.h"
#include "app/screens/shop_settings.h"
#include "app/widgets/date_pick_row.h"
#include "app/widgets/form_sheet.h"
#include "app/widgets/stat_card.h"
#include "core/figures/accounts.h"
#include "vehicles_tab_fixture.h"

namespace motors {
namespace {

// Extends the vehicles tab fixture by replacing the global URL opener with one that records each
// URL and reports success, so links can be checked without leaving the test; TearDown restores the
// previous opener before the base fixture ends.
class MoneyOwedTest : public VehiclesTabTest {
 protected:
  void SetUp() override {
    VehiclesTabTest::SetUp();
    savedOpener = urlOpener();
    urlOpener() = [this](const QUrl& url) {
      opened << url;
      return true;
    };
  }
  void TearDown() override {
    urlOpener() = savedOpener;
    VehiclesTabTest::TearDown();
  }

  // Sells the first vehicle in stock for 350,000 with 100,000 paid, to a buyer with a phone.
  int64_t sellWithBalance() {
    // Takes the first vehicle in store order that can be sold; returns 0 when none can.
    for (const Vehicle& v : store().vehicles())
      if (v.canBeSold()) {
        Sale s;
        s.buyerName = "Ravi & Sons";
        s.buyerContact = "98450 12345";
        // Forty days back, so the sale lies in the past.
        s.saleDate = LocalDateTime::now().addDays(-40);
        s.salePrice = 350000;
        const int64_t id = v.id;
        // A 350,000 price with 100,000 paid leaves 250,000 owed, the balance every test below
        // expects.
        EXPECT_TRUE(store().sellVehicle(id, s, 100000));
        return id;
      }
    return 0;
  }
  MoneyOwedScreen* openPage() {
    auto* page = new MoneyOwedScreen(*ctx);
    screen.reset(page);
    page->resize(1100, 800);
    page->show();
    pump();
    return page;
  }
  // Clicks the bill row of that sold vehicle; false when it is not listed.
  bool selectSale(MoneyOwedScreen* page, int64_t vehicleId) {
    // The owed items are in table row order, so an item's index is used as its row.
    for (size_t i = 0; i < page->owed().items.size(); ++i) {
      const OwedItem& it = page->owed().items[i];
      if (it.kind != OwedItem::Kind::Sale || it.id != vehicleId) continue;
      QTableView* view = page->bills();
      // Scrolls first so the row has a visible rectangle, then clicks the centre of its second
      // column.
      view->scrollTo(view->model()->index(static_cast<int>(i), 0));
      const QRect cell = view->visualRect(view->model()->index(static_cast<int>(i), 1));
      QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, cell.center());
      // True only when the page took the click as selecting that row.
      return page->selectedBill() == static_cast<int>(i);
    }
    return false;
  }

  UrlOpener savedOpener;
  QList<QUrl> opened;
};

// The reminder's chat path is the buyer's digits with 91 in front, e.g. 98450 12345 becomes
// /919845012345. The message names the buyer, the 2,50,000 balance, the sale and the shop. It
// carries a UPI link whose own query survives the chat link's escaping.
TEST_F(MoneyOwedTest, RemindOpensTheChatWithTheAmountTheBillAndAnEscapedUpiLink) {
  store().saveProfile("Sai & Sons Motors");
  ASSERT_TRUE(store().saveDealerProfile("saimotors@okhdfc", "", std::nullopt));
  const int64_t car = sellWithBalance();
  ASSERT_NE(car, 0);
  MoneyOwedScreen* page = openPage();
  auto* remind = page->findChild<QPushButton*>("moneyOwed.remind");
  EXPECT_FALSE(remind->isEnabled());  // nothing chosen yet
  ASSERT_TRUE(selectSale(page, car));
  ASSERT_TRUE(remind->isEnabled());
  QTest::mouseClick(remind, Qt::LeftButton);
  ASSERT_EQ(opened.size(), 1);
  const QUrl chat = opened[0];
  EXPECT_EQ(chat.host(), QStringLiteral("wa.me"));
  EXPECT_EQ(chat.path(), QStringLiteral("/919845012345"));
  // FullyDecoded undoes the chat link's escaping, so each & in the names reads back as itself.
  const QString text = QUrlQuery(chat).queryItemValue(QStringLiteral("text"), QUrl::FullyDecoded);
  const int64_t saleId = store().saleForVehicle(car)->id;
  EXPECT_TRUE(text.startsWith(QStringLiteral("Hello Ravi & Sons, ₹2,50,000 is due on Sale %1 at Sai & Sons Motors.").arg(saleId)))
      << text.toStdString();
  // The payment link survives the chat link whole, each part escaped.
  const int at = text.indexOf(QStringLiteral("upi://pay?"));
  ASSERT_GE(at, 0) << text.toStdString();
  // Cuts the UPI link out of the message: from its start to the first space after it.
  const QUrl upi(text.mid(at).section(QLatin1Char(' '), 0, 0));
  const QUrlQuery q(upi);
  EXPECT_EQ(q.queryItemValue("pa", QUrl::FullyDecoded), QStringLiteral("saimotors@okhdfc"));
  EXPECT_EQ(q.queryItemValue("pn", QUrl::FullyDecoded), QStringLiteral("Sai & Sons Motors"));
  EXPECT_EQ(q.queryItemValue("am", QUrl::FullyDecoded), QStringLiteral("250000.00"));
  EXPECT_EQ(q.queryItemValue("tn", QUrl::FullyDecoded), QStringLiteral("Sale %1").arg(saleId));
  // Five parameters: pa, pn, am and tn checked here, plus the cu seen in the printed links below.
  EXPECT_EQ(q.queryItems().size(), 5);
}

// Taking the balance through the page's pay button must drop the sale from the list, lower the
// total by 250,000 and change the dashboard tile built before the payment.
TEST_F(MoneyOwedTest, APaymentTakenFromThePageUpdatesTheListAndTheDashboard) {
  const int64_t car = sellWithBalance();
  auto dashboard = std::unique_ptr<QWidget>(createDashboardScreen(*ctx));
  auto* tile = dashboard->findChild<StatCard*>("dashboard.moneyOwed");
  ASSERT_NE(tile, nullptr);
  const QString before = tile->value();
  MoneyOwedScreen* page = openPage();
  const double owedBefore = page->owed().total;
  ASSERT_TRUE(selectSale(page, car));
  QTest::mouseClick(page->findChild<QPushButton*>("moneyOwed.pay"), Qt::LeftButton);
  FormSheet* form = sheet("payment");
  ASSERT_NE(form, nullptr);
  // The amount field starts at the full balance, grouped.
  EXPECT_EQ(edit(form, "payment.amount")->text(), QStringLiteral("2,50,000"));
  QTest::mouseClick(form->saveButton(), Qt::LeftButton);
  pump();
  EXPECT_FALSE(saleAccount(store(), car).showsBalance);
  EXPECT_EQ(page->owed().total, owedBefore - 250000);
  for (const OwedItem& it : page->owed().items) EXPECT_FALSE(it.kind == OwedItem::Kind::Sale && it.id == car);
  EXPECT_NE(tile->value(), before);
}

// The QR label must appear once a UPI ID is saved while the sheet is already open, so the sheet
// follows store changes.
TEST_F(MoneyOwedTest, ThePaymentSheetShowsTheQrForTheBalanceOnlyWhenTheShopTakesUpi) {
  if (!qrCodesAvailable()) GTEST_SKIP() << "built without QR codes";
  const int64_t car = sellWithBalance();
  openVehicles();
  FormSheet* s = showPayments(*ctx, screen.get(), car);
  pump();
  EXPECT_EQ(s->findChild<QLabel*>("payments.upiQr"), nullptr);  // no UPI ID yet
  ASSERT_TRUE(store().saveDealerProfile("saimotors@okhdfc", "", std::nullopt));
  pump();
  auto* qr = s->findChild<QLabel*>("payments.upiQr");
  ASSERT_NE(qr, nullptr);
  EXPECT_FALSE(qr->pixmap().isNull());
  EXPECT_EQ(qr->accessibleName(), QStringLiteral("Scan to pay ₹2,50,000"));
  // The amount in the link carries two decimals.
  EXPECT_TRUE(qr->property("upiLink").toString().contains(QStringLiteral("&am=250000.00&")));
}

// The QR code printed on a sale receipt and a job bill, read back from the PDF
// page by zbarimg, on A4 and on the receipt roll.
TEST_F(MoneyOwedTest, ThePrintedQrCodesDecodeToThePayeeAndTheBalance) {
  // Skips rather than fails when QR support or either external tool is missing.
  if (!qrCodesAvailable()) GTEST_SKIP() << "built without QR codes";
  const QString pdftoppm = QStandardPaths::findExecutable(QStringLiteral("pdftoppm"));
  const QString zbarimg = QStandardPaths::findExecutable(QStringLiteral("zbarimg"));
  if (pdftoppm.isEmpty() || zbarimg.isEmpty()) GTEST_SKIP() << "pdftoppm or zbarimg (zbar-tools) is not installed";
  store().saveProfile("Sai Motors");
  ASSERT_TRUE(store().saveDealerProfile("saimotors@okhdfc", "", std::nullopt));
  const int64_t car = sellWithBalance();
  const int64_t saleId = store().saleForVehicle(car)->id;
  Job j;
  j.customerName = "Asha";
  j.status = "ready";
  j.labourCharge = 1850.5;
  const Job job = store().addJob(j);
  QTemporaryDir dir;
  // Writes the paper as PDF, renders each page to PNG at 150 dpi, scans each with zbarimg in raw
  // quiet mode and collects non-empty results; page files are removed so the next call sees only
  // its own.
  auto decoded = [&](PaperKind kind, int64_t id, PaperWidth width) {
    const QString pdf = dir.filePath(QStringLiteral("paper.pdf"));
    QString error;
    EXPECT_TRUE(writePaperPdf(store(), kind, id, width, pdf, &error)) << error.toStdString();
    QProcess render;
    render.start(pdftoppm, {QStringLiteral("-r"), QStringLiteral("150"), QStringLiteral("-png"), pdf,
                            dir.filePath(QStringLiteral("page"))});
    // Waits up to a minute per tool run.
    render.waitForFinished(60000);
    QStringList found;
    for (const QString& page : QDir(dir.path()).entryList({QStringLiteral("page*.png")}, QDir::Files, QDir::Name)) {
      QProcess scan;
      scan.start(zbarimg, {QStringLiteral("--raw"), QStringLiteral("-q"), dir.filePath(page)});
      scan.waitForFinished(60000);
      const QString out = QString::fromUtf8(scan.readAllStandardOutput()).trimmed();
      if (!out.isEmpty()) found << out;
      QFile::remove(dir.filePath(page));
    }
    return found;
  };
  // Expected payload: @ and spaces percent-escaped, amount with two decimals, currency INR, and
  // the sale number or the job number as note.
  const QString sale = QStringLiteral("upi://pay?pa=saimotors%40okhdfc&pn=Sai%20Motors&am=250000.00&cu=INR&tn=Sale%20") +
                       QString::number(saleId);
  const QString bill = QStringLiteral("upi://pay?pa=saimotors%40okhdfc&pn=Sai%20Motors&am=1850.50&cu=INR&tn=") +
                       QString::fromStdString(*job.jobNo);
  for (PaperWidth width : {PaperWidth::A4, PaperWidth::Roll80mm}) {
    EXPECT_EQ(decoded(PaperKind::SaleReceipt, saleId, width), QStringList{sale});
    EXPECT_EQ(decoded(PaperKind::JobBill, job.id, width), QStringList{bill});
  }

  // Paid up: no code and no "Scan to pay" is printed.
  Payment rest;
  rest.vehicleId = car;
  rest.amount = 250000;
  store().addPayment(rest);
  std::optional<QString> html = paperHtml(store(), PaperKind::SaleReceipt, saleId, PaperWidth::A4, nullptr);
  ASSERT_TRUE(html);
  EXPECT_FALSE(html->contains(QStringLiteral("paper://upi-qr")));
  EXPECT_FALSE(html->contains(QStringLiteral("Scan to pay")));
  // Without a UPI ID neither.
  ASSERT_TRUE(store().saveDealerProfile("", "", std::nullopt));
  html = paperHtml(store(), PaperKind::JobBill, job.id, PaperWidth::A4, nullptr);
  ASSERT_TRUE(html);
  EXPECT_FALSE(html->contains(QStringLiteral("paper://upi-qr")));
}

// A UPI ID with a space and query characters is refused with an error, and nothing of the profile
// is saved, not even the valid name and certificate; a second save with a padded valid ID stores
// it trimmed along with the other fields.
TEST_F(MoneyOwedTest, ShopSettingsRefuseAMalformedUpiIdAndKeepTheWholeProfile) {
  store().saveProfile("Sai Motors");
  openVehicles();
  showShopSettings(screen.get(), store());
  FormSheet* s = nullptr;
  // Takes the last visible sheet among the window's form sheets as the settings sheet.
  for (FormSheet* f : screen->window()->findChildren<FormSheet*>())
    if (f->isVisible()) s = f;
  ASSERT_NE(s, nullptr);
  auto* upi = s->findChild<QLineEdit*>("shopSettings.upi");
  auto* cert = s->findChild<QLineEdit*>("shopSettings.authCert");
  auto* name = s->findChild<QLineEdit*>("shopSettings.name");
  ASSERT_TRUE(upi && cert && name);
  EXPECT_FALSE(upi->accessibleName().isEmpty());
  name->selectAll();
  QTest::keyClicks(name, QStringLiteral("Renamed"));
  QTest::keyClicks(upi, QStringLiteral("sai motors@ybl&am=1"));
  QTest::keyClicks(cert, QStringLiteral("TC/KA/118"));
  QTest::mouseClick(s->saveButton(), Qt::LeftButton);
  pump();
  auto* error = s->findChild<QLabel*>("shopSettings.dealerError");
  ASSERT_NE(error, nullptr);
  EXPECT_TRUE(error->isVisible());
  EXPECT_EQ(error->text(), QStringLiteral("Enter the UPI ID as name@bank, or leave it blank."));
  EXPECT_EQ(store().shopName(), "Sai Motors");
  EXPECT_EQ(store().shopUpiId(), "");
  EXPECT_EQ(store().authCertNo(), "");

  upi->selectAll();
  QTest::keyClicks(upi, QStringLiteral(" saimotors@okhdfc "));
  auto* till = s->findChild<DatePickRow*>("shopSettings.authValidTill");
  ASSERT_NE(till, nullptr);
  auto* picker = static_cast<DatePickerDialog*>(till->openPicker());
  picker->calendar()->setSelectedDate(QDate(2026, 3, 31));
  picker->accept();
  pump();
  QTest::mouseClick(s->saveButton(), Qt::LeftButton);
  pump();
  EXPECT_EQ(store().shopName(), "Renamed");
  EXPECT_EQ(store().shopUpiId(), "saimotors@okhdfc");
  EXPECT_EQ(store().authCertNo(), "TC/KA/118");
  EXPECT_EQ(store().authValidTill(), LocalDateTime::fromParts(2026, 3, 31));
}

// Warning lines by days left: none at 61, a count from 60 down, "today" at 0 and "has lapsed" past
// it; the profile is saved again for each case and the dashboard follows.
TEST_F(MoneyOwedTest, TheDashboardWarnsAsTheAuthorisationNearsItsEnd) {
  auto dashboard = std::unique_ptr<QWidget>(createDashboardScreen(*ctx));
  auto attention = [&] {
    QStringList lines;
    for (QLabel* l : dashboard->findChildren<QLabel*>())
      if (l->objectName().startsWith(QStringLiteral("dashboard.attention.line"))) lines << l->text();
    return lines.join(QLatin1Char('\n'));
  };
  const LocalDateTime today = LocalDateTime::now();
  const struct {
    int64_t daysLeft;
    const char* expected;  // null: no line
  } cases[] = {
      {61, nullptr},
      {60, "The dealer's authorisation certificate lapses in 60 days — renew it."},
      {7, "The dealer's authorisation certificate lapses in 7 days — renew it."},
      {0, "The dealer's authorisation certificate lapses today — renew it."},
      {-3, "The dealer's authorisation certificate has lapsed — renew it."},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(store().saveDealerProfile("", "TC-1", today.addDays(c.daysLeft)));
    pump();
    if (c.expected) {
      EXPECT_TRUE(attention().contains(QString::fromUtf8(c.expected))) << c.daysLeft << attention().toStdString();
    } else {
      EXPECT_FALSE(attention().contains(QStringLiteral("authorisation"))) << c.daysLeft;
    }
  }
}

// The tile shows the short form of the store's owed total, and a click pushes the money owed page
// one level deep on the shell.
TEST_F(MoneyOwedTest, TheDashboardTileOpensTheMoneyOwedPage) {
  sellWithBalance();
  HomeShell shell(*app);
  shell.resize(1280, 720);
  shell.show();
  pump();
  auto* tile = shell.findChild<StatCard*>("dashboard.moneyOwed");
  ASSERT_NE(tile, nullptr);
  EXPECT_EQ(tile->value(), QString::fromStdString(moneyShort(owedTotal(store()).total)));
  EXPECT_FALSE(tile->accessibleName().isEmpty());
  QTest::mouseClick(tile, Qt::LeftButton);
  pump();
  EXPECT_EQ(shell.pageDepth(), 1);
  auto* page = shell.findChild<MoneyOwedScreen*>();
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->owed().total, owedTotal(store()).total);
}

// The care screen lists the reminder at 30 days left and drops it once the date moves to 90 days.
TEST_F(MoneyOwedTest, TheCareListShowsTheAuthorisationReminder) {
  ASSERT_TRUE(store().saveDealerProfile("", "TC-1", LocalDateTime::now().addDays(30)));
  auto* page = createCareScreen(*ctx);
  screen.reset(page);
  page->resize(900, 900);
  page->show();
  pump();
  QStringList texts;
  for (QLabel* l : page->findChildren<QLabel*>()) texts << l->text();
  EXPECT_TRUE(texts.contains(QStringLiteral("The dealer's authorisation certificate lapses in 30 days — renew it.")))
      << texts.join(QLatin1Char('|')).toStdString();
  ASSERT_TRUE(store().saveDealerProfile("", "TC-1", LocalDateTime::now().addDays(90)));
  pump();
  texts.clear();
  for (QLabel* l : page->findChildren<QLabel*>()) texts << l->text();
  EXPECT_FALSE(texts.join(QLatin1Char('|')).contains(QStringLiteral("authorisation")));
}

}  // namespace
}  // namespace motors
