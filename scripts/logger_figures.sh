#!/usr/bin/env bash
# Figures of the logger, not a test: vorrim-rozi-log at its default rate (a
# 20 ms tick, a reading every two) against the console simulator's moving
# signal on a pty for 600 s (or the seconds given as $1), writing to a file.
# Reports its CPU use, its own memory (Private_Dirty, what no file backs) near
# the end, the rows written and the file's size, per hour from the run.
#
# VR_LOG and VR_SIM pick other binaries; what is given is not built.
#
# VR_MQTT=1 runs it with --mqtt, publishing every reading to a mosquitto of
# the script's own, to compare its CPU use with no publishing; a subscriber
# counts the messages the broker got.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-600}
targets=()
[ -n "${VR_LOG:-}" ] || targets+=(vorrim-rozi-log)
[ -n "${VR_SIM:-}" ] || targets+=(vorrim-rozi-sim)
if [ ${#targets[@]} -gt 0 ]; then
    cmake -S . -B build >/dev/null
    cmake --build build -j"$(nproc)" --target "${targets[@]}" >/dev/null
fi
log=$(readlink -m "${VR_LOG:-build/logger/vorrim-rozi-log}")
sim=$(readlink -m "${VR_SIM:-build/tools/sim/vorrim-rozi-sim}")

dir=$(mktemp -d "${TMPDIR:-/tmp}/vr-logger-figures.XXXXXX")
pids=()
trap 'kill "${pids[@]}" 2>/dev/null; wait 2>/dev/null; rm -rf "$dir"' EXIT
"$sim" --link "$dir/cat" >/dev/null 2>"$dir/sim.log" &
pids+=($!)
for _ in $(seq 100); do
    [ -L "$dir/cat" ] && break
    sleep 0.05
done
[ -L "$dir/cat" ] || { echo "the simulator did not start" >&2; exit 1; }

options=()
what="to a file"
if [ "${VR_MQTT:-0}" = 1 ]; then
    # The broker as the tests start it (tests/e2e/lib.sh).
    source tests/e2e/lib.sh
    E2E_DIR=$dir E2E_LOG=$dir
    start_broker broker
    pids+=("$BROKER_PID")
    mosquitto_sub -h 127.0.0.1 -p "$BROKER_PORT" -t 'figures/#' >"$dir/messages" 2>/dev/null &
    pids+=($!)
    options=(--mqtt "mqtt://127.0.0.1:$BROKER_PORT/figures")
    what="to a file, publishing (--mqtt)"
fi

load0=$(cut -d ' ' -f 1-3 /proc/loadavg)
"$log" "$dir/cat" --out "$dir/levels.csv" "${options[@]}" 2>"$dir/log.err" &
pid=$!
pids+=("$pid")
t0=${EPOCHREALTIME/./}
messages() { if [ -e "$dir/messages" ]; then wc -l <"$dir/messages"; else echo 0; fi; }
messages0=$(messages)
# Memory is read shortly before the end, when every buffer has been in use.
sleep "$(awk -v s="$seconds" 'BEGIN { print (s > 5 ? s - 2 : s * 0.9) }')"
own=$(awk '/^Private_Dirty/ { print $2 }' "/proc/$pid/smaps_rollup")
rss=$(awk '/^VmRSS/ { print $2 }' "/proc/$pid/status")
sleep "$(awk -v s="$seconds" 'BEGIN { print (s > 5 ? 2 : s * 0.1) }')"
ticks=$(sed 's/.*) //' "/proc/$pid/stat" | awk '{ print $12 + $13 }')
t1=${EPOCHREALTIME/./}
messages1=$(messages)
kill -TERM "$pid"
status=0
wait "$pid" || status=$?
load1=$(cut -d ' ' -f 1-3 /proc/loadavg)
[ "$status" = 0 ] || { cat "$dir/log.err" >&2; echo "the logger ended with status $status" >&2; exit 1; }
rows=$(($(wc -l <"$dir/levels.csv") - 1))
bytes=$(stat -c %s "$dir/levels.csv")

awk -v ticks="$ticks" -v hz="$(getconf CLK_TCK)" -v us=$((t1 - t0)) -v own="$own" -v rss="$rss" \
    -v rows="$rows" -v bytes="$bytes" -v s="$seconds" -v load0="$load0" -v load1="$load1" \
    -v what="$what" -v mqtt="${VR_MQTT:-0}" -v messages=$((messages1 - messages0)) 'BEGIN {
    elapsed = us / 1e6
    printf "vorrim-rozi-log polling the simulator every 20 ms for %d s, %s\n\n", s, what
    printf "%-36s %s\n", "CPU, % of one core", sprintf("%.2f %%", 100 * ticks / hz / elapsed)
    printf "%-36s %s\n", "own memory (Private_Dirty)", sprintf("%d kB", own)
    printf "%-36s %s\n", "resident memory", sprintf("%d kB", rss)
    printf "%-36s %s\n", "rows", sprintf("%d (%.1f /s)", rows, rows / elapsed)
    printf "%-36s %s\n", "file size", sprintf("%d bytes (%.0f bytes a row)", bytes, bytes / rows)
    printf "%-36s %s\n", "file size per hour", sprintf("%.1f MB", bytes / elapsed * 3600 / 1e6)
    if (mqtt == 1)
        printf "%-36s %s\n", "messages the broker got", sprintf("%.1f /s", messages / elapsed)
    printf "%-36s %s\n", "load average (1 5 15 min), start", load0
    printf "%-36s %s\n", "load average (1 5 15 min), end", load1
}'
