#!/usr/bin/env bash
# Under a window manager the Setup dialog's frame, title bar included, opens
# level with the meter's top and centred on it, kept inside the screen on every
# edge by its outer size; at the first opening, before the window manager has
# framed the dialog once, as at the second. A meter at or near the screen's
# top keeps the dialog's title bar on screen.
source "$(dirname "$0")/lib.sh"
e2e_begin
start_wm

start_sim cat --level -73
config=$E2E_RUN/ConfigVorrim-Rozi.txt
read -r screen_w screen_h < <(xdotool getdisplaygeometry)
declare -A place

# Where the rule puts the dialog's frame (outer top-left) by the meter's.
expected_place() {
    local mx my mw dw dh x y
    read -r mx my mw _ < <(frame_geometry "$WIN")
    read -r _ _ dw dh < <(frame_geometry "$DLG")
    x=$((mx + (mw - dw) / 2))
    y=$my
    [ $((x + dw)) -le "$screen_w" ] || x=$((screen_w - dw))
    [ $((y + dh)) -le "$screen_h" ] || y=$((screen_h - dh))
    [ "$x" -ge 0 ] || x=0
    [ "$y" -ge 0 ] || y=0
    echo "$x $y"
}

frame_xy() {
    frame_geometry "$1" | cut -d ' ' -f 1,2
}

# The meter's frame stays where it is for a moment.
meter_settled() {
    local before
    before=$(frame_xy "$WIN")
    sleep 0.2
    [ "$(frame_xy "$WIN")" = "$before" ]
}

placed_right() {
    [ "$(frame_xy "$DLG")" = "$(expected_place)" ]
}

# Cancel (328, 240, 75 x 25), clicked by the client area's place, which
# xdotool does not give inside a frame.
cancel_setup() {
    local x y
    read -r x y < <(client_xy "$DLG")
    xdotool mousemove "$((x + 365))" "$((y + 252))" click 1
    wait_for "$(slow 5)" eval '[ -z "$(find_window "$METER_PID" "^Setup\$")" ]' ||
        fail "dialog still open after Cancel"
}

# Meter left and top: mid-screen; near the top, where the frame's title bar
# would be above the screen if the client area were put at the meter's top;
# at the top; near the left edge, where the centred dialog would begin left
# of the screen; at the bottom right (openbox keeps the meter itself on screen),
# where the frame's size decides the place. The meter has no frame, so
# open_setup's click lands on its Setup button.
for meter in "200 100" "200 10" "200 0" "20 100" "600 400"; do
    read -r left top <<<"$meter"
    write_config "$config" "$E2E_DIR/cat" SmeterLeft="$left" SmeterTop="$top" AutoSynch=0
    start_meter
    meter_window "$METER_PID"
    # The Setup dialog is placed by where the meter is when it opens: on a
    # busy machine the meter may still be on its way from where openbox first
    # put it.
    wait_for "$(slow 5)" meter_settled || fail "meter at $meter never settled"

    for opening in first second; do
        open_setup "$WIN" "$METER_PID"
        wait_for "$(slow 5)" placed_right ||
            fail "meter at $meter, $opening opening: frame at $(frame_xy "$DLG")," \
                "not at $(expected_place); meter frame $(frame_geometry "$WIN")," \
                "dialog frame $(frame_geometry "$DLG")"
        read -r _ frame_top < <(frame_xy "$DLG")
        [ "$frame_top" -ge 0 ] || fail "meter at $meter, $opening opening: title bar above the screen"
        place[$opening]=$(frame_xy "$DLG")
        cancel_setup
    done
    [ "${place[first]}" = "${place[second]}" ] ||
        fail "meter at $meter: first opening at ${place[first]}, second at ${place[second]}"

    kill "$METER_PID"
    wait_exit "$(slow 5)" "$METER_PID"
done
echo "PASS"
