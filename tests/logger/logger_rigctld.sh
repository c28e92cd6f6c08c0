#!/usr/bin/env bash
# vorrim-rozi-log rigctld:127.0.0.1:PORT --seconds 3 against Hamlib's rigctld
# with its dummy rig, whose strength is a fixed -12 dB (relative to S9): with
# no display, the header and a row for every reading, each at -85 dBm (S7).
source "$(dirname "$0")/lib.sh"
logger_begin
if ! command -v rigctld >/dev/null; then
    echo "SKIP: rigctld is not installed"
    exit 77
fi
start_rigctld --set-conf=static_data=1

"$VR_LOG" "rigctld:127.0.0.1:$RIG_PORT" --seconds 3 >"$E2E_DIR/rig.csv" 2>>"$E2E_LOG/logger.log"
status=$?
[ "$status" = 0 ] || fail "status $status"
check_rows "$E2E_DIR/rig.csv" 1 -85.0 S7
# A reading every two ticks of 20 ms: about 75 in three seconds. Never more
# than one per tick: no row is written twice.
n=$(rows "$E2E_DIR/rig.csv")
[ "$n" -le 150 ] || fail "$n rows in 3 s"
echo "PASS: $n rows in 3 s at -85 dBm"
