#!/usr/bin/env bash
# vorrim-rozi --record FILE against the simulator at -73 dBm: a row for every
# reading from the start, each at -73.0 dBm and S9, unix_ms never falling;
# about 125 in five seconds (a reading every two 20 ms ticks). Killed with
# SIGKILL, the file still parses: the header, whole rows, at most one row
# cut short at the end. A second meter recording into the same file appends
# to it (no second header, the cut row on a line of its own), and its close
# writes the rows it held.
source "$(dirname "$0")/lib.sh"
e2e_begin

start_sim cat --level -73
write_config "$E2E_RUN/ConfigVorrim-Rozi.txt" "$E2E_DIR/cat"
csv=$E2E_DIR/levels.csv
header=time_utc,unix_ms,receiver,level_dbm,smoothed_dbm,s_meter,tag

# The span of unix_ms over the rows written so far.
span_ms() {
    awk -F, 'NR == 2 { first = $2 } NR > 1 && NF == 7 { last = $2 } END { print last - first + 0 }' "$csv"
}

# Fails unless the lines from the FROM-th on are rows at -73 dBm with
# unix_ms never falling; the very last may be cut short (no line end).
check_rows() {
    local bad
    bad=$(awk -F, -v from="$1" 'NR >= from {
        if (NF != 7 || $3 != 1 || $4 != "-73.0" || $5 != "-73.0" || $6 != "S9" || $7 != "" ||
            $1 !~ /^20[0-9][0-9]-[01][0-9]-[0-3][0-9]T[0-2][0-9]:[0-5][0-9]:[0-6][0-9]\.[0-9][0-9][0-9]Z$/ ||
            $2 + 0 < last) { print NR ": " $0; exit }
        last = $2 + 0 }' "$2")
    [ -z "$bad" ] || fail "not a row at -73 dBm: line $bad"
}

start_meter_args --record "$csv"
meter_window "$METER_PID"
wait_for "$(slow 20)" eval '[ -s "$csv" ] && [ "$(span_ms)" -ge 5000 ]' ||
    fail "no five seconds of rows: $(wc -l <"$csv") lines"
kill -KILL "$METER_PID"
wait "$METER_PID" 2>/dev/null
cp "$csv" "$E2E_LOG/killed.csv"

[ "$(head -n 1 "$csv")" = "$header" ] || fail "first line: $(head -n 1 "$csv")"
# The last line may be cut short by the kill; every other one is a row.
if [ "$(tail -c 1 "$csv" | od -An -c | tr -d ' ')" = '\n' ]; then
    check_rows 2 "$csv"
else
    head -n -1 "$csv" >"$E2E_LOG/whole.csv"
    check_rows 2 "$E2E_LOG/whole.csv"
fi
first=$(sed -n 2p "$csv" | cut -d, -f 2)
five=$(awk -F, -v first="$first" 'NR > 1 && NF == 7 && $2 < first + 5000 { n++ } END { print n + 0 }' "$csv")
# Never more than a reading every two ticks of 20 ms (and the start's two
# replies read at once): no row is written twice.
[ "$five" -le 130 ] || fail "$five rows in the first five seconds"
[ "$five" -ge "$(awk -v f="$E2E_SLOWDOWN" 'BEGIN { printf "%d", 50 / f }')" ] ||
    fail "only $five rows in the first five seconds"
echo "rows in the first five seconds: $five"
lines_killed=$(wc -l <"$csv")

# Again into the same file, ended by the close button, against a simulator
# of its own: every reading it asked for is in the file at the end but those
# still on their way (the start asks twice before its first read, and the
# last request may be unread).
start_sim cat2 --level -73
write_config "$E2E_RUN/ConfigVorrim-Rozi.txt" "$E2E_DIR/cat2"
start_meter_args --record "$csv"
meter_window "$METER_PID"
wait_for "$(slow 10)" eval '[ "$(wc -l <"$csv")" -gt $((lines_killed + 10)) ]' ||
    fail "the second meter appended no rows"
# Closed while it holds rows not yet written.
wait_for "$(slow 10)" eval '[ $(($(requests cat2 ZZSM0) - $(wc -l <"$csv") + lines_killed)) -ge 8 ]' ||
    fail "the second meter holds no rows back"
click "$WIN" 309 178
wait_exit "$(slow 5)" "$METER_PID"
[ "$EXIT_STATUS" = 0 ] || fail "the second meter ended with status $EXIT_STATUS"
[ "$(grep -c -x -F "$header" "$csv")" = 1 ] || fail "the header is in the file more than once"
[ "$(tail -c 1 "$csv" | od -An -c | tr -d ' ')" = '\n' ] || fail "the close left a row cut short"
asked=$(requests cat2 ZZSM0)
appended=$(($(wc -l <"$csv") - lines_killed))
[ "$(tail -c 1 "$E2E_LOG/killed.csv" | od -An -c | tr -d ' ')" = '\n' ] || appended=$((appended - 1))
[ "$appended" -ge $((asked - 3)) ] && [ "$appended" -le "$asked" ] ||
    fail "the second meter wrote $appended rows for $asked requests"
cmp -s "$E2E_LOG/killed.csv" <(head -c "$(stat -c %s "$E2E_LOG/killed.csv")" "$csv") ||
    fail "the second meter changed what the first wrote"
# A row cut short by the kill stands on a line of its own; the rows after
# it parse.
if [ "$(tail -c 1 "$E2E_LOG/killed.csv" | od -An -c | tr -d ' ')" = '\n' ]; then
    check_rows 2 "$csv"
else
    check_rows $((lines_killed + 2)) "$csv"
fi
sanitizer_quiet || fail "sanitizer reports"
echo "PASS"
