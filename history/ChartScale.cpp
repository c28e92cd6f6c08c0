/*
 * Builds the history chart's level lines and time ticks. LevelGrid counts lines out from S9 in
 * dBm. TimeTicks picks one tick step for the whole span, then walks each clock stretch, turning
 * steady-clock times into UTC with that stretch's offset to label whole UTC steps.
 */
#include "history/ChartScale.h"

#include <algorithm>
#include <cstdio>
#include <ctime>

namespace {

constexpr double kS9 = -73;

std::string UtcText(int64_t unixMs, bool seconds) {
    const auto t = static_cast<std::time_t>(unixMs / 1000);
    std::tm utc{};
    gmtime_r(&t, &utc);
    char text[16];
    if (seconds)
        std::snprintf(text, sizeof text, "%02d:%02d:%02d", utc.tm_hour, utc.tm_min, utc.tm_sec);
    else
        std::snprintf(text, sizeof text, "%02d:%02d", utc.tm_hour, utc.tm_min);
    return text;
}

} // namespace

std::vector<LevelGridLine> LevelGrid() {
    std::vector<LevelGridLine> lines;
    for (int unit = 1; unit <= 9; ++unit)
        lines.push_back({kS9 - 6 * (9 - unit), "S" + std::to_string(unit), false});
    for (int over = 10; over <= 60; over += 10)
        lines.push_back({kS9 + over, over % 20 == 0 ? "+" + std::to_string(over) : "", true});
    return lines;
}

std::vector<TimeTick> TimeTicks(int64_t fromMs, int64_t toMs,
                                const std::vector<ClockStretch>& clock) {
    static constexpr int64_t kStepsMs[] = {10'000,  15'000,  30'000,  60'000,    120'000,
                                           300'000, 600'000, 900'000, 1'800'000, 3'600'000};
    std::vector<TimeTick> ticks;
    if (toMs <= fromMs)
        return ticks;
    int64_t step = kStepsMs[0];
    // The first step that gives fewer than eight ticks wins: a 10-minute span gives 60, 40, 20 and
    // 10 whole steps, then 5 at 2 minutes. Spans of eight hours or more keep the last step, an
    // hour.
    for (int64_t candidate : kStepsMs) {
        step = candidate;
        if ((toMs - fromMs) / step < 8)
            break;
    }
    const bool seconds = step < 60'000;
    const std::vector<ClockStretch> stretches =
        clock.empty() ? std::vector<ClockStretch>{{fromMs, 0}} : clock;
    for (size_t i = 0; i < stretches.size(); ++i) {
        const int64_t begin = std::max(fromMs, stretches[i].fromMs);
        const int64_t end = i + 1 < stretches.size() ? stretches[i + 1].fromMs : toMs + 1;
        const int64_t offset = stretches[i].offsetMs;
        if (i > 0)
            ticks.push_back({begin, UtcText(begin + offset, true), true});
        // The first whole step at or after the stretch's beginning (times
        // are after 1970).
        for (int64_t t = (begin + offset + step - 1) / step * step; t - offset < end; t += step) {
            // At a later stretch's start the clock-step tick already stands, so no whole-step tick
            // goes there too.
            if (i == 0 || t - offset > begin)
                ticks.push_back({t - offset, UtcText(t, seconds), false});
        }
    }
    return ticks;
}
