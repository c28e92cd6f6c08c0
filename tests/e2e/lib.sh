# Helpers shared by the end-to-end tests: the real vorrim-rozi under Xvfb,
# against the console simulator on a pty, driven with xdotool and checked on
# screenshots. Sourced, not run:
#
#     source "$(dirname "$0")/lib.sh"
#     e2e_begin                     # temp folders, Xvfb, the clean-up trap
#     start_sim cat --level -73     # simulator on the link $E2E_DIR/cat
#     write_config "$E2E_RUN/ConfigVorrim-Rozi.txt" "$E2E_DIR/cat"
#     start_meter                   # the program in $E2E_RUN; sets METER_PID
#     meter_window "$METER_PID"     # sets WIN
#     wait_for "$(slow 1)" pixel_is "$WIN" 168 25 32,32,32 || fail "needle not at S9"
#
# Helpers that fail the test themselves (fail, meter_window, wait_exit) are
# called directly, never inside $(...), where an exit would end only the
# subshell.
#
# Folders (one fresh set per test, so tests may run side by side):
#   $E2E_DIR    the test's temp folder; simulator links are made here
#   $E2E_RUN    the program's current folder: it holds the settings file and
#               its backup and nothing else, so a test can see what was written
#   $E2E_LOG    logs of the simulators and the program, screenshots
#   VORRIM_ROZI_SLOT_FOLDER is $E2E_DIR/slots (mode 0700): the receiver slot
#   lock files live there, apart from those of any other test or session
#   (the program's own folder depends on the user alone)
#   XDG_RUNTIME_DIR is $E2E_DIR/xdg (mode 0700), for Weston's socket
#
# Environment: VR_PROGRAM and VR_SIM (CTest sets them; by hand the paths in
# build/ are used). E2E_KEEP=1 keeps the temp folder for a look afterwards.
#
# Helpers (window coordinates are client pixels of the meter window, whose
# top left is the window's position: Xvfb runs no window manager unless the
# test starts one with start_wm):
#   fail MESSAGE                  print MESSAGE and the logs, exit 1
#   slow SECONDS                  SECONDS, stretched when the program runs
#                                 under AddressSanitizer
#   wait_for SECONDS COMMAND...   run COMMAND every 50 ms until it succeeds;
#                                 status 1 when it has not within SECONDS
#   start_sim NAME [OPTION...]    simulator on the link $E2E_DIR/NAME, every
#                                 command it receives logged to
#                                 $E2E_LOG/NAME.log; sets SIM_PID
#   start_sim_tcp NAME [OPTION...]
#                                 simulator listening on 127.0.0.1, on a free
#                                 port unless OPTION holds --tcp PORT (to
#                                 start it again on the same port); logs as
#                                 start_sim does; sets SIM_PID, SIM_ADDR
#                                 (127.0.0.1:PORT) and SIM_TCP_PORT
#   start_sim_gqrx NAME [OPTION...]
#                                 as start_sim_tcp, the simulator standing in
#                                 for gqrx's remote control (--gqrx); SIM_ADDR
#                                 is the port name gqrx:127.0.0.1:PORT
#   start_sim_tci NAME [OPTION...]
#                                 as start_sim_tcp, the simulator standing in
#                                 for a console's TCI server (--tci); SIM_ADDR
#                                 is the port name tci:127.0.0.1:PORT
#   requests NAME [COMMAND]       how many commands (or COMMAND, e.g. ZZSM1;)
#                                 the simulator NAME has received
#   write_config FILE PORT [KEY=VALUE...]
#                                 the example settings file (8 lines, CR LF)
#                                 with ComCat1=PORT and the given values
#   start_meter [FOLDER]          vorrim-rozi with FOLDER (default $E2E_RUN)
#                                 as its current folder; sets METER_PID
#   start_meter_env ARG...        vorrim-rozi in $E2E_RUN under
#                                 env ARG... (-u NAME, NAME=VALUE); sets
#                                 METER_PID
#   start_meter_args ARG...       vorrim-rozi in $E2E_RUN with the
#                                 arguments ARG... (--record FILE); sets
#                                 METER_PID
#   find_window PID [NAME]        id of a visible window of PID titled NAME
#                                 (default the meter's), if there is one now
#   meter_window PID              waits for the meter window of PID and sets
#                                 WIN to its id; fails the test on a time-out
#   open_setup WINDOW PID         clicks the Setup button of the meter
#                                 WINDOW, waits for the Setup dialog of PID
#                                 and sets DLG to its id; fails on a time-out
#   stop_polling WINDOW           clicks Synch of the polling meter WINDOW and
#                                 waits for the needle to park
#   check_turns_lime PID WHAT     with polling stopped: opens Setup of the
#                                 meter WIN of PID, runs Check on the CAT tab
#                                 and waits for the status box to turn lime
#                                 (WHAT names the link in the failure)
#   window_xy WINDOW              prints "X Y", the window's screen position
#                                 (without a window manager only)
#   start_wm                      openbox on the display (after e2e_begin);
#                                 waits until it manages windows
#   start_weston                  Weston on the display (after e2e_begin),
#                                 its output an X window at the top left of
#                                 the meter's size; sets WAYLAND_SOCKET_NAME
#                                 and WESTON_WIN. Status 1 when Weston does
#                                 not start; fails the test when it starts
#                                 but its shell does not
#   client_xy WINDOW              prints "X Y", the screen position of the
#                                 window's client area, also inside a
#                                 window manager's frame
#   frame_geometry WINDOW         prints "X Y WIDTH HEIGHT", the outer edge of
#                                 the window manager's frame around WINDOW
#                                 (WINDOW itself when it has none)
#   pixel WINDOW X Y              prints "R,G,B" of the screen there
#   pixel_is WINDOW X Y R,G,B     status 0 when the screen shows that colour
#   needle_tip LEVEL              prints "X Y", where the needle's dark stroke
#                                 ends for LEVEL dBm (not clamped to the arc)
#   shows WINDOW X Y PNG          status 0 when the screen at (X, Y) shows
#                                 PNG pixel for pixel
#   click WINDOW X Y              left click
#   drag WINDOW X Y DX DY         press the left button at (X, Y), move by
#                                 DX, DY, release
#   running PID                   status 0 while PID has not ended
#   wait_exit SECONDS PID         waits for PID (a child of the test) to end
#                                 and sets EXIT_STATUS; fails on a time-out
#   cpu_ticks PID                 user + system clock ticks used by PID so far
#   file_state FILE               prints size, mtime (ns) and checksum of FILE
#   setting FILE KEY              prints the value of KEY in the settings
#                                 FILE (the text between "KEY=" and ";")
#   on_screen WINDOW              status 0 when the whole window lies on the
#                                 screen (without a window manager only)
#   sanitizer_quiet               status 0 when no program log holds a report
#                                 of AddressSanitizer, LeakSanitizer or UBSan;
#                                 prints the reports otherwise
#   start_broker NAME [PORT]      mosquitto of the test's own on 127.0.0.1
#                                 (never the system's service), on a free
#                                 port unless PORT is given (to start it again
#                                 on the same port); its configuration
#                                 $E2E_DIR/NAME.conf, its log
#                                 $E2E_LOG/NAME.log; sets BROKER_PID and
#                                 BROKER_PORT

# shellcheck disable=SC2034 # WIN, DLG, EXIT_STATUS, E2E_RESOURCES, ... are read by the tests
E2E_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
# Absolute paths: the program runs in its own folder.
VR_PROGRAM=$(readlink -m "${VR_PROGRAM:-$E2E_ROOT/build/ui/meter/vorrim-rozi}")
VR_SIM=$(readlink -m "${VR_SIM:-$E2E_ROOT/build/tools/sim/vorrim-rozi-sim}")
E2E_RESOURCES=$E2E_ROOT/resources
E2E_PIDS=()
E2E_XVFB_PID=

fail() {
    echo "FAIL: $*" >&2
    if [ -n "$E2E_XVFB_PID" ] && ! running "$E2E_XVFB_PID"; then
        echo "(Xvfb on ${DISPLAY:-no display} has ended)" >&2
    fi
    if [ -n "${E2E_LOG:-}" ] && [ -d "$E2E_LOG" ]; then
        for log in "$E2E_LOG"/*.log; do
            [ -s "$log" ] || continue
            echo "--- $(basename "$log") (last lines)" >&2
            tail -n 15 "$log" >&2
        done
    fi
    exit 1
}

e2e_cleanup() {
    local status=$?
    local pid
    for pid in "${E2E_PIDS[@]}"; do
        kill "$pid" 2>/dev/null || true
    done
    for pid in "${E2E_PIDS[@]}"; do
        wait "$pid" 2>/dev/null || true
    done
    if [ -n "$E2E_XVFB_PID" ]; then
        kill "$E2E_XVFB_PID" 2>/dev/null || true
        wait "$E2E_XVFB_PID" 2>/dev/null || true
    fi
    if [ "${E2E_KEEP:-0}" = 1 ]; then
        echo "Kept $E2E_DIR" >&2
    elif [ -n "${E2E_DIR:-}" ]; then
        rm -rf "$E2E_DIR"
    fi
    exit "$status"
}

# Time-outs are generous limits for a loaded machine, never expected
# durations. A program built with AddressSanitizer runs several times slower.
E2E_SLOWDOWN=1
slow() {
    awk -v s="$1" -v f="$E2E_SLOWDOWN" 'BEGIN { print s * f }'
}

wait_for() {
    local limit=$1
    shift
    local deadline=$((${EPOCHREALTIME/./} + $(awk -v s="$limit" 'BEGIN { printf "%d", s * 1000000 }')))
    while true; do
        "$@" && return 0
        [ "${EPOCHREALTIME/./}" -lt "$deadline" ] || return 1
        sleep 0.05
    done
}

e2e_begin() {
    set -uo pipefail
    local tool
    for tool in Xvfb xdotool import compare; do
        command -v "$tool" >/dev/null || fail "$tool is missing (bash scripts/setup.sh installs it)"
    done
    [ -x "$VR_PROGRAM" ] || fail "no program at $VR_PROGRAM (build first)"
    [ -x "$VR_SIM" ] || fail "no simulator at $VR_SIM (build first)"
    if ldd "$VR_PROGRAM" 2>/dev/null | grep -q libasan; then
        E2E_SLOWDOWN=4
    fi

    E2E_DIR=$(mktemp -d "${TMPDIR:-/tmp}/vr-e2e.XXXXXX") || fail "no temp folder"
    trap e2e_cleanup EXIT
    trap 'exit 1' INT TERM
    E2E_RUN=$E2E_DIR/run
    E2E_LOG=$E2E_DIR/log
    mkdir -p "$E2E_RUN" "$E2E_LOG"
    mkdir -m 0700 "$E2E_DIR/xdg" "$E2E_DIR/slots"
    export XDG_RUNTIME_DIR=$E2E_DIR/xdg
    export VORRIM_ROZI_SLOT_FOLDER=$E2E_DIR/slots
    # The program draws on Xvfb, also when the test run has chosen the
    # offscreen platform for the widget tests (scripts/test.sh exports that)
    # or the session is a Wayland one.
    export QT_QPA_PLATFORM=xcb
    # Under LeakSanitizer: leaks of the system's libraries are not ours.
    export LSAN_OPTIONS="suppressions=$E2E_ROOT/tests/e2e/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"

    local attempt
    for attempt in 1 2 3; do
        e2e_start_xvfb && break
        [ "$attempt" = 3 ] && fail "no X display"
    done
    cd "$E2E_RUN" || fail "cannot enter $E2E_RUN"
}

# Xvfb picks a free display and writes its number when it is ready; a display
# that a client cannot reach at once is given up for another. Without
# -noreset the server resets whenever its last client leaves (a screenshot, a
# click), and drops a program that connects during the reset.
e2e_start_xvfb() {
    if [ -n "$E2E_XVFB_PID" ]; then
        kill "$E2E_XVFB_PID" 2>/dev/null
        wait "$E2E_XVFB_PID" 2>/dev/null
    fi
    rm -f "$E2E_DIR/display"
    Xvfb -displayfd 3 -screen 0 800x600x24 -nolisten tcp -noreset 3>"$E2E_DIR/display" \
        >>"$E2E_LOG/xvfb.log" 2>&1 &
    E2E_XVFB_PID=$!
    wait_for "$(slow 10)" test -s "$E2E_DIR/display" || return 1
    export DISPLAY=:$(head -n 1 "$E2E_DIR/display")
    xdotool getdisplaygeometry >/dev/null 2>>"$E2E_LOG/xvfb.log"
}

# openbox with its stock settings (none of the user's), logging to
# $E2E_LOG/openbox.log. It names itself on the root window once it has taken
# over the window management; from then on every new window is framed.
start_wm() {
    command -v openbox >/dev/null || fail "openbox is missing (bash scripts/setup.sh installs it)"
    mkdir -p "$E2E_DIR/wm-config"
    XDG_CONFIG_HOME=$E2E_DIR/wm-config openbox --sm-disable >>"$E2E_LOG/openbox.log" 2>&1 &
    E2E_PIDS+=($!)
    wait_for "$(slow 10)" eval 'xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"' ||
        fail "openbox does not manage the display"
}

# Weston's x11 backend draws its output into an X window of the test's Xvfb,
# so that xdotool's pointer and keys reach Wayland clients and import sees
# what they show. Its desktop shell puts a new window at a random place where
# it fits whole; an output of the meter window's size leaves the top left
# only. The background is 32,64,96.
start_weston() {
    command -v weston >/dev/null || fail "weston is missing (bash scripts/setup.sh installs it)"
    WAYLAND_SOCKET_NAME=wayland-vr
    printf '[shell]\npanel-position=none\nlocking=false\nbackground-color=0xff204060\n' \
        >"$E2E_DIR/weston.ini"
    weston --backend=x11-backend.so --use-pixman --width=353 --height=196 \
        --socket="$WAYLAND_SOCKET_NAME" --config="$E2E_DIR/weston.ini" \
        --log="$E2E_LOG/weston.log" >/dev/null 2>&1 &
    local pid=$!
    E2E_PIDS+=("$pid")
    wait_for "$(slow 10)" eval 'WESTON_WIN=$(xdotool search --class "^Weston Compositor$" 2>/dev/null |
        head -n 1); [ -n "$WESTON_WIN" ] || ! running "$pid"' || return 1
    wait_for "$(slow 10)" eval 'test -S "$XDG_RUNTIME_DIR/$WAYLAND_SOCKET_NAME" || ! running "$pid"'
    running "$pid" && [ -n "$WESTON_WIN" ] || return 1
    # The shell is ready once its background shows.
    wait_for "$(slow 10)" pixel_is "$WESTON_WIN" 5 5 32,64,96 || fail "Weston's shell shows no background"
}

start_sim() {
    local name=$1
    shift
    rm -f "$E2E_DIR/$name"
    "$VR_SIM" --link "$E2E_DIR/$name" --log "$@" >/dev/null 2>"$E2E_LOG/$name.log" &
    SIM_PID=$!
    E2E_PIDS+=("$SIM_PID")
    wait_for "$(slow 5)" test -L "$E2E_DIR/$name" || fail "simulator $name did not start"
}

# A later --tcp in the options wins over the first, which asks for any
# free port; the simulator prints the address it listens on first.
start_sim_tcp() {
    e2e_sim_listening --tcp '127\.0\.0\.1' "$@"
}

# As start_sim_tcp: a later --gqrx PORT in the options wins.
start_sim_gqrx() {
    e2e_sim_listening --gqrx 'gqrx:127\.0\.0\.1' "$@"
}

# As start_sim_tcp: a later --tci PORT in the options wins.
start_sim_tci() {
    e2e_sim_listening --tci 'tci:127\.0\.0\.1' "$@"
}

# The simulator with OPTION (--tcp, --gqrx or --tci) on a free port, and the port
# name it prints, which begins with PATTERN (a regular expression).
e2e_sim_listening() {
    local option=$1 pattern=$2 name=$3
    shift 3
    rm -f "$E2E_DIR/$name.addr"
    "$VR_SIM" "$option" 0 --log "$@" >"$E2E_DIR/$name.addr" 2>"$E2E_LOG/$name.log" &
    SIM_PID=$!
    E2E_PIDS+=("$SIM_PID")
    wait_for "$(slow 5)" eval 'grep -q "^$pattern:[0-9]" "$E2E_DIR/$name.addr" || ! running "$SIM_PID"'
    SIM_ADDR=$(head -n 1 "$E2E_DIR/$name.addr")
    SIM_TCP_PORT=${SIM_ADDR##*:}
    [ -n "$SIM_TCP_PORT" ] && running "$SIM_PID" || fail "simulator $name did not listen"
}

# True once something listens on TCP port $1 (any local address), seen in
# the kernel's table without connecting: rigctld (Hamlib 4.5) closes a
# client's descriptor number a second time when the client leaves, which
# can cut the next client's connection that got the same number.
tcp_listening() {
    local hex
    hex=$(printf '%04X' "$1")
    cat /proc/net/tcp /proc/net/tcp6 2>/dev/null |
        awk -v port=":$hex" '$4 == "0A" && substr($2, length($2) - 4) == port { found = 1 }
            END { exit !found }'
}

# Hamlib's rigctld with its dummy rig (model 1) on 127.0.0.1, its output in
# $E2E_LOG/rigctld.log; the options given go to it as well. Sets RIG_PORT
# and RIG_PID. A port free a moment ago may be taken before rigctld binds
# it: up to three tries.
start_rigctld() {
    command -v rigctld >/dev/null || fail "rigctld is missing (bash scripts/setup.sh installs it)"
    local attempt
    for attempt in 1 2 3; do
        RIG_PORT=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])') ||
            fail "no free port"
        rigctld -m 1 -T 127.0.0.1 -t "$RIG_PORT" "$@" >>"$E2E_LOG/rigctld.log" 2>&1 &
        RIG_PID=$!
        E2E_PIDS+=("$RIG_PID")
        wait_for "$(slow 5)" eval 'tcp_listening "$RIG_PORT" || ! running "$RIG_PID"'
        running "$RIG_PID" && tcp_listening "$RIG_PORT" && return 0
        kill "$RIG_PID" 2>/dev/null
    done
    fail "rigctld did not listen"
}

start_broker() {
    command -v mosquitto >/dev/null || fail "mosquitto is missing (bash scripts/setup.sh installs it)"
    local name=$1 port=${2:-} attempt
    for attempt in 1 2 3; do
        BROKER_PORT=$port
        [ -n "$BROKER_PORT" ] ||
            BROKER_PORT=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])') ||
            fail "no free port"
        # Run as root, mosquitto would become the user "mosquitto".
        printf 'listener %s 127.0.0.1\nallow_anonymous true\npersistence false\nuser %s\n' \
            "$BROKER_PORT" "$(id -un)" >"$E2E_DIR/$name.conf"
        mosquitto -c "$E2E_DIR/$name.conf" >>"$E2E_LOG/$name.log" 2>&1 &
        BROKER_PID=$!
        E2E_PIDS+=("$BROKER_PID")
        wait_for "$(slow 5)" eval 'tcp_listening "$BROKER_PORT" || ! running "$BROKER_PID"'
        running "$BROKER_PID" && tcp_listening "$BROKER_PORT" && return 0
        kill "$BROKER_PID" 2>/dev/null
        # The same port again: it may still be held a moment after a kill.
        [ -n "$port" ] && sleep 1
    done
    fail "mosquitto $name did not listen"
}

requests() {
    # The log's command lines begin with a time stamp, HH:MM:SS.mmm.
    local name=$1 command=${2:-;}
    grep -E '^[0-9]{2}:[0-9]{2}:[0-9]{2}' "$E2E_LOG/$name.log" | grep -c -F -- "$command" || true
}

write_config() {
    local file=$1 port=$2
    shift 2
    local -A value=([ColorBackground]=0 [SmeterTop]=20 [SmeterLeft]=20 [TimerInterval]=20
        [AvgOn]=0 [AvgType]=1 [AutoSynch]=1)
    local pair
    for pair in "$@"; do
        value[${pair%%=*}]=${pair#*=}
    done
    {
        printf 'ComCat1=%s;\r\n' "$port"
        local key
        for key in ColorBackground SmeterTop SmeterLeft TimerInterval AvgOn AvgType AutoSynch; do
            printf '%s=%s;\r\n' "$key" "${value[$key]}"
        done
    } >"$file"
}

E2E_METERS=0
start_meter() {
    local folder=${1:-$E2E_RUN}
    E2E_METERS=$((E2E_METERS + 1))
    (cd "$folder" && exec "$VR_PROGRAM") >"$E2E_LOG/meter$E2E_METERS.log" 2>&1 &
    METER_PID=$!
    E2E_PIDS+=("$METER_PID")
}

start_meter_env() {
    E2E_METERS=$((E2E_METERS + 1))
    (cd "$E2E_RUN" && exec env "$@" "$VR_PROGRAM") >"$E2E_LOG/meter$E2E_METERS.log" 2>&1 &
    METER_PID=$!
    E2E_PIDS+=("$METER_PID")
}

start_meter_args() {
    E2E_METERS=$((E2E_METERS + 1))
    (cd "$E2E_RUN" && exec "$VR_PROGRAM" "$@") >"$E2E_LOG/meter$E2E_METERS.log" 2>&1 &
    METER_PID=$!
    E2E_PIDS+=("$METER_PID")
}

find_window() {
    xdotool search --all --onlyvisible --pid "$1" --name "${2:-^Vorrim-Rozi\$}" 2>/dev/null | head -n 1
}

meter_window() {
    local pid=$1
    wait_for "$(slow 10)" eval 'WIN=$(find_window "$pid"); [ -n "$WIN" ]' ||
        fail "no meter window of process $pid"
}

open_setup() {
    local pid=$2
    # The Setup button: (30, 167), 25 x 23.
    click "$1" 42 178
    wait_for "$(slow 10)" eval 'DLG=$(find_window "$pid" "^Setup\$"); [ -n "$DLG" ]' ||
        fail "no Setup dialog of process $pid"
}

stop_polling() {
    # Synch: (61, 167), 25 x 23; the needle's rest passes (66, 78).
    click "$1" 73 178
    wait_for "$(slow 2)" pixel_is "$1" 66 78 32,32,32 || fail "needle not parked after stop"
}

check_turns_lime() {
    open_setup "$WIN" "$1"
    # The CAT tab, then Check; the status box's left part is clear of its text.
    click "$DLG" 67 12
    click "$DLG" 274 71
    wait_for "$(slow 10)" pixel_is "$DLG" 310 66 0,255,0 ||
        fail "status box not lime after the check over $2: $(pixel "$DLG" 310 66)"
}

window_xy() {
    local X Y WINDOW SCREEN WIDTH HEIGHT
    eval "$(xdotool getwindowgeometry --shell "$1")"
    echo "$X $Y"
}

# xdotool's position is off by the frame's offset inside a window manager's
# frame; xwininfo's absolute one is not.
client_xy() {
    xwininfo -id "$1" | awk '/Absolute upper-left X:/ { x = $NF } /Absolute upper-left Y:/ { y = $NF }
        END { print x, y }'
}

frame_geometry() {
    local window=$1 root parent
    # The frame is the window's ancestor that is a child of the root window.
    while true; do
        read -r root parent < <(xwininfo -id "$window" -tree |
            awk '/Root window id:/ { r = $4 } /Parent window id:/ { p = $4 } END { print r, p }')
        if [ -z "$parent" ] || [ "$parent" = "$root" ]; then
            break
        fi
        window=$parent
    done
    # Absolute places and sizes are those inside the X border.
    xwininfo -id "$window" | awk '/Absolute upper-left X:/ { x = $NF } /Absolute upper-left Y:/ { y = $NF }
        /Width:/ { w = $NF } /Height:/ { h = $NF } /Border width:/ { b = $NF }
        END { print x - b, y - b, w + 2 * b, h + 2 * b }'
}

pixel() {
    local x y
    read -r x y < <(window_xy "$1")
    import -window root -crop "1x1+$((x + $2))+$((y + $3))" -depth 8 txt:- |
        sed -n 's/^0,0: *(\([0-9]*\),\([0-9]*\),\([0-9]*\).*/\1,\2,\3/p'
}

pixel_is() {
    [ "$(pixel "$1" "$2" "$3")" = "$4" ]
}

# Radius 145 from the pivot (178, 170), at the angle of core/NeedleAngle.cpp,
# each coordinate rounded on its own.
needle_tip() {
    awk -v level="$1" 'function round(v) { return v < 0 ? -int(-v + 0.5) : int(v + 0.5) }
        BEGIN {
            pi = 3.14159265358979323846
            angle = ((level + 130 - 3.5) * 0.55 / 114 + 0.22) * pi
            print 178 - round(145 * cos(angle)), 170 - round(145 * sin(angle))
        }'
}

shows() {
    local x y size differ
    read -r x y < <(window_xy "$1")
    size=$(identify -format '%wx%h' "$4") || return 1
    differ=$(import -window root -crop "$size+$((x + $2))+$((y + $3))" +repage png:- |
        compare -metric AE png:- "$4" null: 2>&1)
    [ "$differ" = 0 ]
}

click() {
    local x y
    read -r x y < <(window_xy "$1")
    xdotool mousemove "$((x + $2))" "$((y + $3))" click 1
}

drag() {
    local x y
    read -r x y < <(window_xy "$1")
    local fromX=$((x + $2)) fromY=$((y + $3))
    xdotool mousemove "$fromX" "$fromY" mousedown 1 \
        mousemove "$((fromX + $4 / 2))" "$((fromY + $5 / 2))" \
        mousemove "$((fromX + $4))" "$((fromY + $5))" mouseup 1
}

running() {
    local state
    state=$(sed 's/.*) //' "/proc/$1/stat" 2>/dev/null | cut -d ' ' -f 1)
    [ -n "$state" ] && [ "$state" != Z ]
}

wait_exit() {
    local limit=$1 pid=$2
    wait_for "$limit" eval '! running "$pid"' || fail "process $pid did not end within ${limit}s"
    EXIT_STATUS=0
    wait "$pid" || EXIT_STATUS=$?
}

cpu_ticks() {
    # Fields 14 and 15 of /proc/PID/stat, counted after the command name.
    sed 's/.*) //' "/proc/$1/stat" | awk '{ print $12 + $13 }'
}

file_state() {
    stat -c '%s %.9Y' "$1" && cksum <"$1"
}

setting() {
    sed -n "s/^$2=\([^;]*\);.*/\1/p" "$1" | head -n 1
}

on_screen() {
    local X Y WIDTH HEIGHT WINDOW SCREEN screenWidth screenHeight
    eval "$(xdotool getwindowgeometry --shell "$1")"
    read -r screenWidth screenHeight < <(xdotool getdisplaygeometry)
    [ "$X" -ge 0 ] && [ "$Y" -ge 0 ] &&
        [ $((X + WIDTH)) -le "$screenWidth" ] && [ $((Y + HEIGHT)) -le "$screenHeight" ]
}

sanitizer_quiet() {
    ! grep -h -E 'runtime error:|ERROR: (Address|Leak)Sanitizer|SUMMARY: (Address|Undefined)' \
        "$E2E_LOG"/meter*.log 2>/dev/null
}
