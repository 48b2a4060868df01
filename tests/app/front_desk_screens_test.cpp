/*
 * Tests the customer care, calendar, appointments and enquiries screens, and the home shell menu,
 * against a MotorsApp on in-memory preferences. The fixture pins the shop clock to a Friday
 * morning, empties the store and saves a shop profile. It swaps the process-wide URL opener and
 * confirm dialog for recorders that keep the opened URLs and count the questions, and TearDown
 * restores all of them. Each test fills the store, opens one screen through open<S>(), and finds
 * cards, labels, buttons and sheets by object name, so renaming an object name in a screen breaks
 * these lookups.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCalendarWidget>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QUrlQuery>
#include <QWheelEvent>

#include <memory>
#include <vector>

#include "app/app_entry.h"
#include "app/i18n/i18n.h"
#include "app/platform/dialogs.h"
#include "app/platform/url_launcher.h"
#include "app/screens/appointments_screen.h"
#include "app/screens/calendar_screen.h"
#include "app/screens/care_screen.h"
#include "app/screens/enquiries_screen.h"
#include "app/shell/home_shell.h"
#include "app/shell/motors_app.h"
#include "app/shell/screen_context.h"
#include "app/theme/hud_theme.h"
#include "app/widgets/date_pick_row.h"
#include "app/widgets/empty_state.h"
#include "app/widgets/form_sheet.h"
#include "app/widgets/message_bar.h"
#include "core/prefs/memory_preferences.h"
#include "core/store/motor_store.h"

namespace motors {
namespace {

// Literals here hold UTF-8 characters such as the middle dot, dashes and the rupee sign, so they
// are decoded explicitly.
QString u(const char* utf8) { return QString::fromUtf8(utf8); }
LocalDateTime day(int y, int m, int d) { return LocalDateTime::fromParts(y, m, d); }

// The front desk screens on an empty shop dated Friday 31 Jan 2025, 10:00,
// with the URL launcher and the yes/no question replaced.
class FrontDeskTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Every "today", "overdue by" and "in N days" text below is measured from this fixed time.
    setShopClock([] { return LocalDateTime::fromParts(2025, 1, 31, 10, 0); });
    app = std::make_unique<MotorsApp>(std::make_shared<MemoryPreferences>());
    app->startNow();
    // Emptied after startNow, so each test starts with no records whatever the start left behind.
    store().clearAll();
    // The name and phone end every reminder message checked below.
    store().saveProfile("Sharma Motors", std::nullopt, "98100 12345");
    // Tab switches that a screen asks for are recorded in tabsShown instead of being performed.
    ctx = std::make_unique<ScreenContext>(
        ScreenContext{*app, {}, [this](const QString& tab) { tabsShown.append(tab); }});
    // The opener and dialogs are process-wide, so the originals are kept for TearDown; the
    // replacement reports every URL as opened.
    savedOpener = urlOpener();
    urlOpener() = [this](const QUrl& url) {
      opened.append(url);
      return true;
    };
    savedDialogs = platformDialogs();
    // Each confirm question is counted and answered with discardAnswer, which a test may set
    // first.
    platformDialogs().confirm = [this](QWidget*, const QString&, const QString&, const QString&, const QString&) {
      ++questions;
      return discardAnswer;
    };
  }

  void TearDown() override {
    // A form sheet drawn as its own window outlives the screen, so it is deleted here.
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* sheet = qobject_cast<FormSheet*>(w)) delete sheet;
    // The screen goes before the app, whose store it reads through the context.
    screen.reset();
    app.reset();
    urlOpener() = savedOpener;
    platformDialogs() = savedDialogs;
    // An empty function hands the shop clock back to real time.
    setShopClock({});
  }

  MotorStore& store() { return app->store(); }
  const HudPalette& pal() { return currentHudTheme().colors; }

  // A null argument leaves that optional field unset, standing for an absent name, contact,
  // registration or description.
  CareVehicle care(const char* name, const char* contact, const char* reg = nullptr, const char* desc = nullptr) {
    CareVehicle c;
    if (name) c.customerName = name;
    if (contact) c.contact = contact;
    if (reg) c.regNo = reg;
    if (desc) c.vehicleDesc = desc;
    return c;
  }

  template <class S>
  S* open() {
    auto* s = new S(*ctx);
    // reset deletes the screen from an earlier open, so a loop can open the same screen again.
    screen.reset(s);
    // Tall enough for lists to show all their cards; processEvents lets the layout settle before
    // cards are read.
    s->resize(900, 1400);
    s->show();
    QApplication::processEvents();
    return s;
  }

  // The cards of the list shown now.
  static QList<QWidget*> cardsOf(ListScreen* list) { return list->listItems(); }
  // Separate strings tell a missing card, a missing label and a hidden label apart, so a failed
  // check shows which case it was.
  static QString text(QWidget* root, const char* name) {
    if (!root) return QStringLiteral("<no card>");
    auto* l = root->findChild<QLabel*>(QString::fromLatin1(name));
    if (!l) return QStringLiteral("<none>");
    return l->isHidden() ? QStringLiteral("<hidden>") : l->text();
  }
  static QColor colourOf(QWidget* root, const char* name) {
    auto* l = root->findChild<QLabel*>(QString::fromLatin1(name));
    if (!l) return {};
    // Polishing applies the style first, so the colour read is the one the theme sets.
    l->ensurePolished();
    return l->palette().color(QPalette::WindowText);
  }
  static QPushButton* button(QWidget* root, const char* name) {
    return root ? root->findChild<QPushButton*>(QString::fromLatin1(name)) : nullptr;
  }
  static void click(QWidget* w) {
    ASSERT_NE(w, nullptr);
    QTest::mouseClick(w, Qt::LeftButton);
    QApplication::processEvents();
  }
  // The open form sheet with this name, wherever it is drawn.
  static FormSheet* sheet(const char* name) {
    // Searches every widget because a sheet may be a child of the screen rather than a window;
    // only visible sheets count, so a closed sheet waiting for deletion is not returned.
    for (QWidget* w : QApplication::allWidgets()) {
      auto* s = qobject_cast<FormSheet*>(w);
      if (s && s->objectName() == QLatin1String(name) && s->isVisible()) return s;
    }
    return nullptr;
  }
  QString message() {
    MessageBar* bar = MessageBar::current(screen.get());
    return bar ? bar->text() : QString();
  }
  static void pickDate(FormSheet* s, const char* rowName, QDate date) {
    auto* row = s->findChild<DatePickRow*>(QString::fromLatin1(rowName));
    ASSERT_NE(row, nullptr) << rowName;
    // The row's picker is taken as a DatePickerDialog; selecting a date and accepting stands in
    // for the user's pick.
    auto* picker = static_cast<DatePickerDialog*>(row->openPicker());
    picker->calendar()->setSelectedDate(date);
    picker->accept();
    QApplication::processEvents();
  }

  std::unique_ptr<MotorsApp> app;
  std::unique_ptr<ScreenContext> ctx;
  std::unique_ptr<QWidget> screen;
  QList<QUrl> opened;
  QStringList tabsShown;
  int questions = 0;
  // false answers the confirm question with "keep editing", which leaves the sheet open.
  bool discardAnswer = false;
  UrlOpener savedOpener;
  PlatformDialogs savedDialogs;
};

// ---- customer care: falling due ----

TEST_F(FrontDeskTest, DueCardsShowWhenEachDateFallsWithTheReadyMessage) {
  // Relative to the clock: service in 5 days, insurance 3 days past, PUC today and RC in 20 days.
  CareVehicle a = care("Asha", "98765 43210", "DL 1 AB 2345", "Swift");
  a.nextServiceDate = day(2025, 2, 5);
  CareVehicle b = care("Bala", nullptr, nullptr, "Activa");
  b.insuranceTill = day(2025, 1, 28);
  CareVehicle c = care("Chand", "12345");
  c.pucTill = day(2025, 1, 31);
  CareVehicle d = care(nullptr, "9811122233", "HR26 X 1");
  d.rcTill = day(2025, 2, 20);
  // Due tomorrow but with reminders off, so it is left out of the list and the count.
  CareVehicle off = care("Off", "9811122233");
  off.remindOn = false;
  off.insuranceTill = day(2025, 2, 1);
  for (const CareVehicle& v : {a, b, c, d, off}) store().addCare(v);

  auto* page = open<CareScreen>();
  // Four, not five: the vehicle with remindOn false is excluded.
  EXPECT_EQ(page->tabText(0), u("Falling due (4)"));
  struct Row {
    const char* title;
    const char* when;
    QColor colour;
    bool actions;
  };
  // Cards run by date, earliest first. Overdue shows in danger, today and 5 days away in warning,
  // and 20 days away in accent. The title joins name, description and registration, leaving empty
  // parts as spaces and an absent name as a dash.
  const Row rows[] = {
      {"Bala · Activa ", "Insurance: 28 Jan 2025 (overdue by 3 days)", pal().danger, false},
      {"Chand ·  ", "PUC (pollution) certificate: 31 Jan 2025 (today)", pal().warning, true},
      {"Asha · Swift DL 1 AB 2345", "Service: 5 Feb 2025 (in 5 days)", pal().warning, true},
      {"— ·  HR26 X 1", "RC (registration): 20 Feb 2025 (in 20 days)", pal().accent, true},
  };
  const QList<QWidget*> cards = cardsOf(page->dueList());
  ASSERT_EQ(cards.size(), 4);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(text(cards[i], "title"), u(rows[i].title)) << i;
    EXPECT_EQ(text(cards[i], "when"), u(rows[i].when)) << i;
    EXPECT_EQ(colourOf(cards[i], "when"), rows[i].colour) << i;
    // Only a card with a contact gets the reminder buttons; the one without gets the no-phone hint
    // instead.
    EXPECT_EQ(button(cards[i], "whatsapp") != nullptr, rows[i].actions) << i;
    EXPECT_EQ(text(cards[i], "noPhone"),
              rows[i].actions ? u("<none>") : u("No phone number — add one to remind."));
    // Only a service date can be marked serviced.
    EXPECT_EQ(button(cards[i], "serviced") != nullptr, i == 2) << i;
  }
  // The message uses the profile's name and phone, and a two-digit day unlike the card's date
  // line.
  EXPECT_EQ(text(cards[2], "message"),
            u("“Namaste Asha, your Swift (DL 1 AB 2345) is due for service on 05 Feb 2025. Book a slot with us — "
              "Sharma Motors 98100 12345”"));
  EXPECT_EQ(text(cards[0], "message"),
            u("“Namaste Bala, the insurance of your Activa expired on 28 Jan 2025. We can renew it for you — "
              "Sharma Motors 98100 12345”"));
  // A number too short for a chat link still gets a call button, labelled with the number as
  // written.
  EXPECT_EQ(button(cards[1], "call")->text(), u("12345"));
  EXPECT_EQ(button(cards[1], "call")->accessibleName(), u("12345"));
}

TEST_F(FrontDeskTest, WhatsAppLogsTheReminderAndOpensTheChatWithTheMessage) {
  // The dash is dropped for the chat link but kept for dialling.
  CareVehicle a = care("Asha", "98765-43210", "DL 1 AB 2345", "Swift");
  a.nextServiceDate = day(2025, 2, 5);
  CareVehicle shortNumber = care("Chand", "12345");
  shortNumber.pucTill = day(2025, 2, 6);
  store().addCare(a);
  store().addCare(shortNumber);
  auto* page = open<CareScreen>();

  click(button(cardsOf(page->dueList())[0], "whatsapp"));
  ASSERT_EQ(opened.size(), 1);
  const QUrl url = opened[0];
  EXPECT_EQ(url.host(), u("wa.me"));
  // The ten digits get a 91 prefix: "98765-43210" becomes /919876543210.
  EXPECT_EQ(url.path(), u("/919876543210"));
  EXPECT_EQ(QUrlQuery(url).queryItemValue(QStringLiteral("text"), QUrl::FullyDecoded),
            u("Namaste Asha, your Swift (DL 1 AB 2345) is due for service on 05 Feb 2025. Book a slot with us — "
              "Sharma Motors 98100 12345"));
  // The message is percent-encoded in the query: spaces as %20 and the comma as %2C.
  EXPECT_TRUE(url.toString(QUrl::FullyEncoded).contains(QStringLiteral("Namaste%20Asha%2C%20your")));
  ASSERT_EQ(store().reminders().size(), 1u);
  EXPECT_EQ(store().reminders()[0].channel, "whatsapp");
  EXPECT_EQ(store().reminders()[0].what, "service");
  // The card shows the logged reminder at once, dated today with its channel.
  EXPECT_EQ(text(cardsOf(page->dueList())[0], "reminded"), u("✓ Reminded 31 Jan 2025 (whatsapp)"));
  EXPECT_EQ(colourOf(cardsOf(page->dueList())[0], "reminded"), pal().success);

  // A number with fewer than ten digits gives no link: nothing opens, nothing is logged.
  click(button(cardsOf(page->dueList())[1], "whatsapp"));
  EXPECT_EQ(opened.size(), 1);
  EXPECT_EQ(store().reminders().size(), 1u);

  // The call button dials the number as written; "Mark as called" logs a call.
  click(button(cardsOf(page->dueList())[0], "call"));
  ASSERT_EQ(opened.size(), 2);
  EXPECT_EQ(opened[1].scheme(), u("tel"));
  EXPECT_EQ(opened[1].path(), u("98765-43210"));
  click(button(cardsOf(page->dueList())[1], "called"));
  ASSERT_EQ(store().reminders().size(), 2u);
  EXPECT_EQ(store().reminders()[1].channel, "call");
  // Ids follow the order of adding after clearAll, so the second vehicle has id 2.
  EXPECT_EQ(store().reminders()[1].careId, 2);
}

TEST_F(FrontDeskTest, ServicedTodayMovesTheNextServiceFromToday) {
  struct Case {
    const char* km;
    std::optional<int64_t> lastKm;
    std::optional<int64_t> nextKm;
  };
  // Blank: the date moves, the km schedule stays. Not a number: refused at the
  // field (below), nothing moves.
  const Case cases[] = {{"42000", 42000, 47000}, {"", 30000, 35000}, {"1,20,000", 120000, 125000}};
  // Each case starts from a vehicle last serviced at 30000 km, next due at 35000 km and two days
  // after today. Typed km becomes the last service km, and the next one is 5000 above: 42000 gives
  // 47000, and 1,20,000 is read as 120000, giving 125000. A blank leaves both km values as they
  // were.
  for (const Case& k : cases) {
    // Cleared per case so each run sees only its one vehicle; open<> then replaces the previous
    // screen.
    store().clearAll();
    CareVehicle a = care("Asha", "9876543210");
    a.lastServiceDate = day(2024, 8, 2);
    a.lastServiceKm = 30000;
    a.nextServiceKm = 35000;
    a.nextServiceDate = day(2025, 2, 2);
    store().addCare(a);
    auto* page = open<CareScreen>();
    click(button(cardsOf(page->dueList())[0], "serviced"));
    FormSheet* s = sheet("care.serviced");
    ASSERT_NE(s, nullptr);
    auto* km = s->findChild<QLineEdit*>(QStringLiteral("care.serviced.km"));
    ASSERT_NE(km, nullptr);
    EXPECT_EQ(km->accessibleName(), u("km now"));
    // The km field takes focus when the sheet opens, so typing goes straight into it.
    EXPECT_TRUE(km->hasFocus());
    QTest::keyClicks(km, QString::fromLatin1(k.km));
    QTest::keyClick(km, Qt::Key_Return);  // Enter saves
    QApplication::processEvents();
    const CareVehicle& after = store().cares()[0];
    EXPECT_EQ(after.lastServiceDate->dateString(), "2025-01-31") << k.km;
    // The next date is six months after today, not six months after the old next date.
    EXPECT_EQ(after.nextServiceDate->dateString(), "2025-07-31") << k.km;
    EXPECT_EQ(after.lastServiceKm, k.lastKm) << k.km;
    EXPECT_EQ(after.nextServiceKm, k.nextKm) << k.km;
    EXPECT_EQ(sheet("care.serviced"), nullptr);
    // Six months away: no longer falling due.
    EXPECT_EQ(page->tabText(0), u("Falling due (0)"));
    auto* empty = page->dueList()->findChild<EmptyState*>();
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->message(), u("Nothing falls due in the next 30 days."));
  }

  store().clearAll();
  // The same vehicle without a next-service km, used for the refused input.
  CareVehicle a = care("Asha", "9876543210");
  a.lastServiceDate = day(2024, 8, 2);
  a.lastServiceKm = 30000;
  a.nextServiceDate = day(2025, 2, 2);
  store().addCare(a);
  auto* page = open<CareScreen>();
  click(button(cardsOf(page->dueList())[0], "serviced"));
  FormSheet* s = sheet("care.serviced");
  ASSERT_NE(s, nullptr);
  // A snapshot of the store, to show that the refused save changed nothing.
  const std::string before = store().toJson();
  auto* km = s->findChild<QLineEdit*>(QStringLiteral("care.serviced.km"));
  QTest::keyClicks(km, QStringLiteral("-42abc"));
  QTest::keyClick(km, Qt::Key_Return);
  QApplication::processEvents();
  EXPECT_EQ(sheet("care.serviced"), s);
  EXPECT_EQ(km->text(), u("-42abc"));
  EXPECT_TRUE(km->hasFocus());
  ASSERT_NE(MessageBar::current(s), nullptr);
  // The message names the field by its accessible name before giving the reason.
  EXPECT_EQ(MessageBar::current(s)->text(), u("km now: Enter the number without a sign: it cannot be below 0."));
  EXPECT_EQ(store().toJson(), before);
}

TEST_F(FrontDeskTest, SmsWithoutTheLinkOnlyShowsTheHint) {
  CareVehicle a = care("Asha", "9876543210");
  a.nextServiceDate = day(2025, 2, 5);
  store().addCare(a);
  auto* page = open<CareScreen>();
  click(button(cardsOf(page->dueList())[0], "sms"));
  // With no website link, the SMS button only shows a hint and logs no reminder.
  EXPECT_EQ(message(), u("Link the app with your website first (menu → Website link)."));
  EXPECT_TRUE(store().reminders().empty());
}

// ---- customer care: vehicles, form, reminders ----

TEST_F(FrontDeskTest, CustomerVehiclesAreSearchedAndSortedByName) {
  CareVehicle a = care("asha", "9876543210", "DL 1 AB 2345", "Swift");
  a.nextServiceDate = day(2025, 6, 1);
  a.insuranceTill = day(2025, 9, 3);
  a.pucTill = day(2025, 4, 4);
  store().addCare(a);
  CareVehicle z = care("Zubin", "9000000001", nullptr, "Nexon");
  z.remindOn = false;
  store().addCare(z);
  // Neither name nor contact: this vehicle can be found only by its registration.
  store().addCare(care(nullptr, nullptr, "KA 05 9"));
  store().addCare(care("Bala", "9811122233", "MH12 DE 4"));

  auto* page = open<CareScreen>();
  // Tab 1 holds the customer vehicles list.
  page->showTab(1);
  QApplication::processEvents();
  CareVehiclesList* list = page->vehiclesList();
  auto titles = [&] {
    QStringList out;
    for (QWidget* c : cardsOf(list)) out << text(c, "title");
    return out;
  };
  // An absent name sorts as "", names case-insensitively.
  EXPECT_EQ(titles(), QStringList({u("— · "), u("asha · Swift"), u("Bala · "), u("Zubin · Nexon")}));
  EXPECT_EQ(text(cardsOf(list)[1], "subtitle"),
            u("DL 1 AB 2345  ·  Next service: 1 Jun 2025  ·  Insurance: 3 Sep 2025  ·  PUC: 4 Apr 2025"));
  // A vehicle with reminders off shows only that note instead of its dates.
  EXPECT_EQ(text(cardsOf(list)[3], "subtitle"), u("reminders off"));
  // The history button only where there is a registration.
  EXPECT_NE(button(cardsOf(list)[1], "history"), nullptr);
  EXPECT_EQ(button(cardsOf(list)[3], "history"), nullptr);
  EXPECT_EQ(button(cardsOf(list)[1], "history")->accessibleName(), u("Earlier history (shared by the owner)"));

  struct Search {
    const char* typed;
    QStringList titles;
  };
  // The search covers registration, description and contact after trimming and lower-casing; "98"
  // hits two contacts but not 9000000001.
  const Search searches[] = {
      {"dl 1", {u("asha · Swift")}},           // the registration as written, in lower case
      {"  NEXON ", {u("Zubin · Nexon")}},      // trimmed and lower-cased
      {"98", {u("asha · Swift"), u("Bala · ")}},
      {"ka 05", {u("— · ")}},
      {"nobody", {}},
  };
  for (const Search& s : searches) {
    list->searchField()->setText(QString::fromUtf8(s.typed));
    QApplication::processEvents();
    EXPECT_EQ(titles(), s.titles) << s.typed;
  }
  // When nothing matches, the list shows its empty state.
  EXPECT_EQ(list->findChild<EmptyState*>() != nullptr, true);
}

TEST_F(FrontDeskTest, TheCareFormAddsEditsAndDeletes) {
  auto* page = open<CareScreen>();
  click(page->findChild<QPushButton*>(QStringLiteral("care.add")));
  FormSheet* s = sheet("care.form");
  ASSERT_NE(s, nullptr);
  auto field = [&](const char* name) { return s->findChild<QLineEdit*>(QString::fromLatin1(name)); };
  EXPECT_TRUE(field("care.form.name")->hasFocus());
  EXPECT_EQ(field("care.form.name")->accessibleName(), u("Customer name"));
  // A new vehicle defaults to a service every 6 months or every 5000 km.
  EXPECT_EQ(field("care.form.months")->text(), u("6"));
  EXPECT_EQ(field("care.form.everyKm")->text(), u("5000"));
  // Delete is offered only when editing an existing vehicle.
  EXPECT_EQ(s->findChild<QPushButton*>(QStringLiteral("care.form.delete")), nullptr);

  // Neither a name nor a registration: the sheet stays and says why, at the field.
  s->trySave();
  EXPECT_EQ(sheet("care.form"), s);
  EXPECT_EQ(text(s, "care.form.error"), u("Enter the customer name or the registration number."));
  EXPECT_TRUE(store().cares().empty());

  QTest::keyClicks(field("care.form.reg"), QStringLiteral("mh12 ab 1"));
  pickDate(s, "care.form.date.last", QDate(2025, 1, 31));
  // The last service on the 31st plus 1 month clamps to the end of February; 1200 km plus the 5000
  // default gives 6200.
  field("care.form.months")->setText(QStringLiteral("1"));
  field("care.form.km")->setText(QStringLiteral("1200"));
  s->trySave();
  QApplication::processEvents();
  ASSERT_EQ(store().cares().size(), 1u);
  const CareVehicle& added = store().cares()[0];
  EXPECT_EQ(added.regNo, std::optional<std::string>("MH12 AB 1"));  // upper-cased, spaces kept
  EXPECT_FALSE(added.customerName.has_value());
  EXPECT_EQ(added.source, "manual");
  EXPECT_EQ(added.nextServiceDate->dateString(), "2025-02-28");
  EXPECT_EQ(added.nextServiceKm, std::optional<int64_t>(6200));

  // Editing: the card opens the form with its values; Esc after typing asks first.
  page->showTab(1);
  QApplication::processEvents();
  click(cardsOf(page->vehiclesList())[0]);
  s = sheet("care.form");
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(field("care.form.reg")->text(), u("MH12 AB 1"));
  QTest::keyClicks(field("care.form.name"), QStringLiteral("Ravi"));
  // The confirm question answers "keep editing", so the sheet stays open.
  discardAnswer = false;
  QTest::keyClick(field("care.form.name"), Qt::Key_Escape);
  EXPECT_EQ(questions, 1);
  EXPECT_EQ(sheet("care.form"), s) << "kept open when the user keeps editing";
  // Return saves the edited name, and the next service date stays as it was.
  QTest::keyClick(field("care.form.name"), Qt::Key_Return);
  QApplication::processEvents();
  EXPECT_EQ(store().cares()[0].customerName, std::optional<std::string>("Ravi"));
  EXPECT_EQ(store().cares()[0].nextServiceDate->dateString(), "2025-02-28");

  click(cardsOf(page->vehiclesList())[0]);
  s = sheet("care.form");
  ASSERT_NE(s, nullptr);
  QTest::keyClick(field("care.form.name"), Qt::Key_Escape);  // nothing typed: closes without asking
  QApplication::processEvents();
  EXPECT_EQ(questions, 1);
  EXPECT_EQ(sheet("care.form"), nullptr);

  // A reminder tied to the vehicle, so that delete and undo are seen to carry it too.
  store().logReminder(store().cares()[0], "service", day(2025, 2, 28), "call");
  click(cardsOf(page->vehiclesList())[0]);
  s = sheet("care.form");
  ASSERT_NE(s, nullptr);
  const std::string withReminder = store().toJson();
  click(s->findChild<QPushButton*>(QStringLiteral("care.form.delete")));
  EXPECT_TRUE(store().cares().empty());
  EXPECT_TRUE(store().reminders().empty());
  EXPECT_EQ(sheet("care.form"), nullptr);
  // Undo brings the vehicle back with its reminder, ids and uids as they were.
  MessageBar* bar = MessageBar::current(page);
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(bar->text(), u("Customer vehicle deleted."));
  ASSERT_NE(bar->actionButton(), nullptr);
  click(bar->actionButton());
  // Identical JSON shows that undo restored the same ids and uids, not fresh ones.
  EXPECT_EQ(store().toJson(), withReminder);
  EXPECT_EQ(cardsOf(page->vehiclesList()).size(), 1);
}

TEST_F(FrontDeskTest, RemindersSentNewestFirstWithTheirChannel) {
  const CareVehicle a = store().addCare(care("Asha", "9876543210"));
  // The date passed here is the due date; the row later shows the day it was logged.
  store().logReminder(a, "insurance", day(2025, 2, 1), "call");
  store().logReminder(a, "service", day(2025, 2, 5), "whatsapp");
  Reminder fromWebsite;  // its customer vehicle is not on this computer
  fromWebsite.id = 3;
  fromWebsite.uid = "00000000000000aa";
  fromWebsite.careId = 77;
  fromWebsite.what = "puc";
  fromWebsite.channel = "sms";
  // A queued status reads as "in Outbox" in the row.
  fromWebsite.status = "queued";
  fromWebsite.onDate = day(2025, 1, 30);
  // syncPut stages the record and commitFromSync applies it to the store.
  store().syncPut(fromWebsite, std::nullopt);
  store().commitFromSync();

  auto* page = open<CareScreen>();
  page->showTab(2);
  QApplication::processEvents();
  const QList<QWidget*> rows = cardsOf(page->remindersList());
  // Rows run by id from the highest down: id 3 comes first although its date is the earliest.
  ASSERT_EQ(rows.size(), 3);
  EXPECT_EQ(text(rows[0], "title"), u("— · PUC (pollution) certificate"));
  EXPECT_EQ(text(rows[0], "subtitle"), u("30 Jan 2025 · sms · in Outbox"));
  EXPECT_EQ(text(rows[1], "title"), u("Asha · Service"));
  EXPECT_EQ(text(rows[1], "subtitle"), u("31 Jan 2025 · whatsapp"));
  EXPECT_EQ(text(rows[2], "title"), u("Asha · Insurance"));
}

TEST_F(FrontDeskTest, HistoryWithoutTheLinkSaysToSignIn) {
  store().addCare(care("Asha", "9876543210", "DL 1 AB 2345"));
  auto* page = open<CareScreen>();
  page->showTab(1);
  QApplication::processEvents();
  click(button(cardsOf(page->vehiclesList())[0], "history"));
  FormSheet* s = sheet("history");
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(text(s, "history.reg"), u("DL 1 AB 2345"));
  EXPECT_EQ(text(s, "history.error"), u("Please sign in first."));
  EXPECT_EQ(colourOf(s, "history.error"), pal().danger);
  // Copy stays hidden while there is no history to copy.
  EXPECT_FALSE(s->findChild<QPushButton*>(QStringLiteral("history.copy"))->isVisible());
}

// ---- calendar ----

TEST_F(FrontDeskTest, CalendarListsTheDaysAndOpensWhatAnEntryBelongsTo) {
  Appointment late;
  late.kind = "test_drive";
  late.name = "Omkar";
  // A week before today and still requested, so it shows as overdue; the copy marked done is left
  // out.
  late.prefDate = day(2025, 1, 24);
  late.slot = "morning";
  store().addAppointment(late);
  Appointment done = late;
  done.status = "done";
  store().addAppointment(done);
  CareVehicle c = care("Asha", "9876543210", "DL 1");
  c.insuranceTill = day(2025, 1, 11);  // 20 days ago
  c.pucTill = day(2024, 12, 22);       // 40 days ago: beyond the calendar's lookback
  c.nextServiceDate = day(2025, 3, 2);  // 30 days ahead
  c.rcTill = day(2025, 3, 3);           // 31 days ahead
  // 40 days back and 31 days ahead fall outside the calendar's range; 20 days back and 30 days
  // ahead fall inside.
  store().addCare(c);

  auto* page = open<CalendarScreen>();
  const QList<QWidget*> entries = page->listItems();
  ASSERT_EQ(entries.size(), 3);
  EXPECT_EQ(text(entries[0], "text"), u("Overdue: Test drive · Omkar · morning"));
  EXPECT_EQ(text(entries[1], "text"), u("Overdue: Insurance · Asha DL 1"));
  EXPECT_EQ(text(entries[2], "text"), u("Service · Asha DL 1"));
  EXPECT_EQ(entries[1]->findChild<IconAvatar*>()->colour(), pal().danger);
  EXPECT_EQ(entries[2]->findChild<IconAvatar*>()->colour(), pal().warning);
  QStringList headings;
  for (QLabel* l : page->findChildren<QLabel*>())
    if (l->property("calendarHeading").toBool()) headings << l->text();
  // Overdue entries gather under today's heading, and the service 30 days on gets its own date
  // heading.
  EXPECT_EQ(headings, QStringList({u("Today · 31 Jan 2025"), u("2 Mar 2025")}));

  click(entries[0]);
  // An appointment entry asks for the Appointments tab, while a care entry opens that vehicle's
  // form.
  EXPECT_EQ(tabsShown, QStringList({u("Appointments")}));
  click(entries[1]);
  FormSheet* s = sheet("care.form");
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->findChild<QLineEdit*>(QStringLiteral("care.form.name"))->text(), u("Asha"));
}

// ---- appointments ----

TEST_F(FrontDeskTest, NewAppointmentNeedsANameAndTakesTheDefaults) {
  auto* page = open<AppointmentsScreen>();
  click(page->findChild<QPushButton*>(QStringLiteral("appointments.add")));
  FormSheet* s = sheet("appointment.form");
  ASSERT_NE(s, nullptr);
  // The kind picker takes focus first.
  EXPECT_TRUE(s->findChild<QComboBox*>(QStringLiteral("appointment.form.kind"))->hasFocus());
  auto* name = s->findChild<QLineEdit*>(QStringLiteral("appointment.form.name"));
  EXPECT_EQ(name->accessibleName(), u("Customer name"));
  QTest::keyClicks(name, QStringLiteral("   "));
  // A name of only spaces is refused like an empty one.
  QTest::keyClick(name, Qt::Key_Return);
  EXPECT_EQ(sheet("appointment.form"), s);
  EXPECT_EQ(text(s, "appointment.form.error"), u("Enter the customer name."));
  EXPECT_TRUE(store().appointments().empty());

  QTest::keyClicks(name, QStringLiteral("Ravi "));
  QTest::keyClick(name, Qt::Key_Return);
  QApplication::processEvents();
  ASSERT_EQ(store().appointments().size(), 1u);
  const Appointment& a = store().appointments()[0];
  // The name is trimmed; kind, slot, status and date take their defaults, the date being today.
  EXPECT_EQ(a.name, std::optional<std::string>("Ravi"));
  EXPECT_EQ(a.kind, "test_drive");
  EXPECT_EQ(a.slot, std::optional<std::string>("morning"));
  EXPECT_EQ(a.status, "requested");
  EXPECT_EQ(a.prefDate->dateString(), "2025-01-31");
  EXPECT_FALSE(a.contact.has_value());
}

TEST_F(FrontDeskTest, StatusMenuMarksOpensAJobCardAndDeletes) {
  Appointment drive;
  drive.kind = "test_drive";
  drive.name = "Omkar";
  drive.prefDate = day(2025, 2, 1);
  store().addAppointment(drive);
  Appointment service;
  service.kind = "service";
  service.name = "Pooja";
  service.contact = "9400000077";
  service.vehicleDesc = "Baleno 2019";
  service.message = "Brakes squeal";
  service.prefDate = day(2025, 2, 2);
  store().addAppointment(service);

  auto* page = open<AppointmentsScreen>();
  // Reads the appointment id kept on the card and opens the menu at its status chip; every chip
  // starts as Requested here.
  auto menuOf = [&](int card) -> QMenu* {
    auto* chip = page->listItems()[card]->findChild<QToolButton*>(QStringLiteral("statusChip"));
    EXPECT_NE(chip, nullptr);
    EXPECT_EQ(chip->accessibleName(), u("Requested"));
    return page->openStatusMenu(page->listItems()[card]->property("appointmentId").toLongLong(), chip);
  };
  auto entries = [](QMenu* m) {
    QStringList out;
    for (QAction* a : m->actions()) out << (a->isSeparator() ? QStringLiteral("—") : a->text());
    return out;
  };
  // Newest date first: the service appointment heads the list.
  QMenu* m = menuOf(0);
  EXPECT_EQ(entries(m), QStringList({u("Mark: Requested"), u("Mark: Confirmed"), u("Mark: Done"), u("Mark: Cancelled"),
                                     u("🛠️ Open a job card"), u("—"), u("Delete")}));
  m->close();
  m = menuOf(1);
  EXPECT_FALSE(entries(m).contains(u("🛠️ Open a job card"))) << "not for a test drive";
  // The store keeps the order of adding, so index 0 is the test drive even though it shows second.
  m->findChild<QAction*>(QStringLiteral("mark.confirmed"))->trigger();
  QApplication::processEvents();
  EXPECT_EQ(store().appointments()[0].status, "confirmed");

  const size_t jobsBefore = store().jobs().size();
  m = menuOf(0);
  // The job card copies the customer and takes the message as complaints. It then marks the
  // appointment done, asks for the Service tab and reports the job number.
  m->findChild<QAction*>(QStringLiteral("jobCard"))->trigger();
  QApplication::processEvents();
  ASSERT_EQ(store().jobs().size(), jobsBefore + 1);
  const Job& job = store().jobs().items().back();
  EXPECT_EQ(job.customerName, std::optional<std::string>("Pooja"));
  EXPECT_EQ(job.complaints, std::optional<std::string>("Brakes squeal"));
  EXPECT_EQ(job.status, "open");
  EXPECT_EQ(store().appointments()[1].status, "done");
  EXPECT_EQ(tabsShown, QStringList({u("Service")}));
  EXPECT_EQ(message(), u("Job card opened: ") + QString::fromStdString(*job.jobNo));

  // Done now: no second job card from it.
  QApplication::processEvents();
  auto* chip = page->listItems()[1]->findChild<QToolButton*>(QStringLiteral("statusChip"));
  EXPECT_EQ(chip->accessibleName(), u("Done"));
  m = page->openStatusMenu(page->listItems()[1]->property("appointmentId").toLongLong(), chip);
  EXPECT_FALSE(entries(m).contains(u("🛠️ Open a job card")));
  // Deleting the done appointment leaves only the test drive.
  m->findChild<QAction*>(QStringLiteral("delete"))->trigger();
  QApplication::processEvents();
  EXPECT_EQ(store().appointments().size(), 1u);
}

// ---- enquiries ----

TEST_F(FrontDeskTest, EnquiryCardsLeadSourcesAndStatus) {
  // Stock of 5, so selling the 2 ordered leaves 3.
  Part filter;
  filter.name = "Oil filter";
  filter.stock = 5;
  filter.sellPrice = 250;
  const Part part = store().addPart(filter);
  Enquiry order;
  order.id = 1;
  order.uid = "0000000000000001";
  order.kind = "part_order";
  order.partId = part.id;
  order.qty = 2.0;
  order.name = "Kiran";
  order.leadSrc = "facebook";
  order.createdAt = day(2025, 1, 30);
  Enquiry booking;
  booking.id = 2;
  booking.uid = "0000000000000002";
  booking.kind = "booking";
  booking.name = "Meera";
  booking.contact = "9876543210";
  booking.status = "open";  // not one of the four: shown as new
  booking.depositAmount = 5000;
  booking.depositPaid = true;
  booking.createdAt = day(2025, 1, 31);
  // Both enquiries and an appointment arrive through sync; the appointment's lead source counts in
  // the badges as well.
  store().syncPut(order, std::nullopt);
  store().syncPut(booking, std::nullopt);
  Appointment online;
  online.name = "X";
  online.leadSrc = "facebook";
  store().syncPut(online, std::nullopt);
  store().commitFromSync();

  auto* page = open<EnquiriesScreen>();
  EXPECT_EQ(text(page->findChild<QWidget*>(QStringLiteral("enquiries.notLinked")), "title"),
            u("Enquiries come from your online showroom on the website."));
  auto* facebook = page->findChild<StatusBadge*>(QStringLiteral("lead.facebook"));
  auto* direct = page->findChild<StatusBadge*>(QStringLiteral("lead.direct"));
  ASSERT_NE(facebook, nullptr);
  ASSERT_NE(direct, nullptr);
  EXPECT_EQ(facebook->text(), u("Facebook: 2"));
  // Facebook counts the part order and the appointment; the booking, which has no source, counts
  // as a direct link.
  EXPECT_EQ(direct->text(), u("Direct link: 1"));

  QList<QWidget*> cards;
  for (QWidget* w : page->listItems())
    if (w->property("enquiryId").isValid()) cards << w;
  ASSERT_EQ(cards.size(), 2);
  EXPECT_EQ(text(cards[0], "title"), u("📌 Booking · Meera"));
  EXPECT_EQ(cards[0]->findChild<QComboBox*>(QStringLiteral("status"))->currentText(), u("New"));
  EXPECT_EQ(text(cards[0], "deposit"), u("Deposit: ₹5,000 ✓ paid"));
  EXPECT_EQ(colourOf(cards[0], "deposit"), pal().success);
  EXPECT_EQ(text(cards[0], "meta"), u("31 Jan 2025 · Direct link"));
  EXPECT_EQ(text(cards[1], "title"), u("🛒 Part order · Kiran"));
  EXPECT_EQ(text(cards[1], "part"), u("🔧 Oil filter × 2"));
  EXPECT_EQ(button(cards[1], "call"), nullptr) << "no contact, no call";

  // With no vehicle or message, the text has an empty middle between the greeting and the
  // sign-off.
  click(button(cards[0], "whatsapp"));
  ASSERT_EQ(opened.size(), 1);
  EXPECT_EQ(QUrlQuery(opened[0]).queryItemValue(QStringLiteral("text"), QUrl::FullyDecoded),
            u("Namaste Meera,  — Sharma Motors"));

  // Selling closes the part order and takes its quantity out of stock.
  click(button(cards[1], "sell"));
  EXPECT_EQ(store().enquiries().byId(1)->status, "closed");
  EXPECT_EQ(store().parts().byId(part.id)->stock, 3);

  QComboBox* status = nullptr;
  for (QWidget* w : page->listItems())
    if (w->property("enquiryId").toLongLong() == 2) status = w->findChild<QComboBox*>(QStringLiteral("status"));
  ASSERT_NE(status, nullptr);
  EXPECT_EQ(status->accessibleName(), u("Status"));
  // Scrolling the list over the drop-down leaves the status as it is.
  QWheelEvent down(QPointF(5, 5), status->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, -120), Qt::NoButton,
                   Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(status, &down);
  EXPECT_EQ(status->currentData().toString(), u("new"));
  EXPECT_EQ(store().enquiries().byId(2)->status, "open");
  status->setCurrentIndex(status->findData(QStringLiteral("contacted")));
  // setCurrentIndex alone does not emit activated, so the signal is raised here the way a user's
  // choice would raise it.
  emit status->activated(status->currentIndex());
  EXPECT_EQ(store().enquiries().byId(2)->status, "contacted");

  // Not linked: refreshing does nothing.
  page->refresh();
  EXPECT_FALSE(page->refreshing());
}

TEST_F(FrontDeskTest, AnEnquiryTakenByPhoneIsAddedWithItsLeadSource) {
  Vehicle swift;
  swift.make = "Maruti";
  swift.model = "Swift";
  swift.status = "available";
  const int64_t swiftId = store().addVehicle(swift).id;
  auto* page = open<EnquiriesScreen>();
  ASSERT_NE(page->addButton(), nullptr);
  click(page->addButton());
  FormSheet* s = nullptr;
  // The sheet is not looked up by name; any visible sheet is taken.
  for (QWidget* w : QApplication::allWidgets())
    if (auto* f = qobject_cast<FormSheet*>(w); f && f->isVisible()) s = f;
  ASSERT_NE(s, nullptr);
  // Neither a name nor a contact: refused at the name.
  QTest::keyClick(s->findChild<QLineEdit*>(QStringLiteral("enquiry.name")), Qt::Key_Return);
  EXPECT_TRUE(store().enquiries().empty());
  EXPECT_EQ(text(s, "enquiry.name.error"), u("Enter the customer's name or contact."));

  QTest::keyClicks(s->findChild<QLineEdit*>(QStringLiteral("enquiry.name")), QStringLiteral("Farhan"));
  QTest::keyClicks(s->findChild<QLineEdit*>(QStringLiteral("enquiry.contact")), QStringLiteral("98111 22233"));
  auto* vehicle = s->findChild<QComboBox*>(QStringLiteral("enquiry.vehicle"));
  auto* source = s->findChild<QComboBox*>(QStringLiteral("enquiry.source"));
  ASSERT_NE(vehicle, nullptr);
  ASSERT_NE(source, nullptr);
  vehicle->setFocus();
  // Down from the blank first entry picks the one vehicle in stock.
  QTest::keyClick(vehicle, Qt::Key_Down);
  source->setFocus();
  QTest::keyClick(source, Qt::Key_Down);  // WhatsApp
  auto* message = s->findChild<QPlainTextEdit*>(QStringLiteral("enquiry.message"));
  ASSERT_NE(message, nullptr);
  QTest::keyClicks(message, QStringLiteral("Best price?"));
  // Ctrl+Return saves; a plain Return in this multi-line field would add a line break instead.
  QTest::keyClick(message, Qt::Key_Return, Qt::ControlModifier);
  QApplication::processEvents();
  ASSERT_EQ(store().enquiries().size(), 1u);
  const Enquiry& e = store().enquiries()[0];
  EXPECT_EQ(e.name, std::optional<std::string>("Farhan"));
  EXPECT_EQ(e.contact, std::optional<std::string>("98111 22233"));
  EXPECT_EQ(e.vehicleId, swiftId);
  EXPECT_EQ(e.leadSrc, std::optional<std::string>("whatsapp"));
  EXPECT_EQ(e.message, std::optional<std::string>("Best price?"));
  EXPECT_EQ(e.status, "new");
  // The pinned clock makes now() equal to the time the form stamped.
  EXPECT_EQ(e.createdAt, LocalDateTime::now());
  EXPECT_FALSE(e.uid.empty());

  QList<QWidget*> cards;
  for (QWidget* w : page->listItems())
    if (w->property("enquiryId").isValid()) cards << w;
  ASSERT_EQ(cards.size(), 1);
  EXPECT_EQ(text(cards[0], "title"), u("📨 Enquiry · Farhan"));
  EXPECT_EQ(text(cards[0], "meta"), u("31 Jan 2025 · WhatsApp"));
  EXPECT_EQ(page->findChild<StatusBadge*>(QStringLiteral("lead.whatsapp"))->text(), u("WhatsApp: 1"));
}

TEST_F(FrontDeskTest, TheAppointmentFormHasNoGapBetweenNameAndContact) {
  auto* page = open<AppointmentsScreen>();
  click(page->findChild<QPushButton*>(QStringLiteral("appointments.add")));
  FormSheet* s = sheet("appointment.form");
  ASSERT_NE(s, nullptr);
  QApplication::processEvents();
  auto* kind = s->findChild<QComboBox*>(QStringLiteral("appointment.form.kind"));
  auto* name = s->findChild<QLineEdit*>(QStringLiteral("appointment.form.name"));
  auto* contact = s->findChild<QLineEdit*>(QStringLiteral("appointment.form.contact"));
  auto* vehicle = s->findChild<QLineEdit*>(QStringLiteral("appointment.form.vehicle"));
  auto top = [s](QWidget* w) { return w->mapTo(s, QPoint(0, 0)).y(); };
  // Name to contact is the same step as contact to vehicle: one field and its gap.
  EXPECT_GT(top(name), top(kind));
  // Equal steps mean the hidden error label takes no space.
  EXPECT_EQ(top(contact) - top(name), top(vehicle) - top(contact));
  // The error still shows under the name when there is one.
  QTest::keyClick(name, Qt::Key_Return);
  QApplication::processEvents();
  auto* error = s->findChild<QLabel*>(QStringLiteral("appointment.form.error"));
  ASSERT_TRUE(error->isVisible());
  EXPECT_GT(top(error), top(name));
  // Once shown, the error sits between the name and the contact.
  EXPECT_LT(top(error), top(contact));
}

TEST_F(FrontDeskTest, ANewEnquiryFromTheWebsiteMarksTheMenuEntryUntilItIsAnswered) {
  // The shell is built on the same app; the fixture's screen is not used.
  HomeShell shell(*app);
  shell.resize(1200, 800);
  auto entryText = [&] {
    for (QAction* a : shell.overflowMenu()->actions())
      if (a->objectName() == QLatin1String("overflow.enquiries")) return a->text();
    return QString();
  };
  EXPECT_EQ(entryText(), u("📨 Enquiries"));
  const QStringList ids = shell.overflowActionIds();
  // Link, care, enquiries and calendar come one right after another in the menu.
  EXPECT_EQ(ids.indexOf(u("care")), ids.indexOf(u("link")) + 1);
  EXPECT_EQ(ids.indexOf(u("enquiries")), ids.indexOf(u("care")) + 1);
  EXPECT_EQ(ids.indexOf(u("calendar")), ids.indexOf(u("enquiries")) + 1);

  Enquiry e;
  e.id = 1;
  e.uid = "00000000000000e1";
  e.name = "Meera";
  store().syncPut(e, std::nullopt);
  // A newly synced enquiry marks the entry with a dot until its status changes.
  store().commitFromSync();
  EXPECT_EQ(entryText(), u("📨 Enquiries •"));

  shell.triggerOverflowAction(QStringLiteral("enquiries"));
  // Opening enquiries pushes one page onto the shell.
  EXPECT_EQ(shell.pageDepth(), 1);
  store().setEnquiryStatus(*store().enquiries().byId(1), "contacted");
  // Once the enquiry is marked contacted, the dot goes.
  EXPECT_EQ(entryText(), u("📨 Enquiries"));
}

}  // namespace
}  // namespace motors
