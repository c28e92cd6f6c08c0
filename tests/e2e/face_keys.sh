#!/usr/bin/env bash
# The face menu's letters on the real window under X, with the menu closed: a
# click on the face, then P switches peak hold on (saved at once as
# PeakHold=1), P again off; C opens the Calibrate dialog, which Esc closes.
# Only one dialog opens for one key.
source "$(dirname "$0")/lib.sh"
e2e_begin
start_sim cat --level -73

config=$E2E_RUN/ConfigVorrim-Rozi.txt
write_config "$config" "$E2E_DIR/cat"
start_meter
meter_window "$METER_PID"
# Without a window manager a click does not give the keyboard: focus it.
click "$WIN" 200 110
xdotool windowfocus --sync "$WIN"

xdotool key p
wait_for "$(slow 5)" eval '[ "$(setting "$config" PeakHold)" = 1 ]' ||
    fail "P did not switch peak hold on: $(od -c "$config")"
xdotool key p
wait_for "$(slow 5)" eval '[ "$(setting "$config" PeakHold)" = 0 ]' ||
    fail "P again did not switch peak hold off: $(od -c "$config")"

xdotool key c
wait_for "$(slow 5)" eval 'CAL=$(find_window "$METER_PID" "^Calibrate\$"); [ -n "$CAL" ]' ||
    fail "C on the face opened no Calibrate dialog"
[ "$(xdotool search --all --onlyvisible --pid "$METER_PID" --name '^Calibrate$' | wc -l)" = 1 ] ||
    fail "C opened more than one dialog"
xdotool windowfocus --sync "$CAL" key Escape
wait_for "$(slow 5)" eval '[ -z "$(find_window "$METER_PID" "^Calibrate\$")" ]' ||
    fail "Esc did not close the dialog"
[ -z "$(find_window "$METER_PID" '^Error$')" ] || fail "an error box opened"
sanitizer_quiet || fail "sanitizer report"
echo "PASS"
