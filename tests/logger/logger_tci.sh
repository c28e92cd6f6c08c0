#!/usr/bin/env bash
# vorrim-rozi-log on tci:127.0.0.1:PORT, the simulator standing in for a
# console's TCI server: --seconds 3 gives about a row per push (one every
# 40 ms, 75 in all) at the console's level, receiver 2 reads transceiver 1,
# the console is asked for nothing else (no audio, no IQ), a console that
# neither pushes nor answers is told once on stderr with no rows, and a port
# where no console listens ends with status 1 and says where TCI is switched
# on.
source "$(dirname "$0")/lib.sh"
logger_begin

# Pushes in each form the console sends them, and levels by query: those
# begin a second after ready;, when no push has come (50 rows in 3 s).
while read -r style want; do
    start_sim_tci "$style" --tci-style "$style" --level -73 --level2 -100
    "$VR_LOG" "$SIM_ADDR" --seconds 3 >"$E2E_DIR/$style.csv" 2>>"$E2E_LOG/logger.log"
    status=$?
    [ "$status" = 0 ] || fail "$style: --seconds 3 on $SIM_ADDR ended with status $status"
    check_rows "$E2E_DIR/$style.csv" 1 -73.0 S9
    # On a quiet machine; a loaded one (or a sanitizer build) is late with
    # some, and none come before ready;.
    n=$(rows "$E2E_DIR/$style.csv")
    [ "$n" -ge $((want * 2 / 3 / E2E_SLOWDOWN)) ] && [ "$n" -le $((want + 5)) ] ||
        fail "$style: $n rows in 3 s, not about $want"
    kill "$SIM_PID"
done <<'STYLES'
channel 75
ex 75
sensors 75
smeter 75
answer 50
STYLES
grep -q -F "tci rx_smeter:0,0" "$E2E_LOG/answer.log" || fail "the console that pushes nothing was not asked"
# Nothing but pushes and levels is asked for: never audio or IQ.
other=$(cat "$E2E_LOG"/{channel,ex,sensors,smeter,answer}.log | grep -F ': tci ' |
    grep -v -E ': tci (client connected|rx_sensors_enable:true,40|rx_smeter:0,0)$' || true)
[ -z "$other" ] || fail "the logger asked the console for more: $other"
[ -s "$E2E_LOG/logger.log" ] && fail "the logger wrote to stderr: $(cat "$E2E_LOG/logger.log")"

# Receiver 2 is transceiver 1.
start_sim_tci rx2 --level -73 --level2 -100
"$VR_LOG" --receiver 2 "$SIM_ADDR" --seconds 1 >"$E2E_DIR/rx2.csv" 2>>"$E2E_LOG/logger.log"
status=$?
[ "$status" = 0 ] || fail "receiver 2 ended with status $status"
check_rows "$E2E_DIR/rx2.csv" 2 -100.0 S5

# A console that gives no level.
start_sim_tci silent --tci-style silent
"$VR_LOG" "$SIM_ADDR" --seconds 5 >"$E2E_DIR/silent.csv" 2>"$E2E_LOG/silent-logger.log"
status=$?
[ "$status" = 0 ] || fail "the silent console: status $status"
told=$(grep -c "neither pushed nor answered an S-meter level for receiver 1" "$E2E_LOG/silent-logger.log")
[ "$told" = 1 ] || fail "the silent console told $told times: $(cat "$E2E_LOG/silent-logger.log")"
[ ! -s "$E2E_DIR/silent.csv" ] || [ "$(rows "$E2E_DIR/silent.csv")" = 0 ] || fail "rows from the silent console"

# No console: the port the silent one had, now closed.
port=$SIM_TCP_PORT
kill "$SIM_PID"
wait "$SIM_PID" 2>/dev/null
"$VR_LOG" "tci:127.0.0.1:$port" --seconds 2 >"$E2E_DIR/none.csv" 2>"$E2E_LOG/none-logger.log"
status=$?
[ "$status" = 1 ] || fail "no console: status $status"
grep -q -F "switch TCI on in the console's settings, port 40001 by default" "$E2E_LOG/none-logger.log" ||
    fail "no console: $(cat "$E2E_LOG/none-logger.log")"
echo "PASS: $(rows "$E2E_DIR/channel.csv") rows in 3 s"
