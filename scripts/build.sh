#!/usr/bin/env bash
# Configures and builds into build/ (ccache is used when present).
#   build.sh          everything: app, tools, tests, benchmarks, web host
#   build.sh --app    only the app program and what it needs (scripts/run.sh)
# Further arguments go to CMake's configure step.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build}
# Paths relative to the checkout, so a fresh clone still hits the compiler cache.
export CCACHE_BASEDIR="$PWD"
export CCACHE_NOHASHDIR=1
app_only=0
if [ "${1:-}" = "--app" ]; then
  app_only=1
  shift
fi
# The options are always given, so a tree configured for one kind of build
# builds the other kind correctly afterwards.
if [ $app_only -eq 1 ]; then
  extras=OFF
else
  extras=ON
fi
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-Release}" \
  -DMOTORS_BUILD_TESTS=$extras -DMOTORS_BUILD_BENCH=$extras -DMOTORS_BUILD_WEBHOST=$extras "$@"
if [ $app_only -eq 1 ]; then
  cmake --build "$BUILD_DIR" -j "$(nproc)" --target carvane
else
  cmake --build "$BUILD_DIR" -j "$(nproc)"
fi
