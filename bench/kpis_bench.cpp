// The month's key figures on the synthetic shop S, against a plain pass over
// the same lists as the floor.
#include <benchmark/benchmark.h>

#include "core/figures/kpis.h"
#include "synthetic_shop.h"

using namespace motors;
using namespace motors::bench;

namespace {

// One read of one number per record of every list the figures read: the
// floor at each size (past the caches, this alone grows faster than the data).
void BM_FloorScan(benchmark::State& state, ShopSize size) {
  const MotorStore& s = sharedShop(size);
  for (auto _ : state) {
    double sum = 0;
    for (const auto& v : s.vehicles()) sum += v.acqCost;
    for (const auto& x : s.sales()) sum += x.salePrice;
    for (const auto& j : s.jobs()) sum += j.labourCharge;
    for (const auto& l : s.jobParts()) sum += l.rate;
    for (const auto& p : s.parts()) sum += p.stock;
    for (const auto& e : s.expenses()) sum += e.amount;
    for (const auto& a : s.appointments()) sum += static_cast<double>(a.id);
    benchmark::DoNotOptimize(sum);
  }
}
BENCHMARK_CAPTURE(BM_FloorScan, S, ShopSize::S)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_FloorScan, 8S, ShopSize::S8)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_FloorScan, 32S, ShopSize::S32)->Unit(benchmark::kMicrosecond);

void BM_ComputeKpis(benchmark::State& state, ShopSize size) {
  const MotorStore& s = sharedShop(size);
  MotorKpis k;
  for (auto _ : state) {
    k = computeKpis(s, kShopNow);
    benchmark::DoNotOptimize(k);
  }
  state.counters["soldThisMonth"] = k.soldThisMonth;
  state.counters["serviceRevenue"] = k.serviceRevenue;
}
BENCHMARK_CAPTURE(BM_ComputeKpis, S, ShopSize::S)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_ComputeKpis, 8S, ShopSize::S8)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_ComputeKpis, 32S, ShopSize::S32)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
