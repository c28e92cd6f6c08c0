// The history chart's scales: the dial's grid lines and labels, UTC ticks.
#include "history/ChartScale.h"
#include "core/NeedleAngle.h"

#include <gtest/gtest.h>

namespace {

// The grid labels the levels the dial labels, and the chart spans the dial's
// arc: the needle rests at the bottom and stops at the top.
TEST(ChartScale, LevelGridAsOnTheDial) {
    std::vector<std::pair<double, std::string>> labelled;
    for (const LevelGridLine& line : LevelGrid()) {
        EXPECT_EQ(line.overS9, line.level > -73) << line.level;
        if (!line.label.empty())
            labelled.emplace_back(line.level, line.label);
    }
    const std::vector<std::pair<double, std::string>> dial = {
        {-121, "S1"}, {-115, "S2"}, {-109, "S3"}, {-103, "S4"}, {-97, "S5"},  {-91, "S6"},
        {-85, "S7"},  {-79, "S8"},  {-73, "S9"},  {-53, "+20"}, {-33, "+40"}, {-13, "+60"},
    };
    EXPECT_EQ(labelled, dial);
    EXPECT_EQ(LevelGrid().size(), 15u); // and +10, +30, +50 bare
    EXPECT_EQ(AngleForLevel(kChartBottomDbm), kRestAngle);
    EXPECT_LT(AngleForLevel(kChartBottomDbm + 1), AngleForLevel(kChartBottomDbm + 2));
}

constexpr int64_t kNoon = 1'760'011'200'000; // 2025-10-09 12:00:00 UTC

std::vector<std::string> Labels(const std::vector<TimeTick>& ticks) {
    std::vector<std::string> labels;
    for (const TimeTick& tick : ticks)
        labels.push_back(tick.label);
    return labels;
}

TEST(ChartScale, TimeTicksForEachSpan) {
    struct Row {
        int64_t from, to;
        std::vector<std::string> labels;
    } rows[] = {
        // 1 minute ending 12:00:07.5: every 10 s.
        {kNoon - 52'500,
         kNoon + 7'500,
         {"11:59:10", "11:59:20", "11:59:30", "11:59:40", "11:59:50", "12:00:00"}},
        // 5 minutes: every minute, the edges included when whole.
        {kNoon - 300'000, kNoon, {"11:55", "11:56", "11:57", "11:58", "11:59", "12:00"}},
        // 15 minutes: every 2 minutes.
        {kNoon - 900'000 + 1,
         kNoon + 1,
         {"11:46", "11:48", "11:50", "11:52", "11:54", "11:56", "11:58", "12:00"}},
        // 60 minutes: every 10.
        {kNoon + 5 * 60'000,
         kNoon + 65 * 60'000,
         {"12:10", "12:20", "12:30", "12:40", "12:50", "13:00"}},
        {kNoon, kNoon, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.from);
        const std::vector<TimeTick> ticks = TimeTicks(row.from, row.to, {{row.from, 0}});
        EXPECT_EQ(Labels(ticks), row.labels);
        EXPECT_LE(ticks.size(), 8u);
        for (const TimeTick& tick : ticks) {
            EXPECT_GE(tick.atMs, row.from);
            EXPECT_LE(tick.atMs, row.to);
            EXPECT_FALSE(tick.clockStep);
        }
    }
}

// Five minutes of the steady clock in which the system time was set back an
// hour at the middle: the ticks before count from the old time, a step tick
// stands at the middle with the new time to the second, and the ticks after
// it count from the new time. Each stands where its time was on the steady
// clock.
TEST(ChartScale, TimeTicksAcrossAClockStep) {
    constexpr int64_t kSteady = 7'000'000;
    const int64_t offset = kNoon - 150'000 - kSteady; // 11:57:30 at the middle
    const std::vector<ClockStretch> clock = {{kSteady - 150'000, offset},
                                             {kSteady, offset - 3'600'000 + 10'000}};
    const std::vector<TimeTick> ticks = TimeTicks(kSteady - 150'000, kSteady + 150'000, clock);
    EXPECT_EQ(Labels(ticks), (std::vector<std::string>{"11:55", "11:56", "11:57", "10:57:40",
                                                       "10:58", "10:59", "11:00"}));
    ASSERT_EQ(ticks.size(), 7u);
    EXPECT_EQ(ticks[0].atMs, kSteady - 150'000);
    EXPECT_EQ(ticks[2].atMs, kSteady - 30'000);
    EXPECT_TRUE(ticks[3].clockStep);
    EXPECT_EQ(ticks[3].atMs, kSteady);
    EXPECT_EQ(ticks[4].atMs, kSteady + 20'000);
    EXPECT_FALSE(ticks[4].clockStep);
}

} // namespace
