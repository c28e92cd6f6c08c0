#!/usr/bin/env bash
# The port name mqtt://HOST:PORT/TOPIC: a meter follows the console (the
# simulator on TCP) behind vorrim-rozi-log --mqtt, through a mosquitto of the
# test's own, at two levels, and with --mqtt publishes what it reads in its
# turn ("offline" once closed). The broker is killed and started again on the
# same port: the needle rests meanwhile, no box opens, and the logger and the
# meter come back by themselves. A publisher that ends rests the needle
# after a second, and the next one moves it. With polling stopped, the port check on the
# topic turns lime; on a topic nobody publishes to it says so (yellow), not
# "Error" (red).
source "$(dirname "$0")/lib.sh"
e2e_begin
VR_LOG=$(readlink -m "${VR_LOG:-$E2E_ROOT/build/logger/vorrim-rozi-log}")
[ -x "$VR_LOG" ] || fail "no logger at $VR_LOG (build first)"

read -r low_x low_y < <(needle_tip -93)

needle_at() { # X Y WHAT
    wait_for "$(slow 5)" pixel_is "$WIN" "$1" "$2" 32,32,32 ||
        fail "needle not at $3: ($1,$2) is $(pixel "$WIN" "$1" "$2")"
}

start_broker broker
broker_port=$BROKER_PORT
start_sim_tcp sim73 --level -73
sim_port=$SIM_TCP_PORT
env --default-signal=INT "$VR_LOG" "$SIM_ADDR" --mqtt "mqtt://127.0.0.1:$broker_port/shack" \
    >/dev/null 2>>"$E2E_LOG/logger.log" &
log_pid=$!
E2E_PIDS+=("$log_pid")

write_config "$E2E_RUN/ConfigVorrim-Rozi.txt" "mqtt://127.0.0.1:$broker_port/shack"
# The meter publishes what it reads in its turn.
start_meter_args --mqtt "mqtt://127.0.0.1:$broker_port/relay"
first_pid=$METER_PID
meter_window "$METER_PID"
needle_at 168 25 S9
relayed=$(mosquitto_sub -h 127.0.0.1 -p "$broker_port" -t relay/rx1 -C 1 -W "$(slow 10)")
grep -q -F '"receiver":1,"level_dbm":-73.0,"smoothed_dbm":-73.0,"s_meter":"S9"' <<<"$relayed" ||
    fail "the meter's --mqtt published: $relayed"

# The console's level changes: the logger reads it, the meter follows.
kill -KILL "$SIM_PID"
wait "$SIM_PID" 2>/dev/null
start_sim_tcp sim93 --level -93 --tcp "$sim_port"
needle_at "$low_x" "$low_y" "-93 dBm"

# The broker goes: no levels, the needle rests after a second.
kill -KILL "$BROKER_PID"
wait "$BROKER_PID" 2>/dev/null
wait_for "$(slow 5)" pixel_is "$WIN" 66 78 32,32,32 || fail "needle not resting without the broker"
running "$log_pid" || fail "the logger ended when the broker went away"
# Back on the same port: both find it again.
start_broker broker2 "$broker_port"
needle_at "$low_x" "$low_y" "-93 dBm after the broker came back"
kill -KILL "$SIM_PID"
wait "$SIM_PID" 2>/dev/null
start_sim_tcp sim73again --level -73 --tcp "$sim_port"
needle_at 168 25 "S9 after the broker came back"
[ -z "$(find_window "$METER_PID" '^Error$')" ] || fail "an error box opened"
grep -q -F "MQTT: " "$E2E_LOG/logger.log" || fail "the logger did not say the broker went away"

# The publisher ends ("offline"): the needle rests, as for a silent console,
# and follows the next one.
kill -TERM "$log_pid"
wait "$log_pid" 2>/dev/null
wait_for "$(slow 5)" pixel_is "$WIN" 66 78 32,32,32 || fail "needle not resting after the publisher ended"
env --default-signal=INT "$VR_LOG" "$SIM_ADDR" --mqtt "mqtt://127.0.0.1:$broker_port/shack" \
    >/dev/null 2>>"$E2E_LOG/logger.log" &
log_pid=$!
E2E_PIDS+=("$log_pid")
needle_at 168 25 "S9 from the next publisher"

# The check, polling stopped: lime on the logger's topic.
stop_polling "$WIN"
check_turns_lime "$METER_PID" "MQTT on shack"

# A second meter on a topic nobody publishes to: its check gives the
# link's reason (yellow, and it stays), not the check's time running out.
kill -TERM "$log_pid"
second=$E2E_DIR/second
mkdir -p "$second"
write_config "$second/ConfigVorrim-Rozi.txt" "mqtt://127.0.0.1:$broker_port/nobody" AutoSynch=0
start_meter "$second"
meter_window "$METER_PID"
open_setup "$WIN" "$METER_PID"
click "$DLG" 67 12
click "$DLG" 274 71
# Steady: the passes flash yellow for a moment while they wait.
steady() {
    local colour=$1
    for _ in 1 2 3 4 5 6 7 8 9 10; do
        pixel_is "$DLG" 310 66 "$colour" || return 1
        sleep 0.1
    done
}
wait_for "$(slow 15)" eval 'steady 255,255,0 || steady 255,0,0' ||
    fail "the check on nobody gave no verdict: $(pixel "$DLG" 310 66)"
pixel_is "$DLG" 310 66 255,255,0 || fail "the check on nobody ran out of time (red) instead of saying why"
import -window "$DLG" "$E2E_LOG/check_nobody.png"
[ -z "$(find_window "$METER_PID" '^Error$')" ] || fail "an error box opened"

# The first meter closed (SIGTERM, as its close button): "offline" stays.
kill -TERM "$first_pid"
wait_exit "$(slow 10)" "$first_pid"
[ "$(mosquitto_sub -h 127.0.0.1 -p "$broker_port" -t relay/status -C 1 -W "$(slow 10)")" = offline ] ||
    fail "relay/status is not offline after the meter closed"
sanitizer_quiet || fail "sanitizer report"
echo "PASS"
