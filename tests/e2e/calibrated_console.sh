#!/usr/bin/env bash
# A serial console at -100 dBm with CalibrationDb=-6.5 reads -106.5 dBm: the
# needle stands there, not at -100.
source "$(dirname "$0")/lib.sh"
e2e_begin

start_sim cat --level -100
config=$E2E_RUN/ConfigVorrim-Rozi.txt
write_config "$config" "$E2E_DIR/cat"
printf 'CalibrationDb=-6.5;\r\n' >>"$config"
start_meter
meter_window "$METER_PID"

read -r cal_x cal_y < <(needle_tip -106.5)
read -r uncal_x uncal_y < <(needle_tip -100)
wait_for "$(slow 3)" pixel_is "$WIN" "$cal_x" "$cal_y" 32,32,32 ||
    fail "needle tip not at -106.5 dBm: ($cal_x,$cal_y) is $(pixel "$WIN" "$cal_x" "$cal_y")"
pixel_is "$WIN" "$uncal_x" "$uncal_y" 32,32,32 && fail "the needle stands at -100 dBm, uncalibrated"
pixel_is "$WIN" 66 78 32,32,32 && fail "the needle is at rest"
[ -z "$(find_window "$METER_PID" '^Error$')" ] || fail "an error box opened"
echo "PASS"
