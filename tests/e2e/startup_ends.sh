#!/usr/bin/env bash
# The program ends by itself at start-up when its settings file is missing
# (after one error box) or shorter than 8 lines (with no box), in both cases
# with status 1, one line on stderr that says why, and nothing written. An
# error box is modal: while one is open the program cannot end, so "it ended
# by itself" also says that no further box came. The box's text is its stderr
# line.
source "$(dirname "$0")/lib.sh"
e2e_begin
start_sim cat --level -73

# No settings file: one box titled "Error", no meter window; OK ends it all.
start_meter
wait_for "$(slow 10)" eval '[ -n "$(find_window "$METER_PID" "^Error\$")" ]' ||
    fail "no error box for the missing settings file"
boxes=$(xdotool search --all --onlyvisible --pid "$METER_PID" --name '^Error$' | wc -l)
[ "$boxes" = 1 ] || fail "$boxes error boxes at once"
[ -z "$(find_window "$METER_PID")" ] || fail "the meter window shows behind the error box"
box=$(find_window "$METER_PID" '^Error$')
xdotool windowfocus --sync "$box" key Return
wait_exit "$(slow 5)" "$METER_PID"
[ "$EXIT_STATUS" = 1 ] || fail "ended with status $EXIT_STATUS after the error box"
[ -z "$(ls -A "$E2E_RUN")" ] || fail "files made without a settings file: $(ls -A "$E2E_RUN")"
[ "$(requests cat)" = 0 ] || fail "requests sent without a settings file"
# The example's installed path, as --help gives it.
example=$(timeout 10 env -u DISPLAY -u QT_QPA_PLATFORM "$VR_PROGRAM" --help | sed -n 's/^ *\(\/.*ConfigVorrim-Rozi\.example\.txt\)$/\1/p')
[ -n "$example" ] || fail "--help names no example"
expected="vorrim-rozi: File ConfigVorrim-Rozi.txt not found. / Put the file in the folder \
$(cd "$E2E_RUN" && pwd -P) / An example settings file is installed as $example"
[ "$(grep -c -x -F "$expected" "$E2E_LOG/meter1.log")" = 1 ] ||
    fail "stderr lacks the line '$expected': $(cat "$E2E_LOG/meter1.log")"

# Seven, three and no lines, AutoSynch=1 and the simulator's port first: no
# window, no box, no poll, no write; status 1 and the reason on stderr.
config=$E2E_RUN/ConfigVorrim-Rozi.txt
write_config "$E2E_LOG/config.full" "$E2E_DIR/cat"
folder=$(cd "$E2E_RUN" && pwd -P)
declare -A reason=(
    [7]="has 7 lines; a settings file has at least 8."
    [3]="has 3 lines; a settings file has at least 8."
    [0]="is empty; a settings file has at least 8 lines."
)
for lines in 7 3 0; do
    grep -v -e '^AvgType=' "$E2E_LOG/config.full" | head -n "$lines" >"$config"
    [ "$(wc -l <"$config")" = "$lines" ] || fail "the short file has $(wc -l <"$config") lines"
    before=$(file_state "$config")
    start_meter
    wait_exit "$(slow 5)" "$METER_PID"
    [ "$EXIT_STATUS" = 1 ] || fail "ended with status $EXIT_STATUS on a $lines-line file"
    expected="vorrim-rozi: File ConfigVorrim-Rozi.txt in the folder $folder ${reason[$lines]}"
    [ "$(grep -c -x -F "$expected" "$E2E_LOG/meter$E2E_METERS.log")" = 1 ] ||
        fail "$lines lines: stderr lacks the line '$expected': $(cat "$E2E_LOG/meter$E2E_METERS.log")"
    [ "$(file_state "$config")" = "$before" ] || fail "the $lines-line file was touched"
    [ "$(ls -A "$E2E_RUN")" = ConfigVorrim-Rozi.txt ] || fail "files made: $(ls -A "$E2E_RUN")"
    [ "$(requests cat)" = 0 ] || fail "requests sent with a $lines-line file"
done
echo "PASS"
