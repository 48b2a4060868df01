#!/usr/bin/env bash
# The trip register and the dealer's details from the command line: a test
# drive out and back, refusals that change nothing, the register's filters.
# Usage: dealer_registers_test.sh PATH-TO-MOTORSCTL
set -u

M=${1:?usage: dealer_registers_test.sh PATH-TO-MOTORSCTL}
WORK=$(mktemp -d "${TMPDIR:-/tmp}/dealer-registers.XXXXXX")
trap 'rm -rf "$WORK"' EXIT
unset MOTORS_PREFS
S="$WORK/shop"

failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
expect_rc() { [ "$1" = "$2" ] || fail "$3: exit code $2, expected $1 ($(head -c 300 "$WORK/err"))"; }
expect_has() { grep -qF -- "$2" "$1" || fail "$3: \"$2\" not in $(head -c 400 "$1")"; }
doc_of() { tail -c +3 "$S/motor_store_v1.val"; }
run() { "$M" --prefs "$S" "$@" >"$WORK/out" 2>"$WORK/err"; rc=$?; }

run clear --yes
expect_rc 0 $rc "clear"
run add-vehicle --make Maruti --model Swift --reg KA05MN4321 --km 41000
expect_rc 0 $rc "add a vehicle"
car=$(cat "$WORK/out")
doc_of >"$WORK/before"
grep -q '"trips"' "$WORK/before" && fail "an unused register is written into the document"

# Refusals leave the store exactly as it was.
while IFS='|' read -r what expected args; do
  # shellcheck disable=SC2086
  run trip start $args
  expect_rc 1 $rc "$what"
  expect_has "$WORK/err" "$expected" "$what"
done <<CASES
unknown purpose|--purpose is one of|$car --purpose joyride --driver Suresh --licence DL1 --odometer 41000
test drive without customer|customer's name|$car --purpose test_drive --driver Suresh --licence DL1 --odometer 41000
odometer running back|below the vehicle's last reading|$car --purpose repair --driver Suresh --licence DL1 --odometer 40000
no such vehicle|no vehicle has id 77|77 --purpose repair --driver Suresh --licence DL1 --odometer 1
missing licence|usage: trip start|$car --purpose repair --driver Suresh --odometer 41000
CASES
doc_of | cmp -s - "$WORK/before" || fail "a refused trip changed the document"

run trip start "$car" --purpose test_drive --driver Suresh --licence KA0120190001234 --odometer 41000 --customer "Anil Rao"
expect_rc 0 $rc "start a test drive"
run trip start "$car" --purpose repair --driver Suresh --licence DL1 --odometer 41000
expect_rc 1 $rc "a second open trip"
expect_has "$WORK/err" "already out on a trip" "a second open trip"
run trip end "$car" --odometer 40990
expect_rc 1 $rc "negative distance"
expect_has "$WORK/err" "cannot be below the odometer out" "negative distance"
run trip end "$car" --odometer 41012
expect_rc 0 $rc "end the test drive"
expect_has "$WORK/err" "12 km" "end the test drive"

doc_of >"$WORK/after"
expect_has "$WORK/after" '"km":41012' "the vehicle's km follows the odometer"
run trips
expect_rc 0 $rc "trips"
expect_has "$WORK/out" '"reg":"KA05MN4321","purpose":"test_drive"' "the register"
expect_has "$WORK/out" '"customer":"Anil Rao","odometerOut":41000' "the register"
expect_has "$WORK/out" '"km":12,"open":false' "the register"
# The month the trip went out in, as the register recorded it.
month=$(sed -n 's/.*"timeOut":"\([0-9]\{4\}-[0-9]\{2\}\).*/\1/p' "$WORK/out" | head -1)
[ -n "$month" ] || fail "the register has no time out: $(cat "$WORK/out")"
run trips --vehicle "$car" --month "$month"
[ "$(wc -l <"$WORK/out")" = 1 ] || fail "filtered register: $(cat "$WORK/out")"
run trips --month 1999-01
[ -s "$WORK/out" ] && fail "a month without trips lists some"
run trips --month 2025-13
expect_rc 1 $rc "a month that is not one"

# The dealer's details.
run shop --upi "sai motors@ybl"
expect_rc 1 $rc "a malformed UPI ID"
expect_has "$WORK/err" "name@bank" "a malformed UPI ID"
run shop --upi saimotors@okhdfc --auth-cert TC/KA/118 --auth-valid-till 2026-03-31
expect_rc 0 $rc "dealer's details"
run shop
expect_has "$WORK/out" '"upi":"saimotors@okhdfc","authCert":"TC/KA/118","authValidTill":"2026-03-31"' "dealer's details"
run shop --auth-valid-till 31/03/2026
expect_rc 1 $rc "a date that is not one"
run shop --auth-valid-till ""
expect_rc 0 $rc "clear the valid-till date"
run shop
expect_has "$WORK/out" '"authValidTill":null' "clear the valid-till date"

if [ $failures -gt 0 ]; then
  echo "$failures check(s) failed" >&2
  exit 1
fi
echo "dealer registers: all checks passed"
