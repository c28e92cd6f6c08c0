#!/usr/bin/env bash
# The meter polling a gqrx that does not allow this computer (it takes each
# connection and closes it at once): the needle rests, the reason goes to
# stderr once (and is the needle's tooltip); turned away on three connections
# in a row, polling stops with one error box that says why.
source "$(dirname "$0")/lib.sh"
e2e_begin

python3 "$E2E_ROOT/tests/support/turn_away.py" >"$E2E_DIR/port" 2>"$E2E_LOG/gqrx.log" &
E2E_PIDS+=($!)
wait_for "$(slow 5)" test -s "$E2E_DIR/port" || fail "the refusing gqrx did not listen"
name="gqrx:127.0.0.1:$(head -n 1 "$E2E_DIR/port")"

write_config "$E2E_RUN/ConfigVorrim-Rozi.txt" "$name"
start_meter
meter_window "$METER_PID"
wait_for "$(slow 15)" eval '[ -n "$(find_window "$METER_PID" "^Error\$")" ]' ||
    fail "no error box for the host turned away"
why="gqrx closed the connection without an answer: add this computer to the allowed hosts in gqrx, Tools > Remote control settings."
log=$E2E_LOG/meter$E2E_METERS.log
told=$(grep -c -x -F "vorrim-rozi: $why" "$log")
[ "$told" = 1 ] || fail "the reason told $told times"
grep -q -x -F "vorrim-rozi: Polling of $name stopped / $why" "$log" || fail "the box says something else"
attempts=$(grep -c "turned away" "$E2E_LOG/gqrx.log")
[ "$attempts" = 3 ] || fail "$attempts connections"

box=$(find_window "$METER_PID" '^Error$')
xdotool windowfocus --sync "$box" key Return
wait_for "$(slow 5)" eval '[ -z "$(find_window "$METER_PID" "^Error\$")" ]' || fail "the box stays"
running "$METER_PID" || fail "the meter ended after the box"
shows "$WIN" 61 167 "$E2E_RESOURCES/button_synch_up.png" || fail "start button not shown after the stop"
pixel_is "$WIN" 66 78 32,32,32 || fail "needle not at rest"
sleep "$(slow 2)"
[ "$(grep -c "turned away" "$E2E_LOG/gqrx.log")" = 3 ] || fail "connections after the stop"
echo "PASS: told once, stopped after $attempts connections"
