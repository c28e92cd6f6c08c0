#!/usr/bin/env bash
# Calibrating from the face's menu: a meter on rigctld's dummy rig (-85 dBm,
# no calibration in the file); a right click, C for Calibrate..., and Enter
# takes the S9 offered: the needle goes to S9, and the file gains the one
# line CalibrationDb=12.0; at its end.
source "$(dirname "$0")/lib.sh"
e2e_begin
start_rigctld --set-conf=static_data=1

config=$E2E_RUN/ConfigVorrim-Rozi.txt
write_config "$config" "rigctld:127.0.0.1:$RIG_PORT"
cp "$config" "$E2E_LOG/config.before"
start_meter
meter_window "$METER_PID"

read -r uncal_x uncal_y < <(needle_tip -85)
wait_for "$(slow 3)" pixel_is "$WIN" "$uncal_x" "$uncal_y" 32,32,32 ||
    fail "needle tip not at -85 dBm: ($uncal_x,$uncal_y) is $(pixel "$WIN" "$uncal_x" "$uncal_y")"

# The menu opens where the face is clicked and takes the keyboard.
read -r x y < <(window_xy "$WIN")
xdotool mousemove "$((x + 200))" "$((y + 110))" click 3
wait_for "$(slow 5)" eval 'xdotool search --onlyvisible --pid "$METER_PID" --class "" 2>/dev/null |
    grep -qvx "$WIN"' || fail "no menu opened"
import -window root "$E2E_LOG/menu.png"
xdotool key c
wait_for "$(slow 5)" eval 'CAL=$(find_window "$METER_PID" "^Calibrate\$"); [ -n "$CAL" ]' ||
    fail "C in the menu opened no Calibrate dialog"
import -window root "$E2E_LOG/calibrate.png"
xdotool windowfocus --sync "$CAL" key Return
wait_for "$(slow 5)" eval '[ -z "$(find_window "$METER_PID" "^Calibrate\$")" ]' ||
    fail "Enter did not close the dialog"

wait_for "$(slow 3)" pixel_is "$WIN" 168 25 32,32,32 ||
    fail "needle tip not at S9 after calibrating: (168,25) is $(pixel "$WIN" 168 25)"
pixel_is "$WIN" "$uncal_x" "$uncal_y" 32,32,32 && fail "the needle stays at -85 dBm"
# Saved at once, as the last line; the other lines as they were.
expected=$(cat "$E2E_LOG/config.before"; printf 'CalibrationDb=12.0;\r\n')
[ "$(cat "$config")" = "$expected" ] || fail "settings file not as expected: $(od -c "$config")"
[ -z "$(find_window "$METER_PID" '^Error$')" ] || fail "an error box opened"
echo "PASS"
