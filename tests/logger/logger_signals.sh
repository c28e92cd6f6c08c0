#!/usr/bin/env bash
# vorrim-rozi-log's signals beyond the plain end (logger_sim has that): an
# output that takes nothing (a pipe whose reader has stopped reading) does
# not hold up SIGTERM, SIGINT or SIGHUP: the logger ends, with status 1 and a
# line saying the rows not yet written are lost. With --out, SIGHUP opens the
# file again under its name, as log rotation wants, and the logging goes on.
source "$(dirname "$0")/lib.sh"
logger_begin

# A reader of the FIFO that never reads, with the pipe shrunk to one page so
# that it fills within a second.
stalled_reader() {
    python3 -c '
import fcntl, os, signal, sys, time
fd = os.open(sys.argv[1], os.O_RDONLY)
fcntl.fcntl(fd, 1031, 4096)  # F_SETPIPE_SZ
while True:
    time.sleep(1)
' "$1" &
    E2E_PIDS+=("$!")
}

# The logger (PID, polling the simulator NAME) waits in a write to the pipe:
# the kernel says so, or, where it does not name what a process waits in,
# the logger has asked the console nothing for a second.
blocked_in_write() {
    local pid=$1 name=$2 wchan before
    wchan=$(cat "/proc/$pid/wchan" 2>/dev/null)
    case $wchan in
    *pipe_write*) return 0 ;;
    "" | 0) ;;
    *) return 1 ;;
    esac
    before=$(requests "$name" ZZSM0)
    sleep 1
    [ "$(requests "$name" ZZSM0)" = "$before" ]
}

for signal in TERM INT HUP; do
    start_sim "stall$signal" --level -73
    mkfifo "$E2E_DIR/fifo$signal"
    stalled_reader "$E2E_DIR/fifo$signal"
    env --default-signal=INT "$VR_LOG" "$E2E_DIR/stall$signal" --interval 5 \
        >"$E2E_DIR/fifo$signal" 2>"$E2E_DIR/stall$signal.err" &
    pid=$!
    E2E_PIDS+=("$pid")
    wait_for "$(slow 10)" eval '[ "$(requests "stall$signal" ZZSM0)" -gt 10 ]' ||
        fail "SIG$signal: the logger does not poll"
    wait_for "$(slow 20)" blocked_in_write "$pid" "stall$signal" ||
        fail "SIG$signal: the output never filled up"
    kill -s "$signal" "$pid"
    wait_exit "$(slow 5)" "$pid"
    [ "$EXIT_STATUS" = 1 ] || fail "SIG$signal with the output stalled: status $EXIT_STATUS"
    grep -q -x 'vorrim-rozi-log: the output took nothing for half a second after the signal; the rows not yet written are lost' \
        "$E2E_DIR/stall$signal.err" || fail "SIG$signal: stderr $(cat "$E2E_DIR/stall$signal.err")"
done

# SIGHUP with --out: the file renamed away (as log rotation does), then the
# signal; a new file of that name goes on with the header and rows, the old
# one ends, and the logger runs on until SIGTERM.
start_sim rotate --level -73
csv=$E2E_DIR/levels.csv
env --default-signal=INT "$VR_LOG" "$E2E_DIR/rotate" --out "$csv" 2>>"$E2E_LOG/logger.log" &
pid=$!
E2E_PIDS+=("$pid")
wait_for "$(slow 10)" eval '[ -s "$csv" ] && [ "$(rows "$csv")" -ge 5 ]' || fail "no rows in $csv"
mv "$csv" "$csv.1"
kill -s HUP "$pid"
wait_for "$(slow 10)" eval '[ -s "$csv" ] && [ "$(rows "$csv")" -ge 5 ]' ||
    fail "after SIGHUP no new $csv with rows"
running "$pid" || fail "SIGHUP with --out ended the logger"
old_rows=$(rows "$csv.1")
wait_for "$(slow 10)" eval '[ "$(rows "$csv")" -ge 30 ]' || fail "$csv does not grow"
[ "$(rows "$csv.1")" = "$old_rows" ] || fail "the rotated file still grows"
kill -s TERM "$pid"
wait_exit "$(slow 5)" "$pid"
[ "$EXIT_STATUS" = 0 ] || fail "SIGTERM after the reopen: status $EXIT_STATUS"
check_rows "$csv.1" 1 -73.0 S9
check_rows "$csv" 1 -73.0 S9
[ -s "$E2E_LOG/logger.log" ] && fail "the logger wrote to stderr: $(cat "$E2E_LOG/logger.log")"
echo "PASS"
