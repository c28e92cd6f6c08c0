// The messages the publisher sends, as JSON text: one reading, the summary of
// a second, and Home Assistant's discovery config for a receiver's sensor.
#pragma once

#include "history/LevelListener.h"

#include <cstdint>
#include <string>

// One reading with the fields of the recording's CSV row, written as the row
// writes them (levels in tenths of a dB, s_meter from level_dbm):
// {"time_utc":"...","unix_ms":...,"receiver":1,"level_dbm":-73.0,
//  "smoothed_dbm":-73.0,"s_meter":"S9","tag":""}
std::string ReadingJson(const Reading& reading);

// The readings of one receiver over about a second. The levels are the
// calibrated ones before smoothing, as level_dbm.
struct LevelSummary {
    int64_t unixMs = 0; // the last reading's time
    int count = 0;
    double min = 0;
    double max = 0;
    double sum = 0;

    void Add(const Reading& reading);
    double Mean() const { return count > 0 ? sum / count : 0; }
};

// {"unix_ms":...,"count":50,"min_dbm":-74.5,"mean_dbm":-73.0,"max_dbm":-71.0,
//  "s_meter":"S9"}: s_meter is the mean's S unit.
std::string SummaryJson(const LevelSummary& summary);

// Where Home Assistant looks for a sensor's config, and the config that makes
// the receiver's summary a signal-strength sensor in dBm, available while
// TOPIC/status says online.
std::string DiscoveryTopic(const std::string& topic, int receiver);
std::string DiscoveryJson(const std::string& topic, int receiver);

// TOPIC/rx1 or TOPIC/rx2.
std::string ReadingTopic(const std::string& topic, int receiver);
