#!/usr/bin/env bash
# A rigctl server that says nothing to "\chk_vfo" (rigctld before 4.x, rigctl
# look-alikes: a long command they do not know gets no answer at all): the
# logger takes the silence as "no VFO mode" and writes rows of its level,
# -12 dB over S9, -85 dBm.
source "$(dirname "$0")/lib.sh"
logger_begin

# One client at a time: "l STRENGTH" is answered, "f" too, every line that
# begins with a backslash is read and not answered.
python3 - >"$E2E_DIR/rig.port" 2>"$E2E_LOG/rig.log" <<'PY' &
import socket, sys
server = socket.socket()
server.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
server.bind(("127.0.0.1", 0))
server.listen(4)
print(server.getsockname()[1], flush=True)
while True:
    client, _ = server.accept()
    pending = b""
    while True:
        data = client.recv(4096)
        if not data:
            break
        pending += data
        while b"\n" in pending:
            line, pending = pending.split(b"\n", 1)
            line = line.strip()
            print(line.decode(errors="replace"), file=sys.stderr, flush=True)
            if line == b"l STRENGTH":
                client.sendall(b"-12\n")
            elif line == b"f":
                client.sendall(b"145500000\n")
    client.close()
PY
RIG_PID=$!
E2E_PIDS+=("$RIG_PID")
wait_for "$(slow 5)" test -s "$E2E_DIR/rig.port" || fail "the rigctl server did not start"
port=$(head -n 1 "$E2E_DIR/rig.port")

"$VR_LOG" "rigctld:127.0.0.1:$port" --seconds 3 >"$E2E_DIR/rig.csv" 2>>"$E2E_LOG/logger.log"
status=$?
[ "$status" = 0 ] || fail "status $status"
grep -q -x -F '\chk_vfo' "$E2E_LOG/rig.log" || fail "the logger did not ask \\chk_vfo"
check_rows "$E2E_DIR/rig.csv" 1 -85.0 S7
echo "PASS: $(rows "$E2E_DIR/rig.csv") rows at -85 dBm"
