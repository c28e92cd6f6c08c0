#!/usr/bin/env bash
# An antenna comparison with the history window, opened by --history: the
# simulator at S7 (-85 dBm) with the readings marked A (key A), then started
# again at S9 (-73 dBm) with them marked B (key B). The picture saved with
# Ctrl+S through the file dialog carries the statistics: the means are the
# two levels and their difference is 12.0 dB.
source "$(dirname "$0")/lib.sh"
e2e_begin

start_sim_tcp a --level -85
port=$SIM_TCP_PORT
write_config "$E2E_RUN/ConfigVorrim-Rozi.txt" "$SIM_ADDR"
E2E_METERS=1
(cd "$E2E_RUN" && exec "$VR_PROGRAM" --history) >"$E2E_LOG/meter1.log" 2>&1 &
METER_PID=$!
E2E_PIDS+=("$METER_PID")
meter_window "$METER_PID"
wait_for "$(slow 10)" eval 'HIST=$(find_window "$METER_PID" "^Vorrim-Rozi history\$"); [ -n "$HIST" ]' ||
    fail "--history opened no history window"
# Below the always-on-top meter, whole on the screen.
xdotool windowmove --sync "$HIST" 0 230

# Keys go to the window that has the focus.
press() {
    xdotool windowfocus --sync "$HIST" key "$1" || fail "key $1 not sent"
}

wait_for "$(slow 5)" eval '[ "$(requests a ZZSM0)" -ge 5 ]' || fail "the meter does not poll"
press a
before=$(requests a ZZSM0)
wait_for "$(slow 10)" eval '[ $(( $(requests a ZZSM0) - before )) -ge 40 ]' ||
    fail "too few readings marked A"

# The console goes away; the mark changes while no readings come.
kill -KILL "$SIM_PID"
wait "$SIM_PID"
wait_for "$(slow 3)" pixel_is "$WIN" 66 78 32,32,32 || fail "needle not at rest with the console gone"
press b
start_sim_tcp b --level -73 --tcp "$port"
wait_for "$(slow 10)" eval '[ "$(requests b ZZSM0)" -ge 40 ]' || fail "too few readings marked B"
press c

import -window root "$E2E_LOG/history.png"
picture=$E2E_DIR/comparison.png
press ctrl+s
wait_for "$(slow 10)" eval 'DLG=$(find_window "$METER_PID" "^Save picture\$"); [ -n "$DLG" ]' ||
    fail "Ctrl+S opened no file dialog"
xdotool windowfocus --sync "$DLG" key ctrl+a type "$picture"
xdotool key Return
wait_for "$(slow 10)" test -s "$picture" || fail "no picture saved"
[ -z "$(find_window "$METER_PID" '^Error$')" ] || fail "an error box opened"

# The statistics as the picture's text.
stats=$(identify -format '%[Description]' "$picture") || fail "the picture does not read"
echo "$stats"
grep -qx 'A: [0-9]* readings, mean -85.0 dBm, spread 0.0 dB' <<<"$stats" || fail "A is not -85 dBm"
grep -qx 'B: [0-9]* readings, mean -73.0 dBm, spread 0.0 dB' <<<"$stats" || fail "B is not -73 dBm"
grep -qx 'B - A: +12.0 dB' <<<"$stats" || fail "the difference is not 12 dB"
readingsA=$(sed -n 's/^A: \([0-9]*\) readings.*/\1/p' <<<"$stats")
[ "$readingsA" -ge 40 ] || fail "only $readingsA readings marked A"
echo "PASS"
