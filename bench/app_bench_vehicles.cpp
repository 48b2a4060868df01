// The Vehicles tab on shop S: the first visit (until its first frame), one
// store change of the vehicle at the top until the tab is drawn again, and
// one character typed into its search field until the list is drawn again.

#include <QKeyEvent>
#include <QLineEdit>

#include "app_bench_support.h"
#include "app/screens/vehicles_screen.h"
#include "core/figures/lists.h"

namespace {

using motors::MotorStore;
using motors::Vehicle;
using motors::VehicleFilter;
using motors::VehiclesScreen;
using motors::bench::PaintCounter;
using motors::bench::seconds;
using motors::bench::settle;
using motors::bench::ShopSize;
using motors::bench::shopDocument;
using motors::bench::ShopWindow;
using motors::bench::waitForPaint;

void BM_VehiclesFirstVisit(benchmark::State& state) {
  shopDocument(ShopSize::S);  // made once, outside the measurement
  for (auto _ : state) {
    ShopWindow shop;
    settle();
    if (!shop.ready()) {
      state.SkipWithError("the dashboard was never drawn");
      break;
    }
    const auto start = std::chrono::steady_clock::now();
    const bool drawn = shop.switchTo(QStringLiteral("vehicles"));
    const auto end = std::chrono::steady_clock::now();
    if (!drawn) {
      state.SkipWithError("the tab was never drawn");
      break;
    }
    state.SetIterationTime(seconds(end - start));
  }
}
MOTORS_APP_BENCHMARK(BM_VehiclesFirstVisit)->Name("vehicles/first_visit");

void BM_VehiclesChange(benchmark::State& state) {
  ShopWindow shop;
  if (!shop.ready() || !shop.switchTo(QStringLiteral("vehicles"))) {
    state.SkipWithError("the tab was never drawn");
    return;
  }
  settle();
  PaintCounter paints(shop.screen(QStringLiteral("vehicles")));
  bool flip = false;
  for (auto _ : state) {
    settle();
    const int before = paints.count();
    flip = !flip;
    const auto start = std::chrono::steady_clock::now();
    // The top card's vehicle, edited the way its form saves it.
    MotorStore& s = shop.store();
    const auto order = motors::vehicleList(s.vehicles().items(), VehicleFilter::InStock);
    if (order.empty()) {
      state.SkipWithError("no vehicle in stock");
      break;
    }
    Vehicle v = *order.front();
    v.askPrice += flip ? 1000 : -1000;
    s.saveVehicle(v);
    const bool drawn = waitForPaint(paints, before);
    const auto end = std::chrono::steady_clock::now();
    if (!drawn) {
      state.SkipWithError("the tab was not drawn again");
      break;
    }
    state.SetIterationTime(seconds(end - start));
  }
}
MOTORS_APP_BENCHMARK(BM_VehiclesChange)->Name("vehicles/change_to_repaint");

// A character, then Backspace, in turn.
void BM_VehiclesSearchKey(benchmark::State& state) {
  motors::bench::searchKeyBenchmark<VehiclesScreen>(state, "vehicles", QLatin1Char('a'));
}
MOTORS_APP_BENCHMARK(BM_VehiclesSearchKey)->Name("vehicles/search_key");

}  // namespace
