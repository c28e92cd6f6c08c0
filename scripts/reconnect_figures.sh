#!/usr/bin/env bash
# Figures of the meter finding the console again, not a test: vorrim-rozi under
# Xvfb polls the simulator on TCP every 20 ms; the simulator is killed, a random
# 0.2-2 s later started again on the same port, and the time from that start
# to the first request it logs is taken. ROUNDS rounds ($1, 10 by default) for
# the port named by its address (127.0.0.1:PORT) and by a host name
# (localhost:PORT), each with min, mean and max. The meter reopens a port it
# has lost about once a second, so up to about a second is expected.
#
# VR_PROGRAM and VR_SIM pick other binaries (see tests/e2e/lib.sh); what is
# given is not built. VR_SEED=N makes the waits repeatable. Everything stays on
# the loopback: the simulator listens on 127.0.0.1 only.
set -euo pipefail
cd "$(dirname "$0")/.."
rounds=${1:-10}
case $rounds in
'' | *[!0-9]* | 0)
    echo "ROUNDS must be a whole number above 0, not $rounds" >&2
    exit 2
    ;;
esac
targets=()
[ -n "${VR_PROGRAM:-}" ] || targets+=(vorrim-rozi)
[ -n "${VR_SIM:-}" ] || targets+=(vorrim-rozi-sim)
if [ ${#targets[@]} -gt 0 ]; then
    cmake -S . -B build >/dev/null
    cmake --build build -j"$(nproc)" --target "${targets[@]}" >/dev/null
fi
[ -z "${VR_SEED:-}" ] || RANDOM=$VR_SEED

source tests/e2e/lib.sh
e2e_begin

# Seconds since local midnight of an EPOCHREALTIME value, as the simulator's
# time stamps (HH:MM:SS.mmm, local time) count them.
day_seconds() {
    local hms
    printf -v hms '%(%H:%M:%S)T' "${1%.*}"
    awk -v t="$hms" -v f="0.${1#*.}" 'BEGIN { split(t, p, ":"); printf "%.6f", p[1] * 3600 + p[2] * 60 + p[3] + f }'
}

# Seconds from the simulator's start (day seconds $2) to the first command in
# the log of simulator NAME ($1); a midnight in between is allowed for.
first_request_after() {
    grep -m 1 -E '^[0-9]{2}:[0-9]{2}:[0-9]{2}\.[0-9]{3} ' "$E2E_LOG/$1.log" |
        awk -v start="$2" '{ split($1, p, ":"); t = p[1] * 3600 + p[2] * 60 + p[3]
            d = t - start; if (d < -43200) d += 86400; printf "%.3f", d }'
}

# Runs the rounds against a meter whose port is HOST:PORT ($1 names the host)
# and adds its line of figures to results (not printed from a subshell: fail
# must end the script, and its clean-up must see every process started).
results=()
measure() {
    local host=$1
    start_sim_tcp first
    local port=$SIM_TCP_PORT
    write_config "$E2E_RUN/ConfigVorrim-Rozi.txt" "$host:$port" TimerInterval=20 AutoSynch=1
    start_meter
    local meter=$METER_PID
    wait_for "$(slow 10)" eval '[ "$(requests first)" -gt 0 ]' || fail "the meter does not poll $host:$port"

    local round times=() name pause started seconds
    for ((round = 1; round <= rounds; round++)); do
        kill -KILL "$SIM_PID"
        wait "$SIM_PID" 2>/dev/null || true
        pause=$((200 + RANDOM % 1801))
        sleep "$((pause / 1000)).$(printf '%03d' $((pause % 1000)))"
        name=back-$host-$round
        started=${EPOCHREALTIME}
        start_sim_tcp "$name" --tcp "$port"
        [ "$SIM_TCP_PORT" = "$port" ] || fail "simulator back on port $SIM_TCP_PORT, not $port"
        wait_for "$(slow 10)" eval '[ "$(requests "$name")" -gt 0 ]' ||
            fail "no request reached the simulator back on $host:$port (round $round)"
        seconds=$(first_request_after "$name" "$(day_seconds "$started")")
        times+=("$seconds")
        echo "  $host:PORT round $round: back after ${pause} ms away, first request ${seconds} s later" >&2
        # Polling steadily again before the next kill.
        sleep 0.3
    done
    running "$meter" || fail "the meter ended"
    kill "$meter"
    wait "$meter" 2>/dev/null || true
    kill -KILL "$SIM_PID"
    wait "$SIM_PID" 2>/dev/null || true

    results+=("$(printf '%s\n' "${times[@]}" | awk -v label="$host:PORT" -v n="$rounds" '
        NR == 1 || $1 < lo { lo = $1 } NR == 1 || $1 > hi { hi = $1 } { sum += $1 }
        END { printf "%-18s %7d %9.3f %9.3f %9.3f", label, n, lo, sum / n, hi }')")
}

measure 127.0.0.1
measure localhost
echo "vorrim-rozi polling every 20 ms under Xvfb, the simulator on TCP killed and"
echo "started again on the same port after 0.2-2 s: seconds from its start to the"
echo "first request it receives"
echo
printf '%-18s %7s %9s %9s %9s\n' "port name" rounds "min s" "mean s" "max s"
printf '%s\n' "${results[@]}"
