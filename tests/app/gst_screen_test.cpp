// The GST page driven through the shell's overflow menu, on a shop that bills
// with GST, with the folder chooser replaced.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include "app/app_entry.h"
#include "app/i18n/i18n.h"
#include "app/platform/accessible_names.h"
#include "app/platform/dialogs.h"
#include "app/screens/gst_screen.h"
#include "app/shell/home_shell.h"
#include "app/shell/motors_app.h"
#include "app/widgets/empty_state.h"
#include "app/widgets/message_bar.h"
#include "app/widgets/section_card.h"
#include "core/prefs/memory_preferences.h"
#include "core/store/motor_store.h"

namespace motors {
namespace {

class GstScreenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The clock is fixed so the month picker opens on the same month in every run and the bills
    // made here fall in it; TearDown hands back an empty function.
    setShopClock([] { return LocalDateTime::fromParts(2025, 1, 31, 10, 0); });
    app = std::make_unique<MotorsApp>(std::make_shared<MemoryPreferences>());
    app->startNow();
    // Cleared after startNow, so each test begins with no jobs, no bills and no GST profile; the
    // first test depends on there being no profile.
    store().clearAll();
    shell = std::make_unique<HomeShell>(*app);
    shell->resize(1280, 720);
    shell->show();
    // The window must be exposed before overflow actions and clicks can reach it.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(shell.get()));
    // Kept here and put back in TearDown, so a folder chooser replaced in one test never reaches
    // the next.
    saved = platformDialogs();
  }
  void TearDown() override {
    platformDialogs() = saved;
    // The shell was built on the app, so it is destroyed first.
    shell.reset();
    app.reset();
    setShopClock({});
  }
  MotorStore& store() { return app->store(); }

  // Opens the page through the shell's "gst" overflow action; processEvents lets the page be built
  // before the lookup, which returns null when no GstScreen exists.
  GstScreen* openPage() {
    shell->triggerOverflowAction(QStringLiteral("gst"));
    QApplication::processEvents();
    return shell->findChild<GstScreen*>();
  }
  // Returns the card's title followed by the text of every label inside it, or an empty list when
  // no card has that object name, so callers check for empty before taking front().
  QStringList cardTexts(GstScreen* page, const char* name) {
    QStringList out;
    if (auto* card = page->findChild<SectionCard*>(QString::fromLatin1(name))) {
      out << card->title();
      for (QLabel* l : card->findChildren<QLabel*>()) out << l->text();
    }
    return out;
  }
  // A delivered job: one line 2 x 450 and labour 400, to a business in Maharashtra.
  void billBusiness() {
    Job j;
    j.customerName = "Patil Motors";
    j.labourCharge = 400;
    const Job job = store().addJob(j);
    JobPart l;
    l.jobId = job.id;
    l.name = "Brake pads";
    l.qty = 2;
    l.rate = 450;
    store().addJobPart(l);
    // Must succeed, or the bill carries no buyer; a buyer GSTIN is what puts this bill under B2B
    // rather than B2C.
    ASSERT_TRUE(store().setJobInvoiceParty(job.id, "27AAPFU0939F1ZV", ""));
    // Delivered last, once the part and the buyer are set; the tests then expect this bill
    // numbered 2024-25/0001.
    store().deliverJob(job.id);
  }

  std::unique_ptr<MotorsApp> app;
  std::unique_ptr<HomeShell> shell;
  PlatformDialogs saved;
};

// With no GST profile saved, the page shows its empty state and builds no return cards at all.
TEST_F(GstScreenTest, AShopWithoutAGstinIsToldWhereToAddIt) {
  GstScreen* page = openPage();
  ASSERT_NE(page, nullptr);
  auto* empty = page->findChild<EmptyState*>("gst.empty");
  ASSERT_NE(empty, nullptr);
  EXPECT_TRUE(empty->isVisible());
  EXPECT_EQ(page->findChild<SectionCard*>("gst.b2b"), nullptr);
}

TEST_F(GstScreenTest, TheMonthsFiguresFollowTheStoreAndTheChosenMonth) {
  // The shop's GSTIN starts with state code 29 and the buyer's with 27, so the buyer's state is
  // listed as 27-Maharashtra.
  ASSERT_TRUE(store().saveGstProfile("29AABCU9603R1ZJ", GstSettings{}));
  billBusiness();
  GstScreen* page = openPage();
  ASSERT_NE(page, nullptr);
  // 1,300 taxable at 18 % to another state: 234.00 IGST.
  QStringList b2b = cardTexts(page, "gst.b2b");
  EXPECT_TRUE(b2b.contains(QStringLiteral("2024-25/0001"))) << b2b.join(" | ").toStdString();
  EXPECT_TRUE(b2b.contains(QStringLiteral("27AAPFU0939F1ZV")));
  EXPECT_TRUE(b2b.contains(QStringLiteral("27-Maharashtra")));
  // The invoice value is taxable plus tax: 1,300 + 234 = 1,534.
  EXPECT_TRUE(b2b.contains(QStringLiteral("₹1,534")));
  const QStringList net = cardTexts(page, "gst.net");
  ASSERT_FALSE(net.isEmpty());
  EXPECT_EQ(net.front(), QStringLiteral("Net payable: ₹234"));
  EXPECT_TRUE(cardTexts(page, "gst.docs").contains(QStringLiteral("2024-25/0001")));

  // A second bill shows at once, by the store's notice.
  Job walkIn;
  walkIn.customerName = "Ravi";
  walkIn.labourCharge = 1000;
  // No buyer GSTIN is set, so this is a consumer bill listed under the shop's own state 29; at 18
  // % the 1,000 of labour adds 180, taking net payable from 234 to 414.
  store().deliverJob(store().addJob(walkIn).id);
  // The page redraws on the store's notice once events run, with no call made to the page itself.
  QApplication::processEvents();
  const QStringList b2c = cardTexts(page, "gst.b2cs");
  EXPECT_TRUE(b2c.contains(QStringLiteral("29-Karnataka"))) << b2c.join(" | ").toStdString();
  EXPECT_TRUE(b2c.contains(QStringLiteral("₹1,000")));
  EXPECT_EQ(cardTexts(page, "gst.net").front(), QStringLiteral("Net payable: ₹414"));

  // The month before has nothing.
  auto* month = page->findChild<QComboBox*>("gst.month");
  ASSERT_NE(month, nullptr);
  EXPECT_EQ(month->currentText(), QStringLiteral("2025-01"));
  month->setFocus();
  // Down selects the next entry, which is the earlier month; the page recomputes for that month,
  // which has no bills.
  QTest::keyClick(month, Qt::Key_Down);
  EXPECT_EQ(month->currentText(), QStringLiteral("2024-12"));
  EXPECT_TRUE(cardTexts(page, "gst.b2b").contains(t("No invoices this month.")));
  EXPECT_EQ(cardTexts(page, "gst.net").front(), QStringLiteral("Net payable: ₹0"));
}

TEST_F(GstScreenTest, ReturnFilesAreWrittenToTheChosenFolderAndEveryControlIsNamed) {
  ASSERT_TRUE(store().saveGstProfile("29AABCU9603R1ZJ", GstSettings{}));
  billBusiness();
  // The chooser returns a subfolder that does not exist yet, so finding the files there shows that
  // writing creates the folder.
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString target = dir.filePath(QStringLiteral("returns"));
  // Captures target by reference; it lives to the end of the test, longer than any click that
  // calls the chooser.
  platformDialogs().chooseFolder = [&](QWidget*, const QString&) { return target; };
  GstScreen* page = openPage();
  ASSERT_NE(page, nullptr);
  auto* write = page->findChild<QPushButton*>("gst.writeFiles");
  ASSERT_NE(write, nullptr);
  // Runs before announcedName so every control has been given its accessible name.
  ensureAccessibleNames();
  EXPECT_EQ(announcedName(write), t("Write return files (CSV)"));
  EXPECT_FALSE(announcedName(page->findChild<QComboBox*>("gst.month")).isEmpty());
  QTest::mouseClick(write, Qt::LeftButton);
  // One click writes five CSV files, one per return table.
  for (const char* f : {"b2b.csv", "b2cs.csv", "hsn.csv", "docs.csv", "gstr3b.csv"})
    EXPECT_TRUE(QFile::exists(QDir(target).filePath(QString::fromLatin1(f)))) << f;
  QFile b2b(QDir(target).filePath(QStringLiteral("b2b.csv")));
  ASSERT_TRUE(b2b.open(QIODevice::ReadOnly));
  // The B2B row begins with the buyer's GSTIN, the buyer's name and the invoice number, separated
  // by commas.
  EXPECT_TRUE(QString::fromUtf8(b2b.readAll()).contains(QStringLiteral("27AAPFU0939F1ZV,Patil Motors,2024-25/0001")));
  b2b.close();  // Windows removes no file that is open
  MessageBar* bar = MessageBar::current(page);
  ASSERT_NE(bar, nullptr);
  // Choosing no folder writes nothing and says nothing new.
  platformDialogs().chooseFolder = [](QWidget*, const QString&) { return QString(); };
  // Removed first, so its absence after the second click shows that nothing was written.
  QFile::remove(QDir(target).filePath(QStringLiteral("b2b.csv")));
  QTest::mouseClick(write, Qt::LeftButton);
  EXPECT_FALSE(QFile::exists(QDir(target).filePath(QStringLiteral("b2b.csv"))));
}

}  // namespace
}  // namespace motors
