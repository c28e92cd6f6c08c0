#!/usr/bin/env bash
# The console program goes away while the meter polls: no error box, the
# needle goes to rest at once (a stale reading must not look live), Synch
# stays lit, the window still answers and the CPU stays idle while the meter
# tries the link again now and then. Stop ends the attempts: a console that
# comes back after it gets no request.
source "$(dirname "$0")/lib.sh"
e2e_begin

start_sim cat --level -73
write_config "$E2E_RUN/ConfigVorrim-Rozi.txt" "$E2E_DIR/cat"
start_meter
meter_window "$METER_PID"
wait_for "$(slow 2)" pixel_is "$WIN" 168 25 32,32,32 || fail "needle not at S9"

kill -TERM "$SIM_PID"
wait "$SIM_PID"
wait_for "$(slow 2)" pixel_is "$WIN" 66 78 32,32,32 ||
    fail "needle not at rest with the console gone: (66,78) is $(pixel "$WIN" 66 78)"
pixel_is "$WIN" 168 25 32,32,32 && fail "the needle at S9 was not erased"

# Two seconds of waiting for the console. A generous bound: a busy loop
# would use a whole core.
hz=$(getconf CLK_TCK)
start=$(cpu_ticks "$METER_PID")
sleep 2
used=$(($(cpu_ticks "$METER_PID") - start))
percent=$((used * 100 / (2 * hz)))
echo "CPU with the console gone: $percent % of one core"
[ "$percent" -lt 20 ] || fail "the meter uses $percent % of a core with the console gone"

[ -z "$(find_window "$METER_PID" '^Error$')" ] || fail "an error box opened"
shows "$WIN" 61 167 "$E2E_RESOURCES/button_synch_on_up.png" || fail "Synch is not lit while waiting"
pixel_is "$WIN" 66 78 32,32,32 || fail "the needle left its rest: (66,78) is $(pixel "$WIN" 66 78)"
drag "$WIN" 200 100 10 10
wait_for "$(slow 2)" eval '[ "$(window_xy "$WIN")" = "30 30" ]' ||
    fail "the window does not follow a drag: at $(window_xy "$WIN")"

# Stop while waiting, then the console comes back: no more attempts.
click "$WIN" 73 178
wait_for "$(slow 2)" shows "$WIN" 61 167 "$E2E_RESOURCES/button_synch_up.png" ||
    fail "Synch still lit after stop"
start_sim cat --level -73
sleep "$(slow 2.5)"
[ "$(requests cat)" = 0 ] || fail "the meter sent $(requests cat) requests after the stop"
pixel_is "$WIN" 66 78 32,32,32 || fail "the needle left its rest after the stop"

# A start by hand polls the console that is back.
click "$WIN" 73 178
wait_for "$(slow 2)" pixel_is "$WIN" 168 25 32,32,32 ||
    fail "needle not back at S9 after a new start: $(requests cat) requests"
[ -z "$(find_window "$METER_PID" '^Error$')" ] || fail "an error box opened"
echo "PASS"
