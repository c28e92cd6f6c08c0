#!/usr/bin/env bash
# A Wayland session (Weston, driven through its output on Xvfb):
# - with no X display the program runs on Wayland and polls; a drag on the
#   face moves the window through the compositor, and the close keeps the
#   place in the settings file, which the program cannot know there;
# - with an X display named too (as XWayland does) and no platform chosen,
#   it runs on X: at its saved place, and a drag and a close save the new one.
source "$(dirname "$0")/lib.sh"
e2e_begin

if ! start_weston; then
    echo "SKIP: Weston does not start on this machine"
    exit 0
fi

start_sim cat
config=$E2E_RUN/ConfigVorrim-Rozi.txt
# The top edge of the wood face, where the window is.
convert "$E2E_RESOURCES/face_wood.png" -crop 353x5+0+0 +repage "$E2E_LOG/edge.png"
convert "$E2E_RESOURCES/face_wood.png" -crop 296x5+57+0 +repage "$E2E_LOG/edge_moved.png"

# --- Wayland only ---
# Under AddressSanitizer: full stacks, so that lsan.supp knows the leaks of
# Qt's Wayland client and of Mesa's EGL by their libraries.
wayland_asan=ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}fast_unwind_on_malloc=0
write_config "$config" "$E2E_DIR/cat" SmeterLeft=120 SmeterTop=90
cp "$config" "$E2E_LOG/config.before"
start_meter_env -u DISPLAY -u QT_QPA_PLATFORM WAYLAND_DISPLAY="$WAYLAND_SOCKET_NAME" "$wayland_asan" \
    XDG_SESSION_TYPE=wayland
wait_for "$(slow 10)" eval '[ "$(requests cat ZZSM0)" -gt 2 ]' || fail "the meter does not poll on Wayland"
wait_for "$(slow 5)" shows "$WESTON_WIN" 0 0 "$E2E_LOG/edge.png" ||
    fail "the meter is not at the top left of Weston's output"

# Grabbed on the dial and moved by (-57, 10), as Weston keeps a window's top
# on the output. The compositor moves the window once it has the program's
# request, which may come after the first motions: the pointer stays down,
# stirring, until the window has moved.
xdotool mousemove 200 100 mousedown 1 mousemove 172 105
stir() {
    xdotool mousemove 144 110 sleep 0.1 mousemove 143 110
    pixel_is "$WESTON_WIN" 340 5 32,64,96
}
wait_for "$(slow 10)" stir || { xdotool mouseup 1; fail "a drag does not move the window on Wayland"; }
xdotool mouseup 1
wait_for "$(slow 5)" shows "$WESTON_WIN" 0 10 "$E2E_LOG/edge_moved.png" ||
    fail "the window has not moved by the drag"

# The close button: (309, 178) in the window, now at (-57, 10).
xdotool mousemove 252 188 sleep 0.1 mousedown 1 sleep 0.1 mouseup 1
wait_exit "$(slow 10)" "$METER_PID"
[ "$EXIT_STATUS" = 0 ] || fail "the program ended with status $EXIT_STATUS on Wayland"
cmp -s "$config" "$E2E_LOG/config.before" ||
    fail "settings file after a drag and a close on Wayland: $(od -c "$config")"

# The Setup dialog has no title bar there (Qt's own would have minimise and
# maximise buttons): its surface is the dialog itself, 412 x 273. Esc closes
# it, and the meter takes clicks again.
write_config "$config" "$E2E_DIR/cat" AutoSynch=0
start_meter_env -u DISPLAY -u QT_QPA_PLATFORM WAYLAND_DISPLAY="$WAYLAND_SOCKET_NAME" "$wayland_asan" \
    XDG_SESSION_TYPE=wayland WAYLAND_DEBUG=client
wait_for "$(slow 5)" shows "$WESTON_WIN" 0 0 "$E2E_LOG/edge.png" || fail "no meter on Wayland"
xdotool mousemove 42 178 sleep 0.1 mousedown 1 sleep 0.1 mouseup 1
wait_for "$(slow 10)" grep -q -E 'create_buffer\(new id wl_buffer@[0-9]+, [0-9]+, 412, 273,' \
    "$E2E_LOG/meter$E2E_METERS.log" || fail "no Setup dialog of its own size on Wayland"
# Esc again until the dialog, once it has the keyboard, goes.
wait_for "$(slow 10)" eval 'xdotool key Escape sleep 0.2
    grep -q -E "xdg_toplevel@[0-9]+\.destroy\(" "$E2E_LOG/meter$E2E_METERS.log"' ||
    fail "Esc does not close the Setup dialog on Wayland"
xdotool mousemove 309 178 sleep 0.1 mousedown 1 sleep 0.1 mouseup 1
wait_exit "$(slow 10)" "$METER_PID"
[ "$EXIT_STATUS" = 0 ] || fail "the program ended with status $EXIT_STATUS after the Setup dialog"

# --- Wayland with an X display: X ---
write_config "$config" "$E2E_DIR/cat" SmeterLeft=300 SmeterTop=250
write_config "$E2E_LOG/config.expected" "$E2E_DIR/cat" SmeterLeft=340 SmeterTop=280
polled=$(requests cat ZZSM0)
start_meter_env -u QT_QPA_PLATFORM WAYLAND_DISPLAY="$WAYLAND_SOCKET_NAME" XDG_SESSION_TYPE=wayland
meter_window "$METER_PID"
[ "$(window_xy "$WIN")" = "300 250" ] || fail "X window at $(window_xy "$WIN"), not at 300 250"
wait_for "$(slow 5)" eval '[ "$(requests cat ZZSM0)" -gt $((polled + 2)) ]' ||
    fail "the meter does not poll on X"
drag "$WIN" 200 100 40 30
wait_for "$(slow 2)" eval '[ "$(window_xy "$WIN")" = "340 280" ]' ||
    fail "X window at $(window_xy "$WIN") after the drag, not at 340 280"
click "$WIN" 309 178
wait_exit "$(slow 5)" "$METER_PID"
[ "$EXIT_STATUS" = 0 ] || fail "the program ended with status $EXIT_STATUS on X"
cmp -s "$config" "$E2E_LOG/config.expected" || fail "settings file after the drag on X: $(od -c "$config")"
echo "PASS"
