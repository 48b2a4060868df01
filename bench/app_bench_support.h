#pragma once

// What an app benchmark needs: the main window with the home shell over the
// loaded synthetic shop S (offscreen), a count of the paints that reach a
// screen, waiting for the next finished frame, and switching tabs. Every
// app_bench_<area>.cpp of the program includes this; only app_bench.cpp has
// main() (offscreen platform, English, dark theme).

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>

#include "app/main_window.h"
#include "app/screens/list_pieces.h"
#include "app/shell/home_shell.h"
#include "app/shell/motors_app.h"
#include "app/shell/tabs.h"
#include "core/prefs/memory_preferences.h"
#include "core/store/motor_store.h"
#include "synthetic_shop.h"

namespace motors::bench {

inline constexpr int kWaitTimeoutMs = 30'000;
// Repetitions of each app benchmark: 15 for figures; MOTORS_BENCH_REPETITIONS
// lowers it for a quick run that only proves every benchmark completes.
inline int appRepetitions() {
  static const int n = [] {
    bool ok = false;
    const int asked = qEnvironmentVariableIntValue("MOTORS_BENCH_REPETITIONS", &ok);
    return ok && asked > 0 ? asked : 15;
  }();
  return n;
}

// One measured step per iteration, timed by the benchmark itself; medians over
// repetitions. Use as MOTORS_APP_BENCHMARK(BM_Name); or with ->Name("...").
#define MOTORS_APP_BENCHMARK(fn)                     \
  BENCHMARK(fn)                                      \
      ->UseManualTime()                              \
      ->Unit(benchmark::kMillisecond)                \
      ->Iterations(1)                                \
      ->Repetitions(::motors::bench::appRepetitions()) \
      ->ReportAggregatesOnly(true)

inline double seconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

// Counts paint events that reach a widget or anything inside it. The widget
// is found by objectName when given a name (e.g. "dashboard", "service").
class PaintCounter : public QObject {
 public:
  explicit PaintCounter(QString name) : name_(std::move(name)) { qApp->installEventFilter(this); }
  explicit PaintCounter(QWidget* root) : root_(root) { qApp->installEventFilter(this); }
  ~PaintCounter() override { qApp->removeEventFilter(this); }
  int count() const { return count_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::Paint || !watched->isWidgetType()) return false;
    for (auto* w = static_cast<QWidget*>(watched); w; w = w->parentWidget()) {
      if (root_ ? w == root_ : w->objectName() == name_) {
        ++count_;
        break;
      }
    }
    return false;
  }

 private:
  QString name_;
  QWidget* root_ = nullptr;
  int count_ = 0;
};

// Runs the event loop until the counter has seen more than `after` paints.
// Returning from processEvents means the frame the paint belongs to is finished.
inline bool waitForPaint(const PaintCounter& paints, int after) {
  bool timedOut = false;
  QTimer guard;  // also wakes the loop when nothing else would
  guard.setSingleShot(true);
  QObject::connect(&guard, &QTimer::timeout, [&] { timedOut = true; });
  guard.start(kWaitTimeoutMs);
  while (paints.count() <= after && !timedOut)
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
  return paints.count() > after;
}

// Lets everything already posted (layouts, deferred deletes, paints) finish.
inline void settle() {
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
}

// The main window showing the home shell over shop S (or another size), the store loaded before
// the shell is made, the dashboard drawn once. Closing it is the destructor.
class ShopWindow {
 public:
  explicit ShopWindow(QSize size = QSize(1280, 720), ShopSize shop = ShopSize::S) {
    auto prefs = std::make_unique<MemoryPreferences>();
    prefs->setString("motor_store_v1", shopDocument(shop));
    window_ = std::make_unique<MainWindow>(std::move(prefs));
    window_->setGeometry(10, 10, size.width(), size.height());
    app_ = new MotorsApp(window_->sharedPreferences());
    app_->startNow();
    shell_ = new HomeShell(*app_);
    app_->setParent(shell_);
    PaintCounter paints(QStringLiteral("dashboard"));
    window_->setCentralWidget(shell_);
    window_->show();
    ready_ = waitForPaint(paints, 0);
  }
  ~ShopWindow() {
    window_.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
  }
  ShopWindow(const ShopWindow&) = delete;
  ShopWindow& operator=(const ShopWindow&) = delete;

  // False when the dashboard was never drawn.
  bool ready() const { return ready_; }
  MainWindow& window() { return *window_; }
  MotorsApp& app() { return *app_; }
  HomeShell& shell() { return *shell_; }
  MotorStore& store() { return app_->store(); }

  // The tab whose screen has this objectName ("vehicles", "service", ...), -1
  // when the build has none.
  int tabIndex(const QString& screen) const {
    const auto tabs = motorTabs();
    for (size_t i = 0; i < tabs.size(); ++i)
      if (QString::fromLatin1(tabs[i].label).toLower() == screen) return static_cast<int>(i);
    return -1;
  }
  // The screen of a tab, found by its objectName.
  QWidget* screen(const QString& name) const { return shell_->findChild<QWidget*>(name); }
  ListScreen* listScreen(const QString& name) const { return qobject_cast<ListScreen*>(screen(name)); }

  // Shows the tab and waits until its screen has been drawn. False when the
  // tab does not exist or nothing was drawn.
  bool switchTo(const QString& name) {
    const int index = tabIndex(name);
    if (index < 0 || !screen(name)) return false;
    PaintCounter paints(screen(name));
    shell_->selectTab(index);
    return waitForPaint(paints, 0);
  }

 private:
  std::unique_ptr<MainWindow> window_;
  MotorsApp* app_ = nullptr;
  HomeShell* shell_ = nullptr;
  bool ready_ = false;
};

// One key typed into a tab's search field, to the list drawn again: a
// character, then Backspace, in turn. S is the tab's screen class, which offers
// searchField().
template <class S>
void searchKeyBenchmark(benchmark::State& state, const char* tab, QChar typed) {
  ShopWindow shop;
  if (!shop.ready() || !shop.switchTo(QString::fromLatin1(tab))) {
    state.SkipWithError("the tab was never drawn");
    return;
  }
  auto* screen = qobject_cast<S*>(shop.screen(QString::fromLatin1(tab)));
  QLineEdit* search = screen ? screen->searchField() : nullptr;
  if (!search) {
    state.SkipWithError("the tab has no search field");
    return;
  }
  search->setFocus();
  settle();
  PaintCounter paints(screen);
  bool add = true;
  for (auto _ : state) {
    settle();
    const int before = paints.count();
    QKeyEvent press(QEvent::KeyPress, add ? 0 : Qt::Key_Backspace, Qt::NoModifier,
                    add ? QString(typed) : QString());
    const auto start = std::chrono::steady_clock::now();
    QCoreApplication::sendEvent(search, &press);
    const bool drawn = waitForPaint(paints, before);
    const auto end = std::chrono::steady_clock::now();
    add = !add;
    if (!drawn) {
      state.SkipWithError("the list was not drawn again");
      break;
    }
    state.SetIterationTime(seconds(end - start));
  }
}

}  // namespace motors::bench
