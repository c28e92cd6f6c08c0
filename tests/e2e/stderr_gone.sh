#!/usr/bin/env bash
# Standard error a pipe whose reader has gone (the program piped into a pager
# that was quit): the line every error box writes there is lost, but the box
# shows, the program goes on, and its close saves the settings with status 0.
source "$(dirname "$0")/lib.sh"
e2e_begin

config=$E2E_RUN/ConfigVorrim-Rozi.txt
write_config "$config" "$E2E_DIR/missing"
cp "$config" "$E2E_LOG/config.before"

# A pipe whose read end is closed once its reader has ended; SIGPIPE as a
# shell started from a terminal leaves it.
exec 3> >(exit 0)
wait $! || true
E2E_METERS=$((E2E_METERS + 1))
(cd "$E2E_RUN" && exec env --default-signal=PIPE "$VR_PROGRAM") \
    >"$E2E_LOG/meter$E2E_METERS.log" 2>&3 3>&- &
METER_PID=$!
E2E_PIDS+=("$METER_PID")
exec 3>&-

meter_window "$METER_PID"
wait_for "$(slow 5)" eval '[ -n "$(find_window "$METER_PID" "^Error\$")" ] || ! running "$METER_PID"'
running "$METER_PID" || { wait_exit 1 "$METER_PID"; fail "the meter ended with status $EXIT_STATUS at its error box"; }
box=$(find_window "$METER_PID" '^Error$')
[ -n "$box" ] || fail "no error box for the missing port"
xdotool windowfocus --sync "$box" key Return
wait_for "$(slow 5)" eval '[ -z "$(find_window "$METER_PID" "^Error\$")" ]' || fail "the box stays"
running "$METER_PID" || fail "the meter ended after the box"

# The close button; the save leaves the old file as the backup.
click "$WIN" 309 178
wait_exit "$(slow 5)" "$METER_PID"
[ "$EXIT_STATUS" = 0 ] || fail "the close ended with status $EXIT_STATUS"
cmp -s "$E2E_RUN/ConfigVorrim-Rozi.bak" "$E2E_LOG/config.before" || fail "no save at the close"
echo "PASS"
