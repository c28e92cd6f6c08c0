#!/usr/bin/env bash
# vorrim-rozi-log against the console simulator on a pty and on TCP: every
# row has its own unix_ms, also the first two, whose requests went out a tick
# apart (the start's, and the first tick's) and whose answers are read
# together on the second tick.
source "$(dirname "$0")/lib.sh"
logger_begin

start_sim cat --level -73
start_sim_tcp tcp --level -73
for port in "$E2E_DIR/cat" "$SIM_ADDR"; do
    "$VR_LOG" "$port" --seconds 1 >"$E2E_DIR/out.csv" 2>>"$E2E_LOG/logger.log"
    status=$?
    [ "$status" = 0 ] || fail "$port: status $status"
    check_rows "$E2E_DIR/out.csv" 1 -73.0 S9
    [ "$(rows "$E2E_DIR/out.csv")" -ge 2 ] || fail "$port: fewer than two rows"
    shared=$(tail -n +2 "$E2E_DIR/out.csv" | cut -d, -f2 | uniq -d | head -n 3)
    [ -z "$shared" ] || fail "$port: rows share unix_ms $shared: $(head -n 4 "$E2E_DIR/out.csv")"
done
echo "PASS: every row its own time"
