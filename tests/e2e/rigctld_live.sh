#!/usr/bin/env bash
# The port name rigctld:HOST:PORT: the meter reads STRENGTH from Hamlib's
# rigctld with its dummy rig, whose static data holds -12 dB (relative to S9),
# and the needle stands where the needle formula puts -73 - 12 = -85 dBm.
source "$(dirname "$0")/lib.sh"
e2e_begin
start_rigctld --set-conf=static_data=1

write_config "$E2E_RUN/ConfigVorrim-Rozi.txt" "rigctld:127.0.0.1:$RIG_PORT"
start_meter
meter_window "$METER_PID"

# The needle's dark stroke ends at radius 145 from the pivot (178, 170), at
# the angle of core/NeedleAngle.cpp, each coordinate rounded on its own.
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
running "$RIG_PID" || fail "rigctld has ended"
echo "PASS"
