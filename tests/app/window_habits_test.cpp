// Habits of a desktop window that cross screens: drop-down lists open whole
// near the bottom of the window, a sheet grows with its rows, and Tab walks a
// form's fields in the order they are shown.
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QPointer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include "app/platform/dialogs.h"
#include "app/screens/job_forms.h"
#include "app/screens/payments_sheet.h"
#include "app/screens/sale_form.h"
#include "app/screens/vehicle_form.h"
#include "app/shell/motors_app.h"
#include "app/shell/screen_context.h"
#include "app/widgets/form_sheet.h"
#include "core/prefs/memory_preferences.h"
#include "core/store/motor_store.h"

namespace motors {
namespace {

// Three passes of the event loop let posted layout, show and resize events settle; events queued
// by one pass are handled in the next.
void pump() {
  for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
}

// The part of w that a user can see: inside every scroll area and parent it sits in.
QRect seenPart(QWidget* w) {
  // Starts from w's own rectangle in global coordinates and intersects it with each ancestor's, so
  // any part clipped by a scroll area's viewport or by the window drops out.
  QRect r(w->mapToGlobal(QPoint(0, 0)), w->size());
  for (QWidget* p = w->parentWidget(); p; p = p->parentWidget())
    r &= QRect(p->mapToGlobal(QPoint(0, 0)), p->size());
  return r;
}

// True only when the clipped rectangle still equals the full one, meaning no pixel of w is hidden
// by an ancestor.
bool wholeInSight(QWidget* w) { return w->isVisible() && seenPart(w) == QRect(w->mapToGlobal(QPoint(0, 0)), w->size()); }

class WindowHabitsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A copy of the global dialog hooks, put back in TearDown so later tests get the originals.
    saved_ = platformDialogs();
    // Nothing may block: a question before discarding a form is answered "discard".
    platformDialogs().confirm = [](QWidget*, const QString&, const QString&, const QString&, const QString&) {
      return true;
    };
    // Each test gets a fresh app on in-memory preferences, started before any screen reads its
    // store.
    app = std::make_unique<MotorsApp>(std::make_shared<MemoryPreferences>());
    app->startNow();
    ctx = std::make_unique<ScreenContext>(ScreenContext{*app, {}});
    window = std::make_unique<QWidget>();
    // A fixed 1280×720 window at (10,10) keeps the popup and scrolling checks independent of the
    // default window size.
    window->setGeometry(10, 10, 1280, 720);
    window->show();
    QApplication::setActiveWindow(window.get());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  }
  void TearDown() override {
    // A popup left open by a failed assertion is closed before its window is destroyed.
    if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
    window.reset();
    app.reset();
    platformDialogs() = saved_;
  }

  std::unique_ptr<MotorsApp> app;
  std::unique_ptr<ScreenContext> ctx;
  std::unique_ptr<QWidget> window;
  PlatformDialogs saved_;
};

TEST_F(WindowHabitsTest, ADropDownNearTheBottomShowsItsWholeList) {
  // 4, 6 and 10 items give lists short and long enough to push the popup against the bottom of the
  // screen.
  for (int items : {4, 6, 10}) {
    SCOPED_TRACE(items);
    auto* combo = new QComboBox;
    combo->setObjectName(QStringLiteral("combo"));
    for (int i = 0; i < items; ++i) combo->addItem(QStringLiteral("Choice %1").arg(i));
    FormSheet* sheet = showFormSheet(
        window.get(), [combo](FormSheet&) { return QList<QWidget*>{combo}; }, [](FormSheet&) { return true; },
        QStringLiteral("Sheet"));
    pump();
    combo->showPopup();
    pump();
    QAbstractItemView* view = combo->view();
    ASSERT_TRUE(view->isVisible());
    // A maximum of 0 means the popup is tall enough for every row; the message prints the sizes
    // behind a failure.
    EXPECT_EQ(view->verticalScrollBar()->maximum(), 0)
        << "the list scrolls instead of showing every choice: view " << view->height() << " viewport "
        << view->viewport()->height() << " rows " << items * view->sizeHintForRow(0) << " popup "
        << view->window()->geometry().y() << "+" << view->window()->height() << " screen "
        << window->screen()->availableGeometry().height() << " combo at " << combo->mapToGlobal(QPoint(0, 0)).y();
    const QRect popup(view->window()->geometry());
    // The whole popup must stay within the screen's available area, so it may open upward rather
    // than run off the bottom.
    EXPECT_TRUE(window->screen()->availableGeometry().contains(popup));
    combo->hidePopup();
    // The sheet is rejected before the next item count builds a new combo in a new sheet.
    sheet->reject();
    pump();
  }
}

TEST_F(WindowHabitsTest, ThePaymentsSheetGrowsWithItsRows) {
  MotorStore& store = app->store();
  const Vehicle* sold = nullptr;
  // Takes the last vehicle that has a sale; the data loaded by startNow must hold at least one.
  for (const Vehicle& v : store.vehicles())
    if (store.saleForVehicle(v.id)) sold = &v;
  ASSERT_NE(sold, nullptr);
  const int64_t id = sold->id;
  FormSheet* sheet = showPayments(*ctx, window.get(), id);
  ASSERT_NE(sheet, nullptr);
  pump();
  for (int extra = 0; extra < 4; ++extra) {
    SCOPED_TRACE(extra);
    // Rows are counted from the store on each pass, since each pass ends by adding a payment.
    const size_t rows = store.paymentsFor(id).size();
    for (size_t i = 0; i < rows; ++i) {
      auto* row = sheet->findChild<QWidget*>(QStringLiteral("payments.row.%1").arg(i));
      ASSERT_NE(row, nullptr) << i;
      EXPECT_TRUE(wholeInSight(row)) << "row " << i << " of " << rows << " is cut off";
    }
    EXPECT_TRUE(wholeInSight(sheet->saveButton())) << "the Record button is cut off with " << rows << " rows";
    Payment p;
    p.vehicleId = id;
    p.amount = 1000;
    p.onDate = LocalDateTime::now();
    // The payment goes straight into the store, so the open sheet has to follow store changes to
    // grow its rows.
    store.addPayment(p);
    pump();
  }
  sheet->reject();
}

// Tab from the first field visits the fields of the open sheet top to bottom,
// left to right within a row; Esc closes the sheet.
TEST_F(WindowHabitsTest, TabFollowsTheRowsOfEveryFormAndEscClosesIt) {
  MotorStore& store = app->store();
  // Keeps the id of the last available vehicle; 0 means none was found.
  int64_t forSale = 0;
  for (const Vehicle& v : store.vehicles())
    if (v.status == "available") forSale = v.id;
  ASSERT_NE(forSale, 0);
  struct Form {
    const char* name;
    std::function<void()> open;
  };
  QWidget* w = window.get();
  ScreenContext* c = ctx.get();
  // Each entry opens one form through its public function, so the Tab walk runs over each form's
  // real field order.
  const Form forms[] = {
      {"new vehicle", [c, w] { showVehicleForm(*c, w, std::nullopt); }},
      {"edit vehicle", [c, w, forSale] { showVehicleForm(*c, w, forSale); }},
      {"sale", [c, w, forSale] { showSaleForm(*c, w, forSale); }},
      {"payment", [c, w, forSale] { showPaymentForm(*c, w, forSale, 1000); }},
      {"new job", [w, &store] { openNewJobForm(w, store); }},
  };
  for (const Form& f : forms) {
    SCOPED_TRACE(f.name);
    f.open();
    pump();
    FormSheet* sheet = nullptr;
    // The last visible FormSheet under the window is taken as the one just opened.
    for (FormSheet* s : window->findChildren<FormSheet*>())
      if (s->isVisible()) sheet = s;
    ASSERT_NE(sheet, nullptr);
    QWidget* first = QApplication::focusWidget();
    ASSERT_TRUE(first && sheet->isAncestorOf(first));
    QStringList order;
    QPoint last(-1, -1);
    QWidget* at = first;
    // At most 60 steps, so a focus cycle that never reaches the save button still ends.
    for (int step = 0; step < 60; ++step) {
      // In the form's own coordinates: the sheet scrolls as the focus moves down.
      const QPoint p = at->mapTo(sheet->body(), QPoint(0, 0));
      const QString here = at->objectName().isEmpty() ? QString::fromLatin1(at->metaObject()->className())
                                                       : at->objectName();
      order << here;
      // A field further up than the one before is a step back against the rows.
      EXPECT_TRUE(p.y() > last.y() - 4 || (std::abs(p.y() - last.y()) <= 4 && p.x() > last.x()))
          << here.toStdString() << " at " << p.y() << " after " << last.y() << ": "
          << order.join(QStringLiteral(" > ")).toStdString();
      // The 4-pixel slack treats fields a few pixels apart vertically as one row, where only
      // left-to-right order counts.
      last = p;
      // The walk ends at the save button, or when Tab wraps back to the first field.
      if (at == sheet->saveButton()) break;
      QTest::keyClick(at, Qt::Key_Tab);
      at = QApplication::focusWidget();
      ASSERT_TRUE(at && sheet->isAncestorOf(at)) << "Tab left the sheet after " << here.toStdString();
      if (at == first) break;
    }
    QPointer<FormSheet> open(sheet);
    // Escape goes to whatever holds focus; the confirm hook answers true, so edits are discarded
    // without blocking.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    pump();
    // A deleted sheet, seen as a null QPointer, and a hidden one both count as closed.
    EXPECT_TRUE(open.isNull() || !open->isVisible()) << "Esc left the sheet open";
    // A sheet still open would otherwise stay for the next form and be taken for it by the
    // visible-sheet search.
    if (open) open->reject();
    pump();
  }
}

}  // namespace
}  // namespace motors
