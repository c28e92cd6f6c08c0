#!/usr/bin/env bash
# A settings file that is no regular file (a FIFO with no writer, a link to
# an endless device) or is too large is refused without being read: one error
# box comes at once, saying that the file cannot be used (not that it is
# missing) and why; its OK ends the program with status 1. The program stays
# small meanwhile and leaves the FIFO, link or file as it was.
source "$(dirname "$0")/lib.sh"
e2e_begin
config=$E2E_RUN/ConfigVorrim-Rozi.txt

# Resident memory allowed while the box shows, in kB: the plain program needs
# a few tens of MB; AddressSanitizer's shadow and quarantine take more.
rss_limit=$((200 * 1024 * E2E_SLOWDOWN))

# Starts the program, waits for its one error box and sets BOX to its id
# and $E2E_LOG/$1.png to its picture.
error_box() { # NAME
    start_meter
    wait_for "$(slow 10)" eval '[ -n "$(find_window "$METER_PID" "^Error\$")" ]' ||
        fail "$1: no error box"
    local boxes
    boxes=$(xdotool search --all --onlyvisible --pid "$METER_PID" --name '^Error$' | wc -l)
    [ "$boxes" = 1 ] || fail "$1: $boxes error boxes at once"
    [ -z "$(find_window "$METER_PID")" ] || fail "$1: the meter window shows behind the error box"
    BOX=$(find_window "$METER_PID" '^Error$')
    import -window "$BOX" "$E2E_LOG/$1.png"
}

answer_box() { # NAME
    xdotool windowfocus --sync "$BOX" key Return
    wait_exit "$(slow 5)" "$METER_PID"
    [ "$EXIT_STATUS" = 1 ] || fail "$1: ended with status $EXIT_STATUS after the error box"
}

# The box's text, as its stderr line gives it.
example=$(timeout 10 env -u DISPLAY -u QT_QPA_PLATFORM "$VR_PROGRAM" --help |
    sed -n 's/^ *\(\/.*ConfigVorrim-Rozi\.example\.txt\)$/\1/p')
[ -n "$example" ] || fail "--help names no example"
box_line() { # WHY
    echo "vorrim-rozi: File ConfigVorrim-Rozi.txt cannot be used. / $1 / Replace it with a settings \
file in the folder $(cd "$E2E_RUN" && pwd -P) / An example settings file is installed as $example"
}

declare -A make=(
    [fifo]='mkfifo "$config"'
    [zero]='ln -s /dev/zero "$config"'
    [urandom]='ln -s /dev/urandom "$config"'
    [large]='write_config "$config" COM1 && head -c 1100000 /dev/zero | tr "\0" " " >>"$config"'
)
declare -A why=(
    [fifo]="It is not a regular file."
    [zero]="It is not a regular file."
    [urandom]="It is not a regular file."
    [large]="It is too large for a settings file."
)
for name in fifo zero urandom large; do
    rm -f "$config"
    eval "${make[$name]}"
    before=$(stat -c '%F %N %s %Y' "$config")
    error_box "$name"
    rss=$(awk '/^VmRSS:/ { print $2 }' "/proc/$METER_PID/status")
    [ "$rss" -lt "$rss_limit" ] || fail "$name: $rss kB resident while the box shows"
    expected=$(box_line "${why[$name]}")
    [ "$(grep -c -x -F "$expected" "$E2E_LOG/meter$E2E_METERS.log")" = 1 ] ||
        fail "$name: the box's text is not '$expected': $(cat "$E2E_LOG/meter$E2E_METERS.log")"

    answer_box "$name"
    [ "$(stat -c '%F %N %s %Y' "$config")" = "$before" ] ||
        fail "$name: now $(stat -c '%F %N %s %Y' "$config"), was $before"
    [ "$(ls -A "$E2E_RUN")" = ConfigVorrim-Rozi.txt ] || fail "$name: files made: $(ls -A "$E2E_RUN")"
done
sanitizer_quiet || fail "sanitizer report"
echo "PASS"
