// The month's GST figures (returns, HSN summary, input credit) on the
// synthetic shops made GST-registered, every bill with its invoice number.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>

#include "core/gst/returns.h"
#include "core/gst/series.h"
#include "synthetic_shop.h"

using namespace motors;
using namespace motors::bench;

namespace {

// The shop of that size with a GSTIN and every job bill, vehicle sale and
// counter sale invoiced on its own date; every third to a business in
// another state.
MotorStore& gstShop(ShopSize size) {
  static std::map<ShopSize, std::unique_ptr<MotorStore>> shops;
  auto& slot = shops[size];
  if (slot) return *slot;
  slot = std::make_unique<MotorStore>();
  MotorStore& s = *slot;
  loadShop(s, size);
  s.saveGstProfile("29AABCU9603R1ZJ", GstSettings{});
  int64_t n = 0;
  auto mark = [&n](GstInvoice& g, const OptDate& day) {
    const LocalDateTime on = day ? *day : kShopNow;
    g.number = gst::invoiceNumber("", gst::financialYear(on), ++n);
    g.date = on.startOfDay();
    if (n % 3 == 0) g.customerGstin = "27AAPFU0939F1ZV";
  };
  for (size_t i = 0; i < s.jobs().size(); ++i) {
    Job j = s.jobs()[i];
    mark(j.gst, j.outDate ? j.outDate : j.inDate);
    s.syncPut(std::move(j), i);
  }
  for (size_t i = 0; i < s.sales().size(); ++i) {
    Sale x = s.sales()[i];
    mark(x.gst, x.saleDate);
    s.syncPut(std::move(x), i);
  }
  for (size_t i = 0; i < s.partMoves().size(); ++i) {
    if (s.partMoves()[i].mtype != "sale") continue;
    PartMove m = s.partMoves()[i];
    mark(m.gst, m.onDate);
    s.syncPut(std::move(m), i);
  }
  return s;
}

// One read per record of the lists the figures walk: the floor.
void BM_GstFloorScan(benchmark::State& state, ShopSize size) {
  const MotorStore& s = gstShop(size);
  for (auto _ : state) {
    int64_t sum = 0;
    for (const auto& j : s.jobs()) sum += static_cast<int64_t>(j.gst.number.size());
    for (const auto& x : s.sales()) sum += static_cast<int64_t>(x.gst.number.size());
    for (const auto& m : s.partMoves()) sum += static_cast<int64_t>(m.gst.number.size());
    for (const auto& l : s.jobParts()) sum += static_cast<int64_t>(l.rate);
    for (const auto& p : s.purchaseOrders()) sum += p.id;
    benchmark::DoNotOptimize(sum);
  }
}
BENCHMARK_CAPTURE(BM_GstFloorScan, S, ShopSize::S)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_GstFloorScan, 8S, ShopSize::S8)->Unit(benchmark::kMicrosecond);

void BM_GstMonthFigures(benchmark::State& state, ShopSize size) {
  const MotorStore& s = gstShop(size);
  gst::MonthFigures f;
  for (auto _ : state) {
    f = gst::monthFigures(s, kShopNow.year(), kShopNow.month());
    benchmark::DoNotOptimize(f);
  }
  state.counters["invoices"] = static_cast<double>(f.invoices.size());
  state.counters["hsnRows"] = static_cast<double>(f.hsn.size());
  state.counters["outputTax"] = static_cast<double>(f.output.tax()) / 100;
}
BENCHMARK_CAPTURE(BM_GstMonthFigures, S, ShopSize::S)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_GstMonthFigures, 8S, ShopSize::S8)->Unit(benchmark::kMicrosecond);

// The month's figures and the five return files, as the page's button writes them.
void BM_GstReturnFiles(benchmark::State& state, ShopSize size) {
  const MotorStore& s = gstShop(size);
  size_t bytes = 0;
  for (auto _ : state) {
    const auto files = gst::returnCsvFiles(gst::monthFigures(s, kShopNow.year(), kShopNow.month()));
    bytes = 0;
    for (const auto& f : files) bytes += f.text.size();
    benchmark::DoNotOptimize(bytes);
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK_CAPTURE(BM_GstReturnFiles, S, ShopSize::S)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
