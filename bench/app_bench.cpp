// The shell on the synthetic shop S, offscreen: from making the root object and
// the home shell to the first finished frame showing the dashboard, and from one
// store change to the dashboard drawn again. Medians over repetitions.

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

#include "app/app_entry.h"
#include "app/i18n/i18n.h"
#include "app/main_window.h"
#include "app/shell/home_shell.h"
#include "app/shell/motors_app.h"
#include "app/theme/hud_theme.h"
#include "core/prefs/memory_preferences.h"
#include "core/store/motor_store.h"
#include "synthetic_shop.h"

namespace {

using motors::MainWindow;
using motors::MemoryPreferences;
using motors::MotorStore;
using motors::MotorsApp;
using motors::Vehicle;
using motors::bench::ShopSize;
using motors::bench::shopDocument;

constexpr int kTimeoutMs = 30'000;
constexpr int kRepetitions = 15;

// Counts paint events that reach the dashboard or anything inside it.
class DashboardPaints : public QObject {
 public:
  DashboardPaints() { qApp->installEventFilter(this); }
  ~DashboardPaints() override { qApp->removeEventFilter(this); }
  int count() const { return count_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::Paint || !watched->isWidgetType()) return false;
    for (auto* w = static_cast<QWidget*>(watched); w; w = w->parentWidget()) {
      if (w->objectName() == QLatin1String("dashboard")) {
        ++count_;
        break;
      }
    }
    return false;
  }

 private:
  int count_ = 0;
};

// Runs the event loop until the dashboard has painted more than `after` times.
// Returning from processEvents means the frame the paint belongs to is finished.
bool waitForDashboardPaint(const DashboardPaints& paints, int after) {
  bool timedOut = false;
  QTimer guard;  // also wakes the loop when nothing else would
  guard.setSingleShot(true);
  QObject::connect(&guard, &QTimer::timeout, [&] { timedOut = true; });
  guard.start(kTimeoutMs);
  while (paints.count() <= after && !timedOut)
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
  return paints.count() > after;
}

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

double seconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

void BM_StartToFirstShellFrameS(benchmark::State& state) {
  shopDocument(ShopSize::S);  // made once, outside the measurement
  for (auto _ : state) {
    auto window = windowOverShopS();
    DashboardPaints paints;
    const auto start = std::chrono::steady_clock::now();
    // The root object and the shell; the store starts loading in the background.
    window->setCentralWidget(motors::createShellRoot(window->preferences()));
    window->show();
    const bool painted = waitForDashboardPaint(paints, 0);
    const auto end = std::chrono::steady_clock::now();
    endWindow(window);
    if (!painted) {
      state.SkipWithError("the dashboard was never drawn");
      break;
    }
    state.SetIterationTime(seconds(end - start));
  }
}
BENCHMARK(BM_StartToFirstShellFrameS)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(kRepetitions)
    ->ReportAggregatesOnly(true);

// The shell's part of the start: the store already loaded, from making the
// shell (every tab's screen) to its first finished frame.
void BM_ShellFirstFrameLoadedS(benchmark::State& state) {
  for (auto _ : state) {
    auto window = windowOverShopS();
    std::shared_ptr<motors::Preferences> prefs(&window->preferences(), [](motors::Preferences*) {});
    auto* shellApp = new MotorsApp(prefs);
    shellApp->startNow();
    DashboardPaints paints;
    const auto start = std::chrono::steady_clock::now();
    auto* shell = new motors::HomeShell(*shellApp);
    shellApp->setParent(shell);
    window->setCentralWidget(shell);
    window->show();
    const bool painted = waitForDashboardPaint(paints, 0);
    const auto end = std::chrono::steady_clock::now();
    endWindow(window);
    if (!painted) {
      state.SkipWithError("the dashboard was never drawn");
      break;
    }
    state.SetIterationTime(seconds(end - start));
  }
}
BENCHMARK(BM_ShellFirstFrameLoadedS)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(kRepetitions)
    ->ReportAggregatesOnly(true);

void BM_VehicleEditToDashboardRepaintS(benchmark::State& state) {
  auto window = windowOverShopS();
  DashboardPaints paints;
  window->setCentralWidget(motors::createShellRoot(window->preferences()));
  window->show();
  if (!waitForDashboardPaint(paints, 0)) {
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
    const bool painted = waitForDashboardPaint(paints, before);
    const auto end = std::chrono::steady_clock::now();
    if (!painted) {
      state.SkipWithError("the dashboard was not drawn again");
      break;
    }
    state.SetIterationTime(seconds(end - start));
  }
  endWindow(window);
}
BENCHMARK(BM_VehicleEditToDashboardRepaintS)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(kRepetitions)
    ->ReportAggregatesOnly(true);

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
