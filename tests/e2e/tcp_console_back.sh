#!/usr/bin/env bash
# The console program on TCP killed mid-poll and started again on the same
# port: the needle rests, then is live again without a click and without an
# error box, Synch lit throughout.
source "$(dirname "$0")/lib.sh"
e2e_begin

start_sim_tcp cat --level -73
write_config "$E2E_RUN/ConfigVorrim-Rozi.txt" "$SIM_ADDR"
start_meter
meter_window "$METER_PID"
wait_for "$(slow 2)" pixel_is "$WIN" 168 25 32,32,32 || fail "needle not at S9 over TCP"

# Killed: the connection closes and nothing listens on the port for a while.
port=$SIM_TCP_PORT
kill -KILL "$SIM_PID"
wait "$SIM_PID"
wait_for "$(slow 2)" pixel_is "$WIN" 66 78 32,32,32 ||
    fail "needle not at rest with the console killed: (66,78) is $(pixel "$WIN" 66 78)"
# A few refused reopens go by before it comes back: still no box.
sleep 1.5
[ -z "$(find_window "$METER_PID" '^Error$')" ] || fail "an error box opened with the console gone"
pixel_is "$WIN" 66 78 32,32,32 || fail "needle left its rest with the console gone"

start_sim_tcp back --level -73 --tcp "$port"
[ "$SIM_TCP_PORT" = "$port" ] || fail "simulator back on port $SIM_TCP_PORT, not $port"
wait_for "$(slow 3)" pixel_is "$WIN" 168 25 32,32,32 ||
    fail "needle not live again with the console back: $(requests back) requests"
[ -z "$(find_window "$METER_PID" '^Error$')" ] || fail "an error box opened"
shows "$WIN" 61 167 "$E2E_RESOURCES/button_synch_on_up.png" || fail "Synch is not lit"
echo "PASS"
