#!/usr/bin/env bash
# Installs what is needed, builds, and runs the whole test suite.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
# Headless Chromium for the online showroom's phone-sized browser test (it skips itself without).
if [ ! -x /usr/bin/chromium ]; then
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  { $SUDO apt-get update -q && DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -q --no-install-recommends chromium; } ||
    echo "test.sh: Chromium could not be installed; the browser test will be skipped" >&2
fi
bash scripts/build.sh
export QT_QPA_PLATFORM=offscreen
ctest --test-dir "${BUILD_DIR:-build}" --output-on-failure -j "$(nproc)" --timeout 600
# Every app benchmark once, briefly: a benchmark that crashes or never draws fails the run.
MOTORS_BENCH_REPETITIONS=1 timeout 900 "${BUILD_DIR:-build}/bench/app_bench" --benchmark_min_time=0.01 \
  >"${BUILD_DIR:-build}/app_bench_quick.txt" 2>&1 || {
  tail -40 "${BUILD_DIR:-build}/app_bench_quick.txt" >&2
  echo "test.sh: app_bench did not run whole" >&2
  exit 1
}
if grep -q "ERROR OCCURRED" "${BUILD_DIR:-build}/app_bench_quick.txt"; then
  grep -B1 "ERROR OCCURRED" "${BUILD_DIR:-build}/app_bench_quick.txt" >&2
  echo "test.sh: an app benchmark reported an error" >&2
  exit 1
fi
# The Qt-free core and motorsctl cross-built for Windows and run under Wine.
bash scripts/windows/core-check.sh
# The core, motorsctl and the web host again under the address and
# undefined-behaviour sanitizers, then a bounded run of each fuzz target.
bash scripts/sanitize.sh
