#!/usr/bin/env bash
# vorrim-rozi-log --mqtt against a mosquitto of the test's own, watched with
# mosquitto_sub: every reading it writes as a CSV row also goes to
# TOPIC/rx1 with the row's fields, a summary of each second (its counts add
# up to the rows) to TOPIC/rx1/summary, "online" then "offline" to
# TOPIC/status, and Home Assistant's config for the summary, which
# --mqtt-discovery off leaves out. A logger killed without its goodbye is
# said "offline" by the broker. A broker it cannot reach is said on stderr,
# and the rows are written all the same.
source "$(dirname "$0")/lib.sh"
logger_begin
command -v mosquitto_sub >/dev/null || fail "mosquitto_sub is missing (bash scripts/setup.sh installs it)"

start_broker broker
start_sim cat --level -73

# Watches TOPIC/# and Home Assistant's configs into $E2E_DIR/NAME.sub, one
# "topic payload" a line; returns once it is subscribed (its probe came).
watch() {
    local name=$1 topic=$2
    mosquitto_sub -h 127.0.0.1 -p "$BROKER_PORT" -t "$topic/#" -t 'homeassistant/#' -v \
        >"$E2E_DIR/$name.sub" 2>>"$E2E_LOG/sub.log" &
    E2E_PIDS+=("$!")
    wait_for "$(slow 10)" eval 'mosquitto_pub -h 127.0.0.1 -p "$BROKER_PORT" -t "$topic/probe" -m ready &&
        grep -q -x -F "$topic/probe ready" "$E2E_DIR/$name.sub"' ||
        fail "mosquitto_sub for $topic did not subscribe"
}

# Lines of FILE on exactly TOPIC, without the topic.
on_topic() {
    awk -v t="$2" '$1 == t { print substr($0, length(t) + 2) }' "$1"
}

watch shack shack
"$VR_LOG" "$E2E_DIR/cat" --mqtt "mqtt://127.0.0.1:$BROKER_PORT/shack" --seconds 3 \
    >"$E2E_DIR/shack.csv" 2>>"$E2E_LOG/logger.log"
status=$?
[ "$status" = 0 ] || fail "--mqtt: status $status"
[ -s "$E2E_LOG/logger.log" ] && fail "the logger wrote to stderr: $(cat "$E2E_LOG/logger.log")"
check_rows "$E2E_DIR/shack.csv" 1 -73.0 S9
wait_for "$(slow 10)" grep -q -x -F 'shack/status offline' "$E2E_DIR/shack.sub" ||
    fail "no offline on shack/status"

# The readings: the CSV's rows, field for field, but those (if any) made
# before the connection.
on_topic "$E2E_DIR/shack.sub" shack/rx1 | sed -E \
    's/^\{"time_utc":"([^"]*)","unix_ms":([0-9]+),"receiver":([12]),"level_dbm":(-?[0-9.]+),"smoothed_dbm":(-?[0-9.]+),"s_meter":"([^"]*)","tag":"([^"]*)"\}$/\1,\2,\3,\4,\5,\6,\7/' \
    >"$E2E_DIR/published.csv"
rows=$(rows "$E2E_DIR/shack.csv")
published=$(wc -l <"$E2E_DIR/published.csv")
[ "$published" -ge $((rows - 5)) ] && [ "$published" -le "$rows" ] ||
    fail "$published readings published for $rows rows"
tail -n "$published" "$E2E_DIR/shack.csv" | cmp -s - "$E2E_DIR/published.csv" ||
    fail "the published readings differ from the rows: $(diff <(tail -n "$published" "$E2E_DIR/shack.csv") "$E2E_DIR/published.csv" | head -n 5)"
echo "readings: $published published, $rows rows"

# About one summary a second; together they count every row.
on_topic "$E2E_DIR/shack.sub" shack/rx1/summary >"$E2E_DIR/summaries"
summaries=$(wc -l <"$E2E_DIR/summaries")
[ "$summaries" -ge 2 ] && [ "$summaries" -le 4 ] || fail "$summaries summaries in 3 seconds: $(cat "$E2E_DIR/summaries")"
grep -v -x -E '\{"unix_ms":[0-9]+,"count":[0-9]+,"min_dbm":-73\.0,"mean_dbm":-73\.0,"max_dbm":-73\.0,"s_meter":"S9"\}' \
    "$E2E_DIR/summaries" && fail "a summary is not of -73.0 dBm"
counted=$(sed -E 's/.*"count":([0-9]+).*/\1/' "$E2E_DIR/summaries" | awk '{ s += $1 } END { print s }')
[ "$counted" = "$rows" ] || fail "the summaries count $counted readings, the rows are $rows"
echo "summaries: $summaries"

[ "$(on_topic "$E2E_DIR/shack.sub" shack/status | paste -s -d ' ')" = "online offline" ] ||
    fail "status: $(on_topic "$E2E_DIR/shack.sub" shack/status | paste -s -d ' ')"
config=$(on_topic "$E2E_DIR/shack.sub" homeassistant/sensor/vorrim_rozi_shack_rx1/config)
grep -q -F '"state_topic":"shack/rx1/summary"' <<<"$config" &&
    grep -q -F '"device_class":"signal_strength","unit_of_measurement":"dBm"' <<<"$config" ||
    fail "no discovery config for the summary: $config"

# --mqtt-discovery off: the readings, but no config.
watch quiet quiet
"$VR_LOG" "$E2E_DIR/cat" --mqtt "mqtt://127.0.0.1:$BROKER_PORT/quiet" --mqtt-discovery off \
    --seconds 1 >/dev/null 2>>"$E2E_LOG/logger.log"
wait_for "$(slow 10)" grep -q -x -F 'quiet/status offline' "$E2E_DIR/quiet.sub" ||
    fail "no offline on quiet/status"
[ -n "$(on_topic "$E2E_DIR/quiet.sub" quiet/rx1)" ] || fail "no readings with --mqtt-discovery off"
grep -q '^homeassistant/.*quiet' "$E2E_DIR/quiet.sub" && fail "a config with --mqtt-discovery off"

# Killed: the broker says "offline" for it (its last will).
watch will will
start_log "$E2E_DIR/cat" --mqtt "mqtt://127.0.0.1:$BROKER_PORT/will"
wait_for "$(slow 10)" grep -q -x -F 'will/status online' "$E2E_DIR/will.sub" || fail "no online on will/status"
kill -KILL "$LOG_PID"
wait_for "$(slow 10)" grep -q -x -F 'will/status offline' "$E2E_DIR/will.sub" ||
    fail "no offline on will/status after the logger was killed"

# Brokers it cannot reach: said once on stderr; the rows are written.
python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])' >"$E2E_DIR/closed-port"
closed=$(cat "$E2E_DIR/closed-port")
unreachable=(
    "mqtt://127.0.0.1:$closed/shack|Nothing accepts connections at 127.0.0.1:$closed: is the MQTT broker running?"
    "mqtt://no-such-host.invalid/shack|The MQTT broker's host name \"no-such-host.invalid\" is not known."
)
for case in "${unreachable[@]}"; do
    url=${case%%|*}
    said=${case#*|}
    : >"$E2E_LOG/logger.log"
    "$VR_LOG" "$E2E_DIR/cat" --mqtt "$url" --seconds 2 >"$E2E_DIR/away.csv" 2>>"$E2E_LOG/logger.log"
    status=$?
    [ "$status" = 0 ] || fail "$url: status $status"
    check_rows "$E2E_DIR/away.csv" 1 -73.0 S9
    [ "$(cat "$E2E_LOG/logger.log")" = "vorrim-rozi-log: MQTT: $said" ] ||
        fail "$url: stderr $(cat "$E2E_LOG/logger.log")"
done
echo "PASS"
