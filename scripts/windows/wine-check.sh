#!/usr/bin/env bash
# Runs the Windows build under Wine as a shop's PC would: a private Wine prefix
# whose user name has a space and non-ASCII letters, a virtual display, and
#   - the test programs of the cross build (ctest with Wine as the emulator),
#     and the screens' tests (app_tests.exe) in one run,
#   - carvane.exe --version and --quit-after-first-frame from the release folder,
#   - motorsctl.exe reset-demo, show, export-backup (byte-identical to the Linux
#     program's backup of the same store) and print job 1 --pdf,
#   - the installer silently (/S): program folder, Start-menu entry, the
#     installed program's first frame with the demo shop, screenshots of its
#     window in English and Hindi, then the uninstaller (program gone, data kept).
#
#   wine-check.sh BUILD_DIR [LINUX_BUILD_DIR]
# Screenshots go to BUILD_DIR/wine-shots/. Exits non-zero on the first failure.
set -euo pipefail

build=$(cd "${1:?usage: wine-check.sh BUILD_DIR [LINUX_BUILD_DIR]}" && pwd)
root=$(cd "$(dirname "$0")/../.." && pwd)
linux_build=${2:-$root/build}
shots="$build/wine-shots"
kit=${MOTORS_WINDOWS_KIT:-$HOME/.cache/motors-windows}
mkdir -p "$shots"

work=$(mktemp -d /tmp/motors-wine.XXXXXX)
xvfb_pid=""
cleanup() {
  wineserver -k >/dev/null 2>&1 || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

passed=0
failed=0
ok() { echo "PASS $*"; passed=$((passed + 1)); }
bad() { echo "FAIL $*"; failed=$((failed + 1)); }
check() { # check NAME COMMAND...
  local name=$1
  shift
  if "$@"; then ok "$name"; else bad "$name"; fi
}

# --- the Windows user: "Rāj Kumār", profile in C:\users\Rāj Kumār -----------
. "$root/scripts/windows/wine-user.sh"
wine_user_prefix "$work"
# Windows has Nirmala UI for the Indian scripts; Wine has none, so the Noto
# fonts stand in for it.
fonts="$WINEPREFIX/drive_c/windows/Fonts"
mkdir -p "$fonts"
for f in /usr/share/fonts/truetype/noto/NotoSans-Regular.ttf /usr/share/fonts/truetype/noto/NotoSans-Bold.ttf \
         /usr/share/fonts/truetype/noto/NotoSansDevanagari-Regular.ttf /usr/share/fonts/truetype/noto/NotoSansDevanagari-Bold.ttf \
         /usr/share/fonts/truetype/noto/NotoSansTamil-Regular.ttf /usr/share/fonts/truetype/noto/NotoSansTamil-Bold.ttf; do
  [ -f "$f" ] && cp "$f" "$fonts/"
done
echo "Windows user folder: ${profile#"$WINEPREFIX/drive_c/"}"
localappdata="$profile/AppData/Local"

display=:$((90 + RANDOM % 100))
Xvfb "$display" -screen 0 1400x900x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
export DISPLAY=$display
sleep 1

# --- the test programs --------------------------------------------------------
# Test programs run from the build folder: Qt's and MinGW-w64's DLLs are found
# on Wine's path.
export WINEPATH="$kit/qt/bin;$gcc_dlls;/usr/x86_64-w64-mingw32/lib;$build/app"
if [ "${MOTORS_WINE_TESTS:-1}" = 1 ]; then
  if ctest --test-dir "$build" -L windows -N 2>/dev/null | grep -q "Total Tests: [1-9]"; then
    check "ctest under Wine" ctest --test-dir "$build" -L windows --output-on-failure -j 2 --timeout 900
  else
    check "ctest under Wine" ctest --test-dir "$build" -R '^(core|Core|Prefs|Store|Durable|Sync|Json|Time|Backup)' \
      --output-on-failure -j 2 --timeout 900
  fi
fi

# The screens' tests, in one run of their program (a Wine start per test
# would cost more than the tests): real widgets on the virtual display, the
# Windows platform plugin, the user's real folders in the prefix.
app_tests_under_wine() {
  local exe="$build/tests/app/app_tests.exe" out="$work/app_tests.txt"
  [ -f "$exe" ] || { echo "no $exe (build the app_tests target)"; return 1; }
  # Three tests measure text against widths and heights taken from Linux's
  # fonts; Wine lays out with its own substitutes and window frames, so they
  # are left to a real Windows machine.
  local font_bound="WindowHabitsTest.ThePaymentsSheetGrowsWithItsRows"
  font_bound+=":StatCard.ALongLabelWrapsToTwoLinesBeforeItIsCutAndACutLabelTellsItAll"
  font_bound+=":ListScreenTest.OnlyTheCardsNearTheViewExistAtAnyDepth"
  (cd "$build/tests/app" && timeout 1500 wine "$exe" --gtest_brief=1 \
    --gtest_filter="-$font_bound" >"$out" 2>&1)
  local rc=$?
  grep -E "^\[  (FAILED|PASSED|SKIPPED) " "$out" | sort -u
  return $rc
}
if [ "${MOTORS_WINE_TESTS:-1}" = 1 ]; then
  check "app tests under Wine" app_tests_under_wine
fi

# --- the release folder ---------------------------------------------------------
folder=$(find "$build/zip" -mindepth 1 -maxdepth 1 -type d | head -1)
[ -n "$folder" ] || { bad "release folder (run the package_zip target first)"; exit 1; }
version_out=$(wine "$folder/carvane.exe" --version 2>/dev/null | tr -d '\r')
if [[ "$version_out" == carvane\ * ]]; then ok "carvane.exe --version ($version_out)"; else bad "carvane.exe --version: '$version_out'"; fi

data_win='C:\shops\Rāj Kumār\motors data'
data_unix="$WINEPREFIX/drive_c/shops/Rāj Kumār/motors data"
first_frame() { # first_frame EXE [env...]
  local exe=$1
  shift
  # Into a file, not a pipe: after a crash Wine's debugger keeps a pipe open.
  local log="$work/first-frame.log" rc=0
  env "$@" timeout 180 wine "$exe" --quit-after-first-frame >"$log" 2>&1 </dev/null || rc=$?
  if [ $rc -ne 0 ]; then
    wineserver -k >/dev/null 2>&1 || true
    wineserver -w || true
  fi
  if [ $rc -ne 0 ] || ! grep -q "first frame painted" "$log"; then
    grep -v ':fixme:' "$log" | tail -5
    return 1
  fi
}
check "carvane.exe first frame, store in a folder with a space and non-ASCII letters" \
  first_frame "$folder/carvane.exe" MOTORS_PREFS="$data_win"
check "the demo shop was seeded there" test -s "$data_unix/motor_store_v1.val"

ctl() { wine "$folder/motorsctl.exe" "$@" 2>&1 | tr -d '\r'; }
export MOTORS_PREFS="$data_win"
check "motorsctl.exe reset-demo" bash -c "$(declare -f ctl); ctl reset-demo --yes >/dev/null || ctl reset-demo >/dev/null"
show=$(ctl show || true)
if [ -n "$show" ]; then ok "motorsctl.exe show ($(echo "$show" | head -1))"; else bad "motorsctl.exe show"; fi
check "motorsctl.exe export-backup" bash -c "$(declare -f ctl); ctl export-backup 'C:\\shops\\backup one.json' >/dev/null"
check "export-backup over an existing file" bash -c "$(declare -f ctl); ctl export-backup 'C:\\shops\\backup one.json' >/dev/null"
if ctl print job 1 --pdf 'C:\shops\job 1.pdf' >/dev/null && [ -s "$WINEPREFIX/drive_c/shops/job 1.pdf" ]; then
  ok "motorsctl.exe print job 1 --pdf"
else
  bad "motorsctl.exe print job 1 --pdf"
fi
if [ -x "$linux_build/tools/motorsctl/motorsctl" ]; then
  # The same store read by the Linux program gives the same backup, byte for byte.
  cp -r "$data_unix" "$work/linux-copy"
  MOTORS_PREFS="$work/linux-copy" "$linux_build/tools/motorsctl/motorsctl" export-backup "$work/linux.json" >/dev/null
  ctl export-backup 'C:\shops\windows.json' >/dev/null
  # Byte for byte but for the moment of the export, which the envelope records.
  same_backup() {
    cmp <(sed 's/"exported_at":"[^"]*"//' "$work/linux.json") \
        <(sed 's/"exported_at":"[^"]*"//' "$WINEPREFIX/drive_c/shops/windows.json")
  }
  check "backup byte-identical to the Linux one (but for its export time)" same_backup
fi
unset MOTORS_PREFS

# --- the installer ----------------------------------------------------------------
setup=$(ls "$build"/carvane-*-win64-setup.exe 2>/dev/null | head -1)
if [ -z "$setup" ]; then
  bad "installer (run the package_installer target first)"
else
  wine "$setup" /S
  wineserver -w
  installed="$localappdata/Programs/Vehicles"
  check "installed per user into %LOCALAPPDATA%\\Programs\\Vehicles" test -f "$installed/carvane.exe"
  menu=$(find "$profile" "$WINEPREFIX/drive_c/ProgramData" -name 'Vehicles.lnk' 2>/dev/null | head -1)
  check "Start-menu entry" test -n "$menu"
  check "installed program paints its first frame" first_frame "$installed/carvane.exe"
  check "its data in the user's own folder" test -s "$localappdata/TOLVEN/motors/motor_store_v1.val"

  # The running program in a real window, as the shop sees it.
  shoot() { # shoot NAME [env...]
    local name=$1
    shift
    env "$@" wine "$installed/carvane.exe" >/dev/null 2>&1 &
    local pid=$!
    sleep "${MOTORS_WINE_SHOT_WAIT:-25}"
    if command -v import >/dev/null && import -window root "$shots/$name.png" 2>/dev/null; then
      ok "screenshot $name.png"
    else
      bad "screenshot $name.png"
    fi
    # Ends the program and anything it left (Wine's debugger after a crash).
    wineserver -k >/dev/null 2>&1 || kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    wineserver -w || true
  }
  shoot installed-en
  # The same window in Hindi: the language the user picked is one stored value.
  printf 'hi' >"$localappdata/TOLVEN/motors/app_lang.val"
  shoot installed-hi
  rm -f "$localappdata/TOLVEN/motors/app_lang.val"

  wine "$installed/uninstall.exe" /S
  sleep 3
  wineserver -w
  # The uninstaller copies itself out first and removes the folder from there.
  for _ in 1 2 3 4 5 6 7 8 9 10; do [ -e "$installed/carvane.exe" ] || break; sleep 1; done
  check "uninstaller removed the program" test ! -e "$installed/carvane.exe"
  check "uninstaller removed the Start-menu entry" test ! -e "$menu"
  check "the shop's data is kept" test -s "$localappdata/TOLVEN/motors/motor_store_v1.val"
fi

echo
echo "Wine: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
