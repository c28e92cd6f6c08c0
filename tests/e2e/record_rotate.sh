#!/usr/bin/env bash
# vorrim-rozi --record FILE whose file is renamed away (as logrotate does)
# and later deleted: each time the recording goes on within a second in a
# new file of that name, which starts with the header; the renamed file
# keeps the rows before, and no error box opens.
source "$(dirname "$0")/lib.sh"
e2e_begin

start_sim cat --level -73
write_config "$E2E_RUN/ConfigVorrim-Rozi.txt" "$E2E_DIR/cat"
csv=$E2E_DIR/levels.csv
header=time_utc,unix_ms,receiver,level_dbm,smoothed_dbm,s_meter,tag

rows_in() {
    if [ -e "$1" ]; then grep -c ',-73.0,-73.0,S9,$' "$1" || true; else echo 0; fi
}

start_meter_args --record "$csv"
meter_window "$METER_PID"
wait_for "$(slow 10)" eval '[ "$(rows_in "$csv")" -ge 10 ]' || fail "no rows recorded"

mv "$csv" "$csv.1"
wait_for "$(slow 5)" test -e "$csv" || fail "no new file after the rename"
wait_for "$(slow 5)" eval '[ "$(rows_in "$csv")" -ge 10 ]' || fail "no rows in the new file"
[ "$(head -n 1 "$csv")" = "$header" ] || fail "the new file starts with: $(head -n 1 "$csv")"
before=$(rows_in "$csv.1")
sleep 1
[ "$(rows_in "$csv.1")" = "$before" ] || fail "rows still go to the renamed file"

rm "$csv"
wait_for "$(slow 5)" test -e "$csv" || fail "no new file after the deletion"
wait_for "$(slow 5)" eval '[ "$(rows_in "$csv")" -ge 10 ]' || fail "no rows after the deletion"
[ "$(head -n 1 "$csv")" = "$header" ] || fail "the file made again starts with: $(head -n 1 "$csv")"
[ -z "$(find_window "$METER_PID" '^Error$')" ] || fail "an error box opened"

click "$WIN" 309 178
wait_exit "$(slow 5)" "$METER_PID"
[ "$EXIT_STATUS" = 0 ] || fail "the meter ended with status $EXIT_STATUS"
sanitizer_quiet || fail "sanitizer reports"
echo "PASS"
