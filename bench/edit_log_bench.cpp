// What the edit log costs: the store's thread per commit at S, with and
// without the log (the difference is the log's share), and reading pages of
// a year of a busy shop's log (100,000 entries) near its start and deep in.
#include <benchmark/benchmark.h>

#include <chrono>
#include <ctime>
#include <memory>
#include <string>

#include "core/log/edit_log.h"
#include "core/log/log_reader.h"
#include "core/prefs/file_preferences.h"
#include "core/store/motor_store.h"
#include "synthetic_shop.h"

namespace motors {
namespace {

using namespace bench;

// This thread's CPU time: the writer's thread and other programs on a
// shared machine do not count.
double threadSeconds() {
#ifdef _WIN32
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
#else
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
#endif
}

enum class Change { VehiclePrice, PartMove, Profile };

// One change on the calling thread, timed alone: the durable write after
// each step is not.
void commitBench(benchmark::State& state, Change change, bool withLog) {
  std::string dir = makeTempDir("editlog-commit");
  auto prefs = std::make_shared<FilePreferences>(dir);
  prefs->open();
  MotorStore store;
  loadShop(store, ShopSize::S, prefs);
  if (withLog) {
    auto log = std::make_shared<EditLog>(editLogFolder(dir), "bench");
    log->open();
    store.attachEditLog(log);
  }
  store.saveProfile("warm-up");  // the first commit encodes every record once
  store.flush();
  int n = 0;
  for (auto _ : state) {
    ++n;
    const double t0 = threadSeconds();
    switch (change) {
      case Change::VehiclePrice: {
        Vehicle v = store.vehicles()[store.vehicles().size() / 2];
        v.askPrice = 100000 + n;
        store.saveVehicle(v);
        break;
      }
      case Change::PartMove:
        store.movePart(store.parts()[static_cast<size_t>(n) % store.parts().size()].id, "receipt", 1, 10);
        break;
      case Change::Profile:
        store.saveProfile("Shop " + std::to_string(n));
        break;
    }
    state.SetIterationTime(threadSeconds() - t0);
    store.flush();
  }
  removeTree(dir);
}

void BM_CommitVehiclePriceS(benchmark::State& s) { commitBench(s, Change::VehiclePrice, s.range(0) != 0); }
BENCHMARK(BM_CommitVehiclePriceS)->ArgName("log")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->UseManualTime()->Iterations(300);
// A movement is added to the longest list (20,000) and its part changes.
void BM_CommitPartMoveS(benchmark::State& s) { commitBench(s, Change::PartMove, s.range(0) != 0); }
BENCHMARK(BM_CommitPartMoveS)->ArgName("log")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->UseManualTime()->Iterations(300);
void BM_CommitProfileS(benchmark::State& s) { commitBench(s, Change::Profile, s.range(0) != 0); }
BENCHMARK(BM_CommitProfileS)->ArgName("log")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->UseManualTime()->Iterations(300);

// A log of 100,000 entries over twelve months, made once.
const std::string& yearLog() {
  static const std::string dir = [] {
    std::string d = makeTempDir("editlog-year") + "/editlog";
    EditLog log(d, "counter-pc");
    log.open();
    auto before = std::make_shared<const std::string>(R"({"id":7,"name":"Brake pad","stock":4.0,"sell_price":450.0})");
    for (int i = 0; i < 100000; ++i) {
      auto after = std::make_shared<const std::string>(R"({"id":7,"name":"Brake pad","stock":)" +
                                                       std::to_string(i % 50) + R"(.0,"sell_price":450.0})");
      const LocalDateTime at = LocalDateTime::fromParts(2026, 1 + i / 8334, 1 + (i / 300) % 28, 10, i % 60);
      log.record({{"parts", 7, "0123456789abcdef", before, after}}, "", at);
      if (i % 2000 == 1999) log.writePending();
    }
    log.writePending();
    return d;
  }();
  return dir;
}

// The first page, as the page opens.
void BM_LogFirstPage100k(benchmark::State& state) {
  const std::string& dir = yearLog();
  for (auto _ : state) {
    LogReader reader(dir, {});
    benchmark::DoNotOptimize(reader.next(100));
  }
}
BENCHMARK(BM_LogFirstPage100k)->Unit(benchmark::kMillisecond);

// The next page after scrolling `range` pages down: the same cost at any depth.
void BM_LogNextPageAtDepth100k(benchmark::State& state) {
  const std::string& dir = yearLog();
  LogReader reader(dir, {});
  for (int64_t p = 0; p < state.range(0); ++p) reader.next(100);
  for (auto _ : state) {
    auto page = reader.next(100);
    if (page.empty()) {
      state.PauseTiming();
      reader = LogReader(dir, {});
      for (int64_t p = 0; p < state.range(0); ++p) reader.next(100);
      state.ResumeTiming();
    }
    benchmark::DoNotOptimize(page);
  }
}
BENCHMARK(BM_LogNextPageAtDepth100k)->Arg(1)->Arg(500)->Unit(benchmark::kMillisecond)->Iterations(20);

// The text filter over the whole year (a search that matches nothing).
void BM_LogSearchAll100k(benchmark::State& state) {
  const std::string& dir = yearLog();
  LogFilter f;
  f.text = "no such text";
  for (auto _ : state) {
    LogReader reader(dir, f);
    benchmark::DoNotOptimize(reader.next(100));
  }
}
BENCHMARK(BM_LogSearchAll100k)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
}  // namespace motors

BENCHMARK_MAIN();
