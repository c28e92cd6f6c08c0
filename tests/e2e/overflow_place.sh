#!/usr/bin/env bash
# A saved place at the far end of the int32 range: both copies open wholly on
# the screen (the place is brought inside the screen without wrapping round),
# receiver 2's 32 pixels left of and above receiver 1's in the screen's
# corner, not under it, without a sanitizer report. Neither window is moved,
# so both closes keep the saved place as the file holds it.
source "$(dirname "$0")/lib.sh"
e2e_begin

start_sim cat1 --level -73
start_sim cat2 --level2 -73
config=$E2E_RUN/ConfigVorrim-Rozi.txt
far=2147483647

write_config "$config" "$E2E_DIR/cat1" SmeterTop=$far SmeterLeft=$far
start_meter
first=$METER_PID
meter_window "$first"
win1=$WIN
write_config "$config" "$E2E_DIR/cat2" SmeterTop=$far SmeterLeft=$far
start_meter
second=$METER_PID
meter_window "$second"
win2=$WIN

on_screen "$win1" || fail "receiver 1's window not wholly on the screen: $(xdotool getwindowgeometry "$win1")"
on_screen "$win2" || fail "receiver 2's window not wholly on the screen: $(xdotool getwindowgeometry "$win2")"
read -r x1 y1 < <(window_xy "$win1")
[ "$(window_xy "$win2")" = "$((x1 - 32)) $((y1 - 32))" ] ||
    fail "receiver 2's window at $(window_xy "$win2"), receiver 1's at $x1 $y1"
# Both polling: the windows are live, not merely mapped.
wait_for "$(slow 2)" eval '[ "$(requests cat1 ZZSM0)" -gt 0 ] && [ "$(requests cat2 ZZSM1)" -gt 0 ]' ||
    fail "the copies do not poll"

# Receiver 2's window, opened last, is on top and closes first.
click "$win2" 309 178
wait_exit "$(slow 5)" "$second"
[ "$EXIT_STATUS" = 0 ] || fail "receiver 2's copy ended with status $EXIT_STATUS"
click "$win1" 309 178
wait_exit "$(slow 5)" "$first"
[ "$EXIT_STATUS" = 0 ] || fail "receiver 1's copy ended with status $EXIT_STATUS"
sanitizer_quiet || fail "sanitizer report"

[ "$(setting "$config" SmeterTop)" = $far ] && [ "$(setting "$config" SmeterLeft)" = $far ] ||
    fail "the saved place changed: $(grep Smeter "$config")"
echo "PASS"
