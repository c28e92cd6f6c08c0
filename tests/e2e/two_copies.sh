#!/usr/bin/env bash
# Two copies in one folder share the settings file without undoing each
# other's settings: a close writes back only what that copy changed, and the
# place in receiver 1's frame.
source "$(dirname "$0")/lib.sh"
e2e_begin

start_sim cat2 --level2 -73
config=$E2E_RUN/ConfigVorrim-Rozi.txt

start_copies() { # sets first, win1, second, win2
    start_meter
    first=$METER_PID
    meter_window "$first"
    win1=$WIN
    start_meter
    second=$METER_PID
    meter_window "$second"
    win2=$WIN
}

# Receiver 2's window covers the lower part of receiver 1's, its buttons
# included: the window clicked is raised first.
close_copy() { # PID WINDOW
    xdotool windowraise "$2"
    click "$2" 309 178
    wait_exit "$(slow 5)" "$1"
    [ "$EXIT_STATUS" = 0 ] || fail "copy $1 ended with status $EXIT_STATUS"
}

# Copy 1 (no automatic start, so its Setup button works) takes another port
# (the combo's first item, when there is another one), the Black face and a
# 50 ms tick in the Setup dialog; OK saves them. Copy 2, polling the
# simulator and changing nothing, closes after that and leaves them.
write_config "$config" "$E2E_DIR/cat1" AutoSynch=0
start_meter
first=$METER_PID
meter_window "$first"
win1=$WIN
sed -i "s|^ComCat1=.*|ComCat1=$E2E_DIR/cat2;\r|; s|^AutoSynch=.*|AutoSynch=1;\r|" "$config"
start_meter
second=$METER_PID
meter_window "$second"
win2=$WIN
xdotool windowraise "$win1"
open_setup "$win1" "$first"
# CAT tab, the port combo's first item (its arrow opens the list: the box
# takes typed names too); System tab, "Black", the interval edit; OK.
click "$DLG" 67 12
click "$DLG" 114 71
xdotool key --delay 50 Home Return
click "$DLG" 123 12
click "$DLG" 125 58
click "$DLG" 85 130
# A click right of the text puts the cursor at its end.
xdotool key --delay 20 BackSpace BackSpace BackSpace BackSpace 5 0
click "$DLG" 277 252
wait_for "$(slow 5)" eval '[ -z "$(find_window "$first" "^Setup\$")" ]' || fail "dialog still open after OK"
wait_for "$(slow 5)" eval '[ "$(setting "$config" TimerInterval)" = 50 ]' ||
    fail "copy 1's OK did not save: $(tr -d '\r' <"$config")"
port=$(setting "$config" ComCat1)
[ "$port" != "$E2E_DIR/cat2" ] || echo "(one port in the list: copy 1 kept its own)"
[ "$(setting "$config" ColorBackground)" = 1 ] || fail "copy 1's face not saved: $(tr -d '\r' <"$config")"
cp "$config" "$E2E_LOG/config.copy1"
close_copy "$second" "$win2"
cmp -s "$config" "$E2E_LOG/config.copy1" ||
    fail "copy 2's close changed copy 1's settings: $(diff <(tr -d '\r' <"$E2E_LOG/config.copy1") <(tr -d '\r' <"$config"))"
close_copy "$first" "$win1"
[ "$(setting "$config" ComCat1)" = "$port" ] && [ "$(setting "$config" TimerInterval)" = 50 ] ||
    fail "copy 1's close lost its settings: $(tr -d '\r' <"$config")"

# Ten sessions, either copy closing first, leave the saved place where it was:
# receiver 2 opens 32 pixels further right and down, and takes that offset
# off again. The file is written once, before the first session.
# Both idle here.
write_config "$config" "$E2E_DIR/cat1" AutoSynch=0 SmeterLeft=100 SmeterTop=90
cp "$config" "$E2E_LOG/config.before"
for session in 1 2 3 4 5 6 7 8 9 10; do
    start_copies
    [ "$(window_xy "$win2")" = "132 122" ] ||
        fail "session $session: receiver 2 at $(window_xy "$win2"), not at 132 122"
    if [ $((session % 2)) = 0 ]; then
        close_copy "$second" "$win2"
        close_copy "$first" "$win1"
    else
        close_copy "$first" "$win1"
        close_copy "$second" "$win2"
    fi
    cmp -s "$config" "$E2E_LOG/config.before" ||
        fail "session $session changed the file: $(grep Smeter "$config")"
done

# Receiver 2 dragged by (40, 30): its close stores the place less its offset,
# and receiver 1's later close, not moved, leaves that.
start_copies
drag "$win2" 200 100 40 30
wait_for "$(slow 2)" eval '[ "$(window_xy "$win2")" = "172 152" ]' ||
    fail "receiver 2 at $(window_xy "$win2") after the drag, not at 172 152"
close_copy "$second" "$win2"
close_copy "$first" "$win1"
[ "$(setting "$config" SmeterLeft)" = 140 ] && [ "$(setting "$config" SmeterTop)" = 120 ] ||
    fail "place after receiver 2's drag: $(grep Smeter "$config")"
echo "PASS"
