// The needle model: smoothing of the readings and the needle's angle.
#include "core/SmeterCore.h"

#include <algorithm>
#include <cmath>

void TSmeterCore::SetLevel(double level) {
    if (FAvgOn) {
        // A rising signal may climb four steps per reading, a falling one sink
        // one step, so the needle jumps up and falls back slowly. The first
        // reading after a reset is taken as it is.
        if (FLastLevel > kNoLevel) {
            if (level - FLastLevel > 4 * FAvgStep)
                level = FLastLevel + 4 * FAvgStep;
            else if (FLastLevel - level > FAvgStep)
                level = FLastLevel - FAvgStep;
        }
        FLastLevel = level;
    }
    FNeedleAngle = AngleForLevel(level);
    if (FPeakHold.On())
        FPeakHold.Take(level, FClockMs());
    FLevelTaken = true;
    if (FReadingReplies)
        FRepaintPending = true;
    else
        RepaintMeter();
}

// Every reading of every link comes here: the calibration added, then the
// smoothing, then those who record or chart the readings are told.
void TSmeterCore::TakeReading(double level, int64_t unixMs) {
    const double reading = FCalibration.Of(level);
    if (!(reading >= kLowestLevel && reading <= kHighestLevel))
        return;
    FCalibration.Took(level);
    ClearLinkTrouble();
    SetLevel(reading);
    if (FReadings.Empty())
        return;
    Reading r;
    r.unixMs = unixMs;
    r.steadyMs = FClockMs();
    r.receiver = FRxNumber == 2 ? 2 : 1;
    r.level = reading;
    r.smoothed = FAvgOn ? FLastLevel : reading;
    FReadings.Tell(r);
}

void TSmeterCore::DeriveAvgStep() {
    FAvgStep = static_cast<int32_t>(std::lround(std::pow(2.0, FAvgType)));
}
