# shellcheck shell=bash
# Helpers of the logger's tests: those of tests/e2e/lib.sh for the simulator,
# rigctld, waiting and failing, with no X display at all. Sourced:
#
#     source "$(dirname "$0")/lib.sh"
#     logger_begin                  # temp folder, clean-up trap, no display
#     start_sim cat --level -73     # as in tests/e2e
#     "$VR_LOG" "$E2E_DIR/cat" --seconds 2 >"$E2E_DIR/out.csv"
#     check_rows "$E2E_DIR/out.csv" 1 -73.0 S9
#
# VR_LOG and VR_SIM name the programs (CTest sets them; by hand the paths in
# build/ are used).
#
#   start_log ARG...              the logger in the background in $E2E_DIR,
#                                 stdout to $E2E_DIR/out.csv, stderr to
#                                 $E2E_LOG/logger.log, SIGINT not ignored;
#                                 sets LOG_PID
#   rows FILE                     prints the number of rows (lines but the
#                                 header)
#   check_rows FILE RECEIVER LEVEL S_METER
#                                 fails the test unless FILE is a recording:
#                                 the header first, then rows of 7 fields with
#                                 that receiver, level and s_meter (smoothed
#                                 as the level), no tag, time_utc the UTC
#                                 time of unix_ms, and unix_ms never falling

# shellcheck source=../e2e/lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/../e2e/lib.sh"
VR_LOG=$(readlink -m "${VR_LOG:-$E2E_ROOT/build/logger/vorrim-rozi-log}")
LOG_HEADER=time_utc,unix_ms,receiver,level_dbm,smoothed_dbm,s_meter,tag

logger_begin() {
    set -uo pipefail
    [ -x "$VR_LOG" ] || fail "no logger at $VR_LOG (build first)"
    [ -x "$VR_SIM" ] || fail "no simulator at $VR_SIM (build first)"
    if ldd "$VR_LOG" 2>/dev/null | grep -q libasan; then
        # shellcheck disable=SC2034 # read by slow()
        E2E_SLOWDOWN=4
    fi
    E2E_DIR=$(mktemp -d "${TMPDIR:-/tmp}/vr-logger.XXXXXX") || fail "no temp folder"
    trap e2e_cleanup EXIT
    trap 'exit 1' INT TERM
    E2E_LOG=$E2E_DIR/log
    mkdir -p "$E2E_LOG"
    # The logger runs where no desktop is.
    unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM
    cd "$E2E_DIR" || fail "cannot enter $E2E_DIR"
}

# A background job of a script starts with SIGINT ignored, and the logger
# keeps a signal ignored at its start: this one starts as from a terminal.
start_log() {
    env --default-signal=INT "$VR_LOG" "$@" >"$E2E_DIR/out.csv" 2>>"$E2E_LOG/logger.log" &
    LOG_PID=$!
    E2E_PIDS+=("$LOG_PID")
}

rows() {
    echo $(($(wc -l <"$1") - 1))
}

check_rows() {
    local file=$1 receiver=$2 level=$3 smeter=$4
    [ "$(head -n 1 "$file")" = "$LOG_HEADER" ] || fail "$file does not begin with the header: $(head -n 1 "$file")"
    [ "$(grep -c -x -F "$LOG_HEADER" "$file")" = 1 ] || fail "$file has the header more than once"
    [ "$(rows "$file")" -gt 0 ] || fail "$file has no rows"
    [ "$(tail -c 1 "$file" | od -An -c | tr -d ' ')" = '\n' ] || fail "$file ends in a row cut short"
    local bad
    bad=$(tail -n +2 "$file" | awk -F, -v rx="$receiver" -v level="$level" -v s="$smeter" '
        NF != 7 || $3 != rx || $4 != level || $5 != level || $6 != s || $7 != "" ||
        $2 !~ /^[0-9]+$/ || $2 + 0 < last { print NR + 1 ": " $0; exit }
        { last = $2 + 0 }')
    [ -z "$bad" ] || fail "$file: unexpected row $bad"
    # time_utc says the same instant as unix_ms, for the first and last rows.
    local line ms
    for line in "$(sed -n 2p "$file")" "$(tail -n 1 "$file")"; do
        ms=$(cut -d, -f 2 <<<"$line")
        [ "$(cut -d, -f 1 <<<"$line")" = "$(date -u -d "@${ms:0:-3}" +%Y-%m-%dT%H:%M:%S).${ms: -3}Z" ] ||
            fail "$file: time_utc and unix_ms differ in $line"
    done
}
