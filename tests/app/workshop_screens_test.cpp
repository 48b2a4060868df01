/*
 * Drives the workshop screens (service jobs, parts, purchase orders, vendors and books) through
 * their cards, menus and form sheets as a user would, and checks the store afterwards. The fixture
 * fixes the shop clock at 31 Jan 2025 10:00, starts an app on in-memory preferences with an
 * emptied store, and swaps the confirm dialog and URL opener for recorders: confirm appends its
 * title to asked and returns answer, the opener collects URLs. Helpers keep one screen open at a
 * time, reach cards through ListScreen::listItems, choose menu entries by their "menu." action
 * names and find fields by object name in the visible sheet. Many checks compare store().toJson()
 * before and after to prove a refused or cancelled action changed nothing.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QEnterEvent>
#include <QPointer>
#include <QWheelEvent>
#include <QCheckBox>
#include <QComboBox>
#include <QAbstractItemView>
#include <QCompleter>
#include <QContextMenuEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <functional>
#include <memory>

#include "app/app_entry.h"
#include "app/platform/dialogs.h"
#include "app/platform/url_launcher.h"
#include "app/screens/books_screen.h"
#include "app/screens/dashboard_screen.h"
#include "app/screens/job_forms.h"
#include "app/screens/parts_screen.h"
#include "app/screens/purchase_screen.h"
#include "app/screens/service_screen.h"
#include "app/screens/vendors_screen.h"
#include "app/shell/motors_app.h"
#include "app/shell/screen_context.h"
#include "app/widgets/form_sheet.h"
#include "app/widgets/message_bar.h"
#include "app/widgets/stat_card.h"
#include "core/prefs/memory_preferences.h"
#include "core/store/motor_store.h"

namespace motors {
namespace {

// Short helper for UTF-8 literals, used wherever a string holds ₹, × or other non-ASCII text.
QString u(const char* utf8) { return QString::fromUtf8(utf8); }

class WorkshopScreensTest : public ::testing::Test {
 public:
  void SetUp() override {
    // A fixed clock makes dates on cards, such as "31 Jan 2025", and comparisons with
    // LocalDateTime::now() repeatable.
    setShopClock([] { return LocalDateTime::fromParts(2025, 1, 31, 10, 0); });
    app = std::make_unique<MotorsApp>(std::make_shared<MemoryPreferences>());
    app->startNow();
    // clearAll drops whatever startNow loaded, so each test sees only what it adds.
    store().clearAll();
    ctx = std::make_unique<ScreenContext>(ScreenContext{*app, {}});
    savedConfirm = platformDialogs().confirm;
    // Every confirm dialog returns at once: its title is recorded in asked and the answer field
    // decides, so a test sets answer to false to take the Cancel path.
    platformDialogs().confirm = [this](QWidget*, const QString& title, const QString&, const QString&,
                                       const QString&) {
      asked.append(title);
      return answer;
    };
    savedOpener = urlOpener();
    // URL opens are recorded and reported as successful without reaching the system.
    urlOpener() = [this](const QUrl& url) {
      opened.append(url);
      return true;
    };
  }

  void TearDown() override {
    // The screen is destroyed before the app it was built on; the dialog hook, URL opener and
    // clock are restored after both.
    screen.reset();
    app.reset();
    platformDialogs().confirm = savedConfirm;
    urlOpener() = savedOpener;
    // An empty function hands the shop clock back to real time.
    setShopClock({});
  }

  MotorStore& store() { return app->store(); }

  template <class S>
  S* open(QSize size = QSize(900, 1400)) {
    auto* s = new S(*ctx);
    screen.reset(s);
    s->resize(size);
    s->show();
    QApplication::setActiveWindow(s);
    return s;
  }

  // The open screen is cast unchecked to ListScreen, so this is only called while a list screen is
  // open.
  QList<QWidget*> cards() { return static_cast<ListScreen*>(screen.get())->listItems(); }
  // Out of range it records a failure and returns nullptr, which text() and chooseFromMenu accept.
  QWidget* card(int i) {
    const QList<QWidget*> all = cards();
    EXPECT_LT(i, all.size());
    return i < all.size() ? all[i] : nullptr;
  }
  static QString text(QWidget* root, const QString& name) {
    if (!root) return QStringLiteral("<no card>");
    if (auto* l = root->findChild<QLabel*>(name)) return l->isHidden() ? QStringLiteral("<hidden>") : l->text();
    if (auto* b = root->findChild<StatusBadge*>(name)) return b->text();
    return QStringLiteral("<none>");
  }

  // Opens a card's menu with its button and clicks the entry with that key;
  // false when the menu does not offer it.
  bool chooseFromMenu(QWidget* card, const QString& key) {
    auto* button = card ? card->findChild<QToolButton*>(QStringLiteral("menuButton")) : nullptr;
    if (!button) return false;
    QTest::mouseClick(button, Qt::LeftButton);
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (!menu) return false;
    QAction* action = menu->findChild<QAction*>(QStringLiteral("menu.") + key);
    if (!action) {
      menu->close();
      return false;
    }
    // Clicks at the centre of the action's rectangle in the menu's own coordinates, so the menu
    // handles it as a real click.
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
    // The list catches up with a change made while its menu was open; the
    // window takes the keyboard back from the closed menu.
    QCoreApplication::processEvents();
    QApplication::setActiveWindow(screen->window());
    QCoreApplication::processEvents();
    return true;
  }
  // Lists the menu's entries by their data keys, "-" for a separator, then closes the menu; empty
  // when no popup opened. chooseFromMenu instead finds actions by the object name "menu.<key>".
  QStringList menuKeys(QWidget* card) {
    QStringList keys;
    QTest::mouseClick(card->findChild<QToolButton*>(QStringLiteral("menuButton")), Qt::LeftButton);
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (!menu) return keys;
    for (QAction* a : menu->actions()) keys.append(a->isSeparator() ? QStringLiteral("-") : a->data().toString());
    menu->close();
    QCoreApplication::processEvents();
    return keys;
  }

  // The open form sheet of the window, if any.
  FormSheet* sheet() {
    // The first visible sheet wins; hidden sheets still alive are ignored.
    for (FormSheet* s : allSheets())
      if (s->isVisible()) return s;
    return nullptr;
  }
  // A sheet may be a window of its own or a child of a screen, so top-level widgets and their
  // descendants are both searched.
  static QList<FormSheet*> allSheets() {
    QList<FormSheet*> out;
    for (QWidget* top : QApplication::topLevelWidgets()) {
      if (auto* s = qobject_cast<FormSheet*>(top)) out.append(s);
      out.append(top->findChildren<FormSheet*>());
    }
    return out;
  }
  template <class W = QWidget>
  W* field(const char* name) {
    FormSheet* s = sheet();
    return s ? s->findChild<W*>(QString::fromLatin1(name)) : nullptr;
  }
  // Types into a field as a user would: focus it, select what is there, type.
  void type(const char* name, const QString& what) {
    QWidget* w = field(name);
    ASSERT_NE(w, nullptr) << name;
    w->setFocus();
    // selectAll makes the typed text replace a prefilled value; other widgets receive the keys
    // with no selection made.
    if (auto* edit = qobject_cast<QLineEdit*>(w)) edit->selectAll();
    QTest::keyClicks(w, what);
  }
  void press(int key, const char* at = nullptr) {
    QWidget* w = at ? field(at) : QApplication::focusWidget();
    ASSERT_NE(w, nullptr);
    // processEvents lets a save or close started by the key finish before the test checks.
    QTest::keyClick(w, static_cast<Qt::Key>(key));
    QCoreApplication::processEvents();
  }
  void pickByKeys(const char* name, int steps) {
    auto* combo = field<QComboBox>(name);
    ASSERT_NE(combo, nullptr) << name;
    combo->setFocus();
    // Steps count from the current entry. The part pickers hold one entry before the parts (4001
    // entries for 4000 parts), so one step from the start reaches the first part.
    for (int i = 0; i < steps; ++i) QTest::keyClick(combo, Qt::Key_Down);
  }
  QString fieldText(const char* name) {
    auto* edit = field<QLineEdit>(name);
    return edit ? edit->text() : QStringLiteral("<none>");
  }
  QString fieldError(const char* name) {
    // Error labels are named "<field>.error" and count only while visible; an empty string means
    // no error is shown.
    auto* l = sheet() ? sheet()->findChild<QLabel*>(QString::fromLatin1(name) + QStringLiteral(".error")) : nullptr;
    return l && l->isVisible() ? l->text() : QString();
  }

  // The lookup is dereferenced directly, so the part must exist.
  double stockOf(int64_t partId) { return store().parts().byId(partId)->stock; }

  // Parts and jobs are put straight into the store rather than through forms; the returned copies
  // carry the ids the store assigned.
  Part addPart(const char* name, double stock, double reorder, double cost, double sell,
               std::optional<int64_t> vendor = std::nullopt) {
    Part p;
    p.name = name;
    p.stock = stock;
    p.reorderLevel = reorder;
    p.costPrice = cost;
    p.sellPrice = sell;
    p.vendorId = vendor;
    return store().addPart(p);
  }
  Job addJob(const char* customer, const char* reg, const char* status) {
    Job j;
    j.customerName = customer;
    j.vehicleReg = reg;
    j.status = status;
    j.contact = "98765 43210";
    // Dated by the fixed shop clock.
    j.inDate = LocalDateTime::now();
    return store().addJob(j);
  }

  std::unique_ptr<MotorsApp> app;
  std::unique_ptr<ScreenContext> ctx;
  std::unique_ptr<QWidget> screen;
  std::function<bool(QWidget*, const QString&, const QString&, const QString&, const QString&)> savedConfirm;
  UrlOpener savedOpener;
  // Titles of the confirm dialogs shown, in order.
  QStringList asked;
  // What the next confirm returns; true unless a test sets it otherwise.
  bool answer = true;
  QList<QUrl> opened;
};

TEST_F(WorkshopScreensTest, JobCardLinesBillAndStock) {
  // Sell prices 400 and 200 give the card's amounts below: 2×400 = 800, 1.5×200 = 300, and with
  // 1,200 labour the total is 2,300.
  const Part oil = addPart("Engine oil", 10, 2, 300, 400);
  const Part coolant = addPart("Coolant", 5, 1, 120, 200);
  addJob("Asha", "KA01 AB 1234", "open");
  open<ServiceScreen>();

  // A stock part picked from the drop-down fills the line; Enter saves it.
  ASSERT_TRUE(chooseFromMenu(card(0), "part"));
  ASSERT_NE(sheet(), nullptr);
  // The part line form opens with focus on the part picker.
  EXPECT_EQ(QApplication::focusWidget(), field("line.part"));
  // One step selects Engine oil, which fills the name and its sell price as the rate.
  pickByKeys("line.part", 1);
  EXPECT_EQ(fieldText("line.name"), u("Engine oil"));
  EXPECT_EQ(fieldText("line.rate"), u("400"));
  type("line.qty", "2");
  // Enter in the quantity saves and issues 2 from stock: 10 → 8.
  press(Qt::Key_Return, "line.qty");
  EXPECT_EQ(sheet(), nullptr);
  EXPECT_EQ(stockOf(oil.id), 8);

  ASSERT_TRUE(chooseFromMenu(card(0), "part"));
  // Two steps select Coolant; the fractional 1.5 leaves 5 − 1.5 = 3.5.
  pickByKeys("line.part", 2);
  type("line.qty", "1.5");
  press(Qt::Key_Return, "line.qty");
  EXPECT_EQ(stockOf(coolant.id), 3.5);

  // Labour typed with Indian grouping.
  ASSERT_TRUE(chooseFromMenu(card(0), "labour"));
  // "1,200" reads as 1200, as grouped input does in the money tests.
  type("labour.charge", "1,200");
  press(Qt::Key_Return);
  EXPECT_EQ(text(card(0), "line.0"), u("Engine oil  ×2"));
  EXPECT_EQ(text(card(0), "line.0.amount"), u("₹800"));
  EXPECT_EQ(text(card(0), "line.1"), u("Coolant  ×1.5"));
  EXPECT_EQ(text(card(0), "line.1.amount"), u("₹300"));
  EXPECT_EQ(text(card(0), "labour"), u("₹1,200"));
  EXPECT_EQ(text(card(0), "total"), u("₹2,300"));
  // Nothing is paid yet, so the balance equals the total.
  EXPECT_EQ(text(card(0), "balance"), u("₹2,300"));

  // The × takes the line off and puts its stock back, with a movement that says so.
  QTest::mouseClick(card(0)->findChild<QToolButton*>(QStringLiteral("line.0.remove")), Qt::LeftButton);
  // Removing the oil line puts 2 back (8 → 10) and the newest movement is a "return" of 2.
  EXPECT_EQ(stockOf(oil.id), 10);
  EXPECT_EQ(store().partMoves().items().back().mtype, "return");
  EXPECT_EQ(store().partMoves().items().back().qty, 2);
  EXPECT_EQ(text(card(0), "line.0"), u("Coolant  ×1.5"));
  // Only coolant is left: 300 + 1,200 labour = 1,500.
  EXPECT_EQ(text(card(0), "total"), u("₹1,500"));
  // A free item gives nothing back.
  ASSERT_TRUE(chooseFromMenu(card(0), "part"));
  // No part is picked, so this is a free line named Washing.
  type("line.name", "Washing");
  type("line.qty", "0");
  press(Qt::Key_Return);
  EXPECT_EQ(store().jobParts().items().back().qty, 1);  // a quantity of 0 counts as 1
  // A free line has no part, so removing it adds no movement and only the coolant line remains.
  const size_t moves = store().partMoves().size();
  QTest::mouseClick(card(0)->findChild<QToolButton*>(QStringLiteral("line.1.remove")), Qt::LeftButton);
  EXPECT_EQ(store().partMoves().size(), moves);
  EXPECT_EQ(store().jobParts().size(), 1u);
}

TEST_F(WorkshopScreensTest, PaymentOnReadyJobDeliversAndMovesTheDashboard) {
  const Job job = addJob("Ravi", "DL3C 0001", "in_progress");
  // Labour is set on a copy and saved, giving a bill of 900 with nothing paid.
  Job billed = job;
  billed.labourCharge = 900;
  store().saveJob(billed);
  DashboardScreen dashboard(*ctx);
  dashboard.resize(1000, 900);
  dashboard.show();
  // The dashboard's stat card at index 4 carries the ready count in its sub-line; it is read
  // afresh on each call so the check sees current text.
  auto readySub = [&] { return dashboard.findChild<StatCard*>(QStringLiteral("dashboard.stat.4"))->sub(); };
  EXPECT_EQ(readySub(), u("0 ready"));

  open<ServiceScreen>();
  // Status entries are keyed "st:<status>"; the dashboard, a separate screen on the same store,
  // must follow the change.
  ASSERT_TRUE(chooseFromMenu(card(0), "st:ready"));
  EXPECT_EQ(store().jobs()[0].status, "ready");
  EXPECT_EQ(readySub(), u("1 ready"));

  ASSERT_TRUE(chooseFromMenu(card(0), "pay"));
  EXPECT_EQ(fieldText("payment.amount"), u("900"));  // the balance is offered
  // Accepting the offered 900 clears a ready job's balance: it becomes delivered, dated now by the
  // fixed clock, and the store gains one entry in cares().
  press(Qt::Key_Return, "payment.amount");
  const Job& paid = store().jobs()[0];
  EXPECT_EQ(paid.status, "delivered");
  EXPECT_EQ(paid.paid, 900);
  EXPECT_EQ(paid.outDate, LocalDateTime::now());
  EXPECT_EQ(store().cares().size(), 1u);
  EXPECT_EQ(readySub(), u("0 ready"));
  EXPECT_EQ(text(card(0), "badge"), u("Delivered"));
  // A delivered, paid job shows no balance label at all.
  EXPECT_EQ(text(card(0), "balance"), u("<none>"));

  // A payment on an open job keeps it open.
  addJob("Meena", "MH12 XY 9", "open");
  // The new job's card is found by its jobId property, not by position in the list.
  const int64_t openId = store().jobs().items().back().id;
  QWidget* openCard = nullptr;
  for (QWidget* c : cards())
    if (c->property("jobId").toLongLong() == openId) openCard = c;
  ASSERT_TRUE(chooseFromMenu(openCard, "pay"));
  type("payment.amount", "100");
  press(Qt::Key_Return);
  // Paying 100 on an open job records the amount and leaves the status as it was.
  EXPECT_EQ(store().jobs().byId(openId)->status, "open");
  EXPECT_EQ(store().jobs().byId(openId)->paid, 100);
}

TEST_F(WorkshopScreensTest, PaymentOfferedIsTheBalanceWithinTheBill) {
  struct Case {
    double labour;
    double discount;
    double paid;
    const char* offered;
  };
  // Offered = bill − discount − paid, rounded to whole rupees and never below 0: 0.40 → "0", 0.60
  // → "1", 500 − 800 → "0", 100 − 300 → "0", 1500 − 100 − 400 = 1,000.
  const Case cases[] = {
      {200.40, 0, 200, "0"},   // forty paise left: whole rupees
      {200.60, 0, 200, "1"},
      {500, 0, 800, "0"},      // overpaid: nothing more
      {100, 300, 0, "0"},      // a discount above the bill
      {1500, 100, 400, "1,000"},  // shown grouped, as money fields show whole rupees
  };
  addJob("Asha", "KA01", "open");
  open<ServiceScreen>();
  for (const Case& c : cases) {
    // Each case rewrites the same job in the store before opening the pay form, so the form reads
    // fresh figures.
    Job j = store().jobs()[0];
    j.labourCharge = c.labour;
    j.discount = c.discount;
    j.paid = c.paid;
    store().saveJob(j);
    ASSERT_TRUE(chooseFromMenu(card(0), "pay"));
    EXPECT_EQ(fieldText("payment.amount"), u(c.offered)) << c.labour;
    press(Qt::Key_Escape);  // nothing typed: closes without asking
    EXPECT_EQ(sheet(), nullptr);
  }
  // An untouched form never asks, and no case saved a payment, so paid is the 400 written by the
  // last case.
  EXPECT_TRUE(asked.isEmpty());
  EXPECT_EQ(store().jobs()[0].paid, 400);
}

TEST_F(WorkshopScreensTest, AutoPOReceivedOnceAddsStockOnce) {
  Vendor v;
  v.name = "Spares Co";
  const Vendor vendor = store().addVendor(v);
  // Stock 1 under a reorder level of 4, with a vendor, makes Brake pads low; Bulb at 10 over 2 is
  // not.
  const Part pads = addPart("Brake pads", 1, 4, 500, 900, vendor.id);
  addPart("Bulb", 10, 2, 20, 40);
  auto* purchase = open<PurchaseScreen>();
  auto* generate = purchase->findChild<QPushButton*>(QStringLiteral("generate"));
  ASSERT_NE(generate, nullptr);
  EXPECT_TRUE(generate->isEnabled());
  // Generating makes one draft order for the one low part, marked AUTO, ordering the 7 the screen
  // computes.
  QTest::mouseClick(generate, Qt::LeftButton);
  ASSERT_NE(MessageBar::current(purchase), nullptr);
  EXPECT_EQ(MessageBar::current(purchase)->text(), u("Created 1 draft PO from low stock."));
  ASSERT_EQ(cards().size(), 1);
  EXPECT_EQ(text(card(0), "auto"), u("AUTO"));
  EXPECT_EQ(text(card(0), "line.0"), u("Brake pads  ×7"));
  // Nothing is low any more once ordered and received.
  EXPECT_EQ(menuKeys(card(0)), (QStringList{"line", "send", "receive", "cancel", "print", "delete"}));

  answer = false;  // "Cancel" in the confirmation: nothing happens
  // The confirm's title is recorded even when refused, and stock stays at 1.
  ASSERT_TRUE(chooseFromMenu(card(0), "receive"));
  EXPECT_EQ(asked, QStringList{u("Receive order?")});
  EXPECT_EQ(stockOf(pads.id), 1);

  answer = true;
  ASSERT_TRUE(chooseFromMenu(card(0), "receive"));
  // Receiving adds the 7 ordered: 1 + 7 = 8.
  EXPECT_EQ(stockOf(pads.id), 8);
  EXPECT_EQ(store().purchaseOrders()[0].status, "received");
  EXPECT_EQ(text(card(0), "badge"), u("Received"));
  // A received order has no remove buttons on its lines, and its menu keeps only print and delete.
  EXPECT_EQ(card(0)->findChild<QToolButton*>(QStringLiteral("line.0.remove")), nullptr);
  EXPECT_EQ(menuKeys(card(0)), (QStringList{"print", "delete"}));
  // A second receipt is refused by the store too.
  EXPECT_FALSE(store().receivePO(store().purchaseOrders()[0].id));
  EXPECT_EQ(stockOf(pads.id), 8);
  // Pads at 8 are above reorder 4, so nothing is low and generate is disabled.
  EXPECT_FALSE(purchase->findChild<QPushButton*>(QStringLiteral("generate"))->isEnabled());
}

TEST_F(WorkshopScreensTest, NewPOAndItsLines) {
  auto* purchase = open<PurchaseScreen>();
  // Without vendors the form cannot be saved.
  QTest::mouseClick(purchase->addButton(), Qt::LeftButton);
  ASSERT_NE(sheet(), nullptr);
  // The sheet shows a "po.noVendor" notice; clicking save leaves it open and writes no order.
  EXPECT_NE(sheet()->findChild<QLabel*>(QStringLiteral("po.noVendor")), nullptr);
  QTest::mouseClick(sheet()->saveButton(), Qt::LeftButton);
  EXPECT_NE(sheet(), nullptr);
  EXPECT_TRUE(store().purchaseOrders().empty());
  // Nothing was typed, so Escape closes the sheet.
  press(Qt::Key_Escape);

  Vendor a;
  a.name = "Alpha";
  store().addVendor(a);
  Vendor b;
  b.name = "Beta";
  const Vendor beta = store().addVendor(b);
  const Part bulb = addPart("Bulb", 10, 2, 20, 40);
  QTest::mouseClick(purchase->addButton(), Qt::LeftButton);
  // Alpha is the starting entry, so one step picks Beta.
  pickByKeys("po.vendor", 1);
  press(Qt::Key_Return);
  ASSERT_EQ(store().purchaseOrders().size(), 1u);
  EXPECT_EQ(store().purchaseOrders()[0].vendorId, beta.id);
  EXPECT_EQ(store().purchaseOrders()[0].status, "draft");
  // A new order starts as a draft with no lines.
  EXPECT_EQ(text(card(0), "noLines"), u("No items — add line items."));

  ASSERT_TRUE(chooseFromMenu(card(0), "line"));
  pickByKeys("poLine.part", 1);
  EXPECT_EQ(fieldText("poLine.name"), u("Bulb"));
  type("poLine.qty", "12");
  press(Qt::Key_Return);
  EXPECT_EQ(text(card(0), "line.0"), u("Bulb  ×12"));
  // Lines take the cost price: 12 × 20 = 240.
  EXPECT_EQ(text(card(0), "total"), u("₹240"));
  ASSERT_TRUE(chooseFromMenu(card(0), "send"));
  EXPECT_EQ(store().purchaseOrders()[0].status, "sent");
  // Lines still come off a sent order.
  QTest::mouseClick(card(0)->findChild<QToolButton*>(QStringLiteral("line.0.remove")), Qt::LeftButton);
  EXPECT_TRUE(store().poLines().empty());
  // Taking a line off an order moves no stock.
  EXPECT_EQ(stockOf(bulb.id), 10);
  ASSERT_TRUE(chooseFromMenu(card(0), "cancel"));
  // A cancelled order's menu keeps cancel, print and delete.
  EXPECT_EQ(menuKeys(card(0)), (QStringList{"cancel", "print", "delete"}));
}

TEST_F(WorkshopScreensTest, ExpenseAddedAndRemovedMovesTheMonth) {
  auto* books = open<BooksScreen>();
  auto net = [&] { return text(books, "net"); };
  EXPECT_EQ(net(), u("₹0"));
  QTest::mouseClick(books->addButton(), Qt::LeftButton);
  ASSERT_NE(sheet(), nullptr);
  // The expense form starts on Rent, stored as "rent".
  EXPECT_EQ(field<QComboBox>("expense.category")->currentText(), u("Rent"));
  type("expense.amount", "1,500");
  type("expense.note", "Shop rent");
  press(Qt::Key_Return, "expense.note");
  ASSERT_EQ(store().expenses().size(), 1u);
  EXPECT_EQ(store().expenses()[0].amount, 1500);
  EXPECT_EQ(store().expenses()[0].category, "rent");
  // With one expense and no income, the month's net is negative.
  EXPECT_EQ(net(), u("-₹1,500"));
  // The subtitle joins the note and the date, here the fixed clock's 31 Jan 2025.
  EXPECT_EQ(text(card(0), "subtitle"), u("Shop rent · 31 Jan 2025"));

  // The Delete key on the row removes it; Undo on the message brings it back.
  card(0)->setFocus();
  QTest::keyClick(card(0), Qt::Key_Delete);
  EXPECT_TRUE(store().expenses().empty());
  EXPECT_EQ(net(), u("₹0"));
  MessageBar* bar = MessageBar::current(books);
  ASSERT_NE(bar, nullptr);
  ASSERT_NE(bar->actionButton(), nullptr);
  EXPECT_EQ(bar->actionButton()->text(), u("Undo"));
  // The bar's action is Undo; clicking it brings the expense and the net back.
  QTest::mouseClick(bar->actionButton(), Qt::LeftButton);
  ASSERT_EQ(store().expenses().size(), 1u);
  EXPECT_EQ(net(), u("-₹1,500"));

  // Swiped towards the start far enough, the row goes; a short drag leaves it.
  QWidget* row = card(0);
  const int y = row->height() / 2;
  // A 30-pixel leftward drag, from width − 10 to width − 40, is too short to delete.
  QTest::mousePress(row, Qt::LeftButton, {}, QPoint(row->width() - 10, y));
  QTest::mouseMove(row, QPoint(row->width() - 40, y));
  QTest::mouseRelease(row, Qt::LeftButton, {}, QPoint(row->width() - 40, y));
  EXPECT_EQ(store().expenses().size(), 1u);
  // card(0) is read again in case the list rebuilt its rows after the undo.
  row = card(0);
  QTest::mousePress(row, Qt::LeftButton, {}, QPoint(row->width() - 10, y));
  // A drag from near the right edge to 10 px from the left, past the middle, deletes the row.
  QTest::mouseMove(row, QPoint(row->width() / 2, y));
  QTest::mouseMove(row, QPoint(10, y));
  QTest::mouseRelease(row, Qt::LeftButton, {}, QPoint(10, y));
  EXPECT_TRUE(store().expenses().empty());
  EXPECT_EQ(net(), u("₹0"));
}

// Each form left with a required field missing stays open, says why at the
// field, and saves nothing.
TEST_F(WorkshopScreensTest, RefusedFormsChangeNothing) {
  // A vendor, a part and a job exist so every screen has a card whose menu can open a form.
  Vendor v;
  v.name = "Alpha";
  store().addVendor(v);
  addPart("Bulb", 10, 2, 20, 40);
  addJob("Asha", "KA01", "open");
  struct Case {
    const char* what;
    std::function<QWidget*(WorkshopScreensTest&)> openScreen;
    std::function<void(WorkshopScreensTest&)> openForm;
    std::function<void(WorkshopScreensTest&)> fill;
    const char* errorField;
  };
  // Each case opens a screen and a form, fills only a field that is not required, and names the
  // required field whose error must show.
  const Case cases[] = {
      {"job without name or registration", [](auto& f) { return f.template open<ServiceScreen>(); },
       [](auto& f) { QTest::mouseClick(static_cast<ServiceScreen*>(f.screen.get())->addButton(), Qt::LeftButton); },
       [](auto& f) { f.type("job.vehicle", "Swift"); }, "job.customer"},
      {"job line without a name", [](auto& f) { return f.template open<ServiceScreen>(); },
       [](auto& f) { f.chooseFromMenu(f.card(0), "part"); }, [](auto& f) { f.type("line.qty", "2"); }, "line.name"},
      {"part without a name", [](auto& f) { return f.template open<PartsScreen>(); },
       [](auto& f) { QTest::mouseClick(static_cast<PartsScreen*>(f.screen.get())->addButton(), Qt::LeftButton); },
       [](auto& f) { f.type("part.stock", "4"); }, "part.name"},
      {"counter sale of 0", [](auto& f) { return f.template open<PartsScreen>(); },
       [](auto& f) { f.chooseFromMenu(f.card(0), "sell"); }, [](auto& f) { f.type("move.qty", "0"); }, "move.qty"},
      {"vendor without a name", [](auto& f) { return f.template open<VendorsScreen>(); },
       [](auto& f) { QTest::mouseClick(static_cast<VendorsScreen*>(f.screen.get())->addButton(), Qt::LeftButton); },
       [](auto& f) { f.type("vendor.phone", "98"); }, "vendor.name"},
      {"expense of nothing", [](auto& f) { return f.template open<BooksScreen>(); },
       [](auto& f) { QTest::mouseClick(static_cast<BooksScreen*>(f.screen.get())->addButton(), Qt::LeftButton); },
       [](auto& f) { f.type("expense.note", "tea"); }, "expense.amount"},
  };
  for (const Case& c : cases) {
    // The store's JSON before the case is the measure of "changed nothing".
    const std::string before = store().toJson();
    c.openScreen(*this);
    c.openForm(*this);
    ASSERT_NE(sheet(), nullptr) << c.what;
    c.fill(*this);
    press(Qt::Key_Return);
    ASSERT_NE(sheet(), nullptr) << c.what;
    EXPECT_FALSE(fieldError(c.errorField).isEmpty()) << c.what;
    // Focus must land on the field named in the error; the message prints where it went instead.
    EXPECT_EQ(QApplication::focusWidget(), field(c.errorField))
        << c.what << " " << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "")
        << " " << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : "");
    // Esc asks before dropping what was typed; keeping on edits goes on.
    asked.clear();
    answer = false;
    press(Qt::Key_Escape);
    // A form with typed text asks once; answering false keeps the sheet open.
    EXPECT_EQ(asked.size(), 1) << c.what;
    ASSERT_NE(sheet(), nullptr) << c.what;
    answer = true;
    press(Qt::Key_Escape);
    EXPECT_EQ(sheet(), nullptr) << c.what;
    EXPECT_EQ(store().toJson(), before) << c.what;
  }
}

TEST_F(WorkshopScreensTest, PartFormAndMovements) {
  Vendor v;
  v.name = "Alpha";
  const Vendor alpha = store().addVendor(v);
  auto* parts = open<PartsScreen>();
  QTest::mouseClick(parts->addButton(), Qt::LeftButton);
  // A new part form focuses its name first and defaults the category to Consumables.
  EXPECT_EQ(QApplication::focusWidget(), field("part.name"));
  EXPECT_EQ(field<QComboBox>("part.category")->currentText(), u("Consumables"));
  // Spaces before and after the name are stripped on save.
  type("part.name", "  Clutch plate ");
  type("part.stock", "2.5");
  type("part.reorder", "3");
  type("part.cost", "1,250");
  // One step picks Alpha, the only vendor.
  pickByKeys("part.vendor", 1);
  field("part.online")->setFocus();
  // Space toggles the focused checkbox on.
  QTest::keyClick(field("part.online"), Qt::Key_Space);
  QTest::mouseClick(sheet()->saveButton(), Qt::LeftButton);
  ASSERT_EQ(store().parts().size(), 1u);
  Part p = store().parts()[0];
  EXPECT_EQ(p.name, "Clutch plate");
  EXPECT_EQ(p.stock, 2.5);
  EXPECT_EQ(p.costPrice, 1250);
  EXPECT_EQ(p.vendorId, alpha.id);
  EXPECT_TRUE(p.online);
  // With no unit entered the part is stored in "pcs".
  EXPECT_EQ(p.unit, "pcs");
  // Stock 2.5 is below reorder 3, so the card shows LOW.
  EXPECT_EQ(text(card(0), "badge"), u("LOW"));

  // Editing without a change keeps a fractional stock as it was.
  ASSERT_TRUE(chooseFromMenu(card(0), "edit"));
  EXPECT_EQ(fieldText("part.stock"), u("2.5"));
  press(Qt::Key_Return, "part.name");
  EXPECT_EQ(store().parts()[0].stock, 2.5);

  ASSERT_TRUE(chooseFromMenu(card(0), "receive"));
  // The receive form offers the part's cost price, grouped, as the rate.
  EXPECT_EQ(fieldText("move.rate"), u("1,250"));
  type("move.qty", "4");
  type("move.party", "Alpha");
  press(Qt::Key_Return);
  // 2.5 + 4 = 6.5, above reorder 3, so the LOW badge goes.
  EXPECT_EQ(store().parts()[0].stock, 6.5);
  EXPECT_EQ(store().partMoves().items().back().party, "Alpha");
  EXPECT_EQ(text(card(0), "badge"), u("<none>"));

  ASSERT_TRUE(chooseFromMenu(card(0), "sell"));
  // Selling 10 with only 6.5 in stock.
  type("move.qty", "10");
  press(Qt::Key_Return);
  EXPECT_EQ(store().parts()[0].stock, 0);  // never below 0
  EXPECT_EQ(store().partMoves().items().back().mtype, "sale");

  // Deleting asks first.
  answer = false;
  ASSERT_TRUE(chooseFromMenu(card(0), "delete"));
  // The refused delete leaves the part in place.
  EXPECT_EQ(store().parts().size(), 1u);
  answer = true;
  ASSERT_TRUE(chooseFromMenu(card(0), "delete"));
  EXPECT_TRUE(store().parts().empty());
}

TEST_F(WorkshopScreensTest, VendorFormEditAndDelete) {
  auto* vendors = open<VendorsScreen>();
  QTest::mouseClick(vendors->addButton(), Qt::LeftButton);
  type("vendor.name", "Bharat Parts");
  type("vendor.phone", "98111 22233");
  press(Qt::Key_Return);
  ASSERT_EQ(store().vendors().size(), 1u);
  const int64_t id = store().vendors()[0].id;
  addPart("Bulb", 10, 2, 20, 40, id);
  // The subtitle shows the phone and the count of linked parts, joined by spaced dots; an empty
  // address is left out.
  EXPECT_EQ(text(card(0), "subtitle"), u("98111 22233  ·  1 parts"));
  ASSERT_TRUE(chooseFromMenu(card(0), "edit"));
  EXPECT_EQ(fieldText("vendor.phone"), u("98111 22233"));
  type("vendor.address", "Delhi Road");
  press(Qt::Key_Return);
  EXPECT_EQ(store().vendors()[0].address, "Delhi Road");
  EXPECT_EQ(text(card(0), "subtitle"), u("98111 22233  ·  Delhi Road  ·  1 parts"));
  // answer is still true from SetUp, so the delete goes through.
  ASSERT_TRUE(chooseFromMenu(card(0), "delete"));
  EXPECT_TRUE(store().vendors().empty());
  // Deleting the vendor unlinks its part instead of deleting it.
  EXPECT_FALSE(store().parts()[0].vendorId.has_value());
}

TEST_F(WorkshopScreensTest, SearchFindsJobsAndParts) {
  addJob("Asha Rao", "KA01 AB 1234", "open");
  addJob("Vikram", "DL3C 0001", "open");
  addJob("Meena", "MH12 XY 9", "ready");
  auto* service = open<ServiceScreen>();
  ASSERT_EQ(cards().size(), 3);
  struct Case {
    const char* typed;
    int found;
  };
  // Search ignores case and spaces in registrations ("ka01ab" finds "KA01 AB 1234"), matches job
  // numbers such as "job-0002" and customer names, and an empty search shows all three.
  const Case cases[] = {{"ka01ab", 1}, {"KA01 AB 12", 1}, {"job-0002", 1}, {"asha", 1}, {"zzz", 0}, {"", 3}};
  for (const Case& c : cases) {
    // Clearing the field refilters too, so each case starts from the full list.
    service->searchField()->clear();
    QTest::keyClicks(service->searchField(), QString::fromUtf8(c.typed));
    EXPECT_EQ(cards().size(), c.found) << c.typed;
  }
  // Ctrl+F from a card focuses the field; Esc in it clears it.
  QTest::keyClicks(service->searchField(), QStringLiteral("asha"));
  card(0)->setFocus();
  // Ctrl+F is sent to the card, not to the search field.
  QTest::keyClick(card(0), Qt::Key_F, Qt::ControlModifier);
  EXPECT_EQ(QApplication::focusWidget(), service->searchField());
  QTest::keyClick(service->searchField(), Qt::Key_Escape);
  EXPECT_TRUE(service->searchField()->text().isEmpty());
  EXPECT_EQ(cards().size(), 3);

  addPart("Brake pads", 4, 2, 500, 900);
  store().parts();
  Part numbered;
  numbered.name = "Air filter";
  numbered.partNo = "AF-220";
  store().addPart(numbered);
  auto* parts = open<PartsScreen>();
  // Part numbers match from a prefix regardless of case.
  QTest::keyClicks(parts->searchField(), QStringLiteral("af-2"));
  ASSERT_EQ(cards().size(), 1);
  EXPECT_EQ(text(card(0), "title"), u("Air filter"));
}

TEST_F(WorkshopScreensTest, StatusMessageToTheCustomer) {
  addJob("Asha", "KA01 AB 1234", "ready");
  open<ServiceScreen>();
  // Without a website link there is no public job page to send.
  EXPECT_FALSE(menuKeys(card(0)).contains(QStringLiteral("share")));
  // jobStatusLink is empty while the app has no website link.
  EXPECT_TRUE(jobStatusLink(*app, store().jobs()[0].id).isEmpty());
  // Entries 3 to 11 of the menu: bill sharing and printing, a separator, one entry per status, and
  // another separator.
  EXPECT_EQ(menuKeys(card(0)).mid(3, 9), (QStringList{"shareBill", "printBill", "-", "st:open", "st:in_progress",
                                                      "st:ready", "st:delivered", "st:cancelled", "-"}));
  // The same menu opens from a right click anywhere on the card and from Shift+F10.
  auto openedMenu = [] {
    // True when the popup is a menu holding the pay action; the menu is closed either way so the
    // next open starts clean.
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    const bool ok = menu && menu->findChild<QAction*>(QStringLiteral("menu.pay"));
    if (menu) menu->close();
    QCoreApplication::processEvents();
    return ok;
  };
  QWidget* title = card(0)->findChild<QLabel*>(QStringLiteral("title"));
  // A mouse context-menu event on the title label, not on the card, must still open the card's
  // menu.
  QContextMenuEvent rightClick(QContextMenuEvent::Mouse, QPoint(4, 4), title->mapToGlobal(QPoint(4, 4)));
  QApplication::sendEvent(title, &rightClick);
  EXPECT_TRUE(openedMenu());
  card(0)->setFocus();
  QTest::keyClick(card(0), Qt::Key_F10, Qt::ShiftModifier);
  EXPECT_TRUE(openedMenu());
}

// Every control of the tabs and their forms can be found by its name.
TEST_F(WorkshopScreensTest, DiscountAboveTheBillIsRefusedAtTheField) {
  // The job starts with no bill, so the labour typed in this form is the limit for the discount.
  const Job job = addJob("Asha", "KA01", "open");
  open<ServiceScreen>();
  ASSERT_TRUE(chooseFromMenu(card(0), "labour"));
  type("labour.charge", "1,000");
  type("labour.discount", "2500");
  const std::string before = store().toJson();
  press(Qt::Key_Return);
  ASSERT_NE(sheet(), nullptr);
  // The message names the bill, 1,000; the sheet stays open with focus on the discount.
  EXPECT_EQ(fieldError("labour.discount"), u("The discount cannot be more than the bill (₹1,000)."));
  EXPECT_EQ(QApplication::focusWidget(), field("labour.discount"));
  EXPECT_EQ(store().toJson(), before);

  // The whole bill may be taken off, never more.
  type("labour.discount", "1000");
  press(Qt::Key_Return);
  EXPECT_EQ(sheet(), nullptr);
  EXPECT_EQ(store().jobs().byId(job.id)->discount, 1000);
  // 1,000 − 1,000 = 0.
  EXPECT_EQ(text(card(0), "total"), u("₹0"));
}

// A sign or a letter in a number is named under the field and the form keeps
// everything as typed; nothing is saved as some other number.
TEST_F(WorkshopScreensTest, SignsAndLettersInNumbersAreNamedNotDropped) {
  addPart("Bulb", 10, 2, 20, 40);
  addJob("Asha", "KA01", "open");
  struct Case {
    const char* what;
    std::function<void(WorkshopScreensTest&)> openForm;
    const char* field;
    const char* typed;
    QString problem;
  };
  // The same wording as in the MoneyField test; form number fields share it.
  const QString sign = u("Enter the number without a sign: it cannot be below 0.");
  const QString letters = u("Use digits only, with grouping commas and one decimal point.");
  // Each case types one bad value into one numeric field; "4o0" holds the letter o.
  const Case cases[] = {
      {"job line quantity", [](auto& f) { f.template open<ServiceScreen>(); f.chooseFromMenu(f.card(0), "part"); },
       "line.qty", "-5abc", sign},
      {"job line rate", [](auto& f) { f.template open<ServiceScreen>(); f.chooseFromMenu(f.card(0), "part"); },
       "line.rate", "4o0", letters},
      {"labour", [](auto& f) { f.template open<ServiceScreen>(); f.chooseFromMenu(f.card(0), "labour"); },
       "labour.charge", "-500", sign},
      {"stock received", [](auto& f) { f.template open<PartsScreen>(); f.chooseFromMenu(f.card(0), "receive"); },
       "move.qty", "1.2.3", letters},
      {"part stock", [](auto& f) { f.template open<PartsScreen>(); f.chooseFromMenu(f.card(0), "edit"); },
       "part.stock", "+4", sign},
      {"expense", [](auto& f) {
         auto* books = f.template open<BooksScreen>();
         QTest::mouseClick(books->addButton(), Qt::LeftButton);
       }, "expense.amount", "12abc", letters},
  };
  for (const Case& c : cases) {
    const std::string before = store().toJson();
    c.openForm(*this);
    ASSERT_NE(sheet(), nullptr) << c.what;
    // The rate case fills the name too, so a missing name is not what refuses the save.
    if (QString::fromLatin1(c.field) == u("line.rate")) type("line.name", "Bulb");
    type(c.field, u(c.typed));
    EXPECT_EQ(fieldText(c.field), u(c.typed)) << c.what;  // nothing dropped
    // Said at the field as it is typed: a number field's error line or a money field's own.
    QWidget* input = field(c.field);
    QString shown = fieldError(c.field);
    // Looks first for the "<field>.error" label, then walks up from the input to a visible
    // "money-problem" label of a money field around it.
    for (QWidget* w = input; w && shown.isEmpty(); w = w->parentWidget())
      if (auto* own = w->findChild<QLabel*>(QStringLiteral("money-problem")); own && own->isVisible()) shown = own->text();
    EXPECT_EQ(shown, c.problem) << c.what;
    press(Qt::Key_Return);
    ASSERT_NE(sheet(), nullptr) << c.what;
    // Enter is refused and focus returns to the bad input.
    EXPECT_EQ(QApplication::focusWidget(), input) << c.what;
    EXPECT_EQ(store().toJson(), before) << c.what;
    // answer is true, so the question about discarding edits is answered yes.
    answer = true;
    press(Qt::Key_Escape);
    EXPECT_EQ(sheet(), nullptr) << c.what;
  }
}

TEST_F(WorkshopScreensTest, TextFieldsStopAtTheirLimit) {
  Part stored;
  // 120 characters written straight to the store, above the 80 a name field lets a user type.
  stored.name = std::string(120, 'P');  // longer than a name may now be typed
  stored.stock = 1;
  const Part longName = store().addPart(stored);
  open<ServiceScreen>();
  QTest::mouseClick(static_cast<ServiceScreen*>(screen.get())->addButton(), Qt::LeftButton);
  ASSERT_NE(sheet(), nullptr);
  type("job.customer", QString(100, QLatin1Char('a')));
  // 100 typed, 80 kept, and the sheet's bar explains the limit.
  EXPECT_EQ(fieldText("job.customer").size(), 80);
  ASSERT_NE(MessageBar::current(sheet()), nullptr);
  EXPECT_EQ(MessageBar::current(sheet())->text(), u("This field holds up to 80 characters."));
  // A character outside the basic plane counts once.
  type("job.vehicle", QString(79, QLatin1Char('v')));
  QApplication::clipboard()->setText(u("🚗🚗"));
  QTest::keyClick(field("job.vehicle"), Qt::Key_V, Qt::ControlModifier);
  // 79 characters plus two emoji: only one fits under the cap of 80 and counts once, though it
  // takes two UTF-16 units.
  EXPECT_EQ(fieldText("job.vehicle"), QString(79, QLatin1Char('v')) + u("🚗"));

  // Half a megabyte pasted into the complaints keeps the first 2,000 characters.
  auto* complaints = field<QPlainTextEdit>("job.complaints");
  ASSERT_NE(complaints, nullptr);
  complaints->setFocus();
  QApplication::clipboard()->setText(QString(512 * 1024, QLatin1Char('x')));
  QTest::keyClick(complaints, Qt::Key_V, Qt::ControlModifier);
  // 524,288 characters pasted leave 2,000.
  EXPECT_EQ(complaints->toPlainText().size(), 2000);
  // Ctrl+Return saves from the multi-line field, where a plain Return adds a new line.
  QTest::keyClick(complaints, Qt::Key_Return, Qt::ControlModifier);
  ASSERT_EQ(sheet(), nullptr);
  // The saved lengths match the caps: 2,000 and 80.
  EXPECT_EQ(store().jobs().items().back().complaints->size(), 2000u);
  EXPECT_EQ(store().jobs().items().back().customerName->size(), 80u);

  // A stored name longer than the limit is never cut when its form opens and saves.
  screen.reset();
  open<PartsScreen>();
  QWidget* partCard = nullptr;
  for (QWidget* c : cards())
    if (c->property("partId").toLongLong() == longName.id) partCard = c;
  ASSERT_TRUE(chooseFromMenu(partCard, "edit"));
  // The edit form shows all 120 characters; the cap limits typing, not what is loaded.
  EXPECT_EQ(fieldText("part.name").size(), 120);
  type("part.reorder", "2");
  press(Qt::Key_Return);
  EXPECT_EQ(sheet(), nullptr);
  EXPECT_EQ(store().parts().byId(longName.id)->name.size(), 120u);
}

TEST_F(WorkshopScreensTest, DeletedJobAsksFirstAndComesBackWithUndo) {
  const Part pad = addPart("Brake pad", 5, 1, 300, 450);
  const Job billed = addJob("Asha", "KA01", "open");
  JobPart line;
  line.jobId = billed.id;
  line.partId = pad.id;
  line.name = "Brake pad";
  line.qty = 2;
  line.rate = 450;
  line.cost = 300;
  // The line issues 2 of 5, leaving 3, and a 500 cash payment is recorded, so the job has both a
  // line and a payment.
  store().addJobPart(line, pad.id);
  store().recordJobPayment(billed.id, 500, "cash");
  const Job bare = addJob("Ravi", "DL3C", "open");
  auto* service = open<ServiceScreen>();
  auto cardOf = [&](int64_t id) -> QWidget* {
    for (QWidget* c : cards())
      if (c->property("jobId").toLongLong() == id) return c;
    return nullptr;
  };
  // Snapshot after setup; Undo must give back exactly this.
  const std::string before = store().toJson();

  // "Cancel": the billed job stays.
  answer = false;
  // A job with lines or payments asks first; refusing leaves the store unchanged.
  ASSERT_TRUE(chooseFromMenu(cardOf(billed.id), "delete"));
  EXPECT_EQ(asked, QStringList{u("Delete job card?")});
  EXPECT_EQ(store().toJson(), before);

  answer = true;
  ASSERT_TRUE(chooseFromMenu(cardOf(billed.id), "delete"));
  EXPECT_EQ(store().jobs().byId(billed.id), nullptr);
  // Deleting the job removes its lines with it.
  EXPECT_TRUE(store().partsForJob(billed.id).empty());
  EXPECT_EQ(stockOf(pad.id), 3);  // issued stays issued
  MessageBar* bar = MessageBar::current(service);
  ASSERT_NE(bar, nullptr);
  // JOB-0001 is the first job added after clearAll.
  EXPECT_EQ(bar->text(), u("Job card JOB-0001 deleted."));
  ASSERT_NE(bar->actionButton(), nullptr);
  QTest::mouseClick(bar->actionButton(), Qt::LeftButton);
  // Exactly as it was: ids, uids, its line and its payment.
  EXPECT_EQ(store().toJson(), before);
  ASSERT_NE(cardOf(billed.id), nullptr);
  EXPECT_EQ(text(cardOf(billed.id), "paid"), u("₹500"));

  // A job with nothing billed goes at once, still with Undo.
  asked.clear();
  // A job with no lines or payments is deleted without asking.
  ASSERT_TRUE(chooseFromMenu(cardOf(bare.id), "delete"));
  EXPECT_TRUE(asked.isEmpty());
  EXPECT_EQ(store().jobs().byId(bare.id), nullptr);
  ASSERT_NE(MessageBar::current(service), nullptr);
  ASSERT_NE(MessageBar::current(service)->actionButton(), nullptr);
  EXPECT_TRUE(MessageBar::current(service)->actionButton()->isVisible());
}

TEST_F(WorkshopScreensTest, RemovedLineAndOrderComeBackWithUndo) {
  const Part oil = addPart("Engine oil", 10, 2, 300, 400);
  const Job job = addJob("Asha", "KA01", "open");
  JobPart line;
  line.jobId = job.id;
  line.partId = oil.id;
  line.name = "Engine oil";
  line.qty = 2;
  line.rate = 400;
  line.cost = 300;
  // Adding the line issues 2, leaving 8.
  const int64_t lineId = store().addJobPart(line, oil.id).id;
  auto* service = open<ServiceScreen>();
  const std::string issued = store().toJson();
  // Removing puts the 2 back (10); Undo issues them again (8) and keeps the same line id.
  QTest::mouseClick(card(0)->findChild<QToolButton*>(QStringLiteral("line.0.remove")), Qt::LeftButton);
  EXPECT_EQ(stockOf(oil.id), 10);
  ASSERT_NE(MessageBar::current(service), nullptr);
  QTest::mouseClick(MessageBar::current(service)->actionButton(), Qt::LeftButton);
  EXPECT_EQ(stockOf(oil.id), 8);
  EXPECT_EQ(store().jobParts().byId(lineId)->name, "Engine oil");
  EXPECT_EQ(store().toJson(), issued);

  // A received order asks first and says the stock stays; Undo brings its lines back.
  Vendor v;
  v.name = "Alpha";
  PurchaseOrder po;
  // The order is built in the store with one line of 4 and received, taking oil from 8 to 12.
  po.vendorId = store().addVendor(v).id;
  const int64_t poId = store().addPO(po).id;
  POLine pl;
  pl.poId = poId;
  pl.partId = oil.id;
  pl.name = "Engine oil";
  pl.qty = 4;
  pl.rate = 290;
  store().addPOLine(pl);
  ASSERT_TRUE(store().receivePO(poId));
  auto* purchase = open<PurchaseScreen>();
  const std::string received = store().toJson();
  // A received order asks first; deleting it drops the order and its lines but leaves the received
  // stock at 12.
  ASSERT_TRUE(chooseFromMenu(card(0), "delete"));
  EXPECT_EQ(asked, QStringList{u("Delete purchase order?")});
  EXPECT_TRUE(store().purchaseOrders().empty());
  EXPECT_TRUE(store().poLines().empty());
  EXPECT_EQ(stockOf(oil.id), 12);
  ASSERT_NE(MessageBar::current(purchase), nullptr);
  QTest::mouseClick(MessageBar::current(purchase)->actionButton(), Qt::LeftButton);
  // Undo restores the store as it was right after receiving.
  EXPECT_EQ(store().toJson(), received);
  EXPECT_EQ(text(card(0), "line.0"), u("Engine oil  ×4"));
}

TEST_F(WorkshopScreensTest, ExpenseUndoStaysTenSecondsAndWhileHovered) {
  Expense e;
  // 1250.50 checks that paise show in the row and in both month totals.
  e.amount = 1250.50;
  e.note = "Tea";
  e.onDate = LocalDateTime::now();
  const Expense added = store().addExpense(e);
  auto* books = open<BooksScreen>();
  // Paise are shown, and the month's lines add up as shown.
  EXPECT_EQ(text(card(0), "amount"), u("₹1,250.50"));
  EXPECT_EQ(text(books, "expenses"), u("-₹1,250.50"));
  EXPECT_EQ(text(books, "net"), u("-₹1,250.50"));
  card(0)->setFocus();
  // Delete on the focused row shows a bar with Undo; the QPointer tells whether the bar was
  // destroyed.
  QTest::keyClick(card(0), Qt::Key_Delete);
  MessageBar* bar = MessageBar::current(books);
  ASSERT_NE(bar, nullptr);
  QPointer<MessageBar> alive(bar);
  // Past the plain message's time it is still there.
  QTest::qWait(MessageBar::kShowMs + 300);
  ASSERT_TRUE(alive);
  EXPECT_TRUE(bar->isVisible());
  // The pointer on it holds it.
  QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), bar->mapToGlobal(QPointF(5, 5)));
  QCoreApplication::sendEvent(bar, &enter);
  EXPECT_TRUE(bar->isHeld());
  // Together with the first wait, the bar is kept kUndoMs + 600 ms; held by the pointer it must
  // still be alive to undo.
  QTest::qWait(MessageBar::kUndoMs - MessageBar::kShowMs + 300);
  ASSERT_TRUE(alive);
  QTest::mouseClick(bar->actionButton(), Qt::LeftButton);
  ASSERT_EQ(store().expenses().size(), 1u);
  // Equality compares the whole record, id and uid included.
  EXPECT_EQ(store().expenses()[0], added);  // the same id and uid, not a copy
}

TEST_F(WorkshopScreensTest, TheWheelOverAnUnfocusedDropDownLeavesItAlone) {
  addPart("Bulb", 10, 2, 20, 40);
  addPart("Horn", 3, 1, 150, 250);
  addJob("Asha", "KA01", "open");
  open<ServiceScreen>();
  ASSERT_TRUE(chooseFromMenu(card(0), "part"));
  auto* combo = field<QComboBox>("line.part");
  ASSERT_NE(combo, nullptr);
  // Focus is on the name field, so the combo is unfocused when the wheel arrives.
  field("line.name")->setFocus();
  auto wheel = [&] {
    // The wheel event is aimed at the combo's centre.
    const QPointF at(combo->width() / 2.0, combo->height() / 2.0);
    QWheelEvent down(at, combo->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                     Qt::NoScrollPhase, false);
    QApplication::sendEvent(combo, &down);
  };
  wheel();
  EXPECT_EQ(combo->currentIndex(), 0);
  // As in the form sheet test, StrongFocus keeps the wheel from giving the combo focus.
  EXPECT_EQ(combo->focusPolicy(), Qt::StrongFocus);
  combo->setFocus();
  wheel();
  EXPECT_EQ(combo->currentIndex(), 1);
}

// The parts of the "from stock" field as its popup of matches lists them now.
QStringList matchesShown(QComboBox* combo) {
  QStringList out;
  QCompleter* completer = combo->completer();
  // Empty when there is no completer or its popup is hidden, so an empty list also means no popup.
  if (!completer || !completer->popup()->isVisible()) return out;
  for (int i = 0; i < completer->completionCount(); ++i) {
    // Moving the completer's current row only changes which match currentCompletion reads, not the
    // combo's choice.
    completer->setCurrentRow(i);
    out << completer->currentCompletion();
  }
  return out;
}

// Typing into the "from stock" field filters the parts by any part of their
// label, whatever the case; arrows and Enter pick one, which fills the line
// and is issued from stock on save. Text naming no part never stands for one.
TEST_F(WorkshopScreensTest, PartPickerFiltersAsTypedAndPicksByKeys) {
  const Part oil = addPart("Engine oil", 10, 2, 300, 400);
  addPart("Gear oil", 4, 1, 220, 350);
  addPart("Coolant", 5, 1, 120, 200);
  addJob("Asha", "KA01 AB 1234", "open");
  open<ServiceScreen>();

  ASSERT_TRUE(chooseFromMenu(card(0), "part"));
  auto* combo = field<QComboBox>("line.part");
  ASSERT_NE(combo, nullptr);
  combo->setFocus();
  combo->lineEdit()->selectAll();
  // "OIL" matches "Engine oil" and "Gear oil" regardless of case; Coolant does not match.
  QTest::keyClicks(combo->lineEdit(), QStringLiteral("OIL"));
  // Labels show the stock with its unit, two spaces after the name.
  EXPECT_EQ(matchesShown(combo), (QStringList{u("Engine oil  (10 pcs)"), u("Gear oil  (4 pcs)")}));
  // Down to the first match, Enter picks it; the popup goes, the form stays.
  QWidget* popup = combo->completer()->popup();
  QTest::keyClick(popup, Qt::Key_Down);
  // Down moves from the text to the first match; Return picks Engine oil.
  QTest::keyClick(popup, Qt::Key_Return);
  QCoreApplication::processEvents();
  EXPECT_FALSE(popup->isVisible());
  ASSERT_NE(sheet(), nullptr);
  EXPECT_EQ(combo->currentData().toLongLong(), oil.id);
  EXPECT_EQ(fieldText("line.name"), u("Engine oil"));
  EXPECT_EQ(fieldText("line.rate"), u("400"));
  type("line.qty", "3");
  press(Qt::Key_Return, "line.qty");
  EXPECT_EQ(sheet(), nullptr);
  // Saving issues 3 of 10, leaving 7, and the line keeps the part's id.
  EXPECT_EQ(stockOf(oil.id), 7);
  ASSERT_EQ(store().jobParts().size(), 1u);
  EXPECT_EQ(store().jobParts()[0].partId, oil.id);

  // Text that names no part: leaving the field shows the free item again and
  // the line saved is a free one, with no stock moved.
  ASSERT_TRUE(chooseFromMenu(card(0), "part"));
  combo = field<QComboBox>("line.part");
  ASSERT_NE(combo, nullptr);
  combo->setFocus();
  combo->lineEdit()->selectAll();
  // No part's label contains "brake pads", so no popup is shown.
  QTest::keyClicks(combo->lineEdit(), QStringLiteral("brake pads"));
  EXPECT_EQ(matchesShown(combo), QStringList());
  type("line.name", "Brake pads (outside)");
  // Leaving the picker resets it to the free item, whose data is invalid.
  EXPECT_EQ(combo->lineEdit()->text(), u("Ad-hoc item (type below)"));
  EXPECT_FALSE(combo->currentData().isValid());
  type("line.rate", "900");
  press(Qt::Key_Return, "line.rate");
  EXPECT_EQ(sheet(), nullptr);
  ASSERT_EQ(store().jobParts().size(), 2u);
  // The free line has no part id and stock stays at 7.
  EXPECT_EQ(store().jobParts()[1].partId, std::nullopt);
  EXPECT_EQ(stockOf(oil.id), 7);
}

// An order line picks its part the same way, and a form over thousands of
// parts builds none of their rows until they are shown.
TEST_F(WorkshopScreensTest, OrderLinePartPickerOverManyParts) {
  Vendor alpha;
  alpha.name = "Alpha";
  const Vendor v = store().addVendor(alpha);
  // Stock is i % 7, so Part 3999 has 3999 − 7×571 = 2, shown as "(2 pcs)".
  for (int i = 1; i <= 4000; ++i) addPart(("Part " + std::to_string(i)).c_str(), i % 7, 1, 10, 20);
  PurchaseOrder po;
  po.vendorId = v.id;
  store().addPO(po);
  open<PurchaseScreen>();
  ASSERT_TRUE(chooseFromMenu(card(0), "line"));
  auto* combo = field<QComboBox>("poLine.part");
  ASSERT_NE(combo, nullptr);
  // 4001 entries: the 4000 parts and one more.
  EXPECT_EQ(combo->count(), 4001);
  combo->setFocus();
  combo->lineEdit()->selectAll();
  // Only Part 3999 contains "part 3999" among the 4000 labels.
  QTest::keyClicks(combo->lineEdit(), QStringLiteral("part 3999"));
  EXPECT_EQ(matchesShown(combo), QStringList{u("Part 3999  (2 pcs)")});
  QWidget* popup = combo->completer()->popup();
  QTest::keyClick(popup, Qt::Key_Down);
  QTest::keyClick(popup, Qt::Key_Return);
  EXPECT_EQ(fieldText("poLine.name"), u("Part 3999"));
  type("poLine.qty", "5");
  press(Qt::Key_Return, "poLine.qty");
  EXPECT_EQ(sheet(), nullptr);
  ASSERT_EQ(store().poLines().size(), 1u);
  // parts()[3998] is the 3999th part added.
  EXPECT_EQ(store().poLines()[0].partId, store().parts()[3998].id);
  EXPECT_EQ(store().poLines()[0].qty, 5);
}

TEST_F(WorkshopScreensTest, JobPaymentTakesItsModeAndAPaidDeliveredJobIsLocked) {
  const Job job = addJob("Asha", "KA01", "ready");
  // Leaves a bill of 900 on a ready job.
  store().setJobCharges(job.id, 900, 0);
  open<ServiceScreen>();
  ASSERT_TRUE(chooseFromMenu(card(0), "pay"));
  auto* mode = field<QComboBox>("payment.mode");
  ASSERT_NE(mode, nullptr);
  // Entry 1 of the mode list is UPI; one step picks it and it is stored as "upi".
  EXPECT_EQ(mode->itemText(1), u("UPI"));
  pickByKeys("payment.mode", 1);
  // The full 900 on a ready job delivers it, as in the earlier payment test.
  press(Qt::Key_Return);
  const Job& paid = *store().jobs().byId(job.id);
  EXPECT_EQ(paid.status, "delivered");
  ASSERT_EQ(paid.payments.size(), 1u);
  EXPECT_EQ(paid.payments[0].mode, "upi");
  EXPECT_EQ(paid.payments[0].amount, 900);

  // Delivered and paid: only what changes nothing, and Reopen.
  EXPECT_EQ(menuKeys(card(0)), (QStringList{"reopen", "shareBill", "printBill", "-", "history", "delete"}));
  answer = false;
  ASSERT_TRUE(chooseFromMenu(card(0), "reopen"));
  EXPECT_EQ(asked, QStringList{u("Reopen job?")});
  EXPECT_EQ(store().jobs().byId(job.id)->status, "delivered");
  const std::string locked = store().toJson();
  // Run directly, the labour action opens no form and changes nothing while the job is locked.
  static_cast<ServiceScreen*>(screen.get())->runJobAction(job.id, QStringLiteral("labour"));
  EXPECT_EQ(sheet(), nullptr);
  EXPECT_EQ(store().toJson(), locked);

  answer = true;
  ASSERT_TRUE(chooseFromMenu(card(0), "reopen"));
  // Confirmed, reopen returns the job to ready and labour is offered again.
  EXPECT_EQ(store().jobs().byId(job.id)->status, "ready");
  EXPECT_TRUE(menuKeys(card(0)).contains(u("labour")));
}

TEST_F(WorkshopScreensTest, EveryControlHasAnAccessibleName) {
  Vendor v;
  v.name = "Alpha";
  store().addVendor(v);
  addPart("Bulb", 1, 2, 20, 40);
  addJob("Asha", "KA01", "open");
  Expense e;
  e.amount = 10;
  e.onDate = LocalDateTime::now();
  store().addExpense(e);
  // Bulb at stock 1 under reorder 2 becomes an auto order, so the purchase screen has a card.
  store().generateAutoPO();
  auto unnamed = [](QWidget* root) {
    QStringList out;
    for (QWidget* w : root->findChildren<QWidget*>()) {
      // Only controls visible within the root and able to take focus are checked: buttons, line
      // edits, combos and plain text edits.
      if (!w->isVisibleTo(root) || w->focusPolicy() == Qt::NoFocus) continue;
      if (!(qobject_cast<QAbstractButton*>(w) || qobject_cast<QLineEdit*>(w) || qobject_cast<QComboBox*>(w) ||
            qobject_cast<QPlainTextEdit*>(w)))
        continue;
      // Entries read "objectName:ClassName" so a failure names the control.
      if (w->accessibleName().isEmpty()) out.append(w->objectName() + QLatin1Char(':') + w->metaObject()->className());
    }
    return out;
  };
  const std::function<void(WorkshopScreensTest&)> opens[] = {
      [](auto& f) {
        f.template open<ServiceScreen>();
        f.chooseFromMenu(f.card(0), "part");
      },
      [](auto& f) {
        f.template open<PartsScreen>();
        f.chooseFromMenu(f.card(0), "edit");
      },
      [](auto& f) {
        f.template open<PurchaseScreen>();
        f.chooseFromMenu(f.card(0), "line");
      },
      [](auto& f) {
        f.template open<VendorsScreen>();
        f.chooseFromMenu(f.card(0), "edit");
      },
      [](auto& f) {
        auto* books = f.template open<BooksScreen>();
        QTest::mouseClick(books->addButton(), Qt::LeftButton);
      },
  };
  for (const auto& openIt : opens) {
    openIt(*this);
    // The screen and its open sheet are checked apart, since the sheet may be a window of its own.
    EXPECT_EQ(unnamed(screen.get()), QStringList());
    ASSERT_NE(sheet(), nullptr);
    EXPECT_EQ(unnamed(sheet()), QStringList());
    sheet()->close();
  }
}


// A shop that bills with GST is asked for the codes and rates of its parts and
// free job lines; a refused one is said at its field and nothing is saved.
TEST_F(WorkshopScreensTest, GstCodesOfPartsAndLinesAreRefusedAtTheFieldWithTheReason) {
  auto* parts = open<PartsScreen>();
  QTest::mouseClick(parts->addButton(), Qt::LeftButton);
  // Until a shop GSTIN is saved, the part form has no HSN field.
  EXPECT_EQ(field("part.hsn"), nullptr);  // no GSTIN: none of it
  answer = true;
  press(Qt::Key_Escape);
  // Saving a shop GSTIN with default settings turns the GST fields on.
  ASSERT_TRUE(store().saveGstProfile("29AABCU9603R1ZJ", GstSettings{}));

  struct Case {
    const char* field;
    const char* typed;
    const char* reason;
  } cases[] = {
      {"part.hsn", "ABCD", "An HSN or SAC code has digits only."},
      {"part.hsn", "870", "An HSN or SAC code has 4, 6 or 8 digits."},
      {"part.gstRate", "17", "The GST rate is 0, 5, 12, 18 or 28 %."},
      {"part.cess", "120", "The cess is a percentage from 0 to 100."},
  };
  // Each case types a valid name and one bad GST value; the exact reason must show at the field
  // and the store must stay as before.
  for (const Case& c : cases) {
    const std::string before = store().toJson();
    QTest::mouseClick(parts->addButton(), Qt::LeftButton);
    ASSERT_NE(sheet(), nullptr) << c.field;
    type("part.name", "Tyre");
    type(c.field, u(c.typed));
    press(Qt::Key_Return);
    ASSERT_NE(sheet(), nullptr) << c.field;
    EXPECT_EQ(fieldError(c.field), u(c.reason)) << c.field;
    EXPECT_EQ(store().toJson(), before) << c.field;
    answer = true;
    press(Qt::Key_Escape);
  }

  QTest::mouseClick(parts->addButton(), Qt::LeftButton);
  type("part.name", "Tyre");
  type("part.hsn", "4011");
  type("part.gstRate", "28");
  press(Qt::Key_Return);
  ASSERT_EQ(store().parts().size(), 1u);
  // Stored as code "4011", rate 28 and no cess.
  EXPECT_EQ(store().parts()[0].gst, (GstCode{"4011", 28, std::nullopt}));

  // A free line on a job card with its own rate.
  addJob("Asha", "KA01 AB 1234", "open");
  open<ServiceScreen>();
  ASSERT_TRUE(chooseFromMenu(card(0), "part"));
  type("line.name", "Coolant");
  type("line.rate", "100");
  // 12.5 is not an allowed rate, so the line is refused and nothing saved.
  type("line.gstRate", "12.5");
  press(Qt::Key_Return);
  EXPECT_EQ(fieldError("line.gstRate"), u("The GST rate is 0, 5, 12, 18 or 28 %."));
  EXPECT_TRUE(store().jobParts().empty());
  type("line.gstRate", "5");
  type("line.hsn", "3820");
  press(Qt::Key_Return);
  ASSERT_EQ(store().jobParts().size(), 1u);
  EXPECT_EQ(store().jobParts()[0].gst, (GstCode{"3820", 5, std::nullopt}));

  // The bill's customer GSTIN and place of supply, from the job card's menu.
  const int64_t jobId = store().jobs()[0].id;
  ASSERT_TRUE(chooseFromMenu(card(0), "gstParty"));
  ASSERT_NE(sheet(), nullptr);
  const std::string before = store().toJson();
  // The first GSTIN fails its check character; the second, typed in lower case with another last
  // character, is accepted and stored upper-cased.
  type("party.gstin", "27AAPFU0939F1ZW");
  press(Qt::Key_Return);
  ASSERT_NE(sheet(), nullptr);
  EXPECT_EQ(fieldError("party.gstin"),
            u("The last character of this GSTIN is not its check character; look for a typing mistake."));
  EXPECT_EQ(store().toJson(), before);
  type("party.gstin", "27aapfu0939f1zv");
  press(Qt::Key_Return);
  EXPECT_EQ(sheet(), nullptr);
  EXPECT_EQ(store().jobs().byId(jobId)->gst.customerGstin, "27AAPFU0939F1ZV");
  // A walk-in from another state: the state chosen on the bill.
  ASSERT_TRUE(chooseFromMenu(card(0), "gstParty"));
  // An empty string sends no keys and leaves the old text selected; the Backspace below deletes
  // it.
  type("party.gstin", "");
  field("party.gstin")->setFocus();
  QTest::keyClick(field("party.gstin"), Qt::Key_Backspace);
  // 33 steps down the state list give a place of supply of "33"; with no customer GSTIN, the
  // chosen state is stored.
  pickByKeys("party.state", 33);
  press(Qt::Key_Return, "party.gstin");
  EXPECT_EQ(store().jobs().byId(jobId)->gst.customerGstin, "");
  EXPECT_EQ(store().jobs().byId(jobId)->gst.placeOfSupply, "33");
}

}  // namespace
}  // namespace motors
