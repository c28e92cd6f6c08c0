#!/usr/bin/env bash
# The example settings file (its port the simulator's link) with the signal
# held at S9: the Wood face with RX1 lit, the needle live at S9; the stop
# button parks it; the close button ends the program and writes the file back.
source "$(dirname "$0")/lib.sh"
e2e_begin

start_sim cat --level -73
config=$E2E_RUN/ConfigVorrim-Rozi.txt
write_config "$config" "$E2E_DIR/cat"
cp "$config" "$E2E_LOG/config.before"
convert "$E2E_RESOURCES/face_wood.png" -crop 353x20+0+0 +repage "$E2E_LOG/wood_top.png"

start_meter
meter_window "$METER_PID"
[ "$(window_xy "$WIN")" = "20 20" ] || fail "window at $(window_xy "$WIN"), not at 20 20"

# S9: the tip of the dark stroke at (168, 25), within a second of showing.
wait_for "$(slow 1)" pixel_is "$WIN" 168 25 32,32,32 ||
    fail "needle tip not at S9: (168,25) is $(pixel "$WIN" 168 25)"
shows "$WIN" 0 0 "$E2E_LOG/wood_top.png" || fail "not the Wood face"
shows "$WIN" 41 24 "$E2E_RESOURCES/lamp_rx1_on.png" || fail "RX1 lamp not lit"
shows "$WIN" 294 24 "$E2E_RESOURCES/lamp_rx2_off.png" || fail "RX2 lamp lit"
[ "$(requests cat ZZSM1)" = 0 ] || fail "receiver 1 asked for receiver 2's S-meter"

# Stop (the green synch button): the needle rests on S0, tip at (66, 78).
click "$WIN" 73 178
wait_for "$(slow 2)" pixel_is "$WIN" 66 78 32,32,32 ||
    fail "needle not parked after stop: (66,78) is $(pixel "$WIN" 66 78)"
pixel_is "$WIN" 168 25 32,32,32 && fail "the needle at S9 was not erased"

# Close: the program ends and writes the unchanged settings back, keeping the
# file as it was in the backup.
click "$WIN" 309 178
wait_exit "$(slow 5)" "$METER_PID"
[ "$EXIT_STATUS" = 0 ] || fail "the program ended with status $EXIT_STATUS"
cmp -s "$config" "$E2E_LOG/config.before" || fail "settings file changed: $(od -c "$config")"
cmp -s "$E2E_RUN/ConfigVorrim-Rozi.bak" "$E2E_LOG/config.before" || fail "backup is not the old file"
echo "PASS"
