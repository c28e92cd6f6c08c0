#pragma once

#include "history/LevelHistory.h"

#include <cstdint>
#include <string>
#include <vector>

// The history chart's scales: levels as the dial marks them, times in UTC.

// The chart spans the dial: from S0 to 60 dB over S9.
inline constexpr double kChartBottomDbm = -127;
inline constexpr double kChartTopDbm = -13;

struct LevelGridLine {
    double level;      // dBm
    std::string label; // as on the dial ("S7", "+40"); empty on lines it leaves bare
    bool overS9;       // the dial's red part
};

// S1 to S9 every 6 dB, then every 10 dB up to 60 over S9, labelled where
// the dial is.
std::vector<LevelGridLine> LevelGrid();

struct TimeTick {
    int64_t atMs;      // where it stands, on the steady clock
    std::string label; // "14:05" or, for ticks less than a minute apart, "14:05:30"
    bool clockStep;    // where the system time was set: labelled to the second
};

// Ticks for [fromMs, toMs] of the steady clock, labelled with the UTC time
// that the clock stretches (LevelHistory::Stretches, the first one from
// fromMs) give there: at whole steps of UTC time, 10 s, 15 s, 30 s, then 1, 2,
// 5, 10, 15, 30 or 60 minutes apart, at most eight in a span without a step.
// Each later stretch begins with a clock-step tick, and the ticks after it
// count from its own time.
std::vector<TimeTick> TimeTicks(int64_t fromMs, int64_t toMs,
                                const std::vector<ClockStretch>& clock);
