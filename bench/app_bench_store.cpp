// The store's side of the app on shop S: the first change after the app has
// started the way the program starts it (the document read on a worker
// thread, the shell drawn), against a later change in the same run. The
// time is the store operation on the UI thread, listeners included.

#include "app_bench_support.h"

#include "app/app_entry.h"

namespace {

using motors::MainWindow;
using motors::MemoryPreferences;
using motors::MotorsApp;
using motors::MotorStore;
using motors::Vehicle;
using motors::bench::PaintCounter;
using motors::bench::seconds;
using motors::bench::settle;
using motors::bench::ShopSize;
using motors::bench::shopDocument;
using motors::bench::waitForPaint;

// Starts the shell over shop S as the program does and waits for the
// dashboard's first frame; null when it was never drawn.
std::unique_ptr<MainWindow> startedWindow(MotorStore*& store) {
  auto prefs = std::make_unique<MemoryPreferences>();
  prefs->setString("motor_store_v1", shopDocument(ShopSize::S));
  auto window = std::make_unique<MainWindow>(std::move(prefs));
  window->setGeometry(10, 10, 1280, 720);
  PaintCounter paints(QStringLiteral("dashboard"));
  window->setCentralWidget(motors::createShellRoot(window->sharedPreferences()));
  window->show();
  if (!waitForPaint(paints, 0)) return nullptr;
  settle();
  auto* app = window->findChild<MotorsApp*>();
  if (!app || !app->isLoaded()) return nullptr;
  store = &app->store();
  return window;
}

void closeWindow(std::unique_ptr<MainWindow>& window) {
  window.reset();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QCoreApplication::processEvents();
}

// One vehicle's asking price, saved as the vehicle form saves it.
double timedPriceChange(MotorStore& store) {
  Vehicle v = store.vehicles()[store.vehicles().size() / 2];
  v.askPrice += 1;
  const auto start = std::chrono::steady_clock::now();
  store.saveVehicle(v);
  return seconds(std::chrono::steady_clock::now() - start);
}

void commitAfterStart(benchmark::State& state, int earlierChanges) {
  shopDocument(ShopSize::S);  // made once, outside the measurement
  for (auto _ : state) {
    MotorStore* store = nullptr;
    auto window = startedWindow(store);
    if (!window) {
      state.SkipWithError("the shell never showed the loaded store");
      break;
    }
    for (int i = 0; i < earlierChanges; ++i) {
      timedPriceChange(*store);
      settle();
    }
    const double t = timedPriceChange(*store);
    store->flush();
    closeWindow(window);
    state.SetIterationTime(t);
  }
}

void BM_FirstCommitAfterStart(benchmark::State& state) { commitAfterStart(state, 0); }
MOTORS_APP_BENCHMARK(BM_FirstCommitAfterStart)->Name("first_commit_after_start");

void BM_LaterCommit(benchmark::State& state) { commitAfterStart(state, 2); }
MOTORS_APP_BENCHMARK(BM_LaterCommit)->Name("later_commit_after_start");

}  // namespace
