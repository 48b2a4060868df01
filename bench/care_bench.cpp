// What falls due and the 30-day agenda on the synthetic shop S, measured
// against a plain copy of its customer vehicles as the floor.
#include <benchmark/benchmark.h>

#include "core/care/agenda.h"
#include "core/care/care.h"
#include "synthetic_shop.h"

using namespace motors;
using namespace motors::bench;

namespace {

// The floor at each size: one pass over the dates of every customer vehicle
// and reminder, as the figures read them.
void BM_FloorScanDates(benchmark::State& state, ShopSize size) {
  // The store is shared and never changed here. Summing the day numbers keeps the loop from being
  // optimised away; only cares with remindOn and an insuranceTill, and reminders with a dueDate,
  // add to the sum.
  const MotorStore& s = sharedShop(size);
  for (auto _ : state) {
    int64_t sum = 0;
    for (const CareVehicle& c : s.cares())
      if (c.remindOn && c.insuranceTill) sum += c.insuranceTill->dayNumber();
    for (const Reminder& r : s.reminders())
      if (r.dueDate) sum += r.dueDate->dayNumber();
    benchmark::DoNotOptimize(sum);
  }
}
// BENCHMARK_CAPTURE passes the size as an extra argument and appends S, 8S or 32S to the name.
BENCHMARK_CAPTURE(BM_FloorScanDates, S, ShopSize::S)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_FloorScanDates, 8S, ShopSize::S8)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_FloorScanDates, 32S, ShopSize::S32)->Unit(benchmark::kMicrosecond);

void BM_FloorCopyCaresS(benchmark::State& state) {
  const MotorStore& s = sharedShopS();
  for (auto _ : state) {
    // The floor is a full copy of the care vehicles vector.
    std::vector<CareVehicle> copy = s.cares().items();
    benchmark::DoNotOptimize(copy.data());
  }
}
BENCHMARK(BM_FloorCopyCaresS)->Unit(benchmark::kMicrosecond);

void BM_DueItems(benchmark::State& state, ShopSize size) {
  const MotorStore& s = sharedShop(size);
  size_t items = 0, reminded = 0;
  for (auto _ : state) {
    // state.range(0) is the day window from Arg, 90 or 30, given as dueItems' last argument.
    auto due = dueItems(s.cares().items(), s.reminders().items(), kShopNow, state.range(0));
    items = due.size();
    reminded = 0;
    // Counts due items that already have a last reminder.
    for (const auto& d : due) reminded += d.lastReminder != nullptr;
    benchmark::DoNotOptimize(due.data());
  }
  // The counters come from the final iteration; every iteration reads the same unchanged store.
  state.counters["items"] = static_cast<double>(items);
  state.counters["reminded"] = static_cast<double>(reminded);
}
BENCHMARK_CAPTURE(BM_DueItems, S, ShopSize::S)->Arg(90)->Arg(30)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_DueItems, 8S, ShopSize::S8)->Arg(90)->Arg(30)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_DueItems, 32S, ShopSize::S32)->Arg(90)->Arg(30)->Unit(benchmark::kMicrosecond);

void BM_Agenda(benchmark::State& state, ShopSize size) {
  const MotorStore& s = sharedShop(size);
  size_t entries = 0;
  for (auto _ : state) {
    auto days = agenda(s, kShopNow);
    entries = 0;
    // The agenda is a list of days, and its total size is the sum of their entries.
    for (const auto& d : days) entries += d.entries.size();
    benchmark::DoNotOptimize(days.data());
  }
  state.counters["entries"] = static_cast<double>(entries);
}
BENCHMARK_CAPTURE(BM_Agenda, S, ShopSize::S)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Agenda, 8S, ShopSize::S8)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Agenda, 32S, ShopSize::S32)->Unit(benchmark::kMicrosecond);

}  // namespace

// This file has its own main, apart from the app benchmarks.
BENCHMARK_MAIN();
