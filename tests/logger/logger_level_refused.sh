#!/usr/bin/env bash
# vorrim-rozi-log against a rigctl server whose rig cannot read its S-meter
# (RPRT -11 to every level query): the reason on stderr once, not once a
# poll; no rows; the run ends by --seconds with status 0, as the rig may
# read again.
source "$(dirname "$0")/lib.sh"
logger_begin

python3 "$E2E_ROOT/tests/support/rigctl_refusing.py" >"$E2E_DIR/port" 2>"$E2E_LOG/rigctl.log" &
E2E_PIDS+=($!)
wait_for "$(slow 5)" test -s "$E2E_DIR/port" || fail "the rigctl server did not listen"
port=$(head -n 1 "$E2E_DIR/port")

"$VR_LOG" "rigctld:127.0.0.1:$port" --seconds 3 >"$E2E_DIR/out.csv" 2>"$E2E_LOG/logger.log"
status=$?
[ "$status" = 0 ] || fail "status $status"
told=$(grep -c -x -F "vorrim-rozi-log: rigctld answered RPRT -11 to l STRENGTH." "$E2E_LOG/logger.log")
[ "$told" = 1 ] || fail "the reason told $told times"
[ "$(wc -l <"$E2E_LOG/logger.log")" = 1 ] || fail "other lines on stderr"
[ ! -s "$E2E_DIR/out.csv" ] || [ "$(rows "$E2E_DIR/out.csv")" = 0 ] || fail "rows written"
echo "PASS: told once in 3 s"
