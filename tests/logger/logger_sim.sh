#!/usr/bin/env bash
# vorrim-rozi-log against the console simulator, with no display: on a pty,
# on TCP and as gqrx's remote control, --seconds ends it with status 0 and
# the header and rows written; --receiver 2 asks for receiver 2's S-meter and
# --calibration is added; a second run appends to --out FILE without a second
# header; SIGTERM and SIGINT write the rows held before status 0.
source "$(dirname "$0")/lib.sh"
logger_begin

start_sim cat --level -73 --level2 -100

# A pty, to standard output.
"$VR_LOG" "$E2E_DIR/cat" --seconds 2 >"$E2E_DIR/pty.csv" 2>>"$E2E_LOG/logger.log"
status=$?
[ "$status" = 0 ] || fail "--seconds 2 on a pty ended with status $status"
check_rows "$E2E_DIR/pty.csv" 1 -73.0 S9
[ "$(requests cat ZZSM1)" = 0 ] || fail "receiver 1 asked for receiver 2's S-meter"
[ -s "$E2E_LOG/logger.log" ] && fail "the logger wrote to stderr: $(cat "$E2E_LOG/logger.log")"

# Receiver 2 with a calibration, twice into one file: -100 - 2.5 dBm is
# nearest to S4 (-103 dBm).
for run in 1 2; do
    "$VR_LOG" --receiver 2 "$E2E_DIR/cat" --calibration=-2.5 --out "$E2E_DIR/rx2.csv" \
        --seconds 1 2>>"$E2E_LOG/logger.log"
    status=$?
    [ "$status" = 0 ] || fail "run $run for receiver 2 ended with status $status"
    [ "$run" = 1 ] && first=$(rows "$E2E_DIR/rx2.csv")
done
check_rows "$E2E_DIR/rx2.csv" 2 -102.5 S4
[ "$(rows "$E2E_DIR/rx2.csv")" -gt "$first" ] || fail "the second run appended no rows"
[ "$(requests cat ZZSM1)" -gt 0 ] || fail "receiver 2 was not asked for"

# TCP.
start_sim_tcp tcp --level -91
"$VR_LOG" "$SIM_ADDR" --seconds 2 >"$E2E_DIR/tcp.csv" 2>>"$E2E_LOG/logger.log"
status=$?
[ "$status" = 0 ] || fail "--seconds 2 on $SIM_ADDR ended with status $status"
check_rows "$E2E_DIR/tcp.csv" 1 -91.0 S6

# gqrx's remote control: its level in dBFS plus the calibration.
start_sim_gqrx gqrx --level -120
"$VR_LOG" "$SIM_ADDR" --calibration 47 --seconds 2 >"$E2E_DIR/gqrx.csv" 2>>"$E2E_LOG/logger.log"
status=$?
[ "$status" = 0 ] || fail "--seconds 2 on $SIM_ADDR ended with status $status"
check_rows "$E2E_DIR/gqrx.csv" 1 -73.0 S9

# A signal: the rows held are written before the end. Every reply the
# logger asked for is in the file but those still on their way (the start
# asks twice before its first read, and the last request may be unread).
for signal in TERM INT; do
    start_sim "sig$signal" --level -73
    start_log "$E2E_DIR/sig$signal" --out "$E2E_DIR/sig$signal.csv"
    wait_for "$(slow 10)" eval '[ -s "$E2E_DIR/sig$signal.csv" ] && [ "$(rows "$E2E_DIR/sig$signal.csv")" -ge 20 ]' ||
        fail "no rows before SIG$signal"
    # Sent while the logger holds rows not yet written.
    wait_for "$(slow 10)" eval '[ $(($(requests "sig$signal" ZZSM0) - $(rows "$E2E_DIR/sig$signal.csv"))) -ge 8 ]' ||
        fail "the logger holds no rows back"
    kill -"$signal" "$LOG_PID"
    wait_exit "$(slow 5)" "$LOG_PID"
    [ "$EXIT_STATUS" = 0 ] || fail "SIG$signal: status $EXIT_STATUS"
    check_rows "$E2E_DIR/sig$signal.csv" 1 -73.0 S9
    asked=$(requests "sig$signal" ZZSM0)
    written=$(rows "$E2E_DIR/sig$signal.csv")
    [ "$written" -ge $((asked - 3)) ] && [ "$written" -le "$asked" ] ||
        fail "SIG$signal: $written rows for $asked requests"
done
echo "PASS"
