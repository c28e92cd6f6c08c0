#!/usr/bin/env bash
# A console whose TCI server greets but never says "ready;": the start's
# open fails after a few seconds with one box that says so, and polling
# stops.
source "$(dirname "$0")/lib.sh"
e2e_begin

start_sim_tci tci --tci-never-ready
write_config "$E2E_RUN/ConfigVorrim-Rozi.txt" "$SIM_ADDR"
start_meter
meter_window "$METER_PID"
wait_for "$(slow 15)" eval '[ -n "$(find_window "$METER_PID" "^Error\$")" ]' ||
    fail "no error box for the console that never became ready"
why="The console at 127.0.0.1:$SIM_TCP_PORT did not become ready: no \"ready;\" within 5 seconds."
log=$E2E_LOG/meter$E2E_METERS.log
grep -q -x -F "vorrim-rozi: Impossible to connect to $SIM_ADDR / $why" "$log" ||
    fail "the box says something else: $(cat "$log")"
shows "$WIN" 61 167 "$E2E_RESOURCES/button_synch_up.png" || fail "polling not stopped"
echo "PASS"
