#!/usr/bin/env bash
# Two clicks on the close button, the second while the first one's save is
# still under way, save once: the backup keeps the file as it was before the
# close, not the settings just written.
#
# The save waits for the settings folder's lock, which the test holds; both
# clicks reach the program while it is stopped, so the second is waiting in
# its queue whatever the machine's speed.
source "$(dirname "$0")/lib.sh"
e2e_begin

start_sim cat
config=$E2E_RUN/ConfigVorrim-Rozi.txt
write_config "$config" "$E2E_DIR/cat"
cp "$config" "$E2E_LOG/config.before"
write_config "$E2E_LOG/config.expected" "$E2E_DIR/cat" SmeterLeft=77 SmeterTop=53

start_meter
meter_window "$METER_PID"
# Moved, so that the close writes something new.
drag "$WIN" 200 100 57 33
wait_for "$(slow 2)" eval '[ "$(window_xy "$WIN")" = "77 53" ]' ||
    fail "window at $(window_xy "$WIN") after the drag, not at 77 53"

exec {lock}<"$E2E_RUN"
flock --exclusive "$lock" || fail "cannot lock the settings folder"
kill -STOP "$METER_PID"
click "$WIN" 309 178
click "$WIN" 309 178
kill -CONT "$METER_PID"
# The program now waits for the lock in its first save (it would go on
# without it after about two seconds).
sleep 0.5
exec {lock}<&-

wait_exit "$(slow 5)" "$METER_PID"
[ "$EXIT_STATUS" = 0 ] || fail "the program ended with status $EXIT_STATUS"
cmp -s "$config" "$E2E_LOG/config.expected" || fail "settings file after the close: $(od -c "$config")"
cmp -s "$E2E_RUN/ConfigVorrim-Rozi.bak" "$E2E_LOG/config.before" ||
    fail "the backup is not the file before the close: $(od -c "$E2E_RUN/ConfigVorrim-Rozi.bak")"
echo "PASS"
