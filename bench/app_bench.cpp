// The shell on the synthetic shop S, offscreen: from making the root object and
// the home shell to the first finished frame showing the dashboard, from one
// store change to the dashboard drawn again, and the list tabs: a change with
// the list at the top and deep down, the next page near the top and deep down,
// and the first visit of every list tab. Medians over repetitions.

#include <QApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVariant>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>

#include "app/app_entry.h"
#include "app/i18n/i18n.h"
#include "app/main_window.h"
#include "app/screens/list_pieces.h"
#include "app/shell/home_shell.h"
#include "app/shell/motors_app.h"
#include "app/theme/hud_theme.h"
#include "app_bench_support.h"
#include "core/prefs/memory_preferences.h"
#include "core/store/motor_store.h"
#include "synthetic_shop.h"

namespace {

using motors::Job;
using motors::ListScreen;
using motors::MainWindow;
using motors::MemoryPreferences;
using motors::MotorStore;
using motors::MotorsApp;
using motors::Vehicle;
using motors::bench::PaintCounter;
using motors::bench::seconds;
using motors::bench::ShopSize;
using motors::bench::ShopWindow;
using motors::bench::shopDocument;
using motors::bench::waitForPaint;

std::unique_ptr<MainWindow> windowOverShopS() {
  auto prefs = std::make_unique<MemoryPreferences>();
  prefs->setString("motor_store_v1", shopDocument(ShopSize::S));
  auto window = std::make_unique<MainWindow>(std::move(prefs));
  window->setGeometry(10, 10, 1280, 720);
  return window;
}

void endWindow(std::unique_ptr<MainWindow>& window) {
  window.reset();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QCoreApplication::processEvents();
}

void BM_StartToFirstShellFrameS(benchmark::State& state) {
  shopDocument(ShopSize::S);  // made once, outside the measurement
  for (auto _ : state) {
    auto window = windowOverShopS();
    PaintCounter paints(QStringLiteral("dashboard"));
    const auto start = std::chrono::steady_clock::now();
    // The root object and the shell; the store starts loading in the background.
    window->setCentralWidget(motors::createShellRoot(window->sharedPreferences()));
    window->show();
    const bool painted = waitForPaint(paints, 0);
    const auto end = std::chrono::steady_clock::now();
    endWindow(window);
    if (!painted) {
      state.SkipWithError("the dashboard was never drawn");
      break;
    }
    state.SetIterationTime(seconds(end - start));
  }
}
MOTORS_APP_BENCHMARK(BM_StartToFirstShellFrameS);

// The shell's part of the start: the store already loaded, from making the
// shell (every tab's screen) to its first finished frame.
void BM_ShellFirstFrameLoadedS(benchmark::State& state) {
  for (auto _ : state) {
    auto window = windowOverShopS();
    auto* shellApp = new MotorsApp(window->sharedPreferences());
    shellApp->startNow();
    PaintCounter paints(QStringLiteral("dashboard"));
    const auto start = std::chrono::steady_clock::now();
    auto* shell = new motors::HomeShell(*shellApp);
    shellApp->setParent(shell);
    window->setCentralWidget(shell);
    window->show();
    const bool painted = waitForPaint(paints, 0);
    const auto end = std::chrono::steady_clock::now();
    endWindow(window);
    if (!painted) {
      state.SkipWithError("the dashboard was never drawn");
      break;
    }
    state.SetIterationTime(seconds(end - start));
  }
}
MOTORS_APP_BENCHMARK(BM_ShellFirstFrameLoadedS);

void BM_VehicleEditToDashboardRepaintS(benchmark::State& state) {
  auto window = windowOverShopS();
  PaintCounter paints(QStringLiteral("dashboard"));
  window->setCentralWidget(motors::createShellRoot(window->sharedPreferences()));
  window->show();
  if (!waitForPaint(paints, 0)) {
    state.SkipWithError("the dashboard was never drawn");
    return;
  }
  MotorStore& store = window->findChild<MotorsApp*>()->store();
  const Vehicle* owned = nullptr;
  for (const Vehicle& v : store.vehicles().items())
    if (v.inStock() && !v.isConsignment()) owned = &v;
  if (!owned) {
    state.SkipWithError("the shop has no owned vehicle in stock");
    return;
  }
  const int64_t id = owned->id;
  double step = 1'000'000;  // ten lakh: the compact stock value shown always changes
  for (auto _ : state) {
    const int before = paints.count();
    Vehicle changed = *store.vehicleById(id);
    changed.acqCost += step;
    step = -step;
    const auto start = std::chrono::steady_clock::now();
    store.saveVehicle(changed);
    const bool painted = waitForPaint(paints, before);
    const auto end = std::chrono::steady_clock::now();
    if (!painted) {
      state.SkipWithError("the dashboard was not drawn again");
      break;
    }
    state.SetIterationTime(seconds(end - start));
  }
  endWindow(window);
}
MOTORS_APP_BENCHMARK(BM_VehicleEditToDashboardRepaintS);

// ---- list tabs ----

// The longest list of shop S: 2,000 job cards of different heights.
const QString kLongList = QStringLiteral("service");
// A page as the lists were first built: twelve cards.
constexpr int kCardsPerPage = 12;

// Puts the top of the card at this place in the list at the top of the view.
bool scrollToCard(ListScreen* list, int index) {
  if (index >= list->itemCount()) return false;
  list->scrollToItem(index);
  motors::bench::settle();
  return true;
}

// The card at the top of the view.
QWidget* topCard(ListScreen* list) {
  QScrollArea* area = list->scrollArea();
  for (QWidget* card : list->listItems()) {
    const int bottom = card->mapTo(area->viewport(), QPoint(0, card->height())).y();
    if (bottom > 0) return card;
  }
  return nullptr;
}

// Changes the complaint of the job on the card, so its text changes.
void toggleJob(MotorStore& store, QWidget* card) {
  const int64_t id = card->property("jobId").toLongLong();
  Job job = *store.jobs().byId(id);
  job.complaints = job.complaints == std::optional<std::string>("Brake noise at low speed")
                       ? std::optional<std::string>("Clutch slips in third gear")
                       : std::optional<std::string>("Brake noise at low speed");
  store.saveJob(job);
}

// One change of the record on the top card to the list drawn again, with the
// list scrolled down this many pages.
void listChange(benchmark::State& state, int pagesDown) {
  ShopWindow w;
  if (!w.ready() || !w.switchTo(kLongList)) {
    state.SkipWithError("the list was never drawn");
    return;
  }
  ListScreen* list = w.listScreen(kLongList);
  if (pagesDown > 0) scrollToCard(list, pagesDown * kCardsPerPage);
  for (auto _ : state) {
    QWidget* card = topCard(list);
    if (!card) {
      state.SkipWithError("no card in view");
      break;
    }
    PaintCounter paints(list);
    const auto start = std::chrono::steady_clock::now();
    toggleJob(w.store(), card);
    const bool painted = waitForPaint(paints, 0);
    const auto end = std::chrono::steady_clock::now();
    if (!painted) {
      state.SkipWithError("the list was not drawn again");
      break;
    }
    state.SetIterationTime(seconds(end - start));
    motors::bench::settle();
  }
}

// The next page while scrolling: the view moved down by its own height three
// times (about twelve job cards), each step drawn before the next, from the
// top of page `page` - 1. Each run starts from a list just rebuilt by a change.
constexpr int kStepsPerPage = 3;

void listScroll(benchmark::State& state, int page) {
  ShopWindow w;
  if (!w.ready() || !w.switchTo(kLongList)) {
    state.SkipWithError("the list was never drawn");
    return;
  }
  ListScreen* list = w.listScreen(kLongList);
  QScrollBar* bar = list->scrollArea()->verticalScrollBar();
  for (auto _ : state) {
    scrollToCard(list, (page - 1) * kCardsPerPage);
    if (QWidget* card = topCard(list)) toggleJob(w.store(), card);
    motors::bench::settle();
    bool painted = true;
    const auto start = std::chrono::steady_clock::now();
    for (int step = 0; step < kStepsPerPage && painted; ++step) {
      PaintCounter paints(list);
      bar->setValue(bar->value() + list->scrollArea()->viewport()->height());
      painted = waitForPaint(paints, 0);
    }
    const auto end = std::chrono::steady_clock::now();
    if (!painted) {
      state.SkipWithError("the list was not drawn again");
      break;
    }
    state.SetIterationTime(seconds(end - start));
  }
}

void BM_ListChangeTop(benchmark::State& state) { listChange(state, 0); }
MOTORS_APP_BENCHMARK(BM_ListChangeTop)->Name("list_change_top");
void BM_ListChangeDeep(benchmark::State& state) { listChange(state, 30); }
MOTORS_APP_BENCHMARK(BM_ListChangeDeep)->Name("list_change_deep");
void BM_ListScrollPage2(benchmark::State& state) { listScroll(state, 2); }
MOTORS_APP_BENCHMARK(BM_ListScrollPage2)->Name("list_scroll_page2");
void BM_ListScrollPage30(benchmark::State& state) { listScroll(state, 30); }
MOTORS_APP_BENCHMARK(BM_ListScrollPage30)->Name("list_scroll_page30");

// From choosing a tab to its first frame, in a window that has shown only the
// dashboard so far.
void tabFirstVisit(benchmark::State& state, const QString& tab) {
  for (auto _ : state) {
    auto w = std::make_unique<ShopWindow>();
    if (!w->ready()) {
      state.SkipWithError("the dashboard was never drawn");
      break;
    }
    const auto start = std::chrono::steady_clock::now();
    const bool painted = w->switchTo(tab);
    const auto end = std::chrono::steady_clock::now();
    if (!painted) {
      state.SkipWithError("the tab was never drawn");
      break;
    }
    state.SetIterationTime(seconds(end - start));
  }
}

const bool kTabVisitsRegistered = [] {
  for (const char* tab : {"vehicles", "sales", "service", "parts", "vendors", "purchase", "appointments", "books"}) {
    const QString name = QString::fromLatin1(tab);
    benchmark::RegisterBenchmark((std::string("tab_first_visit/") + tab).c_str(),
                                 [name](benchmark::State& state) { tabFirstVisit(state, name); })
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1)
        ->Repetitions(motors::bench::appRepetitions())
        ->ReportAggregatesOnly(true);
  }
  return true;
}();

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  // As the entry point does before the first window: English, dark theme.
  motors::initI18n(nullptr);
  motors::applyHudTheme(motors::Brightness::Dark);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
