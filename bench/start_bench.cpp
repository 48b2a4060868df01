// Start to the first frame, each time in a fresh process: the app on shop S
// and on 8S (its store in a folder of its own, as a user's would be) beside a
// bare Qt window of the same size started the same way in the same run.
// Each run is the whole process, from spawning it to its end after the first
// frame. Medians over repetitions; the ratios to the bare window are the figures.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/prefs/file_preferences.h"
#include "core/store/motor_store.h"
#include "synthetic_shop.h"

extern char** environ;

namespace {

using namespace motors;
using namespace motors::bench;

// Runs program with extra environment entries; false when it did not end well.
bool runOnce(const std::string& program, const std::vector<std::string>& args, const std::vector<std::string>& env) {
  std::vector<std::string> envText;
  for (char** e = environ; *e; ++e) envText.emplace_back(*e);
  for (const std::string& e : env) envText.push_back(e);
  std::vector<char*> envp;
  for (std::string& e : envText) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::vector<std::string> argText{program};
  argText.insert(argText.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : argText) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return false;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return false;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void timeRuns(benchmark::State& state, const std::string& program, const std::vector<std::string>& args,
              const std::vector<std::string>& env) {
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    const bool ok = runOnce(program, args, env);
    const auto end = std::chrono::steady_clock::now();
    if (!ok) {
      state.SkipWithError("the program did not reach its first frame");
      break;
    }
    state.SetIterationTime(std::chrono::duration<double>(end - start).count());
  }
}

const std::vector<std::string> kPlatform{"QT_QPA_PLATFORM=offscreen"};

void BM_BareWindow(benchmark::State& state) { timeRuns(state, MOTORS_BARE_WINDOW, {}, kPlatform); }

void BM_AppStart(benchmark::State& state, ShopSize size) {
  const std::string dir = makeTempDir(std::string("start-") + shopName(size));
  {
    FilePreferences prefs(dir);
    if (!prefs.open()) {
      state.SkipWithError("the store folder could not be made");
      return;
    }
    prefs.setString(kStoreKey, shopDocument(size));
  }
  std::vector<std::string> env = kPlatform;
  env.push_back("MOTORS_PREFS=" + dir);
  timeRuns(state, MOTORS_CARVANE, {"--quit-after-first-frame"}, env);
  removeTree(dir);
}

constexpr int kRepetitions = 15;

BENCHMARK(BM_BareWindow)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(kRepetitions)->ReportAggregatesOnly(true);
BENCHMARK_CAPTURE(BM_AppStart, S, ShopSize::S)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(kRepetitions)->ReportAggregatesOnly(true);
BENCHMARK_CAPTURE(BM_AppStart, 8S, ShopSize::S8)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(kRepetitions)->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
