#!/usr/bin/env bash
# SIGTERM (a logout), SIGINT (Ctrl+C) and SIGHUP (a closed terminal) end the
# program as its close button does, also while it polls: the settings file
# holds the place the window was dragged to, every other byte as it was, the
# backup holds the file as it was, the status is 0, and the receiver slot and
# the port are free for the next copy (it polls as receiver 1 on the same
# port). A signal ignored at start (nohup) stays ignored. A signal while the
# start's box for a recording that cannot begin waits closes as well.
source "$(dirname "$0")/lib.sh"
e2e_begin

start_sim cat
config=$E2E_RUN/ConfigVorrim-Rozi.txt

# start_meter with SIGINT and SIGHUP as a terminal's foreground job has them:
# an asynchronous command of a script starts with SIGINT ignored. Further
# env options go before the program (--ignore-signal=HUP, as nohup).
start_meter_signals() {
    E2E_METERS=$((E2E_METERS + 1))
    (cd "$E2E_RUN" && exec env --default-signal=INT,HUP "$@" "$VR_PROGRAM") \
        >"$E2E_LOG/meter$E2E_METERS.log" 2>&1 &
    METER_PID=$!
    E2E_PIDS+=("$METER_PID")
}

# Polls as receiver 1: asks ZZSM0; more than a few times from now on.
wait_polling() {
    local from
    from=$(requests cat 'ZZSM0;')
    wait_for "$(slow 3)" eval '[ "$(requests cat "ZZSM0;")" -gt $((from + 2)) ]' ||
        fail "$1: the meter does not poll as receiver 1"
}

left=20 top=20
for signal in TERM INT HUP; do
    write_config "$config" "$E2E_DIR/cat" SmeterLeft=$left SmeterTop=$top
    cp "$config" "$E2E_LOG/config.before"
    rm -f "$E2E_RUN/ConfigVorrim-Rozi.bak"
    start_meter_signals
    meter_window "$METER_PID"
    wait_polling "SIG$signal"

    # Grabbed on the dial and moved by (57, 33).
    drag "$WIN" 200 100 57 33
    left=$((left + 57)) top=$((top + 33))
    wait_for "$(slow 2)" eval '[ "$(window_xy "$WIN")" = "$left $top" ]' ||
        fail "SIG$signal: window at $(window_xy "$WIN") after the drag, not at $left $top"

    kill -s "$signal" "$METER_PID"
    wait_exit "$(slow 5)" "$METER_PID"
    [ "$EXIT_STATUS" = 0 ] || fail "SIG$signal: the program ended with status $EXIT_STATUS"
    write_config "$E2E_LOG/config.expected" "$E2E_DIR/cat" SmeterLeft=$left SmeterTop=$top
    cmp -s "$config" "$E2E_LOG/config.expected" ||
        fail "SIG$signal: settings file after the drag: $(od -c "$config")"
    cmp -s "$E2E_RUN/ConfigVorrim-Rozi.bak" "$E2E_LOG/config.before" ||
        fail "SIG$signal: the backup is not the old file"
done

# SIGHUP ignored at start, as under nohup: the program goes on polling; a
# SIGTERM then ends it as before.
start_meter_signals --ignore-signal=HUP
meter_window "$METER_PID"
wait_polling "ignored SIGHUP"
kill -s HUP "$METER_PID"
wait_polling "ignored SIGHUP"
running "$METER_PID" || fail "an ignored SIGHUP ended the program"
kill -s TERM "$METER_PID"
wait_exit "$(slow 5)" "$METER_PID"
[ "$EXIT_STATUS" = 0 ] || fail "SIGTERM after an ignored SIGHUP: status $EXIT_STATUS"
# --record into a folder that is not there: the start's error box waits for
# a click when SIGTERM comes. The close saves (the backup is the old file)
# and ends with status 0, not by the signal.
write_config "$config" "$E2E_DIR/cat"
cp "$config" "$E2E_LOG/config.before"
rm -f "$E2E_RUN/ConfigVorrim-Rozi.bak"
E2E_METERS=$((E2E_METERS + 1))
(cd "$E2E_RUN" && exec env --default-signal=INT,HUP "$VR_PROGRAM" --record "$E2E_DIR/none/levels.csv") \
    >"$E2E_LOG/meter$E2E_METERS.log" 2>&1 &
METER_PID=$!
E2E_PIDS+=("$METER_PID")
wait_for "$(slow 10)" eval '[ -n "$(find_window "$METER_PID" Error)" ]' ||
    fail "no error box for the recording"
kill -s TERM "$METER_PID"
wait_exit "$(slow 5)" "$METER_PID"
[ "$EXIT_STATUS" = 0 ] || fail "SIGTERM at the recording's box: status $EXIT_STATUS"
cmp -s "$E2E_RUN/ConfigVorrim-Rozi.bak" "$E2E_LOG/config.before" ||
    fail "SIGTERM at the recording's box: no save"
sanitizer_quiet || fail "sanitizer report"
echo "PASS"
