#!/usr/bin/env bash
# Builds the core library, its tests and motorsctl with the address and
# undefined-behaviour sanitizers (clang), runs their tests, then
# feeds the backup restore and the sync answer reader to libFuzzer for a
# bounded time each, starting from the seed corpus in tests/fuzz/.
#   SANITIZE_BUILD_DIR  build folder (default build-sanitize)
#   FUZZ_SECONDS        time per fuzz target (default 30; 0 skips fuzzing)
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${SANITIZE_BUILD_DIR:-build-sanitize}
FUZZ_SECONDS=${FUZZ_SECONDS:-30}
JOBS=${JOBS:-$(nproc)}
export CCACHE_BASEDIR="$PWD"
export CCACHE_NOHASHDIR=1

# Coverage for the fuzzer is compiled into everything: one build serves both.
SAN="-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer"
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang \
  -DCMAKE_CXX_FLAGS="$SAN -fsanitize=fuzzer-no-link" \
  -DCMAKE_EXE_LINKER_FLAGS="$SAN" -DCMAKE_SHARED_LINKER_FLAGS="$SAN" \
  -DMOTORS_BUILD_APP=OFF -DMOTORS_BUILD_BENCH=OFF >/dev/null
# The web host is left out: its password hashing alone outlasts any time limit here.
cmake --build "$BUILD_DIR" -j "$JOBS" --target motors_core core_tests motorsctl

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# The core tests in one process (a process per test costs the sanitizers' start-up each time),
# then motorsctl driven end to end, its several writers at once included: they
# take turns however slowly the sanitizers make them run.
"$BUILD_DIR/tests/core_tests" --gtest_brief=1
ctest --test-dir "$BUILD_DIR" --output-on-failure -j "$JOBS" --timeout 1800 -R '^motorsctl'

[ "$FUZZ_SECONDS" -gt 0 ] || exit 0
mkdir -p "$BUILD_DIR/fuzz"
for target in backup_restore sync_answer; do
  bin="$BUILD_DIR/fuzz/${target}_fuzz"
  # shellcheck disable=SC2086
  clang++ -std=c++20 -O1 -g $SAN -fsanitize=fuzzer -I. "tests/fuzz/${target}_fuzz.cpp" \
    "$BUILD_DIR/core/libmotors_core.a" $(pkg-config --libs simdjson) -pthread -o "$bin"
  # New inputs go to a scratch folder; the seeds in the tree stay as they are.
  work="$BUILD_DIR/fuzz/${target}-corpus"
  mkdir -p "$work"
  "$bin" -max_total_time="$FUZZ_SECONDS" -max_len=65536 -timeout=10 -rss_limit_mb=2048 \
    -dict="tests/fuzz/json.dict" "$work" "tests/fuzz/${target}" 2>"$BUILD_DIR/fuzz/${target}.log" ||
    { tail -n 60 "$BUILD_DIR/fuzz/${target}.log" >&2; exit 1; }
  tail -n 2 "$BUILD_DIR/fuzz/${target}.log"
done
