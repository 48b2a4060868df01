#pragma once

// The vehicles tab on a fresh demo shop, as the vehicle screen tests and the
// account figure tests drive it: open the tab, pick from a card's menu, find
// the open sheet, type into its fields and read a card's figures.

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QToolButton>

#include <memory>

#include "app/app_entry.h"
#include "app/platform/dialogs.h"
#include "app/screens/vehicle_form_kit.h"
#include "app/screens/vehicles_screen.h"
#include "app/shell/motors_app.h"
#include "app/shell/screen_context.h"
#include "app/widgets/form_sheet.h"
#include "app/widgets/money_field.h"
#include "core/prefs/memory_preferences.h"
#include "core/store/motor_store.h"
#include "core/time/local_date_time.h"

namespace motors {

class VehiclesTabTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The demo shop is dated from this day: its sale on 23 Jan.
    setShopClock([] { return LocalDateTime::fromParts(2025, 1, 31, 10, 0); });
    app = std::make_unique<MotorsApp>(std::make_shared<MemoryPreferences>());
    app->startNow();
    ctx = std::make_unique<ScreenContext>(ScreenContext{*app, {}});
    savedDialogs = platformDialogs();
    platformDialogs().confirm = [this](QWidget*, const QString& title, const QString&, const QString&,
                                       const QString&) {
      asked << title;
      return answer;
    };
  }

  void TearDown() override {
    screen.reset();
    app.reset();
    platformDialogs() = savedDialogs;
    setShopClock({});
  }

  MotorStore& store() { return app->store(); }

  VehiclesScreen* openVehicles(QSize size = QSize(900, 1400)) {
    auto* s = new VehiclesScreen(*ctx);
    screen.reset(s);
    s->resize(size);
    s->show();
    QApplication::setActiveWindow(s);
    return s;
  }
  VehiclesScreen* vehicles() { return static_cast<VehiclesScreen*>(screen.get()); }

  static void pump() {
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
  }

  // The open sheet of that form, null when none is open.
  FormSheet* sheet(const char* form) {
    pump();
    for (FormSheet* s : screen->window()->findChildren<FormSheet*>())
      if (s->isVisible() && s->property("formName").toString() == QLatin1String(form)) return s;
    return nullptr;
  }
  static QLineEdit* edit(QWidget* sheet, const char* name) {
    if (auto* money = sheet->findChild<MoneyField*>(QLatin1String(name))) return money->lineEdit();
    return sheet->findChild<QLineEdit*>(QLatin1String(name));
  }
  static void type(QWidget* sheet, const char* name, const char* text) {
    QLineEdit* e = edit(sheet, name);
    ASSERT_NE(e, nullptr) << name;
    e->setFocus();
    e->selectAll();
    QTest::keyClicks(e, QString::fromUtf8(text));
  }
  static void press(FormSheet* sheet, Qt::Key key) {
    QWidget* target = QApplication::focusWidget();
    if (!target || !sheet->isAncestorOf(target)) target = sheet;
    QTest::keyClick(target, key);
    pump();
  }
  static QString errorOf(QWidget* sheet, const char* fieldName) {
    QWidget* field = sheet->findChild<QWidget*>(QLatin1String(fieldName));
    for (QWidget* w = field; w; w = w->parentWidget())
      if (auto* box = qobject_cast<FieldBox*>(w)) return box->error();
    return QStringLiteral("<no box>");
  }

  // Opens the card menu of a vehicle with its ⋮ button and picks an entry.
  void pick(int64_t vehicleId, const char* action) {
    QWidget* card = cardOf(vehicleId);
    ASSERT_NE(card, nullptr) << vehicleId;
    QTest::mouseClick(card->findChild<QToolButton*>("more"), Qt::LeftButton);
    QMenu* menu = card->findChild<QMenu*>();
    ASSERT_NE(menu, nullptr);
    QAction* a = menu->findChild<QAction*>(QStringLiteral("vehicleMenu.") + QLatin1String(action));
    ASSERT_NE(a, nullptr) << action;
    a->trigger();
    menu->close();
    // The offscreen platform does not give the window back its activation after a popup.
    QApplication::setActiveWindow(screen->window());
    pump();
  }
  QWidget* cardOf(int64_t vehicleId) {
    for (QWidget* c : vehicles()->listItems())
      if (c->property("vehicleId").toLongLong() == vehicleId) return c;
    return nullptr;
  }
  QString figure(int64_t vehicleId, const char* key) {
    QWidget* c = cardOf(vehicleId);
    if (!c) return QStringLiteral("<no card>");
    auto* cell = c->findChild<QWidget*>(QStringLiteral("figure.") + QLatin1String(key));
    return cell ? cell->findChild<QLabel*>("value")->text() : QStringLiteral("<none>");
  }

  std::unique_ptr<MotorsApp> app;
  std::unique_ptr<ScreenContext> ctx;
  std::unique_ptr<QWidget> screen;
  PlatformDialogs savedDialogs;
  QStringList asked;
  bool answer = true;
};

}  // namespace motors
