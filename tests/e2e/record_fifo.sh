#!/usr/bin/env bash
# vorrim-rozi --record FIFO whose reader never reads (a pipe of 4 KiB, full
# after a few seconds of rows): the meter never waits on it. The recording
# stops with one error box, as for a full disk, while the meter goes on
# polling; after the box the window still answers a click on its close
# button.
source "$(dirname "$0")/lib.sh"
e2e_begin

start_sim cat --level -73
write_config "$E2E_RUN/ConfigVorrim-Rozi.txt" "$E2E_DIR/cat"
fifo=$E2E_DIR/rows.fifo
mkfifo "$fifo"
# Opened without waiting for a writer, the pipe made small, then nothing read.
python3 -c 'import fcntl, os, sys, time
fd = os.open(sys.argv[1], os.O_RDONLY | os.O_NONBLOCK)
fcntl.fcntl(fd, 1031, 4096)  # F_SETPIPE_SZ
open(sys.argv[2], "w").close()
time.sleep(600)' "$fifo" "$E2E_DIR/reader.ready" &
E2E_PIDS+=("$!")
wait_for "$(slow 5)" test -e "$E2E_DIR/reader.ready" || fail "the FIFO's reader did not start"

start_meter_args --record "$fifo"
meter_window "$METER_PID"
wait_for "$(slow 30)" eval 'BOX=$(find_window "$METER_PID" "^Error\$"); [ -n "$BOX" ]' ||
    fail "no error box for a FIFO that takes nothing"
grep -q -F "vorrim-rozi: Recording stopped: $fifo cannot be written. / It has taken no rows for 2 seconds" \
    "$E2E_LOG/meter1.log" || fail "the error box does not say why"
# The meter polls on under the box.
asked=$(requests cat ZZSM0)
wait_for "$(slow 5)" eval '[ "$(requests cat ZZSM0)" -gt $((asked + 10)) ]' ||
    fail "polling stopped with the recording"
xdotool windowfocus --sync "$BOX" key Return
wait_for "$(slow 5)" eval '[ -z "$(find_window "$METER_PID" "^Error\$")" ]' ||
    fail "the error box did not close"
[ "$(grep -c "Recording stopped" "$E2E_LOG/meter1.log")" = 1 ] || fail "more than one failure told"
click "$WIN" 309 178
wait_exit "$(slow 5)" "$METER_PID"
[ "$EXIT_STATUS" = 0 ] || fail "the meter ended with status $EXIT_STATUS"
sanitizer_quiet || fail "sanitizer reports"
echo "PASS"
