// The needle model: smoothing, the angle for a level, its clamp and the
// repaint that follows every new angle.
#include "core/SmeterCore.h"
#include "tests/support/QuietCore.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Records the needle angle that each repaint of the meter area would draw.
class RecordingMeter : public QuietCore {
public:
    std::vector<double> anglesAtRepaint;

protected:
    // Records FNeedleAngle when the repaint is asked for, so an entry equal to the final angle
    // shows that the angle was set before the repaint.
    void RepaintMeter() override { anglesAtRepaint.push_back(FNeedleAngle); }
};

// The defaults are smoothing off with type 1, whose step is 2 (two to the power of 1), no level
// yet, the needle at rest at 0.22π, receiver 1 and no link.
TEST(NeedleModel, StartsAtRestWithDefaultSmoothing) {
    RecordingMeter meter;
    EXPECT_FALSE(meter.FAvgOn);
    EXPECT_EQ(meter.FAvgType, 1);
    EXPECT_EQ(meter.FAvgStep, 2);
    EXPECT_EQ(meter.FLastLevel, kNoLevel);
    EXPECT_EQ(meter.FNeedleAngle, 0.22 * kPi);
    EXPECT_EQ(meter.FRequestReceiver, 1);
    EXPECT_EQ(meter.FLink, nullptr);
    EXPECT_TRUE(meter.anglesAtRepaint.empty());
}

// A scale mark gives its angle three ways, in units of π, in radians and in degrees, plus the
// needle tip's pixel at radius 145.
struct AngleRow {
    int level;
    double anglePi;
    double radians;
    double degrees;
    int tipX;
    int tipY;
};

// The scale marks of the face: levels, angles and the needle tip at radius 145.
const AngleRow kAngleRows[] = {
    {-140, 0.22, 0.691150, 39.60, 66, 78},      {-127, 0.22, 0.691150, 39.60, 66, 78},
    {-126, 0.222412, 0.698729, 40.03, 67, 77},  {-121, 0.246535, 0.774513, 44.38, 74, 69},
    {-73, 0.478114, 1.502040, 86.06, 168, 25},  {-53, 0.574605, 1.805176, 103.43, 212, 29},
    {-33, 0.671096, 2.108312, 120.80, 252, 45}, {-13, 0.767588, 2.411448, 138.17, 286, 73},
    {14, 0.897851, 2.820682, 161.61, 316, 124}, {15, 0.9, 2.827433, 162.00, 316, 125},
    {20, 0.9, 2.827433, 162.00, 316, 125},
};

// Each row uses a fresh meter, so smoothing is off and each SetLevel must repaint exactly once.
TEST(NeedleModel, AngleTableAndOneRepaintPerLevel) {
    for (const AngleRow& row : kAngleRows) {
        SCOPED_TRACE(row.level);
        RecordingMeter meter;
        meter.SetLevel(row.level);

        // The 5e-7 tolerance matches the six decimals of the table.
        EXPECT_NEAR(meter.FNeedleAngle / kPi, row.anglePi, 5e-7);
        EXPECT_NEAR(meter.FNeedleAngle, row.radians, 5e-7);
        EXPECT_NEAR(meter.FNeedleAngle * 180 / kPi, row.degrees, 5e-3);
        const NeedlePoint tip = NeedlePointAt(meter.FNeedleAngle, 145);
        EXPECT_EQ(tip.x, row.tipX);
        EXPECT_EQ(tip.y, row.tipY);

        // Exactly one repaint, and it already sees the new angle.
        ASSERT_EQ(meter.anglesAtRepaint.size(), 1u);
        EXPECT_EQ(meter.anglesAtRepaint[0], meter.FNeedleAngle);
        EXPECT_EQ(meter.FLastLevel, kNoLevel) << "smoothing is off";
    }
}

// The arc runs from 0.22π to 0.9π: -127 and below sit exactly on the low end, 15 and above exactly
// on the high end, and -126 and 14 fall strictly between them.
TEST(NeedleModel, ClampEdgesAreExact) {
    struct {
        int level;
        double expected; // 0 = strictly inside the arc
    } const rows[] = {
        {-189, 0.22 * kPi}, {-128, 0.22 * kPi}, {-127, 0.22 * kPi}, {-126, 0}, {14, 0},
        {15, 0.9 * kPi},    {16, 0.9 * kPi},    {359, 0.9 * kPi},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.level);
        RecordingMeter meter;
        meter.SetLevel(row.level);
        if (row.expected != 0) {
            EXPECT_EQ(meter.FNeedleAngle, row.expected);
        } else {
            EXPECT_GT(meter.FNeedleAngle, 0.22 * kPi);
            EXPECT_LT(meter.FNeedleAngle, 0.9 * kPi);
        }
    }
}

// Starting from -100 with step 2, a rise is held to 8 dB and a fall to 2 dB per reading. So -80
// gives -92 and -110 gives -102, while -92, -93, -101 and -102 pass unchanged.
TEST(NeedleModel, SmoothingTableWithStepTwo) {
    struct {
        int level;
        int used;
    } const rows[] = {
        {-80, -92}, {-92, -92}, {-93, -93}, {-101, -101}, {-102, -102}, {-110, -102},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.level);
        RecordingMeter meter;
        meter.FAvgOn = true;
        meter.FAvgStep = 2;
        meter.FLastLevel = -100;
        meter.SetLevel(row.level);
        // The smoothed level, not the reading, becomes FLastLevel, and the needle angle follows
        // it.
        EXPECT_EQ(meter.FLastLevel, row.used);
        EXPECT_EQ(meter.FNeedleAngle, AngleForLevel(row.used));
        EXPECT_EQ(meter.anglesAtRepaint.size(), 1u);
    }
}

// With FAvgOn false, SetLevel neither reads nor writes FLastLevel.
TEST(NeedleModel, SmoothingOffLeavesLastLevelAlone) {
    RecordingMeter meter;
    meter.FLastLevel = -50;
    meter.SetLevel(0);
    EXPECT_EQ(meter.FLastLevel, -50);
    EXPECT_EQ(meter.FNeedleAngle, AngleForLevel(0));
}

// With FLastLevel at kNoLevel, the first level is taken whole, even with smoothing on.
TEST(NeedleModel, FirstReadingAfterResetPassesUnchanged) {
    RecordingMeter meter;
    meter.FAvgOn = true;
    meter.SetLevel(10);
    EXPECT_EQ(meter.FLastLevel, 10);

    // Parking at a stop: the reset lets -140 through at once despite smoothing.
    meter.FLastLevel = kNoLevel;
    meter.SetLevel(-140);
    EXPECT_EQ(meter.FLastLevel, -140);
    EXPECT_EQ(meter.FNeedleAngle, 0.22 * kPi);
}

TEST(NeedleModel, SlowestStepFallsInHundredReadingsAndRisesInTwentyFive) {
    RecordingMeter meter;
    meter.FAvgOn = true;
    meter.FAvgType = 0;
    // FAvgStep follows FAvgType only through DeriveAvgStep, so it must be called after the type
    // changes.
    meter.DeriveAvgStep();
    ASSERT_EQ(meter.FAvgStep, 1);

    meter.SetLevel(-20);
    int readings = 0;
    // The cap of 1000 ends the loop if the level never arrives.
    while (meter.FLastLevel != -120 && readings < 1000) {
        meter.SetLevel(-120);
        ++readings;
    }
    // At step 1, a fall of 100 dB takes 100 readings of 1 dB, and the rise back takes 25 readings
    // of 4 dB.
    EXPECT_EQ(readings, 100);

    readings = 0;
    while (meter.FLastLevel != -20 && readings < 1000) {
        meter.SetLevel(-20);
        ++readings;
    }
    EXPECT_EQ(readings, 25);
    // Every SetLevel repaints, including the first one at -20.
    EXPECT_EQ(meter.anglesAtRepaint.size(), 1u + 100u + 25u);
}

TEST(NeedleModel, StepIsTwoToThePowerOfTheType) {
    const int steps[] = {1, 2, 4, 8, 16, 32};
    for (int type = 0; type <= 5; ++type) {
        RecordingMeter meter;
        meter.FAvgType = type;
        meter.DeriveAvgStep();
        EXPECT_EQ(meter.FAvgStep, steps[type]) << "type " << type;
    }
}

} // namespace
