#!/usr/bin/env bash
# The console program killed mid-poll and started again on the same pty link
# (a new pty behind the link, as socat's link= makes it): the needle rests,
# then is live again without a click and without an error box. A console that
# keeps the link but stops answering leaves the needle at rest too, until it
# answers again.
source "$(dirname "$0")/lib.sh"
e2e_begin

start_sim cat --level -73
write_config "$E2E_RUN/ConfigVorrim-Rozi.txt" "$E2E_DIR/cat"
start_meter
meter_window "$METER_PID"
wait_for "$(slow 2)" pixel_is "$WIN" 168 25 32,32,32 || fail "needle not at S9"

# Killed: the link is left pointing at the gone pty until the new console
# replaces it.
kill -KILL "$SIM_PID"
wait "$SIM_PID"
wait_for "$(slow 2)" pixel_is "$WIN" 66 78 32,32,32 ||
    fail "needle not at rest with the console killed: (66,78) is $(pixel "$WIN" 66 78)"
start_sim cat --level -73
wait_for "$(slow 3)" pixel_is "$WIN" 168 25 32,32,32 ||
    fail "needle not live again with the console back: $(requests cat) requests"
[ -z "$(find_window "$METER_PID" '^Error$')" ] || fail "an error box opened"
shows "$WIN" 61 167 "$E2E_RESOURCES/button_synch_on_up.png" || fail "Synch is not lit"

# Silent on the same link: rest after about a second, live when it answers.
kill -STOP "$SIM_PID"
wait_for "$(slow 3)" pixel_is "$WIN" 66 78 32,32,32 ||
    fail "needle not at rest with the console silent: (66,78) is $(pixel "$WIN" 66 78)"
kill -CONT "$SIM_PID"
wait_for "$(slow 3)" pixel_is "$WIN" 168 25 32,32,32 ||
    fail "needle not live again once the console answers"
[ -z "$(find_window "$METER_PID" '^Error$')" ] || fail "an error box opened"
echo "PASS"
