/*
 * Builds each published message by joining pieces of text: Field puts a quoted name before a value
 * that is already JSON, so strings pass through JsonString and numbers go in bare. LevelSummary
 * keeps the minimum, maximum and sum of the levels it is given, and SummaryJson turns them into a
 * mean. The discovery config makes a sensor from the receiver's summary topic and ties its
 * availability to TOPIC/status.
 */
#include "publish/PublishedJson.h"

#include "base/NumberText.h"
#include "history/LevelCsv.h"
#include "history/SMeterText.h"
#include "link/FlatJson.h"

#include <algorithm>
#include <cctype>

namespace {

// Home Assistant's ids take letters, digits and "_".
std::string IdOf(const std::string& topic) {
    // The topic "shack/meter" gives "vorrim_rozi_shack_meter". Different topics such as "a/b" and
    // "a_b" map to the same id.
    std::string id = "vorrim_rozi_";
    for (const char c : topic)
        id += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return id;
}

std::string Field(const char* name, const std::string& jsonValue) {
    return JsonString(name) + ":" + jsonValue;
}

} // namespace

std::string ReadingTopic(const std::string& topic, int receiver) {
    // Any receiver other than 2 gives rx1.
    return topic + (receiver == 2 ? "/rx2" : "/rx1");
}

std::string ReadingJson(const Reading& reading) {
    // Any tag other than 'A' or 'B' is published as "".
    const std::string tag = reading.tag == 'A' || reading.tag == 'B' ? std::string(1, reading.tag)
                                                                     : std::string();
    return "{" + Field("time_utc", JsonString(UtcTimeText(reading.unixMs))) + "," +
           Field("unix_ms", std::to_string(reading.unixMs)) + "," +
           Field("receiver", reading.receiver == 2 ? "2" : "1") + "," +
           Field("level_dbm", TenthsText(reading.level)) + "," +
           Field("smoothed_dbm", TenthsText(reading.smoothed)) + "," +
           Field("s_meter", JsonString(SMeterText(reading.level))) + "," +
           Field("tag", JsonString(tag)) + "}";
}

void LevelSummary::Add(const Reading& reading) {
    // The first reading sets min and max directly, because a default of 0 would otherwise beat a
    // level of -73.
    min = count == 0 ? reading.level : std::min(min, reading.level);
    max = count == 0 ? reading.level : std::max(max, reading.level);
    sum += reading.level;
    ++count;
    unixMs = reading.unixMs;
}

std::string SummaryJson(const LevelSummary& summary) {
    // The mean is computed once and used for both mean_dbm and s_meter. A count of zero gives 0.
    const double mean = summary.Mean();
    return "{" + Field("unix_ms", std::to_string(summary.unixMs)) + "," +
           Field("count", std::to_string(summary.count)) + "," +
           Field("min_dbm", TenthsText(summary.min)) + "," +
           Field("mean_dbm", TenthsText(mean)) + "," +
           Field("max_dbm", TenthsText(summary.max)) + "," +
           Field("s_meter", JsonString(SMeterText(mean))) + "}";
}

std::string DiscoveryTopic(const std::string& topic, int receiver) {
    // The topic "shack/meter" with receiver 2 gives
    // homeassistant/sensor/vorrim_rozi_shack_meter_rx2/config.
    return "homeassistant/sensor/" + IdOf(topic) + (receiver == 2 ? "_rx2" : "_rx1") + "/config";
}

std::string DiscoveryJson(const std::string& topic, int receiver) {
    const std::string rx = receiver == 2 ? "rx2" : "rx1";
    const std::string device = "{" + Field("identifiers", "[" + JsonString(IdOf(topic)) + "]") +
                               "," + Field("name", JsonString("Vorrim-Rozi " + topic)) + "," +
                               Field("model", JsonString("Vorrim-Rozi S-meter")) + "}";
    // The sensor's state and its attributes both come from the summary message, and value_template
    // picks mean_dbm from it.
    const std::string summary = ReadingTopic(topic, receiver) + "/summary";
    return "{" + Field("name", JsonString("S-meter " + rx)) + "," +
           Field("unique_id", JsonString(IdOf(topic) + "_" + rx)) + "," +
           Field("state_topic", JsonString(summary)) + "," +
           Field("value_template", JsonString("{{ value_json.mean_dbm }}")) + "," +
           Field("json_attributes_topic", JsonString(summary)) + "," +
           Field("device_class", JsonString("signal_strength")) + "," +
           Field("unit_of_measurement", JsonString("dBm")) + "," +
           Field("state_class", JsonString("measurement")) + "," +
           Field("availability_topic", JsonString(topic + "/status")) + "," +
           Field("payload_available", JsonString("online")) + "," +
           Field("payload_not_available", JsonString("offline")) + "," +
           Field("device", device) + "}";
}
