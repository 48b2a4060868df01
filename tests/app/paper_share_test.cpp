/*
 * Tests sharing a job bill or a sale receipt from the app. Each test runs with HOME pointed at a
 * temporary folder and with the URL launcher swapped for a recorder, so no real folder or browser
 * is opened. A target is built for a job or payment with shareTargetForJob or
 * shareTargetForPayment. sharePaper then saves the paper and hands URLs to the launcher. The tests
 * check the saved file, the recorded URLs, the chat text carried in a wa.me link, and what the
 * message bar says on the shown screen.
 */
#include "app/papers/paper_share.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QUrlQuery>
#include <QWidget>

#include <gtest/gtest.h>

#include "app/i18n/i18n.h"
#include "app/platform/url_launcher.h"
#include "app/shell/motors_app.h"
#include "app/widgets/message_bar.h"
#include "core/format/format.h"
#include "core/prefs/memory_preferences.h"
#include "core/store/motor_store.h"

namespace motors {
namespace {

// The demo shop, with the user's home in a temporary folder and the URL
// launcher recording what would have been opened.
class PaperShareTest : public ::testing::Test {
 protected:
  // HOME is moved before the app starts so that sharedPapersFolder resolves under the temporary
  // folder, where the test can check the saved file.
  void SetUp() override {
    ASSERT_TRUE(home.isValid());
    savedHome = qgetenv("HOME");
    qputenv("HOME", home.path().toUtf8());
    // The previous opener is kept so TearDown can put it back; every URL handed over during the
    // test lands in opened and counts as opened successfully.
    savedOpener = urlOpener();
    urlOpener() = [this](const QUrl& url) {
      opened.append(url);
      return true;
    };
    // Language, preferences and the app are set up before any paper is built, because the share
    // texts and the hint checked later come from them.
    initI18n(&langPrefs);
    prefs = std::make_shared<MemoryPreferences>();
    app = std::make_unique<MotorsApp>(prefs);
    app->startNow();
    // The screen is shown so that sharePaper and MessageBar::current have a visible parent widget
    // to work with.
    screen.resize(800, 600);
    screen.show();
  }
  // Restores the launcher and HOME in reverse of SetUp so later tests see the real environment.
  void TearDown() override {
    urlOpener() = savedOpener;
    qputenv("HOME", savedHome);
  }
  // Returns the decoded text parameter of the first recorded wa.me link, or an empty string when
  // no chat link was opened.
  QString chatText() const {
    for (const QUrl& url : opened)
      if (url.host() == QLatin1String("wa.me")) return QUrlQuery(url).queryItemValue(QStringLiteral("text"), QUrl::FullyDecoded);
    return {};
  }

  QTemporaryDir home;
  QByteArray savedHome;
  UrlOpener savedOpener;
  QList<QUrl> opened;
  MemoryPreferences langPrefs;
  std::shared_ptr<MemoryPreferences> prefs;
  std::unique_ptr<MotorsApp> app;
  QWidget screen;
};

TEST_F(PaperShareTest, AJobBillIsSavedShownAndSentWithItsSummary) {
  Job draft;
  draft.customerName = "Ishaan Gill";
  draft.contact = "98123 45678";
  draft.labourCharge = 1200;
  // addJob returns the stored job, which is expected to carry an assigned job number.
  const Job job = app->store().addJob(draft);
  ASSERT_TRUE(job.jobNo);
  auto target = shareTargetForJob(*app, job.id);
  ASSERT_TRUE(target);
  ASSERT_TRUE(sharePaper(&screen, *app, *target));
  // The expected path is rebuilt from the same folder and file-name helpers the share code uses.
  const QString pdf = sharedPapersFolder() + QStringLiteral("/") + paperFileName(app->store(), PaperKind::JobBill, job.id);
#ifndef _WIN32  // Windows' Documents folder is not moved by HOME
  EXPECT_TRUE(pdf.startsWith(home.path()));
#endif
  EXPECT_TRUE(QFile::exists(pdf));
  ASSERT_GE(opened.size(), 2);
  // The saved folder is opened first; the chat link is expected last.
  EXPECT_EQ(opened[0], QUrl::fromLocalFile(sharedPapersFolder()));
  const QString text = chatText();
  EXPECT_TRUE(text.contains(QString::fromStdString(*job.jobNo))) << text.toStdString();
  EXPECT_TRUE(text.contains(QString::fromStdString(app->store().shopName()))) << text.toStdString();
  // With no payment recorded, the balance is the whole labour charge of 1200, written with the
  // rupee sign and a thousands comma.
  EXPECT_TRUE(text.contains(QStringLiteral("balance ₹1,200"))) << text.toStdString();
  // The contact "98123 45678" loses its space and gains the 91 country prefix, giving 919812345678
  // in the link.
  EXPECT_TRUE(opened.last().toString().startsWith(QStringLiteral("https://wa.me/919812345678")));
  EXPECT_TRUE(MessageBar::current(&screen)->text().contains(QStringLiteral("Vehicles papers")));
}

TEST_F(PaperShareTest, WithoutAPhoneNumberThePaperIsSavedAndTheUserIsTold) {
  Job job;
  job.customerName = "Walk-in";
  const int64_t id = app->store().addJob(job).id;
  auto target = shareTargetForJob(*app, id);
  ASSERT_TRUE(target);
  // Sharing still succeeds without a phone number; only the chat link is skipped.
  ASSERT_TRUE(sharePaper(&screen, *app, *target));
  EXPECT_TRUE(chatText().isEmpty());
  // Only the first ten characters of the translated hint are compared, so the rest of the message
  // may vary.
  EXPECT_TRUE(MessageBar::current(&screen)->text().contains(t("Add the customer's phone number").left(10)));
}

TEST_F(PaperShareTest, APaymentIsSharedWithItsSaleReceipt) {
  Vehicle car;
  car.make = "Maruti";
  car.model = "Swift";
  const int64_t carId = app->store().addVehicle(car).id;
  Sale sale;
  sale.buyerName = "Ram Kumar";
  sale.buyerContact = "9812345678";
  sale.salePrice = 450000;
  // Selling with 100000 received at once is expected to record a payment, the last one in the
  // list.
  ASSERT_TRUE(app->store().sellVehicle(carId, sale, 100000));
  ASSERT_FALSE(app->store().payments().empty());
  const Payment& pay = app->store().payments()[app->store().payments().size() - 1];
  auto target = shareTargetForPayment(*app, pay.id);
  ASSERT_TRUE(target);
  EXPECT_EQ(target->kind, PaperKind::SaleReceipt);
  EXPECT_TRUE(target->message.contains(QString::fromStdString(money(pay.amount)))) << target->message.toStdString();
  // 450000 sale price less 100000 paid leaves 350000, written in Indian digit grouping as
  // 3,50,000.
  EXPECT_TRUE(target->message.contains(QStringLiteral("₹3,50,000"))) << target->message.toStdString();  // balance
  EXPECT_EQ(target->phone, QStringLiteral("9812345678"));
  // Unknown payment and sale ids give no target at all.
  EXPECT_FALSE(shareTargetForPayment(*app, 99999));
  EXPECT_FALSE(shareTargetForSale(*app, 99999));
}

}  // namespace
}  // namespace motors
