#!/usr/bin/env bash
# A drag with the left button moves the window while the needle is live; the
# close button then writes the new place into the settings file, every other
# byte as it was, and the backup keeps the old file.
source "$(dirname "$0")/lib.sh"
e2e_begin

start_sim cat
config=$E2E_RUN/ConfigVorrim-Rozi.txt
write_config "$config" "$E2E_DIR/cat"
cp "$config" "$E2E_LOG/config.before"
write_config "$E2E_LOG/config.expected" "$E2E_DIR/cat" SmeterLeft=77 SmeterTop=53

start_meter
meter_window "$METER_PID"
wait_for "$(slow 2)" eval '[ "$(requests cat ZZSM0)" -gt 2 ]' || fail "the meter does not poll"

# Grabbed on the dial and moved by (57, 33): the window follows the pointer.
drag "$WIN" 200 100 57 33
wait_for "$(slow 2)" eval '[ "$(window_xy "$WIN")" = "77 53" ]' ||
    fail "window at $(window_xy "$WIN") after the drag, not at 77 53"

click "$WIN" 309 178
wait_exit "$(slow 5)" "$METER_PID"
[ "$EXIT_STATUS" = 0 ] || fail "the program ended with status $EXIT_STATUS"
cmp -s "$config" "$E2E_LOG/config.expected" ||
    fail "settings file after the drag: $(od -c "$config")"
cmp -s "$E2E_RUN/ConfigVorrim-Rozi.bak" "$E2E_LOG/config.before" || fail "backup is not the old file"
echo "PASS"
