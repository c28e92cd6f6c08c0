#!/usr/bin/env bash
# Automatic start on a port that is not there: one error box, above the
# always-on-top meter window; after OK the meter is idle, and once the port
# exists the start button makes the needle live.
source "$(dirname "$0")/lib.sh"
e2e_begin

write_config "$E2E_RUN/ConfigVorrim-Rozi.txt" "$E2E_DIR/cat"
start_meter
meter_window "$METER_PID"
wait_for "$(slow 5)" eval '[ -n "$(find_window "$METER_PID" "^Error\$")" ]' ||
    fail "no error box for the missing port"
boxes=$(xdotool search --all --onlyvisible --pid "$METER_PID" --name '^Error$' | wc -l)
[ "$boxes" = 1 ] || fail "$boxes error boxes"
box=$(find_window "$METER_PID" '^Error$')

# xwininfo lists the top-level windows from the top of the stack down.
order=$(xwininfo -root -children | grep -o -E "$(printf '0x%x|0x%x' "$box" "$WIN")" | tr '\n' ' ')
[ "$order" = "$(printf '0x%x 0x%x ' "$box" "$WIN")" ] || fail "error box not above the meter: $order"

xdotool windowfocus --sync "$box" key Return
wait_for "$(slow 5)" eval '[ -z "$(find_window "$METER_PID" "^Error\$")" ]' || fail "the box stays"
running "$METER_PID" || fail "the meter ended after the box"
shows "$WIN" 61 167 "$E2E_RESOURCES/button_synch_up.png" || fail "start button not shown after the failed start"
pixel_is "$WIN" 66 78 32,32,32 || fail "needle not at rest"

start_sim cat --level -73
click "$WIN" 73 178
wait_for "$(slow 2)" pixel_is "$WIN" 168 25 32,32,32 || fail "needle not at S9 after a start by hand"
shows "$WIN" 30 167 "$E2E_RESOURCES/button_setup_disabled.png" || fail "Setup button enabled while polling"
echo "PASS"
