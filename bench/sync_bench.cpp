// Building the sync request on the synthetic shop: every record's wire form
// fingerprinted from scratch, and again after one vehicle changed. The
// floor is one pass of the fingerprint hash over the shop's wire forms.
#include <benchmark/benchmark.h>

#include "core/json/fnv.h"
#include "core/sync/sync_exchange.h"
#include "core/sync/wire.h"
#include "synthetic_shop.h"

using namespace motors;
using namespace motors::bench;

namespace {

// A linked shop whose website holds every record as it is now. Like the
// app after its start, the store holds every record's JSON text encoded.
struct LinkedShop {
  MotorStore store;
  SyncState state;
  WireCache cache;

  explicit LinkedShop(bool encoded = true, ShopSize size = ShopSize::S) {
    loadShop(store, size);
    state.cursor = "c1";
    prepareSync(store, state, false);
    recordSent(state, buildSyncRequest(store, state, cache));
    if (encoded) store.toJson();
  }
};

void BM_FloorFingerprintWireS(benchmark::State& state) {
  LinkedShop shop;
  std::string all;
  for (const auto& item : syncOutgoing(shop.store)) all += item.wire;
  for (auto _ : state) benchmark::DoNotOptimize(fnv1a32(all));
  state.counters["bytes"] = static_cast<double>(all.size());
}
BENCHMARK(BM_FloorFingerprintWireS)->Unit(benchmark::kMillisecond);

// The first exchange after start: nothing cached yet.
void firstRequest(benchmark::State& state, bool encoded) {
  LinkedShop shop(encoded);
  size_t bytes = 0;
  for (auto _ : state) {
    state.PauseTiming();
    shop.cache.reset();
    state.ResumeTiming();
    SyncRequest req = buildSyncRequest(shop.store, shop.state, shop.cache);
    bytes = req.body.size();
    benchmark::DoNotOptimize(req.body.data());
  }
  state.counters["body"] = static_cast<double>(bytes);
}
void BM_SyncRequestFirstS(benchmark::State& state) { firstRequest(state, true); }
BENCHMARK(BM_SyncRequestFirstS)->Unit(benchmark::kMillisecond)->UseRealTime();
// The same when the store has not encoded its records yet.
void BM_SyncRequestFirstS_Unencoded(benchmark::State& state) { firstRequest(state, false); }
BENCHMARK(BM_SyncRequestFirstS_Unencoded)->Unit(benchmark::kMillisecond)->UseRealTime();

// The exchange after one edit: one vehicle's asking price.
void oneChanged(benchmark::State& state, ShopSize size) {
  LinkedShop shop(true, size);
  size_t changes = 0;
  double price = 100000;
  for (auto _ : state) {
    state.PauseTiming();
    Vehicle v = shop.store.vehicles()[150];
    v.askPrice = ++price;
    shop.store.saveVehicle(v);
    shop.store.flush();  // the durable write is not part of the request
    state.ResumeTiming();
    SyncRequest req = buildSyncRequest(shop.store, shop.state, shop.cache);
    changes = req.sent.size();
    benchmark::DoNotOptimize(req.body.data());
    state.PauseTiming();
    recordSent(shop.state, req);
    state.ResumeTiming();
  }
  state.counters["changes"] = static_cast<double>(changes);
}
void BM_SyncRequestOneChangedS(benchmark::State& state) { oneChanged(state, ShopSize::S); }
// Each step also saves the store (outside the timing): a fixed number of steps
// keeps the run short however quick the request is.
BENCHMARK(BM_SyncRequestOneChangedS)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(200);
void BM_SyncRequestOneChanged8S(benchmark::State& state) { oneChanged(state, ShopSize::S8); }
BENCHMARK(BM_SyncRequestOneChanged8S)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(40);

// Nothing changed at all: the walk over the cache alone.
void BM_SyncRequestUnchangedS(benchmark::State& state) {
  LinkedShop shop;
  for (auto _ : state) {
    SyncRequest req = buildSyncRequest(shop.store, shop.state, shop.cache);
    benchmark::DoNotOptimize(req.body.data());
  }
}
BENCHMARK(BM_SyncRequestUnchangedS)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
