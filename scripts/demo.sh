#!/usr/bin/env bash
# Installs what is missing, builds the meter and the console simulator (no
# tests: in a folder of its own, build-demo/) and runs the meter window against
# the simulator, so that the needle moves without a radio. Arguments go
# to the simulator (for example --level -73 holds the signal at S9; --gqrx 0
# has it stand in for gqrx's remote control instead, on a free port, and
# --tci 0 for a console's TCI server, which pushes its S-meter).
#
# Without a display ($DISPLAY empty) the window runs under Xvfb for a few
# seconds; a screenshot of it is saved and its path printed.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
build=$PWD/build-demo
cmake -S . -B "$build" -DBUILD_TESTING=OFF >/dev/null
cmake --build "$build" --target vorrim-rozi vorrim-rozi-sim -j"$(nproc)"

sim=$build/tools/sim/vorrim-rozi-sim
meter=$build/ui/meter/vorrim-rozi
run=$build/demo
link=$run/cat
mkdir -p "$run"

# Ended one at a time, in order: the meter first, which closes (and saves)
# while its display is still there, Xvfb last.
pids=()
end_all() {
    local pid
    for pid in "${pids[@]}"; do
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
}
trap end_all EXIT

# A network stand-in (gqrx or tci) prints its port name first.
network=
for arg in "$@"; do
    case $arg in
    --gqrx | --gqrx=*) network=gqrx ;;
    --tci | --tci=*) network=tci ;;
    esac
done
if [ -n "$network" ]; then
    rm -f "$run/$network"
    "$sim" "$@" >"$run/$network" &
    pids+=($!)
    for _ in $(seq 50); do grep -q "^$network:" "$run/$network" 2>/dev/null && break; sleep 0.1; done
    link=$(head -n 1 "$run/$network")
    [ -n "$link" ] || { echo "The $network stand-in did not start." >&2; exit 1; }
    if [ "$network" = gqrx ]; then
        echo "The gqrx stand-in answers on $link (kill -USR1 ${pids[-1]} stops its receiver)."
    else
        echo "The console's TCI stand-in pushes its S-meter on $link."
    fi
else
    "$sim" --link "$link" "$@" >/dev/null &
    pids+=($!)
    for _ in $(seq 50); do [ -L "$link" ] && break; sleep 0.1; done
    [ -L "$link" ] || { echo "The console simulator did not start." >&2; exit 1; }
    echo "The console simulator answers on $link."
fi

# The meter reads ConfigVorrim-Rozi.txt from the folder it is started in. A
# file kept from an earlier run keeps its window place and other settings.
config=$run/ConfigVorrim-Rozi.txt
if ! grep -qxF "ComCat1=$link;"$'\r' "$config" 2>/dev/null; then
    printf 'ComCat1=%s;\r\nColorBackground=0;\r\nSmeterTop=20;\r\nSmeterLeft=20;\r\nTimerInterval=20;\r\nAvgOn=0;\r\nAvgType=1;\r\nAutoSynch=1;\r\n' \
        "$link" >"$config"
fi

if [ -n "${DISPLAY:-}" ]; then
    echo "The meter runs in $run; its close button (the cross) ends the demo."
    (cd "$run" && "$meter")
    exit 0
fi

# No display: a virtual one, a screenshot, and the end.
Xvfb -displayfd 3 -screen 0 800x600x24 -nolisten tcp -noreset 3>"$run/display" 2>/dev/null &
pids+=($!)
for _ in $(seq 100); do [ -s "$run/display" ] && break; sleep 0.1; done
[ -s "$run/display" ] || { echo "Xvfb did not start." >&2; exit 1; }
export DISPLAY=:$(head -n 1 "$run/display")
rm -f "$run/display"
echo "No display: the meter runs on the virtual display $DISPLAY."

(cd "$run" && QT_QPA_PLATFORM=xcb exec "$meter") &
meter_pid=$!
pids=("$meter_pid" "${pids[@]}")
window=
for _ in $(seq 100); do
    window=$(xdotool search --all --onlyvisible --pid "$meter_pid" --name '^Vorrim-Rozi$' 2>/dev/null | head -n 1) || true
    [ -n "$window" ] && break
    sleep 0.1
done
[ -n "$window" ] || { echo "The meter window did not appear." >&2; exit 1; }
sleep 2 # let the needle follow the signal for a moment
shot=$run/screenshot.png
import -window "$window" "$shot"
echo "Screenshot of the meter window: $shot"
