#!/usr/bin/env bash
# The whole product for Windows from this Debian machine, in one command:
#   1. the kit (Qt and the other libraries cross-built into ~/.cache/motors-windows;
#      reused when present),
#   2. carvane.exe, app.dll, motorsctl.exe and the tests with the windows-cross preset
#      (build-windows/),
#   3. the release zip and the installer (package_zip, package_installer),
#   4. the checks under Wine (scripts/windows/wine-check.sh) unless --no-wine.
#
#   build-all.sh [--jobs N] [--no-wine]
# Each stage's time is printed at the end.
set -euo pipefail

root=$(cd "$(dirname "$0")/../.." && pwd)
jobs=$(nproc)
wine=1
while [ $# -gt 0 ]; do
  case "$1" in
    --jobs) jobs=$2; shift 2 ;;
    --no-wine) wine=0; shift ;;
    *) echo "build-all.sh: unknown option $1" >&2; exit 2 ;;
  esac
done

kit=${MOTORS_WINDOWS_KIT:-$HOME/.cache/motors-windows}
export MOTORS_WINDOWS_KIT="$kit"
build="$root/build-windows"
report=()
stage() {
  local name=$1
  shift
  local start=$SECONDS
  echo "== $name"
  "$@"
  report+=("$name: $((SECONDS - start)) s")
}

configure() {
  export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=1
  # The kit's pkg-config files only: the build machine's simdjson is for Linux.
  export PKG_CONFIG_LIBDIR="$kit/prefix/lib/pkgconfig" PKG_CONFIG_PATH=""
  cmake -S "$root" -B "$build" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$root/scripts/windows/toolchain-mingw.cmake" \
    -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_PREFIX_PATH="$kit/qt;$kit/prefix" \
    -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
    -DOPENSSL_ROOT_DIR="$kit/prefix" -DOPENSSL_USE_STATIC_LIBS=ON \
    -DMOTORS_BUILD_TESTS=ON -DMOTORS_BUILD_BENCH=OFF -DMOTORS_BUILD_WEBHOST=OFF
}
compile() { cmake --build "$build" --parallel "$jobs"; }
package() { cmake --build "$build" --parallel "$jobs" --target package_installer; }

stage kit bash "$root/scripts/windows/make-kit.sh" --jobs "$jobs"
stage configure configure
stage build compile
stage package package
if [ $wine -eq 1 ]; then
  stage wine bash "$root/scripts/windows/wine-check.sh" "$build"
fi
echo
printf '%s\n' "${report[@]}"
ls -l "$build"/carvane-*-win64.zip "$build"/carvane-*-win64-setup.exe
