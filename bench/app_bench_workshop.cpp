// The workshop tabs on shop S: the first visit of each tab (until its first
// frame), one store change until the tab is drawn again, and one character
// typed into the search field of the Service and Parts tabs until the list
// is drawn again.

#include <QKeyEvent>
#include <QLineEdit>

#include <functional>

#include "app_bench_support.h"
#include "app/screens/job_forms.h"
#include "app/screens/parts_screen.h"
#include "app/screens/po_forms.h"
#include "app/widgets/form_sheet.h"
#include "app/screens/service_screen.h"
#include "core/workshop/workshop_rules.h"

namespace {

using motors::Expense;
using motors::Job;
using motors::LocalDateTime;
using motors::MotorStore;
using motors::Part;
using motors::PurchaseOrder;
using motors::Vendor;
using motors::bench::PaintCounter;
using motors::bench::seconds;
using motors::bench::settle;
using motors::bench::ShopSize;
using motors::bench::shopDocument;
using motors::bench::ShopWindow;
using motors::bench::waitForPaint;

// Each iteration builds a fresh ShopWindow, so the tab is really visited for the first time; only
// switchTo is timed, meaning tab selection until the first paint reaches that tab's screen, while
// building the window and drawing the dashboard stay outside the measure.
void firstVisit(benchmark::State& state, const char* tab) {
  shopDocument(ShopSize::S);  // made once, outside the measurement
  for (auto _ : state) {
    ShopWindow shop;
    // Lets layouts and deferred deletes posted while the window was built run now, rather than
    // inside the timed span.
    settle();
    if (!shop.ready()) {
      state.SkipWithError("the dashboard was never drawn");
      break;
    }
    const auto start = std::chrono::steady_clock::now();
    // switchTo is false both when no tab label lower-cases to this name and when nothing reached
    // the screen within kWaitTimeoutMs (30 s).
    const bool drawn = shop.switchTo(QString::fromLatin1(tab));
    const auto end = std::chrono::steady_clock::now();
    if (!drawn) {
      state.SkipWithError("the tab was never drawn");
      break;
    }
    state.SetIterationTime(seconds(end - start));
  }
}

// Each name must match both a lower-cased tab label and its screen's objectName, because switchTo
// checks both.
void BM_ServiceFirstVisit(benchmark::State& s) { firstVisit(s, "service"); }
void BM_PartsFirstVisit(benchmark::State& s) { firstVisit(s, "parts"); }
void BM_PurchaseFirstVisit(benchmark::State& s) { firstVisit(s, "purchase"); }
void BM_VendorsFirstVisit(benchmark::State& s) { firstVisit(s, "vendors"); }
void BM_BooksFirstVisit(benchmark::State& s) { firstVisit(s, "books"); }
MOTORS_APP_BENCHMARK(BM_ServiceFirstVisit)->Name("workshop/first_visit/service");
MOTORS_APP_BENCHMARK(BM_PartsFirstVisit)->Name("workshop/first_visit/parts");
MOTORS_APP_BENCHMARK(BM_PurchaseFirstVisit)->Name("workshop/first_visit/purchase");
MOTORS_APP_BENCHMARK(BM_VendorsFirstVisit)->Name("workshop/first_visit/vendors");
MOTORS_APP_BENCHMARK(BM_BooksFirstVisit)->Name("workshop/first_visit/books");

// One change of a record the tab shows at its top, made the way its form
// makes it; flip tells successive runs apart so each one really changes.
using Change = std::function<void(MotorStore&, bool flip)>;

// One window serves every iteration; the timed span runs from the store change to the next paint
// that reaches the tab's screen or any widget inside it.
void changeToRepaint(benchmark::State& state, const char* tab, const Change& change) {
  ShopWindow shop;
  if (!shop.ready() || !shop.switchTo(QString::fromLatin1(tab))) {
    state.SkipWithError("the tab was never drawn");
    return;
  }
  settle();
  QWidget* screen = shop.screen(QString::fromLatin1(tab));
  PaintCounter paints(screen);
  bool flip = false;
  for (auto _ : state) {
    settle();
    // Read after settle, so paints left over from the previous iteration are not mistaken for the
    // repaint being timed.
    const int before = paints.count();
    // Under MOTORS_APP_BENCHMARK's Iterations(1), each repetition calls this function anew with
    // its own ShopWindow, so flip is true on the only iteration; the false branches run only when
    // more iterations are asked for.
    flip = !flip;
    const auto start = std::chrono::steady_clock::now();
    // The change's own work, such as ordering the list to find its top record, falls inside the
    // measure.
    change(shop.store(), flip);
    const bool drawn = waitForPaint(paints, before);
    const auto end = std::chrono::steady_clock::now();
    if (!drawn) {
      state.SkipWithError("the tab was not drawn again");
      break;
    }
    state.SetIterationTime(seconds(end - start));
  }
}

void BM_ServiceChange(benchmark::State& state) {
  changeToRepaint(state, "service", [](MotorStore& s, bool flip) {
    // The first job of the list: the newest in progress.
    const auto order = motors::serviceListOrder(s.jobs().items());
    // Needs the shop to hold at least one job, since front() is read unchecked.
    Job job = *order.front();
    job.labourCharge += flip ? 100 : -100;
    s.saveJob(job);
  });
}
void BM_PartsChange(benchmark::State& state) {
  changeToRepaint(state, "parts", [](MotorStore& s, bool flip) {
    const auto order = motors::partsListOrder(s.parts().items());
    // Alternates a receipt and a sale of one unit at the part's cost price, so the top part's
    // stock goes +1, then −1, back to where it began.
    s.movePart(order.front()->id, flip ? "receipt" : "sale", 1, order.front()->costPrice);
  });
}
void BM_PurchaseChange(benchmark::State& state) {
  changeToRepaint(state, "purchase", [](MotorStore& s, bool flip) {
    // With no purchase orders, the first run adds an empty one instead; later runs edit the last
    // order.
    if (s.purchaseOrders().empty()) {
      PurchaseOrder po;
      s.addPO(po);
      return;
    }
    PurchaseOrder po = s.purchaseOrders()[s.purchaseOrders().size() - 1];
    // Notes toggle between "checked" and none, so each save differs from what is stored.
    po.notes = flip ? std::optional<std::string>("checked") : std::nullopt;
    s.savePO(po);
  });
}
void BM_VendorsChange(benchmark::State& state) {
  changeToRepaint(state, "vendors", [](MotorStore& s, bool flip) {
    if (s.vendors().empty()) {
      Vendor v;
      v.name = "Bench vendor";
      s.addVendor(v);
      return;
    }
    Vendor v = s.vendors()[0];
    // Two fixed numbers in turn, so every save changes the first vendor.
    v.phone = flip ? "98100 00001" : "98100 00002";
    s.saveVendor(v);
  });
}
void BM_BooksChange(benchmark::State& state) {
  changeToRepaint(state, "books", [](MotorStore& s, bool flip) {
    // An expense of today, added and taken away again.
    if (flip) {
      Expense e;
      e.amount = 250;
      e.onDate = LocalDateTime::now();
      s.addExpense(e);
    } else {
      s.deleteExpense(s.expenses()[s.expenses().size() - 1].id);
    }
  });
}
MOTORS_APP_BENCHMARK(BM_ServiceChange)->Name("workshop/change_to_repaint/service");
MOTORS_APP_BENCHMARK(BM_PartsChange)->Name("workshop/change_to_repaint/parts");
MOTORS_APP_BENCHMARK(BM_PurchaseChange)->Name("workshop/change_to_repaint/purchase");
MOTORS_APP_BENCHMARK(BM_VendorsChange)->Name("workshop/change_to_repaint/vendors");
MOTORS_APP_BENCHMARK(BM_BooksChange)->Name("workshop/change_to_repaint/books");

// A change made elsewhere (a job saved) while the tab is shown: the time the
// store's change takes on the UI thread, its listeners (the shown tab's
// update) included. The tab is drawn again afterwards, outside the measure.
void changeOnUiThread(benchmark::State& state, const char* tab) {
  ShopWindow shop;
  if (!shop.ready() || !shop.switchTo(QString::fromLatin1(tab))) {
    state.SkipWithError("the tab was never drawn");
    return;
  }
  settle();
  MotorStore& s = shop.store();
  // The job is chosen once by list order and then looked up by id, so every iteration edits the
  // same job even if saving reorders the list.
  const int64_t jobId = motors::serviceListOrder(s.jobs().items()).front()->id;
  bool flip = false;
  for (auto _ : state) {
    settle();
    flip = !flip;
    Job job = *s.jobs().byId(jobId);
    job.labourCharge += flip ? 100 : -100;
    // Started after copying the job, so only saveJob and its listeners are timed; no paint is
    // waited for.
    const auto start = std::chrono::steady_clock::now();
    s.saveJob(job);
    const auto end = std::chrono::steady_clock::now();
    state.SetIterationTime(seconds(end - start));
  }
}
// Registers at static initialisation with RegisterBenchmark because the names are built at run
// time; the settings repeat those of MOTORS_APP_BENCHMARK.
const bool kChangeOnUiThreadRegistered = [] {
  // Spans more than the workshop tabs, including vehicles, sales and appointments; each tab gets
  // its own benchmark named workshop/change_ui_thread/<tab>.
  for (const char* tab : {"vehicles", "sales", "service", "parts", "vendors", "purchase", "appointments", "books"}) {
    benchmark::RegisterBenchmark((std::string("workshop/change_ui_thread/") + tab).c_str(),
                                 [tab](benchmark::State& state) { changeOnUiThread(state, tab); })
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1)
        ->Repetitions(motors::bench::appRepetitions())
        ->ReportAggregatesOnly(true);
  }
  // The value is never read; it exists so the lambda runs before main lists the benchmarks.
  return true;
}();

// The job-line and order-line forms over 8S's 4,000 parts: from asking for
// the form to its first frame.
void lineFormOpens(benchmark::State& state, bool order) {
  // Shop 8S is used so the forms' part pickers are filled from the larger parts list.
  ShopWindow shop(QSize(1280, 720), ShopSize::S8);
  const char* tab = order ? "purchase" : "service";
  if (!shop.ready() || !shop.switchTo(QString::fromLatin1(tab))) {
    state.SkipWithError("the tab was never drawn");
    return;
  }
  MotorStore& s = shop.store();
  // The order form needs an existing order, so one is added for the first vendor; this requires
  // the shop to have at least one vendor.
  if (order && s.purchaseOrders().empty()) {
    PurchaseOrder po;
    po.vendorId = s.vendors()[0].id;
    s.addPO(po);
  }
  QWidget* screen = shop.screen(QString::fromLatin1(tab));
  for (auto _ : state) {
    settle();
    // Counts paints anywhere under the main window, because the sheet is not a child of the tab's
    // screen; a new counter each iteration makes 0 the baseline.
    PaintCounter paints(&shop.window());
    const auto start = std::chrono::steady_clock::now();
    motors::FormSheet* sheet = order ? motors::openPOLineForm(screen, s, s.purchaseOrders()[0].id)
                                     : motors::openJobLineForm(screen, s, s.jobs()[0].id);
    // A null sheet counts as not drawn, and no wait happens.
    const bool drawn = sheet && waitForPaint(paints, 0);
    const auto end = std::chrono::steady_clock::now();
    if (!drawn) {
      state.SkipWithError("the form was never drawn");
      break;
    }
    state.SetIterationTime(seconds(end - start));
    // Closing and settling here keeps the sheet's teardown out of the next iteration's measure.
    sheet->close();
    settle();
  }
  // Reports the number of parts the forms were opened over.
  state.counters["parts"] = static_cast<double>(s.parts().size());
}
void BM_JobLineForm8S(benchmark::State& s) { lineFormOpens(s, false); }
void BM_POLineForm8S(benchmark::State& s) { lineFormOpens(s, true); }
MOTORS_APP_BENCHMARK(BM_JobLineForm8S)->Name("workshop/open_line_form/job/8S");
MOTORS_APP_BENCHMARK(BM_POLineForm8S)->Name("workshop/open_line_form/order/8S");

// One key typed into the search field.
void BM_ServiceSearchKey(benchmark::State& s) {
  // Under Iterations(1) only the character is typed; Backspace follows only on a second iteration.
  motors::bench::searchKeyBenchmark<motors::ServiceScreen>(s, "service", QLatin1Char('a'));
}
void BM_PartsSearchKey(benchmark::State& s) {
  motors::bench::searchKeyBenchmark<motors::PartsScreen>(s, "parts", QLatin1Char('a'));
}
MOTORS_APP_BENCHMARK(BM_ServiceSearchKey)->Name("workshop/search_key/service");
MOTORS_APP_BENCHMARK(BM_PartsSearchKey)->Name("workshop/search_key/parts");

}  // namespace
