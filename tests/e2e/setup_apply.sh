#!/usr/bin/env bash
# In the Setup dialog, "RX 2" on the CAT page and "Black" on the System page,
# then OK: the meter shows the Black face with the RX2 lamp lit, and the
# settings file is written with the Black face.
source "$(dirname "$0")/lib.sh"
e2e_begin

start_sim cat --level -73
config=$E2E_RUN/ConfigVorrim-Rozi.txt
write_config "$config" "$E2E_DIR/cat" SmeterLeft=100 AutoSynch=0
convert "$E2E_RESOURCES/face_black.png" -crop 353x20+0+0 +repage "$E2E_LOG/black_top.png"
convert "$E2E_RESOURCES/face_wood.png" -crop 353x20+0+0 +repage "$E2E_LOG/wood_top.png"

start_meter
meter_window "$METER_PID"
wait_for "$(slow 5)" shows "$WIN" 0 0 "$E2E_LOG/wood_top.png" || fail "not the Wood face at start"
shows "$WIN" 41 24 "$E2E_RESOURCES/lamp_rx1_on.png" || fail "RX1 lamp not lit at start"

open_setup "$WIN" "$METER_PID"

# CAT tab, "RX 2"; System tab, "Black"; OK.
click "$DLG" 67 12
click "$DLG" 103 138
click "$DLG" 123 12
click "$DLG" 125 58
import -window "$DLG" "$E2E_LOG/setup_system.png"
click "$DLG" 277 252
wait_for "$(slow 5)" eval '[ -z "$(find_window "$METER_PID" "^Setup\$")" ]' ||
    fail "dialog still open after OK"

wait_for "$(slow 5)" shows "$WIN" 0 0 "$E2E_LOG/black_top.png" || fail "not the Black face after OK"
shows "$WIN" 294 24 "$E2E_RESOURCES/lamp_rx2_on.png" || fail "RX2 lamp not lit"
shows "$WIN" 41 24 "$E2E_RESOURCES/lamp_rx1_off.png" || fail "RX1 lamp still lit"
grep -q 'ColorBackground=1;' "$config" || fail "settings file not written: $(od -c "$config")"
[ -e "$E2E_RUN/ConfigVorrim-Rozi.bak" ] || fail "no backup of the old settings file"
echo "PASS"
