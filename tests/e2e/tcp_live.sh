#!/usr/bin/env bash
# The port name HOST:PORT: the meter polls the simulator over TCP, which
# greets each client with a frame of its own first. The needle is live at S9;
# with polling stopped, the port check over the same link turns the status
# box lime.
source "$(dirname "$0")/lib.sh"
e2e_begin

start_sim_tcp cat --level -73 --greeting '#VR-SIM#;'
write_config "$E2E_RUN/ConfigVorrim-Rozi.txt" "$SIM_ADDR"
start_meter
meter_window "$METER_PID"

# S9: the tip of the dark stroke at (168, 25), the greeting skipped.
wait_for "$(slow 2)" pixel_is "$WIN" 168 25 32,32,32 ||
    fail "needle tip not at S9 over TCP: (168,25) is $(pixel "$WIN" 168 25), $(requests cat) requests"
[ "$(requests cat ZZSM1)" = 0 ] || fail "receiver 1 asked for receiver 2's S-meter"

# Stop (Setup is disabled while polling), then the check on the CAT tab.
click "$WIN" 73 178
wait_for "$(slow 2)" pixel_is "$WIN" 66 78 32,32,32 || fail "needle not parked after stop"
open_setup "$WIN" "$METER_PID"
click "$DLG" 67 12
[ "$(pixel "$DLG" 310 66)" != 0,255,0 ] || fail "status box lime before any check"
checks=$(requests cat 'ZZMD;')
click "$DLG" 274 71
wait_for "$(slow 10)" pixel_is "$DLG" 310 66 0,255,0 ||
    fail "status box not lime after the check over TCP: $(pixel "$DLG" 310 66)"
import -window "$DLG" "$E2E_LOG/setup_cat.png"
[ "$(requests cat 'ZZMD;')" -gt "$checks" ] || fail "the check asked nothing over TCP"
[ -z "$(find_window "$METER_PID" '^Error$')" ] || fail "an error box opened"
echo "PASS"
