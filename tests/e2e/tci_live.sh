#!/usr/bin/env bash
# The port name tci:HOST:PORT: the meter follows a console's TCI server (the
# simulator) at two levels in each form a console pushes its S-meter, and by
# query from one that pushes nothing. Between the forms the console is killed
# and started again on the same port: the needle rests, no box opens, and
# the meter finds it again by itself. A second copy (receiver 2) reads
# transceiver 1. With polling stopped, the port check over TCI turns lime.
source "$(dirname "$0")/lib.sh"
e2e_begin

read -r low_x low_y < <(needle_tip -93)

# The needle at level LEVEL's tip ("S9" is -73 dBm at (168, 25)).
needle_at() { # X Y WHAT
    wait_for "$(slow 3)" pixel_is "$WIN" "$1" "$2" 32,32,32 ||
        fail "needle not at $3 with the console pushing $style: ($1,$2) is $(pixel "$WIN" "$1" "$2")"
}

start_sim_tci tci --level -73
port=$SIM_TCP_PORT
write_config "$E2E_RUN/ConfigVorrim-Rozi.txt" "$SIM_ADDR"
start_meter
meter_window "$METER_PID"
first=$WIN

step=0
for style in channel ex sensors smeter answer; do
    step=$((step + 1))
    for level in -73 -93; do
        kill -KILL "$SIM_PID"
        wait "$SIM_PID" 2>/dev/null
        start_sim_tci "$style$level" --tci "$port" --tci-style "$style" --level "$level"
        [ "$SIM_TCP_PORT" = "$port" ] || fail "simulator back on port $SIM_TCP_PORT, not $port"
        if [ "$level" = -73 ]; then needle_at 168 25 S9; else needle_at "$low_x" "$low_y" "-93 dBm"; fi
    done
    grep -q -F "tci rx_sensors_enable:true,40" "$E2E_LOG/$style-93.log" ||
        fail "the meter did not ask for pushes every 40 ms: $(cat "$E2E_LOG/$style-93.log")"
done
grep -q -F "tci rx_smeter:0,0" "$E2E_LOG/answer-93.log" ||
    fail "the console that pushes nothing was not asked"
[ -z "$(find_window "$METER_PID" '^Error$')" ] || fail "an error box opened"

# Receiver 2: the second copy reads transceiver 1 of the same console.
kill -KILL "$SIM_PID"
wait "$SIM_PID" 2>/dev/null
start_sim_tci two --tci "$port" --level -93 --level2 -73
WIN=$first
style="channel (receiver 1)"
needle_at "$low_x" "$low_y" "-93 dBm"
start_meter
meter_window "$METER_PID"
style="channel (receiver 2)"
needle_at 168 25 S9
second=$METER_PID

# The check over TCI, with the second copy's polling stopped.
stop_polling "$WIN"
check_turns_lime "$second" TCI
[ -z "$(find_window "$second" '^Error$')" ] || fail "an error box opened"
echo "PASS"
