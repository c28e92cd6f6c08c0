#!/usr/bin/env bash
# A settings file that is no regular file (a FIFO with no writer, a link to
# an endless device) is refused without being read: one error box comes at
# once, saying what the missing-file box says and why on a further line; its
# OK ends the program, which stays small meanwhile and leaves the FIFO or link
# as it was.
source "$(dirname "$0")/lib.sh"
e2e_begin
config=$E2E_RUN/ConfigVorrim-Rozi.txt

# Resident memory allowed while the box shows, in kB: the plain program needs
# a few tens of MB; AddressSanitizer's shadow and quarantine take more.
rss_limit=$((200 * 1024 * E2E_SLOWDOWN))

BOX_W=0 BOX_H=0
# Starts the program, waits for its one error box and sets BOX to its id,
# BOX_W and BOX_H to its size and $E2E_LOG/$1.png to its picture.
error_box() { # NAME
    start_meter
    wait_for "$(slow 10)" eval '[ -n "$(find_window "$METER_PID" "^Error\$")" ]' ||
        fail "$1: no error box"
    local boxes
    boxes=$(xdotool search --all --onlyvisible --pid "$METER_PID" --name '^Error$' | wc -l)
    [ "$boxes" = 1 ] || fail "$1: $boxes error boxes at once"
    [ -z "$(find_window "$METER_PID")" ] || fail "$1: the meter window shows behind the error box"
    BOX=$(find_window "$METER_PID" '^Error$')
    read -r BOX_W BOX_H < <(xwininfo -id "$BOX" | awk '/Width:/ { w = $NF } /Height:/ { h = $NF }
        END { print w, h }')
    import -window "$BOX" "$E2E_LOG/$1.png"
}

answer_box() { # NAME
    xdotool windowfocus --sync "$BOX" key Return
    wait_exit "$(slow 5)" "$METER_PID"
    [ "$EXIT_STATUS" = 0 ] || fail "$1: ended with status $EXIT_STATUS after the error box"
}

# The missing file's box, for its first lines: "File ConfigVorrim-Rozi.txt
# not found." and the folder.
error_box missing
answer_box missing
missing_w=$BOX_W missing_h=$BOX_H

declare -A make=(
    [fifo]='mkfifo "$config"'
    [zero]='ln -s /dev/zero "$config"'
    [urandom]='ln -s /dev/urandom "$config"'
)
for name in fifo zero urandom; do
    rm -f "$config"
    eval "${make[$name]}"
    before=$(stat -c '%F %N' "$config")
    error_box "$name"
    rss=$(awk '/^VmRSS:/ { print $2 }' "/proc/$METER_PID/status")
    [ "$rss" -lt "$rss_limit" ] || fail "$name: $rss kB resident while the box shows"

    # One line more than the missing file's box, the lines above it the
    # same: the top margin and two lines, at most two line pitches and a bit.
    line=$((BOX_H - missing_h))
    [ "$line" -gt 0 ] || fail "$name: box ${BOX_W}x$BOX_H, no taller than the missing file's"
    top=$((2 * line + 8))
    width=$((BOX_W < missing_w ? BOX_W : missing_w))
    convert "$E2E_LOG/missing.png" -crop "${width}x$top+0+0" +repage "$E2E_LOG/missing_top.png"
    convert "$E2E_LOG/$name.png" -crop "${width}x$top+0+0" +repage "$E2E_LOG/${name}_top.png"
    differ=$(compare -metric AE "$E2E_LOG/missing_top.png" "$E2E_LOG/${name}_top.png" null: 2>&1)
    [ "$differ" = 0 ] || fail "$name: the box's first lines are not the missing file's ($differ pixels)"

    answer_box "$name"
    [ "$(stat -c '%F %N' "$config")" = "$before" ] ||
        fail "$name: now $(stat -c '%F %N' "$config"), was $before"
    [ "$(ls -A "$E2E_RUN")" = ConfigVorrim-Rozi.txt ] || fail "$name: files made: $(ls -A "$E2E_RUN")"
done
sanitizer_quiet || fail "sanitizer report"
echo "PASS"
