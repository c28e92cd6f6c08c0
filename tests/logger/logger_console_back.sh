#!/usr/bin/env bash
# The console on TCP goes away while the logger runs and comes back on the
# same port: the logger keeps running, opens the name again by itself and
# records the console's new level; SIGTERM then ends it with status 0.
source "$(dirname "$0")/lib.sh"
logger_begin

start_sim_tcp first --level -73
port=$SIM_TCP_PORT
first_pid=$SIM_PID
start_log "$SIM_ADDR" --out "$E2E_DIR/levels.csv"
wait_for "$(slow 10)" eval '[ -s "$E2E_DIR/levels.csv" ] && [ "$(rows "$E2E_DIR/levels.csv")" -gt 0 ]' ||
    fail "no rows from the first console"
kill -KILL "$first_pid"
wait "$first_pid" 2>/dev/null
sleep 1.5
running "$LOG_PID" || fail "the logger ended when the console went away"

start_sim_tcp second --level -53 --tcp "$port"
wait_for "$(slow 10)" eval 'grep -q ",-53\.0,-53\.0,S9+20,$" "$E2E_DIR/levels.csv"' ||
    fail "no rows from the console that came back"
kill -TERM "$LOG_PID"
wait_exit "$(slow 5)" "$LOG_PID"
[ "$EXIT_STATUS" = 0 ] || fail "status $EXIT_STATUS"
levels=$(tail -n +2 "$E2E_DIR/levels.csv" | cut -d, -f 4 | uniq | tr '\n' ' ')
[ "$levels" = "-73.0 -53.0 " ] || fail "levels in order: $levels"
[ -z "$(cat "$E2E_LOG/logger.log")" ] || fail "stderr: $(cat "$E2E_LOG/logger.log")"
echo "PASS"
