#!/usr/bin/env bash
# The Qt-free part for Windows: cross-builds motors_core, motorsctl.exe and the
# core tests with MinGW-w64 and runs them under Wine as a shop's PC would, in a
# private Wine prefix whose user is "Rāj Kumār" and with the store in a folder
# whose path has a space and non-ASCII letters:
#   - every core test (the test program in a few shards side by side),
#   - motorsctl.exe reset-demo, show, export-backup twice to one file, backups.
#
#   core-check.sh [BUILD_DIR]      (default build-win-core)
# Needs only the kit's simdjson and GoogleTest: they are built when missing
# (make-kit.sh with MOTORS_KIT_ONLY=core, which also installs MinGW-w64 and Wine).
# JOBS sets the build's parallelism (default: the number of processors).
set -euo pipefail

root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build-win-core}
jobs=${JOBS:-$(nproc)}
kit=${MOTORS_WINDOWS_KIT:-$HOME/.cache/motors-windows}
export MOTORS_WINDOWS_KIT="$kit"
start=$SECONDS

if [ ! -f "$kit/stamps/googletest" ] || [ ! -f "$kit/stamps/simdjson" ] || ! command -v wine >/dev/null; then
  MOTORS_KIT_ONLY=core bash "$root/scripts/windows/make-kit.sh" --jobs "$jobs"
fi

work=$(mktemp -d /tmp/motors-core-check.XXXXXX)
cleanup() {
  wineserver -k >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT

# The Windows user, with a profile folder C:\users\Rāj Kumār. Test discovery
# runs the test program under Wine at build time, so this comes first.
. "$root/scripts/windows/wine-user.sh"
boot=$SECONDS
wine_user_prefix "$work"
# MinGW-w64's own DLLs (C++ library, threads) from where Debian puts them.
export WINEPATH="$gcc_dlls;/usr/x86_64-w64-mingw32/lib"
echo "core-check: Wine prefix ready in $((SECONDS - boot)) s"

# The kit's pkg-config files only: the build machine's simdjson is for Linux.
export PKG_CONFIG_LIBDIR="$kit/prefix/lib/pkgconfig" PKG_CONFIG_PATH=""
export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=1
cmake -S "$root" -B "$build" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$root/scripts/windows/toolchain-mingw.cmake" \
  -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_PREFIX_PATH="$kit/prefix" \
  -DMOTORS_BUILD_APP=OFF -DMOTORS_BUILD_WEBHOST=OFF -DMOTORS_BUILD_BENCH=OFF -DMOTORS_BUILD_TESTS=ON >/dev/null
compile=$SECONDS
cmake --build "$build" --parallel "$jobs" --target motors_core motorsctl core_tests
echo "core-check: built in $((SECONDS - compile)) s"

# The store where the shop keeps it: under the user's profile, in a folder
# with a space and Indian letters in its name.
winprofile='C:\users\'"${profile##*/}"
export MOTORS_PREFS="$winprofile"'\Rāj Kumār\data'
passed=0
failed=0
failures=()
check() { # check NAME COMMAND...
  local name=$1
  shift
  if "$@" >"$work/out" 2>"$work/err"; then
    passed=$((passed + 1))
    echo "PASS $name"
  else
    failed=$((failed + 1))
    failures+=("$name")
    echo "FAIL $name"
    sed 's/^/    /' "$work/out" "$work/err" | tail -20
  fi
}

# The tests make their folders under the user's temporary folder, which has
# the user's name in it too. One Wine process per shard, not per test: each
# start costs a good part of a second.
tests=$SECONDS
exe="$build/tests/core_tests.exe"
for ((i = 0; i < jobs; i++)); do
  GTEST_TOTAL_SHARDS=$jobs GTEST_SHARD_INDEX=$i timeout 900 wine "$exe" --gtest_brief=1 >"$work/shard-$i.txt" 2>&1 &
done
wait || true
total_tests=0 failed_tests=()
for ((i = 0; i < jobs; i++)); do
  out="$work/shard-$i.txt"
  ran=$(tr -d '\r' <"$out" | sed -n 's/^\[==========\] \([0-9]*\) tests\? from .* ran\..*/\1/p' | head -1)
  if [ -z "$ran" ]; then
    failed_tests+=("shard $i of $jobs ended early")
    tail -30 "$out" | sed 's/^/    /'
    continue
  fi
  total_tests=$((total_tests + ran))
  while IFS= read -r name; do failed_tests+=("$name"); done < <(tr -d '\r' <"$out" | sed -n 's/^\[  FAILED  \] \([^ ]*\) (.*/\1/p' | sort -u)
  if tr -d '\r' <"$out" | grep -q '^\[  FAILED  \]'; then
    grep -v -e '^\[' -e '^Running main' -e '^Note: Google Test filter' "$out" | tail -40 | sed 's/^/    /'
  fi
done
failed_count=${#failed_tests[@]}
if [ "$total_tests" -gt 0 ]; then
  echo "$(((total_tests - failed_count) * 100 / total_tests))% tests passed, $failed_count tests failed out of $total_tests"
fi
for f in "${failed_tests[@]}"; do echo "    $f (Failed)"; done
[ "$total_tests" -gt 0 ] && [ "$failed_count" = 0 ] && ctest_ok=1 || ctest_ok=0
echo "core-check: core tests ran in $((SECONDS - tests)) s"

ctl="$build/tools/motorsctl/motorsctl.exe"
[ -f "$ctl" ] || ctl="$build/motorsctl.exe"
backup="$winprofile"'\Rāj Kumār\export\shop backup.json'
data_unix="$profile/Rāj Kumār/data"
backup_unix="$profile/Rāj Kumār/export/shop backup.json"
mkdir -p "${backup_unix%/*}"
shows_demo() { wine "$ctl" show | tr -d '\r' | grep -q '^vehicles: [1-9]'; }
exports_twice() {
  wine "$ctl" export-backup "$backup" && [ -s "$backup_unix" ] &&
    wine "$ctl" reset-demo && wine "$ctl" export-backup "$backup" &&
    [ -z "$(find "${backup_unix%/*}" -name '*.tmp-*')" ] &&
    grep -q '"app":"motors"' "$backup_unix"
}
lists_backups() { wine "$ctl" backups | tr -d '\r' | grep -q 'before reset'; }
check "motorsctl reset-demo" wine "$ctl" reset-demo
check "motorsctl store in '${data_unix#"$WINEPREFIX/drive_c/"}'" test -f "$data_unix/motor_store_v1.val"
check "motorsctl show" shows_demo
check "motorsctl export-backup twice to one file" exports_twice
check "motorsctl backups" lists_backups

echo
if [ "$ctest_ok" = 1 ]; then echo "core tests under Wine: all passed"; else echo "core tests under Wine: FAILED (see above)"; fi
total=$((passed + failed))
echo "$((passed * 100 / total))% motorsctl checks passed, $failed checks failed out of $total"
for f in "${failures[@]}"; do echo "    $f (Failed)"; done
echo "core-check: total $((SECONDS - start)) s"
[ "$ctest_ok" = 1 ] && [ "$failed" = 0 ]
