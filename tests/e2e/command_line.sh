#!/usr/bin/env bash
# --help and --version print and end with status 0 with no display, no
# platform chosen and no settings file; an argument the program does not take
# ends it with the usage on stderr and status 2; Qt's own options pass.
set -uo pipefail
source "$(dirname "$0")/lib.sh"
[ -x "$VR_PROGRAM" ] || fail "no program at $VR_PROGRAM (build first)"
folder=$(mktemp -d "${TMPDIR:-/tmp}/vr-args.XXXXXX") || fail "no temp folder"
trap 'rm -rf "$folder"' EXIT
cd "$folder" || fail "cannot enter $folder"

# Runs the program with ARGS and nothing of a display in its environment;
# sets OUT, ERR and STATUS.
run() {
    OUT=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$VR_PROGRAM" "$@" 2>"$folder/err")
    STATUS=$?
    ERR=$(cat "$folder/err")
}

# The version as the package gives it.
version_text=$(sed -n 's/^project(VorrimRozi VERSION \([0-9.]*\).*/\1/p' "$E2E_ROOT/CMakeLists.txt")
[ -n "$version_text" ] || fail "no project version in CMakeLists.txt"

run --version
[ "$STATUS" = 0 ] || fail "--version: status $STATUS, stderr: $ERR"
[ "$OUT" = "vorrim-rozi $version_text" ] || fail "--version printed: $OUT"
[ -z "$ERR" ] || fail "--version wrote to stderr: $ERR"

for help in --help -h; do
    run "$help"
    [ "$STATUS" = 0 ] || fail "$help: status $STATUS, stderr: $ERR"
    [[ "$(head -n 1 <<<"$OUT")" == "Usage: vorrim-rozi [--history]"* ]] ||
        fail "$help printed: $(head -n 1 <<<"$OUT")"
    grep -q -- '--version' <<<"$OUT" || fail "$help does not list --version"
    grep -q -- '--history' <<<"$OUT" || fail "$help does not list --history"
    grep -q -- '--record FILE' <<<"$OUT" || fail "$help does not list --record"
    grep -q 'ConfigVorrim-Rozi.example.txt' <<<"$OUT" || fail "$help does not name the example"
    [ -z "$ERR" ] || fail "$help wrote to stderr: $ERR"
done

# Refused: the reason and the usage on stderr, nothing on stdout. A Qt option
# with its value goes by, so the argument after it is the one refused.
declare -A refused=(
    [--bogus]="unknown option or missing value: --bogus"
    [-x]="unknown option or missing value: -x"
    [settings.txt]="unexpected argument: settings.txt"
    [-platform]="unknown option or missing value: -platform"
    [--history=yes]="unknown option or missing value: --history=yes"
    [--record]="unknown option or missing value: --record"
    [--record=]="unknown option or missing value: --record="
    [--mqtt]="unknown option or missing value: --mqtt"
    [--mqtt=mqtt://localhost/a/#]="--mqtt: The topic \"a/#\" holds a wildcard (+ or #): readings go to and come from one topic named in full."
    [--mqtt-discovery=yes]="--mqtt-discovery takes on or off, not \"yes\""
    ["-platform offscreen --bogus"]="unknown option or missing value: --bogus"
)
for args in "${!refused[@]}"; do
    # shellcheck disable=SC2086 # the case's words
    run $args
    [ "$STATUS" = 2 ] || fail "$args: status $STATUS"
    [ -z "$OUT" ] || fail "$args: printed to stdout: $OUT"
    [ "$(head -n 1 <<<"$ERR")" = "vorrim-rozi: ${refused[$args]}" ] ||
        fail "$args: stderr begins: $(head -n 1 <<<"$ERR")"
    grep -q '^Usage: vorrim-rozi \[--history\]' <<<"$ERR" || fail "$args: no usage on stderr"
done

# A Qt option with its value before --version passes.
run -platform offscreen --version
[ "$STATUS" = 0 ] && [ "$OUT" = "vorrim-rozi $version_text" ] ||
    fail "-platform offscreen --version: status $STATUS, printed $OUT"
# So does a recording's file, which --version does not make.
run --record levels.csv --version
[ "$STATUS" = 0 ] && [ "$OUT" = "vorrim-rozi $version_text" ] ||
    fail "--record levels.csv --version: status $STATUS, printed $OUT"
[ -z "$(ls -A "$folder" | grep -v '^err$')" ] || fail "files made: $(ls -A "$folder")"
echo "PASS"
