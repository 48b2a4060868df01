#!/usr/bin/env bash
# scripts/install-deps.sh decides from the local package database alone, and
# calls apt-get only for what is really missing.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
script="$root/scripts/install-deps.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fails=0
fail() { echo "FAIL: $*" >&2; fails=$((fails + 1)); }

# apt-get and sudo stand-ins that only record their calls.
mkdir -p "$work/bin"
cat >"$work/bin/apt-get" <<'SH'
#!/bin/sh
echo "apt-get $*" >>"$APT_LOG"
SH
cat >"$work/bin/sudo" <<'SH'
#!/bin/sh
exec "$@"
SH
chmod +x "$work/bin/apt-get" "$work/bin/sudo"
export APT_LOG="$work/apt.log"

# 1. On this machine (the suite installed everything first) a second run asks
#    the package database only: no update, no install. A virtual package name
#    in the list would never show as installed and fail here.
: >"$APT_LOG"
if ! missing=$(bash "$script" --check); then fail "packages reported missing on a set-up machine: $missing"; fi
PATH="$work/bin:$PATH" bash "$script" || fail "install-deps.sh failed with everything installed"
[ ! -s "$APT_LOG" ] || fail "apt-get called with everything installed: $(cat "$APT_LOG")"

# A package database stand-in: every package is installed except those named in $MISSING.
cat >"$work/bin/dpkg-query" <<'SH'
#!/bin/sh
for last; do :; done
for m in $MISSING; do
  if [ "$m" = "$last" ]; then echo "dpkg-query: no packages found matching $last" >&2; exit 1; fi
done
printf 'install ok installed'
SH
chmod +x "$work/bin/dpkg-query"

run() {  # run MISSING ARGS...: the output; the exit code in $rc
  local missing=$1
  shift
  : >"$APT_LOG"
  set +e
  out=$(MISSING="$missing" PATH="$work/bin:$PATH" bash "$script" "$@" 2>&1)
  rc=$?
  set -e
}

# 2. --check lists what is missing and installs nothing.
run "qt6-svg-dev libgtest-dev" --check
[ "$rc" -eq 1 ] || fail "--check with packages missing exited $rc"
[ "$out" = $'qt6-svg-dev\nlibgtest-dev' ] || fail "--check listed: $out"
[ ! -s "$APT_LOG" ] || fail "--check called apt-get"

# 3. Starting the app needs no test, benchmark, web host or cross-compiler packages.
for dev in libgtest-dev libbenchmark-dev libcpp-httplib-dev g++-mingw-w64-x86-64-win32; do
  run "$dev" --app
  [ "$rc" -eq 0 ] || fail "--app with $dev missing exited $rc: $out"
  [ ! -s "$APT_LOG" ] || fail "--app installs $dev: $(cat "$APT_LOG")"
done

# 4. Something the app needs is installed, and only that.
run "qt6-svg-dev" --app
[ "$rc" -eq 0 ] || fail "--app install exited $rc: $out"
grep -q '^apt-get update' "$APT_LOG" || fail "no package list update before installing"
install_line=$(grep '^apt-get install' "$APT_LOG" || true)
case "$install_line" in
  *" qt6-svg-dev") ;;
  *) fail "installed: $install_line" ;;
esac

# 5. The whole suite's set takes the development packages too.
run "libgtest-dev"
grep -q 'install .* libgtest-dev$' "$APT_LOG" || fail "the full set did not install libgtest-dev: $(cat "$APT_LOG")"

if [ "$fails" -gt 0 ]; then exit 1; fi
echo "install-deps: all cases passed"
