#!/usr/bin/env bash
# Figures of the running meter, not a test: vorrim-rozi under Xvfb polling the
# console simulator's moving signal every 20 ms for 30 s (or the seconds given
# as $1). Reports CPU use, resident memory, the time from launch to the window
# being mapped, and the requests per second against the ideal of one reading
# per two timer ticks.
#
# VR_FLOOD=N has the simulator send N replies swinging between the lowest and
# the highest level before each S-meter reply (its --flood N). VR_PROGRAM and
# VR_SIM pick other binaries (see tests/e2e/lib.sh); what is given is not built.
#
# VR_LINK picks the link: serial (the default, the simulator on a pty), tcp
# (the simulator on TCP, port name 127.0.0.1:PORT), rigctld (Hamlib's rigctld
# with its dummy rig, rigctld:127.0.0.1:PORT; requests counted from its trace),
# gqrx (the simulator standing in for gqrx's remote control, gqrx:127.0.0.1:PORT)
# or gone (the simulator on TCP killed once the meter polls: the figures are
# those of reopening a port where nothing listens, about once a second), or
# tci (the simulator's TCI server pushing the same signal every 40 ms,
# tci:127.0.0.1:PORT; no requests to count, so no rate is reported).
#
# VR_PEAK_HOLD=1 runs the meter with peak hold on (PeakHold=1 in its settings
# file), to compare its CPU use with peak hold off.
#
# VR_RECORD=1 runs the meter with --record, recording every reading into a
# file of the test folder, to compare its CPU use with no recording.
#
# VR_MQTT=1 runs the meter with --mqtt, publishing every reading to a
# mosquitto of the script's own, to compare its CPU use with no publishing;
# a subscriber counts the messages the broker got.
#
# VR_LINK=mqtt has the meter read mqtt://127.0.0.1:PORT/shack from such a
# broker, where vorrim-rozi-log --mqtt publishes what it polls from the
# simulator (VR_LOG picks another logger); its readings are the messages on
# shack/rx1.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-30}
flood=${VR_FLOOD:-0}
link=${VR_LINK:-serial}
case $link in
serial | tcp | rigctld | gqrx | gone | mqtt | tci) ;;
*)
    echo "VR_LINK must be serial, tcp, rigctld, gqrx, gone, mqtt or tci, not $link" >&2
    exit 2
    ;;
esac
targets=()
[ -n "${VR_PROGRAM:-}" ] || targets+=(vorrim-rozi)
[ -n "${VR_SIM:-}" ] || targets+=(vorrim-rozi-sim)
[ "$link" != mqtt ] || [ -n "${VR_LOG:-}" ] || targets+=(vorrim-rozi-log)
if [ ${#targets[@]} -gt 0 ]; then
    cmake -S . -B build >/dev/null
    cmake --build build -j"$(nproc)" --target "${targets[@]}" >/dev/null
fi

source tests/e2e/lib.sh
e2e_begin
sim_options=()
signal="moving signal"
if [ "$flood" -gt 0 ]; then
    sim_options=(--flood "$flood")
    signal="moving signal, $flood flood replies before each reading"
fi
# How many readings the other end has been asked for so far.
readings() { requests cat; }
if [ "$link" = mqtt ] || [ "${VR_MQTT:-0}" = 1 ]; then
    start_broker broker
fi
# Every message of TOPIC/# into FILE, one a line.
subscribe() {
    mosquitto_sub -h 127.0.0.1 -p "$BROKER_PORT" -t "$1/#" >"$2" 2>>"$E2E_LOG/sub.log" &
    E2E_PIDS+=("$!")
}
case $link in
serial)
    start_sim cat "${sim_options[@]}"
    port=$E2E_DIR/cat
    ;;
tcp | gone)
    start_sim_tcp cat "${sim_options[@]}"
    port=$SIM_ADDR
    signal="$signal, over TCP"
    ;;
rigctld)
    # Its trace names each level read; the trace costs rigctld, not the meter.
    start_rigctld -vvvv
    port=rigctld:127.0.0.1:$RIG_PORT
    signal="rigctld's dummy rig"
    readings() { grep -a -c 'get_level called: STRENGTH' "$E2E_LOG/rigctld.log" || true; }
    ;;
gqrx)
    start_sim_gqrx cat "${sim_options[@]}"
    port=$SIM_ADDR
    signal="$signal, the gqrx stand-in"
    readings() { requests cat 'l STRENGTH'; }
    ;;
tci)
    start_sim_tci cat "${sim_options[@]}"
    port=$SIM_ADDR
    signal="$signal, pushed over TCI every 40 ms"
    # The meter asks once for pushes; they are not counted.
    readings() { grep -c -F 'tci rx_sensors_enable' "$E2E_LOG/cat.log" || true; }
    ;;
mqtt)
    start_sim cat "${sim_options[@]}"
    log=$(readlink -m "${VR_LOG:-build/logger/vorrim-rozi-log}")
    "$log" "$E2E_DIR/cat" --mqtt "mqtt://127.0.0.1:$BROKER_PORT/shack" >/dev/null 2>"$E2E_LOG/logger.log" &
    E2E_PIDS+=("$!")
    subscribe shack "$E2E_DIR/shack.messages"
    port=mqtt://127.0.0.1:$BROKER_PORT/shack
    signal="$signal, read over MQTT from vorrim-rozi-log --mqtt"
    readings() { grep -c -F '"level_dbm"' "$E2E_DIR/shack.messages" || true; }
    ;;
esac
write_config "$E2E_RUN/ConfigVorrim-Rozi.txt" "$port" TimerInterval=20 AutoSynch=1
if [ "${VR_PEAK_HOLD:-0}" = 1 ]; then
    printf 'PeakHold=1;\r\n' >>"$E2E_RUN/ConfigVorrim-Rozi.txt"
    signal="$signal, peak hold on"
fi

meter_args=()
if [ "${VR_RECORD:-0}" = 1 ]; then
    meter_args=(--record "$E2E_DIR/levels.csv")
    signal="$signal, recording"
fi
if [ "${VR_MQTT:-0}" = 1 ]; then
    meter_args+=(--mqtt "mqtt://127.0.0.1:$BROKER_PORT/figures")
    subscribe figures "$E2E_DIR/figures.messages"
    signal="$signal, publishing (--mqtt)"
fi
# Messages the broker got from the meter's --mqtt so far.
published() { if [ -e "$E2E_DIR/figures.messages" ]; then wc -l <"$E2E_DIR/figures.messages"; else echo 0; fi; }

# Launch to mapped: look for the visible window as fast as xdotool answers.
launched=${EPOCHREALTIME/./}
start_meter_args "${meter_args[@]}"
while [ -z "$(find_window "$METER_PID")" ]; do
    running "$METER_PID" || fail "the meter ended at start"
done
mapped=${EPOCHREALTIME/./}
map_ms=$(((mapped - launched) / 1000))
wait_for 5 eval '[ "$(readings)" -gt 0 ]' || fail "the meter does not poll"
if [ "$link" = gone ]; then
    kill -KILL "$SIM_PID"
    wait "$SIM_PID" 2>/dev/null || true
    signal="the console gone: nothing listens on $port"
    sleep 2
fi

hz=$(getconf CLK_TCK)
ticks0=$(cpu_ticks "$METER_PID")
requests0=$(readings)
published0=$(published)
t0=${EPOCHREALTIME/./}
sleep "$seconds"
ticks1=$(cpu_ticks "$METER_PID")
requests1=$(readings)
published1=$(published)
t1=${EPOCHREALTIME/./}
rss=$(awk '/^VmRSS/ { print $2 }' "/proc/$METER_PID/status")
hwm=$(awk '/^VmHWM/ { print $2 }' "/proc/$METER_PID/status")
# Most of the resident set is the pages of the shared libraries; the
# program's own data is what no file backs.
own=$(awk '/^Private_Dirty/ { print $2 }' "/proc/$METER_PID/smaps_rollup")

awk -v ticks=$((ticks1 - ticks0)) -v hz="$hz" -v us=$((t1 - t0)) \
    -v n=$((requests1 - requests0)) -v rss="$rss" -v hwm="$hwm" -v own="$own" -v map="$map_ms" \
    -v s="$seconds" -v signal="$signal" -v link="$link" 'BEGIN {
    elapsed = us / 1e6
    rate = n / elapsed
    printf "vorrim-rozi polling every 20 ms for %d s under Xvfb, %s\n\n", s, signal
    printf "%-34s %-22s %s\n", "figure", "measured", "target"
    printf "%-34s %-22s %s\n", "CPU, % of one core", sprintf("%.2f %%", 100 * ticks / hz / elapsed), "<= 0.5 %"
    printf "%-34s %-22s %s\n", "resident memory (now / peak)", sprintf("%.1f / %.1f MB", rss / 1024, hwm / 1024), "<= 30 MB"
    printf "%-34s %-22s %s\n", "  of it own data (no file behind)", sprintf("%.1f MB", own / 1024), ""
    printf "%-34s %-22s %s\n", "launch to window mapped", sprintf("%d ms", map), "<= 200 ms"
    if (link == "gone" || link == "tci")
        exit
    printf "%-34s %-22s %s\n", "requests (one reading each)", sprintf("%.1f /s", rate), "25 /s: one per two 20 ms ticks"
    printf "%-34s %-22s %s\n", "share of ideal readings", sprintf("%.0f %%", 100 * rate / 25), "100 % (50 % of one per tick)"
}'
if [ "${VR_MQTT:-0}" = 1 ]; then
    awk -v n=$((published1 - published0)) -v us=$((t1 - t0)) 'BEGIN {
        printf "%-34s %s\n", "messages the broker got (--mqtt)", sprintf("%.1f /s", n / (us / 1e6)) }'
fi
# The load of the machine (other programs' builds) moves the CPU figure.
echo "load average (1 5 15 min): $(cut -d ' ' -f 1-3 /proc/loadavg)"
if [ "${VR_RECORD:-0}" = 1 ]; then
    echo "rows recorded: $(($(wc -l <"$E2E_DIR/levels.csv") - 1)), $(stat -c %s "$E2E_DIR/levels.csv") bytes"
fi
