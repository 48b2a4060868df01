// Load and commit costs of the store on the synthetic shops, with the floors
// they are compared against (a copy of the document, a durable file write).
#include <benchmark/benchmark.h>

#include <cstring>

#include "core/prefs/file_preferences.h"
#include "core/prefs/memory_preferences.h"
#include "synthetic_shop.h"

using namespace motors;
using namespace motors::bench;

namespace {

void BM_FloorMemcpyS(benchmark::State& state) {
  const std::string& doc = shopDocument(ShopSize::S);
  std::string copy(doc.size(), '\0');
  for (auto _ : state) {
    std::memcpy(copy.data(), doc.data(), doc.size());
    benchmark::DoNotOptimize(copy.data());
  }
  state.counters["bytes"] = static_cast<double>(doc.size());
}
BENCHMARK(BM_FloorMemcpyS)->Unit(benchmark::kMillisecond);

void BM_FloorFileWriteS(benchmark::State& state) {
  std::string dir = makeTempDir("floor");
  FilePreferences prefs(dir);
  prefs.open();
  const std::string& doc = shopDocument(ShopSize::S);
  for (auto _ : state) benchmark::DoNotOptimize(prefs.setString(kStoreKey, doc));
  removeTree(dir);
}
BENCHMARK(BM_FloorFileWriteS)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LoadS(benchmark::State& state) {
  auto prefs = std::make_shared<MemoryPreferences>();
  prefs->setString(kStoreKey, shopDocument(ShopSize::S));
  for (auto _ : state) {
    auto doc = MotorStore::readDocument(prefs);
    MotorStore store;
    store.finishInit(prefs, doc);
    benchmark::DoNotOptimize(store.vehicles().size());
  }
}
BENCHMARK(BM_LoadS)->Unit(benchmark::kMillisecond);

// The app's start: the same read plus every record encoded, on a worker
// thread, so that the first change after start is as cheap as any other.
void BM_LoadS_Encoded(benchmark::State& state) {
  auto prefs = std::make_shared<MemoryPreferences>();
  prefs->setString(kStoreKey, shopDocument(ShopSize::S));
  for (auto _ : state) {
    auto doc = MotorStore::readDocument(prefs, true);
    MotorStore store;
    store.finishInit(prefs, doc);
    benchmark::DoNotOptimize(store.vehicles().size());
  }
}
BENCHMARK(BM_LoadS_Encoded)->Unit(benchmark::kMillisecond);

// One change on the calling thread: re-encode what changed, take the
// snapshot, hand it to the writer.
void commitBench(benchmark::State& state, ShopSize size, bool durable) {
  std::string dir = makeTempDir("commit");
  auto prefs = std::make_shared<FilePreferences>(dir);
  prefs->open();
  MotorStore store;
  loadShop(store, size, prefs);
  store.saveProfile("warm-up");  // first commit encodes every record once
  store.flush();
  int n = 0;
  for (auto _ : state) {
    store.saveProfile("Shop " + std::to_string(++n));
    if (durable) {
      store.flush();
    } else {
      state.PauseTiming();
      store.flush();
      state.ResumeTiming();
    }
  }
  removeTree(dir);
}

void BM_CommitS_CallingThread(benchmark::State& state) { commitBench(state, ShopSize::S, false); }
BENCHMARK(BM_CommitS_CallingThread)->Unit(benchmark::kMillisecond);
void BM_CommitS_Durable(benchmark::State& state) { commitBench(state, ShopSize::S, true); }
BENCHMARK(BM_CommitS_Durable)->Unit(benchmark::kMillisecond)->UseRealTime();
void BM_CommitL_CallingThread(benchmark::State& state) { commitBench(state, ShopSize::L, false); }
BENCHMARK(BM_CommitL_CallingThread)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_FirstCommitAfterLoadS(benchmark::State& state) {
  auto prefs = std::make_shared<MemoryPreferences>();
  for (auto _ : state) {
    state.PauseTiming();
    MotorStore store;
    loadShop(store, ShopSize::S, prefs);
    state.ResumeTiming();
    store.saveProfile("first");
    state.PauseTiming();
    store.flush();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_FirstCommitAfterLoadS)->Unit(benchmark::kMillisecond);

void BM_EnsureUidsS(benchmark::State& state) {
  MotorStore store;
  loadShop(store, ShopSize::S);
  for (auto _ : state) store.ensureUids();
}
BENCHMARK(BM_EnsureUidsS)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
