#!/usr/bin/env bash
# A meter on rigctld's dummy rig (-85 dBm) with CalibrationDb=12.0 reads S9:
# the needle stands at -73 dBm, not at -85. The close writes the file back
# with the calibration's line as it was.
source "$(dirname "$0")/lib.sh"
e2e_begin
start_rigctld --set-conf=static_data=1

config=$E2E_RUN/ConfigVorrim-Rozi.txt
write_config "$config" "rigctld:127.0.0.1:$RIG_PORT"
printf 'CalibrationDb=12.0;\r\n' >>"$config"
cp "$config" "$E2E_LOG/config.before"
start_meter
meter_window "$METER_PID"

read -r uncal_x uncal_y < <(needle_tip -85)
wait_for "$(slow 3)" pixel_is "$WIN" 168 25 32,32,32 ||
    fail "needle tip not at S9: (168,25) is $(pixel "$WIN" 168 25)"
pixel_is "$WIN" "$uncal_x" "$uncal_y" 32,32,32 && fail "the needle stands at -85 dBm, uncalibrated"
pixel_is "$WIN" 66 78 32,32,32 && fail "the needle is at rest"
[ -z "$(find_window "$METER_PID" '^Error$')" ] || fail "an error box opened"

click "$WIN" 309 178
wait_exit "$(slow 5)" "$METER_PID"
[ "$EXIT_STATUS" = 0 ] || fail "the program ended with status $EXIT_STATUS"
cmp -s "$config" "$E2E_LOG/config.before" || fail "settings file changed: $(od -c "$config")"
echo "PASS"
