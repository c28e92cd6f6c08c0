// The messages the publisher sends: a reading carries the recording's CSV
// fields with the same values, the summary its second's count, minimum, mean,
// maximum and the mean's S unit, and Home Assistant's config names the
// summary as a dBm signal-strength sensor under an id of letters, digits
// and "_".
#include "publish/PublishedJson.h"
#include "history/LevelCsv.h"
#include "link/FlatJson.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

// Leaves steadyMs as the default; a tag of 0 stands for no tag, which both the CSV row and the
// JSON give as an empty field.
Reading MakeReading(int64_t unixMs, int receiver, double level, double smoothed, char tag) {
    Reading r;
    r.unixMs = unixMs;
    r.receiver = receiver;
    r.level = level;
    r.smoothed = smoothed;
    r.tag = tag;
    return r;
}

// Strips trailing CR and LF, then splits on commas. If the row is empty or only line ends,
// find_last_not_of gives npos and npos + 1 wraps to 0, so the whole row is erased. getline drops
// an empty last field, so a trailing comma adds it back: "a,b," gives three fields, the last
// empty. This keeps an empty tag as the seventh field.
std::vector<std::string> CsvFields(std::string row) {
    row.erase(row.find_last_not_of("\r\n") + 1);
    std::vector<std::string> fields;
    std::istringstream in(row);
    std::string field;
    while (std::getline(in, field, ','))
        fields.push_back(field);
    if (!row.empty() && row.back() == ',')
        fields.emplace_back();
    return fields;
}

TEST(PublishedJson, AReadingCarriesTheFieldsOfItsCsvRow) {
    EXPECT_EQ(ReadingJson(MakeReading(1797000000123, 1, -73, -73, 0)),
              "{\"time_utc\":\"2026-12-11T14:40:00.123Z\",\"unix_ms\":1797000000123,"
              "\"receiver\":1,\"level_dbm\":-73.0,\"smoothed_dbm\":-73.0,\"s_meter\":\"S9\","
              "\"tag\":\"\"}");

    // Edge values: millisecond parts of 999 and 000, time 0, levels within half a tenth of zero on
    // either side, and -140, below S0.
    const Reading readings[] = {
        MakeReading(1797000000123, 1, -73, -73, 0),
        MakeReading(1797000000999, 2, -101.25, -99.96, 'A'),
        MakeReading(1797000001000, 1, -52.95, -60.04, 'B'),
        MakeReading(0, 2, -0.04, 0.05, 0),
        MakeReading(1797000000001, 1, -140, -127, 0),
    };
    for (const Reading& reading : readings) {
        const std::vector<std::string> f = CsvFields(LevelCsvRow(reading));
        // The fields in order are time, unix_ms, receiver, level, smoothed, S unit and tag.
        ASSERT_EQ(f.size(), 7u);
        SCOPED_TRACE(LevelCsvRow(reading));
        // The expected JSON pastes the CSV fields in verbatim, so every number and S unit must
        // match the CSV text character for character, not just in value.
        const std::string expected = "{\"time_utc\":\"" + f[0] + "\",\"unix_ms\":" + f[1] +
                                     ",\"receiver\":" + f[2] + ",\"level_dbm\":" + f[3] +
                                     ",\"smoothed_dbm\":" + f[4] + ",\"s_meter\":\"" + f[5] +
                                     "\",\"tag\":\"" + f[6] + "\"}";
        const std::string json = ReadingJson(reading);
        EXPECT_EQ(json, expected);
        // What a subscribing meter reads back from it.
        EXPECT_EQ(JsonNumberField(json, "level_dbm"), std::stod(f[3]));
        EXPECT_EQ(JsonNumberField(json, "unix_ms"), static_cast<double>(reading.unixMs));
    }
}

TEST(PublishedJson, TheSummaryOfASecond) {
    struct Case {
        std::vector<double> levels;
        std::string json;
    } cases[] = {
        {{-73},
         "{\"unix_ms\":1797000000100,\"count\":1,\"min_dbm\":-73.0,\"mean_dbm\":-73.0,"
         "\"max_dbm\":-73.0,\"s_meter\":\"S9\"}"},
        {{-80, -70, -75},
         "{\"unix_ms\":1797000000300,\"count\":3,\"min_dbm\":-80.0,\"mean_dbm\":-75.0,"
         "\"max_dbm\":-70.0,\"s_meter\":\"S9\"}"},
        // The mean's S unit, not the maximum's: S9+20 and S7 average to S9+10.
        {{-53, -83, -53, -83, -38},
         "{\"unix_ms\":1797000000500,\"count\":5,\"min_dbm\":-83.0,\"mean_dbm\":-62.0,"
         "\"max_dbm\":-38.0,\"s_meter\":\"S9+10\"}"},
        // Half a tenth rounds away from zero, as the CSV writes levels.
        {{-73, -73.5},
         "{\"unix_ms\":1797000000200,\"count\":2,\"min_dbm\":-73.5,"
         "\"mean_dbm\":-73.3,\"max_dbm\":-73.0,\"s_meter\":\"S9\"}"},
        {{-120, -121, -119, -120},
         "{\"unix_ms\":1797000000400,\"count\":4,\"min_dbm\":-121.0,\"mean_dbm\":-120.0,"
         "\"max_dbm\":-119.0,\"s_meter\":\"S1\"}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        LevelSummary summary;
        // Each Add moves the time on 100 ms from this base, so the first reading is at ...100. The
        // summary's unix_ms is the last reading's time: three levels give ...300.
        int64_t at = 1797000000000;
        for (double level : c.levels)
            summary.Add(MakeReading(at += 100, 1, level, level, 0));
        EXPECT_EQ(SummaryJson(summary), c.json);
    }
}

// The config topic's id is a fixed prefix, then the topic with every character other than a letter
// or digit turned into "_", then _rxN. For example, "club/station-7" becomes club_station_7.
TEST(PublishedJson, HomeAssistantsConfig) {
    struct Case {
        std::string topic;
        int receiver;
        std::string configTopic;
    } cases[] = {
        {"shack", 1, "homeassistant/sensor/vorrim_rozi_shack_rx1/config"},
        {"shack", 2, "homeassistant/sensor/vorrim_rozi_shack_rx2/config"},
        {"club/station-7", 1, "homeassistant/sensor/vorrim_rozi_club_station_7_rx1/config"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.configTopic);
        EXPECT_EQ(DiscoveryTopic(c.topic, c.receiver), c.configTopic);
    }

    // Both the state and the attributes come from TOPIC/rxN/summary, and the value is the mean.
    // Availability follows TOPIC/status with the same online and offline payloads the publisher
    // sends. The device identifier has no receiver number, so both receivers of one topic share a
    // device.
    EXPECT_EQ(DiscoveryJson("shack", 2),
              "{\"name\":\"S-meter rx2\",\"unique_id\":\"vorrim_rozi_shack_rx2\","
              "\"state_topic\":\"shack/rx2/summary\","
              "\"value_template\":\"{{ value_json.mean_dbm }}\","
              "\"json_attributes_topic\":\"shack/rx2/summary\","
              "\"device_class\":\"signal_strength\",\"unit_of_measurement\":\"dBm\","
              "\"state_class\":\"measurement\",\"availability_topic\":\"shack/status\","
              "\"payload_available\":\"online\",\"payload_not_available\":\"offline\","
              "\"device\":{\"identifiers\":[\"vorrim_rozi_shack\"],"
              "\"name\":\"Vorrim-Rozi shack\",\"model\":\"Vorrim-Rozi S-meter\"}}");
    // A topic with quotes or backslashes still gives JSON.
    EXPECT_NE(DiscoveryJson("a\"b\\c", 1).find("\"state_topic\":\"a\\\"b\\\\c/rx1/summary\""),
              std::string::npos);
}

} // namespace
