#!/usr/bin/env bash
# vorrim-rozi-log's command line and its failures: a wrong command line ends
# with the reason and the usage on stderr and status 2; --help and --version
# print to stdout; a port that does not open at the start and an output that
# cannot be written end with status 1 and one line on stderr, and the first
# leaves no output behind; a reader that goes away ends it quietly. The
# program links no Qt library.
source "$(dirname "$0")/lib.sh"
logger_begin

if ldd "$VR_LOG" | grep -i -E 'libQt|libGL|libX11|wayland'; then
    fail "the logger links display libraries"
fi

# Arguments (parted by "|") and the start of the reason.
refused=(
    "|no port given"
    "--seconds|2|no port given"
    "a|b|unexpected argument: b"
    "--bogus|a|unknown option: --bogus"
    "-x|a|unknown option: -x"
    "a|--out|--out needs a value"
    "a|--out=|--out needs a file name"
    "a|--receiver|3|--receiver takes 1 or 2, not \"3\""
    "a|--receiver=0|--receiver takes 1 or 2, not \"0\""
    "a|--interval|4|--interval takes 5 to 500 ms, not \"4\""
    "a|--interval=501|--interval takes 5 to 500 ms, not \"501\""
    "a|--interval=2e1|--interval takes 5 to 500 ms, not \"2e1\""
    "a|--seconds|0|--seconds takes a whole number from 1 to 315360000 (ten years), not \"0\""
    "a|--seconds=1.5|--seconds takes a whole number from 1 to 315360000 (ten years), not \"1.5\""
    "a|--seconds=315360001|--seconds takes a whole number from 1 to 315360000 (ten years), not \"315360001\""
    "a|--seconds=10000000000|--seconds takes a whole number from 1 to 315360000 (ten years), not \"10000000000\""
    "a|--seconds|999999999999|--seconds takes a whole number from 1 to 315360000 (ten years), not \"999999999999\""
    "a|--calibration|1.25|--calibration takes dB from -100.0 to 100.0 with at most one decimal place, not \"1.25\""
    "a|--calibration=-100.1|--calibration takes dB from -100.0 to 100.0 with at most one decimal place, not \"-100.1\""
    "a|--mqtt|--mqtt needs a value"
    "a|--mqtt|mqtt://127.0.0.1/shack/#|--mqtt: The topic \"shack/#\" holds a wildcard (+ or #): readings go to and come from one topic named in full."
    "a|--mqtt=mqtt://127.0.0.1/+/rx|--mqtt: The topic \"+/rx\" holds a wildcard (+ or #): readings go to and come from one topic named in full."
    "a|--mqtt|http://127.0.0.1/shack|--mqtt: \"http://127.0.0.1/shack\" is no MQTT URL. The form is mqtt://[USER[:PASSWORD]@]HOST[:PORT]/TOPIC."
    "a|--mqtt|mqtt://127.0.0.1|--mqtt: The MQTT URL names no topic. The form is mqtt://[USER[:PASSWORD]@]HOST[:PORT]/TOPIC."
    "a|--mqtt-discovery=maybe|--mqtt-discovery takes on or off, not \"maybe\""
)
for case in "${refused[@]}"; do
    IFS='|' read -r -a parts <<<"$case"
    reason=${parts[-1]}
    unset 'parts[-1]'
    "$VR_LOG" "${parts[@]}" >"$E2E_DIR/stdout" 2>"$E2E_DIR/stderr"
    status=$?
    [ "$status" = 2 ] || fail "${parts[*]}: status $status, not 2"
    [ ! -s "$E2E_DIR/stdout" ] || fail "${parts[*]}: wrote to stdout"
    [ "$(head -n 1 "$E2E_DIR/stderr")" = "vorrim-rozi-log: $reason" ] ||
        fail "${parts[*]}: stderr begins $(head -n 1 "$E2E_DIR/stderr")"
    grep -q '^Usage: vorrim-rozi-log PORT' "$E2E_DIR/stderr" || fail "${parts[*]}: no usage on stderr"
done

for option in --help -h; do
    "$VR_LOG" a "$option" >"$E2E_DIR/stdout" 2>"$E2E_DIR/stderr"
    status=$?
    [ "$status" = 0 ] && [ ! -s "$E2E_DIR/stderr" ] && grep -q '^Usage: vorrim-rozi-log PORT' "$E2E_DIR/stdout" ||
        fail "$option: status $status, stdout $(head -n 1 "$E2E_DIR/stdout")"
    # Every signal it handles is named.
    for signal in SIGTERM SIGINT SIGHUP; do
        grep -q "$signal" "$E2E_DIR/stdout" || fail "$option does not name $signal"
    done
    awk 'length > 79 { exit 1 }' "$E2E_DIR/stdout" || fail "$option has lines over 79 characters"
done
version=$("$VR_LOG" --version)
[[ $version =~ ^vorrim-rozi-log\ [0-9]+\.[0-9]+\.[0-9]+$ ]] || fail "--version: $version"

# The longest run taken starts, and a signal ends it as any other.
start_sim long --level -73
start_log "$E2E_DIR/long" --seconds 315360000
wait_for "$(slow 10)" eval '[ -s "$E2E_DIR/out.csv" ] && [ "$(rows "$E2E_DIR/out.csv")" -ge 3 ]' ||
    fail "--seconds 315360000: no rows"
kill -TERM "$LOG_PID"
wait_exit "$(slow 5)" "$LOG_PID"
[ "$EXIT_STATUS" = 0 ] || fail "--seconds 315360000: status $EXIT_STATUS after SIGTERM"

# A port that does not open at the start: status 1, the reason on one line,
# and no output at all: not even the header, and no file for --out.
port_refused() {
    local port=$1 said=$2
    "$VR_LOG" "$port" >"$E2E_DIR/stdout" 2>"$E2E_DIR/stderr"
    status=$?
    [ "$status" = 1 ] || fail "$port: status $status, not 1"
    [ "$(cat "$E2E_DIR/stderr")" = "vorrim-rozi-log: $said" ] ||
        fail "$port: stderr $(cat "$E2E_DIR/stderr")"
    [ ! -s "$E2E_DIR/stdout" ] || fail "$port: stdout $(cat "$E2E_DIR/stdout")"
    "$VR_LOG" "$port" --out "$E2E_DIR/refused.csv" 2>/dev/null
    status=$?
    [ "$status" = 1 ] || fail "$port --out: status $status, not 1"
    [ ! -e "$E2E_DIR/refused.csv" ] || fail "$port --out: made $(od -c "$E2E_DIR/refused.csv")"
}
port_refused "$E2E_DIR/none" "Impossible to open serial port: $E2E_DIR/none / No such file or directory."
free_port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
port_refused "127.0.0.1:$free_port" \
    "Impossible to connect to 127.0.0.1:$free_port / Connection refused by 127.0.0.1:$free_port: no program listens on that port."

# An output that cannot be written: at the start, and once running.
start_sim cat --level -73
"$VR_LOG" "$E2E_DIR/cat" --out /dev/full 2>"$E2E_DIR/stderr"
status=$?
[ "$status" = 1 ] || fail "--out /dev/full: status $status"
[ "$(cat "$E2E_DIR/stderr")" = "vorrim-rozi-log: Levels cannot be recorded to /dev/full / There is no space left on the disk." ] ||
    fail "--out /dev/full: stderr $(cat "$E2E_DIR/stderr")"
# A reader that goes away: head takes the header and one row, and the
# logger ends as a filter does, quietly and with status 0.
"$VR_LOG" "$E2E_DIR/cat" 2>"$E2E_DIR/stderr" | head -n 2 >"$E2E_DIR/head.csv"
status=${PIPESTATUS[0]}
[ "$status" = 0 ] || fail "into a pipe closed by its reader: status $status"
[ ! -s "$E2E_DIR/stderr" ] || fail "into a pipe closed by its reader: stderr $(cat "$E2E_DIR/stderr")"
check_rows "$E2E_DIR/head.csv" 1 -73.0 S9
echo "PASS"
