#!/usr/bin/env bash
# The port name rigctld:HOST:PORT: the meter reads STRENGTH from Hamlib's
# rigctld with its dummy rig, whose static data holds -12 dB (relative to S9),
# and the needle stands where the needle formula puts -73 - 12 = -85 dBm.
source "$(dirname "$0")/lib.sh"
e2e_begin
command -v rigctld >/dev/null || fail "rigctld is missing (bash scripts/setup.sh installs it)"

# A port free a moment ago may be taken before rigctld binds it: try again.
free_port() {
    python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}
listening() {
    (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null
}
rig_pid=
for attempt in 1 2 3; do
    rig_port=$(free_port) || fail "no free port"
    rigctld -m 1 --set-conf=static_data=1 -T 127.0.0.1 -t "$rig_port" >>"$E2E_LOG/rigctld.log" 2>&1 &
    rig_pid=$!
    E2E_PIDS+=("$rig_pid")
    wait_for "$(slow 5)" eval 'listening "$rig_port" || ! running "$rig_pid"'
    running "$rig_pid" && listening "$rig_port" && break
    kill "$rig_pid" 2>/dev/null
    [ "$attempt" = 3 ] && fail "rigctld did not listen"
done

write_config "$E2E_RUN/ConfigVorrim-Rozi.txt" "rigctld:127.0.0.1:$rig_port"
start_meter
meter_window "$METER_PID"

# The needle's dark stroke ends at radius 145 from the pivot (178, 170), at
# the angle of meter/NeedleAngle.cpp, each coordinate rounded on its own.
read -r tip_x tip_y < <(awk 'function round(v) { return v < 0 ? -int(-v + 0.5) : int(v + 0.5) }
    BEGIN {
        pi = 3.14159265358979323846
        angle = ((-85 + 130 - 3.5) * 0.55 / 114 + 0.22) * pi
        print 178 - round(145 * cos(angle)), 170 - round(145 * sin(angle))
    }')
wait_for "$(slow 3)" pixel_is "$WIN" "$tip_x" "$tip_y" 32,32,32 ||
    fail "needle tip not at -85 dBm: ($tip_x,$tip_y) is $(pixel "$WIN" "$tip_x" "$tip_y")"
pixel_is "$WIN" 168 25 32,32,32 && fail "the needle stands at S9, not at -85 dBm"
pixel_is "$WIN" 66 78 32,32,32 && fail "the needle is at rest, not at -85 dBm"
[ -z "$(find_window "$METER_PID" '^Error$')" ] || fail "an error box opened"
running "$rig_pid" || fail "rigctld has ended"
echo "PASS"
