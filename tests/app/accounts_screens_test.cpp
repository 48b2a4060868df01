// One sale's balance as every place shows it: the payments sheet, the vehicle
// card, both share messages and the receipt PDF must agree, including for an
// overpayment and for payments made in paise; and overpaying is asked about.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <memory>
#include <vector>

#include "app/i18n/i18n.h"
#include "app/papers/paper_share.h"
#include "app/papers/shop_papers.h"
#include "app/platform/dialogs.h"
#include "app/screens/payments_sheet.h"
#include "app/screens/vehicles_screen.h"
#include "app/shell/motors_app.h"
#include "app/shell/screen_context.h"
#include "app/widgets/form_sheet.h"
#include "app/widgets/money_field.h"
#include "core/prefs/memory_preferences.h"
#include "core/store/motor_store.h"
#include "vehicles_tab_fixture.h"

namespace motors {
namespace {

// Builds expected texts from UTF-8 literals so the rupee sign and the dash in messages compare as
// the characters the screens write.
QString u(const char* utf8) { return QString::fromUtf8(utf8); }

// Adds sale-building, label-reading and receipt-reading helpers to VehiclesTabTest, with the
// language fixed so every expected string is English.
class AccountsScreensTest : public VehiclesTabTest {
 protected:
  void SetUp() override {
    VehiclesTabTest::SetUp();
    // The language system must be set up on its own preferences and set to English before the
    // screen opens, or labels such as "Balance: " would be built in another language.
    initI18n(&langPrefs);
    setLang(QStringLiteral("en"));
    openVehicles();
    // The tests read cards of vehicles after they are sold, so the list is switched to the "all"
    // chip first.
    QTest::mouseClick(screen->findChild<QWidget*>("vehicles.chip.all"), Qt::LeftButton);
  }

  // A bought car sold for price, the first payment taken with the sale.
  int64_t sold(double price, const std::vector<double>& payments) {
    // The vehicle cost is only a filler; what matters is the sale price and how the payments are
    // split. The first payment goes in with the sale and the rest are added one by one, so {800,
    // 100} sells with 800 and then adds a 100 payment whose id lands in lastPaymentId.
    Vehicle v;
    v.make = "Tata";
    v.model = "Nexon";
    v.acqCost = 500;
    const int64_t id = store().addVehicle(v).id;
    Sale sale;
    sale.buyerName = "Meera Joshi";
    sale.buyerContact = "9812345678";
    sale.salePrice = price;
    sale.saleDate = LocalDateTime::now();
    // An empty list still sells, with 0 taken at the sale, which is the "nothing paid yet" case.
    auto recorded = store().sellVehicle(id, sale, payments.empty() ? 0 : payments.front());
    // EXPECT rather than ASSERT because the helper must return the id.
    EXPECT_TRUE(recorded);
    // Starts at 1 because payment 0 was already taken by sellVehicle.
    for (size_t i = 1; i < payments.size(); ++i) {
      Payment p;
      p.vehicleId = id;
      p.amount = payments[i];
      p.onDate = LocalDateTime::now();
      lastPaymentId = store().addPayment(p).id;
    }
    // Lets the screens follow the new records before the test reads the cards.
    pump();
    return id;
  }

  using VehiclesTabTest::press;
  // The using-declaration keeps the base overloads of press visible; declaring press here without
  // it would hide them.
  static void press(FormSheet* sheet) { press(sheet, Qt::Key_Return); }
  static QString label(QWidget* in, const char* name) {
    auto* l = in->findChild<QLabel*>(QLatin1String(name));
    return l ? l->text() : QStringLiteral("<none>");
  }

  // The receipt of the vehicle's sale as pdftotext reads it, spaces collapsed.
  QString receiptText(int64_t saleId) {
    // One PDF file per sale id, so each case reads its own receipt.
    const QString path = dir.filePath(QStringLiteral("receipt-%1.pdf").arg(saleId));
    QString error;
    EXPECT_TRUE(writePaperPdf(store(), PaperKind::SaleReceipt, saleId, PaperWidth::A4, path, &error))
        << error.toStdString();
    QProcess p;
    // With -layout and "-" as the output, the text arrives on standard output in printed order.
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
    EXPECT_TRUE(p.waitForFinished(30000));
    // Collapsing runs of spaces and tabs lets "Balance ₹500" match however wide the layout pads
    // its columns, while newlines stay so a figure can be anchored at line end.
    return QString::fromUtf8(p.readAllStandardOutput()).replace(QRegularExpression(QStringLiteral("[ \\t]+")),
                                                                 QStringLiteral(" "));
  }

  MemoryPreferences langPrefs;
  QTemporaryDir dir;
  // Id of the last payment added after the sale; stays 0 when everything was paid with the sale,
  // and then no payment message is checked.
  int64_t lastPaymentId = 0;
};

TEST_F(AccountsScreensTest, EverySheetCardPaperAndMessageShowsTheOneBalance) {
  // pdftotext is needed to read the receipt back, so without it the whole test is skipped.
  if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty()) GTEST_SKIP() << "pdftotext missing";
  struct Case {
    const char* name;
    double price;
    std::vector<double> payments;
    const char* balance;      // as money() writes it
    const char* cardBalance;  // as the card writes it; "<none>" when not shown
    const char* overpaid;     // nullptr when there is none
    const char* cardOverpaid;
  };
  // Worked sums: 800 paid as 800 + 100 leaves ₹0 and ₹100 over; 42834.31 + 5088.11 + 43178.29 is
  // exactly 91100.71, so no stray paise may show as balance or overpaid; 800 − 300.5 = 499.5 must
  // read ₹500; a fully paid sale shows no balance on its card.
  const Case cases[] = {
      {"overpaid by 100", 800, {800, 100}, "₹0", "<none>", "₹100", "₹100"},
      {"paid in paise", 91100.71, {42834.31, 5088.11, 43178.29}, "₹0", "<none>", nullptr, "<none>"},
      {"part paid", 800, {300, 0.5}, "₹500", "₹500", nullptr, "<none>"},
      {"nothing paid yet", 800, {}, "₹800", "₹800", nullptr, "<none>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Reset per case because sold() only sets it when there is a later payment, and an earlier
    // case's id would otherwise be checked against this sale.
    lastPaymentId = 0;
    const int64_t id = sold(c.price, c.payments);
    const Sale* sale = store().saleForVehicle(id);
    ASSERT_NE(sale, nullptr);
    const QString balance = u(c.balance);

    // The vehicle card.
    EXPECT_EQ(figure(id, "balance"), u(c.cardBalance));
    EXPECT_EQ(figure(id, "overpaid"), u(c.cardOverpaid));

    // The payments sheet.
    pick(id, "payments");
    FormSheet* payments = sheet("payments");
    ASSERT_NE(payments, nullptr);
    EXPECT_EQ(label(payments, "payments.balance"), u("Balance: ") + balance);
    EXPECT_EQ(label(payments, "payments.overpaid"),
              c.overpaid ? u("Overpaid: ") + u(c.overpaid) : QStringLiteral("<none>"));
    // The sheet is closed and the events pumped so the next case opens a fresh payments sheet.
    payments->reject();
    pump();

    // Both share messages.
    const auto saleMessage = shareTargetForSale(*app, sale->id);
    ASSERT_TRUE(saleMessage);
    // The trailing full stop anchors the figure, so "₹50" cannot pass by matching inside "₹500".
    EXPECT_TRUE(saleMessage->message.contains(u("balance ") + balance + u("."))) << saleMessage->message.toStdString();
    // The word must appear exactly when the case has an overpayment, not merely when one is
    // expected.
    EXPECT_EQ(saleMessage->message.contains(u("Overpaid")), c.overpaid != nullptr) << saleMessage->message.toStdString();
    if (c.overpaid) {
      EXPECT_TRUE(saleMessage->message.contains(u("Overpaid ") + u(c.overpaid)));
    }
    if (lastPaymentId) {
      const auto paymentMessage = shareTargetForPayment(*app, lastPaymentId);
      ASSERT_TRUE(paymentMessage);
      EXPECT_TRUE(paymentMessage->message.contains(u("Balance now ") + balance + u("."))) << paymentMessage->message.toStdString();
    }

    // The receipt handed to the buyer.
    const QString receipt = receiptText(sale->id);
    // The newline anchors the balance at the end of its line, as the full stop does in the
    // messages.
    EXPECT_TRUE(receipt.contains(u("Balance ") + balance + u("\n"))) << receipt.toStdString();
    // An overpayment is written as "Overpaid", never as a negative balance.
    EXPECT_FALSE(receipt.contains(u("-₹"))) << receipt.toStdString();
    EXPECT_EQ(receipt.contains(u("Overpaid")), c.overpaid != nullptr) << receipt.toStdString();
    if (c.overpaid) {
      EXPECT_TRUE(receipt.contains(u("Overpaid ") + u(c.overpaid))) << receipt.toStdString();
    }
  }
}

// 12,00,000 paid against an asking price of 10,45,000 is 1,55,000 too much, which the card writes
// as ₹1.55 L.
TEST_F(AccountsScreensTest, PaidNowAboveThePriceIsAskedAboutAndThenShownAsOverpaid) {
  Vehicle v;
  v.make = "Hyundai";
  v.model = "Creta";
  v.askPrice = 1045000;
  const int64_t id = store().addVehicle(v).id;
  pump();

  // Returns the sale form even when the question keeps it open; inside a value-returning lambda
  // ASSERT cannot be used, so a missing form returns nullptr and the caller asserts.
  auto sell = [&] {
    pick(id, "sell");
    FormSheet* form = sheet("sale");
    EXPECT_NE(form, nullptr);
    if (!form) return form;
    type(form, "sale.paidNow", "12,00,000");
    press(form);
    return form;
  };

  // Keep editing: nothing is sold, the form stays with what was typed.
  answer = false;
  FormSheet* form = sell();
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(asked, QStringList{u("Paid is more than the price — save anyway?")});
  EXPECT_EQ(sheet("sale"), form);
  EXPECT_EQ(store().saleForVehicle(id), nullptr);
  EXPECT_EQ(store().paidFor(id), 0);

  // Save anyway: sold, and the excess shows as what the shop owes back.
  answer = true;
  asked.clear();
  // Pressing the same form again reuses the amount still typed in it, and the question is asked a
  // second time.
  press(form);
  EXPECT_EQ(asked.size(), 1);
  EXPECT_EQ(sheet("sale"), nullptr);
  ASSERT_NE(store().saleForVehicle(id), nullptr);
  EXPECT_EQ(store().paidFor(id), 1200000);
  EXPECT_EQ(figure(id, "balance"), u("<none>"));
  EXPECT_EQ(figure(id, "overpaid"), u("₹1.55 L"));

  // Paid exactly the price, or less: no question.
  asked.clear();
  // A copy of the first vehicle, so the price and the amount typed differ only in that they are
  // equal.
  Vehicle other = v;
  const int64_t second = store().addVehicle(other).id;
  pump();
  pick(second, "sell");
  FormSheet* exact = sheet("sale");
  ASSERT_NE(exact, nullptr);
  type(exact, "sale.paidNow", "10,45,000");
  press(exact);
  EXPECT_TRUE(asked.isEmpty());
  EXPECT_EQ(sheet("sale"), nullptr);
}

// The sale of 800 with 300 paid leaves 500, which the new payment form must offer as its amount;
// 600 is then 100 above it.
TEST_F(AccountsScreensTest, APaymentAboveTheBalanceIsAskedAboutOnThePaymentsSheet) {
  const int64_t id = sold(800, {300});
  pick(id, "payments");
  FormSheet* payments = sheet("payments");
  ASSERT_NE(payments, nullptr);

  auto pay = [&](const char* amount) {
    // The payments sheet's save button opens the form for a new payment.
    QTest::mouseClick(payments->saveButton(), Qt::LeftButton);
    FormSheet* form = sheet("payment");
    EXPECT_NE(form, nullptr);
    if (!form) return form;
    EXPECT_EQ(form->findChild<MoneyField*>("payment.amount")->lineEdit()->text(), u("500"));
    type(form, "payment.amount", amount);
    press(form);
    return form;
  };

  answer = false;
  FormSheet* form = pay("600");
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(asked, QStringList{u("Paid is more than the balance — save anyway?")});
  EXPECT_EQ(sheet("payment"), form) << "kept open to change the amount";
  // Declining leaves only the 300 taken with the sale.
  EXPECT_EQ(store().paidFor(id), 300);

  answer = true;
  press(form);
  EXPECT_EQ(sheet("payment"), nullptr);
  EXPECT_EQ(store().paidFor(id), 900);
  EXPECT_EQ(label(payments, "payments.balance"), u("Balance: ₹0"));
  EXPECT_EQ(label(payments, "payments.overpaid"), u("Overpaid: ₹100"));

  // The balance exactly: no question.
  const int64_t other = sold(800, {300});
  payments->reject();
  pump();
  pick(other, "payments");
  payments = sheet("payments");
  ASSERT_NE(payments, nullptr);
  asked.clear();
  ASSERT_NE(pay("500"), nullptr);
  EXPECT_TRUE(asked.isEmpty());
  EXPECT_EQ(store().paidFor(other), 800);
  EXPECT_EQ(label(payments, "payments.balance"), u("Balance: ₹0"));
  // Paying the balance exactly leaves no overpaid label at all.
  EXPECT_EQ(label(payments, "payments.overpaid"), u("<none>"));
}

}  // namespace
}  // namespace motors
