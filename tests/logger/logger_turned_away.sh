#!/usr/bin/env bash
# vorrim-rozi-log against a gqrx that does not allow this computer (it takes
# each connection and closes it at once): the reason on stderr once, then,
# turned away on three connections in a row, the end with status 1 and the
# reason again; no rows.
source "$(dirname "$0")/lib.sh"
logger_begin

python3 "$E2E_ROOT/tests/support/turn_away.py" >"$E2E_DIR/port" 2>"$E2E_LOG/gqrx.log" &
E2E_PIDS+=($!)
wait_for "$(slow 5)" test -s "$E2E_DIR/port" || fail "the refusing gqrx did not listen"
port=$(head -n 1 "$E2E_DIR/port")
name="gqrx:127.0.0.1:$port"

timeout "$(slow 30)" "$VR_LOG" "$name" --seconds 20 >"$E2E_DIR/out.csv" 2>"$E2E_LOG/logger.log"
status=$?
[ "$status" = 1 ] || fail "status $status"
why="gqrx closed the connection without an answer: add this computer to the allowed hosts in gqrx, Tools > Remote control settings."
told=$(grep -c -x -F "vorrim-rozi-log: $why" "$E2E_LOG/logger.log")
[ "$told" = 1 ] || fail "the reason told $told times"
grep -q -x -F "vorrim-rozi-log: Polling of $name stopped / $why" "$E2E_LOG/logger.log" ||
    fail "no line for the end"
attempts=$(grep -c "turned away" "$E2E_LOG/gqrx.log")
[ "$attempts" = 3 ] || fail "$attempts connections"
[ ! -s "$E2E_DIR/out.csv" ] || [ "$(rows "$E2E_DIR/out.csv")" = 0 ] || fail "rows written"
echo "PASS: told once, status 1 after $attempts connections"
