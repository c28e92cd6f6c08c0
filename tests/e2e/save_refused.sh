#!/usr/bin/env bash
# A close that cannot save (a read-only settings file) says why: "File
# ConfigVorrim-Rozi.txt not saved." and the reason on a second line. At the
# close button the box waits for OK; at a logout (SIGTERM) nobody is there to
# click, so the text goes to stderr only and the program ends at once. The
# file stays as it was, and no backup is made.
source "$(dirname "$0")/lib.sh"
e2e_begin

config=$E2E_RUN/ConfigVorrim-Rozi.txt
write_config "$config" "$E2E_DIR/no-port" AutoSynch=0
chmod 0444 "$config"
cp "$config" "$E2E_LOG/config.before"
line="vorrim-rozi: File ConfigVorrim-Rozi.txt not saved. / It is read-only."

# The close button: the box shows, with the reason, until OK.
start_meter
meter_window "$METER_PID"
click "$WIN" 309 178
wait_for "$(slow 5)" eval '[ -n "$(find_window "$METER_PID" "^Error\$")" ]' ||
    fail "close button: no error box"
grep -qxF "$line" "$E2E_LOG/meter1.log" || fail "close button: no reason on stderr"
BOX=$(find_window "$METER_PID" '^Error$')
import -window "$BOX" "$E2E_LOG/not-saved.png"
xdotool windowfocus --sync "$BOX" key Return
wait_exit "$(slow 5)" "$METER_PID"

# SIGTERM: no box, the line on stderr, the end.
start_meter
meter_window "$METER_PID"
kill -s TERM "$METER_PID"
wait_exit "$(slow 5)" "$METER_PID"
grep -qxF "$line" "$E2E_LOG/meter2.log" || fail "SIGTERM: no reason on stderr"

cmp -s "$config" "$E2E_LOG/config.before" || fail "the read-only file changed: $(od -c "$config")"
[ ! -e "$E2E_RUN/ConfigVorrim-Rozi.bak" ] || fail "a refused save made a backup"
[ "$(find "$E2E_RUN" -mindepth 1 | wc -l)" = 1 ] || fail "files left: $(ls -A "$E2E_RUN")"
sanitizer_quiet || fail "sanitizer report"
echo "PASS"
