// The Money owed page on the synthetic shop 8S: from making the page to its
// first finished frame, beside the same for an empty widget of the same size
// (the floor) and the figures alone (moneyOwed). Medians over repetitions.

#include <QApplication>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

#include "app/screens/money_owed_screen.h"
#include "app/shell/motors_app.h"
#include "app/shell/screen_context.h"
#include "app_bench_support.h"
#include "core/figures/owed.h"
#include "core/prefs/memory_preferences.h"
#include "synthetic_shop.h"

namespace motors::bench {
namespace {

// The app over shop 8S, loaded once for every benchmark here.
struct Shop8S {
  Shop8S() {
    auto prefs = std::make_shared<MemoryPreferences>();
    prefs->setString("motor_store_v1", shopDocument(ShopSize::S8));
    app = std::make_unique<MotorsApp>(prefs);
    app->startNow();
    ctx = std::make_unique<ScreenContext>(ScreenContext{*app, {}});
  }
  std::unique_ptr<MotorsApp> app;
  std::unique_ptr<ScreenContext> ctx;
};

Shop8S& shop() {
  static Shop8S s;
  return s;
}

// Makes a page, shows it and waits for its first frame.
template <class Make>
void firstFrame(benchmark::State& state, Make make) {
  for (auto _ : state) {
    settle();
    const auto start = std::chrono::steady_clock::now();
    std::unique_ptr<QWidget> page(make());
    page->resize(1280, 720);
    PaintCounter paints(page.get());
    page->show();
    const bool drawn = waitForPaint(paints, 0);
    const auto end = std::chrono::steady_clock::now();
    if (!drawn) {
      state.SkipWithError("the page was never drawn");
      break;
    }
    state.SetIterationTime(seconds(end - start));
    page.reset();
    settle();
  }
}

void BM_EmptyPage8S(benchmark::State& state) {
  shop();
  firstFrame(state, [] { return new QWidget; });
}
MOTORS_APP_BENCHMARK(BM_EmptyPage8S)->Name("floor_empty_page_first_frame");

void BM_MoneyOwedFigures8S(benchmark::State& state) {
  const MotorStore& store = shop().app->store();
  size_t items = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    const MoneyOwed owed = moneyOwed(store, LocalDateTime::now());
    const auto end = std::chrono::steady_clock::now();
    items = owed.items.size();
    benchmark::DoNotOptimize(owed.total);
    state.SetIterationTime(seconds(end - start));
  }
  state.counters["bills"] = static_cast<double>(items);
}
MOTORS_APP_BENCHMARK(BM_MoneyOwedFigures8S)->Name("money_owed_figures_8S");

void BM_OwedTotal8S(benchmark::State& state) {
  const MotorStore& store = shop().app->store();
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    const OwedTotal owed = owedTotal(store);
    const auto end = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(owed.total);
    state.SetIterationTime(seconds(end - start));
  }
}
MOTORS_APP_BENCHMARK(BM_OwedTotal8S)->Name("owed_total_dashboard_8S");

void BM_MoneyOwedPage8S(benchmark::State& state) {
  firstFrame(state, [] { return new MoneyOwedScreen(*shop().ctx); });
}
MOTORS_APP_BENCHMARK(BM_MoneyOwedPage8S)->Name("money_owed_page_first_frame_8S");

}  // namespace
}  // namespace motors::bench
