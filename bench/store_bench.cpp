// Load and commit costs of the store on the synthetic shops, with the floors
// they are compared against (a copy of the document, a durable file write).
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <chrono>
#include <cstring>

#include "core/backup/rolling_backups.h"
#include "core/json/padded_text.h"
#include "core/platform/files.h"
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
// The writes between steps are not timed: a fixed number of steps keeps the
// run short however quick the commit is.
BENCHMARK(BM_CommitS_CallingThread)->Unit(benchmark::kMillisecond)->Iterations(200);
void BM_CommitS_Durable(benchmark::State& state) { commitBench(state, ShopSize::S, true); }
BENCHMARK(BM_CommitS_Durable)->Unit(benchmark::kMillisecond)->UseRealTime();
void BM_CommitL_CallingThread(benchmark::State& state) { commitBench(state, ShopSize::L, false); }
BENCHMARK(BM_CommitL_CallingThread)->Unit(benchmark::kMillisecond)->Iterations(5);
void BM_Commit8S_CallingThread(benchmark::State& state) { commitBench(state, ShopSize::S8, false); }
BENCHMARK(BM_Commit8S_CallingThread)->Unit(benchmark::kMillisecond)->Iterations(40);

// One vehicle's price changed: the commit as a screen makes it, on the
// calling thread (re-encode the vehicle, uids, snapshot, hand-over).
void editCommitBench(benchmark::State& state, ShopSize size) {
  std::string dir = makeTempDir("edit");
  auto prefs = std::make_shared<FilePreferences>(dir);
  prefs->open();
  MotorStore store;
  loadShop(store, size, prefs);
  store.saveProfile("warm-up");
  store.flush();
  double price = 100000;
  for (auto _ : state) {
    Vehicle v = store.vehicles()[store.vehicles().size() / 2];
    v.askPrice = ++price;
    store.saveVehicle(v);
    state.PauseTiming();
    store.flush();
    state.ResumeTiming();
  }
  removeTree(dir);
}
void BM_CommitVehicleS_CallingThread(benchmark::State& state) { editCommitBench(state, ShopSize::S); }
BENCHMARK(BM_CommitVehicleS_CallingThread)->Unit(benchmark::kMillisecond)->Iterations(200);
void BM_CommitVehicle8S_CallingThread(benchmark::State& state) { editCommitBench(state, ShopSize::S8); }
BENCHMARK(BM_CommitVehicle8S_CallingThread)->Unit(benchmark::kMillisecond)->Iterations(40);

// One field of one vehicle changed, until it is on disk, through the folder
// store. L's photos live in files of their own, written once by the first
// save: after that a change of L writes what a change of S writes, plus
// the photos' names. The ratio to S is the figure to watch.
void oneFieldDurableBench(benchmark::State& state, ShopSize size) {
  std::string dir = makeTempDir("onefield");
  auto prefs = std::make_shared<FilePreferences>(dir);
  prefs->open();
  double firstMs = 0;
  {
    MotorStore store;
    loadShop(store, size, prefs);
    const auto start = std::chrono::steady_clock::now();
    store.saveProfile("first save");  // a shop with photos inside moves them out here
    store.flush();
    firstMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  }
  MotorStore store;
  store.init(prefs);
  store.saveProfile("warm-up");
  store.flush();
  double price = 100000;
  for (auto _ : state) {
    Vehicle v = store.vehicles()[store.vehicles().size() / 2];
    v.askPrice = ++price;
    store.saveVehicle(v);
    store.flush();
  }
  state.counters["stored_doc_MB"] =
      static_cast<double>(prefs->getString(kStoreKey).value_or("").size()) / (1024.0 * 1024.0);
  state.counters["first_save_ms"] = firstMs;
  removeTree(dir);
}
void BM_OneFieldDurableS(benchmark::State& state) { oneFieldDurableBench(state, ShopSize::S); }
BENCHMARK(BM_OneFieldDurableS)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(40);
void BM_OneFieldDurableL(benchmark::State& state) { oneFieldDurableBench(state, ShopSize::L); }
BENCHMARK(BM_OneFieldDurableL)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(40);

// Shop L's backup: written out by the daily backup's path (the snapshot's
// pieces, streamed), counted for the Backups page, and restored through the
// store's reader. Memory is against the backup's size; the counts are read
// once (the file walked) and then again (known by size and time).
void BM_BackupL(benchmark::State& state) {
  std::string dir = makeTempDir("backup");
  const std::string folder = rolling::folderFor(dir);
  size_t backupBytes = 0;
  double writeMs = 0, firstCountMs = 0, knownCountMs = 0, restoreMs = 0;
  double peakWrite = 0, peakCount = 0, peakRestore = 0, steadyRestore = 0;
  auto ms = [](auto start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  };
  for (auto _ : state) {
    std::string path;
    {
      auto prefs = std::make_shared<FilePreferences>(dir + "/shop");
      prefs->open();
      MotorStore store;
      loadShop(store, ShopSize::L, prefs);
      ::malloc_trim(0);
      size_t base = residentBytes();
      resetPeakResident();
      auto start = std::chrono::steady_clock::now();
      const BackupPieces pieces = store.exportBackupPieces();
      std::string error;
      rolling::write(folder, rolling::Kind::Daily, kShopNow, pieces.parts(), &error);
      writeMs = ms(start);
      backupBytes = pieces.size();
      peakWrite = static_cast<double>(peakResidentBytes() - base);
    }
    path = rolling::list(folder).at(0).path;
    ::malloc_trim(0);
    size_t base = residentBytes();
    resetPeakResident();
    auto start = std::chrono::steady_clock::now();
    std::string error;
    auto counts = rolling::readCounts(path, &error);
    firstCountMs = ms(start);
    peakCount = static_cast<double>(peakResidentBytes() - base);
    start = std::chrono::steady_clock::now();
    for (int i = 0; i < 30; ++i) counts = rolling::readCounts(path, &error);
    knownCountMs = ms(start);
    benchmark::DoNotOptimize(counts);

    auto prefs = std::make_shared<FilePreferences>(dir + "/restored");
    prefs->open();
    MotorStore store;
    store.init(prefs);
    store.flush();
    ::malloc_trim(0);
    base = residentBytes();
    resetPeakResident();
    start = std::chrono::steady_clock::now();
    {
      platform::InputFile in(path);
      PaddedText text(static_cast<size_t>(in.size().value_or(0)));
      in.read(text.data(), text.size());
      store.restoreBackup(std::move(text));
    }
    store.flush();
    restoreMs = ms(start);
    ::malloc_trim(0);
    peakRestore = static_cast<double>(peakResidentBytes() - base);
    steadyRestore = static_cast<double>(residentBytes() - base);
    state.SetIterationTime(restoreMs / 1000);
  }
  const double b = static_cast<double>(backupBytes);
  state.counters["backup_MB"] = b / (1024.0 * 1024.0);
  state.counters["write_ms"] = writeMs;
  state.counters["write_peak_x"] = peakWrite / b;
  state.counters["count_first_ms"] = firstCountMs;
  state.counters["count_peak_x"] = peakCount / b;
  state.counters["count_30_known_ms"] = knownCountMs;
  state.counters["restore_peak_x"] = peakRestore / b;
  state.counters["restore_steady_x"] = steadyRestore / b;
  removeTree(dir);
}
BENCHMARK(BM_BackupL)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

// Shop L from its file as the app starts: memory while loading and after a
// durable commit, against the document's size, and the durable commit's time.
// The document is written once and not kept in this process.
void BM_MemoryAndDurableCommitL(benchmark::State& state) {
  std::string dir = makeTempDir("large");
  auto prefs = std::make_shared<FilePreferences>(dir);
  prefs->open();
  size_t docBytes = 0;
  {
    std::string doc = buildShopDocument(ShopSize::L);
    docBytes = doc.size();
    prefs->setString(kStoreKey, doc);
  }
  ::malloc_trim(0);
  double peakLoad = 0, steadyLoad = 0, peakCommit = 0, steadyCommit = 0, loadMs = 0, firstMs = 0;
  for (auto _ : state) {
    const size_t base = residentBytes();
    resetPeakResident();
    auto start = std::chrono::steady_clock::now();
    MotorStore store;
    store.finishInit(prefs, MotorStore::readDocument(prefs, true));
    loadMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    peakLoad = static_cast<double>(peakResidentBytes() - base);
    steadyLoad = static_cast<double>(residentBytes() - base);
    resetPeakResident();
    Vehicle v = store.vehicles()[7];
    v.askPrice += 1;
    start = std::chrono::steady_clock::now();
    store.saveVehicle(v);
    store.flush();
    firstMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    v.askPrice += 1;
    start = std::chrono::steady_clock::now();
    store.saveVehicle(v);
    store.flush();
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    peakCommit = static_cast<double>(peakResidentBytes() - base);
    steadyCommit = static_cast<double>(residentBytes() - base);
  }
  const double mb = 1024.0 * 1024.0, doc = static_cast<double>(docBytes);
  state.counters["doc_MB"] = doc / mb;
  state.counters["load_ms"] = loadMs;
  state.counters["first_commit_ms"] = firstMs;
  state.counters["peak_load_x"] = peakLoad / doc;
  state.counters["steady_load_x"] = steadyLoad / doc;
  state.counters["peak_commit_x"] = peakCommit / doc;
  state.counters["steady_commit_x"] = steadyCommit / doc;
  removeTree(dir);
}
BENCHMARK(BM_MemoryAndDurableCommitL)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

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
BENCHMARK(BM_FirstCommitAfterLoadS)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_EnsureUids(benchmark::State& state, ShopSize size) {
  MotorStore store;
  loadShop(store, size);
  store.ensureUids();
  for (auto _ : state) store.ensureUids();
}
BENCHMARK_CAPTURE(BM_EnsureUids, S, ShopSize::S)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_EnsureUids, 8S, ShopSize::S8)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
