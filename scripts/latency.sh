#!/usr/bin/env bash
# Figures, not a test: the time from a level change in the console to the
# needle moving on screen. vorrim-rozi runs under Xvfb (polling every 20 ms,
# no smoothing) on the console simulator held at -100 dBm with --step -60;
# vorrim-rozi-probe sends the simulator SIGUSR2, which moves receiver 1 to the
# other level at once, and reads a strip of the window until it changes. The
# changes come at random phases of the meter's timer; the median and the 90th
# percentile are reported with every figure.
#
#   bash scripts/latency.sh [LINK] [CHANGES]
#
# LINK: serial (the default, the simulator on a pty), tcp (127.0.0.1:PORT),
# gqrx (the gqrx stand-in) or tci (the simulator's TCI server, which pushes
# its S-meter). CHANGES: 20 by default.
#
# Any other port name: VR_SETUP=FILE (LINK then names the figures) has FILE
# sourced after the Xvfb and the temp folders are made, with the helpers of
# tests/e2e/lib.sh at hand; it starts whatever stands between the simulator
# and the meter and sets PORT (the meter's port name) and STEP_PID (the
# simulator to signal), and may pass SIM_LEVELS (the simulator's level
# options, "--level -100 --step -60") to the simulator it starts. For example
# a file holding
#
#     start_broker broker
#     start_sim cat $SIM_LEVELS
#     "$VR_LOG" "$E2E_DIR/cat" --mqtt "mqtt://127.0.0.1:$BROKER_PORT/shack" &
#     E2E_PIDS+=("$!")
#     PORT=mqtt://127.0.0.1:$BROKER_PORT/shack STEP_PID=$SIM_PID
#
# VR_PROGRAM, VR_SIM and VR_PROBE pick the binaries (by default those in
# build/, which are built first when missing or old).
set -euo pipefail
cd "$(dirname "$0")/.."
link=${1:-serial}
changes=${2:-20}
if [ -z "${VR_SETUP:-}" ]; then
    case $link in
    serial | tcp | gqrx | tci) ;;
    *)
        echo "LINK must be serial, tcp, gqrx or tci, or give VR_SETUP, not $link" >&2
        exit 2
        ;;
    esac
fi
targets=()
[ -n "${VR_PROGRAM:-}" ] || targets+=(vorrim-rozi)
[ -n "${VR_SIM:-}" ] || targets+=(vorrim-rozi-sim)
[ -n "${VR_PROBE:-}" ] || targets+=(vorrim-rozi-probe)
if [ ${#targets[@]} -gt 0 ]; then
    cmake -S . -B build >/dev/null
    cmake --build build -j"$(nproc)" --target "${targets[@]}" >/dev/null
fi
probe=$(readlink -m "${VR_PROBE:-build/tools/probe/vorrim-rozi-probe}")

source tests/e2e/lib.sh
e2e_begin
SIM_LEVELS="--level -100 --step -60"
# shellcheck disable=SC2086 # the level options are words
if [ -n "${VR_SETUP:-}" ]; then
    PORT="" STEP_PID=""
    # shellcheck source=/dev/null
    source "$VR_SETUP"
    [ -n "$PORT" ] && [ -n "$STEP_PID" ] || fail "$VR_SETUP set no PORT or STEP_PID"
else
    case $link in
    serial)
        start_sim cat $SIM_LEVELS
        PORT=$E2E_DIR/cat
        ;;
    tcp) start_sim_tcp cat $SIM_LEVELS ;;
    gqrx) start_sim_gqrx cat $SIM_LEVELS ;;
    tci) start_sim_tci cat $SIM_LEVELS ;;
    esac
    [ "$link" = serial ] || PORT=$SIM_ADDR
    STEP_PID=$SIM_PID
fi
write_config "$E2E_RUN/ConfigVorrim-Rozi.txt" "$PORT" TimerInterval=20 AutoSynch=1 AvgOn=0
start_meter
meter_window "$METER_PID"
# The needle settles on the first level before the first change.
sleep 2
"$probe" "$WIN" "$STEP_PID" "$changes" >"$E2E_DIR/latency.ms" 2>"$E2E_LOG/probe.log" ||
    fail "the probe failed: $(cat "$E2E_LOG/probe.log")"
running "$METER_PID" || fail "the meter ended"

echo "vorrim-rozi on $link ($PORT), polling every 20 ms under Xvfb: a level change"
echo "in the console (-100 <-> -60 dBm) to the needle moving on screen, ms"
echo "each: $(tr '\n' ' ' <"$E2E_DIR/latency.ms")"
sort -g "$E2E_DIR/latency.ms" | awk '{ v[NR] = $1 } END {
    n = NR
    median = n % 2 ? v[(n + 1) / 2] : (v[n / 2] + v[n / 2 + 1]) / 2
    p90 = v[int(0.9 * n + 0.999999)]
    printf "changes %d  median %.1f  90th percentile %.1f  min %.1f  max %.1f\n", n, median, p90, v[1], v[n]
}'
echo "load average (1 5 15 min): $(cut -d ' ' -f 1-3 /proc/loadavg)"
