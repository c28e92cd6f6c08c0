#!/usr/bin/env bash
# gqrx 2.15 goes on answering the last level while its receiver is stopped
# (the simulator with --keep-level): the logger asks whether the receiver
# runs and writes no row while it is stopped; started again, rows come again.
source "$(dirname "$0")/lib.sh"
logger_begin

start_sim_gqrx gqrx --level -40 --keep-level
start_log "$SIM_ADDR" --out "$E2E_DIR/levels.csv"
wait_for "$(slow 10)" eval '[ -s "$E2E_DIR/levels.csv" ] && [ "$(rows "$E2E_DIR/levels.csv")" -gt 0 ]' ||
    fail "no rows from gqrx"

kill -USR1 "$SIM_PID"
wait_for "$(slow 5)" grep -q "receiver stopped" "$E2E_LOG/gqrx.log" || fail "the receiver did not stop"
# The receiver is asked about once a second; rows are written within a
# second.
sleep 2.5
stopped=$(rows "$E2E_DIR/levels.csv")
sleep 2
[ "$(rows "$E2E_DIR/levels.csv")" = "$stopped" ] ||
    fail "rows while the receiver was stopped: $stopped, then $(rows "$E2E_DIR/levels.csv")"
[ "$(requests gqrx "u DSP")" -gt 2 ] || fail "the logger did not ask whether the receiver runs"

kill -USR1 "$SIM_PID"
wait_for "$(slow 5)" eval '[ "$(rows "$E2E_DIR/levels.csv")" -gt "$stopped" ]' ||
    fail "no rows with the receiver started again"
kill -TERM "$LOG_PID"
wait_exit "$(slow 5)" "$LOG_PID"
[ "$EXIT_STATUS" = 0 ] || fail "status $EXIT_STATUS"
echo "PASS: $stopped rows before the stop, none while stopped"
