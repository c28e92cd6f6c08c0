#!/usr/bin/env bash
# gqrx before 2.17 serves one program at a time (the simulator with
# --one-client): another program that connects while the logger polls, and
# connects again whenever it is dropped, gets its answers; the logger takes
# gqrx back once, then leaves it to the other program and says why on stderr.
source "$(dirname "$0")/lib.sh"
logger_begin

start_sim_gqrx gqrx --level -40 --one-client
start_log "$SIM_ADDR" --out "$E2E_DIR/levels.csv"
wait_for "$(slow 10)" eval '[ -s "$E2E_DIR/levels.csv" ] && [ "$(rows "$E2E_DIR/levels.csv")" -gt 0 ]' ||
    fail "no rows from gqrx"

# The other program asks the frequency every 50 ms for 8 s, connecting again
# 200 ms after each drop; it prints the time of each drop and its answers in
# the last 4 s.
python3 - "$SIM_TCP_PORT" >"$E2E_DIR/other.txt" 2>"$E2E_LOG/other.log" <<'PY'
import socket, sys, time
port = int(sys.argv[1])
start = time.monotonic()
late_answers = 0
client = None
while time.monotonic() - start < 8:
    if client is None:
        client = socket.create_connection(("127.0.0.1", port))
        client.settimeout(1)
        pending = b""
    try:
        client.sendall(b"f\n")
        while b"\n" not in pending:
            data = client.recv(256)
            if not data:
                raise ConnectionError("closed")
            pending += data
        pending = pending.split(b"\n", 1)[1]
        if time.monotonic() - start >= 4:
            late_answers += 1
    except (OSError, ConnectionError):
        print("drop %.1f" % (time.monotonic() - start), flush=True)
        client.close()
        client = None
        time.sleep(0.2)
        continue
    time.sleep(0.05)
print("late answers %d" % late_answers, flush=True)
PY
drops=$(grep -c '^drop' "$E2E_DIR/other.txt")
late=$(sed -n 's/^late answers //p' "$E2E_DIR/other.txt")
[ "$drops" -le 1 ] || fail "the other program was dropped $drops times: $(cat "$E2E_DIR/other.txt")"
[ "${late:-0}" -ge 20 ] || fail "the other program got $late answers in its last 4 s"
grep -q "Another program is using gqrx's remote control" "$E2E_LOG/logger.log" ||
    fail "the logger did not say why it left gqrx: $(cat "$E2E_LOG/logger.log")"
running "$LOG_PID" || fail "the logger ended"
kill -TERM "$LOG_PID"
wait_exit "$(slow 5)" "$LOG_PID"
[ "$EXIT_STATUS" = 0 ] || fail "status $EXIT_STATUS"
echo "PASS: the other program dropped $drops times, $late answers in its last 4 s"
