/*
 * End-to-end tests of the vehicles screen, driven through its real widgets on the vehicles-tab
 * fixture and checked in the store and on the cards. They cover adding, editing, selling and
 * paying, refusals, the card menu, photos, the custody register, papers, harvesting parts, the
 * showroom form, search, accessible names and a GST bill. The fixture's pick, sheet, type, press,
 * errorOf and pump helpers open menu actions and fill form sheets. answer sets the reply to
 * confirmation questions and asked records their titles. Several tests replace platform hooks
 * (file dialogs, URL opener, family registry) and restore them where the shown code does so.
 */
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <functional>
#include <memory>

#include "app/family/family_context.h"
#include "app/family/registry.h"
#include "app/platform/dialogs.h"
#include "app/platform/url_launcher.h"
#include "app/screens/custody_screen.h"
#include "app/screens/dashboard_screen.h"
#include "app/screens/photo_viewer.h"
#include "app/screens/vehicle_form_kit.h"
#include "app/screens/vehicles_screen.h"
#include "app/shell/motors_app.h"
#include "app/shell/screen_context.h"
#include "app/widgets/form_sheet.h"
#include "app/widgets/message_bar.h"
#include "app/widgets/money_field.h"
#include "app/widgets/stat_card.h"
#include "core/prefs/memory_preferences.h"
#include "core/store/motor_store.h"
#include "core/vehicles/custody.h"
#include "core/vehicles/sale_figures.h"
#include "weblink/web_base.h"
#include "core/gst/invoices.h"
#include "vehicles_tab_fixture.h"

namespace motors {
namespace {

// Expected texts contain ₹, ·, emoji and dashes, so they are built from UTF-8 explicitly.
QString u(const char* utf8) { return QString::fromUtf8(utf8); }

// Encodes an 8×6 image filled with one colour as PNG bytes. The tests base64 these into photo data
// and recognise each photo by its colour.
QByteArray pngBytes(Qt::GlobalColor colour) {
  QImage image(8, 6, QImage::Format_RGB32);
  image.fill(colour);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

// An empty subclass that gives these tests their own suite name on the shared fixture.
class VehicleScreensTest : public VehiclesTabTest {};

// ---- the whole way through: add, edit, sell, pay ----

TEST_F(VehicleScreensTest, AddEditSellAndPayThroughTheForms) {
  openVehicles();
  // A separate dashboard checks that its stat cards follow store changes made through the vehicle
  // forms. stat(i) reads card i by object name.
  auto dashboard = std::unique_ptr<QWidget>(createDashboardScreen(*ctx));
  dashboard->resize(1000, 900);
  auto stat = [&](int i) {
    return dashboard->findChild<StatCard*>(QStringLiteral("dashboard.stat.%1").arg(i))->value();
  };
  // Starting figures: 4 in stock, 1 sold this month.
  ASSERT_EQ(stat(0), u("4"));  // vehicles in stock
  ASSERT_EQ(stat(2), u("1"));  // sold this month

  // Add.
  QTest::mouseClick(vehicles()->addButton(), Qt::LeftButton);
  FormSheet* add = sheet("vehicle");
  ASSERT_NE(add, nullptr);
  EXPECT_EQ(add->findChild<QLabel*>("form-sheet-title")->text(), u("Add vehicle"));
  type(add, "vehicleForm.make", "Tata");
  type(add, "vehicleForm.model", "Punch");
  type(add, "vehicleForm.year", "2022");
  // Digit grouping is accepted: "15,000" gives 15000 and "4,50,000" gives 450000. The
  // registration's outer spaces are trimmed and the inner ones kept.
  type(add, "vehicleForm.km", "15,000");
  type(add, "vehicleForm.regNo", "  HR26 ZZ 1111 ");
  type(add, "vehicleForm.purchase", "4,50,000");
  type(add, "vehicleForm.ask", "5,20,000");
  press(add, Qt::Key_Return);
  ASSERT_EQ(sheet("vehicle"), nullptr) << "Enter saves and closes";
  ASSERT_EQ(store().vehicles().size(), 6u);
  const Vehicle added = store().vehicles().items().back();
  // The new vehicle gets id 6, status "available" and today as its acquisition date.
  EXPECT_EQ(added.id, 6);
  EXPECT_EQ(added.make, std::optional<std::string>("Tata"));
  EXPECT_EQ(added.regNo, std::optional<std::string>("HR26 ZZ 1111"));
  EXPECT_EQ(added.km, std::optional<int64_t>(15000));
  EXPECT_EQ(added.acqCost, 450000);
  EXPECT_EQ(added.askPrice, 520000);
  EXPECT_EQ(added.status, "available");
  EXPECT_EQ(added.acqDate, std::optional<LocalDateTime>(LocalDateTime::now()));
  EXPECT_EQ(stat(0), u("5"));

  // Edit: the pre-filled form saves the typed change and keeps the rest.
  pick(6, "edit");
  FormSheet* editSheet = sheet("vehicle");
  ASSERT_NE(editSheet, nullptr);
  EXPECT_EQ(editSheet->findChild<QLabel*>("form-sheet-title")->text(), u("Edit vehicle"));
  // The edit form shows stored money back with the same grouping.
  EXPECT_EQ(edit(editSheet, "vehicleForm.purchase")->text(), u("4,50,000"));
  type(editSheet, "vehicleForm.km", "16000");
  press(editSheet, Qt::Key_Return);
  ASSERT_EQ(sheet("vehicle"), nullptr);
  Vehicle edited = *store().vehicleById(6);
  EXPECT_EQ(edited.km, std::optional<int64_t>(16000));
  // km is put back before comparing the whole vehicle, which proves the edit touched nothing else.
  edited.km = added.km;
  EXPECT_EQ(edited, added) << "nothing else changed";

  // Sell with part of the price paid now.
  pick(6, "sell");
  FormSheet* sale = sheet("sale");
  ASSERT_NE(sale, nullptr);
  // The sale price is pre-filled from the asking price, and focus starts there.
  EXPECT_EQ(edit(sale, "sale.price")->text(), u("5,20,000"));
  EXPECT_EQ(QApplication::focusWidget(), edit(sale, "sale.price")) << "the first field has the focus";
  type(sale, "sale.buyer", " Meera Joshi ");
  type(sale, "sale.paidNow", "2,00,000");
  // Mode index 1 is stored as "upi".
  sale->findChild<QComboBox*>("sale.mode")->setCurrentIndex(1);
  press(sale, Qt::Key_Return);
  ASSERT_EQ(sheet("sale"), nullptr);
  const Sale* recorded = store().saleForVehicle(6);
  ASSERT_NE(recorded, nullptr);
  EXPECT_EQ(recorded->salePrice, 520000);
  EXPECT_EQ(recorded->buyerName, std::optional<std::string>("Meera Joshi"));
  EXPECT_EQ(recorded->payMode, std::optional<std::string>("upi"));
  // The paid-now amount becomes a payment of 200000. The balance is 520000 − 200000 = 320000,
  // which the card shows as ₹3.20 L.
  EXPECT_EQ(store().paidFor(6), 200000);
  EXPECT_EQ(store().vehicleById(6)->status, "sold");
  EXPECT_EQ(stat(0), u("4"));
  EXPECT_EQ(stat(2), u("2"));

  // The card follows under "Sold"; a second payment through the payments sheet.
  QTest::mouseClick(screen->findChild<QWidget*>("vehicles.chip.sold"), Qt::LeftButton);
  EXPECT_EQ(figure(6, "balance"), u("₹3.20 L"));
  pick(6, "payments");
  FormSheet* payments = sheet("payments");
  ASSERT_NE(payments, nullptr);
  EXPECT_EQ(payments->findChild<QLabel*>("payments.balance")->text(), u("Balance: ₹3,20,000"));
  // Save on the payments sheet opens the payment sheet, pre-filled with the balance of 3,20,000.
  QTest::mouseClick(payments->saveButton(), Qt::LeftButton);
  FormSheet* pay = sheet("payment");
  ASSERT_NE(pay, nullptr);
  EXPECT_EQ(edit(pay, "payment.amount")->text(), u("3,20,000"));
  type(pay, "payment.amount", "1,00,000");
  type(pay, "payment.note", "Second instalment");
  press(pay, Qt::Key_Return);
  ASSERT_EQ(sheet("payment"), nullptr);
  ASSERT_NE(sheet("payments"), nullptr) << "the payments sheet stays open and follows";
  // With 1,00,000 more, received is 3,00,000 and the balance 2,20,000. The still-open payments
  // sheet updates.
  EXPECT_EQ(payments->findChild<QLabel*>("payments.balance")->text(), u("Balance: ₹2,20,000"));
  EXPECT_EQ(payments->findChild<QLabel*>("payments.received")->text(), u("Received: ₹3,00,000"));
  EXPECT_EQ(store().paidFor(6), 300000);
  EXPECT_EQ(figure(6, "balance"), u("₹2.20 L"));

  // Deleting the first payment shows at once.
  QWidget* first = payments->findChild<QWidget*>("payments.row.0");
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->findChild<QLabel*>("when")->text(), u("31 Jan 2025 · Initial payment"));
  // Deleting the first 2,00,000 payment leaves 1,00,000 paid, so the balance becomes 5,20,000 −
  // 1,00,000 = 4,20,000.
  QTest::mouseClick(first->findChild<QToolButton*>("delete"), Qt::LeftButton);
  pump();
  EXPECT_EQ(store().paidFor(6), 100000);
  EXPECT_EQ(payments->findChild<QLabel*>("payments.balance")->text(), u("Balance: ₹4,20,000"));
}

TEST_F(VehicleScreensTest, SalePaidNowBlankIsTheWholePriceAndZeroIsNoPayment) {
  struct Case {
    const char* paidNow;
    size_t payments;
    double paid;
  };
  // Blank paid-now records one payment of the whole 480000, "0" records none, and a typed amount
  // records exactly that amount.
  const Case cases[] = {{"", 1, 480000}, {"0", 0, 0}, {"1,20,000", 1, 120000}};
  openVehicles();
  for (const Case& c : cases) {
    // Resetting the store for each case makes vehicle 1 unsold again.
    app->store().resetAll();
    pick(1, "sell");
    FormSheet* sale = sheet("sale");
    ASSERT_NE(sale, nullptr);
    type(sale, "sale.price", "4,80,000");
    // An empty case leaves the field untouched rather than typing into it.
    if (*c.paidNow) type(sale, "sale.paidNow", c.paidNow);
    press(sale, Qt::Key_Return);
    ASSERT_EQ(sheet("sale"), nullptr) << c.paidNow;
    EXPECT_EQ(store().paymentsFor(1).size(), c.payments) << c.paidNow;
    EXPECT_EQ(store().paidFor(1), c.paid) << c.paidNow;
  }
}

// ---- refusals ----

TEST_F(VehicleScreensTest, RefusedFormsStayOpenWithTheErrorAtTheFieldAndChangeNothing) {
  openVehicles();
  // A snapshot of the whole store. Comparing it after both refusals proves nothing was written.
  const std::string before = store().toJson();

  QTest::mouseClick(vehicles()->addButton(), Qt::LeftButton);
  FormSheet* add = sheet("vehicle");
  ASSERT_NE(add, nullptr);
  type(add, "vehicleForm.model", "Only a model");
  press(add, Qt::Key_Return);
  ASSERT_NE(sheet("vehicle"), nullptr);
  // A model alone is refused. The error sits at make, and focus moves there.
  EXPECT_EQ(errorOf(add, "vehicleForm.make"), u("Enter a make or a registration number."));
  EXPECT_TRUE(edit(add, "vehicleForm.make")->hasFocus());
  // Esc asks first once something was typed; keeping on editing keeps the form.
  answer = false;
  press(add, Qt::Key_Escape);
  EXPECT_EQ(asked, QStringList{u("Discard changes?")});
  ASSERT_NE(sheet("vehicle"), nullptr);
  answer = true;
  press(add, Qt::Key_Escape);
  EXPECT_EQ(sheet("vehicle"), nullptr);

  pick(2, "sell");
  FormSheet* sale = sheet("sale");
  ASSERT_NE(sale, nullptr);
  // A cleared price refuses the sale even with a buyer typed.
  edit(sale, "sale.price")->clear();
  type(sale, "sale.buyer", "Ravi");
  press(sale, Qt::Key_Return);
  ASSERT_NE(sheet("sale"), nullptr);
  EXPECT_EQ(errorOf(sale, "sale.price"), u("Enter a sale price above 0."));
  sale->reject();

  EXPECT_EQ(store().toJson(), before);

  // An untouched form closes with Esc without a question.
  asked.clear();
  // asked was cleared, so an Esc on the unchanged edit form must close it without recording any
  // question.
  pick(2, "edit");
  press(sheet("vehicle"), Qt::Key_Escape);
  EXPECT_EQ(sheet("vehicle"), nullptr);
  EXPECT_TRUE(asked.isEmpty());
}

// ---- the card menu ----

TEST_F(VehicleScreensTest, MenuEntriesByStatusAndMode) {
  // Each case builds a single vehicle. sold adds a sale for it, and actions is the exact expected
  // menu in order.
  struct Case {
    const char* mode;
    const char* status;
    const char* regNo;
    bool sold;
    bool publicOn;
    QStringList actions;
  };
  // Every action in the order the expected lists keep.
  const QStringList all{"edit", "sell", "papers", "showroom", "payments", "shareReceipt", "printReceipt", "startTrip",
                        "endTrip", "note", "return", "dismantle", "harvest", "number", "history", "delete"};
  // Across the cases: number needs a registration; payments and receipts need a sale; note is
  // consignment-only; return and dismantle need the vehicle in stock; harvest needs dismantled.
  const Case cases[] = {
      {"purchase", "available", "HR26 A 1", false, false,
       {"edit", "sell", "papers", "showroom", "startTrip", "dismantle", "number", "history", "delete"}},
      {"purchase", "reserved", "", false, true,
       {"edit", "sell", "papers", "showroom", "startTrip", "dismantle", "history", "delete"}},
      {"consignment", "available", "HR26 A 1", false, false,
       {"edit", "sell", "papers", "showroom", "startTrip", "note", "return", "number", "history", "delete"}},
      {"consignment", "sold", "HR26 A 1", true, true,
       {"edit", "papers", "payments", "shareReceipt", "printReceipt", "note", "number", "history", "delete"}},
      {"purchase", "sold", "", true, false, {"edit", "papers", "payments", "shareReceipt", "printReceipt", "history", "delete"}},
      {"purchase", "dismantled", "", false, false, {"edit", "papers", "harvest", "history", "delete"}},
      {"consignment", "returned", "", false, false, {"edit", "papers", "note", "history", "delete"}},
      // A status from elsewhere counts as not in stock, yet can still be sold.
      {"purchase", "on_hold", "", false, false, {"edit", "sell", "papers", "history", "delete"}},
  };
  for (const Case& c : cases) {
    // The store is cleared for each case so the vehicle's menu depends only on that case.
    store().clearAll();
    Vehicle v;
    v.make = "Maruti";
    v.acqMode = c.mode;
    v.status = c.status;
    v.publicOn = c.publicOn;
    if (*c.regNo) v.regNo = c.regNo;
    const int64_t id = store().addVehicle(v).id;
    if (c.sold) {
      Sale s;
      s.vehicleId = id;
      s.salePrice = 1000;
      // The sale goes in through syncPut and commitFromSync rather than a form.
      store().syncPut(s, std::nullopt);
      store().commitFromSync();
    }
    QStringList actions;
    for (const VehicleMenuEntry& e : VehiclesScreen::menuEntries(store(), *store().vehicleById(id)))
      actions << e.action;
    EXPECT_EQ(actions, c.actions) << c.mode << " " << c.status;
  }

  // Texts carry their emoji in front of the translated text; the listing shows its tick.
  store().resetAll();
  // Vehicle 3 is the demo consignment scooter. Listing it publicly adds the tick to the showroom
  // text.
  Vehicle listed = *store().vehicleById(3);
  listed.publicOn = true;
  store().saveVehicle(listed);
  const auto entries = VehiclesScreen::menuEntries(store(), *store().vehicleById(3));
  EXPECT_EQ(entries[3], (VehicleMenuEntry{u("showroom"), u("🌐 Online showroom ✓")}));
  EXPECT_EQ(entries[4], (VehicleMenuEntry{u("startTrip"), u("🚗 Start trip")}));
  EXPECT_EQ(entries[5], (VehicleMenuEntry{u("note"), u("🧾 Custody note")}));
  EXPECT_EQ(entries[6], (VehicleMenuEntry{u("return"), u("↩️ Return to owner")}));
}

TEST_F(VehicleScreensTest, MenuOpensOnTheButtonAndOnARightClick) {
  openVehicles();
  QWidget* card = cardOf(1);
  ASSERT_NE(card, nullptr);
  // The context-menu event is sent straight to the card. The menu it opens is found as the card's
  // child.
  QContextMenuEvent right(QContextMenuEvent::Mouse, QPoint(20, 20), card->mapToGlobal(QPoint(20, 20)));
  QApplication::sendEvent(card, &right);
  QMenu* menu = card->findChild<QMenu*>();
  ASSERT_NE(menu, nullptr);
  EXPECT_TRUE(menu->isVisible());
  QStringList texts;
  for (QAction* a : menu->actions()) texts << a->text();
  EXPECT_EQ(texts, (QStringList{u("Edit"), u("Record sale"), u("📄 Papers checklist"), u("🌐 Online showroom"),
                                u("🚗 Start trip"), u("🔧 Dismantle for parts"), u("🔢 Read number plate"), u("🕘 History"),
                                u("Delete")}));
  menu->close();

  // Delete and dismantle ask first; a no changes nothing.
  answer = false;
  // With answer false both questions are asked and the vehicle stays available.
  pick(1, "delete");
  pick(1, "dismantle");
  EXPECT_EQ(asked, (QStringList{u("Delete vehicle"), u("Dismantle for parts")}));
  EXPECT_EQ(store().vehicleById(1)->status, "available");
  answer = true;
  pick(1, "dismantle");
  EXPECT_EQ(store().vehicleById(1)->status, "dismantled");
  QTest::mouseClick(screen->findChild<QWidget*>("vehicles.chip.sold"), Qt::LeftButton);
  // Deleting sold vehicle 5 also removes its sale.
  pick(5, "delete");
  EXPECT_EQ(store().vehicleById(5), nullptr);
  EXPECT_EQ(store().saleForVehicle(5), nullptr);

  QTest::mouseClick(screen->findChild<QWidget*>("vehicles.chip.available"), Qt::LeftButton);
  // The number entry opens the family's plate reader on this registration.
  struct Restore {
    UrlOpener opener = urlOpener();
    ~Restore() {
      urlOpener() = opener;
      resetVeskRegistryForTests();
    }
  } restore;
  QList<QUrl> opened;
  bool launched = true;
  // Records each URL and reports success or failure through launched.
  urlOpener() = [&](const QUrl& url) {
    opened << url;
    return launched;
  };
  // Any earlier message is dismissed so that the later check for no message means something.
  if (MessageBar* earlier = MessageBar::current(screen.get())) earlier->dismiss();
  pump();
  pick(4, "number");
  ASSERT_EQ(opened.size(), 1);
  // The registration's spaces appear percent-encoded as %20 in the reader's query.
  EXPECT_EQ(opened[0].toString(QUrl::FullyEncoded),
            familyWebBase().address + u("/static/plates/?do=read&vehicle=HR26%20GH%203456&from=motors"));
  EXPECT_EQ(MessageBar::current(screen.get()), nullptr);
  // A launcher that refuses, or a registry without the reader, is told in the message bar.
  launched = false;
  pick(4, "number");
  ASSERT_NE(MessageBar::current(screen.get()), nullptr);
  EXPECT_EQ(MessageBar::current(screen.get())->text(),
            u("The number plate reader app is not available on this computer."));
  MessageBar::current(screen.get())->dismiss();
  pump();
  ASSERT_EQ(MessageBar::current(screen.get()), nullptr);
  launched = true;
  // The registry lists only other apps. The opener is still called (two URLs now), yet the same
  // message appears.
  ASSERT_TRUE(applyVeskRegistry(R"({"apps":[{"id":"notes"},{"id":"chat"}]})"));
  pick(4, "number");
  EXPECT_EQ(opened.size(), 2);
  ASSERT_NE(MessageBar::current(screen.get()), nullptr);
  EXPECT_EQ(MessageBar::current(screen.get())->text(),
            u("The number plate reader app is not available on this computer."));
}

// ---- the edit form keeps what it does not show ----

TEST_F(VehicleScreensTest, ModeSwitchKeepsHiddenFieldsAndWhatTheFormDoesNotShow) {
  // Sets fields the form hides in purchase mode or never shows, plus a photo, so the save can be
  // checked to keep them.
  Vehicle v = *store().vehicleById(3);  // the consignment scooter
  v.commissionPct = 2.5;
  v.priceFloor = 99.6;
  v.custodyFee = 1500;
  v.custodyUntil = LocalDateTime::fromParts(2025, 3, 1);
  v.notes = "Keys with the owner";
  v.transmission = "manual";
  v.publicOn = true;
  v.depositAmount = 5000;
  store().saveVehicle(v);
  store().addVehiclePhoto(3, pngBytes(Qt::red).toBase64().toStdString());
  const Vehicle before = *store().vehicleById(3);

  openVehicles();
  pick(3, "edit");
  FormSheet* form = sheet("vehicle");
  ASSERT_NE(form, nullptr);
  EXPECT_TRUE(form->findChild<QWidget*>("vehicleForm.commission")->isVisible());
  EXPECT_EQ(edit(form, "vehicleForm.commission")->text(), u("2.5"));
  // A floor of 99.6 shows as 100. The stored 99.6 still survives the save unrounded.
  EXPECT_EQ(edit(form, "vehicleForm.floor")->text(), u("100"));
  EXPECT_EQ(form->findChild<QPushButton*>("vehicleForm.returnBy")->text(), u("Return to owner by 1 Mar 2025"));
  // Switching to purchase hides the commission and owner-authorised fields and shows the purchase
  // cost.
  QTest::mouseClick(form->findChild<QPushButton*>("vehicleForm.mode.purchase"), Qt::LeftButton);
  EXPECT_FALSE(form->findChild<QWidget*>("vehicleForm.commission")->isVisible()) << "the switch redraws";
  EXPECT_FALSE(form->findChild<QWidget*>("vehicleForm.ownerAuthorized")->isVisible());
  ASSERT_TRUE(form->findChild<QWidget*>("vehicleForm.purchase")->isVisible());
  type(form, "vehicleForm.purchase", "60,000");
  press(form, Qt::Key_Return);
  ASSERT_EQ(sheet("vehicle"), nullptr);

  Vehicle after = *store().vehicleById(3);
  EXPECT_EQ(after.acqMode, "purchase");
  EXPECT_EQ(after.acqCost, 60000);
  // Hidden and untouched fields keep their stored values, unrounded.
  EXPECT_EQ(after.commissionPct, 2.5);
  EXPECT_EQ(after.priceFloor, 99.6);
  EXPECT_EQ(after.custodyFee, 1500);
  EXPECT_EQ(after.custodyUntil, before.custodyUntil);
  EXPECT_EQ(after.notes, before.notes);
  EXPECT_EQ(after.transmission, before.transmission);
  EXPECT_EQ(after.photos, before.photos);
  EXPECT_EQ(after.photoUids, before.photoUids);
  EXPECT_EQ(after.publicOn, true);
  EXPECT_EQ(after.depositAmount, 5000);
  EXPECT_EQ(after.acqDate, before.acqDate);

  // Back to consignment: what was paid for it no longer counts.
  pick(3, "edit");
  // Switching back to consignment and saving clears acqCost to 0.
  form = sheet("vehicle");
  ASSERT_NE(form, nullptr);
  QTest::mouseClick(form->findChild<QPushButton*>("vehicleForm.mode.consignment"), Qt::LeftButton);
  press(form, Qt::Key_Return);
  // On failure, the message names the focused widget to show where the save stopped.
  ASSERT_EQ(sheet("vehicle"), nullptr) << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : "none");
  EXPECT_EQ(store().vehicleById(3)->acqCost, 0);
  EXPECT_EQ(store().vehicleById(3)->acqMode, "consignment");
}

// ---- photos ----

TEST_F(VehicleScreensTest, PhotosAddAndRemoveKeepTheirUidsInLine) {
  // A real PNG and a text file that only has a .png name.
  QTemporaryDir dir;
  const QString good = dir.filePath("car.png");
  const QString bad = dir.filePath("notes.png");
  {
    QFile f(good);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(pngBytes(Qt::blue));
    QFile g(bad);
    ASSERT_TRUE(g.open(QIODevice::WriteOnly));
    g.write("not a picture at all");
  }
  QString next;
  // The image dialog returns whatever next holds. An empty string acts as a cancelled choice.
  platformDialogs().openImage = [&next](QWidget*, const QString&) { return next; };
  // An old record: two photos and only one uid.
  Vehicle v = *store().vehicleById(2);
  // Two photos are saved without matching uids. The save fills in uids so there are two.
  v.photos = {pngBytes(Qt::red).toBase64().toStdString(), pngBytes(Qt::green).toBase64().toStdString()};
  store().saveVehicle(v);
  ASSERT_EQ(store().vehicleById(2)->photoUids.size(), 2u) << "the save brings the uids in line";

  openVehicles();
  next = good;
  QTest::mouseClick(cardOf(2)->findChild<QToolButton*>("addPhoto"), Qt::LeftButton);
  // QTRY_COMPARE keeps re-checking until the third photo is stored.
  QTRY_COMPARE(store().vehicleById(2)->photos.size(), 3u);
  const Vehicle withThree = *store().vehicleById(2);
  ASSERT_EQ(withThree.photoUids.size(), 3u);
  // The stored photo is the picked file's bytes, base64-encoded unchanged.
  EXPECT_EQ(withThree.photos[2], pngBytes(Qt::blue).toBase64().toStdString()) << "the whole file, as picked";

  // A file that is no picture is refused and changes nothing.
  next = bad;
  QTest::mouseClick(cardOf(2)->findChild<QToolButton*>("addPhoto"), Qt::LeftButton);
  QTRY_VERIFY(MessageBar::current(screen.get()) != nullptr);
  EXPECT_EQ(MessageBar::current(screen.get())->text(), u("Could not add photo on this device."));
  // The refused file leaves the vehicle exactly as it was with three photos.
  EXPECT_EQ(*store().vehicleById(2), withThree);
  // A cancelled choice says nothing.
  next.clear();
  QTest::mouseClick(cardOf(2)->findChild<QToolButton*>("addPhoto"), Qt::LeftButton);
  pump();
  EXPECT_EQ(*store().vehicleById(2), withThree);

  // Remove asks first; the photo is found by its uid even when the list moved meanwhile.
  QWidget* second = cardOf(2)->findChild<QWidget*>("photo.1");
  ASSERT_NE(second, nullptr);
  answer = false;
  // With answer false the remove is refused and nothing changes.
  QTest::mouseClick(second->findChild<QToolButton*>("remove"), Qt::LeftButton);
  EXPECT_EQ(*store().vehicleById(2), withThree);
  answer = true;
  // Passes the second photo's uid with index 0. Removing the second photo shows the uid, not the
  // index, decides. asked then has both questions.
  vehicles()->removePhoto(2, QString::fromStdString(withThree.photoUids[1]), 0);
  const Vehicle after = *store().vehicleById(2);
  EXPECT_EQ(after.photos, (std::vector<PhotoData>{withThree.photos[0], withThree.photos[2]}));
  EXPECT_EQ(after.photoUids, (std::vector<std::string>{withThree.photoUids[0], withThree.photoUids[2]}));
  EXPECT_EQ(asked.size(), 2);
}

TEST_F(VehicleScreensTest, PhotoViewerStepsZoomsAndCloses) {
  Vehicle v = *store().vehicleById(1);
  v.photos = {pngBytes(Qt::red).toBase64().toStdString(), pngBytes(Qt::green).toBase64().toStdString()};
  store().saveVehicle(v);
  openVehicles();
  // Clicking the second thumbnail opens the viewer at index 1, showing the green photo.
  QTest::mouseClick(cardOf(1)->findChild<QWidget*>("photo.1"), Qt::LeftButton);
  QPointer<PhotoViewer> viewer = screen->findChild<PhotoViewer*>();
  ASSERT_NE(viewer, nullptr);
  EXPECT_EQ(viewer->index(), 1);
  EXPECT_EQ(viewer->findChild<QLabel*>("photoViewer.caption")->text(), u("Vehicle: 2019 Maruti Swift VXi"));
  QTRY_VERIFY(viewer->ready());
  EXPECT_EQ(viewer->image().pixelColor(0, 0), QColor(Qt::green));
  QTest::keyClick(viewer, Qt::Key_Left);
  EXPECT_EQ(viewer->index(), 0);
  // Left at index 0 stays at 0. Plus raises zoom above 1.
  QTest::keyClick(viewer, Qt::Key_Left);
  EXPECT_EQ(viewer->index(), 0) << "the first photo stays first";
  QTest::keyClick(viewer, Qt::Key_Plus);
  EXPECT_GT(viewer->zoom(), 1.0);
  QTest::keyClick(viewer, Qt::Key_Escape);
  pump();
  // Esc schedules deletion. Flushing DeferredDelete lets the QPointer become null.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(viewer.isNull());
}

// ---- custody ----

TEST_F(VehicleScreensTest, CustodyRegisterOverdueAndNote) {
  // Acquired 36 hours ago, the scooter counts 1 whole day in custody. Its return-by day began
  // today, so it is overdue; the Bajaj is due tomorrow, so it is not.
  const LocalDateTime now = LocalDateTime::now();
  Vehicle scooter = *store().vehicleById(3);
  scooter.acqDate = now.addMicros(-36 * 3600LL * 1000000LL);
  scooter.custodyUntil = now.startOfDay();  // its return-by day has begun
  scooter.sourceName = "Rohit Sharma";
  scooter.sourceContact = "98xxxxxx11";
  store().saveVehicle(scooter);
  Vehicle later;
  later.make = "Bajaj";
  later.acqMode = "consignment";
  later.custodyUntil = now.startOfDay().addDays(1);
  store().addVehicle(later);

  auto* register_ = new CustodyScreen(*ctx);
  screen.reset(register_);
  register_->resize(800, 900);
  register_->show();
  const QList<QWidget*> cards = register_->cards();
  ASSERT_EQ(cards.size(), 2);
  EXPECT_EQ(cards[0]->findChild<QLabel*>("title")->text(), u("2021 Honda Activa 6G · HR26 EF 9012"));
  EXPECT_EQ(cards[0]->findChild<QLabel*>("line.0")->text(), u("Owner: Rohit Sharma · 98xxxxxx11"));
  EXPECT_EQ(cards[0]->findChild<QLabel*>("line.1")->text(), u("1 days in custody"));
  EXPECT_EQ(cards[0]->findChild<QLabel*>("line.2")->text(), u("Return by 31 Jan 2025"));
  EXPECT_NE(cards[0]->findChild<StatusBadge*>("overdue"), nullptr);
  // The Bajaj has no model or registration, leaving the title as "Bajaj · ".
  EXPECT_EQ(cards[1]->findChild<QLabel*>("title")->text(), u("Bajaj · "));
  EXPECT_EQ(cards[1]->findChild<StatusBadge*>("overdue"), nullptr);

  // A card opens the note; Copy puts it on the clipboard, closes and says so.
  QTest::mouseClick(cards[0], Qt::LeftButton);
  auto* note = register_->window()->findChild<QDialog*>("custodyNote");
  ASSERT_NE(note, nullptr);
  const QString text = note->findChild<QPlainTextEdit*>("custodyNote.text")->toPlainText();
  // The note equals custodyNoteText computed for the same now. Its commission line shows the
  // scooter's 5.0%.
  EXPECT_EQ(text, QString::fromStdString(custodyNoteText(store(), *store().vehicleById(3), now)));
  EXPECT_TRUE(text.startsWith(u("Varlo Motors\n📞 ")));
  EXPECT_TRUE(text.contains(u("\nDealer commission: 5.0%")));
  QTest::mouseClick(note->findChild<QPushButton*>("custodyNote.copy"), Qt::LeftButton);
  // Copy puts the exact note on the clipboard, hides the dialog and posts the message bar text.
  EXPECT_EQ(QApplication::clipboard()->text(), text);
  EXPECT_FALSE(note->isVisible());
  EXPECT_EQ(MessageBar::current(register_)->text(), u("Copied — paste it in WhatsApp or a document to print."));

  // Returning the scooter takes it off the register.
  auto* ask = askReturnVehicle(*ctx, register_, 3);
  ASSERT_NE(ask, nullptr);
  QTest::keyClicks(ask->findChild<QLineEdit*>("returnVehicle.note"), u("keys handed over"));
  QTest::mouseClick(ask->findChild<QPushButton*>("returnVehicle.return"), Qt::LeftButton);
  EXPECT_EQ(store().vehicleById(3)->status, "returned");
  EXPECT_TRUE(QString::fromStdString(*store().vehicleById(3)->notes).endsWith(u("Returned to owner 2025-01-31: keys handed over")));
  EXPECT_EQ(register_->cards().size(), 1);
}

TEST_F(VehicleScreensTest, PapersChecklistSeedsOnceAndSavesEachChoice) {
  openVehicles();
  // The checklist is empty until the sheet opens. Opening seeds one row per entry of
  // kConsignmentPapers.
  ASSERT_TRUE(store().vehicleById(3)->papers.empty());
  pick(3, "papers");
  FormSheet* papers = sheet("papers");
  ASSERT_NE(papers, nullptr);
  EXPECT_EQ(store().vehicleById(3)->papers.size(), kConsignmentPapers.size());
  QWidget* row = papers->findChild<QWidget*>("papers.row.1");
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->findChild<QLabel*>("item")->text(), u("Owner ID + RC copy on file"));
  auto* combo = row->findChild<QComboBox*>("status");
  combo->setCurrentIndex(2);
  // activated is emitted by hand because setCurrentIndex emits only currentIndexChanged, and the
  // save is tied to activated.
  emit combo->activated(2);
  pump();
  EXPECT_EQ(paperText(store().vehicleById(3)->papers[1], "status"), "done");
  // The row is fetched again because the sheet rebuilds rows from the store.
  row = papers->findChild<QWidget*>("papers.row.1");
  EXPECT_EQ(row->findChild<QComboBox*>("status")->currentText(), u("Done")) << "redrawn from the store";
}

TEST_F(VehicleScreensTest, HarvestAddsAUsedPartIntoStock) {
  openVehicles();
  // answer true lets the dismantle through. The dismantled vehicle is then reached through the All
  // chip.
  answer = true;
  pick(1, "dismantle");
  QTest::mouseClick(screen->findChild<QWidget*>("vehicles.chip.all"), Qt::LeftButton);
  pick(1, "harvest");
  FormSheet* form = sheet("harvest");
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(edit(form, "harvest.qty")->text(), u("1"));
  // The quantity defaults to 1. Enter with no name is refused and the sheet stays.
  press(form, Qt::Key_Return);
  ASSERT_NE(sheet("harvest"), nullptr) << "a part needs its name";
  const size_t parts = store().parts().size();
  type(form, "harvest.name", "Left headlamp");
  type(form, "harvest.qty", "2");
  // "1,200" is stored as 1200. The part records vehicle 1 as its source.
  type(form, "harvest.cost", "1,200");
  press(form, Qt::Key_Return);
  ASSERT_EQ(sheet("harvest"), nullptr);
  ASSERT_EQ(store().parts().size(), parts + 1);
  const Part& part = store().parts().items().back();
  EXPECT_EQ(part.name, "Left headlamp");
  EXPECT_EQ(part.stock, 2);
  EXPECT_EQ(part.costPrice, 1200);
  EXPECT_EQ(part.sourceVehicleId, std::optional<int64_t>(1));
}

TEST_F(VehicleScreensTest, ShowroomFormNotLinkedAndPendingLink) {
  openVehicles();
  pick(2, "showroom");
  FormSheet* form = sheet("showroom");
  ASSERT_NE(form, nullptr);
  // Vehicle 2 shows the not-linked notice. The pending label follows the listed box while it has
  // never synced.
  EXPECT_TRUE(form->findChild<QLabel*>("showroom.notLinked")->isVisible());
  auto* listed = form->findChild<QCheckBox*>("showroom.listed");
  auto pending = [&] { return form->findChild<QLabel*>("showroom.pending"); };
  EXPECT_FALSE(pending()->isVisible());
  listed->setChecked(true);
  EXPECT_TRUE(pending()->isVisible()) << "listed but never synced";
  listed->setChecked(false);
  EXPECT_FALSE(pending()->isVisible());
  listed->setChecked(true);
  form->findChild<QCheckBox*>("showroom.featured")->setChecked(true);
  type(form, "showroom.deposit", "10,000");
  press(form, Qt::Key_Return);
  ASSERT_EQ(sheet("showroom"), nullptr);
  const Vehicle* v = store().vehicleById(2);
  EXPECT_TRUE(v->publicOn);
  EXPECT_TRUE(v->featured);
  // A deposit of "10,000" is stored as 10000, and the card's online figure shows the featured
  // star.
  EXPECT_EQ(v->depositAmount, 10000);
  EXPECT_EQ(figure(2, "online"), u("★ Featured"));
}

// ---- search ----

TEST_F(VehicleScreensTest, SearchByRegistrationMakeModelBuyerOrOwner) {
  // The owner's name is set so that it can be searched.
  Vehicle owner = *store().vehicleById(3);
  owner.sourceName = "Rohit Sharma";
  store().saveVehicle(owner);
  openVehicles();
  QLineEdit* search = vehicles()->searchField();
  struct Case {
    const char* typed;
    QList<qlonglong> inStock;
  };
  // Matching ignores case and accepts a spaced registration. An empty query lists all four
  // in-stock vehicles in descending id order.
  const Case cases[] = {
      {"hr26ab1234", {1}}, {"HR26 cd", {2}}, {"maruti", {1}}, {"NEXON", {4}}, {"rohit", {3}}, {"", {4, 3, 2, 1}},
  };
  auto shown = [&] {
    QList<qlonglong> ids;
    for (QWidget* c : vehicles()->listItems()) ids << c->property("vehicleId").toLongLong();
    return ids;
  };
  for (const Case& c : cases) {
    search->setText(u(c.typed));
    EXPECT_EQ(shown(), c.inStock) << c.typed;
  }
  // The buyer of the sold Baleno, kept with the filter.
  search->setText(u("karan"));
  EXPECT_TRUE(shown().isEmpty());
  QTest::mouseClick(screen->findChild<QWidget*>("vehicles.chip.sold"), Qt::LeftButton);
  EXPECT_EQ(shown(), QList<qlonglong>{5});
  EXPECT_EQ(search->text(), u("karan"));

  // Ctrl+F focuses the field; Esc clears it.
  cardOf(5)->setFocus();
  // Ctrl+F from a card focuses the search field, and Esc there clears it.
  QTest::keyClick(cardOf(5), Qt::Key_F, Qt::ControlModifier);
  EXPECT_TRUE(search->hasFocus());
  QTest::keyClick(search, Qt::Key_Escape);
  EXPECT_TRUE(search->text().isEmpty());
}

// ---- accessible names ----

TEST_F(VehicleScreensTest, EveryControlOfTheFormsHasAName) {
  openVehicles();
  const char* actions[] = {"edit", "sell", "papers", "showroom"};
  for (const char* action : actions) {
    pick(3, action);
    FormSheet* open = nullptr;
    for (FormSheet* s : screen->findChildren<FormSheet*>())
      if (s->isVisible()) open = s;
    ASSERT_NE(open, nullptr) << action;
    for (QWidget* w : open->findChildren<QWidget*>()) {
      // Only line edits, combos and buttons visible in the sheet are checked. A line edit inside a
      // combo is skipped.
      const bool control = qobject_cast<QLineEdit*>(w) || qobject_cast<QComboBox*>(w) ||
                           qobject_cast<QAbstractButton*>(w);
      if (!control || !w->isVisibleTo(open)) continue;
      if (qobject_cast<QLineEdit*>(w) && qobject_cast<QComboBox*>(w->parentWidget())) continue;
      QAccessibleInterface* spoken = QAccessible::queryAccessibleInterface(w);
      ASSERT_NE(spoken, nullptr);
      EXPECT_FALSE(spoken->text(QAccessible::Name).isEmpty()) << action << " " << w->objectName().toStdString();
    }
    open->reject();
    pump();
  }
}


// A GST shop's sold vehicle: the buyer's GSTIN goes on the sale's bill from the card's menu.
TEST_F(VehiclesTabTest, ASoldVehiclesBillTakesTheBuyersGstinFromTheMenu) {
  // A GST profile makes the shop's sold vehicle offer gstParty in its menu.
  ASSERT_TRUE(store().saveGstProfile("29AABCU9603R1ZJ", GstSettings{}));
  ASSERT_FALSE(store().sales().empty());
  const Sale sale = store().sales()[0];
  openVehicles();
  QTest::mouseClick(screen->findChild<QWidget*>("vehicles.chip.sold"), Qt::LeftButton);
  pump();
  pick(sale.vehicleId, "gstParty");
  FormSheet* form = nullptr;
  for (FormSheet* f : screen->window()->findChildren<FormSheet*>())
    if (f->isVisible()) form = f;
  ASSERT_NE(form, nullptr);
  // The buyer's GSTIN state code 27 differs from the shop's 29. The bill is therefore inter-state
  // and carries IGST above 0.
  type(form, "party.gstin", "27AAPFU0939F1ZV");
  press(form, Qt::Key_Return);
  EXPECT_EQ(store().sales().byId(sale.id)->gst.customerGstin, "27AAPFU0939F1ZV");
  const auto inv = gst::saleInvoice(store(), *store().sales().byId(sale.id));
  ASSERT_TRUE(inv);
  EXPECT_TRUE(inv->interState);
  EXPECT_GT(inv->bill.igst, 0);
}

}  // namespace
}  // namespace motors
