// The customer care page of a linked app against the web host: the SMS goes
// through the website's Outbox and the history comes from the owner's sharing.
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include "app/screens/care_screen.h"
#include "app/shell/motors_app.h"
#include "app/shell/screen_context.h"
#include "weblink/motor_sync.h"
#include "app/widgets/form_sheet.h"
#include "app/widgets/message_bar.h"
#include "core/prefs/memory_preferences.h"
#include "core/store/motor_store.h"
#include "sync_e2e_support.h"

namespace motors::test {
namespace {

// Turns UTF-8 bytes into a QString, so expected texts with non-ASCII characters, such as the
// middle dot, compare equal to what the widgets show.
QString u(const char* utf8) { return QString::fromUtf8(utf8); }

// Each test gets its own host with one user and a new app whose store is emptied, so the host only
// ever sees the records that test adds before it links.
class FrontDeskE2E : public ::testing::Test {
 protected:
  void SetUp() override {
    host.addUser(QStringLiteral("alice"), QStringLiteral("alice pass 1357"));
    host.start();
    // A new MemoryPreferences object per test, so no setting carries over from an earlier test.
    app = std::make_unique<MotorsApp>(std::make_shared<MemoryPreferences>());
    app->startNow();
    store().clearAll();
    // Only the exchanges the page asks for: no quiet-time exchange in between.
    app->sync().setDebounceDelay(3600 * 1000);
    // Must succeed before link(), because the sign-in and the exchanges go to this base.
    ASSERT_TRUE(app->sync().setBase(host.base()));
    // Built after the app because it holds a reference to *app; every CareScreen is built from it.
    ctx = std::make_unique<ScreenContext>(ScreenContext{*app, {}});
  }
  void TearDown() override {
    // Sheets such as the history sheet are top-level windows with no parent, so resetting the page
    // would not delete them. They go first, then the page, then the app the page refers to.
    for (QWidget* w : QApplication::topLevelWidgets())
      if (qobject_cast<FormSheet*>(w)) delete w;
    page.reset();
    app.reset();
  }

  MotorStore& store() { return app->store(); }
  // Signs in, then runs one exchange, so the cares added beforehand reach the host before the page
  // opens. An ASSERT failing in this helper returns only from the helper, not from the test.
  void link() {
    SyncResult in = awaitResult([&](auto done) {
      app->sync().signIn(QStringLiteral("alice"), QStringLiteral("alice pass 1357"), done);
    });
    ASSERT_TRUE(in.ok) << in.message.toStdString();
    SyncResult first = awaitResult([&](auto done) { app->sync().sync(false, done); });
    ASSERT_TRUE(first.ok) << first.message.toStdString();
  }
  // The page owns the screen. processEvents lets it show and lay out before a test reads its
  // lists.
  CareScreen* open() {
    auto* s = new CareScreen(*ctx);
    page.reset(s);
    s->resize(900, 1200);
    s->show();
    QApplication::processEvents();
    return s;
  }
  // An empty string means no message bar is up yet; the waits below use this as "no answer yet".
  QString message() {
    MessageBar* bar = MessageBar::current(page.get());
    return bar ? bar->text() : QString();
  }

  WebHost host;
  std::unique_ptr<MotorsApp> app;
  std::unique_ptr<ScreenContext> ctx;
  std::unique_ptr<QWidget> page;
};

// The care is due five days ahead and is the only one, so the due list holds exactly one card.
TEST_F(FrontDeskE2E, AnSmsWaitsInTheOutboxAndComesBackAsAReminder) {
  CareVehicle c;
  c.customerName = "Asha";
  c.contact = "9876543210";
  c.regNo = "HR26 JK 7788";
  c.nextServiceDate = LocalDateTime::now().startOfDay().addDays(5);
  store().addCare(c);
  link();
  CareScreen* care = open();
  QList<QWidget*> cards = care->dueList()->listItems();
  ASSERT_EQ(cards.size(), 1);
  auto* sms = cards[0]->findChild<QPushButton*>(QStringLiteral("sms"));
  ASSERT_NE(sms, nullptr);
  QTest::mouseClick(sms, Qt::LeftButton);
  // The button waits while the website works.
  ASSERT_FALSE(care->dueList()->listItems()[0]->findChild<QPushButton*>(QStringLiteral("sms"))->isEnabled());
  // The click's answer comes asynchronously; the message bar's text marks its arrival.
  ASSERT_TRUE(waitUntil([&] { return !message().isEmpty(); })) << "no answer from the website";
  EXPECT_EQ(message(), u("The SMS waits in the Outbox for your approval."));

  // The website's Outbox entry is the reminder itself, brought down by the exchange.
  ASSERT_EQ(store().reminders().size(), 1u);
  const Reminder& r = store().reminders()[0];
  // The reminder is tied to the local id of the care it was sent for.
  EXPECT_EQ(r.careId, store().cares()[0].id);
  EXPECT_EQ(r.what, "service");
  EXPECT_EQ(r.channel, "sms");
  EXPECT_EQ(r.status, "queued");
  // Only the day is compared, not the time of day.
  EXPECT_EQ(r.dueDate->dateString(), c.nextServiceDate->dateString());
  EXPECT_TRUE(care->dueList()->listItems()[0]->findChild<QPushButton*>(QStringLiteral("sms"))->isEnabled());
  EXPECT_TRUE(care->dueList()->listItems()[0]->findChild<QLabel*>(QStringLiteral("reminded"))->text().endsWith(
      u("(sms)")));

  // Index 2 is the tab whose list is remindersList; processEvents lets it fill.
  care->showTab(2);
  QApplication::processEvents();
  const QList<QWidget*> rows = care->remindersList()->listItems();
  ASSERT_EQ(rows.size(), 1);
  EXPECT_TRUE(rows[0]->findChild<QLabel*>(QStringLiteral("subtitle"))->text().endsWith(u(" · sms · in Outbox")));
}

// The care has no contact and no dates; whatever history and dates appear come from the host.
TEST_F(FrontDeskE2E, TheSharedHistoryIsShownAndCopiedIntoTheRegister) {
  CareVehicle c;
  c.customerName = "Asha";
  c.regNo = "HR26 JK 7788";
  store().addCare(c);
  link();
  CareScreen* care = open();
  // Index 1 is the tab holding vehiclesList.
  care->showTab(1);
  QApplication::processEvents();
  QTest::mouseClick(care->vehiclesList()->listItems()[0]->findChild<QPushButton*>(QStringLiteral("history")),
                    Qt::LeftButton);
  FormSheet* sheet = nullptr;
  // The sheet is a top-level window, so it is found among all widgets by its object name.
  for (QWidget* w : QApplication::allWidgets())
    if (auto* s = qobject_cast<FormSheet*>(w); s && s->objectName() == QLatin1String("history")) sheet = s;
  ASSERT_NE(sheet, nullptr);
  // Entries appear only once the website answers; the first one is named history.entry.0.
  ASSERT_TRUE(waitUntil([&] { return sheet->findChild<QWidget*>(QStringLiteral("history.entry.0")) != nullptr; }));
  auto* first = sheet->findChild<QWidget*>(QStringLiteral("history.entry.0"));
  EXPECT_EQ(first->findChild<QLabel*>(QStringLiteral("title"))->text(), u("14 Mar 2021 · Gurgaon Car Bazaar"));
  EXPECT_EQ(first->findChild<QLabel*>(QStringLiteral("subtitle"))->text(), u("Purchase · 18,000 km"));
  auto* third = sheet->findChild<QWidget*>(QStringLiteral("history.entry.2"));
  ASSERT_NE(third, nullptr);
  EXPECT_EQ(third->findChild<QLabel*>(QStringLiteral("subtitle"))->text(),
            u("Service · 52,800 km · Periodic service, coolant top-up"));

  // A QPointer turns null if the sheet is deleted, so the wait accepts either deletion or hiding.
  QPointer<FormSheet> open(sheet);
  QTest::mouseClick(sheet->findChild<QPushButton*>(QStringLiteral("history.copy")), Qt::LeftButton);
  ASSERT_TRUE(waitUntil([&] { return !open || !open->isVisible(); })) << "the sheet closes once copied";
  EXPECT_EQ(message(), u("Copied"));
  EXPECT_TRUE(store().cares()[0].insuranceTill.has_value()) << "the shared papers' dates came down";
}

}  // namespace
}  // namespace motors::test
