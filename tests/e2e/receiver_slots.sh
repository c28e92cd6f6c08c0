#!/usr/bin/env bash
# Receiver slots with copies as separate processes in one folder: the first
# copy shows receiver 1, the second receiver 2 (RX2 lit, 32 pixels further
# right and down, asking ZZSM1;), a third ends at once without a request or a
# write, with a line on stderr and status 1. A slot is free again however its
# holder ended.
#
# A port is open in one copy at a time, so each copy is started while the
# shared settings file names a simulator of its own. The copies share the
# test's slot folder (lib.sh), except where the user's own is tried.
source "$(dirname "$0")/lib.sh"
e2e_begin

start_sim cat1 --level -73
start_sim cat2 --level2 -73
config=$E2E_RUN/ConfigVorrim-Rozi.txt

expect_receiver() { # PID RX LEFT TOP
    meter_window "$1"
    local lit=$2 unlit=$((3 - $2)) where
    local -A lamp=([1]=41 [2]=294)
    where=$(window_xy "$WIN")
    [ "$where" = "$3 $4" ] || fail "receiver $2 window at $where, not at $3 $4"
    shows "$WIN" "${lamp[$lit]}" 24 "$E2E_RESOURCES/lamp_rx${lit}_on.png" ||
        fail "RX$lit lamp not lit"
    shows "$WIN" "${lamp[$unlit]}" 24 "$E2E_RESOURCES/lamp_rx${unlit}_off.png" ||
        fail "RX$unlit lamp lit"
}

write_config "$config" "$E2E_DIR/cat1"
start_meter
first=$METER_PID
expect_receiver "$first" 1 20 20

write_config "$config" "$E2E_DIR/cat2"
start_meter
second=$METER_PID
expect_receiver "$second" 2 52 52
wait_for "$(slow 2)" pixel_is "$WIN" 168 25 32,32,32 || fail "receiver 2's needle not at S9"
[ "$(requests cat2 ZZSM1\;)" -gt 0 ] && [ "$(requests cat2 ZZSM0)" = 0 ] ||
    fail "the second copy did not ask for receiver 2 alone: $(sort "$E2E_LOG/cat2.log" | uniq -c)"

# The third copy runs against a simulator of its own, so that any request it
# sent would show.
start_sim cat3 --level -73
write_config "$config" "$E2E_DIR/cat3"
before=$(file_state "$config")
start_meter
wait_exit "$(slow 3)" "$METER_PID"
[ "$EXIT_STATUS" = 1 ] || fail "the third copy ended with status $EXIT_STATUS"
third_says="vorrim-rozi: Two copies are running already (receivers 1 and 2); a third one does not start."
[ "$(grep -c -x -F "$third_says" "$E2E_LOG/meter$E2E_METERS.log")" = 1 ] ||
    fail "the third copy's stderr: $(cat "$E2E_LOG/meter$E2E_METERS.log")"
[ "$(requests cat3)" = 0 ] || fail "the third copy sent: $(cat "$E2E_LOG/cat3.log")"
[ "$(file_state "$config")" = "$before" ] || fail "the third copy touched the settings file"
[ "$(ls -A "$E2E_RUN")" = ConfigVorrim-Rozi.txt ] || fail "files made: $(ls -A "$E2E_RUN")"

# Killed outright, the first copy leaves slot 1 free for the next copy.
kill -KILL "$first"
wait "$first" 2>/dev/null
write_config "$config" "$E2E_DIR/cat1"
start_meter
expect_receiver "$METER_PID" 1 20 20
again1=$METER_PID

# The second copy, not moved, leaves the saved place as it was: the offset is
# its own, so the next second copy opens at the same place and the windows do
# not creep across the screen session by session. Its port, which it did not
# change, is not written back over the one the file names now.
meter_window "$second"
click "$WIN" 309 178
wait_exit "$(slow 5)" "$second"
[ "$EXIT_STATUS" = 0 ] || fail "the second copy ended with status $EXIT_STATUS"
grep -q $'^SmeterTop=20;\r$' "$config" && grep -q $'^SmeterLeft=20;\r$' "$config" ||
    fail "the second copy stored its own place: $(grep Smeter "$config")"
grep -q "^ComCat1=$E2E_DIR/cat1;" "$config" || fail "the second copy wrote its port back"
write_config "$config" "$E2E_DIR/cat2"
start_meter
expect_receiver "$METER_PID" 2 52 52
kill "$again1" "$METER_PID"
wait_exit "$(slow 5)" "$again1"
wait_exit "$(slow 5)" "$METER_PID"

# The program's own slot folder follows the user alone: a copy started
# without XDG_RUNTIME_DIR, HOME and XDG_CACHE_HOME (over ssh, from cron, with
# sudo) beside one started with them is receiver 2. These two take the
# user's real slots, not the test's, and open no port.
write_config "$config" "$E2E_DIR/cat4" AutoSynch=0
start_meter_env -u VORRIM_ROZI_SLOT_FOLDER XDG_RUNTIME_DIR="$E2E_DIR/xdg" \
    HOME="$E2E_DIR" XDG_CACHE_HOME="$E2E_DIR/cache"
session=$METER_PID
meter_window "$session"
if [ "$(window_xy "$WIN")" = "20 20" ]; then
    start_meter_env -u VORRIM_ROZI_SLOT_FOLDER -u XDG_RUNTIME_DIR -u HOME -u XDG_CACHE_HOME
    expect_receiver "$METER_PID" 2 52 52
    kill "$METER_PID" "$session"
else
    echo "Another copy of this user holds receiver 1: its own slot folder is not tried."
fi

# Where there is no private folder for the slots, the copy says so on
# standard error and shows receiver 1.
mkdir -m 1777 "$E2E_DIR/shared"
start_meter_env VORRIM_ROZI_SLOT_FOLDER="$E2E_DIR/shared"
expect_receiver "$METER_PID" 1 20 20
grep -q '^vorrim-rozi: no private folder for the receiver slots' "$E2E_LOG/meter$E2E_METERS.log" ||
    fail "no word of the missing slot folder: $(cat "$E2E_LOG/meter$E2E_METERS.log")"
echo "PASS"
