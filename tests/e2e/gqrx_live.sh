#!/usr/bin/env bash
# The port name gqrx:HOST:PORT against the simulator standing in for gqrx's
# remote control, with CalibrationDb=100.0: gqrx's -140 dBFS stands at
# -40 dBm. gqrx's receiver stopped (-200 dBFS, which the calibration would put
# at -100 dBm on the dial) leaves the needle at rest while the connection
# stays and is polled; started again, the needle is back. gqrx killed and
# started again on the same port is followed again without a click or a box.
source "$(dirname "$0")/lib.sh"
e2e_begin

read -r live_x live_y < <(needle_tip -40)
read -r back_x back_y < <(needle_tip -30)
read -r stopped_x stopped_y < <(needle_tip -100)
needle_at() {
    pixel_is "$WIN" "$1" "$2" 32,32,32
}
at_rest() {
    needle_at 66 78
}

start_sim_gqrx gqrx --level -140
write_config "$E2E_RUN/ConfigVorrim-Rozi.txt" "$SIM_ADDR"
printf 'CalibrationDb=100.0;\r\n' >>"$E2E_RUN/ConfigVorrim-Rozi.txt"
start_meter
meter_window "$METER_PID"
wait_for "$(slow 3)" needle_at "$live_x" "$live_y" ||
    fail "needle tip not at -40 dBm: ($live_x,$live_y) is $(pixel "$WIN" "$live_x" "$live_y")"
at_rest && fail "the needle is at rest, not at -40 dBm"

# The receiver stopped: answers go on, and give no level.
kill -USR1 "$SIM_PID"
wait_for "$(slow 3)" at_rest ||
    fail "needle not at rest with gqrx's receiver stopped: (66,78) is $(pixel "$WIN" 66 78)"
asked=$(requests gqrx "l STRENGTH")
sleep 1
[ "$(requests gqrx "l STRENGTH")" -gt "$asked" ] || fail "the meter stopped asking gqrx"
grep -q "closed the connection" "$E2E_LOG/gqrx.log" && fail "the connection was closed"
at_rest || fail "needle left its rest with gqrx's receiver stopped"
needle_at "$stopped_x" "$stopped_y" && fail "needle at -100 dBm: -200 dBFS was taken as a level"

kill -USR1 "$SIM_PID"
wait_for "$(slow 3)" needle_at "$live_x" "$live_y" ||
    fail "needle not at -40 dBm with gqrx's receiver started again"

# gqrx killed: the connection closes and nothing listens on the port for a while.
port=$SIM_TCP_PORT
kill -KILL "$SIM_PID"
wait "$SIM_PID"
wait_for "$(slow 2)" at_rest || fail "needle not at rest with gqrx killed: (66,78) is $(pixel "$WIN" 66 78)"
sleep 1.5
[ -z "$(find_window "$METER_PID" '^Error$')" ] || fail "an error box opened with gqrx gone"

start_sim_gqrx back --level -130 --gqrx "$port"
[ "$SIM_TCP_PORT" = "$port" ] || fail "gqrx back on port $SIM_TCP_PORT, not $port"
wait_for "$(slow 3)" needle_at "$back_x" "$back_y" ||
    fail "needle not at -30 dBm with gqrx back: $(requests back) requests"
[ -z "$(find_window "$METER_PID" '^Error$')" ] || fail "an error box opened"
shows "$WIN" 61 167 "$E2E_RESOURCES/button_synch_on_up.png" || fail "Synch is not lit"
echo "PASS"
