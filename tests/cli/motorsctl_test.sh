#!/usr/bin/env bash
# motorsctl driven as a user would: exit codes, messages, confirmations,
# backups, an unreadable store and several writers at once.
# Usage: motorsctl_test.sh PATH-TO-MOTORSCTL
set -u

M=${1:?usage: motorsctl_test.sh PATH-TO-MOTORSCTL}
WORK=$(mktemp -d "${TMPDIR:-/tmp}/motorsctl-test.XXXXXX")
trap 'rm -rf "$WORK"' EXIT
unset MOTORS_PREFS

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}
expect_rc() {  # expected actual what
  [ "$1" = "$2" ] || fail "$3: exit code $2, expected $1"
}
expect_has() {  # file text what
  grep -qF -- "$2" "$1" || { fail "$3: \"$2\" not in $(head -c 400 "$1")"; }
}
expect_same() {  # a b what
  cmp -s "$1" "$2" || fail "$3: $1 and $2 differ"
}

# A JSON validator that is not our own code.
if command -v jq >/dev/null 2>&1; then
  valid_json() { jq -e . "$1" >/dev/null 2>&1; }
else
  valid_json() { python3 -c 'import json,sys; json.load(open(sys.argv[1], encoding="utf-8"))' "$1" 2>/dev/null; }
fi
# The store document as stored: the value file without its two-byte type tag.
doc_of() { tail -c +3 "$1/motor_store_v1.val"; }

run() {  # dir args... ; leaves out/err/rc
  local dir=$1
  shift
  "$M" --prefs "$dir" "$@" >"$WORK/out" 2>"$WORK/err"
  rc=$?
}

# ---- usage and errors ----
S="$WORK/usage"
"$M" >"$WORK/out" 2>"$WORK/err"
expect_rc 2 $? "no command"
expect_has "$WORK/err" "usage: motorsctl" "no command"
"$M" --prefs "$S" frobnicate >"$WORK/out" 2>"$WORK/err"
expect_rc 2 $? "unknown command"
expect_has "$WORK/err" 'motorsctl: unknown command "frobnicate"' "unknown command"
"$M" show --prefs >"$WORK/out" 2>"$WORK/err"
expect_rc 1 $? "--prefs without a folder"
expect_has "$WORK/err" "motorsctl: --prefs needs a folder" "--prefs without a folder"
[ ! -e "$S" ] || fail "a failed command line created the data folder"
touch "$WORK/a-file"
run "$WORK/a-file/sub" show
expect_rc 1 $rc "unusable data folder"
expect_has "$WORK/err" "motorsctl: cannot use the data folder" "unusable data folder"

# ---- first start, show, and the environment variable ----
S="$WORK/shop"
run "$S" show
expect_rc 0 $rc "show on a new folder"
expect_has "$WORK/out" "vehicles: 5" "show counts"
expect_has "$WORK/out" "cares: 2" "show counts"
expect_has "$WORK/out" "shopName: Varlo Motors" "show profile"
expect_has "$WORK/out" "shopLogo: (none)" "show profile"
doc_of "$S" >"$WORK/doc"
valid_json "$WORK/doc" || fail "the first start did not save a valid document"
MOTORS_PREFS="$S" "$M" show >"$WORK/out2" 2>/dev/null
expect_rc 0 $? "show through MOTORS_PREFS"
expect_same "$WORK/out" "$WORK/out2" "MOTORS_PREFS names the same store"
cp "$S/motor_store_v1.val" "$WORK/before.val"
run "$S" show
expect_same "$WORK/before.val" "$S/motor_store_v1.val" "show writes nothing"

# ---- clear asks first ----
cp "$S/motor_store_v1.val" "$WORK/before.val"
run "$S" clear </dev/null
expect_rc 1 $rc "clear without an answer"
expect_has "$WORK/err" "Nothing changed." "clear without an answer"
expect_same "$WORK/before.val" "$S/motor_store_v1.val" "clear without an answer"
echo n | "$M" --prefs "$S" clear >"$WORK/out" 2>"$WORK/err"
expect_rc 1 $? "clear answered n"
expect_has "$WORK/err" "Continue? [y/N]" "clear asks"
expect_same "$WORK/before.val" "$S/motor_store_v1.val" "clear answered n"
run "$S" clear extra --yes
expect_rc 1 $rc "clear with an argument"
expect_same "$WORK/before.val" "$S/motor_store_v1.val" "clear with an argument"

# ---- export to stdout and to a file ----
run "$S" export-backup
expect_rc 0 $rc "export to stdout"
cp "$WORK/out" "$WORK/stdout-backup.json"
valid_json "$WORK/stdout-backup.json" || fail "export to stdout is not JSON"
at=$(jq -r .exported_at "$WORK/stdout-backup.json" 2>/dev/null ||
     python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["exported_at"])' "$WORK/stdout-backup.json")
# The stored document is marked as naming its photos' files; the backup's
# data is the same document as it leaves the store (the demo has no photos).
{ printf '{"app":"motors","format":1,"exported_at":"%s","data":' "$at"; doc_of "$S" | sed 's/,"photoFiles":1}$/}/'; printf '}\n'; } >"$WORK/expected"
expect_same "$WORK/expected" "$WORK/stdout-backup.json" "the backup is the envelope around the stored document"
[[ "$at" =~ ^[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}\.[0-9]{3}([0-9]{3})?$ ]] ||
  fail "exported_at \"$at\" is not a local ISO date-time"

run "$S" export-backup "$WORK/backup.json"
expect_rc 0 $rc "export to a file"
expect_has "$WORK/err" "Backup saved: $WORK/backup.json" "export to a file"
valid_json "$WORK/backup.json" || fail "exported file is not JSON"
[ ! -e "$WORK/backup.json.part" ] || fail "export left its partial file behind"
[ -z "$(cat "$WORK/out")" ] || fail "export to a file also wrote to stdout"
run "$S" export-backup "$WORK/no/such/dir/backup.json"
expect_rc 1 $rc "export into a missing folder"
expect_has "$WORK/err" "motorsctl: could not save the backup" "export into a missing folder"
run "$S" export-backup a b
expect_rc 1 $rc "export with two files"

# ---- restore: refusals change nothing, byte for byte ----
printf 'not json at all' >"$WORK/bad-text.json"
printf '{"app":"garage","format":1,"data":{}}' >"$WORK/bad-app.json"
printf '{"app":"motors","format":1}' >"$WORK/bad-nodata.json"
printf '{"app":"motors","data":{"vehicles":{"id":1}}}' >"$WORK/bad-damaged.json"
head -c 5000 "$WORK/backup.json" >"$WORK/bad-truncated.json"
cp "$S/motor_store_v1.val" "$WORK/before.val"
for f in bad-text bad-app bad-nodata bad-damaged bad-truncated; do
  run "$S" --yes restore-backup "$WORK/$f.json"
  expect_rc 1 $rc "restore of $f"
  expect_has "$WORK/err" "motorsctl: this is not a valid backup file for this app" "restore of $f"
  expect_has "$WORK/err" "nothing changed" "restore of $f"
  expect_same "$WORK/before.val" "$S/motor_store_v1.val" "restore of $f"
done
run "$S" --yes restore-backup "$WORK/missing.json"
expect_rc 1 $rc "restore of a missing file"
expect_has "$WORK/err" "motorsctl: could not open the file" "restore of a missing file"
echo no | "$M" --prefs "$S" restore-backup "$WORK/backup.json" >"$WORK/out" 2>"$WORK/err"
expect_rc 1 $? "restore answered no"
expect_has "$WORK/err" "Nothing changed." "restore answered no"
expect_same "$WORK/before.val" "$S/motor_store_v1.val" "restore answered no"

# ---- export, clear, restore: the same store again ----
run "$S" show
cp "$WORK/out" "$WORK/show-before"
run "$S" --yes clear
expect_rc 0 $rc "clear --yes"
expect_has "$WORK/err" "All data cleared." "clear --yes"
run "$S" show
expect_has "$WORK/out" "vehicles: 0" "show after clear"
echo y | "$M" --prefs "$S" restore-backup "$WORK/backup.json" >"$WORK/out" 2>"$WORK/err"
expect_rc 0 $? "restore answered y"
expect_has "$WORK/err" "Backup restored." "restore answered y"
expect_same "$WORK/before.val" "$S/motor_store_v1.val" "restored store equals the exported one"
run "$S" show
expect_same "$WORK/show-before" "$WORK/out" "show after restore"
run "$S" reset-demo
expect_rc 0 $rc "reset-demo"
expect_has "$WORK/err" "Demo data restored." "reset-demo"
run "$S" reset-demo now
expect_rc 1 $rc "reset-demo with an argument"

# ---- a full disk: the command fails and the stored document stays as it was ----
run "$S" --yes clear
cp "$S/motor_store_v1.val" "$WORK/before.val"
full() {  # files may not grow past a few KB; the signal would otherwise kill the tool
  (trap '' XFSZ; ulimit -f 4; "$M" --prefs "$S" "$@") >"$WORK/out" 2>"$WORK/err"
  rc=$?
}
full reset-demo
expect_rc 1 $rc "reset-demo on a full disk"
expect_has "$WORK/err" "motorsctl: the data could not be saved" "reset-demo on a full disk"
grep -q "Demo data restored." "$WORK/err" && fail "reset-demo on a full disk reported success too"
for cmd in "add-vehicle --make Tata" "sell 1 500000"; do
  run "$S" reset-demo >/dev/null
  cp "$S/motor_store_v1.val" "$WORK/before-full.val"
  # shellcheck disable=SC2086
  full $cmd
  expect_rc 1 $rc "$cmd on a full disk"
  [ "$(grep -c 'could not be saved' "$WORK/err")" = 1 ] || fail "$cmd on a full disk: the failure is not told once: $(cat "$WORK/err")"
  [ -z "$(cat "$WORK/out")" ] || fail "$cmd on a full disk printed a result"
  expect_same "$WORK/before-full.val" "$S/motor_store_v1.val" "$cmd on a full disk"
done
run "$S" --yes clear
expect_same "$WORK/before.val" "$S/motor_store_v1.val" "reset-demo on a full disk"
full --yes restore-backup "$WORK/backup.json"
expect_rc 1 $rc "restore on a full disk"
expect_has "$WORK/err" "storage full" "restore on a full disk"
expect_same "$WORK/before.val" "$S/motor_store_v1.val" "restore on a full disk"
# The lock file and the automatic backups stay: they are not leftovers.
leftovers=$(ls -A "$S" | grep -v '\.val$' | grep -vx 'store\.lock' | grep -vx 'backups' | grep -vx 'editlog' || true)
[ -z "$leftovers" ] || fail "a failed write left files behind: $leftovers"
run "$S" reset-demo
expect_rc 0 $rc "reset-demo once there is room again"

# ---- an unreadable stored document is kept aside and reported ----
U="$WORK/unreadable"
mkdir -p "$U"
printf 'S\n{"vehicles":[{"id":1},' >"$U/motor_store_v1.val"
cp "$U/motor_store_v1.val" "$WORK/broken.val"
run "$U" show
expect_rc 0 $rc "show of an unreadable store"
expect_has "$WORK/out" "problem: " "show reports the unreadable store"
expect_has "$WORK/out" "motor_store_v1.unreadable-" "show names where the data was kept"
expect_has "$WORK/out" "vehicles: 0" "an unreadable store starts empty"
expect_same "$WORK/broken.val" "$U/motor_store_v1.val" "show leaves the unreadable document in place"
copies=$(ls "$U" | grep -c '^motor_store_v1\.unreadable-.*\.val$')
[ "$copies" = 1 ] || fail "expected one copy kept aside, found $copies"
copy=$(ls "$U" | grep '^motor_store_v1\.unreadable-.*\.val$' | head -1)
[ "$(tail -c +3 "$U/$copy")" = '{"vehicles":[{"id":1},' ] || fail "the copy kept aside is not the stored text"
run "$U" show
copies=$(ls "$U" | grep -c '^motor_store_v1\.unreadable-.*\.val$')
[ "$copies" = 1 ] || fail "a second start made another copy ($copies)"
run "$U" reset-demo
expect_rc 0 $rc "reset-demo over an unreadable store"
doc_of "$U" >"$WORK/doc"
valid_json "$WORK/doc" || fail "reset-demo did not save a valid document"
[ -e "$U/$copy" ] || fail "the copy kept aside went away"
run "$U" show
grep -q "^problem:" "$WORK/out" && fail "show still reports a problem after the store was saved again"
# A file without its type tag (written by hand) is read as the document.
H="$WORK/by-hand"
mkdir -p "$H"
printf '{"vehicles":[{"id":4,"make":"Tata"}],"profile":{"shopName":"Hand"}}' >"$H/motor_store_v1.val"
run "$H" show
expect_has "$WORK/out" "vehicles: 1" "a document written by hand"
expect_has "$WORK/out" "shopName: Hand" "a document written by hand"

# ---- several writers at once never leave a broken document ----
# MOTORS_SKIP_STRESS=1 leaves this out (for a quick run by hand); the build
# and the sanitizer run both run it.
if [ -z "${MOTORS_SKIP_STRESS:-}" ]; then
P="$WORK/parallel"
"$M" --prefs "$P" show >/dev/null 2>&1
"$M" --prefs "$P" export-backup "$WORK/p-backup.json" 2>/dev/null
writer() {
  local i
  for i in $(seq 1 15); do
    case $(((i + $1) % 3)) in
      0) "$M" --prefs "$P" reset-demo ;;
      1) "$M" --prefs "$P" --yes clear ;;
      2) "$M" --prefs "$P" --yes restore-backup "$WORK/p-backup.json" ;;
    esac >/dev/null 2>&1 || echo "writer $1 step $i failed" >>"$WORK/writer-errors"
  done
}
pids=()
for w in 1 2 3 4 5 6; do
  writer "$w" &
  pids+=($!)
done
# Snapshots are taken as fast as possible while the writers run and checked afterwards.
mkdir -p "$WORK/snaps"
n=0
missing=0
while :; do
  running=0
  for p in "${pids[@]}"; do kill -0 "$p" 2>/dev/null && running=1; done
  # A plain read: GNU cp refuses a file renamed while it copies, which is
  # a fault of the copy, not of the document.
  if cat "$P/motor_store_v1.val" >"$WORK/snaps/$n.val" 2>/dev/null; then
    n=$((n + 1))
  else
    missing=$((missing + 1))  # the document must never be missing
  fi
  [ $running = 1 ] || break
done
for p in "${pids[@]}"; do wait "$p"; done
broken=$missing
kept=""
for f in "$WORK"/snaps/*.val; do
  [ -e "$f" ] || continue
  tail -c +3 "$f" >"$WORK/snap.json"
  if ! head -c 2 "$f" | cmp -s - <(printf 'S\n') || ! valid_json "$WORK/snap.json"; then
    broken=$((broken + 1))
    # Kept past the end of the test, to see what was read.
    [ -n "$kept" ] || kept=$(mktemp -d "${TMPDIR:-/tmp}/motorsctl-bad-snapshots.XXXXXX")
    cp "$f" "$kept/"
  fi
done
[ -z "$kept" ] || echo "invalid snapshots kept in $kept" >&2
checked=$((n + missing))
[ $checked -gt 5 ] || fail "only $checked snapshots were taken during the parallel writes"
[ $broken = 0 ] || fail "$broken of $checked snapshots taken during parallel writes were not a valid document"
[ ! -s "$WORK/writer-errors" ] || fail "parallel writers failed: $(cat "$WORK/writer-errors")"
leftovers=$(ls -A "$P" | grep -v '\.val$' | grep -vx 'store\.lock' | grep -vx 'backups' | grep -vx 'editlog' || true)
[ -z "$leftovers" ] || fail "temporary files left behind: $leftovers"
run "$P" show
expect_rc 0 $rc "show after parallel writes"
grep -q "^problem:" "$WORK/out" && fail "the store is unreadable after parallel writes"
fi

# ---- a store that cannot be read at all: show reads, it saves nothing ----
R="$WORK/no-read"
mkdir -p "$R/motor_store_v1.val"  # listed, but no value can be read from it
run "$R" show
expect_rc 0 $rc "show of a store that cannot be read"
expect_has "$WORK/out" "problem: " "show of a store that cannot be read"
grep -q "could not be saved" "$WORK/err" && fail "show of a store that cannot be read reported a failed save"
run "$R" add-vehicle --make Tata
expect_rc 1 $rc "a change of a store that cannot be read"
expect_has "$WORK/err" "motorsctl: the data could not be saved" "a change of a store that cannot be read"

# ---- backups the store must not take ----
B="$WORK/refusals"
run "$B" reset-demo
cp "$B/motor_store_v1.val" "$WORK/before.val"
deep_note=$(python3 -c 'print("[" * 80 + "]" * 80)')
printf '{"app":"motors","data":{"vehicles":[{"id":1,"make":"A"},{"id":2,"make":"B"},{"id":1,"make":"C"}]}}' >"$WORK/dup-id.json"
printf '{"app":"motors","data":{"sales":[{"id":1,"uid":"s1"},{"id":2,"uid":"s1"}]}}' >"$WORK/dup-uid.json"
printf '{"app":"motors","data":{"vehicles":[{"id":1,"papers":[{"item":"RC","note":%s}]}]}}' "$deep_note" >"$WORK/deep.json"
while IFS='|' read -r file message; do
  run "$B" --yes restore-backup "$WORK/$file"
  expect_rc 1 $rc "restore of $file"
  expect_has "$WORK/err" "$message" "restore of $file"
  expect_same "$WORK/before.val" "$B/motor_store_v1.val" "restore of $file"
done <<'CASES'
dup-id.json|the list "vehicles" holds id 1 twice
dup-uid.json|the list "sales" holds uid "s1" twice
deep.json|nests deeper than 64 levels
CASES

# ---- a date the store cannot hold reads as no date ----
printf '{"app":"motors","data":{"vehicles":[{"id":1,"make":"Old","acq_date":"-999999-01-01","insurance_expiry":"+999999-12-31","puc_expiry":"2025-03-01"}]}}' >"$WORK/far-dates.json"
run "$B" --yes restore-backup "$WORK/far-dates.json"
expect_rc 0 $rc "restore of dates out of range"
run "$B" export-backup
v=$(jq -c '.data.vehicles[0] | [.acq_date, .insurance_expiry, .puc_expiry]' "$WORK/out")
[ "$v" = '[null,null,"2025-03-01"]' ] || fail "dates out of range came back as $v"

# ---- ids run out: an add is refused, never wrapped onto an id in use ----
printf '{"app":"motors","data":{"vehicles":[{"id":9223372036854775807,"make":"Last"}]}}' >"$WORK/last-id.json"
run "$B" --yes restore-backup "$WORK/last-id.json"
expect_rc 0 $rc "restore of the largest id"
cp "$B/motor_store_v1.val" "$WORK/before.val"
for round in 1 2; do
  run "$B" add-vehicle --make Next
  expect_rc 1 $rc "add-vehicle past the largest id ($round)"
  expect_has "$WORK/err" "the vehicles list has used the largest id there is; nothing was added" "add past the largest id"
  [ -z "$(cat "$WORK/out")" ] || fail "add past the largest id printed an id: $(cat "$WORK/out")"
done
expect_same "$WORK/before.val" "$B/motor_store_v1.val" "adds past the largest id"

# ---- the store's lock: a running app keeps changing commands out ----
L="$WORK/locked"
run "$L" reset-demo
cp "$L/motor_store_v1.val" "$WORK/before.val"
printf 'app' >"$L/store.lock"
flock --no-fork "$L/store.lock" sleep 30 &  # the sleep itself holds the lock
holder=$!
sleep 0.3
start=$(date +%s)
run "$L" add-vehicle --make Tata
waited=$(($(date +%s) - start))
expect_rc 1 $rc "a change while the app has the store open"
expect_has "$WORK/err" "The app has this store open; close it first." "a change while the app has the store open"
[ $waited -ge 3 ] || fail "a change while the app has the store open gave up at once ($waited s)"
expect_same "$WORK/before.val" "$L/motor_store_v1.val" "a change while the app has the store open"
run "$L" show
expect_rc 0 $rc "show while the app has the store open"
expect_has "$WORK/out" "vehicles: 5" "show while the app has the store open"
run "$L" vehicles all
expect_rc 0 $rc "a list while the app has the store open"
kill "$holder" 2>/dev/null
wait "$holder" 2>/dev/null
run "$L" add-vehicle --make Tata
expect_rc 0 $rc "a change once the app has closed"

# ---- taking turns: a working motorsctl is waited for as long as it runs ----
T="$WORK/turns"
run "$T" --yes clear
# A stand-in for a long command: holds the lock with the holder text given
# (PID becomes its own process id) until killed or the time is up.
hold_lock() {  # dir seconds text
  rm -f "$1/held"
  python3 - "$1" "$2" "$3" <<'PY' &
import fcntl, os, sys, time
fd = os.open(sys.argv[1] + "/store.lock", os.O_RDWR | os.O_CREAT, 0o600)
fcntl.flock(fd, fcntl.LOCK_EX)
os.ftruncate(fd, 0)
os.pwrite(fd, sys.argv[3].replace("PID", str(os.getpid())).encode(), 0)
open(sys.argv[1] + "/held", "w").close()
time.sleep(float(sys.argv[2]))
PY
  holder=$!
  while [ ! -e "$1/held" ]; do sleep 0.05; done
  rm -f "$1/held"
}
hold_lock "$T" 7 "motorsctl PID"
start=$(date +%s)
run "$T" add-vehicle --make Patient
waited=$(($(date +%s) - start))
expect_rc 0 $rc "a change while another motorsctl works for 7 s"
expect_has "$WORK/err" "Waiting for another motorsctl command to finish" "a change that waits its turn"
[ $waited -ge 5 ] || fail "a change did not wait for the other motorsctl to finish ($waited s)"
wait "$holder" 2>/dev/null
while IFS='|' read -r text message; do
  hold_lock "$T" 30 "$text"
  start=$(date +%s)
  run "$T" --wait 1 add-vehicle --make Impatient
  waited=$(($(date +%s) - start))
  kill "$holder" 2>/dev/null
  wait "$holder" 2>/dev/null
  expect_rc 1 $rc "--wait 1 with the lock held by \"$text\""
  expect_has "$WORK/err" "$message" "--wait 1 with the lock held by \"$text\""
  [ $waited -le 4 ] || fail "--wait 1 waited $waited s"
done <<'CASES'
motorsctl PID|Another motorsctl command is changing this store; try again when it has finished.
|Another program is changing this store; try again when it has finished.
something else|Another program is changing this store; try again when it has finished.
CASES
run "$T" --wait soon add-vehicle --make Never
expect_rc 1 $rc "--wait with no number"
expect_has "$WORK/err" "--wait needs a number of seconds" "--wait with no number"
run "$T" vehicles all
grep -q "Impatient\|Never" "$WORK/out" && fail "a change that gave up was kept"
expect_has "$WORK/out" "Patient" "the change that waited its turn"

# ---- safety copies never replace one another ----
C="$WORK/copies"
run "$C" reset-demo
run "$C" --yes clear
expect_rc 0 $rc "first clear"
run "$C" --yes clear
expect_rc 0 $rc "second clear"
copies=$(ls "$C/backups" | grep -c '^motors-before-clear-')
[ "$copies" = 2 ] || fail "two clears left $copies safety copies: $(ls "$C/backups")"
full=0
for f in "$C"/backups/motors-before-clear-*; do
  [ "$(jq '.data.vehicles | length' "$f")" = 5 ] && full=$((full + 1))
done
[ $full = 1 ] || fail "the safety copy of the demo shop was lost ($full copies hold it)"
run "$C" backups
expect_rc 0 $rc "backups after two clears"
[ "$(grep -c 'before-clear' "$WORK/out")" = 2 ] || fail "backups does not list both safety copies: $(cat "$WORK/out")"

# ---- a read-only data folder: reading works, a change says why not ----
RO="$WORK/read-only"
run "$RO" reset-demo
ro_how=""
if mount --bind "$RO" "$RO" 2>/dev/null; then
  if mount -o remount,bind,ro "$RO" 2>/dev/null; then ro_how=mount; else umount "$RO"; fi
fi
if [ -z "$ro_how" ] && [ "$(id -u)" != 0 ]; then
  chmod a-w "$RO"
  ro_how=chmod
fi
if [ -n "$ro_how" ]; then
  for args in "show" "kpis" "backups" "vehicles all" "export-backup $WORK/ro-backup.json"; do
    # shellcheck disable=SC2086
    run "$RO" $args
    expect_rc 0 $rc "$args in a read-only folder"
  done
  valid_json "$WORK/ro-backup.json" || fail "the backup of a read-only folder is not valid"
  run "$RO" add-vehicle --make Tata
  expect_rc 1 $rc "a change in a read-only folder"
  expect_has "$WORK/err" "is read-only; nothing was changed" "a change in a read-only folder"
  if [ "$ro_how" = mount ]; then umount "$RO"; else chmod u+w "$RO"; fi
else
  echo "SKIP: a read-only folder cannot be made here (root without mount)" >&2
fi

# ---- parallel adds: every add reported done is kept ----
A="$WORK/adds"
run "$A" --yes clear
lost=0
for round in $(seq 1 10); do
  for i in 1 2 3 4; do
    "$M" --prefs "$A" add-vehicle --make "R$round-$i" >"$WORK/add-$i" 2>"$WORK/add-err-$i" &
  done
  wait
  run "$A" vehicles all
  for i in 1 2 3 4; do
    id=$(cat "$WORK/add-$i")
    if [ -n "$id" ]; then
      grep -q "\"id\":$id,\"title\":\"R$round-$i\"" "$WORK/out" || lost=$((lost + 1))
    else
      fail "parallel add R$round-$i failed: $(cat "$WORK/add-err-$i")"
    fi
  done
done
[ $lost = 0 ] || fail "$lost reported adds were lost"
run "$A" show
expect_has "$WORK/out" "vehicles: 40" "parallel adds"


# ---- the shop profile and the month's GST ----
G="$WORK/gst"
MONTH=$(date +%Y-%m)
run "$G" gst --month "$MONTH"
expect_rc 0 $rc "gst without a GSTIN"
expect_has "$WORK/out" "The shop has no GSTIN" "gst without a GSTIN"
run "$G" gst --month "$MONTH" --csv "$WORK/no-gst-csv"
expect_rc 1 $rc "return files without a GSTIN"
[ ! -e "$WORK/no-gst-csv" ] || fail "return files written for a shop without a GSTIN"
run "$G" shop
expect_rc 0 $rc "shop shows the profile"
expect_has "$WORK/out" '"name":"Varlo Motors"' "shop shows the profile"
expect_has "$WORK/out" '"gstin":""' "shop shows the profile"
before=$(doc_of "$G" | md5sum)
for bad in "--gstin 29AABCU9603R1ZK|The last character of this GSTIN is not its check character" \
           "--gstin 29AABCU9603R1Z|A GSTIN has 15 characters." \
           "--composition maybe|--composition takes yes or no" \
           "--state 45|Choose the state of supply from the list." \
           "--name Other --gstin 99XXXXX|A GSTIN has 15 characters." \
           "--frobnicate x|unknown option"; do
  args=${bad%%|*}
  # shellcheck disable=SC2086
  run "$G" shop $args
  expect_rc 1 $rc "shop $args"
  expect_has "$WORK/err" "${bad#*|}" "shop $args"
done
[ "$(doc_of "$G" | md5sum)" = "$before" ] || fail "a refused shop change saved something"
run "$G" shop --name "GST Motors" --gstin 29aabcu9603r1zj --phone 080-1234
expect_rc 0 $rc "shop sets name, GSTIN and phone"
expect_has "$WORK/out" '"gstin":"29AABCU9603R1ZJ","state":"29"' "shop sets the GSTIN and its state"
expect_has "$WORK/out" '"name":"GST Motors"' "shop sets the name"
run "$G" shop --state 27
expect_rc 1 $rc "a state against the GSTIN"
expect_has "$WORK/err" "belongs to state 29" "a state against the GSTIN"
run "$G" shop --composition=no
expect_rc 0 $rc "shop --composition=no"
run "$G" deliver-job 1
expect_rc 0 $rc "deliver a job of the GST shop"
run "$G" gst --month "$MONTH" --csv "$WORK/gst-csv"
expect_rc 0 $rc "gst with return files"
expect_has "$WORK/out" "Invoices: 1" "gst counts the invoice"
for f in b2b b2cs hsn docs gstr3b; do [ -s "$WORK/gst-csv/$f.csv" ] || fail "$f.csv not written"; done
expect_has "$WORK/gst-csv/b2cs.csv" "Type,Place Of Supply,Applicable % of Tax Rate,Rate,Taxable Value,Cess Amount,E-Commerce GSTIN" "b2cs header"
expect_has "$WORK/gst-csv/b2cs.csv" "OE,29-Karnataka,," "b2cs row"
expect_has "$WORK/gst-csv/docs.csv" "Invoices for outward supply," "docs row"
run "$G" gst --month 2026-13
expect_rc 1 $rc "gst with a bad month"
# ---- the edit log: every change a command makes, and the chain checked ----
run "$A" log --record vehicles:1
expect_rc 0 $rc "log of one record"
expect_has "$WORK/out" "add vehicles 1 (" "the first parallel add is logged"
expect_has "$WORK/out" "make: - -> \"R" "its make, old and new"
run "$A" log --since 2000-01-01 --csv
expect_has "$WORK/out" "time,device,change,by,kind,id,uid,field,old,new" "log as CSV"
run "$A" log --check
expect_rc 0 $rc "an intact log"
expect_has "$WORK/out" "edit log intact:" "an intact log"
logfile=$(ls "$A"/editlog/editlog-*.jsonl | head -1)
sed -i '2s/"device":"/"device":"X/' "$logfile"
run "$A" log --check
expect_rc 1 $rc "a log with one line changed"
expect_has "$WORK/err" "line 2: the line was changed after it was written" "a log with one line changed"
run "$A" log --record nothing:1
expect_rc 1 $rc "an unknown kind of record"
run "$A" log --since yesterday
expect_rc 1 $rc "a date that is not one"

if [ $failures -gt 0 ]; then
  echo "$failures check(s) failed" >&2
  exit 1
fi
echo "motorsctl: all checks passed"
