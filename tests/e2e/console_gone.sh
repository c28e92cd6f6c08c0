#!/usr/bin/env bash
# The console program goes away while the meter polls: no error box, the
# needle stays where it was, the window still answers and the CPU stays idle.
# Once the console is back, stop and start make the needle live again.
source "$(dirname "$0")/lib.sh"
e2e_begin

start_sim cat --level -73
write_config "$E2E_RUN/ConfigVorrim-Rozi.txt" "$E2E_DIR/cat"
start_meter
meter_window "$METER_PID"
wait_for "$(slow 2)" pixel_is "$WIN" 168 25 32,32,32 || fail "needle not at S9"

kill -TERM "$SIM_PID"
wait "$SIM_PID"

# Two seconds of polling a port whose other end is gone. A generous bound:
# a busy loop would use a whole core.
hz=$(getconf CLK_TCK)
start=$(cpu_ticks "$METER_PID")
sleep 2
used=$(($(cpu_ticks "$METER_PID") - start))
percent=$((used * 100 / (2 * hz)))
echo "CPU with the console gone: $percent % of one core"
[ "$percent" -lt 20 ] || fail "the meter uses $percent % of a core with the console gone"

[ -z "$(find_window "$METER_PID" '^Error$')" ] || fail "an error box opened"
pixel_is "$WIN" 168 25 32,32,32 || fail "the needle left S9: (168,25) is $(pixel "$WIN" 168 25)"
drag "$WIN" 200 100 10 10
wait_for "$(slow 2)" eval '[ "$(window_xy "$WIN")" = "30 30" ]' ||
    fail "the window does not follow a drag: at $(window_xy "$WIN")"

# The console is back on the same link: stop, start, and the needle is live.
start_sim cat --level -73
click "$WIN" 73 178
wait_for "$(slow 2)" pixel_is "$WIN" 66 78 32,32,32 || fail "needle not parked after stop"
click "$WIN" 73 178
wait_for "$(slow 2)" pixel_is "$WIN" 168 25 32,32,32 ||
    fail "needle not back at S9 after a new start: $(requests cat) requests"
[ -z "$(find_window "$METER_PID" '^Error$')" ] || fail "an error box opened"
echo "PASS"
