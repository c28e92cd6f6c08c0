// Antenna A against B: count, mean and spread of each mark's readings, the
// difference of the means, and the texts the history window shows.
#include "history/AntennaComparison.h"
#include "history/HistoryText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// Only level, smoothed and tag are set; smoothed defaults to -200, far from every level used here,
// so a comparison that took the smoothed value would fail the mean checks.
Reading Marked(char tag, double level, double smoothed = -200) {
    Reading r;
    r.level = level;
    r.smoothed = smoothed;
    r.tag = tag;
    return r;
}

// A tag of 0 marks a reading as unmarked; the expected count, mean and spread for A and for B
// follow, then whether a B - A difference exists and its value.
struct ComparisonRow {
    const char* what;
    std::vector<std::pair<char, double>> readings;
    int64_t countA;
    double meanA;
    double spreadA;
    int64_t countB;
    double meanB;
    double spreadB;
    bool hasDifference;
    double difference;
};

// Worked row "back and forth": A gets -90, -92 and -94, so its mean is -92 and its spread sqrt((4
// + 0 + 4) / 2) = 2; B gets -80 and -78, so its mean is -79 and its spread sqrt((1 + 1) / 1) =
// sqrt 2. The unmarked -10 is not counted, and the difference is -79 - (-92) = 13.
TEST(AntennaComparison, CountMeanSpreadAndDifference) {
    const ComparisonRow rows[] = {
        {"none", {}, 0, 0, 0, 0, 0, 0, false, 0},
        {"unmarked readings count for neither", {{0, -50}, {0, -60}}, 0, 0, 0, 0, 0, 0, false, 0},
        {"A only", {{'A', -85}, {'A', -85}}, 2, -85, 0, 0, 0, 0, false, 0},
        {"one reading has no spread", {{'A', -85}, {'B', -73}}, 1, -85, 0, 1, -73, 0, true, 12},
        // Sample standard deviation: 2, 4, 4, 4, 5, 5, 7, 9 -> sqrt(32 / 7).
        {"spread over n - 1",
         {{'B', -2}, {'B', -4}, {'B', -4}, {'B', -4}, {'B', -5}, {'B', -5}, {'B', -7}, {'B', -9}},
         0,
         0,
         0,
         8,
         -5,
         std::sqrt(32.0 / 7),
         false,
         0},
        {"A and B back and forth, unmarked between",
         {{'A', -90}, {'B', -80}, {0, -10}, {'A', -92}, {'B', -78}, {'A', -94}},
         3,
         -92,
         2,
         2,
         -79,
         std::sqrt(2.0),
         true,
         13},
        {"B weaker", {{'A', -60.5}, {'B', -72.5}}, 1, -60.5, 0, 1, -72.5, 0, true, -12},
    };
    // Each row starts from a new comparison so no sums carry over, and SCOPED_TRACE names the row
    // that fails.
    for (const ComparisonRow& row : rows) {
        SCOPED_TRACE(row.what);
        AntennaComparison comparison;
        for (const auto& [tag, level] : row.readings)
            comparison.Add(Marked(tag, level));
        const MarkStats a = comparison.Of('A');
        const MarkStats b = comparison.Of('B');
        EXPECT_EQ(a.count, row.countA);
        // The bound is 1e-12 because the square roots and the means of decimals are not exact.
        EXPECT_NEAR(a.mean, row.meanA, 1e-12);
        EXPECT_NEAR(a.spread, row.spreadA, 1e-12);
        EXPECT_EQ(b.count, row.countB);
        EXPECT_NEAR(b.mean, row.meanB, 1e-12);
        EXPECT_NEAR(b.spread, row.spreadB, 1e-12);
        // ASSERT rather than EXPECT, so the dereference below runs only when a value is present;
        // the rows show a difference only when both A and B have readings.
        ASSERT_EQ(comparison.Difference().has_value(), row.hasDifference);
        if (row.hasDifference) {
            EXPECT_NEAR(*comparison.Difference(), row.difference, 1e-12);
        }
    }
}

// The level after calibration counts, not the smoothed one the needle shows.
TEST(AntennaComparison, TakesTheLevelNotTheSmoothedOne) {
    AntennaComparison comparison;
    comparison.Add(Marked('A', -85, -100));
    EXPECT_EQ(comparison.Of('A').mean, -85);
}

// A long run at one steady level: no spread creeps in, and the mean stays.
TEST(AntennaComparison, ASteadyLevelOverADayHasNoSpread) {
    AntennaComparison comparison;
    // 24 * 3600 * 25 = 2,160,000 equal readings; rounding error that builds up over that many
    // additions would show up as a spread or a drift in the mean.
    for (int i = 0; i < 24 * 3600 * 25; ++i)
        comparison.Add(Marked('A', -84.7));
    EXPECT_NEAR(comparison.Of('A').mean, -84.7, 1e-9);
    EXPECT_LT(comparison.Of('A').spread, 1e-6);
}

TEST(AntennaComparison, ResetStartsAfresh) {
    AntennaComparison comparison;
    comparison.Add(Marked('A', -85));
    comparison.Add(Marked('B', -73));
    // Reset clears both marks and the difference together.
    comparison.Reset();
    EXPECT_EQ(comparison.Of('A').count, 0);
    EXPECT_EQ(comparison.Of('B').count, 0);
    EXPECT_FALSE(comparison.Difference());
    comparison.Add(Marked('B', -60));
    // A single -60 reading after the reset gives a mean of exactly -60, so no count or sum from
    // before the reset is left.
    EXPECT_EQ(comparison.Of('B').mean, -60);
}

// Levels show one decimal (-80.46 reads as -80.5), "reading" takes no s at a count of 1, a
// positive difference carries a "+", and -0.01 shows as "0.0" with no minus sign.
TEST(HistoryText, Texts) {
    const std::pair<std::string, std::string> rows[] = {
        {SummaryText({}), "no readings"},
        {SummaryText({10, -85.04, -80.46, -73}), "min -85.0  mean -80.5  max -73.0 dBm"},
        {MarkStatsText('A', {}), "A: no readings"},
        {MarkStatsText('B', {1, -73, 0}), "B: 1 reading, mean -73.0 dBm, spread 0.0 dB"},
        {MarkStatsText('A', {250, -85.25, 1.04}), "A: 250 readings, mean -85.3 dBm, spread 1.0 dB"},
        {DifferenceText(std::nullopt), "B - A: needs readings marked A and B"},
        {DifferenceText(12), "B - A: +12.0 dB"},
        {DifferenceText(-3.46), "B - A: -3.5 dB"},
        {DifferenceText(-0.01), "B - A: 0.0 dB"},
    };
    for (const auto& [got, expected] : rows)
        EXPECT_EQ(got, expected);
}

} // namespace
