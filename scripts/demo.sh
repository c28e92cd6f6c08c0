#!/usr/bin/env bash
# Installs what is missing, builds everything and runs the meter against the
# console simulator, so that the needle moves without a radio.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh build

sim=build/tools/sim/vorrim-rozi-sim
meter=build/ui/meter/vorrim-rozi
link="${XDG_RUNTIME_DIR:-/tmp}/vorrim-rozi-cat-$(id -u)"

"$sim" --link "$link" "$@" >/dev/null &
sim_pid=$!
trap 'kill "$sim_pid" 2>/dev/null; wait "$sim_pid" 2>/dev/null || true' EXIT
for _ in $(seq 50); do [ -e "$link" ] && break; sleep 0.1; done
echo "The console simulator answers on $link."

if [ -x "$meter" ]; then
    # The meter reads its settings from the current folder.
    run=build/demo
    mkdir -p "$run"
    [ -f "$run/ConfigVorrim-Rozi.txt" ] ||
        printf 'ComCat1=%s;\r\nColorBackground=0;\r\nSmeterTop=40;\r\nSmeterLeft=40;\r\nTimerInterval=20;\r\nAvgOn=0;\r\nAvgType=1;\r\nAutoSynch=1;\r\n' \
            "$link" >"$run/ConfigVorrim-Rozi.txt"
    (cd "$run" && "../../$meter")
else
    echo "The meter window comes in a later step; until then the simulator runs alone."
    echo "Open $link at 19200 8N1 and send ZZSM0; to see a reading. Press Ctrl+C to stop."
    wait "$sim_pid"
fi
