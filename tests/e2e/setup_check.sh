#!/usr/bin/env bash
# The Setup button opens the dialog at the meter's top, centred on it; on the
# CAT page the Check button asks the simulator on the configured port and the
# status box turns lime. The port is free again afterwards, and Cancel leaves
# the settings file alone.
source "$(dirname "$0")/lib.sh"
e2e_begin

start_sim cat --level -73
config=$E2E_RUN/ConfigVorrim-Rozi.txt
write_config "$config" "$E2E_DIR/cat" SmeterLeft=100 AutoSynch=0
cp "$config" "$E2E_LOG/config.before"

start_meter
meter_window "$METER_PID"

open_setup "$WIN" "$METER_PID"
# 100 + (353 - 412) / 2 = 71, level with the meter's top (no window manager,
# so outer and inner sizes are the same).
[ "$(window_xy "$DLG")" = "71 20" ] || fail "dialog at $(window_xy "$DLG"), not at 71 20"

# The CAT tab; the status box (left part, clear of its text) is empty at
# first, then lime after Check.
click "$DLG" 67 12
status_face=$(pixel "$DLG" 310 66)
[ "$status_face" != 0,255,0 ] || fail "status box lime before any check"
click "$DLG" 274 71
wait_for "$(slow 10)" pixel_is "$DLG" 310 66 0,255,0 ||
    fail "status box not lime: $(pixel "$DLG" 310 66)"
import -window "$DLG" "$E2E_LOG/setup_cat.png"
[ "$(requests cat 'ZZMD;')" = 2 ] || fail "$(requests cat 'ZZMD;') mode queries, not 2"

# The check has closed the port: the simulator's link opens again as the
# meter opens it, exclusively.
exec {port}<>"$E2E_DIR/cat" || fail "port not open"
flock --nonblock "$port" || fail "port still held after the check"
exec {port}>&-

# Cancel (328, 240, 75 x 25): the dialog goes, nothing is written.
click "$DLG" 365 252
wait_for "$(slow 5)" eval '[ -z "$(find_window "$METER_PID" "^Setup\$")" ]' ||
    fail "dialog still open after Cancel"
cmp -s "$config" "$E2E_LOG/config.before" || fail "Cancel changed the settings file"
[ ! -e "$E2E_RUN/ConfigVorrim-Rozi.bak" ] || fail "Cancel wrote the settings file"
echo "PASS"
